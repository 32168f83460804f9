// The version check without a window: reading the published version file, which versions are
// offered, the addresses, and the one-shot download with its size and time limits against a
// local HTTP server.
#include "localhttpserver.h"
#include "testmain.h"
#include "testworkspace.h"

#include "update/filedownloader.h"
#include "update/versioncheck.h"

#include <QSignalSpy>
#include <QtTest>

using VersionCheck::Offer;

class TestVersionCheck : public QObject
{
    Q_OBJECT

private slots:
    void offers_data();
    void offers();
    void parsedParts();
    void addresses();
    void download_data();
    void download();
    void silentServerTimesOut();
};

// The current version is 3.4.3 (see parsedParts). A higher patch gives Patch, for example 3.4.4. A
// higher minor or major version gives Release, for example 3.5.0 or 4.0.0. An equal or older
// version gives None.
void TestVersionCheck::offers_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("offer");

    QTest::newRow("3.4.4") << QByteArray("3.4.4\n") << int(Offer::Patch);
    QTest::newRow("3.5.0") << QByteArray("3.5.0") << int(Offer::Release);
    QTest::newRow("4.0.0") << QByteArray("4.0.0\nnotes") << int(Offer::Release);
    QTest::newRow("3.4.3") << QByteArray("3.4.3") << int(Offer::None);
    QTest::newRow("3.3.9") << QByteArray("3.3.9") << int(Offer::None);
    QTest::newRow("2.9.9") << QByteArray("2.9.9") << int(Offer::None);
    // Only the first line is parsed. "3.4" has two parts and is rejected, so the 3.4.9 on the next
    // line never leads to an offer.
    QTest::newRow("two parts") << QByteArray("3.4\n3.4.9") << int(Offer::None);
    QTest::newRow("empty") << QByteArray() << int(Offer::None);
    // The "\r" spoils the last part, so "3.4.4\r\n" reads as 3.4.0. That is older than 3.4.3, so
    // nothing is offered.
    QTest::newRow("carriage return reads patch 0") << QByteArray("3.4.4\r\n") << int(Offer::None);
    // The length 14 is given so the zero bytes inside the literal stay in the data rather than
    // ending it.
    QTest::newRow("not text") << QByteArray("\x89PNG\r\n\x1a\n\0\0.\x01.\x02", 14) << int(Offer::None);
}

void TestVersionCheck::offers()
{
    QFETCH(QByteArray, file);
    QFETCH(int, offer);
    // A file that fails to parse is passed on to offerFor as it is, and must give None.
    QCOMPARE(int(VersionCheck::offerFor(VersionCheck::parse(file))), offer);
}

void TestVersionCheck::parsedParts()
{
    // The rows of offers depend on this current version of 3.4.3.
    const VersionCheck::Version current = VersionCheck::currentVersion();
    QCOMPARE(current.majorVersion, 3);
    QCOMPARE(current.minorVersion, 4);
    QCOMPARE(current.patch, 3);
    const auto withReturn = VersionCheck::parse("3.5.7\r\n");
    QVERIFY(withReturn);
    QCOMPARE(withReturn->minorVersion, 5);
    QCOMPARE(withReturn->patch, 0);
    // Parts that are not plain digits read as 0: "three" gives major 0 and "+5" gives patch 0. A
    // fourth part does not make parsing fail.
    const auto words = VersionCheck::parse("three.4.+5.6");
    QVERIFY(words);
    QCOMPARE(words->majorVersion, 0);
    QCOMPARE(words->patch, 0);
    QVERIFY(!VersionCheck::parse("3.4"));
}

void TestVersionCheck::addresses()
{
    TestWorkspace workspace;
    // Removing the setting leaves the built-in addresses to be read.
    QSettings().remove("updateVersionFileUrl"_s);
    QCOMPARE(VersionCheck::versionFileUrl().scheme(), "https"_s);
    QVERIFY(VersionCheck::versionFileUrl().host().endsWith("varnex.co.uk"_s));
    QVERIFY(VersionCheck::versionFileUrl().path().endsWith("/UlvoSetupVersion.txt"_s));
    QCOMPARE(VersionCheck::downloadPageUrl().path(), "/your-account/downloads"_s);
    QVERIFY(VersionCheck::isSafeDownloadPage(VersionCheck::downloadPageUrl()));

    // Plain http, file, javascript, an address with no host and a relative path are all refused.
    for (const QString &unsafe : { "http://www.varnex.co.uk/your-account/downloads"_s, "file:///etc/passwd"_s,
             "javascript:alert(1)"_s, "https://"_s, "downloads"_s })
        QVERIFY2(!VersionCheck::isSafeDownloadPage(QUrl(unsafe)), qPrintable(unsafe));
}

void TestVersionCheck::download_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("sendLength");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("version file") << QByteArray("3.4.4\n") << 200 << true << QByteArray("3.4.4\n");
    // A non-200 status still gives its body, unchanged.
    QTest::newRow("error page kept as it came") << QByteArray("Not here") << 404 << true << QByteArray("Not here");
    // An over-size body gives empty data whether or not Content-Length announces it.
    QTest::newRow("huge, announced") << QByteArray(5'000'000, '3') << 200 << true << QByteArray();
    QTest::newRow("huge, unannounced") << QByteArray(5'000'000, '3') << 200 << false << QByteArray();
    // One byte over DefaultSizeLimit is enough to get empty data.
    QTest::newRow("just too big") << QByteArray(FileDownloader::DefaultSizeLimit + 1, '7') << 200 << false
                                  << QByteArray();
}

void TestVersionCheck::download()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(bool, sendLength);
    QFETCH(QByteArray, expected);
    LocalHttpServer server;
    QVERIFY(server.isListening());
    server.setReply(body, status, sendLength);
    FileDownloader downloader(server.url("/UlvoSetupVersion.txt"_s));
    QSignalSpy done(&downloader, &FileDownloader::downloaded);
    // downloaded must fire exactly once, even when the body is refused.
    QVERIFY(done.wait(10000));
    QCOMPARE(done.count(), 1);
    QCOMPARE(downloader.downloadedData(), expected);
    // Exactly one request is made, to the given path.
    QCOMPARE(server.requestedPaths(), QStringList { "/UlvoSetupVersion.txt"_s });
}

void TestVersionCheck::silentServerTimesOut()
{
    LocalHttpServer server;
    server.setSilent();
    // The server never answers, so only the 300 time limit can end the download. It must then
    // report finished with no data, well within the 5-second wait.
    FileDownloader downloader(server.url("/UlvoSetupVersion.txt"_s), nullptr, FileDownloader::DefaultSizeLimit, 300);
    QSignalSpy done(&downloader, &FileDownloader::downloaded);
    QVERIFY(done.wait(5000));
    QVERIFY(downloader.downloadedData().isEmpty());
    QVERIFY(downloader.isFinished());
}

ULVO_TEST_MAIN(TestVersionCheck)
#include "tst_versioncheck.moc"
