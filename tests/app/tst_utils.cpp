/*
 * Tests the file and workspace helpers in Utils: folder copies that skip logs folders, saves that
 * replace a file whole or leave it as it was, owner-only files and folders, settings merges,
 * number text, email checks and text replacement in files. Each slot works inside its own
 * QTemporaryDir, which is removed when the slot ends. The helpers at the top are local to this
 * file: write creates parent folders first, read returns "<missing>" for a file it cannot open so
 * a missing file never equals empty content, and FailingDevice gives saveToFile a source that
 * breaks part-way. Failures are checked through Utils::lastError or through error and code
 * out-parameters.
 */
#include "app/inifiles.h"
#include "app/utils.h"
#include "app/workspace.h"
#include "privatefiles.h"
#include "testmain.h"

#include <algorithm>
#include <thread>

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QSettings>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

using TestSupport::othersCanReach;

namespace {
// The file a save is writing to in a folder: a (temporary) file there, or on Linux, where such a
// file is made without a name until it is complete, a descriptor of this process open on it.
QString pendingFileIn(const QString &folder)
{
    // Hidden files are included, so a temporary file whose name starts with a dot is still found.
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden);
    if (!files.isEmpty())
        return files.first().filePath();
#ifdef Q_OS_LINUX
    // The trailing slash stops a sibling folder whose name merely begins with the same text, such
    // as copy2 beside copy, from matching.
    const QString canonical = QFileInfo(folder).canonicalFilePath() + QLatin1Char('/');
    // Each entry here is a link to what one descriptor of this process is open on, so a file
    // without a name inside the folder is found through a link target under the folder's canonical
    // path.
    const QFileInfoList descriptors
        = QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::AllEntries | QDir::System);
    for (const QFileInfo &descriptor : descriptors) {
        if (descriptor.symLinkTarget().startsWith(canonical))
            return descriptor.filePath();
    }
#endif
    // Empty means nothing is being written yet; the caller keeps polling.
    return QString();
}

void write(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // On failure QVERIFY marks the test failed and returns only from this helper, so the slot
    // carries on and its later checks fail too.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A source that gives some bytes and then fails, as a disk or network read can.
class FailingDevice : public QIODevice
{
public:
    explicit FailingDevice(qint64 goodBytes)
        : m_left(goodBytes)
    {
        // The device opens itself so it can go straight to saveToFile, and the error string set
        // here is the text saveToFile must report.
        open(QIODevice::ReadOnly);
        setErrorString(QStringLiteral("read failed on purpose"));
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // Once goodBytes are used up every read returns -1, which QIODevice treats as an error
        // rather than as the end of the data.
        if (m_left <= 0)
            return -1;
        // Reads of any size together hand out exactly goodBytes bytes of 'x' before the failure.
        const qint64 n = qMin(maxSize, m_left);
        std::fill(data, data + n, 'x');
        m_left -= n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    qint64 m_left;
};
} // namespace

class TestUtils : public QObject
{
    Q_OBJECT

private slots:
    void copyFolderSkipsLogsAtEveryLevel()
    {
        QTemporaryDir dir;
        const QString src = dir.path() + QStringLiteral("/src");
        // Logs folders at the top and nested under Products/Roller show that skipping applies at
        // every depth, and the empty folder shows that folders are copied even without files.
        write(src + QStringLiteral("/a.csv"), "a");
        write(src + QStringLiteral("/logs/diag1.txt"), "log");
        write(src + QStringLiteral("/Products/Roller/prices/Band A.csv"), "b");
        write(src + QStringLiteral("/Products/Roller/logs/x.txt"), "log");
        QDir().mkpath(src + QStringLiteral("/Empty"));

        const QString dst = dir.path() + QStringLiteral("/dst");
        QVERIFY2(Utils::Fs::copyFolder(src, dst, false), qPrintable(Utils::lastError()));
        QCOMPARE(read(dst + QStringLiteral("/a.csv")), QByteArray("a"));
        QCOMPARE(read(dst + QStringLiteral("/Products/Roller/prices/Band A.csv")), QByteArray("b"));
        QVERIFY(QFileInfo(dst + QStringLiteral("/Empty")).isDir());
        QVERIFY(!QFileInfo::exists(dst + QStringLiteral("/logs")));
        QVERIFY(!QFileInfo::exists(dst + QStringLiteral("/Products/Roller/logs")));

        // Without overwrite an existing file fails the copy and keeps its content.
        write(src + QStringLiteral("/a.csv"), "new");
        QVERIFY(!Utils::Fs::copyFolder(src, dst, false));
        QVERIFY(!Utils::lastError().isEmpty());
        QCOMPARE(read(dst + QStringLiteral("/a.csv")), QByteArray("a"));
        // With overwrite true the same copy succeeds and clears lastError, so the error text only
        // describes the latest call.
        QVERIFY(Utils::Fs::copyFolder(src, dst, true));
        QVERIFY(Utils::lastError().isEmpty());
        QCOMPARE(read(dst + QStringLiteral("/a.csv")), QByteArray("new"));

        // A missing source folder fails with its full path in the message.
        QVERIFY(!Utils::Fs::copyFolder(dir.path() + QStringLiteral("/none"), dst, true));
        QCOMPARE(Utils::lastError(), QStringLiteral("Folder does not exist: ") + dir.path() + QStringLiteral("/none"));
    }

    void saveToFileReplacesWholeOrNotAtAll()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/table.csv");
        QVERIFY(Utils::Fs::saveToFile(path, "first"));
        QVERIFY(Utils::Fs::saveToFile(path, "second, longer"));
        QCOMPARE(read(path), QByteArray("second, longer"));

        // A source that fails part-way leaves the old file as it was and no temporary file.
        FailingDevice failing(100000);
        QString error;
        int code = 0;
        QVERIFY(!Utils::Fs::saveToFile(path, failing, &error, &code));
        QCOMPARE(error, QStringLiteral("read failed on purpose"));
        // A failing source is reported as ReadError, unlike the OpenError for a destination that
        // cannot be created below.
        QCOMPARE(code, int(QFileDevice::ReadError));
        QCOMPARE(read(path), QByteArray("second, longer"));
        // Only table.csv remains, so whatever file the save wrote into has been removed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("table.csv") });

        // A folder that does not exist: nothing can be opened.
        QVERIFY(!Utils::Fs::saveToFile(dir.path() + QStringLiteral("/none/table.csv"), "x", &error, &code));
        QVERIFY(!error.isEmpty());
        QCOMPARE(code, int(QFileDevice::OpenError));
    }

    void copyAndReplaceFiles()
    {
        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/logo.png");
        write(file, "png");
        // The folder a/b does not exist yet, so copyFileToFolder must create it; the second copy
        // checks that an existing copy is replaced.
        QVERIFY(Utils::Fs::copyFileToFolder(file, dir.path() + QStringLiteral("/a/b")));
        QCOMPARE(read(dir.path() + QStringLiteral("/a/b/logo.png")), QByteArray("png"));
        write(file, "png2");
        QVERIFY(Utils::Fs::copyFileToFolder(file, dir.path() + QStringLiteral("/a/b")));
        QCOMPARE(read(dir.path() + QStringLiteral("/a/b/logo.png")), QByteArray("png2"));

        QVERIFY(Utils::Fs::replaceFile(file, dir.path() + QStringLiteral("/a/b/logo.png")));
        // A source that cannot be read leaves the destination as it was.
        QVERIFY(!Utils::Fs::replaceFile(
            dir.path() + QStringLiteral("/none"), dir.path() + QStringLiteral("/a/b/logo.png")));
        QCOMPARE(read(dir.path() + QStringLiteral("/a/b/logo.png")), QByteArray("png2"));
    }

    // What holds secrets is made owner-only, created so or tightened, and only what others could
    // reach is reported by the repair.
    void ownerOnlyFilesAndFolders()
    {
        ULVO_SKIP_WITHOUT_POSIX_PERMISSIONS();
        const TestSupport::SharedUmask umask;
        QTemporaryDir dir;
        const QString created = dir.path() + QStringLiteral("/new.conf");
        // The file did not exist, so the call creates it empty and owner-only; in a folder that
        // does not exist it fails.
        QVERIFY(Utils::Fs::ensureOwnerOnlyFile(created));
        QCOMPARE(read(created), QByteArray());
        QVERIFY(!othersCanReach(created));
        QVERIFY(!Utils::Fs::ensureOwnerOnlyFile(dir.path() + QStringLiteral("/none/new.conf")));

        const QString existing = dir.path() + QStringLiteral("/edi.cfg");
        write(existing, "ediUserPass=secret");
        // The plain write leaves the file reachable by others, so the next call has something to
        // tighten; the content and the owner's write access must survive.
        QVERIFY(othersCanReach(existing));
        QVERIFY(Utils::Fs::ensureOwnerOnlyFile(existing));
        QVERIFY(!othersCanReach(existing));
        QCOMPARE(read(existing), QByteArray("ediUserPass=secret"));
        QVERIFY(QFileInfo(existing).isWritable());

        const QString folder = dir.path() + QStringLiteral("/root/logs");
        // Both root and root/logs are created, and calling again on the existing folder still
        // succeeds.
        QVERIFY(Utils::Fs::makeOwnerOnlyFolder(folder));
        QVERIFY(QFileInfo(folder).isDir());
        QVERIFY(!othersCanReach(folder));
        QVERIFY(Utils::Fs::makeOwnerOnlyFolder(folder));

        const QString wide = dir.path() + QStringLiteral("/wide");
        QVERIFY(QDir().mkpath(wide));
        QVERIFY(othersCanReach(wide));
        // Only wide was reachable by others, so the already private paths and the missing one are
        // left out and the list holds exactly what was changed.
        const QStringList repaired
            = Utils::Fs::repairOwnerOnly({ existing, wide, folder, dir.path() + QStringLiteral("/missing"), created });
        QCOMPARE(repaired, QStringList { wide });
        QVERIFY(!othersCanReach(wide));
        // The repaired folder stays executable for its owner, so it can still be entered.
        QVERIFY(QFileInfo(wide).isExecutable());
    }

    // A copy of a private file is owner-only from its first byte: the temporary file the copy is
    // written to is never readable by others, not even before it is renamed into place.
    void copyOfPrivateFileIsNeverReadableByOthers()
    {
        ULVO_SKIP_WITHOUT_POSIX_PERMISSIONS();
#ifdef Q_OS_UNIX
        const TestSupport::SharedUmask umask;
        QTemporaryDir dir;
        const QString source = dir.path() + QStringLiteral("/edi.cfg");
        // A named pipe as the source makes the copy wait for the writer thread's data, so the
        // temporary file can be examined while the copy is still under way.
        QCOMPARE(::mkfifo(QFile::encodeName(source).constData(), 0600), 0);
        const QString target = dir.path() + QStringLiteral("/copy");
        QVERIFY(QDir().mkpath(target));

        // The copy waits for the pipe's data; meanwhile its temporary file is looked at.
        const auto previous = std::signal(SIGPIPE, SIG_IGN);
        bool temporarySeen = false;
        bool temporaryPrivate = false;
        std::thread writer([&] {
            // Opening the pipe for writing blocks until the copy opens it for reading.
            const int fd = ::open(QFile::encodeName(source).constData(), O_WRONLY);
            if (fd < 0)
                return;
            QElapsedTimer timer;
            timer.start();
            // Polls every 5 ms for up to 10 seconds; the data is written only after the temporary
            // file has been seen or the time has run out, so the copy cannot finish first.
            while (!temporarySeen && timer.elapsed() < 10000) {
                const QString pending = pendingFileIn(target);
                if (!pending.isEmpty()) {
                    temporarySeen = true;
                    temporaryPrivate = !othersCanReach(pending);
                } else {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            }
            const QByteArray secret = "ediUserPass=secret";
            const bool written = ::write(fd, secret.constData(), size_t(secret.size())) == secret.size();
            Q_UNUSED(written)
            ::close(fd);
        });
        QString error;
        const bool copied = Utils::Fs::copyFileAtomic(source, target + QStringLiteral("/edi.cfg"), &error);
        // The join comes before the checks, so the flags set by the thread are final when they are
        // read.
        writer.join();
        std::signal(SIGPIPE, previous);
        QVERIFY2(copied, qPrintable(error));
        QVERIFY(temporarySeen);
        QVERIFY(temporaryPrivate);
        QCOMPARE(read(target + QStringLiteral("/edi.cfg")), QByteArray("ediUserPass=secret"));
        QVERIFY(!othersCanReach(target + QStringLiteral("/edi.cfg")));
#endif
    }

    // The folder of a run's own temporary files: one per run, inside the temporary folder, and
    // no one else's to read or to plant a link in.
    void runTemporaryFolderIsPrivate()
    {
        const QString folder = Utils::Fs::runTemporaryFolder();
        QVERIFY(!folder.isEmpty());
        QVERIFY(QFileInfo(folder).isDir());
        // Both sides are canonical, so a temporary folder reached through a symbolic link still
        // compares equal.
        QCOMPARE(QFileInfo(QFileInfo(folder).absolutePath()).canonicalFilePath(),
            QFileInfo(QDir::tempPath()).canonicalFilePath());
        // A second call returns the same folder, so all temporary files of one run share it.
        QCOMPARE(Utils::Fs::runTemporaryFolder(), folder);
#ifdef Q_OS_UNIX
        QVERIFY(!othersCanReach(folder));
#endif
    }

    void mergeSettings()
    {
        QTemporaryDir dir;
        const QString dst = dir.path() + QStringLiteral("/dst.ini");
        const QString src = dir.path() + QStringLiteral("/src.ini");
        // In the source a key written with a leading minus removes that key from the destination;
        // other keys are added, and replace existing values only when overwrite is true.
        write(dst, "[General]\nkeep=1\ngone=2\nsame=old\n[grp]\ninner=a\nold=b\n");
        write(src, "[General]\n-gone=\nsame=new\nadded=3\n[grp]\n-old=\ninner=z\nfresh=c\n");

        // With overwrite false existing keys keep their values (same stays old, grp/inner stays
        // a), while new keys and removals still apply.
        Utils::Workspace::mergeSettings(dst, src, false);
        QSettings result(dst, IniFiles::format());
        QCOMPARE(result.value(QStringLiteral("keep")).toString(), QStringLiteral("1"));
        QVERIFY(!result.contains(QStringLiteral("gone")));
        QVERIFY(!result.contains(QStringLiteral("-gone")));
        QCOMPARE(result.value(QStringLiteral("same")).toString(), QStringLiteral("old"));
        QCOMPARE(result.value(QStringLiteral("added")).toString(), QStringLiteral("3"));
        QCOMPARE(result.value(QStringLiteral("grp/inner")).toString(), QStringLiteral("a"));
        QVERIFY(!result.contains(QStringLiteral("grp/old")));
        QCOMPARE(result.value(QStringLiteral("grp/fresh")).toString(), QStringLiteral("c"));

        Utils::Workspace::mergeSettings(dst, src, true);
        QSettings overwritten(dst, IniFiles::format());
        QCOMPARE(overwritten.value(QStringLiteral("same")).toString(), QStringLiteral("new"));
        QCOMPARE(overwritten.value(QStringLiteral("grp/inner")).toString(), QStringLiteral("z"));

        // A missing source changes nothing.
        const QByteArray before = read(dst);
        // A missing source leaves the destination byte for byte unchanged.
        Utils::Workspace::mergeSettings(dst, dir.path() + QStringLiteral("/none.ini"), true);
        QCOMPARE(read(dst), before);
    }

    void numberText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("12.5") << 12.5 << QStringLiteral("12.50");
        QTest::newRow("0") << 0.0 << QStringLiteral("0.00");
        // Values are written with exactly two decimals, so -3.456 rounds to -3.46.
        QTest::newRow("-3.456") << -3.456 << QStringLiteral("-3.46");
        QTest::newRow("100") << 100.0 << QStringLiteral("100.00");
    }

    void numberText()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(Utils::Workspace::numberText(value), text);
    }

    void replaceInFileLeavesNoTail()
    {
        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/quote.m");
        // The search text occurs twice and is longer than its replacement, so the file shrinks;
        // the exact read-back shows both places replaced and no bytes of the old ending left.
        write(file, "Name: Ro Rovevi Div, pay Ro Rovevi Div today");
        QVERIFY(Utils::Fs::replaceInFile(file, QStringLiteral("Ro Rovevi Div"), QStringLiteral("Jo")));
        QCOMPARE(read(file), QByteArray("Name: Jo, pay Jo today"));
        bool ok = false;
        QCOMPARE(Utils::Fs::readTextFile(file, &ok), QStringLiteral("Name: Jo, pay Jo today"));
        QVERIFY(ok);
        // Replacing in a missing file fails without creating it, and readTextFile reports the
        // missing file through ok being false.
        QVERIFY(
            !Utils::Fs::replaceInFile(dir.path() + QStringLiteral("/none"), QStringLiteral("a"), QStringLiteral("b")));
        QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("/none")));
        Utils::Fs::readTextFile(dir.path() + QStringLiteral("/none"), &ok);
        QVERIFY(!ok);
    }

    void listings()
    {
        QTemporaryDir dir;
        for (const char *name : { "b.csv", "A.csv", "c.txt", "Band 1.5.csv" })
            write(dir.path() + QLatin1Char('/') + QLatin1String(name), "x");
        QDir().mkpath(dir.path() + QStringLiteral("/sub"));
        // Only the last suffix is removed, so Band 1.5.csv gives Band 1.5; the order A, b, Band
        // 1.5 shows the names are sorted without regard to case, and c.txt is excluded by the
        // pattern.
        QCOMPARE(Utils::Fs::listBaseNames(dir.path(), { QStringLiteral("*.csv") }),
            (QStringList { QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("Band 1.5") }));
        QCOMPARE(Utils::Fs::listEntries(dir.path(), QDir::Dirs | QDir::NoDotAndDotDot),
            QStringList { QStringLiteral("sub") });
    }

    void validEmail_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << QStringLiteral("jo@shop.co.uk") << true;
        QTest::newRow("dots and plus") << QStringLiteral("jo.smith+quotes@blinds-direct.com") << true;
        QTest::newRow("no at") << QStringLiteral("jo.shop.com") << false;
        QTest::newRow("no tld") << QStringLiteral("jo@shop") << false;
        // A one-letter local part and a seven-letter top-level domain are both rejected by these
        // rules.
        QTest::newRow("single letter local") << QStringLiteral("j@shop.com") << false;
        QTest::newRow("long tld") << QStringLiteral("jo@shop.abcdefg") << false;
        QTest::newRow("blank") << QStringLiteral("jo smith@shop.com") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void validEmail()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(Utils::Workspace::isValidEmail(text), valid);
    }
};

ULVO_TEST_MAIN(TestUtils)
#include "tst_utils.moc"
