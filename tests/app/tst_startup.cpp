// Runs the real executable as a process, the way a user (or a second launch) starts it.
#include "testmain.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSharedMemory>

namespace {
constexpr int exitAccountMissing = -3 & 0xff; // how the process status -3 reaches the parent

struct Home
{
    QTemporaryDir dir;
    QString settingsFile() const { return dir.path() + QStringLiteral("/config/Varnex/Ulvo Setup.conf"); }
    QString dataHome() const { return dir.path() + QStringLiteral("/data"); }
    QString defaultRoot() const { return dataHome() + QStringLiteral("/Varnex/Ulvo Setup"); }
    QString unattendedLog() const { return dir.path() + QStringLiteral("/boxes.jsonl"); }
    QString logFile() const { return defaultRoot() + QStringLiteral("/logs/diag1.txt"); }

    QProcessEnvironment environment(const QString &user) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
        env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.path() + QStringLiteral("/cache"));
        env.insert(QStringLiteral("USER"), user);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ULVO_UNATTENDED_LOG"), unattendedLog());
        return env;
    }
};

QString uniqueUser(const char *tag)
{
    return QStringLiteral("ulvo-%1-%2").arg(QCoreApplication::applicationPid()).arg(QLatin1String(tag));
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool prepareWorkspace(const Home &home, QByteArray *output = nullptr)
{
    QProcess prepare;
    prepare.setProcessEnvironment(home.environment(uniqueUser("prep")));
    prepare.start(QStringLiteral(ULVO_PREPARE_EXECUTABLE), { QStringLiteral(ULVO_SOURCE_DIR "/data/UlvoData") });
    if (!prepare.waitForFinished(30000))
        return false;
    if (output)
        *output = prepare.readAllStandardOutput();
    return prepare.exitStatus() == QProcess::NormalExit && prepare.exitCode() == 0;
}
} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void missingAccountFolderEndsWithMinusThree()
    {
        Home home;
        QProcess app;
        app.setProcessEnvironment(home.environment(uniqueUser("missing")));
        app.start(QStringLiteral(ULVO_EXECUTABLE), QStringList());
        QVERIFY(app.waitForFinished(30000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), exitAccountMissing);

        const QList<QByteArray> boxes = readAll(home.unattendedLog()).split('\n');
        const QJsonObject box = QJsonDocument::fromJson(boxes.value(0)).object();
        QCOMPARE(box.value(QStringLiteral("type")).toString(), QStringLiteral("critical"));
        QCOMPARE(box.value(QStringLiteral("title")).toString(), QStringLiteral("Ulvo"));
        QCOMPARE(box.value(QStringLiteral("text")).toString(),
            QStringLiteral("Unable to open account.\nFolder does not exist: ") + home.defaultRoot()
                + QStringLiteral("/UlvoData/\n\n Re-run the installer or selecte a valid folder on re-starting"));

        QSettings settings(home.settingsFile(), QSettings::IniFormat);
        QVERIFY(!settings.contains(QStringLiteral("rootFolder")));
        QVERIFY(!settings.contains(QStringLiteral("accountName")));
        QVERIFY(!settings.contains(QStringLiteral("DataFolder")));
        QVERIFY(!QFileInfo::exists(home.dataHome() + QStringLiteral("/Varnex")));
    }

    void preparedWorkspaceIsPreparedOnce()
    {
        Home home;
        QByteArray output;
        QVERIFY(prepareWorkspace(home, &output));
        QVERIFY2(output.startsWith("Workspace prepared"), output.constData());
        const QString account = home.defaultRoot() + QStringLiteral("/UlvoData/");
        for (const char *file : { "account.ini", "Cfg/values.cfg", "Cfg/valuesDesc.ini", "Cfg/quote.html",
                 "Cfg/quote.ini", "Cfg/job.html", "Cfg/job.ini" })
            QVERIFY2(QFileInfo::exists(account + QLatin1String(file)), file);
        QVERIFY(QFileInfo(account + QStringLiteral("Products")).isDir());

        // A second run leaves the workspace alone, edits included.
        QFile marker(account + QStringLiteral("Cfg/values.cfg"));
        QVERIFY(marker.open(QIODevice::Append));
        marker.write("edited=1\n");
        marker.close();
        QVERIFY(prepareWorkspace(home, &output));
        QVERIFY2(output.startsWith("Workspace ready"), output.constData());
        QVERIFY(readAll(account + QStringLiteral("Cfg/values.cfg")).endsWith("edited=1\n"));
    }

    void secondLaunchForwardsItsArgument()
    {
        Home home;
        QVERIFY(prepareWorkspace(home));
        const QString user = uniqueUser("fwd");

        QProcess primary;
        primary.setProcessEnvironment(home.environment(user));
        primary.start(QStringLiteral(ULVO_EXECUTABLE), { QStringLiteral("/tmp/first start.ulz") });
        QTRY_VERIFY_WITH_TIMEOUT(readAll(home.logFile()).contains("Started as primary instance"), 30000);

        // A first launch stores its argument under "imp" and does not open it.
        QSettings settings(home.settingsFile(), QSettings::IniFormat);
        QCOMPARE(settings.value(QStringLiteral("imp")).toString(), QStringLiteral("/tmp/first start.ulz"));
        QVERIFY(!readAll(home.logFile()).contains("openUlzFile"));

        const QStringList paths { QStringLiteral("/tmp/Shop catalogue.ulz"), QStringLiteral("file:///tmp/Other.ulz") };
        for (const QString &path : paths) {
            QProcess second;
            second.setProcessEnvironment(home.environment(user));
            second.start(QStringLiteral(ULVO_EXECUTABLE), { path });
            QVERIFY(second.waitForFinished(30000));
            QCOMPARE(second.exitStatus(), QProcess::NormalExit);
            QCOMPARE(second.exitCode(), 0);
            QTRY_VERIFY_WITH_TIMEOUT(readAll(home.logFile()).contains("openUlzFile \"" + path.toUtf8() + '"'), 10000);
        }

        // Without an argument the running window is only raised.
        QProcess bare;
        bare.setProcessEnvironment(home.environment(user));
        bare.start(QStringLiteral(ULVO_EXECUTABLE), QStringList());
        QVERIFY(bare.waitForFinished(30000));
        QCOMPARE(bare.exitCode(), 0);
        QTest::qWait(300);
        QCOMPARE(readAll(home.logFile()).count("openUlzFile"), 2);
        QVERIFY(primary.state() == QProcess::Running);

        // Another user on the same machine runs a primary of its own.
        QProcess other;
        other.setProcessEnvironment(home.environment(uniqueUser("other")));
        other.start(QStringLiteral(ULVO_EXECUTABLE), QStringList());
        QVERIFY(other.waitForStarted());
        QVERIFY(!other.waitForFinished(1500));
        QTRY_COMPARE_WITH_TIMEOUT(readAll(home.logFile()).count("Started as primary instance"), 2, 30000);

        for (QProcess *p : { &primary, &other }) {
            p->terminate();
            if (!p->waitForFinished(5000))
                p->kill();
            p->waitForFinished(5000);
        }
        QVERIFY(readAll(home.unattendedLog()).isEmpty());
    }
};

ULVO_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
