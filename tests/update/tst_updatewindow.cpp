// The version check and the about box of the real main window, against a local HTTP server
// serving the version file: which versions are offered, with which text, when the download page
// is opened, the check at start-up and after the about box.
#include "app/inifiles.h"
#include "localhttpserver.h"
#include "scriptedinteraction.h"
#include "testmain.h"
#include "testworkspace.h"
#include "windowtest.h"

#include "app/workspace.h"
#include "mainwindow/mainwindow.h"
#include "update/filedownloader.h"

#include <QAction>
#include <QDesktopServices>
#include <QTimer>

namespace {
// Catches the addresses the program asks the desktop to open, so no browser is started.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    UrlCatcher()
    {
        for (const char *scheme : { "http", "https", "file" })
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
    ~UrlCatcher() override
    {
        for (const char *scheme : { "http", "https", "file" })
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

const QString releaseText = "A new version of Ulvo Setup is available.\nPlease install this new version to get the "
                            "latest fixes and features.\nYou must also update all your Ulvo Mobile instalations to "
                            "ensure they operate correcty with the new Ulvo Setup.\n\nOpen the install page?"_s;
const QString patchText = "A new version of Ulvo Setup is available.\nPlease install this new version to get the "
                          "latest fixes and features.\n\nOpen the install page?"_s;
} // namespace

class TestUpdateWindow : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestWorkspace> m_workspace;
    std::unique_ptr<LocalHttpServer> m_server;

    // Runs a version check of the window and waits until the version file has been handled.
    void runCheck(MainWindow &window)
    {
        window.checkForUpdate();
        // The newest download; the one before may not have gone yet.
        const QList<FileDownloader *> downloads = window.findChildren<FileDownloader *>();
        QVERIFY(!downloads.isEmpty());
        FileDownloader *downloader = downloads.last();
        QTRY_VERIFY_WITH_TIMEOUT(downloader->isFinished(), 10000);
        QCoreApplication::processEvents();
    }

private slots:
    void init()
    {
        m_workspace = std::make_unique<TestWorkspace>();
        m_server = std::make_unique<LocalHttpServer>();
        QSettings settings;
        settings.setValue("updateVersionFileUrl"_s, m_server->url("/UlvoSetupVersion.txt"_s).toString());
        settings.setValue("updateDownloadPageUrl"_s, "https://www.varnex.co.uk/your-account/downloads"_s);
    }
    void cleanup()
    {
        m_server.reset();
        m_workspace.reset();
    }

    void offers_data();
    void offers();
    void downloadPageOnlyWhenHttps();
    void checkAtStartOnlyWithAnAccount();
    void aboutBox();
};

void TestUpdateWindow::offers_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("text");

    QTest::newRow("3.4.4") << QByteArray("3.4.4\n") << patchText;
    QTest::newRow("3.5.0") << QByteArray("3.5.0\n") << releaseText;
    QTest::newRow("4.0.0") << QByteArray("4.0.0") << releaseText;
    QTest::newRow("3.4.3") << QByteArray("3.4.3\n") << QString();
    QTest::newRow("3.4") << QByteArray("3.4\n") << QString();
    QTest::newRow("huge") << QByteArray(1'000'000, '9') << QString();
}

void TestUpdateWindow::offers()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, text);
    m_server->setReply(file);
    ScriptedInteraction ui;
    UrlCatcher urls;
    MainWindow window;
    runCheck(window);
    if (text.isEmpty()) {
        QVERIFY(ui.messages().isEmpty());
        return;
    }
    QTRY_COMPARE(ui.messages().size(), 1);
    QCOMPARE(ui.lastMessage().kind, Interaction::Kind::Question);
    QCOMPARE(ui.lastMessage().title, "Ulvo"_s);
    QCOMPARE(ui.lastMessage().text, text);
    // Answered No: nothing is opened.
    QVERIFY(urls.opened.isEmpty());
}

void TestUpdateWindow::downloadPageOnlyWhenHttps()
{
    m_server->setReply("3.4.4\n");
    ScriptedInteraction ui;
    UrlCatcher urls;
    MainWindow window;
    ui.answer(Interaction::Yes);
    runCheck(window);
    QTRY_COMPARE(urls.opened.size(), 1);
    QCOMPARE(urls.opened.first(), QUrl("https://www.varnex.co.uk/your-account/downloads"_s));

    QSettings().setValue("updateDownloadPageUrl"_s, "http://www.varnex.co.uk/your-account/downloads"_s);
    ui.answer(Interaction::Yes);
    runCheck(window);
    QCOMPARE(ui.messages().size(), 2);
    QCOMPARE(urls.opened.size(), 1);
}

void TestUpdateWindow::checkAtStartOnlyWithAnAccount()
{
    m_server->setReply("3.4.3\n");
    {
        ScriptedInteraction ui;
        MainWindow window;
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requestCount(), 1, 5000);
    }
    // An account folder without an account identity: no check in that run.
    QSettings(m_workspace->accountFolder() + "account.ini"_s, IniFiles::format()).setValue("account"_s, QString());
    Utils::Workspace::openWorkspace();
    ScriptedInteraction ui;
    MainWindow window;
    QTest::qWait(1500);
    QCOMPARE(m_server->requestCount(), 1);
}

void TestUpdateWindow::aboutBox()
{
    m_server->setReply("3.4.3\n");
    ScriptedInteraction ui;
    MainWindow window;
    auto *changeTimer = window.findChild<QTimer *>("cloudChangeTimer"_s);
    QVERIFY(changeTimer);

    // An account is set: the first cloud change check is scheduled at start-up.
    QVERIFY(changeTimer->isActive());
    // Without a scheduled cloud change check: the box and the version check only.
    changeTimer->stop();
    window.findChild<QAction *>("actionAbout"_s)->trigger();
    QCOMPARE(ui.messages().size(), 1);
    QCOMPARE(ui.lastMessage().kind, Interaction::Kind::Information);
    QCOMPARE(ui.lastMessage().title, "Ulvo Setup"_s);
    QCOMPARE(ui.lastMessage().text, "Ulvo Setup\nVersion: 3.4.3\n\n varnex.co.uk"_s);
    QTRY_VERIFY(m_server->requestCount() >= 1);
    QVERIFY(!changeTimer->isActive());

    // A scheduled check comes sooner.
    changeTimer->setSingleShot(true);
    changeTimer->start(4000);
    window.onActionAbout();
    QVERIFY(changeTimer->isActive());
    QCOMPARE(changeTimer->interval(), 2000);
}

ULVO_GUI_TEST_MAIN(TestUpdateWindow)
#include "tst_updatewindow.moc"
