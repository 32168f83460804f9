// The logo dialog and the editor's logo button, publishing to a local S3-compatible server: the
// object must be readable by anyone, as a PNG picture, at the address the quote then shows.

#include "app/inifiles.h"
#include "testworkspace.h"
#include "webenginetest.h"

#include "s3rverprocess.h"
#include "scriptedinteraction.h"
#include "windowtest.h"

#include "app/workspace.h"
#include "cloud/cloudstore.h"
#include "cloud/publicaddress.h"
#include "documents/dlgtemplateeditor.h"
#include "documents/logoimagedlg.h"

#include <QImageReader>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPushButton>
#include <QTableWidget>

#include <memory>

using WindowTest::child;

namespace {
// The local server is created with this bucket and key pair, and configureCloud stores the same
// pair, so the program's signed requests carry credentials the server accepts.
const QString Bucket = QStringLiteral("ulvo-test");
const QByteArray AccessKeyId = "ULVOTESTKEY0000002";
const QByteArray SecretKey = "ulvoLogo/Secret+Key=0123456789abcdefABCDEF";

void configureCloud(int port)
{
    QSettings &settings = Utils::Workspace::appSettings();
    settings.setValue("cloudScheme"_s, "http"_s);
    settings.setValue("cloudHost"_s, "127.0.0.1"_s);
    settings.setValue("cloudPort"_s, port);
    settings.setValue("cloudPathStyle"_s, true);
    // The account, key id and secret are joined with commas, passed through the program's own
    // Utils::Cloud::encryptData and kept as Base64 text.
    settings.setValue("cloudSecurityData"_s,
        QString::fromLatin1(Utils::Cloud::encryptData("ulvo.test," + AccessKeyId + ',' + SecretKey).toBase64()));
}

QImage picture(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    return image;
}

// A plain GET without any credentials, as a browser or the mobile app fetches the logo.
QNetworkReply *fetch(QNetworkAccessManager &network, const QString &address)
{
    // The caller owns the reply, and both callers hold it in a unique_ptr. A reply that finished
    // before the spy existed would not signal again, hence the isFinished check. Otherwise the
    // wait lasts up to ten seconds, and an unfinished reply then fails the checks that follow.
    QNetworkReply *reply = network.get(QNetworkRequest(QUrl(address)));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished())
        finished.wait(10000);
    return reply;
}

QString quoteLogoValue(const TestWorkspace &workspace)
{
    // Reads BusinessLogo from quote.ini on disk, the value the generated quote uses.
    return QSettings(workspace.cfgFolder() + "quote.ini"_s, IniFiles::format()).value("BusinessLogo"_s).toString();
}
} // namespace

class TestLogoUpload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void choosesAndShrinksPicture_data();
    void choosesAndShrinksPicture();
    void keepsLogoWhenNothingTaken_data();
    void keepsLogoWhenNothingTaken();
    void publicAddress_data();
    void publicAddress();
    void editorPublishesLogo();
    void failedUploadIsReported();

private:
    // Built once with the bucket and key pair, started in initTestCase, and shared by every test.
    S3rverProcess m_server { Bucket, AccessKeyId, SecretKey };
    std::unique_ptr<TestWorkspace> m_workspace;
    // Supplies the chosen file and the dialog answers and records file requests and messages; it
    // is created afresh for each test.
    std::unique_ptr<ScriptedInteraction> m_script;
    // Source pictures are kept outside the workspace, so a chosen file never already sits in the
    // account's folder.
    QTemporaryDir m_pictures;
};

void TestLogoUpload::initTestCase()
{
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
}

void TestLogoUpload::init()
{
    TestWorkspace::Options options;
    options.defaultCfg = true;
    // Each test gets a fresh workspace with the shipped configuration. The cloud settings point at
    // the server's port, which is known only once the server has started.
    m_workspace = std::make_unique<TestWorkspace>(options);
    QVERIFY(m_workspace->isValid());
    configureCloud(m_server.port());
    // The editor without its preview: the preview has tests of its own.
    Utils::Workspace::appSettings().setValue("wvcheck"_s, true);
    Utils::Workspace::appSettings().setValue("webview"_s, 1);
    m_script = std::make_unique<ScriptedInteraction>();
}

void TestLogoUpload::cleanup()
{
    // Torn down in the reverse order of creation.
    m_script.reset();
    m_workspace.reset();
}

void TestLogoUpload::choosesAndShrinksPicture_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("logo");
    // 600 by 200 halves to 300 by 100, and 200 by 400 halves to 100 by 200, within the same 300 by
    // 200 bound as tst_logoimage.
    QTest::newRow("bmp") << "wide.bmp"_s << QSize(600, 200) << QSize(300, 100);
    QTest::newRow("jpeg") << "tall.jpg"_s << QSize(200, 400) << QSize(100, 200);
}

void TestLogoUpload::choosesAndShrinksPicture()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(QSize, logo);
    const QString source = m_pictures.filePath(name);
    QVERIFY(picture(size).save(source));

    LogoImageDlg dialog;
    m_script->chooseFile(source);
    // One click asks for one file. Taking the picture stores it in Cfg as logo0.png in PNG, shows
    // it in the label at logo size, and remembers the folder it came from under logoDir_s.
    QTest::mouseClick(child<QPushButton>(&dialog, "imagePath_btn"), Qt::LeftButton);

    QCOMPARE(m_script->fileRequests().size(), 1);
    QCOMPARE(m_script->fileRequests().first().caption, "Logo Image File"_s);
    QCOMPARE(m_script->fileRequests().first().filter, "Image Files (*.png *.jpg *.bmp)"_s);
    QVERIFY(m_script->messages().isEmpty());
    const QString stored = m_workspace->cfgFolder() + "logo0.png"_s;
    QCOMPARE(QImageReader(stored).format(), QByteArray("png"));
    QCOMPARE(QImage(stored).size(), logo);
    QCOMPARE(child<QLabel>(&dialog, "image_lbl")->pixmap(Qt::ReturnByValue).size(), logo);
    QCOMPARE(Utils::Workspace::appSettings().value("logoDir_s"_s).toString(), m_pictures.path());
}

void TestLogoUpload::keepsLogoWhenNothingTaken_data()
{
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("chooser cancelled") << true;
    QTest::newRow("not a picture") << false;
}

void TestLogoUpload::keepsLogoWhenNothingTaken()
{
    QFETCH(bool, cancelled);
    const QString stored = m_workspace->cfgFolder() + "logo0.png"_s;
    // An existing 50 by 40 logo and an earlier folder are set up first; the stored logo must still
    // be 50 by 40 afterwards.
    QVERIFY(picture(QSize(50, 40)).save(stored));
    Utils::Workspace::appSettings().setValue("logoDir_s"_s, "/pictures/earlier"_s);
    const QString notPicture = m_pictures.filePath("letter.png"_s);
    QFile file(notPicture);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Dear customer");
    file.close();

    LogoImageDlg dialog;
    QCOMPARE(child<QLabel>(&dialog, "image_lbl")->pixmap(Qt::ReturnByValue).size(), QSize(50, 40));
    // An empty path answers the chooser as cancelled; otherwise the chooser returns a text file
    // named .png.
    m_script->chooseFile(cancelled ? QString() : notPicture);
    QTest::mouseClick(child<QPushButton>(&dialog, "imagePath_btn"), Qt::LeftButton);
    // The chooser opens in the folder remembered under logoDir_s.
    QCOMPARE(m_script->fileRequests().first().directory, "/pictures/earlier"_s);

    QCOMPARE(QImage(stored).size(), QSize(50, 40));
    // A cancel shows nothing and keeps the remembered folder; a file that is not a picture gives a
    // message naming it.
    if (cancelled) {
        QVERIFY(m_script->messages().isEmpty());
        QCOMPARE(Utils::Workspace::appSettings().value("logoDir_s"_s).toString(), "/pictures/earlier"_s);
    } else {
        QCOMPARE(m_script->lastMessage().title, "Ulvo"_s);
        QCOMPARE(m_script->lastMessage().text, "Invalid image file "_s + notPicture);
    }
}

void TestLogoUpload::publicAddress_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("pathStyle");
    QTest::addColumn<QString>("address");

    // Virtual-hosted puts the bucket in front of the host name and, with port -1, leaves the port
    // out. Path-style puts the bucket after the host and port. In both, the '@' in the key is
    // written as %40.
    QTest::newRow("virtual-hosted") << "https"_s
                                    << "s3.amazonaws.com"_s << -1 << false
                                    << "https://ulvo-test.s3.amazonaws.com/shop%40example.com/logo0.png"_s;
    QTest::newRow("path-style") << "http"_s
                                << "127.0.0.1"_s << 4568 << true
                                << "http://127.0.0.1:4568/ulvo-test/shop%40example.com/logo0.png"_s;
}

void TestLogoUpload::publicAddress()
{
    QFETCH(QString, scheme);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(bool, pathStyle);
    QFETCH(QString, address);
    CloudEndpoint endpoint;
    endpoint.scheme = scheme;
    endpoint.host = host;
    endpoint.port = port;
    endpoint.pathStyle = pathStyle;
    QCOMPARE(Utils::Cloud::publicObjectUrl(endpoint, Bucket, "shop@example.com/logo0.png"_s), address);
}

void TestLogoUpload::editorPublishesLogo()
{
    const QString source = m_pictures.filePath("shop.bmp"_s);
    QVERIFY(picture(QSize(900, 300)).save(source));

    DlgTemplateEditor editor;
    // Shown on the worksheet: the logo still goes to the quote.
    child<QTabWidget>(&editor, "tabWidget")->setCurrentIndex(1);
    // Only the logo dialog is handled, by choosing the file and accepting; any other dialog is
    // rejected.
    m_script->handleDialog([this, source](QObject *object) {
        auto *dialog = qobject_cast<LogoImageDlg *>(object);
        if (!dialog)
            return int(QDialog::Rejected);
        m_script->chooseFile(source);
        QTest::mouseClick(child<QPushButton>(dialog, "imagePath_btn"), Qt::LeftButton);
        return int(QDialog::Accepted);
    });
    QTest::mouseClick(child<QPushButton>(&editor, "logoBtn"), Qt::LeftButton);
    QVERIFY2(m_script->messages().isEmpty(), qPrintable(m_script->messageTexts().join("\n"_s)));

    // The path-style address of publicAddress, built on the running server's port, with the
    // workspace's account in the key and its '@' written as %40.
    const QString address = "http://127.0.0.1:%1/ulvo-test/retailer%40example.com/logo0.png"_s.arg(m_server.port());
    QCOMPARE(quoteLogoValue(*m_workspace), address);
    // After publishing, the editor shows the quote even though the worksheet was open. The
    // preview's img tag carries the new address, and job.ini keeps no logo.
    QCOMPARE(editor.currentDocument(), Documents::Document::Quote);
    QVERIFY(editor.previewHtml().contains("<img src=\""_s + address + "\""_s));
    QCOMPARE(QSettings(m_workspace->cfgFolder() + "job.ini"_s, IniFiles::format()).value("BusinessLogo"_s).toString(),
        QString());

    // Anyone can read it, as a PNG picture.
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(fetch(network, address));
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QCOMPARE(reply->header(QNetworkRequest::ContentTypeHeader).toString(), "image/png"_s);
    QFile logo(m_workspace->cfgFolder() + "logo0.png"_s);
    QVERIFY(logo.open(QIODevice::ReadOnly));
    const QByteArray body = reply->readAll();
    // The body matches the local logo0.png byte for byte, the 300 by 100 fit of the 900 by 300
    // source.
    QCOMPARE(body, logo.readAll());
    QCOMPARE(QImage::fromData(body).size(), QSize(300, 100));

    // The server refuses such a read of an object put without public read access.
    QString error;
    // With the last argument false the object goes up without public read access. The same
    // unsigned GET then gets 403, so the 200 above comes from the logo's public access and not
    // from a server that lets every read through.
    QVERIFY(Utils::Cloud::uploadFile(logo.fileName(), "private.png"_s, &error, false));
    std::unique_ptr<QNetworkReply> refused(fetch(network, QString(address).replace("logo0"_s, "private"_s)));
    QCOMPARE(refused->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 403);
}

void TestLogoUpload::failedUploadIsReported()
{
    // Nothing listens there.
    Utils::Workspace::appSettings().setValue("cloudPort"_s, 1);
    const QString source = m_pictures.filePath("shop.png"_s);
    QVERIFY(picture(QSize(200, 100)).save(source));

    DlgTemplateEditor editor;
    // Unlike in editorPublishesLogo, this handler does not check which dialog it was given.
    m_script->handleDialog([this, source](QObject *object) {
        m_script->chooseFile(source);
        QTest::mouseClick(child<QPushButton>(qobject_cast<QWidget *>(object), "imagePath_btn"), Qt::LeftButton);
        return int(QDialog::Accepted);
    });
    QTest::mouseClick(child<QPushButton>(&editor, "logoBtn"), Qt::LeftButton);

    QCOMPARE(m_script->messages().size(), 1);
    QCOMPARE(m_script->lastMessage().title, "Ulvo"_s);
    // Exactly one message, and its text begins with both failure lines.
    QVERIFY2(m_script->lastMessage().text.startsWith("Failed to upload Logo\nUpload Failed "_s),
        qPrintable(m_script->lastMessage().text));
    // The field points at the logo all the same.
    QCOMPARE(quoteLogoValue(*m_workspace), "http://127.0.0.1:1/ulvo-test/retailer%40example.com/logo0.png"_s);
    // The local logo is kept as well; 200 by 100 already fits the bound, so it stays that size.
    QCOMPARE(QImage(m_workspace->cfgFolder() + "logo0.png"_s).size(), QSize(200, 100));
}

ULVO_WEBENGINE_TEST_MAIN(TestLogoUpload)
#include "tst_logoupload.moc"
