// The tools that write the cloud settings, run as processes in a home of their own: what they
// write holds the bucket's credentials and is readable by its owner only.

#include "privatefiles.h"
#include "testmain.h"

#include <QProcess>

namespace {
// Holds a temporary folder that stands in for the home of each tool run: settingsFile and
// storeFolder are the paths the tools are expected to use under it. The folder is removed when the
// Home goes out of scope, so each test starts with nothing on disk.
struct Home
{
    QTemporaryDir dir;
    QString settingsFile() const { return dir.path() + QStringLiteral("/config/Varnex/Ulvo Setup.conf"); }
    QString storeFolder() const { return dir.path() + QStringLiteral("/data/Varnex/Ulvo Setup/.localstore"); }
};

struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Points HOME, XDG_CONFIG_HOME and XDG_DATA_HOME into the given home, so the tool writes only
// there. The input is written to its standard input and the channel is then closed, so a tool that
// reads to the end sees end of input instead of waiting.
Run run(const Home &home, const QString &program, const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.dir.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.dir.path() + QStringLiteral("/data"));
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    Run result;
    // A run that takes more than 30 seconds or crashes returns exitCode -1 with no output, so a
    // hang fails the caller's exit code comparison.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// Creates the settings file before the tool runs and opens it to others, so the test covers a tool
// that must narrow an existing file rather than only create a new one. Returns false if the
// folder, the write or the permission change fails.
bool makeWideSettings(const Home &home)
{
    QDir().mkpath(QFileInfo(home.settingsFile()).absolutePath());
    {
        // The inner block closes the file before its permissions are changed.
        QFile file(home.settingsFile());
        if (!file.open(QIODevice::WriteOnly) || file.write("[General]\ntimeout=5000\n") <= 0)
            return false;
    }
    return TestSupport::openToOthers(home.settingsFile());
}

const QString SecurityText = QStringLiteral(ULVO_SECURITY_TEXT_EXECUTABLE);
const QString LocalStore = QStringLiteral(ULVO_LOCAL_STORE_EXECUTABLE);
// Three newline-ended lines for the tool's standard input: bucket, access key id and secret key.
const QByteArray Credentials = "example-bucket\nAKIDEXAMPLE\nsecret-key-0123456789\n";
} // namespace

class TestTools : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ULVO_SKIP_WITHOUT_POSIX_PERMISSIONS(); }

    // Each row runs the whole test twice: once on a fresh home and once with a settings file that
    // others can already read.
    void settingsWrittenOwnerOnly_data()
    {
        QTest::addColumn<bool>("existed");
        QTest::newRow("new settings") << false;
        QTest::newRow("settings open to others") << true;
    }

    // The security text goes into the settings without being shown on the screen (or in a
    // terminal's scroll-back) unless asked for; the local store's set-up writes its secret the
    // same way.
    void settingsWrittenOwnerOnly()
    {
        QFETCH(bool, existed);
        const TestSupport::SharedUmask umask;
        Home home;
        if (existed)
            QVERIFY(makeWideSettings(home));
        const Run installed = run(home, SecurityText, { QStringLiteral("--install") }, Credentials);
        QCOMPARE(installed.exitCode, 0);
        // Without --print nothing goes to standard output, so the secret never appears on the
        // screen.
        QCOMPARE(installed.out, QByteArray());
        const QString stored = QSettings(home.settingsFile(), QSettings::NativeFormat)
                                   .value(QStringLiteral("cloudSecurityData"))
                                   .toString();
        QVERIFY(!stored.isEmpty());
        QVERIFY(!TestSupport::othersCanReach(home.settingsFile()));

        // With --print, the trimmed output must equal exactly what was stored in the settings.
        const Run printed
            = run(home, SecurityText, { QStringLiteral("--install"), QStringLiteral("--print") }, Credentials);
        QCOMPARE(printed.exitCode, 0);
        const QString text = QString::fromLatin1(printed.out.trimmed());
        QCOMPARE(QSettings(home.settingsFile(), QSettings::NativeFormat)
                     .value(QStringLiteral("cloudSecurityData"))
                     .toString(),
            text);
        // --check reads the stored text back from standard input. It may show the access key id
        // but nothing starting "secret-key", which is the start of the secret in Credentials.
        const Run checked = run(home, SecurityText, { QStringLiteral("--check") }, text.toLatin1() + '\n');
        QVERIFY(checked.out.contains("access key id: AKIDEXAMPLE"));
        QVERIFY(!checked.out.contains("secret-key"));

        // A second home keeps the local store's settings apart from those the security text tool
        // wrote.
        Home store;
        if (existed)
            QVERIFY(makeWideSettings(store));
        const Run configured
            = run(store, LocalStore, { QStringLiteral("configure"), QStringLiteral("4568") }, Credentials);
        QCOMPARE(configured.exitCode, 0);
        // status reports the port that configure was given.
        QCOMPARE(run(store, LocalStore, { QStringLiteral("status") }).out, QByteArray("local 4568\n"));
        QVERIFY(!TestSupport::othersCanReach(store.settingsFile()));
    }

    // The local store keeps every object of the bucket in its folder: the tool that names the
    // folder makes it, for its owner only.
    void localStoreFolderOwnerOnly()
    {
        const TestSupport::SharedUmask umask;
        Home home;
        const Run made = run(home, LocalStore, { QStringLiteral("folder") });
        QCOMPARE(made.exitCode, 0);
        // folder prints the path it made, and that path must be the one under the data home.
        QCOMPARE(QString::fromLocal8Bit(made.out.trimmed()), home.storeFolder());
        QVERIFY(QFileInfo(home.storeFolder()).isDir());
        QVERIFY(!TestSupport::othersCanReach(home.storeFolder()));

        // The folder is opened up and the tool is run again, to show that an existing folder is
        // also made private again.
        QVERIFY(TestSupport::openToOthers(home.storeFolder()));
        QCOMPARE(run(home, LocalStore, { QStringLiteral("folder") }).exitCode, 0);
        QVERIFY(!TestSupport::othersCanReach(home.storeFolder()));
    }
};

ULVO_TEST_MAIN(TestTools)
#include "tst_tools.moc"
