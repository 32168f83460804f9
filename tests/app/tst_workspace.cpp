#include "app/inifiles.h"
#include "app/workspace.h"
#include "privatefiles.h"
#include "testmain.h"
#include "testworkspace.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

class TestWorkspaceOpening : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { TestWorkspace::clearAppSettings(); }

    void opensConfiguredAccount()
    {
        TestWorkspace ws;
        QVERIFY(ws.isValid());
        QCOMPARE(Utils::Workspace::rootFolder(), ws.rootFolder());
        QCOMPARE(Utils::Workspace::accountName(), QStringLiteral("TestAccount"));
        QCOMPARE(Utils::Workspace::dataFolder(), ws.accountFolder());
        QCOMPARE(Utils::Workspace::cfgFolder(), ws.cfgFolder());
        QCOMPARE(Utils::Workspace::productFolder(), ws.productFolder());
        QCOMPARE(Utils::Workspace::account(), QStringLiteral("retailer@example.com"));
        QVERIFY(QFileInfo(ws.rootFolder() + QStringLiteral("/logs")).isDir());
        // A missing "productFolder" is written on first start.
        QSettings ini(ws.accountFolder() + QStringLiteral("account.ini"), IniFiles::format());
        QCOMPARE(ini.value(QStringLiteral("productFolder")).toString(), ws.productFolder());
    }

    void productFolderGetsTrailingSlash()
    {
        TestWorkspace::Options options;
        options.open = false;
        TestWorkspace ws(options);
        const QString elsewhere = ws.path() + QStringLiteral("/elsewhere");
        QSettings ini(ws.accountFolder() + QStringLiteral("account.ini"), IniFiles::format());
        ini.setValue(QStringLiteral("productFolder"), elsewhere);
        ini.sync();
        QVERIFY(Utils::Workspace::openWorkspace());
        QCOMPARE(Utils::Workspace::productFolder(), elsewhere + QLatin1Char('/'));
    }

    void legacyDataFolderOnly()
    {
        TestWorkspace::Options options;
        options.open = false;
        options.accountName = QStringLiteral("OldShop");
        TestWorkspace ws(options);
        {
            QSettings settings;
            settings.clear();
            settings.setValue(QStringLiteral("DataFolder"), ws.accountFolder());
        }
        QVERIFY(Utils::Workspace::openWorkspace());
        QCOMPARE(Utils::Workspace::accountName(), QStringLiteral("OldShop"));
        QCOMPARE(Utils::Workspace::rootFolder(), ws.rootFolder());
        QSettings settings;
        QCOMPARE(settings.value(QStringLiteral("rootFolder")).toString(), ws.rootFolder());
        QCOMPARE(settings.value(QStringLiteral("accountName")).toString(), QStringLiteral("OldShop"));
    }

    void fallsBackToAnotherAccount()
    {
        TestWorkspace::Options options;
        options.open = false;
        options.accountName = QStringLiteral("Beta");
        TestWorkspace ws(options);
        // A folder without account.ini sorts first and is passed over.
        QDir().mkpath(ws.rootFolder() + QStringLiteral("/alpha"));
        QSettings().setValue(QStringLiteral("accountName"), QStringLiteral("Gone"));
        QVERIFY(Utils::Workspace::openWorkspace());
        QCOMPARE(Utils::Workspace::accountName(), QStringLiteral("Beta"));
        QCOMPARE(Utils::Workspace::dataFolder(), ws.accountFolder());
    }

    void missingAccountFolder_data()
    {
        QTest::addColumn<bool>("withKeys");
        QTest::newRow("stored folder gone") << true;
        QTest::newRow("no location keys, nothing prepared") << false;
    }

    void missingAccountFolder()
    {
        QFETCH(bool, withKeys);
        TestWorkspace::Options options;
        options.open = false;
        options.createAccount = false;
        TestWorkspace ws(options);
        if (!withKeys)
            TestWorkspace::clearAppSettings();
        const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        const bool appDataExisted = QFileInfo::exists(appData);

        // Start-up shows the text in a critical box titled "Ulvo" (see the start-up test).
        QString error;
        QVERIFY(!Utils::Workspace::openWorkspace(&error));
        const QString expectedFolder = withKeys ? ws.accountFolder() : appData + QStringLiteral("/UlvoData/");
        QCOMPARE(error,
            QStringLiteral("Unable to open account.\nFolder does not exist: ") + expectedFolder
                + QStringLiteral("\n\n Re-run the installer or selecte a valid folder on re-starting"));
        QSettings settings;
        QVERIFY(!settings.contains(QStringLiteral("DataFolder")));
        QVERIFY(!settings.contains(QStringLiteral("accountName")));
        QVERIFY(!settings.contains(QStringLiteral("rootFolder")));
        // Nothing else changed on disk: no logs folder (nor its parents) is left behind.
        if (withKeys)
            QVERIFY(!QFileInfo::exists(ws.rootFolder() + QStringLiteral("/logs")));
        else
            QCOMPARE(QFileInfo::exists(appData), appDataExisted);
    }

    // The application settings hold the cloud credentials and the logs say what the program did:
    // opening the workspace makes both readable by their owner only, whatever was there before,
    // and a settings file made afresh is owner-only from the start and stays so when rewritten.
    void settingsAndLogsAreOwnerOnly()
    {
        ULVO_SKIP_WITHOUT_POSIX_PERMISSIONS();
        const TestSupport::SharedUmask umask;
        TestWorkspace::Options options;
        options.open = false;
        TestWorkspace ws(options);
        const QString settingsFile = QSettings().fileName();
        const QString logs = ws.rootFolder() + "/logs"_s;
        QVERIFY(QDir().mkpath(logs));
        QVERIFY(TestSupport::openToOthers(settingsFile));
        QVERIFY(TestSupport::openToOthers(logs));

        QVERIFY(Utils::Workspace::openWorkspace());
        QVERIFY(!TestSupport::othersCanReach(settingsFile));
        QVERIFY(!TestSupport::othersCanReach(logs));
        Utils::Workspace::appSettings().setValue("cloudSecurityData"_s, "text"_s);
        Utils::Workspace::appSettings().sync();
        QVERIFY(!TestSupport::othersCanReach(settingsFile));

        Utils::Workspace::closeWorkspace();
        QVERIFY(QFile::remove(settingsFile));
        QVERIFY(QDir(logs).removeRecursively());
        Utils::Workspace::appSettings().setValue("rootFolder"_s, ws.rootFolder());
        Utils::Workspace::appSettings().setValue("accountName"_s, "TestAccount"_s);
        Utils::Workspace::appSettings().sync();
        QVERIFY(!TestSupport::othersCanReach(settingsFile));
        QVERIFY(Utils::Workspace::openWorkspace());
        Utils::Workspace::appSettings().setValue("cloudSecurityData"_s, "text"_s);
        Utils::Workspace::appSettings().sync();
        QCOMPARE(QSettings().value("cloudSecurityData"_s).toString(), "text"_s);
        QVERIFY(!TestSupport::othersCanReach(settingsFile));
        QVERIFY(QFileInfo(logs).isDir());
        QVERIFY(!TestSupport::othersCanReach(logs));
    }

    void accountFolderOfNamedAccount()
    {
        TestWorkspace ws;
        QCOMPARE(Utils::Workspace::accountFolder(QStringLiteral("TestAccount")), ws.accountFolder());
        QString error;
        QVERIFY(Utils::Workspace::accountFolder(QStringLiteral("Nobody"), &error).isEmpty());
        QVERIFY(error.startsWith(QStringLiteral("File does not exist: ")));
    }
};

ULVO_TEST_MAIN(TestWorkspaceOpening)
#include "tst_workspace.moc"
