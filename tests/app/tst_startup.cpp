// Runs the real executable as a process, the way a user (or a second launch) starts it.
#include "app/singleapplication.h"
#include "privatefiles.h"
#include "testmain.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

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

    // The environment of a run in a session of its own, with its own temporary and runtime
    // folders. The home, and with it the settings and the workspace, is the same for every session.
    QString temporaryFolder(const QString &session) const { return dir.path() + QStringLiteral("/tmp-") + session; }
    QProcessEnvironment environment(const QString &session) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString tmp = temporaryFolder(session);
        const QString runtime = dir.path() + QStringLiteral("/run-") + session;
        QDir().mkpath(tmp);
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(QStringLiteral("TMPDIR"), tmp);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
        env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.path() + QStringLiteral("/cache"));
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

// Ends a running program. Ended by a signal, it leaves its lock and socket behind for the next
// start on its workspace to take over; a test's workspace has no next start, so they go here.
void stop(QProcess *process, const Home &home)
{
    process->terminate();
    if (!process->waitForFinished(5000))
        process->kill();
    process->waitForFinished(5000);
    const QDir folder(SingleApplication::instanceFolder());
    const QString name = SingleApplication::blockServerName(
        SingleApplication::User | SingleApplication::ExcludeAppPath, home.defaultRoot());
    for (const QString &file : folder.entryList({ name + QLatin1Char('*') }, QDir::Files | QDir::System))
        QFile::remove(folder.filePath(file));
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

    // The local cloud store keeps its data in the application data folder beside the accounts:
    // start-up neither takes it for an account nor makes one beside it.
    void localStoreFolderIsNoAccount()
    {
        Home home;
        const QString store = home.defaultRoot() + QStringLiteral("/.localstore/data/ulvo-local");
        QVERIFY(QDir().mkpath(store));
        QDir().mkpath(QFileInfo(home.settingsFile()).absolutePath());
        QFile settings(home.settingsFile());
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("[General]\ncloudHost=127.0.0.1\ncloudLocalStore=true\ncloudPort=4568\n");
        settings.close();

        QProcess app;
        app.setProcessEnvironment(home.environment(uniqueUser("store")));
        app.start(QStringLiteral(ULVO_EXECUTABLE), QStringList());
        QVERIFY(app.waitForFinished(30000));
        QCOMPARE(app.exitCode(), exitAccountMissing);
        QCOMPARE(QDir(home.defaultRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList { QStringLiteral(".localstore") });
        QVERIFY(QFileInfo(store).isDir());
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

    // What holds secrets and was left open to others (by an older version, a copy or a download)
    // is closed at start: the settings with the cloud credentials, the logs, every account's
    // order-transfer settings and the local cloud store's folder. Each repair is logged.
    void startMakesPrivateFilesOwnerOnly()
    {
        ULVO_SKIP_WITHOUT_POSIX_PERMISSIONS();
        const TestSupport::SharedUmask umask;
        Home home;
        QVERIFY(prepareWorkspace(home));
        const QString root = home.defaultRoot();
        const auto make = [](const QString &path, const QByteArray &content) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
        };
        const QStringList files { home.settingsFile(), root + QStringLiteral("/UlvoData/Cfg/edi.cfg"),
            root + QStringLiteral("/Other/Cfg/edi.cfg"), root + QStringLiteral("/logs/diag2.txt") };
        for (const QString &file : files)
            QVERIFY2(make(file, "[General]\n"), qPrintable(file));
        QVERIFY(make(root + QStringLiteral("/Other/account.ini"), "[General]\naccount=other@example.com\n"));
        const QStringList folders { root + QStringLiteral("/logs"), root + QStringLiteral("/.localstore") };
        QVERIFY(QDir().mkpath(root + QStringLiteral("/.localstore/data")));
        for (const QString &path : files + folders)
            QVERIFY2(TestSupport::openToOthers(path) && TestSupport::othersCanReach(path), qPrintable(path));

        QProcess app;
        app.setProcessEnvironment(home.environment(uniqueUser("private")));
        app.start(QStringLiteral(ULVO_EXECUTABLE), QStringList());
        QTRY_VERIFY_WITH_TIMEOUT(readAll(home.logFile()).contains("Started as primary instance"), 30000);
        for (const QString &path : files + folders + QStringList { home.logFile() })
            QVERIFY2(!TestSupport::othersCanReach(path), qPrintable(path));
        QVERIFY(readAll(home.logFile()).contains(QFile::encodeName(root + QStringLiteral("/Other/Cfg/edi.cfg"))));

        app.terminate();
        if (!app.waitForFinished(5000))
            app.kill();
        app.waitForFinished(5000);
    }

    // A second launch hands its argument to the running window, which opens the file for import
    // (a file that is not a catalogue is refused with a message naming it).
    void secondLaunchForwardsItsArgument()
    {
        Home home;
        QVERIFY(prepareWorkspace(home));
        const QString session = uniqueUser("fwd");
        auto catalogueFile = [&home](const QString &name) {
            const QString path = home.dir.path() + QLatin1Char('/') + name;
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write(QByteArray(200, 'x'));
            return path;
        };
        auto opened = [&home](const QString &path) { return readAll(home.unattendedLog()).count(path.toUtf8()); };

        QProcess primary;
        primary.setProcessEnvironment(home.environment(session));
        const QString first = catalogueFile(QStringLiteral("first start.ulz"));
        primary.start(QStringLiteral(ULVO_EXECUTABLE), { first });
        // A first launch stores its argument under "imp" and does not open it.
        QTRY_COMPARE_WITH_TIMEOUT(
            QSettings(home.settingsFile(), QSettings::IniFormat).value(QStringLiteral("imp")).toString(), first, 30000);

        // A start in another session (other temporary and runtime folders) on the same workspace
        // finds the running window just the same: one window edits one workspace.
        const QString shop = catalogueFile(QStringLiteral("Shop catalogue.ulz"));
        const QString other = catalogueFile(QStringLiteral("Other.ulz"));
        const QString elsewhere = catalogueFile(QStringLiteral("From another session.ulz"));
        const QList<QPair<QString, QString>> starts { { session, shop }, { session, QStringLiteral("file://") + other },
            { uniqueUser("fwd-other"), elsewhere } };
        for (const auto &start : starts) {
            QProcess second;
            second.setProcessEnvironment(home.environment(start.first));
            second.start(QStringLiteral(ULVO_EXECUTABLE), { start.second });
            const bool ended = second.waitForFinished(15000);
            if (!ended) {
                second.kill();
                second.waitForFinished(5000);
            }
            QVERIFY2(ended, qPrintable(start.first));
            QCOMPARE(second.exitStatus(), QProcess::NormalExit);
            QCOMPARE(second.exitCode(), 0);
        }
        QTRY_COMPARE_WITH_TIMEOUT(opened(shop), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(opened(other), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(opened(elsewhere), 1, 10000);
        QCOMPARE(opened(first), 0);

        // The environment cannot make a second window on the same files: without USER and
        // USERNAME, or with another USER, the launch still finds the running one and hands it
        // its argument.
        for (const QString &name : { QString(), QStringLiteral("somebody-else") }) {
            QProcessEnvironment env = home.environment(session);
            env.remove(QStringLiteral("USER"));
            env.remove(QStringLiteral("USERNAME"));
            if (!name.isEmpty())
                env.insert(QStringLiteral("USER"), name);
            const QString path
                = catalogueFile(QStringLiteral("Env %1.ulz").arg(name.isEmpty() ? QStringLiteral("none") : name));
            QProcess second;
            second.setProcessEnvironment(env);
            second.start(QStringLiteral(ULVO_EXECUTABLE), { path });
            QVERIFY(second.waitForFinished(30000));
            QCOMPARE(second.exitCode(), 0);
            QTRY_COMPARE_WITH_TIMEOUT(opened(path), 1, 10000);
        }

        // Without an argument the running window is only raised.
        const QByteArray before = readAll(home.unattendedLog());
        QProcess bare;
        bare.setProcessEnvironment(home.environment(session));
        bare.start(QStringLiteral(ULVO_EXECUTABLE), QStringList());
        QVERIFY(bare.waitForFinished(30000));
        QCOMPARE(bare.exitCode(), 0);
        QTest::qWait(300);
        QCOMPARE(readAll(home.unattendedLog()), before);
        QVERIFY(primary.state() == QProcess::Running);

        // Another workspace runs a window of its own beside this one.
        Home otherHome;
        QVERIFY(prepareWorkspace(otherHome));
        QProcess otherWorkspace;
        otherWorkspace.setProcessEnvironment(otherHome.environment(session));
        otherWorkspace.start(QStringLiteral(ULVO_EXECUTABLE), QStringList());
        QVERIFY(otherWorkspace.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(readAll(otherHome.logFile()).contains("Started as primary instance"), 30000);
        QVERIFY(!otherWorkspace.waitForFinished(1500));
        QVERIFY(primary.state() == QProcess::Running);

        stop(&primary, home);
        stop(&otherWorkspace, otherHome);
    }

    // Two workspaces open side by side share the user's temporary folder: the second window's
    // start leaves alone what the first one's import has unpacked there.
    void secondWorkspaceLeavesTheFirstOnesImportAlone()
    {
        Home first;
        Home second;
        QVERIFY(prepareWorkspace(first));
        QVERIFY(prepareWorkspace(second));
        const QString session = uniqueUser("side");
        QProcess firstWindow;
        firstWindow.setProcessEnvironment(first.environment(session));
        firstWindow.start(QStringLiteral(ULVO_EXECUTABLE), QStringList());
        QTRY_VERIFY_WITH_TIMEOUT(readAll(first.logFile()).contains("Started as primary instance"), 30000);
        const QString unpacked = first.temporaryFolder(session) + QStringLiteral("/ulvo-import-Ab12Cd");
        QVERIFY(QDir().mkpath(unpacked + QStringLiteral("/Products/Roller/Prices")));

        QProcessEnvironment env = second.environment(session);
        env.insert(QStringLiteral("TMPDIR"), first.temporaryFolder(session));
        QProcess secondWindow;
        secondWindow.setProcessEnvironment(env);
        secondWindow.start(QStringLiteral(ULVO_EXECUTABLE), QStringList());
        QTRY_VERIFY_WITH_TIMEOUT(readAll(second.logFile()).contains("Leftovers of interrupted runs are left for later")
                || !QFileInfo::exists(unpacked),
            30000);
        QVERIFY(QFileInfo::exists(unpacked + QStringLiteral("/Products/Roller/Prices")));
        QVERIFY(secondWindow.state() == QProcess::Running);

        // Alone again, a start clears what an interrupted run left.
        stop(&firstWindow, first);
        stop(&secondWindow, second);
        QProcess alone;
        alone.setProcessEnvironment(env);
        alone.start(QStringLiteral(ULVO_EXECUTABLE), QStringList());
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(unpacked), 30000);
        stop(&alone, second);
    }

    // A run killed in the middle of an export, an import, an upload, a download or an unpacking
    // leaves files of its own naming behind; the next primary removes those, and only those, and logs each.
    void leftoversOfAKilledRunAreRemoved()
    {
        Home home;
        QVERIFY(prepareWorkspace(home));
        const QString session = uniqueUser("left");
        const QString tmp = home.dir.path() + QStringLiteral("/tmp-") + session;
        const QString exports = home.dir.path() + QStringLiteral("/exports");
        const QString account = home.defaultRoot() + QStringLiteral("/UlvoData");
        QSettings(home.settingsFile(), QSettings::IniFormat).setValue(QStringLiteral("exportDir"), exports);
        const auto make = [](const QString &path) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
        };
        const QStringList gone { tmp + QStringLiteral("/ulvo-import-Ab12Cd/Products/Roller/Prices/Band A.csv"),
            tmp + QStringLiteral("/ulvo-publish-Ef34Gh/Cfg/values.cfg"),
            tmp + QStringLiteral("/ulvo-settings-Ij56Kl/Cfg/values.cfg"),
            tmp + QStringLiteral("/ulvo-download-MnOpQr.ulz"),
            exports + QStringLiteral("/.UlvoData_131226.ulz.1x2y3z.part"),
            account + QStringLiteral("/.Cfg.new-Xy34Zw/values.cfg"),
            account + QStringLiteral("/.Cfg.old-Xy34Zw/values.cfg") };
        const QStringList kept { tmp + QStringLiteral("/ulvo-import-mine/a.csv"),
            tmp + QStringLiteral("/ulvo-download-MnOpQr.zip"), tmp + QStringLiteral("/ulvo-publisher-Ef34Gh/a.csv"),
            exports + QStringLiteral("/.notes.txt.1x2y3z.part"), exports + QStringLiteral("/UlvoData_131226.ulz"),
            exports + QStringLiteral("/.UlvoData_131226.ulz.part"), account + QStringLiteral("/Cfg.new-Xy34Zw/a") };
        for (const QString &path : gone + kept)
            QVERIFY2(make(path), qPrintable(path));
        // A link with a leftover's name is not followed: what it points at stays.
        QVERIFY(make(home.dir.path() + QStringLiteral("/elsewhere/keep.csv")));
        QVERIFY(
            QFile::link(home.dir.path() + QStringLiteral("/elsewhere"), tmp + QStringLiteral("/ulvo-import-Lnk123")));

        QProcess primary;
        primary.setProcessEnvironment(home.environment(session));
        primary.start(QStringLiteral(ULVO_EXECUTABLE), QStringList());
        // The primary clears the folders one after another while the test watches, so each
        // leftover is waited for; the kept files are checked once the last one is gone.
        for (const QString &path : gone)
            QTRY_VERIFY2_WITH_TIMEOUT(
                !QFileInfo::exists(QFileInfo(path).dir().path()) || !QFileInfo::exists(path), qPrintable(path), 30000);
        for (const char *folder : { "/ulvo-import-Ab12Cd", "/ulvo-publish-Ef34Gh", "/ulvo-settings-Ij56Kl" })
            QVERIFY2(!QFileInfo::exists(tmp + QLatin1String(folder)), folder);
        QVERIFY(!QFileInfo::exists(account + QStringLiteral("/.Cfg.new-Xy34Zw")));
        for (const QString &path : kept)
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        QVERIFY(QFileInfo(tmp + QStringLiteral("/ulvo-import-Lnk123")).isSymLink());
        QVERIFY(QFileInfo::exists(home.dir.path() + QStringLiteral("/elsewhere/keep.csv")));
        QTRY_VERIFY_WITH_TIMEOUT(readAll(home.logFile()).contains("/.UlvoData_131226.ulz.1x2y3z.part"), 10000);

        stop(&primary, home);
    }
};

ULVO_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
