// Publishing from the real main window against a local S3-compatible server: the menu entries
// reach the workflows, the questions come first, the progress box's Cancel is honoured, and the
// outcome is shown in the workflows' words. The workflows' own rules (the order of steps, every
// checkpoint, what the archives hold, failures, the change check's decisions) are tested without
// a window in tests/cloud/tst_publishworkflow.cpp.
#include "app/inifiles.h"
#include "scriptedinteraction.h"
#include "testdata.h"
#include "testmain.h"
#include "testworkspace.h"

#include "../cloud/s3rverprocess.h"

#include "app/workspace.h"
#include "cloud/cloudstore.h"
#include "cloud/publishing.h"
#include "cloud/qamazonconnection.h"
#include "exchange/dlgimportdata.h"
#include "exchange/ziputils.h"
#include "mainwindow/mainwindow.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QProgressDialog>
#include <QSettings>
#include <QTcpServer>
#include <QTimer>

#include <memory>

namespace {
// The bucket the local server is started with in the constructor; putObject and objects use it
// too.
const QString Bucket = QStringLiteral("ulvo-test");
// Passed to the local server in the constructor and to the helper connections; configureCloud
// stores the same pair for the app.
const QByteArray AccessKeyId = "ULVOTESTKEY0000001";
const QByteArray SecretKey = "ulvoTest/Secret+Key=0123456789abcdefABCDEF";
const QString Account = QStringLiteral("retailer@example.com");

void configureCloud(int port, const QByteArray &secret = SecretKey)
{
    QSettings &settings = Utils::Workspace::appSettings();
    settings.setValue(QStringLiteral("cloudScheme"), QStringLiteral("http"));
    settings.setValue(QStringLiteral("cloudHost"), QStringLiteral("127.0.0.1"));
    settings.setValue(QStringLiteral("cloudPort"), port);
    settings.setValue(QStringLiteral("cloudPathStyle"), true);
    settings.setValue(QStringLiteral("timeout"), 3000);
    settings.setValue(QStringLiteral("cloudSecurityData"),
        QString::fromLatin1(Utils::Cloud::encryptData("ulvo.test," + AccessKeyId + ',' + secret).toBase64()));
}

// The value is written when ini is destroyed on return. A key with slashes, such as "band_Band
// A/section_1/change", is stored as groups and a key.
void setIni(const QString &path, const QString &key, const QVariant &value)
{
    QSettings ini(path, IniFiles::format());
    ini.setValue(key, value);
}

// A port where nothing listens.
int closedPort()
{
    // Listens on a port the system picks, reads its number, and closes the server on return, so
    // connections to that port are refused.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

// A snapshot of the system temp folder. Tests compare one taken before and one taken after a run
// to check that no temporary files are left behind.
QStringList tempEntries()
{
    return QDir(QDir::tempPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

// One local server serves the whole run and is started in initTestCase; each test gets its own
// workspace, interaction, window and account from init.
class TestPublishWindow : public QObject
{
    Q_OBJECT

public:
    TestPublishWindow()
        : m_server(Bucket, AccessKeyId, SecretKey)
    { }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void menuEntriesEnabled();
    void uploadFromTheMenu();
    void cancelOnTheProgressBox();
    void failedUploadShowsTheError();

    void productDownloadOpensImport();
    void exampleDownload();
    void settingsDownloadReplacesFiles();
    void downloadFromMissingCloudChangesNothing();

    void changeCheckOffersAndRearms();
    void changeCheckWithoutCloudShowsNothing();

    void olderDataConvertedAfterAccountChange();

private:
    bool putObject(const QString &key, const QByteArray &body);
    QStringList objects();
    QDateTime cloudTime(const QString &name);
    void makeCatalogue();

    // Lives as long as the test object and is started once, not once per test.
    S3rverProcess m_server;
    std::unique_ptr<TestWorkspace> m_ws;
    std::unique_ptr<ScriptedInteraction> m_script;
    std::unique_ptr<MainWindow> m_window;
    QString m_account;
    int m_accountCount = 0;
};

void TestPublishWindow::initTestCase()
{
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
}

void TestPublishWindow::init()
{
    // Each test its own account space, so objects of earlier tests are never seen.
    TestWorkspace::Options options;
    // The counter gives every test a different account name, so the prefix that objects() lists
    // under holds only that test's uploads.
    m_account = QStringLiteral("retailer%1@example.com").arg(++m_accountCount);
    options.account = m_account;
    m_ws = std::make_unique<TestWorkspace>(options);
    QVERIFY(m_ws->isValid());
    configureCloud(m_server.port());
    m_script = std::make_unique<ScriptedInteraction>();
    // Built after the account and cloud settings are in place, so the window starts up already
    // seeing an account; menuEntriesEnabled checks the timer this arms.
    m_window = std::make_unique<MainWindow>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestPublishWindow::cleanup()
{
    // Torn down in the reverse of init's order.
    m_window.reset();
    m_script.reset();
    m_ws.reset();
}

// Seeds the bucket directly through a connection of its own with a 5000 ms timeout, without going
// through the app; the key is used exactly as given, with no account prefix.
bool TestPublishWindow::putObject(const QString &key, const QByteArray &body)
{
    CloudEndpoint endpoint;
    endpoint.scheme = QStringLiteral("http");
    endpoint.host = QStringLiteral("127.0.0.1");
    endpoint.port = m_server.port();
    endpoint.pathStyle = true;
    QAmazonConnection connection(AccessKeyId, SecretKey, endpoint, 5000);
    return connection.putObject(key, Bucket, body, false);
}

// Lists the account's objects and strips the "account/" prefix, so "<account>/UlvoCfg.zip" becomes
// "UlvoCfg.zip". The result is sorted so it can be compared with a list written in sorted order.
QStringList TestPublishWindow::objects()
{
    CloudEndpoint endpoint;
    endpoint.scheme = QStringLiteral("http");
    endpoint.host = QStringLiteral("127.0.0.1");
    endpoint.port = m_server.port();
    endpoint.pathStyle = true;
    QAmazonConnection connection(AccessKeyId, SecretKey, endpoint, 5000);
    QStringList keys = connection.getCloudDirContents(Bucket, m_account + QLatin1Char('/'));
    for (QString &key : keys)
        key.remove(0, m_account.size() + 1);
    keys.sort();
    return keys;
}

// Reads the object's modification time through the app's cloud helper; on failure it logs a
// warning and returns an invalid QDateTime, which fails any comparison that uses it.
QDateTime TestPublishWindow::cloudTime(const QString &name)
{
    QDateTime time;
    QString error;
    if (!Utils::Cloud::cloudFileModified(name, &error, &time))
        qWarning() << error;
    return time;
}

// A catalogue with an excluded product, one without its prices, an excluded range set and an
// excluded extras group; a Cfg folder with templates and updates the settings archive leaves out.
void TestPublishWindow::makeCatalogue()
{
    // The paths are appended straight onto productFolder(), so it must end with a separator.
    const QString p = m_ws->productFolder();
    TestData::makeTree(p,
        TestData::texts({ "Awning/Prices/Band A.csv", "Awning/prod.ini", "Roller/prod.ini", "Roller/Prices/Band A.csv",
            "Roller/Ranges/Blackout.csv", "Roller/Ranges/Dimout.csv", "Roller/Extras/Brackets.csv",
            "Roller/Extras/Motors.csv", "Roller/Extras/_info.csv", "Roller/Extras/Prices/Motor table.csv",
            "Vertical/Prices/Band A.csv", "Vertical/Ranges/Louvres.csv" }));
    setIni(p + "Awning/Prices/setting.ini"_s, "excludeProduct"_s, true);
    setIni(p + "Roller/Prices/setting.ini"_s, "exc_Blackout"_s, true);
    setIni(p + "Roller/Extras/Prices/setting.ini"_s, "exc_Motors"_s, true);
    setIni(p + "Vertical/Prices/setting.ini"_s, "excludePriceBands"_s, true);
    TestData::makeTree(m_ws->cfgFolder(),
        TestData::texts(
            { "values.cfg", "quote.m", "quote.html", "job.html", "Setup.u", "old.ulz", "docs/job.html", "logo0.png" }));
}

void TestPublishWindow::menuEntriesEnabled()
{
    // Each of the five publishing actions must exist and be enabled; the action name becomes the
    // failure message.
    for (const char *name : { "actionUpload", "actionUploadCfg", "actionDownloadCfg", "actionDownload_Product_Data",
             "actionDownloadExample" }) {
        QAction *action = m_window->findChild<QAction *>(QLatin1String(name));
        QVERIFY2(action && action->isEnabled(), name);
    }
    QCOMPARE(m_window->findChild<QAction *>("actionUpload"_s)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_U));
    // An account is set: the first check is 4 seconds after start-up.
    QVERIFY(m_window->cloudChangeTimer()->isActive());
    // The timer is single-shot, so each check has to rearm it; changeCheckOffersAndRearms checks
    // that.
    QVERIFY(m_window->cloudChangeTimer()->isSingleShot());
    QCOMPARE(m_window->cloudChangeTimer()->interval(), 4000);
}

void TestPublishWindow::uploadFromTheMenu()
{
    makeCatalogue();
    m_ws->writeFile(m_ws->cfgFolder() + "unsupportedV3data.ulz"_s, "older catalogue");
    // One Yes answers the "Upload data?" question, and the handler accepts the catalogue health
    // dialog that follows.
    m_script->answer(Interaction::Yes);
    // The catalogue has problems the check reports (a product whose prices stay home, ranges
    // without bands): the user uploads anyway.
    m_script->handleDialog([](QObject *) { return int(QDialog::Accepted); });
    QAction *upload = m_window->findChild<QAction *>("actionUpload"_s);
    // A one-second margin on each side of the run bounds both recorded sync times.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const QStringList tempBefore = tempEntries();
    upload->trigger();

    // The health dialog is counted as a dialog, not a message, so the question is the only
    // message.
    QCOMPARE(m_script->messages().size(), 1); // only the question
    QCOMPARE(m_script->messages().first().title, "Upload"_s);
    QCOMPARE(m_script->messages().first().text, "Upload data?"_s);
    QCOMPARE(m_script->dialogClasses(), QStringList { "DlgCatalogueHealth"_s });
    // The upload leaves exactly these four objects under the account.
    QCOMPARE(objects(), TestData::texts({ "UlvoCfg.zip", "UlvoData.zip", "V3UlvoData.zip", "setupver.txt" }));
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    // Both the catalogue and the settings record a sync time, so one menu upload publishes both.
    for (const Publishing::Data data : { Publishing::Data::Catalogue, Publishing::Data::Settings }) {
        const QDateTime recorded = Publishing::lastSync(data);
        QVERIFY(recorded >= before && recorded <= after);
    }
    QVERIFY(Utils::Workspace::appSettings().value("V3Only"_s).toBool());
    QCOMPARE(tempEntries(), tempBefore);
    // The progress box is gone once the upload ends.
    QVERIFY(!m_window->findChild<QProgressDialog *>("uploadProgress"_s));
}

void TestPublishWindow::cancelOnTheProgressBox()
{
    makeCatalogue();
    m_script->answer(Interaction::Yes);
    // The box is up while the catalogue is checked: Cancel pressed then stops the upload at the
    // next checkpoint, after the first product.
    bool boxShown = false;
    // The handler runs while the progress box is up. It checks the box's label and window
    // modality, presses Cancel, and still accepts the dialog, so only Cancel can stop the upload.
    m_script->handleDialog([this, &boxShown](QObject *) {
        auto *box = m_window->findChild<QProgressDialog *>("uploadProgress"_s);
        boxShown = box && box->labelText() == "Uploading V3 Data..."_s && box->windowModality() == Qt::WindowModal;
        if (box)
            box->cancel();
        return int(QDialog::Accepted);
    });
    // Returns false when cancelled, having uploaded nothing and recorded no sync time.
    QVERIFY(!m_window->onUploadProductData());
    QVERIFY(boxShown);
    QCOMPARE(m_script->messages().size(), 1); // the question; a cancel says nothing
    QVERIFY(objects().isEmpty());
    QVERIFY(!Publishing::lastSync(Publishing::Data::Catalogue).isValid());
    QVERIFY(!Publishing::lastSync(Publishing::Data::Settings).isValid());
}

void TestPublishWindow::failedUploadShowsTheError()
{
    makeCatalogue();
    // A known earlier sync time, which a failed upload must leave as it is.
    const QDateTime earlier(QDate(2026, 1, 2), QTime(3, 4, 5));
    Publishing::setLastSync(Publishing::Data::Catalogue, earlier);
    // Points the app at a port where nothing listens, so every connection fails.
    configureCloud(closedPort());

    // Passing true asks no question here, so the single message is the Critical "Upload Error"
    // box.
    QVERIFY(!m_window->onUploadProductData(true));
    QCOMPARE(m_script->messages().size(), 1);
    QCOMPARE(m_script->lastMessage().kind, Interaction::Kind::Critical);
    QCOMPARE(m_script->lastMessage().title, "Upload Error"_s);
    QVERIFY(m_script->lastMessage().text.startsWith("Upload Failed "_s));
    // The settings upload also asks nothing here; it adds one more error box and records no
    // settings sync time.
    QVERIFY(!m_window->onUploadCfgData());
    QCOMPARE(m_script->messages().size(), 2);
    QCOMPARE(m_script->lastMessage().title, "Upload Error"_s);
    QCOMPARE(Publishing::lastSync(Publishing::Data::Catalogue), earlier);
    QVERIFY(!Publishing::lastSync(Publishing::Data::Settings).isValid());
}

void TestPublishWindow::productDownloadOpensImport()
{
    makeCatalogue();
    // Uploads without asking, then clears the catalogue sync time and deletes Roller locally, so
    // the download has something to offer.
    QVERIFY(m_window->onUploadProductData(true));
    Publishing::setLastSync(Publishing::Data::Catalogue, QDateTime());
    QVERIFY(QDir(m_ws->productFolder() + "Roller"_s).removeRecursively());

    QString title;
    bool priceChangesOffered = false;
    m_script->answer(Interaction::Yes);
    // Records the import dialog's title and whether its percentage-changes box is visible, then
    // rejects the dialog so nothing is imported.
    m_script->handleDialog([&](QObject *object) {
        auto *dialog = qobject_cast<DlgImportData *>(object);
        title = dialog->windowTitle();
        priceChangesOffered = !dialog->findChild<QCheckBox *>("chk_pcntChanges"_s)->isHidden();
        return int(QDialog::Rejected);
    });
    m_window->findChild<QAction *>("actionDownload_Product_Data"_s)->trigger();
    QCOMPARE(m_script->messages().first().title, "Ulvo: Product Data"_s);
    QVERIFY(m_script->messages().first().text.startsWith(
        "Download the last uploaded Product data for the account "_s + m_account + ".\n\n"_s));
    const QDateTime modified = cloudTime(Publishing::catalogueObject());
    // The title carries the object's cloud modification time, converted to local time and
    // formatted "dd MMM yy h:mm A".
    QCOMPARE(title, "Import data uploaded "_s + modified.toLocalTime().toString("dd MMM yy h:mm A"_s));
    QVERIFY(priceChangesOffered);
    // The sync time is set to the cloud object's time even though the import dialog was rejected.
    QCOMPARE(Publishing::lastSync(Publishing::Data::Catalogue), modified);
}

void TestPublishWindow::exampleDownload()
{
    // Builds a one-product example archive in a temporary folder and stores it at
    // 0_cfg/ExampleData.ulz, outside any account prefix.
    QTemporaryDir source;
    TestData::makeTree(source.path(), TestData::texts({ "Products/Example Roller/Prices/Band A.csv" }));
    const QString example = source.filePath("example.ulz"_s);
    QVERIFY(ZipUtils::compressFolder(example, source.path() + "/Products"_s, true));
    QFile file(example);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(putObject("0_cfg/ExampleData.ulz"_s, file.readAll()));
    const QDateTime before(QDate(2026, 1, 2), QTime(3, 4, 5));
    Publishing::setLastSync(Publishing::Data::Catalogue, before);

    QString title;
    bool priceChangesOffered = true;
    m_script->answer(Interaction::Yes);
    m_script->handleDialog([&](QObject *object) {
        auto *dialog = qobject_cast<DlgImportData *>(object);
        title = dialog->windowTitle();
        priceChangesOffered = !dialog->findChild<QCheckBox *>("chk_pcntChanges"_s)->isHidden();
        return int(QDialog::Rejected);
    });
    m_window->findChild<QAction *>("actionDownloadExample"_s)->trigger();
    QVERIFY(m_script->messages().first().text.startsWith("Download example product and price data."_s));
    QCOMPARE(title, "Import Example Data"_s);
    // The example import hides the percentage-changes box.
    QVERIFY(!priceChangesOffered);
    QCOMPARE(Publishing::lastSync(Publishing::Data::Catalogue), before);
}

void TestPublishWindow::settingsDownloadReplacesFiles()
{
    const QString cfg = m_ws->cfgFolder();
    m_ws->writeFile(cfg + "values.cfg"_s, "cloud values");
    m_ws->writeFile(cfg + "quote.html"_s, "cloud template");
    // Uploads the cloud versions, then overwrites both files locally and clears the settings sync
    // time.
    QVERIFY(m_window->onUploadCfgData());
    m_ws->writeFile(cfg + "values.cfg"_s, "local values");
    m_ws->writeFile(cfg + "quote.html"_s, "local template");
    Publishing::setLastSync(Publishing::Data::Settings, QDateTime());

    m_script->answer(Interaction::Yes);
    m_window->findChild<QAction *>("actionDownloadCfg"_s)->trigger();
    QCOMPARE(m_script->messages().first().title, "Ulvo: Settings Data"_s);
    QCOMPARE(m_script->lastMessage().text, "Download Setting complete."_s);
    // values.cfg is replaced by the cloud copy.
    QCOMPARE(m_ws->readFile(cfg + "values.cfg"_s), QByteArray("cloud values"));
    // Left out of the archive: this computer's own stays.
    QCOMPARE(m_ws->readFile(cfg + "quote.html"_s), QByteArray("local template"));
    // The settings sync time becomes the cloud object's modification time.
    QCOMPARE(Publishing::lastSync(Publishing::Data::Settings), cloudTime(Publishing::settingsObject()));
}

void TestPublishWindow::downloadFromMissingCloudChangesNothing()
{
    const QDateTime before(QDate(2026, 1, 2), QTime(3, 4, 5));
    Publishing::setLastSync(Publishing::Data::Catalogue, before);
    Publishing::setLastSync(Publishing::Data::Settings, before);
    m_ws->writeFile(m_ws->cfgFolder() + "values.cfg"_s, "local values");
    // Every cloud call below fails, while the local file and both sync times are known.
    configureCloud(closedPort());
    const QStringList tempBefore = tempEntries();

    // No asks nothing of the cloud.
    m_script->answer(Interaction::No);
    // Answering No returns false after just the question, with no attempt to reach the cloud.
    QVERIFY(!m_window->downloadSettings("Download?"_s));
    QCOMPARE(m_script->messages().size(), 1);
    m_script->answer(Interaction::Yes);
    // After Yes the failure shows a Critical box whose text starts with "Download Error\n" and
    // ends with the object name.
    QVERIFY(!m_window->downloadProductData("Download?"_s));
    QCOMPARE(m_script->lastMessage().kind, Interaction::Kind::Critical);
    QVERIFY(m_script->lastMessage().text.startsWith("Download Error\n"_s));
    QVERIFY(m_script->lastMessage().text.endsWith("\nV3UlvoData.zip"_s));
    m_script->answer(Interaction::Yes);
    QVERIFY(!m_window->downloadSettings("Download?"_s));
    QCOMPARE(m_script->lastMessage().kind, Interaction::Kind::Critical);
    QVERIFY(m_script->lastMessage().text.startsWith("Cfg Download Error\n"_s));
    // Neither failed download opened the import dialog.
    QVERIFY(m_script->dialogClasses().isEmpty());

    // A failed download changes neither sync time, nor the local settings file, nor the temp
    // folder.
    QCOMPARE(Publishing::lastSync(Publishing::Data::Catalogue), before);
    QCOMPARE(Publishing::lastSync(Publishing::Data::Settings), before);
    QCOMPARE(m_ws->readFile(m_ws->cfgFolder() + "values.cfg"_s), QByteArray("local values"));
    QCOMPARE(tempEntries(), tempBefore);
}

void TestPublishWindow::changeCheckOffersAndRearms()
{
    // Both the catalogue and the settings in the cloud are newer than this computer's.
    QVERIFY(Utils::Cloud::uploadData("archive", Publishing::catalogueObject(), nullptr));
    QVERIFY(Utils::Cloud::uploadData("settings", Publishing::settingsObject(), nullptr));
    const QDateTime catalogue = cloudTime(Publishing::catalogueObject());
    const QDateTime settings = cloudTime(Publishing::settingsObject());
    // Local sync times are set 31 seconds before the catalogue's cloud time; the settings object
    // was uploaded after it, so both cloud copies are newer.
    const QDateTime local = catalogue.toLocalTime().addSecs(-31);
    Publishing::setLastSync(Publishing::Data::Catalogue, local);
    Publishing::setLastSync(Publishing::Data::Settings, local);
    m_window->cloudChangeTimer()->stop();
    // Two No answers, used in order by the catalogue offer and then the settings offer.
    m_script->answer(Interaction::No);
    m_script->answer(Interaction::No);
    m_window->checkForS3Change();
    QCOMPARE(m_script->messages().size(), 2);
    QCOMPARE(m_script->messages().at(0).title, "Ulvo: Product Data"_s);
    QCOMPARE(m_script->messages().at(0).text, Publishing::changeNotice(Publishing::Data::Catalogue, local, catalogue));
    QCOMPARE(m_script->messages().at(1).title, "Ulvo: Settings Data"_s);
    QCOMPARE(m_script->messages().at(1).text, Publishing::changeNotice(Publishing::Data::Settings, local, settings));
    // No was the answer: nothing downloaded, nothing recorded.
    QVERIFY(m_script->dialogClasses().isEmpty());
    QCOMPARE(Publishing::lastSync(Publishing::Data::Catalogue), local);
    QCOMPARE(Publishing::lastSync(Publishing::Data::Settings), local);
    QVERIFY(m_window->cloudChangeTimer()->isActive());
    // Rearmed at either 300000 ms (5 minutes) or 3000000 ms (50 minutes); the test accepts both.
    QVERIFY(m_window->cloudChangeTimer()->interval() == 300000 || m_window->cloudChangeTimer()->interval() == 3000000);
}

void TestPublishWindow::changeCheckWithoutCloudShowsNothing()
{
    const QDateTime local(QDate(2025, 12, 1), QTime(8, 0));
    Publishing::setLastSync(Publishing::Data::Catalogue, local);
    Publishing::setLastSync(Publishing::Data::Settings, local);
    // With the cloud unreachable, the check shows nothing but still plans its next pass.
    configureCloud(closedPort());
    m_window->cloudChangeTimer()->stop();
    m_window->checkForS3Change();
    QVERIFY(m_script->messages().isEmpty());
    // The next pass is still planned.
    QVERIFY(m_window->cloudChangeTimer()->isActive());
}

void TestPublishWindow::olderDataConvertedAfterAccountChange()
{
    // Per-section changes of the older layout are folded into the base prices.
    const QString band = m_ws->productFolder() + "Roller/Prices/Band A.csv"_s;
    // The band has one price of 100.00, and section_1 of Band A has a change of 10.
    // onAccountChanged turns 100.00 into 110.00, writes it into the CSV, and removes the setting.
    m_ws->writeFile(band, ",500\n1000,100.00\n");
    setIni(m_ws->productFolder() + "Roller/Prices/setting.ini"_s, "band_Band A/section_1/change"_s, 10);
    m_window->onAccountChanged();
    QCOMPARE(m_ws->readFile(band), QByteArray(",500\n1000,110.00\n"));
    QSettings ini(m_ws->productFolder() + "Roller/Prices/setting.ini"_s, IniFiles::format());
    QVERIFY(!ini.contains("band_Band A/section_1/change"_s));
    QVERIFY(m_script->messages().isEmpty());
}

ULVO_GUI_TEST_MAIN(TestPublishWindow)
#include "tst_publishwindow.moc"
