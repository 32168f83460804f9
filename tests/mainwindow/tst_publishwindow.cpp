// Publishing from the real main window against a local S3-compatible server: the uploads and
// what their archives hold (fetched back by an independent S3 client), Cancel at every
// checkpoint, clouds that refuse or are missing, the downloads, and the cloud change check with
// its clock set by the test.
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
#include <QDirIterator>
#include <QProcess>
#include <QProgressDialog>
#include <QSettings>
#include <QTcpServer>
#include <QTimer>

#include <memory>

namespace {
const QString Bucket = QStringLiteral("ulvo-test");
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

void setIni(const QString &path, const QString &key, const QVariant &value)
{
    QSettings ini(path, IniFiles::format());
    ini.setValue(key, value);
}

// A port where nothing listens.
int closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

QStringList tempEntries()
{
    return QDir(QDir::tempPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The names of a zip archive's entries as the zip tools list them.
QStringList unzipListing(const QString &archive)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), { QStringLiteral("-Z1"), archive });
    if (!unzip.waitForFinished(30000) || unzip.exitCode() != 0)
        return { QStringLiteral("<unzip failed>") };
    QStringList names = QString::fromUtf8(unzip.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    names.sort();
    return names;
}
} // namespace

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
    void uploadTakesExactlyTheTable();
    void cancelAtEachCheckpoint_data();
    void cancelAtEachCheckpoint();
    void cloudThatFailsChangesNothing_data();
    void cloudThatFailsChangesNothing();

    void productDownloadOpensImport();
    void exampleDownload();
    void settingsDownloadReplacesFiles();
    void corruptSettingsArchiveChangesNothing();
    void downloadFromMissingCloudChangesNothing();

    void changeNoticeAfterTolerance_data();
    void changeNoticeAfterTolerance();
    void checkRearmsByHour_data();
    void checkRearmsByHour();
    void failedQueryStillRearmsAndChecksSettings();

    void olderDataConvertedAfterAccountChange();

private:
    // Fetches an object with a client that shares nothing with the program (botocore's signer
    // and Python's HTTP client) into a file.
    bool fetch(const QString &key, const QString &file);
    bool putObject(const QString &key, const QByteArray &body);
    QStringList objects();
    QDateTime cloudTime(const QString &name);
    void makeCatalogue();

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
    m_account = QStringLiteral("retailer%1@example.com").arg(++m_accountCount);
    options.account = m_account;
    m_ws = std::make_unique<TestWorkspace>(options);
    QVERIFY(m_ws->isValid());
    configureCloud(m_server.port());
    m_script = std::make_unique<ScriptedInteraction>();
    m_window = std::make_unique<MainWindow>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestPublishWindow::cleanup()
{
    m_window.reset();
    m_script.reset();
    m_ws.reset();
}

bool TestPublishWindow::fetch(const QString &key, const QString &file)
{
    const QString script = QStringLiteral(
        "import sys, urllib.request, boto3\n"
        "from botocore.config import Config\n"
        "port, bucket, key_id, secret, key, out = sys.argv[1:]\n"
        "s3 = boto3.client('s3', endpoint_url='http://127.0.0.1:' + port, aws_access_key_id=key_id,\n"
        "    aws_secret_access_key=secret, region_name='us-east-1',\n"
        "    config=Config(signature_version='s3', s3={'addressing_style': 'path'}))\n"
        "url = s3.generate_presigned_url('get_object', Params={'Bucket': bucket, 'Key': key}, ExpiresIn=120)\n"
        "with urllib.request.urlopen(url) as reply, open(out, 'wb') as f:\n"
        "    f.write(reply.read())\n");
    QProcess python;
    python.start(QStringLiteral("python3"),
        { QStringLiteral("-c"), script, QString::number(m_server.port()), Bucket, QString::fromLatin1(AccessKeyId),
            QString::fromLatin1(SecretKey), key, file });
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning() << python.readAllStandardError();
        return false;
    }
    return true;
}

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
    for (const char *name : { "actionUpload", "actionUploadCfg", "actionDownloadCfg", "actionDownload_Product_Data",
             "actionDownloadExample" }) {
        QAction *action = m_window->findChild<QAction *>(QLatin1String(name));
        QVERIFY2(action && action->isEnabled(), name);
    }
    QCOMPARE(m_window->findChild<QAction *>("actionUpload"_s)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_U));
    // An account is set: the first check is 4 seconds after start-up.
    QVERIFY(m_window->cloudChangeTimer()->isActive());
    QVERIFY(m_window->cloudChangeTimer()->isSingleShot());
    QCOMPARE(m_window->cloudChangeTimer()->interval(), 4000);
}

void TestPublishWindow::uploadTakesExactlyTheTable()
{
    makeCatalogue();
    m_ws->writeFile(m_ws->cfgFolder() + "unsupportedV3data.ulz"_s, "older catalogue");
    const QDateTime uploadTime(QDate(2026, 5, 4), QTime(11, 12, 13));
    m_window->setPublishClock([uploadTime] { return uploadTime; });
    m_script->answer(Interaction::Yes);
    // The catalogue has problems the check reports (a product whose prices stay home, ranges
    // without bands): the user uploads anyway.
    m_script->handleDialog([](QObject *) { return int(QDialog::Accepted); });
    QAction *upload = m_window->findChild<QAction *>("actionUpload"_s);
    const QStringList tempBefore = tempEntries();
    upload->trigger();

    QCOMPARE(m_script->messages().size(), 1); // only the question
    QCOMPARE(m_script->messages().first().title, "Upload"_s);
    QCOMPARE(m_script->messages().first().text, "Upload data?"_s);
    QCOMPARE(objects(), TestData::texts({ "UlvoCfg.zip", "UlvoData.zip", "V3UlvoData.zip", "setupver.txt" }));
    QCOMPARE(Publishing::lastSync(Publishing::Data::Catalogue), uploadTime);
    QCOMPARE(Publishing::lastSync(Publishing::Data::Settings), uploadTime);
    QVERIFY(Utils::Workspace::appSettings().value("V3Only"_s).toBool());
    QCOMPARE(tempEntries(), tempBefore);

    QTemporaryDir out;
    const QString catalogue = out.filePath("catalogue.zip"_s);
    QVERIFY(fetch(m_account + "/V3UlvoData.zip"_s, catalogue));
    QCOMPARE(unzipListing(catalogue),
        TestData::texts(
            { "Products/", "Products/Roller/", "Products/Roller/Extras/", "Products/Roller/Extras/Brackets.csv",
                "Products/Roller/Extras/Prices/", "Products/Roller/Extras/Prices/Motor table.csv",
                "Products/Roller/Extras/Prices/setting.ini", "Products/Roller/Extras/_info.csv",
                "Products/Roller/Prices/", "Products/Roller/Prices/Band A.csv", "Products/Roller/Prices/setting.ini",
                "Products/Roller/Ranges/", "Products/Roller/Ranges/Dimout.csv", "Products/Roller/prod.ini",
                "Products/Vertical/", "Products/Vertical/Ranges/", "Products/Vertical/Ranges/Louvres.csv" }));
    const QString settings = out.filePath("settings.zip"_s);
    QVERIFY(fetch(m_account + "/UlvoCfg.zip"_s, settings));
    QCOMPARE(unzipListing(settings), TestData::texts({ "docs/", "logo0.png", "quote.m", "values.cfg" }));
    const QString version = out.filePath("version.txt"_s);
    QVERIFY(fetch(m_account + "/setupver.txt"_s, version));
    QFile versionFile(version);
    QVERIFY(versionFile.open(QIODevice::ReadOnly));
    QCOMPARE(versionFile.readAll(), QByteArray("3.4.3"));
}

void TestPublishWindow::cancelAtEachCheckpoint_data()
{
    QTest::addColumn<int>("checkpoint");
    QTest::addColumn<QStringList>("uploaded");
    // Checkpoints: before packing, after each of the two products, then in the settings upload
    // after the copy and before its upload.
    QTest::newRow("before packing") << 1 << QStringList();
    QTest::newRow("after the first product") << 2 << QStringList();
    QTest::newRow("after the last product") << 3 << QStringList();
    QTest::newRow("settings copied") << 4 << QStringList { "V3UlvoData.zip"_s };
    QTest::newRow("settings packed") << 5 << QStringList { "V3UlvoData.zip"_s };
    QTest::newRow("never") << 0 << TestData::texts({ "UlvoCfg.zip", "V3UlvoData.zip", "setupver.txt" });
}

void TestPublishWindow::cancelAtEachCheckpoint()
{
    QFETCH(int, checkpoint);
    QFETCH(QStringList, uploaded);
    TestData::makeTree(m_ws->productFolder(), TestData::texts({ "A/Prices/Band.csv", "B/Prices/Band.csv" }));
    TestData::makeTree(m_ws->cfgFolder(), TestData::texts({ "values.cfg" }));
    int seen = 0;
    connect(m_window.get(), &MainWindow::uploadCheckpoint, this, [&seen, checkpoint](QProgressDialog *progress) {
        if (++seen == checkpoint)
            progress->cancel();
    });
    const QStringList tempBefore = tempEntries();
    QCOMPARE(m_window->onUploadProductData(true), checkpoint == 0);
    QCOMPARE(seen, checkpoint == 0 ? 5 : checkpoint);
    QCOMPARE(objects(), uploaded);
    QCOMPARE(tempEntries(), tempBefore);
    QVERIFY(m_script->messages().isEmpty());
    QCOMPARE(Publishing::lastSync(Publishing::Data::Catalogue).isValid(), !uploaded.isEmpty());
    QCOMPARE(Publishing::lastSync(Publishing::Data::Settings).isValid(), uploaded.size() == 3);
}

void TestPublishWindow::cloudThatFailsChangesNothing_data()
{
    QTest::addColumn<QString>("cloud");
    QTest::newRow("refuses") << "refuses"_s;
    QTest::newRow("missing") << "missing"_s;
    QTest::newRow("stalls") << "stalls"_s;
}

void TestPublishWindow::cloudThatFailsChangesNothing()
{
    QFETCH(QString, cloud);
    makeCatalogue();
    const QDateTime earlier(QDate(2026, 1, 2), QTime(3, 4, 5));
    Publishing::setLastSync(Publishing::Data::Catalogue, earlier);
    Publishing::setLastSync(Publishing::Data::Settings, earlier);
    // A server that takes connections and never answers.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    if (cloud == "refuses"_s)
        configureCloud(m_server.port(), "not the secret");
    else if (cloud == "missing"_s)
        configureCloud(closedPort());
    else
        configureCloud(silent.serverPort());
    const QStringList tempBefore = tempEntries();

    QVERIFY(!m_window->onUploadProductData(true));
    QCOMPARE(m_script->messages().size(), 1);
    QCOMPARE(m_script->lastMessage().kind, Interaction::Kind::Critical);
    QCOMPARE(m_script->lastMessage().title, "Upload Error"_s);
    QVERIFY(m_script->lastMessage().text.startsWith("Upload Failed "_s));
    QVERIFY(!m_window->onUploadCfgData());
    QCOMPARE(m_script->lastMessage().title, "Upload Error"_s);

    configureCloud(m_server.port());
    QVERIFY(objects().isEmpty());
    QCOMPARE(Publishing::lastSync(Publishing::Data::Catalogue), earlier);
    QCOMPARE(Publishing::lastSync(Publishing::Data::Settings), earlier);
    QCOMPARE(tempEntries(), tempBefore);
}

void TestPublishWindow::productDownloadOpensImport()
{
    makeCatalogue();
    QVERIFY(m_window->onUploadProductData(true));
    Publishing::setLastSync(Publishing::Data::Catalogue, QDateTime());
    QVERIFY(QDir(m_ws->productFolder() + "Roller"_s).removeRecursively());

    QString title;
    bool priceChangesOffered = false;
    m_script->answer(Interaction::Yes);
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
    QCOMPARE(title, "Import data uploaded "_s + modified.toLocalTime().toString("dd MMM yy h:mm A"_s));
    QVERIFY(priceChangesOffered);
    QCOMPARE(Publishing::lastSync(Publishing::Data::Catalogue), modified);
}

void TestPublishWindow::exampleDownload()
{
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
    QVERIFY(!priceChangesOffered);
    QCOMPARE(Publishing::lastSync(Publishing::Data::Catalogue), before);
}

void TestPublishWindow::settingsDownloadReplacesFiles()
{
    const QString cfg = m_ws->cfgFolder();
    m_ws->writeFile(cfg + "values.cfg"_s, "cloud values");
    m_ws->writeFile(cfg + "quote.html"_s, "cloud template");
    QVERIFY(m_window->onUploadCfgData());
    m_ws->writeFile(cfg + "values.cfg"_s, "local values");
    m_ws->writeFile(cfg + "quote.html"_s, "local template");
    Publishing::setLastSync(Publishing::Data::Settings, QDateTime());

    m_script->answer(Interaction::Yes);
    m_window->findChild<QAction *>("actionDownloadCfg"_s)->trigger();
    QCOMPARE(m_script->messages().first().title, "Ulvo: Settings Data"_s);
    QCOMPARE(m_script->lastMessage().text, "Download Setting complete."_s);
    QCOMPARE(m_ws->readFile(cfg + "values.cfg"_s), QByteArray("cloud values"));
    // Left out of the archive: this computer's own stays.
    QCOMPARE(m_ws->readFile(cfg + "quote.html"_s), QByteArray("local template"));
    QCOMPARE(Publishing::lastSync(Publishing::Data::Settings), cloudTime(Publishing::settingsObject()));
}

void TestPublishWindow::corruptSettingsArchiveChangesNothing()
{
    const QString cfg = m_ws->cfgFolder();
    m_ws->writeFile(cfg + "values.cfg"_s, "local values");
    QVERIFY(putObject(m_account + "/UlvoCfg.zip"_s, "PK\x03\x04 this is no archive at all"));
    const QDateTime before(QDate(2026, 1, 2), QTime(3, 4, 5));
    Publishing::setLastSync(Publishing::Data::Settings, before);
    const QStringList tempBefore = tempEntries();

    QVERIFY(!m_window->downloadSettings("Download?"_s));
    QCOMPARE(m_script->messages().size(), 1); // the question is not answered Yes
    m_script->clear();
    m_script->answer(Interaction::Yes);
    QVERIFY(!m_window->downloadSettings("Download?"_s));
    QCOMPARE(m_script->lastMessage().kind, Interaction::Kind::Critical);
    QCOMPARE(m_script->lastMessage().title, "ulvo"_s);
    QVERIFY(m_script->lastMessage().text.startsWith("Failed to unzip file\nInvalid data from the cloud: "_s));
    QCOMPARE(m_ws->readFile(cfg + "values.cfg"_s), QByteArray("local values"));
    QCOMPARE(
        QDir(cfg).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList { "values.cfg"_s });
    QCOMPARE(Publishing::lastSync(Publishing::Data::Settings), before);
    QCOMPARE(tempEntries(), tempBefore);
}

void TestPublishWindow::downloadFromMissingCloudChangesNothing()
{
    const QDateTime before(QDate(2026, 1, 2), QTime(3, 4, 5));
    Publishing::setLastSync(Publishing::Data::Catalogue, before);
    Publishing::setLastSync(Publishing::Data::Settings, before);
    m_ws->writeFile(m_ws->cfgFolder() + "values.cfg"_s, "local values");
    configureCloud(closedPort());
    const QStringList tempBefore = tempEntries();

    m_script->answer(Interaction::Yes);
    QVERIFY(!m_window->downloadProductData("Download?"_s));
    QCOMPARE(m_script->lastMessage().kind, Interaction::Kind::Critical);
    QVERIFY(m_script->lastMessage().text.startsWith("Download Error\n"_s));
    QVERIFY(m_script->lastMessage().text.endsWith("\nV3UlvoData.zip"_s));
    m_script->answer(Interaction::Yes);
    QVERIFY(!m_window->downloadSettings("Download?"_s));
    QCOMPARE(m_script->lastMessage().kind, Interaction::Kind::Critical);
    QVERIFY(m_script->lastMessage().text.startsWith("Cfg Download Error\n"_s));
    QVERIFY(m_script->dialogClasses().isEmpty());

    QCOMPARE(Publishing::lastSync(Publishing::Data::Catalogue), before);
    QCOMPARE(Publishing::lastSync(Publishing::Data::Settings), before);
    QCOMPARE(m_ws->readFile(m_ws->cfgFolder() + "values.cfg"_s), QByteArray("local values"));
    QCOMPARE(tempEntries(), tempBefore);
}

void TestPublishWindow::changeNoticeAfterTolerance_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<bool>("notice");
    QTest::newRow("30 s") << 30 << false;
    QTest::newRow("31 s") << 31 << true;
}

void TestPublishWindow::changeNoticeAfterTolerance()
{
    QFETCH(int, seconds);
    QFETCH(bool, notice);
    QVERIFY(Utils::Cloud::uploadData("archive", Publishing::catalogueObject(), nullptr));
    const QDateTime cloud = cloudTime(Publishing::catalogueObject());
    Publishing::setLastSync(Publishing::Data::Catalogue, cloud.toLocalTime().addSecs(-seconds));
    m_script->answer(Interaction::No);
    m_window->checkForS3Change();
    QCOMPARE(m_script->messages().size(), notice ? 1 : 0);
    if (notice) {
        QCOMPARE(m_script->lastMessage().title, "Ulvo: Product Data"_s);
        QVERIFY(m_script->lastMessage().text.startsWith("Your product data in the cloud was updated at:\n"_s));
    }
    QVERIFY(m_window->cloudChangeTimer()->isActive());
}

void TestPublishWindow::checkRearmsByHour_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<int>("interval");
    QTest::newRow("05:59") << QTime(5, 59) << 3000000;
    QTest::newRow("06:00") << QTime(6, 0) << 300000;
}

void TestPublishWindow::checkRearmsByHour()
{
    QFETCH(QTime, time);
    QFETCH(int, interval);
    m_window->setPublishClock([time] { return QDateTime(QDate(2026, 6, 1), time); });
    m_window->cloudChangeTimer()->stop();
    m_window->checkForS3Change();
    QVERIFY(m_window->cloudChangeTimer()->isActive());
    QCOMPARE(m_window->cloudChangeTimer()->interval(), interval);
}

void TestPublishWindow::failedQueryStillRearmsAndChecksSettings()
{
    // The catalogue was never uploaded from anywhere: its query fails. The settings in the cloud
    // are newer than this computer's.
    const QDateTime local(QDate(2025, 12, 1), QTime(8, 0));
    Publishing::setLastSync(Publishing::Data::Catalogue, local);
    QVERIFY(Utils::Cloud::uploadData("settings", Publishing::settingsObject(), nullptr));
    Publishing::setLastSync(Publishing::Data::Settings, local);
    const QDateTime cloud = cloudTime(Publishing::settingsObject());
    m_window->cloudChangeTimer()->stop();
    m_script->answer(Interaction::No);
    m_window->checkForS3Change();

    QCOMPARE(m_script->messages().size(), 1);
    QCOMPARE(m_script->lastMessage().title, "Ulvo: Settings Data"_s);
    QCOMPARE(m_script->lastMessage().text, Publishing::changeNotice(Publishing::Data::Settings, local, cloud));
    QVERIFY(m_script->lastMessage().text.contains(cloud.toLocalTime().toString("ddd dd-MM-yyyy hh:mm a"_s)));
    QVERIFY(m_window->cloudChangeTimer()->isActive());

    // No cloud at all: nothing is shown, the next pass is still planned.
    m_script->clear();
    configureCloud(closedPort());
    m_window->cloudChangeTimer()->stop();
    m_window->checkForS3Change();
    QVERIFY(m_script->messages().isEmpty());
    QVERIFY(m_window->cloudChangeTimer()->isActive());
    QCOMPARE(Publishing::lastSync(Publishing::Data::Settings), local);
}

void TestPublishWindow::olderDataConvertedAfterAccountChange()
{
    // Per-section changes of the older layout are folded into the base prices.
    const QString band = m_ws->productFolder() + "Roller/Prices/Band A.csv"_s;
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
