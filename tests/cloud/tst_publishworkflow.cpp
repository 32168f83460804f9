// The publishing workflows against a local S3-compatible server, without a window: the order of
// the upload's steps and what its archives hold (fetched back by an independent S3 client),
// Cancel at every checkpoint, clouds that refuse or are missing, the downloads and what they
// record, and the decisions of the cloud change check with a clock set by the test.
#include "app/inifiles.h"
#include "testdata.h"
#include "testmain.h"
#include "testworkspace.h"

#include "cloudfixture.h"

#include "app/workspace.h"
#include "cloud/cloudstore.h"
#include "cloud/publishing.h"
#include "cloud/publishworkflow.h"
#include "cloud/qamazonconnection.h"
#include "exchange/publishhistory.h"
#include "exchange/ziputils.h"

#include <QDirIterator>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>

#include <memory>

using Publishing::Data;
using Publishing::Outcome;
using Status = Publishing::Outcome::Status;

namespace {
// Writes one key in the app's ini format. The file is written back when ini is destroyed at
// return.
void setIni(const QString &path, const QString &key, const QVariant &value)
{
    QSettings ini(path, IniFiles::format());
    ini.setValue(key, value);
}

// A snapshot of the system temp folder's entry names. Tests compare it before and after a workflow
// to show that every temporary file the workflow made is gone.
QStringList tempEntries()
{
    return QDir(QDir::tempPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The names of a zip archive's entries as the zip tools list them.
QStringList unzipListing(const QString &archive)
{
    // unzip -Z1 prints one bare entry name per line. The names are sorted, so these checks do not
    // depend on the order in which the archive stores them.
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), { QStringLiteral("-Z1"), archive });
    // A run over 30 seconds or a nonzero exit gives a marker name, which no expected list
    // contains.
    if (!unzip.waitForFinished(30000) || unzip.exitCode() != 0)
        return { QStringLiteral("<unzip failed>") };
    QStringList names = QString::fromUtf8(unzip.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    names.sort();
    return names;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be read gives marker text instead of its bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// What a workflow reported, in order: "2/10 label" for progress, "cancel?" for each checkpoint.
struct Log
{
    QStringList events;
    int cancelAt = 0; // the checkpoint (counted from 1) that answers "stop"; 0: none
    // How many times the cancel callback has run, so tests can tell which checkpoint a workflow
    // reached.
    int checkpoints = 0;

    // The lambda captures this, so the Log must outlive the workflow call it is handed to.
    Publishing::Progress progress()
    {
        return [this](int step, int total, const QString &label) {
            // trimmed drops the trailing space when the label is empty, so a call without a label
            // logs as, for example, "3/10".
            events << QStringLiteral("%1/%2 %3").arg(step).arg(total).arg(label).trimmed();
        };
    }
    // Each call is logged and counted, and it answers stop (true) on exactly the call numbered
    // cancelAt. With cancelAt at 0 no call ever equals it, so nothing stops.
    Publishing::Cancel cancel()
    {
        return [this] {
            events << QStringLiteral("cancel?");
            return ++checkpoints == cancelAt;
        };
    }
};

// UploadTime is what the injected upload clock returns, so a successful upload's recorded sync
// time can be compared with it exactly.
const QDateTime UploadTime(QDate(2026, 5, 4), QTime(11, 12, 13));
// Earlier stands for a sync recorded before the test. Failing or cancelled workflows must leave it
// as it is.
const QDateTime Earlier(QDate(2026, 1, 2), QTime(3, 4, 5));
} // namespace

class TestPublishWorkflow : public QObject
{
    Q_OBJECT

public:
    // The local S3-compatible server is set up with the fixture's bucket and keys. initTestCase
    // starts it once for the whole run.
    TestPublishWorkflow()
        : m_server(CloudFixture::bucket(), CloudFixture::accessKeyId(), CloudFixture::secretKey())
    { }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void productUploadStepsInOrder();
    void archivesHoldExactlyTheTable();
    void cancelAtEachCheckpoint_data();
    void cancelAtEachCheckpoint();
    void refusedCatalogueCheckUploadsNothing();
    void cloudThatFailsRecordsNothing_data();
    void cloudThatFailsRecordsNothing();
    void packingFailures();

    void productDownloadImportsThenRecords();
    void exampleDownloadRecordsNothing();
    void cancelledDownloadImportsNothing();
    void downloadFromMissingCloudChangesNothing();
    void settingsDownloadReplacesFiles();
    void badSettingsDownloads_data();
    void badSettingsDownloads();

    void changeOfferedAfterTolerance_data();
    void changeOfferedAfterTolerance();
    void nextIntervalFollowsTheClockAtTheEnd_data();
    void nextIntervalFollowsTheClockAtTheEnd();
    void failedQueryStillChecksSettings();
    void neverSyncedHalvesAreNotAsked();

private:
    Publishing::UploadOptions options() const;
    // Fetches an object with a client that shares nothing with the program (botocore's signer
    // and Python's HTTP client) into a file.
    bool fetch(const QString &key, const QString &file);
    QAmazonConnection connection() const;
    QStringList objects();
    QDateTime cloudTime(const QString &name);
    void makeCatalogue();

    S3rverProcess m_server;
    std::unique_ptr<TestWorkspace> m_ws;
    // This test's account name. Every object the workflows write sits under it followed by a
    // slash.
    QString m_account;
    // Counts the tests so far, so that each test gets an account name unused by the tests before
    // it.
    int m_accountCount = 0;
};

// If the server cannot start, initTestCase fails and QtTest then runs none of the tests.
void TestPublishWorkflow::initTestCase()
{
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
}

void TestPublishWorkflow::init()
{
    // Each test its own account space, so objects of earlier tests are never seen.
    TestWorkspace::Options options;
    // The name changes with every test, and with it the key prefix that objects() lists.
    m_account = QStringLiteral("retailer%1@example.com").arg(++m_accountCount);
    options.account = m_account;
    m_ws = std::make_unique<TestWorkspace>(options);
    QVERIFY(m_ws->isValid());
    // The app's cloud settings are pointed at this server again for every test. A port or key a
    // test spoils does not reach the next one.
    CloudFixture::configureCloud(m_server.port());
}

void TestPublishWorkflow::cleanup()
{
    m_ws.reset();
}

Publishing::UploadOptions TestPublishWorkflow::options() const
{
    Publishing::UploadOptions options = Publishing::UploadOptions::current();
    // A fixed clock makes the time recorded by an upload predictable.
    options.clock = [] { return UploadTime; };
    return options;
}

bool TestPublishWorkflow::fetch(const QString &key, const QString &file)
{
    // The client is built with path-style addressing against the local server's port. It signs a
    // short-lived presigned URL, and urllib downloads it. Neither the signing nor the HTTP request
    // goes through the program's own cloud code.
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
    // The arguments follow the order in which the script unpacks sys.argv[1:].
    python.start(QStringLiteral("python3"),
        { QStringLiteral("-c"), script, QString::number(m_server.port()), CloudFixture::bucket(),
            QString::fromLatin1(CloudFixture::accessKeyId()), QString::fromLatin1(CloudFixture::secretKey()), key,
            file });
    // A run over 60 seconds or a failing script logs Python's error output, so the cause shows in
    // the test log.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning() << python.readAllStandardError();
        return false;
    }
    return true;
}

// A direct connection to the local server that is independent of the app's stored cloud settings.
// Listing still works after a test has spoiled those settings.
QAmazonConnection TestPublishWorkflow::connection() const
{
    CloudEndpoint endpoint;
    endpoint.scheme = QStringLiteral("http");
    endpoint.host = QStringLiteral("127.0.0.1");
    endpoint.port = m_server.port();
    endpoint.pathStyle = true;
    return QAmazonConnection(CloudFixture::accessKeyId(), CloudFixture::secretKey(), endpoint, 5000);
}

QStringList TestPublishWorkflow::objects()
{
    // Lists every key under the account prefix and then strips the account name and slash, so
    // results read as bare object names, sorted.
    QStringList keys = connection().getCloudDirContents(CloudFixture::bucket(), m_account + QLatin1Char('/'));
    for (QString &key : keys)
        key.remove(0, m_account.size() + 1);
    keys.sort();
    return keys;
}

QDateTime TestPublishWorkflow::cloudTime(const QString &name)
{
    QDateTime time;
    QString error;
    // If the query fails, the reason is logged and an invalid time is returned, which any
    // comparison with a real time then fails.
    if (!Utils::Cloud::cloudFileModified(name, &error, &time))
        qWarning() << error;
    return time;
}

// A catalogue with an excluded product, one without its prices, an excluded range set and an
// excluded extras group; a Cfg folder with templates and updates the settings archive leaves out.
void TestPublishWorkflow::makeCatalogue()
{
    const QString p = m_ws->productFolder();
    TestData::makeTree(p,
        TestData::texts({ "Awning/Prices/Band A.csv", "Awning/prod.ini", "Roller/prod.ini", "Roller/Prices/Band A.csv",
            "Roller/Ranges/Blackout.csv", "Roller/Ranges/Dimout.csv", "Roller/Extras/Brackets.csv",
            "Roller/Extras/Motors.csv", "Roller/Extras/_info.csv", "Roller/Extras/Prices/Motor table.csv",
            "Vertical/Prices/Band A.csv", "Vertical/Ranges/Louvres.csv" }));
    // The exclusion keys are the same as those the catalogue packer honours. Awning is out whole,
    // Blackout and Motors are left out, and Vertical loses its prices.
    setIni(p + "Awning/Prices/setting.ini"_s, "excludeProduct"_s, true);
    setIni(p + "Roller/Prices/setting.ini"_s, "exc_Blackout"_s, true);
    setIni(p + "Roller/Extras/Prices/setting.ini"_s, "exc_Motors"_s, true);
    setIni(p + "Vertical/Prices/setting.ini"_s, "excludePriceBands"_s, true);
    // Setup.u, old.ulz, quote.html, job.html and docs/job.html are what the settings archive
    // leaves out. In the fetched archive, docs/ stays only as an empty folder entry.
    TestData::makeTree(m_ws->cfgFolder(),
        TestData::texts(
            { "values.cfg", "quote.m", "quote.html", "job.html", "Setup.u", "old.ulz", "docs/job.html", "logo0.png" }));
}

void TestPublishWorkflow::productUploadStepsInOrder()
{
    makeCatalogue();
    // With an older-format catalogue present in the Cfg folder, the upload writes a second
    // catalogue object as well. The next test shows that it is missing when this file is absent.
    m_ws->writeFile(m_ws->cfgFolder() + "unsupportedV3data.ulz"_s, "older catalogue");
    const QStringList tempBefore = tempEntries();
    Log log;
    Publishing::UploadOptions upload = options();
    // The confirmation is logged so its place among the steps is checked. Returning true lets the
    // upload go on.
    upload.confirmCatalogue = [&log] {
        log.events << "confirm"_s;
        return true;
    };

    const Outcome outcome = Publishing::uploadCatalogue(upload, log.progress(), log.cancel());
    QCOMPARE(outcome.status, Status::Done);
    QVERIFY(outcome.errorTitle.isEmpty() && outcome.errorText.isEmpty());
    // Save is the caller's, before the call; then: check, pack (a checkpoint after each of the
    // three products, the excluded one too), upload, record, history, the older catalogue, and
    // the settings in a stage of their own.
    QCOMPARE(log.events,
        TestData::texts({ "0/10 Upload Ulvo V3 Data to cloud...", "cancel?", "1/10 Uploading V3 Data...", "confirm",
            "cancel?", "cancel?", "cancel?", "3/10", "4/10", "0/4 Upload Settings data...", "1/4", "cancel?", "2/4",
            "cancel?", "3/4", "4/4" }));
    // Listed in the order uploaded: the catalogue, the older-format catalogue, the settings, and
    // the version text.
    QCOMPARE(outcome.uploaded, TestData::texts({ "V3UlvoData.zip", "UlvoData.zip", "UlvoCfg.zip", "setupver.txt" }));
    QCOMPARE(objects(), TestData::texts({ "UlvoCfg.zip", "UlvoData.zip", "V3UlvoData.zip", "setupver.txt" }));
    QCOMPARE(outcome.recorded, (QList<Data> { Data::Catalogue, Data::Settings }));
    // Both halves are recorded at the injected clock's time, not at the server's time.
    QCOMPARE(Publishing::lastSync(Data::Catalogue), UploadTime);
    QCOMPARE(Publishing::lastSync(Data::Settings), UploadTime);
    // A completed catalogue upload also sets the V3Only flag in the app settings.
    QVERIFY(Utils::Workspace::appSettings().value("V3Only"_s).toBool());
    QVERIFY(outcome.historyKept);
    // Exactly one history entry holds the archive just uploaded.
    QCOMPARE(PublishHistory(m_ws->accountFolder()).entries().size(), 1);
    QCOMPARE(tempEntries(), tempBefore);

    // The settings upload alone: its own stage and nothing of the catalogue.
    Log settingsLog;
    // A fresh Log, so that the events of the earlier upload do not mix in.
    const Outcome settings = Publishing::uploadSettings(options(), settingsLog.progress(), settingsLog.cancel());
    QCOMPARE(settings.status, Status::Done);
    QCOMPARE(settingsLog.events,
        TestData::texts({ "0/4 Upload Settings data...", "1/4", "cancel?", "2/4", "cancel?", "3/4", "4/4" }));
    QCOMPARE(settings.uploaded, TestData::texts({ "UlvoCfg.zip", "setupver.txt" }));
    QCOMPARE(settings.recorded, QList<Data> { Data::Settings });
    // No history entry comes from a settings-only upload.
    QVERIFY(!settings.historyKept);
}

void TestPublishWorkflow::archivesHoldExactlyTheTable()
{
    makeCatalogue();
    // Empty progress and cancel callbacks are accepted, and the workflow runs through without
    // asking.
    const Outcome outcome = Publishing::uploadCatalogue(options(), {}, {});
    QCOMPARE(outcome.status, Status::Done);
    // Without the older app's catalogue in the Cfg folder, no "UlvoData.zip" is written.
    QCOMPARE(objects(), TestData::texts({ "UlvoCfg.zip", "V3UlvoData.zip", "setupver.txt" }));

    // The QTemporaryDir is removed with everything in it when the test returns.
    QTemporaryDir out;
    const QString catalogue = out.filePath("catalogue.zip"_s);
    QVERIFY(fetch(m_account + "/V3UlvoData.zip"_s, catalogue));
    // The same exclusions as the local packer. Awning, Blackout.csv, Motors.csv and Vertical's
    // Prices folder are absent.
    QCOMPARE(unzipListing(catalogue),
        TestData::texts(
            { "Products/", "Products/Roller/", "Products/Roller/Extras/", "Products/Roller/Extras/Brackets.csv",
                "Products/Roller/Extras/Prices/", "Products/Roller/Extras/Prices/Motor table.csv",
                "Products/Roller/Extras/Prices/setting.ini", "Products/Roller/Extras/_info.csv",
                "Products/Roller/Prices/", "Products/Roller/Prices/Band A.csv", "Products/Roller/Prices/setting.ini",
                "Products/Roller/Ranges/", "Products/Roller/Ranges/Dimout.csv", "Products/Roller/prod.ini",
                "Products/Vertical/", "Products/Vertical/Ranges/", "Products/Vertical/Ranges/Louvres.csv" }));
    // The history keeps the very bytes the tablets receive.
    const QList<PublishHistory::Entry> history = PublishHistory(m_ws->accountFolder()).entries();
    QCOMPARE(history.size(), 1);
    // The history file and the fetched object must match byte for byte.
    QCOMPARE(readAll(history.first().path), readAll(catalogue));

    const QString settings = out.filePath("settings.zip"_s);
    QVERIFY(fetch(m_account + "/UlvoCfg.zip"_s, settings));
    // Only docs/, logo0.png, quote.m and values.cfg. The templates and update files are left out.
    QCOMPARE(unzipListing(settings), TestData::texts({ "docs/", "logo0.png", "quote.m", "values.cfg" }));
    const QString version = out.filePath("version.txt"_s);
    QVERIFY(fetch(m_account + "/setupver.txt"_s, version));
    // The version object holds exactly this text, with no line end.
    QCOMPARE(readAll(version), QByteArray("3.4.3"));
}

void TestPublishWorkflow::cancelAtEachCheckpoint_data()
{
    QTest::addColumn<int>("checkpoint");
    QTest::addColumn<QStringList>("uploaded");
    // Checkpoints: before packing, after each of the two products, then in the settings upload
    // after the copy and before its upload.
    QTest::newRow("before packing") << 1 << QStringList();
    // A cancel anywhere up to the last product's checkpoint leaves the cloud untouched.
    QTest::newRow("after the first product") << 2 << QStringList();
    QTest::newRow("after the last product") << 3 << QStringList();
    // Once the catalogue is up, a cancel in the settings stage keeps that object but stops the
    // rest.
    QTest::newRow("settings copied") << 4 << QStringList { "V3UlvoData.zip"_s };
    QTest::newRow("settings packed") << 5 << QStringList { "V3UlvoData.zip"_s };
    // With no cancel all five checkpoints pass, and the three objects are uploaded in this order.
    QTest::newRow("never") << 0 << TestData::texts({ "V3UlvoData.zip", "UlvoCfg.zip", "setupver.txt" });
}

void TestPublishWorkflow::cancelAtEachCheckpoint()
{
    QFETCH(int, checkpoint);
    QFETCH(QStringList, uploaded);
    // Two products give the two per-product checkpoints listed in the rows.
    TestData::makeTree(m_ws->productFolder(), TestData::texts({ "A/Prices/Band.csv", "B/Prices/Band.csv" }));
    TestData::makeTree(m_ws->cfgFolder(), TestData::texts({ "values.cfg" }));
    const QStringList tempBefore = tempEntries();
    Log log;
    log.cancelAt = checkpoint;

    const Outcome outcome = Publishing::uploadCatalogue(options(), log.progress(), log.cancel());
    QCOMPARE(outcome.status, checkpoint == 0 ? Status::Done : Status::Cancelled);
    QVERIFY(outcome.errorText.isEmpty());
    // Cancel is not asked again after it answers stop. The count ends at the stopping checkpoint,
    // or at all 5 when nothing stops.
    QCOMPARE(log.checkpoints, checkpoint == 0 ? 5 : checkpoint);
    QCOMPARE(outcome.uploaded, uploaded);
    QStringList sorted = uploaded;
    sorted.sort();
    // The cloud is listed in sorted order, while uploaded keeps upload order, hence the sorted
    // copy.
    QCOMPARE(objects(), sorted);
    QCOMPARE(tempEntries(), tempBefore);
    const bool catalogue = !uploaded.isEmpty();
    // The catalogue is recorded as soon as its object is up. The settings are recorded only when
    // all three objects are.
    QCOMPARE(Publishing::lastSync(Data::Catalogue).isValid(), catalogue);
    QCOMPARE(Publishing::lastSync(Data::Settings).isValid(), uploaded.size() == 3);
    // History follows the catalogue object. It is kept whenever that object reached the cloud,
    // even if the settings stage was cancelled.
    QCOMPARE(outcome.historyKept, catalogue);
    QCOMPARE(PublishHistory(m_ws->accountFolder()).entries().size(), catalogue ? 1 : 0);
}

void TestPublishWorkflow::refusedCatalogueCheckUploadsNothing()
{
    TestData::makeTree(m_ws->productFolder(), TestData::texts({ "A/Prices/Band.csv" }));
    Log log;
    Publishing::UploadOptions upload = options();
    upload.confirmCatalogue = [&log] {
        log.events << "confirm"_s;
        // Refusing the check ends the upload as Cancelled rather than Failed, with no error title.
        return false;
    };
    const Outcome outcome = Publishing::uploadCatalogue(upload, log.progress(), log.cancel());
    QCOMPARE(outcome.status, Status::Cancelled);
    QVERIFY(outcome.errorTitle.isEmpty());
    // Nothing is logged after confirm: no packing checkpoint runs and no progress is reported once
    // the check is refused.
    QCOMPARE(log.events,
        TestData::texts({ "0/10 Upload Ulvo V3 Data to cloud...", "cancel?", "1/10 Uploading V3 Data...", "confirm" }));
    QVERIFY(objects().isEmpty());
    QVERIFY(outcome.recorded.isEmpty());
    QVERIFY(!Publishing::lastSync(Data::Catalogue).isValid());
}

void TestPublishWorkflow::cloudThatFailsRecordsNothing_data()
{
    QTest::addColumn<QString>("cloud");
    // Wrong credentials, so the server answers with a refusal.
    QTest::newRow("refuses") << "refuses"_s;
    // A port with nothing listening on it.
    QTest::newRow("missing") << "missing"_s;
    // The silent server below, which accepts the connection and never replies.
    QTest::newRow("stalls") << "stalls"_s;
}

void TestPublishWorkflow::cloudThatFailsRecordsNothing()
{
    QFETCH(QString, cloud);
    makeCatalogue();
    // The earlier recorded times must survive the failure unchanged.
    Publishing::setLastSync(Data::Catalogue, Earlier);
    Publishing::setLastSync(Data::Settings, Earlier);
    // A server that takes connections and never answers.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    QSettings &settings = Utils::Workspace::appSettings();
    if (cloud == "refuses"_s) {
        // The stored credentials are encrypted and base64-encoded the way the app reads them, but
        // with a secret the server does not know.
        settings.setValue("cloudSecurityData"_s,
            QString::fromLatin1(
                Utils::Cloud::encryptData("ulvo.test," + CloudFixture::accessKeyId() + ",not the secret").toBase64()));
    } else {
        // Only the port changes, and the credentials stay valid.
        settings.setValue("cloudPort"_s, cloud == "missing"_s ? CloudFixture::closedPort() : int(silent.serverPort()));
    }
    // A short timeout lets the stalled request fail within the test.
    settings.setValue("timeout"_s, 3000);
    const QStringList tempBefore = tempEntries();

    const Outcome outcome = Publishing::uploadCatalogue(options(), {}, {});
    QCOMPARE(outcome.status, Status::Failed);
    QCOMPARE(outcome.errorTitle, "Upload Error"_s);
    // The message starts with the same prefix for each kind of failure.
    QVERIFY2(outcome.errorText.startsWith("Upload Failed "_s), qPrintable(outcome.errorText));
    QVERIFY(outcome.uploaded.isEmpty());
    QVERIFY(outcome.recorded.isEmpty());
    QVERIFY(!outcome.historyKept);
    // The settings upload alone fails the same way and records nothing.
    const Outcome settingsOutcome = Publishing::uploadSettings(options(), {}, {});
    QCOMPARE(settingsOutcome.status, Status::Failed);
    QCOMPARE(settingsOutcome.errorTitle, "Upload Error"_s);
    QVERIFY(settingsOutcome.recorded.isEmpty());

    // Puts the working cloud settings back before the checks that follow.
    CloudFixture::configureCloud(m_server.port());
    QVERIFY(objects().isEmpty());
    QCOMPARE(Publishing::lastSync(Data::Catalogue), Earlier);
    QCOMPARE(Publishing::lastSync(Data::Settings), Earlier);
    QVERIFY(PublishHistory(m_ws->accountFolder()).entries().isEmpty());
    QCOMPARE(tempEntries(), tempBefore);
}

void TestPublishWorkflow::packingFailures()
{
    const QStringList tempBefore = tempEntries();
    // No products folder: nothing to pack.
    Publishing::UploadOptions upload = options();
    // A products folder that does not exist ends the upload in packing, before any network call.
    upload.productFolder = m_ws->path() + "/none/"_s;
    Outcome outcome = Publishing::uploadCatalogue(upload, {}, {});
    QCOMPARE(outcome.status, Status::Failed);
    QCOMPARE(outcome.errorTitle, "Compress Error"_s);
    QCOMPARE(outcome.errorText, "Failed to  compress data"_s);

    // No Cfg folder: nothing to copy.
    upload = options();
    // A missing Cfg folder fails while the settings copy is being made, and the message names the
    // missing folder.
    upload.cfgFolder = m_ws->path() + "/no-cfg/"_s;
    outcome = Publishing::uploadSettings(upload, {}, {});
    QCOMPARE(outcome.status, Status::Failed);
    QCOMPARE(outcome.errorTitle, "Ulvo"_s);
    QVERIFY2(outcome.errorText.startsWith("Failed to create temporary files\nFolder does not exist: "_s),
        qPrintable(outcome.errorText));

    QVERIFY(objects().isEmpty());
    QVERIFY(!Publishing::lastSync(Data::Catalogue).isValid());
    QVERIFY(!Publishing::lastSync(Data::Settings).isValid());
    // Neither failure leaves a temporary file behind.
    QCOMPARE(tempEntries(), tempBefore);
}

void TestPublishWorkflow::productDownloadImportsThenRecords()
{
    // The bytes need not form an archive, because the import callback here only reads them.
    const QByteArray archive = "PK catalogue archive bytes";
    QVERIFY(Utils::Cloud::uploadData(archive, Publishing::catalogueObject(), nullptr));
    // The object's modified time as the cloud reports it. The download must pass on this same
    // value.
    const QDateTime modified = cloudTime(Publishing::catalogueObject());
    QVERIFY(modified.isValid());
    const QStringList tempBefore = tempEntries();

    Log log;
    QString file;
    QByteArray imported;
    QDateTime importedTime;
    bool recordedBeforeImport = true;
    const Outcome outcome = Publishing::downloadCatalogue(
        Publishing::CatalogueDownload::productData(),
        [&](const QString &path, const QDateTime &time) {
            log.events << "import"_s;
            file = path;
            imported = readAll(path);
            importedTime = time;
            // Records whether the catalogue time was already stored when the import started.
            recordedBeforeImport = Publishing::lastSync(Data::Catalogue).isValid();
        },
        log.progress(), log.cancel());

    QCOMPARE(outcome.status, Status::Done);
    // One checkpoint comes between the fetch and the import, and the progress reaches 2/2 only
    // after the import.
    QCOMPARE(log.events, TestData::texts({ "0/2", "1/2", "cancel?", "import", "2/2" }));
    QCOMPARE(imported, archive);
    // The downloaded bytes are handed over in a file ending .ulz.
    QVERIFY(file.endsWith(".ulz"_s));
    QCOMPARE(importedTime, modified);
    QCOMPARE(outcome.cloudTime, modified);
    // The time is the catalogue's last download only once the import has run.
    QVERIFY(!recordedBeforeImport);
    QCOMPARE(outcome.recorded, QList<Data> { Data::Catalogue });
    QCOMPARE(Publishing::lastSync(Data::Catalogue), modified);
    // The temporary file is deleted once the import has run.
    QVERIFY(!QFileInfo::exists(file));
    QCOMPARE(tempEntries(), tempBefore);
}

void TestPublishWorkflow::exampleDownloadRecordsNothing()
{
    const QByteArray example = "PK example catalogue";
    // The example catalogue sits under 0_cfg, outside this test's account prefix.
    QVERIFY(connection().putObject("0_cfg/ExampleData.ulz"_s, CloudFixture::bucket(), example, false));
    // The recorded catalogue time must outlast the example download.
    Publishing::setLastSync(Data::Catalogue, Earlier);
    const Publishing::CatalogueDownload download = Publishing::CatalogueDownload::exampleData();
    QVERIFY(download.isExample());
    // Only the account's own catalogue download records a sync time.
    QVERIFY(!download.recordsSync());
    QVERIFY(!Publishing::CatalogueDownload::productData().isExample());
    QVERIFY(Publishing::CatalogueDownload::productData().recordsSync());

    QByteArray imported;
    QDateTime importedTime(Earlier);
    const Outcome outcome = Publishing::downloadCatalogue(download,
        [&](const QString &path, const QDateTime &time) {
            imported = readAll(path);
            importedTime = time;
        },
        {}, {});
    QCOMPARE(outcome.status, Status::Done);
    QCOMPARE(imported, example);
    // Fetched without its time; this account's catalogue time stays.
    QVERIFY(!importedTime.isValid());
    QVERIFY(outcome.recorded.isEmpty());
    QCOMPARE(Publishing::lastSync(Data::Catalogue), Earlier);
}

// Both objects exist, so a cancel, not a missing object, is what stops each download.
void TestPublishWorkflow::cancelledDownloadImportsNothing()
{
    QVERIFY(Utils::Cloud::uploadData("archive", Publishing::catalogueObject(), nullptr));
    QVERIFY(Utils::Cloud::uploadData("settings", Publishing::settingsObject(), nullptr));
    m_ws->writeFile(m_ws->cfgFolder() + "values.cfg"_s, "local values");
    Log log;
    // The first checkpoint of the catalogue download answers stop, which falls before its import.
    log.cancelAt = 1;
    bool imported = false;
    Outcome outcome = Publishing::downloadCatalogue(
        Publishing::CatalogueDownload::productData(), [&](const QString &, const QDateTime &) { imported = true; },
        log.progress(), log.cancel());
    QCOMPARE(outcome.status, Status::Cancelled);
    QVERIFY(!imported);
    QVERIFY(outcome.recorded.isEmpty());

    // cancelAt is still 1, so resetting the count makes the settings download stop at its first
    // checkpoint too.
    log.checkpoints = 0;
    outcome = Publishing::downloadSettings(m_ws->cfgFolder(), log.progress(), log.cancel());
    QCOMPARE(outcome.status, Status::Cancelled);
    // settingsChanged is false and the local values.cfg keeps its content.
    QVERIFY(!outcome.settingsChanged);
    QCOMPARE(m_ws->readFile(m_ws->cfgFolder() + "values.cfg"_s), QByteArray("local values"));
    QVERIFY(!Publishing::lastSync(Data::Catalogue).isValid());
    QVERIFY(!Publishing::lastSync(Data::Settings).isValid());
}

void TestPublishWorkflow::downloadFromMissingCloudChangesNothing()
{
    Publishing::setLastSync(Data::Catalogue, Earlier);
    Publishing::setLastSync(Data::Settings, Earlier);
    m_ws->writeFile(m_ws->cfgFolder() + "values.cfg"_s, "local values");
    // Nothing listens on this port, so every request fails to connect.
    Utils::Workspace::appSettings().setValue("cloudPort"_s, CloudFixture::closedPort());
    const QStringList tempBefore = tempEntries();

    bool imported = false;
    Outcome outcome = Publishing::downloadCatalogue(Publishing::CatalogueDownload::productData(),
        [&](const QString &, const QDateTime &) { imported = true; }, {}, {});
    QCOMPARE(outcome.status, Status::Failed);
    QCOMPARE(outcome.errorTitle, "Ulvo"_s);
    QVERIFY2(outcome.errorText.startsWith("Download Error\n"_s), qPrintable(outcome.errorText));
    // The catalogue error ends with the name of the object that could not be fetched.
    QVERIFY(outcome.errorText.endsWith("\nV3UlvoData.zip"_s));
    QVERIFY(!imported);

    outcome = Publishing::downloadSettings(m_ws->cfgFolder(), {}, {});
    QCOMPARE(outcome.status, Status::Failed);
    QCOMPARE(outcome.errorTitle, "Ulvo"_s);
    // The settings download has a message of its own, with a different first line.
    QVERIFY2(outcome.errorText.startsWith("Cfg Download Error\n"_s), qPrintable(outcome.errorText));
    QVERIFY(!outcome.settingsChanged);

    QCOMPARE(Publishing::lastSync(Data::Catalogue), Earlier);
    QCOMPARE(Publishing::lastSync(Data::Settings), Earlier);
    QCOMPARE(m_ws->readFile(m_ws->cfgFolder() + "values.cfg"_s), QByteArray("local values"));
    QCOMPARE(tempEntries(), tempBefore);
}

void TestPublishWorkflow::settingsDownloadReplacesFiles()
{
    const QString cfg = m_ws->cfgFolder();
    // The settings are uploaded with cloud content and then changed locally. The download must
    // bring back the cloud content.
    m_ws->writeFile(cfg + "values.cfg"_s, "cloud values");
    m_ws->writeFile(cfg + "quote.html"_s, "cloud template");
    QCOMPARE(Publishing::uploadSettings(options(), {}, {}).status, Status::Done);
    m_ws->writeFile(cfg + "values.cfg"_s, "local values");
    m_ws->writeFile(cfg + "quote.html"_s, "local template");
    // Clearing the recorded settings time shows that the download records it afresh.
    Publishing::setLastSync(Data::Settings, QDateTime());
    const QStringList tempBefore = tempEntries();

    Log log;
    const Outcome outcome = Publishing::downloadSettings(cfg, log.progress(), log.cancel());
    QCOMPARE(outcome.status, Status::Done);
    // The settings download has one checkpoint between its fetch and the replacement.
    QCOMPARE(log.events, TestData::texts({ "0/2", "1/2", "cancel?", "2/2" }));
    QVERIFY(outcome.settingsChanged);
    QCOMPARE(m_ws->readFile(cfg + "values.cfg"_s), QByteArray("cloud values"));
    // Left out of the archive: this computer's own stays.
    QCOMPARE(m_ws->readFile(cfg + "quote.html"_s), QByteArray("local template"));
    // The outcome carries the object's modified time as the cloud reports it, and that is the time
    // recorded.
    QCOMPARE(outcome.cloudTime, cloudTime(Publishing::settingsObject()));
    QCOMPARE(outcome.recorded, QList<Data> { Data::Settings });
    QCOMPARE(Publishing::lastSync(Data::Settings), outcome.cloudTime);
    QCOMPARE(tempEntries(), tempBefore);
}

void TestPublishWorkflow::badSettingsDownloads_data()
{
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("changed");
    // An object that is not a zip at all. The archive is refused whole and no file changes.
    QTest::newRow("no archive at all") << "corrupt"_s
                                       << "ulvo"_s
                                       << "Failed to unzip file\nInvalid data from the cloud: "_s << false;
    // A folder stands where the archive has a file: the other files are replaced.
    QTest::newRow("a file cannot be replaced") << "partial"_s
                                               << "Ulvo"_s
                                               << "Failed to copy Cfg data\n"_s << true;
}

void TestPublishWorkflow::badSettingsDownloads()
{
    QFETCH(QString, archive);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(bool, changed);
    const QString cfg = m_ws->cfgFolder();
    if (archive == "corrupt"_s) {
        m_ws->writeFile(cfg + "values.cfg"_s, "cloud values");
        // This row's settings object is just these bytes, with no upload of the Cfg folder.
        QVERIFY(
            Utils::Cloud::uploadData("PK\x03\x04 this is no archive at all", Publishing::settingsObject(), nullptr));
    } else {
        m_ws->writeFile(cfg + "values.cfg"_s, "cloud values");
        m_ws->writeFile(cfg + "logo0.png"_s, "cloud picture");
        QCOMPARE(Publishing::uploadSettings(options(), {}, {}).status, Status::Done);
        // After the upload a folder takes logo0.png's place, so that file alone cannot be
        // replaced.
        QVERIFY(QFile::remove(cfg + "logo0.png"_s));
        QVERIFY(QDir().mkpath(cfg + "logo0.png"_s));
    }
    m_ws->writeFile(cfg + "values.cfg"_s, "local values");
    // Earlier must survive both rows, because neither counts as a completed download.
    Publishing::setLastSync(Data::Settings, Earlier);
    const QStringList tempBefore = tempEntries();

    const Outcome outcome = Publishing::downloadSettings(cfg, {}, {});
    QCOMPARE(outcome.status, Status::Failed);
    QCOMPARE(outcome.errorTitle, title);
    QVERIFY2(outcome.errorText.startsWith(text), qPrintable(outcome.errorText));
    QCOMPARE(outcome.settingsChanged, changed);
    // values.cfg holds the cloud content only when the partial replacement ran.
    QCOMPARE(m_ws->readFile(cfg + "values.cfg"_s), changed ? QByteArray("cloud values") : QByteArray("local values"));
    if (!changed) {
        // After a refusal the Cfg folder holds nothing but the local values.cfg.
        QCOMPARE(QDir(cfg).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList { "values.cfg"_s });
    } else {
        QCOMPARE(outcome.notReplaced, QStringList { "logo0.png"_s });
        // The names of the files not replaced are appended at the end of the message, one per
        // line.
        QVERIFY(outcome.errorText.endsWith("These settings files were not replaced:\nlogo0.png"_s));
    }
    // A failure leaves the newer cloud settings on offer.
    QVERIFY(outcome.recorded.isEmpty());
    QCOMPARE(Publishing::lastSync(Data::Settings), Earlier);
    QCOMPARE(tempEntries(), tempBefore);
}

void TestPublishWorkflow::changeOfferedAfterTolerance_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<bool>("offered");
    QTest::newRow("30 s") << 30 << false;
    QTest::newRow("31 s") << 31 << true;
}

void TestPublishWorkflow::changeOfferedAfterTolerance()
{
    QFETCH(int, seconds);
    QFETCH(bool, offered);
    QVERIFY(Utils::Cloud::uploadData("archive", Publishing::catalogueObject(), nullptr));
    const QDateTime cloud = cloudTime(Publishing::catalogueObject());
    // The recorded time is the cloud's moment in local time, minus the row's seconds.
    const QDateTime local = cloud.toLocalTime().addSecs(-seconds);
    Publishing::setLastSync(Data::Catalogue, local);

    QStringList notices;
    Publishing::ChangeCheck check;
    // A failing QCOMPARE here records the failure and returns only from the lambda.
    check.offer = [&notices](Data data, const QString &notice) {
        QCOMPARE(data, Data::Catalogue);
        notices << notice;
    };
    const Publishing::ChangeCheckResult result = Publishing::checkForChanges(check);
    QCOMPARE(result.offered, offered ? QList<Data> { Data::Catalogue } : QList<Data>());
    // The offered notice is the one changeNotice builds from the same two times.
    QCOMPARE(
        notices, offered ? QStringList { Publishing::changeNotice(Data::Catalogue, local, cloud) } : QStringList());
    // No errors, because the settings half was never recorded and so is not asked.
    QVERIFY(result.errors.isEmpty());
}

void TestPublishWorkflow::nextIntervalFollowsTheClockAtTheEnd_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<int>("interval");
    QTest::newRow("05:59") << QTime(5, 59) << 3000000;
    QTest::newRow("06:00") << QTime(6, 0) << 300000;
}

void TestPublishWorkflow::nextIntervalFollowsTheClockAtTheEnd()
{
    QFETCH(QTime, time);
    QFETCH(int, interval);
    QVERIFY(Utils::Cloud::uploadData("settings", Publishing::settingsObject(), nullptr));
    // The settings in the cloud are newer than Earlier, so an offer happens before the interval is
    // worked out.
    Publishing::setLastSync(Data::Settings, Earlier);
    QStringList events;
    Publishing::ChangeCheck check;
    // The clock lambda logs each read, so the order of clock and offer can be checked.
    check.clock = [&events, time] {
        events << "clock"_s;
        return QDateTime(QDate(2026, 6, 1), time);
    };
    check.offer = [&events](Data, const QString &) { events << "offer"_s; };
    // The interval follows the time of day that the clock gives, with the same hours as
    // nextCheckInterval.
    QCOMPARE(Publishing::checkForChanges(check).nextInterval, interval);
    // The time is read once the offer (the user's answer, a download) is over.
    QCOMPARE(events, TestData::texts({ "offer", "clock" }));
}

void TestPublishWorkflow::failedQueryStillChecksSettings()
{
    // The catalogue was never uploaded from anywhere: its query fails. The settings in the cloud
    // are newer than this computer's.
    const QDateTime local(QDate(2025, 12, 1), QTime(8, 0));
    Publishing::setLastSync(Data::Catalogue, local);
    QVERIFY(Utils::Cloud::uploadData("settings", Publishing::settingsObject(), nullptr));
    Publishing::setLastSync(Data::Settings, local);
    const QDateTime cloud = cloudTime(Publishing::settingsObject());

    QStringList notices;
    Publishing::ChangeCheck check;
    check.offer = [&notices](Data, const QString &notice) { notices << notice; };
    // The failed catalogue query counts as one error and does not stop the settings half.
    Publishing::ChangeCheckResult result = Publishing::checkForChanges(check);
    QCOMPARE(result.offered, QList<Data> { Data::Settings });
    QCOMPARE(result.errors.size(), 1);
    QCOMPARE(notices, QStringList { Publishing::changeNotice(Data::Settings, local, cloud) });
    // The notice shows the cloud time turned into local time.
    QVERIFY(notices.first().contains(cloud.toLocalTime().toString("ddd dd-MM-yyyy hh:mm a"_s)));
    QVERIFY(result.nextInterval > 0);

    // No cloud at all: nothing is offered, the next pass is still planned, nothing recorded.
    notices.clear();
    Utils::Workspace::appSettings().setValue("cloudPort"_s, CloudFixture::closedPort());
    result = Publishing::checkForChanges(check);
    QVERIFY(result.offered.isEmpty());
    // One error for each half, because both have a recorded time and both queries fail.
    QCOMPARE(result.errors.size(), 2);
    QVERIFY(notices.isEmpty());
    QVERIFY(result.nextInterval > 0);
    // A failed check records nothing, and the settings time stays as it was.
    QCOMPARE(Publishing::lastSync(Data::Settings), local);
}

void TestPublishWorkflow::neverSyncedHalvesAreNotAsked()
{
    // Without a recorded time the cloud is not even asked: a missing cloud reports nothing.
    Utils::Workspace::appSettings().setValue("cloudPort"_s, CloudFixture::closedPort());
    Publishing::ChangeCheck check;
    // Any offer fails the test, since neither half has a time to compare.
    check.offer = [](Data, const QString &) { QFAIL("nothing to offer"); };
    // No errors, because neither half was asked.
    QVERIFY(Publishing::checkForChanges(check).errors.isEmpty());
    Publishing::setLastSync(Data::Settings, Earlier);
    // Once the settings half has a recorded time it is asked, and it fails against the closed
    // port.
    QCOMPARE(Publishing::checkForChanges(check).errors.size(), 1);
}

ULVO_TEST_MAIN(TestPublishWorkflow)
#include "tst_publishworkflow.moc"
