/*
 * Tests LogRotate, which turns Qt messages into timestamped lines in numbered files inside a
 * folder and moves to another file number once the current file passes its size limit. The
 * constructor takes the limit, the folder, a base name and the number of files. The current file
 * number is kept in the application settings under the base name, so a new object carries on in
 * the same file. The cases install the object as Qt's message handler and check the line format,
 * the filtering, the rotation order, owner-only permissions and that a missing folder only loses
 * messages. cleanup clears the settings after each case, so a remembered file number does not
 * reach the next case.
 */
#include "app/logrotate.h"
#include "app/workspace.h"
#include "privatefiles.h"
#include "testmain.h"
#include "testworkspace.h"

#include <QRegularExpression>
#include <QSettings>

namespace {
QByteArray read(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file gives an empty array, so the comparisons that follow fail
    // instead of the test crashing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TestLogRotate : public QObject
{
    Q_OBJECT

private slots:
    // Also runs when a case fails before its own uninstall, so no handler stays installed pointing
    // at an object that went out of scope.
    void cleanup()
    {
        LogRotate::installMessageHandler(nullptr);
        TestWorkspace::clearAppSettings();
    }

    void lineFormat_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("part");
        QTest::newRow("debug") << int(QtDebugMsg) << QStringLiteral(" Debug: hello");
        QTest::newRow("info") << int(QtInfoMsg) << QStringLiteral(" Info: hello");
        QTest::newRow("warning") << int(QtWarningMsg) << QStringLiteral(" Warning: hello");
        QTest::newRow("critical") << int(QtCriticalMsg) << QStringLiteral(" Critical: hello");
        QTest::newRow("fatal") << int(QtFatalMsg) << QStringLiteral(" Fatal: hello");
    }

    void lineFormat()
    {
        QFETCH(int, type);
        QFETCH(QString, part);
        // The line is the time stamp followed by the type word and the message.
        const QString line = LogRotate::formatLine(QtMsgType(type), QStringLiteral("hello"));
        // "dd/MM hh:mm:ss.zzz": 18 characters, then the part with its leading space.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d$"))
                     .match(line.left(18))
                     .hasMatch(),
            qPrintable(line));
        // For QtWarningMsg and "hello", everything after the 18 time characters is " Warning:
        // hello".
        QCOMPARE(line.mid(18), part);
    }

    void handlerWritesAndFilters()
    {
        TestWorkspace ws;
        const QString folder = ws.path() + QStringLiteral("/logs");
        QDir().mkpath(folder);
        // The 102400-byte limit is far above these three messages, so everything lands in the
        // first file.
        LogRotate log(102400, folder, QStringLiteral("diag"), 2);
        LogRotate::installMessageHandler(&log);
        qWarning("first %d", 1);
        // This debug message is missing from the file checked below: the handler drops it, while
        // the warning and the info pass.
        qDebug("QMetaProperty::read: unable to read");
        qInfo("%s", "second");
        LogRotate::installMessageHandler(nullptr);

        const QList<QByteArray> lines = read(folder + QStringLiteral("/diag1.txt")).split('\n');
        QCOMPARE(lines.size(), 3); // two lines and the empty rest after the last line end
        QVERIFY(lines.at(0).endsWith(" Warning: first 1"));
        QVERIFY(lines.at(1).endsWith(" Info: second"));
        QVERIFY(lines.at(2).isEmpty());
    }

    void rotationAndRestart()
    {
        TestWorkspace ws;
        const QString folder = ws.path() + QStringLiteral("/logs");
        QDir().mkpath(folder);
        const QString file2 = folder + QStringLiteral("/diag2.txt");
        // Presets the remembered number, so the log below starts on diag2.txt rather than
        // diag1.txt.
        Utils::Workspace::appSettings().setValue(QStringLiteral("diag"), 2);
        {
            LogRotate log(200, folder, QStringLiteral("diag"), 2);
            QCOMPARE(log.fileName(), file2);
            // Six lines of equal length take the file past 200 bytes only with the last one.
            for (int i = 0; i < 6; ++i)
                log.stream() << QStringLiteral("line %1 of forty characters.........").arg(i) << Qt::endl;
            // The check happens before a line is written, so the file passes the limit by at
            // most the last line.
            QVERIFY(QFileInfo(file2).size() > 200);
            QVERIFY(QFileInfo(file2).size() <= 240);
            // The next write truncates: with two files the same file number is kept.
            log.stream() << "fresh" << Qt::endl;
            QCOMPARE(read(file2), QByteArray("fresh\n"));
            // The rotation did not change the remembered number, so it still names file 2.
            QCOMPARE(Utils::Workspace::appSettings().value(QStringLiteral("diag")).toInt(), 2);
        }
        // A restart appends to the remembered file.
        {
            // The setting still holds 2, so this object opens diag2.txt again and appends to it.
            LogRotate log(200, folder, QStringLiteral("diag"), 2);
            QCOMPARE(log.fileName(), file2);
            log.stream() << "again" << Qt::endl;
        }
        QCOMPARE(read(file2), QByteArray("fresh\nagain\n"));
    }

    void threeFilesCycle()
    {
        TestWorkspace ws;
        const QString folder = ws.path() + QStringLiteral("/logs");
        QDir().mkpath(folder);
        // Each 14-byte line is already over the 10-byte limit, so every pass through the loop
        // rotates once.
        LogRotate log(10, folder, QStringLiteral("cyc"), 3);
        QList<int> numbers;
        for (int i = 0; i < 4; ++i) {
            log.stream() << "0123456789ABC" << Qt::endl;
            // A bare stream() lets the size check run now, so the setting read next already names
            // the file after the full one.
            log.stream();
            numbers << Utils::Workspace::appSettings().value(QStringLiteral("cyc"), 1).toInt();
        }
        // Starting from file 1, the numbers count down and wrap from 1 to 3.
        QCOMPARE(numbers, (QList<int> { 3, 2, 1, 3 }));
    }

    // The log may name paths, accounts and failures: its files are readable by their owner only,
    // a new file from its creation and a file an older version left open to others once it is
    // written to again.
    void logFilesAreOwnerOnly()
    {
        ULVO_SKIP_WITHOUT_POSIX_PERMISSIONS();
        const TestSupport::SharedUmask umask;
        TestWorkspace ws;
        const QString folder = ws.path() + QStringLiteral("/logs");
        QDir().mkpath(folder);
        const QString file1 = folder + QStringLiteral("/diag1.txt");
        const QString file2 = folder + QStringLiteral("/diag2.txt");
        {
            // Creates diag2.txt with the default permissions, open to others as the check below
            // confirms.
            QFile old(file2);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("older line\n");
        }
        QVERIFY(TestSupport::othersCanReach(file2));
        {
            LogRotate log(30, folder, QStringLiteral("diag"), 2);
            log.stream() << "a first line of the new log" << Qt::endl;
            // cleanup cleared the setting, so this log starts on diag1.txt, and that file is
            // private from its creation.
            QVERIFY(!TestSupport::othersCanReach(file1));
        }
        // Points the next log at the old diag2.txt that others can still reach.
        Utils::Workspace::appSettings().setValue(QStringLiteral("diag"), 2);
        LogRotate log(30, folder, QStringLiteral("diag"), 2);
        log.stream() << "appended" << Qt::endl;
        // The older line is kept: the file is appended to, yet its permissions are narrowed, as
        // the check after this one shows.
        QCOMPARE(read(file2), QByteArray("older line\nappended\n"));
        QVERIFY(!TestSupport::othersCanReach(file2));
    }

    void unwritableFolderIsHarmless()
    {
        TestWorkspace ws;
        // The folder is never created, so both messages go nowhere and no file appears.
        LogRotate log(102400, ws.path() + QStringLiteral("/no/such/folder"), QStringLiteral("diag"), 2);
        LogRotate::installMessageHandler(&log);
        qWarning("lost");
        qCritical("also lost");
        LogRotate::installMessageHandler(nullptr);
        QVERIFY(!QFileInfo::exists(ws.path() + QStringLiteral("/no/such/folder/diag1.txt")));
    }
};

ULVO_TEST_MAIN(TestLogRotate)
#include "tst_logrotate.moc"
