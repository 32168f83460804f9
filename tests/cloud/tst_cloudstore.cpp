// The cloud data store against a local S3-compatible server that checks every request's
// query-string signature and expiry, plus two small servers of our own: one that never answers
// and one that is slow but keeps the transfer moving.

#include "testmain.h"
#include "testworkspace.h"

#include "s3rverprocess.h"

#include "app/logrotate.h"
#include "app/workspace.h"
#include "cloud/cloudstore.h"
#include "cloud/qamazonconnection.h"

#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QSslKey>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace {
const QString Bucket = QStringLiteral("ulvo-test");
const QByteArray AccessKeyId = "ULVOTESTKEY0000001";
const QByteArray SecretKey = "ulvoTest/Secret+Key=0123456789abcdefABCDEF";
const QString Account = QStringLiteral("retailer@example.com");

// The security text an installation provides: the bucket is written with "." where the
// program uses "-".
QString securityText(const QByteArray &secret = SecretKey)
{
    // Joins three comma-separated fields (bucket, key id, secret), encrypts them with
    // Utils::Cloud::encryptData and stores the cipher as Base64 text. Passing another secret
    // yields a text the store reads without complaint but whose signatures the server rejects,
    // which the "wrong secret" rows rely on.
    return QString::fromLatin1(Utils::Cloud::encryptData("ulvo.test," + AccessKeyId + ',' + secret).toBase64());
}

void configureCloud(int port, int timeoutMs = 5000, const QString &security = securityText())
{
    QSettings &settings = Utils::Workspace::appSettings();
    settings.setValue(QStringLiteral("cloudScheme"), QStringLiteral("http"));
    settings.setValue(QStringLiteral("cloudHost"), QStringLiteral("127.0.0.1"));
    settings.setValue(QStringLiteral("cloudPort"), port);
    settings.setValue(QStringLiteral("cloudPathStyle"), true);
    settings.setValue(QStringLiteral("timeout"), timeoutMs);
    settings.setValue(QStringLiteral("cloudSecurityData"), security);
}

// Clocks that date requests: far enough back that the server finds them expired, or right for
// the first request and expired after it.
qint64 expiredClock()
{
    // 1000 * 1000 ms dates each request about 16.7 minutes back, far enough that the server
    // refuses it as expired.
    return QDateTime::currentMSecsSinceEpoch() - 1000 * 1000;
}
// Right for the first s_validRequests requests, expired after them.
int s_clockCalls = 0;
// Tests reset s_clockCalls to 0 and set s_validRequests before installing
// expiresAfterSomeRequests, because both are global and outlive a test.
int s_validRequests = 1;
qint64 expiresAfterSomeRequests()
{
    // The post-increment counts each call. With s_validRequests = 2, calls 0 and 1 get the current
    // time and call 2 onwards gets expiredClock(). The count only matches requests if the
    // connection asks the clock once per request.
    return s_clockCalls++ < s_validRequests ? QDateTime::currentMSecsSinceEpoch() : expiredClock();
}

// Accepts connections and never answers. It takes in no more than a byte of what it is sent,
// or (swallowing) everything.
class SilentServer : public QTcpServer
{
public:
    // Listens on any free localhost port, which tests read through serverPort() after checking
    // isListening().
    explicit SilentServer(bool swallowing = false)
        : m_swallowing(swallowing)
    {
        listen(QHostAddress::LocalHost);
    }
    // Grows only in swallowing mode, where every byte that arrives is read and counted.
    qint64 received() const { return m_received; }

protected:
    // Each socket is a child of the server, so it lives until the server is destroyed, and nothing
    // is ever written to it. Without swallowing, nothing reads from the socket and a one-byte read
    // buffer stops Qt from draining the system buffers, so a large upload soon cannot be sent.
    // With swallowing, everything is drained and counted, so the client finishes sending its body
    // and then waits for a reply that never comes.
    void incomingConnection(qintptr handle) override
    {
        auto *socket = new QTcpSocket(this);
        if (m_swallowing)
            connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { m_received += socket->readAll().size(); });
        else
            socket->setReadBufferSize(1);
        socket->setSocketDescriptor(handle);
    }

private:
    bool m_swallowing;
    qint64 m_received = 0;
};

// Splits on '\n' and trims, which drops the '\r' of CRLF lines. The header name is lowercased
// before comparing, so callers must pass name in lowercase. The first match wins. A missing header
// gives an empty array, which toLongLong() turns into 0, so a request without Content-Length
// counts as having no body.
QByteArray headerValue(const QByteArray &head, const QByteArray &name)
{
    for (const QByteArray &line : head.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name)
            return line.mid(colon + 1).trimmed();
    }
    return QByteArray();
}

// Stands between the client and the test server and answers with one fault: a redirect of
// the kind S3 sends for a bucket in another region, a body cut short (chunked, with the
// object's Content-Length kept, or with a Content-Length that is too small), or a listing cut
// in the middle of its XML. Everything else is passed on.
class FaultProxy : public QTcpServer
{
public:
    // Both redirect kinds answer without contacting the server; the other three forward the
    // request and alter only the reply they name.
    enum Fault { MovedPermanently, TemporaryRedirect, ChunkedShort, ShortLength, BrokenListing };

    // Requests are forwarded to upstreamPort, the test server's port, one connection per request.
    FaultProxy(int upstreamPort, Fault fault)
        : m_upstreamPort(upstreamPort)
        , m_fault(fault)
    {
        listen(QHostAddress::LocalHost);
    }

protected:
    // A request can arrive in several readyRead calls, so the bytes gathered for this connection
    // live in a shared array that the lambda holds. It answers only once the header and
    // Content-Length body bytes are in. For example, the blank line ends at 200 and the length is
    // 3, so it needs 207 bytes. Then it writes one reply and closes, so each connection carries
    // exactly one request.
    void incomingConnection(qintptr handle) override
    {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(handle);
        auto request = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, request]() {
            *request += socket->readAll();
            const int end = request->indexOf("\r\n\r\n");
            if (end < 0 || request->size() < end + 4 + headerValue(request->left(end), "content-length").toLongLong())
                return;
            socket->write(answer(*request));
            // disconnectFromHost lets Qt finish writing the pending reply before the socket
            // closes.
            socket->disconnectFromHost();
        });
    }

private:
    // Adds a Content-Length for the body unless the headers already carry one, as they do for a
    // HEAD reply. Every reply says Connection: close. For HEAD the body is left out while its
    // length stays. Each header in headers must already end in CRLF.
    static QByteArray response(const QByteArray &status, QByteArray headers, const QByteArray &body, bool head)
    {
        if (!headers.contains("Content-Length"))
            headers += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        return "HTTP/1.1 " + status + "\r\n" + headers + "Connection: close\r\n\r\n" + (head ? QByteArray() : body);
    }

    // Works synchronously inside the readyRead handler, blocking for up to 5 s per wait. That is
    // harmless here, because the client has already sent its whole request. A target containing
    // list-type=2 marks a bucket listing.
    QByteArray answer(const QByteArray &request) const
    {
        const QList<QByteArray> requestLine = request.left(request.indexOf("\r\n")).split(' ');
        const bool head = requestLine.value(0) == "HEAD";
        const bool listing = requestLine.value(1).contains("list-type=2");
        if (m_fault == MovedPermanently || m_fault == TemporaryRedirect) {
            // The XML error document and the x-amz-bucket-region header are all the store gets to
            // work out where the bucket lives. For 307, a Location with the original target is
            // added as well.
            const QByteArray endpoint = "ulvo-test.s3.eu-west-1.amazonaws.com";
            const QByteArray document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>"
                + QByteArray(m_fault == MovedPermanently ? "PermanentRedirect" : "TemporaryRedirect")
                + "</Code><Message>Please re-send this request to the specified temporary endpoint.</Message>"
                  "<Endpoint>"
                + endpoint + "</Endpoint><Bucket>ulvo-test</Bucket></Error>";
            QByteArray headers = "Content-Type: application/xml\r\nx-amz-bucket-region: eu-west-1\r\n";
            if (m_fault == TemporaryRedirect)
                headers += "Location: https://" + endpoint + requestLine.value(1) + "\r\n";
            // A HEAD request gets the same status and headers without the document, which is why
            // the "301 modification time" row expects the region and no endpoint.
            return response(m_fault == MovedPermanently ? "301 Moved Permanently" : "307 Temporary Redirect", headers,
                document, head);
        }

        // Passed on to the server, which closes the connection after its answer.
        QTcpSocket upstream;
        upstream.connectToHost(QHostAddress::LocalHost, quint16(m_upstreamPort));
        // If the server cannot be reached within 5 s, an empty 502 is sent instead.
        if (!upstream.waitForConnected(5000))
            return response("502 Bad Gateway", QByteArray(), QByteArray(), head);
        QByteArray forwarded = request;
        // Turns a "Connection: Keep-Alive" header into "Connection: close", so the server closes
        // after answering and the read loop below ends. Only that exact spelling is replaced.
        forwarded.replace("Keep-Alive", "close");
        upstream.write(forwarded);
        QByteArray reply;
        // Reads while the connection stays open and data keeps arriving within 5 s. The readAll
        // after the loop picks up whatever came in with the close.
        while (upstream.state() == QAbstractSocket::ConnectedState && upstream.waitForReadyRead(5000))
            reply += upstream.readAll();
        reply += upstream.readAll();
        const int end = reply.indexOf("\r\n\r\n");
        // mid(9) skips "HTTP/1.1 ", leaving for example "200 OK".
        const QByteArray status = reply.left(reply.indexOf("\r\n")).mid(9);
        QByteArray headers;
        // Skips the status line and drops the framing headers, because the proxy frames the body
        // again itself. trimmed() removes the '\r' before CRLF is added back.
        for (const QByteArray &line : reply.left(end).split('\n').mid(1)) {
            const QByteArray name = line.left(line.indexOf(':')).toLower();
            if (name != "content-length" && name != "transfer-encoding" && name != "connection")
                headers += line.trimmed() + "\r\n";
        }
        QByteArray body = reply.mid(end + 4);
        // Each chunk is a hex size line, CRLF, the data and CRLF. For
        // "a\r\n0123456789\r\n0\r\n\r\n", the size is 10 with lineEnd 1, the data is taken from 3,
        // and the next chunk starts at 1 + 2 + 10 + 2 = 15, where size 0 ends the loop.
        if (headerValue(reply.left(end), "transfer-encoding") == "chunked") {
            QByteArray plain;
            for (int at = 0;;) {
                const int lineEnd = body.indexOf("\r\n", at);
                const int size = body.mid(at, lineEnd - at).toInt(nullptr, 16);
                if (size <= 0)
                    break;
                plain += body.mid(lineEnd + 2, size);
                at = lineEnd + 2 + size + 2;
            }
            body = plain;
        }
        if (head)
            headers += "Content-Length: " + headerValue(reply.left(end), "content-length") + "\r\n";
        // Only a successful GET of an object is altered by the body faults; listings, HEAD
        // requests and error replies pass through.
        const bool object = !head && !listing && status.startsWith('2') && requestLine.value(0) == "GET";
        // Announces the full Content-Length and chunked encoding together, then sends one chunk
        // with half the data and a proper terminating chunk. The transfer therefore ends cleanly
        // short: for the 100000-byte object, 50000 bytes come in a chunk sized c350.
        if (object && m_fault == ChunkedShort) {
            const QByteArray half = body.left(body.size() / 2);
            return "HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " + QByteArray::number(body.size())
                + "\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n" + QByteArray::number(half.size(), 16)
                + "\r\n" + half + "\r\n0\r\n\r\n";
        }
        // With ShortLength, response() sets Content-Length to the halved size, so the reply is
        // well formed, just short. With BrokenListing, the listing XML stops in the middle.
        if ((object && m_fault == ShortLength) || (listing && m_fault == BrokenListing))
            body = body.left(body.size() / 2);
        return response(status, headers, body, head);
    }

    int m_upstreamPort;
    Fault m_fault;
};

// An HTTP server that reads uploads and sends downloads in small steps with pauses between
// them, so a transfer takes several time-out periods while never standing still for one.
class SlowServer : public QTcpServer
{
public:
    // Amount read or sent per timer tick. In slowTransferKeepsGoing, 48 steps make 12 MiB, moved
    // in 48 ticks of 40 ms, roughly 1.9 s against a 1000 ms time-out.
    static constexpr int Step = 256 * 1024;
    static constexpr int PauseMs = 40;

    // downloadSize is the number of 'x' bytes sent back for any GET.
    explicit SlowServer(int downloadSize)
        : m_downloadSize(downloadSize)
    {
        connect(this, &QTcpServer::newConnection, this, [this]() {
            // Takes every queued connection, since one newConnection signal can stand for several.
            while (QTcpSocket *socket = nextPendingConnection())
                serve(socket);
        });
        listen(QHostAddress::LocalHost);
    }

    qint64 received() const { return m_received; }

private:
    // Per-connection state lives in shared values copied into the timer lambda. remaining is -1
    // while the request header is awaited and otherwise counts upload bytes still expected. toSend
    // counts download bytes left. The timer is a child of the socket and the lambda's context is
    // the socket, so both end with it.
    void serve(QTcpSocket *socket)
    {
        // Qt only takes more from the system when its own buffer has room: reading one step at
        // a time throttles the client.
        socket->setReadBufferSize(Step);
        // Shrinking the system receive buffer too makes the client feel the throttle sooner.
        socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, Step);
        auto *timer = new QTimer(socket);
        auto header = std::make_shared<QByteArray>();
        auto remaining = std::make_shared<qint64>(-1);
        auto toSend = std::make_shared<int>(0);
        connect(timer, &QTimer::timeout, socket, [=]() {
            if (*remaining < 0) {
                *header += socket->read(Step);
                const int end = header->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                const QByteArray head = header->left(end).toLower();
                const int at = head.indexOf("content-length:");
                const qint64 length
                    = at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
                *remaining = length - (header->size() - end - 4);
                m_received += header->size() - end - 4;
                // The header was lowercased, hence "get ". A GET gets its response header at once,
                // and the branch below sends the first step on the same tick.
                if (head.startsWith("get ")) {
                    *toSend = m_downloadSize;
                    socket->write(
                        "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(m_downloadSize) + "\r\n\r\n");
                }
            } else if (*remaining > 0) {
                // One step of upload body per tick, counted into m_received, which
                // slowTransferKeepsGoing compares with the size sent.
                const QByteArray part = socket->read(Step);
                *remaining -= part.size();
                m_received += part.size();
            }
            // An upload is answered with an empty 200 only once its whole body has been read. A
            // download instead goes out one step per tick until toSend reaches 0.
            if (*remaining == 0 && *toSend == 0) {
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
                *remaining = -2;
            } else if (*toSend > 0) {
                const int size = qMin(*toSend, Step);
                socket->write(QByteArray(size, 'x'));
                *toSend -= size;
                if (*toSend == 0)
                    *remaining = -2;
            }
        });
        timer->start(PauseMs);
    }

    int m_downloadSize;
    qint64 m_received = 0;
};
// A device that takes a number of bytes and then fails, like a full disk.
class FailDevice : public QIODevice
{
public:
    // Opened at construction, so it can be written to at once.
    explicit FailDevice(qint64 limit)
        : m_limit(limit)
    {
        open(QIODevice::WriteOnly);
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    // Each write is accepted whole while the running total stays within m_limit, and refused
    // whole, with the error string set, once it would pass it. A write that reaches exactly
    // m_limit is still accepted. In readIntoFile, the 1 MiB limit is passed partway through a
    // download of just over 3 MiB.
    qint64 writeData(const char *, qint64 size) override
    {
        if (m_written + size > m_limit) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        m_written += size;
        return size;
    }

private:
    qint64 m_limit;
    qint64 m_written = 0;
};

// Speaks TLS with a self-signed certificate, as a server in the way of the real one might.
class SelfSignedServer : public QTcpServer
{
public:
    // Takes the certificate and key that certificateNotTrusted makes with the openssl tool.
    SelfSignedServer(const QSslCertificate &certificate, const QSslKey &key)
        : m_certificate(certificate)
        , m_key(key)
    {
        listen(QHostAddress::LocalHost);
    }

protected:
    // Every connection starts a server-side TLS handshake with the self-signed certificate.
    // Nothing is served after it, and the client is expected to give up during the handshake.
    void incomingConnection(qintptr handle) override
    {
        auto *socket = new QSslSocket(this);
        socket->setSocketDescriptor(handle);
        socket->setLocalCertificate(m_certificate);
        socket->setPrivateKey(m_key);
        socket->startServerEncryption();
    }

private:
    QSslCertificate m_certificate;
    QSslKey m_key;
};
} // namespace

// One test server runs for the whole test case. init gives each test a fresh workspace configured
// for that server, and cleanup undoes the global clock and proxy that a test may have changed,
// even when the test stopped early on a failed check.
class TestCloudStore : public QObject
{
    Q_OBJECT
public:
    // The server is given the bucket and both keys, and checks every request's signature against
    // them.
    TestCloudStore()
        : m_server(Bucket, AccessKeyId, SecretKey)
    { }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void uploadAndRead();
    void picturesCarryTheirType();
    void encryptedRecords();
    void listingOverSeveralPages();
    void listingThatFails();
    void keysRoundTrip_data();
    void keysRoundTrip();
    void signatureVersion4Checked_data();
    void signatureVersion4Checked();
    void faultsFail_data();
    void faultsFail();
    void readOtherAccount();
    void readIntoFile();
    void deleteFile();
    void deleteFolderStopsAtFirstFailure();
    void missingObject();
    void expiredRequest();
    void accountMissing();
    void invalidSecurityData();
    void virtualHostedAddressing();
    void serverStopped();
    void serverNeverAnswers();
    void uploadStalledAfterBody();
    void slowTransferKeepsGoing();
    void certificateNotTrusted();
    void noSecretsInLog();

private:
    // A connection that bypasses Utils::Cloud, always with the right secret and the path-style
    // endpoint of m_server. Keys passed to it need the account prefix, as in Account + "/v4.txt".
    std::unique_ptr<QAmazonConnection> direct() const;
    // Creates many small objects quickly, over one connection that sends each request whole.
    bool putMany(const QStringList &keys);

    S3rverProcess m_server;
    std::unique_ptr<TestWorkspace> m_workspace;
};

// If the server cannot start, the message from start() explains why, and QtTest runs no test
// function after initTestCase fails.
void TestCloudStore::initTestCase()
{
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
}

void TestCloudStore::init()
{
    m_workspace = std::make_unique<TestWorkspace>();
    QVERIFY(m_workspace->isValid());
    configureCloud(m_server.port());
}

// Resetting the clock here matters because a test that fails between setClock and its own reset
// would otherwise leave every later request expired.
void TestCloudStore::cleanup()
{
    QAmazonConnection::setClock(nullptr);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    m_workspace.reset();
}

std::unique_ptr<QAmazonConnection> TestCloudStore::direct() const
{
    CloudEndpoint endpoint;
    endpoint.scheme = QStringLiteral("http");
    endpoint.host = QStringLiteral("127.0.0.1");
    endpoint.port = m_server.port();
    endpoint.pathStyle = true;
    return std::make_unique<QAmazonConnection>(AccessKeyId, SecretKey, endpoint, 5000);
}

// The connection only signs URLs here. The requests themselves go as raw HTTP over one socket,
// strictly one after another: each waits for a full header and Content-Length body before the next
// is written. It returns false on a failed connect, on any 5 s silence, or on a status other than
// 200.
bool TestCloudStore::putMany(const QStringList &keys)
{
    auto connection = direct();
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(m_server.port()));
    if (!socket.waitForConnected(5000))
        return false;
    // Disables Nagle's delay, so each small request goes out at once instead of waiting for the
    // previous reply to be acknowledged.
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    for (const QString &key : keys) {
        CloudParameters parameters;
        parameters.insert(QStringLiteral("verb"), QStringLiteral("PUT"));
        parameters.insert(QStringLiteral("bucket"), Bucket);
        parameters.insert(QStringLiteral("filename"), key);
        const QUrl url = connection->createRequest(parameters).url();
        // Removing scheme and authority leaves the path and signed query for the request line, and
        // the one-byte body "x" matches Content-Length: 1.
        socket.write("PUT " + url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority)
            + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1\r\n\r\nx");
        QByteArray response;
        while (!response.contains("\r\n\r\n")) {
            if (!socket.waitForReadyRead(5000))
                return false;
            response += socket.readAll();
        }
        if (!response.startsWith("HTTP/1.1 200"))
            return false;
        const QByteArray head = response.left(response.indexOf("\r\n\r\n")).toLower();
        const int at = head.indexOf("content-length:");
        const int length = at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toInt();
        // head is a lowercased copy of the same length as the header, so this counts the body
        // bytes already read with the header.
        qint64 body = response.size() - head.size() - 4;
        while (body < length) {
            if (!socket.waitForReadyRead(5000))
                return false;
            body += socket.readAll().size();
        }
    }
    return true;
}

// Times are checked within a minute either way, which allows for clock differences between the
// client and the server's Last-Modified.
void TestCloudStore::uploadAndRead()
{
    QString error;
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-60);
    QVERIFY2(Utils::Cloud::uploadData("first version", QStringLiteral("notes/a.txt"), &error), qPrintable(error));
    QVERIFY(error.isEmpty());

    const QString local = m_workspace->writeFile(QStringLiteral("Cfg/V3UlvoData.zip"), QByteArray(300000, 'z'));
    QVERIFY2(Utils::Cloud::uploadFile(
                 local, QStringLiteral("V3UlvoData.zip"), &error, false, QStringLiteral("kind=catalogue")),
        qPrintable(error));

    QByteArray data;
    QDateTime modified;
    QCOMPARE(Utils::Cloud::readCloudFile(QStringLiteral("notes/a.txt"), &data, &error, &modified), 0);
    QCOMPARE(data, QByteArray("first version"));
    // The time reported with the read must match what cloudFileModified reports below.
    QVERIFY(modified >= before && modified <= QDateTime::currentDateTimeUtc().addSecs(60));

    QCOMPARE(Utils::Cloud::readCloudFile(QStringLiteral("V3UlvoData.zip"), &data, &error), 0);
    QCOMPARE(data, QByteArray(300000, 'z'));

    QDateTime checked;
    QVERIFY2(Utils::Cloud::cloudFileModified(QStringLiteral("notes/a.txt"), &error, &checked), qPrintable(error));
    QCOMPARE(checked, modified);
    QVERIFY(Utils::Cloud::cloudFileModified(QStringLiteral("no such object"), &error));

    // The objects live in the account's space.
    auto connection = direct();
    // Shows that "notes/a.txt" is stored under Account + "/notes/a.txt".
    QVERIFY(connection->getLastModified(Bucket, Account + QStringLiteral("/notes/a.txt")).isValid());

    // A new upload replaces the object.
    QVERIFY(Utils::Cloud::uploadData("second version", QStringLiteral("notes/a.txt"), &error));
    QCOMPARE(Utils::Cloud::readCloudFile(QStringLiteral("notes/a.txt"), &data, &error), 0);
    QCOMPARE(data, QByteArray("second version"));
}

void TestCloudStore::picturesCarryTheirType()
{
    QString error;
    const QString png = m_workspace->writeFile(QStringLiteral("Cfg/logo0.png"), "\x89PNG....");
    const QString jpg = m_workspace->writeFile(QStringLiteral("Cfg/photo.jpg"), "\xff\xd8\xff....");
    // The last argument is true for both uploads, yet only the .png object comes back as
    // image/png; the .jpg one must not come back with any image/ type.
    QVERIFY2(Utils::Cloud::uploadFile(png, QStringLiteral("logo0.png"), &error, true), qPrintable(error));
    QVERIFY2(Utils::Cloud::uploadFile(jpg, QStringLiteral("photo.jpg"), &error, true), qPrintable(error));

    auto connection = direct();
    QNetworkReply *reply = connection->getObject(Bucket, Account + QStringLiteral("/logo0.png"));
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(reply->header(QNetworkRequest::ContentTypeHeader).toString(), QStringLiteral("image/png"));
    reply = connection->getObject(Bucket, Account + QStringLiteral("/photo.jpg"));
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QVERIFY(!reply->header(QNetworkRequest::ContentTypeHeader).toString().startsWith(QLatin1String("image/")));

    // A local file that cannot be read is reported, and nothing is sent.
    QVERIFY(!Utils::Cloud::uploadFile(
        m_workspace->path() + QStringLiteral("/missing.png"), QStringLiteral("m.png"), &error, false));
    // The failure names the local file, after the "Upload Failed " prefix every upload error here
    // carries.
    QVERIFY(error.startsWith(QLatin1String("Upload Failed ")));
    QVERIFY(error.contains(QLatin1String("missing.png")));
}

// The encrypted round trip must give back the exact plain text.
void TestCloudStore::encryptedRecords()
{
    QString error;
    QVERIFY2(Utils::Cloud::uploadEncrypted("3:Front desk:1700000000000", QStringLiteral("uids/u1"), &error),
        qPrintable(error));
    QByteArray plain;
    QCOMPARE(Utils::Cloud::readEncryptedCloudFile(QStringLiteral("uids/u1"), &plain, &error), 0);
    QCOMPARE(plain, QByteArray("3:Front desk:1700000000000"));

    // Stored as Base64 text of the cipher bytes.
    QByteArray stored;
    QCOMPARE(Utils::Cloud::readCloudFile(QStringLiteral("uids/u1"), &stored, &error), 0);
    QByteArray check;
    // The stored object must decode from Base64 to a cipher that decryptData accepts.
    QVERIFY(Utils::Cloud::decryptData(QByteArray::fromBase64(stored), &check, &error));

    QVERIFY(Utils::Cloud::uploadData("not enciphered", QStringLiteral("uids/u2"), &error));
    // Plain text read as encrypted fails with -1 and the store's decrypt message, spelled as the
    // store spells it.
    QCOMPARE(Utils::Cloud::readEncryptedCloudFile(QStringLiteral("uids/u2"), &plain, &error), -1);
    QVERIFY2(error.startsWith(QLatin1String("Security file decrype failure: ")), qPrintable(error));

    // A missing object returns the network error code itself rather than -1.
    QCOMPARE(Utils::Cloud::readEncryptedCloudFile(QStringLiteral("uids/none"), &plain, &error),
        int(QNetworkReply::ContentNotFoundError));
}

void TestCloudStore::listingOverSeveralPages()
{
    auto connection = direct();
    const QString folder = Account + QStringLiteral("/many/");
    QStringList expected;
    // 1005 keys need two listing pages; listingThatFails shows a page holds 1000. The four-digit
    // zero padding makes the server's lexical order equal the order of expected.
    for (int i = 0; i < 1005; ++i)
        expected.append(folder + QStringLiteral("k%1").arg(i, 4, 10, QLatin1Char('0')));
    QVERIFY(putMany(expected));
    // Neither a key below "many/deeper/" nor the sibling "manyx" may show up: the listing holds
    // only the direct contents of "many/".
    QVERIFY(connection->putObject(folder + QStringLiteral("deeper/x"), Bucket, "x", false));
    QVERIFY(connection->putObject(Account + QStringLiteral("/manyx"), Bucket, "x", false));

    QString error;
    const QStringList keys = Utils::Cloud::cloudFileList(QStringLiteral("many"), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(keys.size(), expected.size());
    QCOMPARE(keys, expected);

    QVERIFY(Utils::Cloud::cloudFileList(QStringLiteral("nothing here"), &error).isEmpty());
    QVERIFY(error.isEmpty());
}

void TestCloudStore::listingThatFails()
{
    auto connection = direct();
    const QString folder = Account + QStringLiteral("/pages/");
    QStringList keys;
    // 1001 keys make one full page of 1000 and a second page holding one key.
    for (int i = 0; i < 1001; ++i)
        keys.append(folder + QString::number(10000 + i));
    QVERIFY(putMany(keys));

    // The second page is refused: the keys of the first stay, with the error.
    s_clockCalls = 0;
    // One valid request lets the first page through and dates the request for the second page as
    // expired.
    s_validRequests = 1;
    QAmazonConnection::setClock(&expiresAfterSomeRequests);
    keys = connection->getCloudDirContents(Bucket, folder);
    QCOMPARE(keys.size(), 1000);
    QVERIFY2(connection->lastError().endsWith(QLatin1String("server replied: Forbidden")),
        qPrintable(connection->lastError()));
    QCOMPARE(connection->lastErrorCode(), int(QNetworkReply::ContentAccessDenied));

    // The first page is refused: nothing, and the error without the signed address.
    QAmazonConnection::setClock(&expiredClock);
    keys = connection->getCloudDirContents(Bucket, folder);
    QVERIFY(keys.isEmpty());
    QVERIFY(!connection->lastError().contains(QLatin1String("Signature")));
    QVERIFY(!connection->lastError().contains(QLatin1String("127.0.0.1")));

    QString error;
    QVERIFY(Utils::Cloud::cloudFileList(QStringLiteral("pages"), &error).isEmpty());
    QVERIFY2(error.contains(QLatin1String("Forbidden")), qPrintable(error));
}

void TestCloudStore::keysRoundTrip_data()
{
    QTest::addColumn<QString>("signature");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("name");
    // Seven cases times two signature versions make 14 rows, named for example "v4 plus and
    // percent". They cover blanks, '+', '%', '?', '#', letters outside ASCII and unusual account
    // names.
    const QList<QPair<const char *, QPair<QString, QString>>> cases {
        { "plain", { Account, QStringLiteral("docs/a.txt") } },
        { "blank", { Account, QStringLiteral("docs/Band 2 price list.csv") } },
        { "plus and percent", { Account, QStringLiteral("docs/a+b 100%.csv") } },
        { "query and fragment", { Account, QStringLiteral("docs/what?#1.txt") } },
        { "letters outside ASCII", { Account, QStringLiteral("docs/Stra\u00dfe \u00e9t\u00e9.csv") } },
        { "account with plus", { QStringLiteral("john+shop@example.com"), QStringLiteral("docs/a.txt") } },
        { "account outside ASCII",
            { QStringLiteral("j\u00fcrgen@b\u00e4ckerei.example"), QStringLiteral("docs/a.txt") } },
    };
    for (const QString &signature : { QStringLiteral("v2"), QStringLiteral("v4") }) {
        for (const auto &c : cases) {
            QTest::newRow(qPrintable(signature + QLatin1Char(' ') + QLatin1String(c.first)))
                << signature << c.second.first << c.second.second;
        }
    }
}

// Each row rebuilds the workspace for its account and therefore configures the cloud again. The
// signature setting is written after that, because configureCloud does not set it.
void TestCloudStore::keysRoundTrip()
{
    // Each key reaches the server encoded and signed the same way, with either signature.
    QFETCH(QString, signature);
    QFETCH(QString, account);
    QFETCH(QString, name);
    TestWorkspace::Options options;
    options.account = account;
    m_workspace.reset();
    m_workspace = std::make_unique<TestWorkspace>(options);
    QVERIFY(m_workspace->isValid());
    configureCloud(m_server.port());
    Utils::Workspace::appSettings().setValue(QStringLiteral("cloudSignature"), signature);

    QString error;
    QVERIFY2(Utils::Cloud::uploadData("content", name, &error), qPrintable(error));
    QByteArray data;
    QDateTime modified;
    QCOMPARE(Utils::Cloud::readCloudFile(name, &data, &error, &modified), 0);
    QCOMPARE(data, QByteArray("content"));
    // Exactly one key is expected, carrying the row's account prefix, which shows the key survives
    // the listing's decoding unchanged.
    QCOMPARE(
        Utils::Cloud::cloudFileList(QStringLiteral("docs"), &error), QStringList { account + QLatin1Char('/') + name });
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The trailing "/" is required; deleteFolderStopsAtFirstFailure shows a name without it is
    // refused.
    QVERIFY2(Utils::Cloud::deleteCloudFolder(QStringLiteral("docs/"), &error), qPrintable(error));
    QVERIFY(Utils::Cloud::cloudFileList(QStringLiteral("docs"), &error).isEmpty());
}

void TestCloudStore::signatureVersion4Checked_data()
{
    QTest::addColumn<QString>("region");
    QTest::addColumn<QByteArray>("secret");
    QTest::addColumn<bool>("expired");
    QTest::addColumn<int>("status");
    // A status of 0 means success. The other rows give the value readCloudFile returns for that
    // refusal.
    QTest::newRow("right") << QStringLiteral("us-east-1") << SecretKey << false << 0;
    QTest::newRow("other region") << QStringLiteral("eu-west-1") << SecretKey << false
                                  << int(QNetworkReply::ProtocolInvalidOperationError);
    QTest::newRow("wrong secret") << QStringLiteral("us-east-1") << QByteArray("wrong secret") << false
                                  << int(QNetworkReply::ContentAccessDenied);
    QTest::newRow("expired") << QStringLiteral("us-east-1") << SecretKey << true
                             << int(QNetworkReply::ContentAccessDenied);
}

void TestCloudStore::signatureVersion4Checked()
{
    // The server checks version 4 signatures as S3 does.
    QFETCH(QString, region);
    QFETCH(QByteArray, secret);
    QFETCH(bool, expired);
    QFETCH(int, status);
    // The object is written with the right credentials first, so only the read that follows uses
    // the row's secret, region and clock.
    QVERIFY(direct()->putObject(Account + QStringLiteral("/v4.txt"), Bucket, "v4", false));
    configureCloud(m_server.port(), 5000, securityText(secret));
    Utils::Workspace::appSettings().setValue(QStringLiteral("cloudSignature"), QStringLiteral("v4"));
    Utils::Workspace::appSettings().setValue(QStringLiteral("cloudRegion"), region);
    if (expired)
        QAmazonConnection::setClock(&expiredClock);
    QString error;
    QByteArray data;
    QCOMPARE(Utils::Cloud::readCloudFile(QStringLiteral("v4.txt"), &data, &error), status);
}

void TestCloudStore::faultsFail_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("expected");
    const QString moved = QStringLiteral("The bucket lives at another endpoint: s3.eu-west-1.amazonaws.com (region "
                                         "eu-west-1)\nAsk your administrator to set cloudHost to it.");
    // Five operations times two redirect kinds make ten rows that all expect the same message
    // naming endpoint and region.
    for (const QString &operation : { QStringLiteral("upload"), QStringLiteral("delete"), QStringLiteral("list"),
             QStringLiteral("delete folder"), QStringLiteral("read") }) {
        QTest::newRow(qPrintable(QStringLiteral("301 ") + operation))
            << int(FaultProxy::MovedPermanently) << operation << moved;
        QTest::newRow(qPrintable(QStringLiteral("307 ") + operation))
            << int(FaultProxy::TemporaryRedirect) << operation << moved;
    }
    // A HEAD reply carries no XML document, so only the region header is left to report.
    QTest::newRow("301 modification time") << int(FaultProxy::MovedPermanently) << QStringLiteral("modified")
                                           << QStringLiteral("The bucket lives at another endpoint (region eu-west-1)");
    // 50000 and 100000 follow from the proxy halving the 100000-byte object that faultsFail
    // stores.
    const QString incomplete = QStringLiteral("The cloud server sent 50000 of 100000 bytes: the data is incomplete.");
    QTest::newRow("body cut short") << int(FaultProxy::ChunkedShort) << QStringLiteral("read") << incomplete;
    QTest::newRow("body cut short, to a file")
        << int(FaultProxy::ChunkedShort) << QStringLiteral("read file") << incomplete;
    QTest::newRow("length too small") << int(FaultProxy::ShortLength) << QStringLiteral("read with time") << incomplete;
    QTest::newRow("listing cut short") << int(FaultProxy::BrokenListing) << QStringLiteral("list")
                                       << QStringLiteral("The list of cloud files could not be read: ");
    QTest::newRow("listing cut short, delete folder")
        << int(FaultProxy::BrokenListing) << QStringLiteral("delete folder")
        << QStringLiteral("The list of cloud files could not be read: ");
}

void TestCloudStore::faultsFail()
{
    // Nothing that did not happen is reported as uploaded, deleted, listed or read.
    QFETCH(int, fault);
    QFETCH(QString, operation);
    QFETCH(QString, expected);
    // i * 7 % 251 fills the object with varying bytes, so a shifted, truncated or zero-filled copy
    // cannot compare equal.
    QByteArray object(100000, Qt::Uninitialized);
    for (int i = 0; i < object.size(); ++i)
        object[i] = char(i * 7 % 251);
    auto connection = direct();
    const QString key = Account + QStringLiteral("/faults/a.zip");
    // The object is written directly to the server before the proxy is in the way, so it exists
    // for every operation.
    QVERIFY(connection->putObject(key, Bucket, object, false));

    FaultProxy proxy(m_server.port(), FaultProxy::Fault(fault));
    QVERIFY(proxy.isListening());
    // From here on, Utils::Cloud talks to the proxy.
    configureCloud(proxy.serverPort());

    QString error;
    QByteArray data;
    QDateTime modified;
    QTemporaryFile file;
    QVERIFY(file.open());
    if (operation == QLatin1String("upload")) {
        QVERIFY(!Utils::Cloud::uploadData("new", QStringLiteral("faults/new.txt"), &error));
        QVERIFY(error.startsWith(QLatin1String("Upload Failed ")));
    } else if (operation == QLatin1String("delete")) {
        QVERIFY(!Utils::Cloud::deleteCloudFile(QStringLiteral("faults/a.zip"), &error));
    } else if (operation == QLatin1String("list")) {
        QVERIFY(Utils::Cloud::cloudFileList(QStringLiteral("faults"), &error).isEmpty());
    } else if (operation == QLatin1String("delete folder")) {
        QVERIFY(!Utils::Cloud::deleteCloudFolder(QStringLiteral("faults/"), &error));
    } else if (operation == QLatin1String("modified")) {
        QVERIFY(!Utils::Cloud::cloudFileModified(QStringLiteral("faults/a.zip"), &error, &modified));
    } else if (operation == QLatin1String("read file")) {
        QVERIFY(Utils::Cloud::readCloudFile(QStringLiteral("faults/a.zip"), &file, &error) != 0);
    } else {
        QVERIFY(Utils::Cloud::readCloudFile(QStringLiteral("faults/a.zip"), &data, &error,
                    operation == QLatin1String("read with time") ? &modified : nullptr)
            != 0);
        // A failed read must leave no partial data in the caller's array.
        QVERIFY(data.isEmpty());
    }
    QVERIFY2(error.contains(expected), qPrintable(error));
    QVERIFY2(!error.contains(QLatin1String("Signature")), qPrintable(error));

    // The server holds what it held.
    QCOMPARE(connection->getObject(Bucket, key)->readAll(), object);
    QVERIFY(!connection->getLastModified(Bucket, Account + QStringLiteral("/faults/new.txt")).isValid());
}

void TestCloudStore::readOtherAccount()
{
    auto connection = direct();
    QVERIFY(connection->putObject(QStringLiteral("other@example.com/UlvoCfg.zip"), Bucket, "other data", false));
    QString error;
    QByteArray data;
    QDateTime modified;
    // The fifth argument names another account, whose prefix replaces the workspace's own for the
    // read.
    QCOMPARE(Utils::Cloud::readCloudFile(
                 QStringLiteral("UlvoCfg.zip"), &data, &error, &modified, QStringLiteral("other@example.com")),
        0);
    QCOMPARE(data, QByteArray("other data"));
    QVERIFY(modified.isValid());
}

void TestCloudStore::readIntoFile()
{
    QString error;
    // "end" after 3 MiB makes a copy cut at a megabyte boundary compare unequal.
    const QByteArray archive = QByteArray(3 * 1024 * 1024, 'a') + "end";
    QVERIFY(Utils::Cloud::uploadData(archive, QStringLiteral("V3UlvoData.zip"), &error));

    QTemporaryFile file;
    QVERIFY(file.open());
    QDateTime modified;
    QCOMPARE(Utils::Cloud::readCloudFile(QStringLiteral("V3UlvoData.zip"), &file, &error, &modified), 0);
    QVERIFY(modified.isValid());
    // The read leaves the file positioned after the data, so it is rewound before comparing.
    file.seek(0);
    QCOMPARE(file.readAll(), archive);

    // The service's error document never lands in the file.
    QTemporaryFile missing;
    QVERIFY(missing.open());
    // On a missing object, the error document the server sends must not be written to the file:
    // its size stays 0.
    QCOMPARE(Utils::Cloud::readCloudFile(QStringLiteral("missing/none.zip"), &missing, &error),
        int(QNetworkReply::ContentNotFoundError));
    QCOMPARE(error, QStringLiteral("Failed to find your account or data in the cloud. (203)"));
    QCOMPARE(missing.size(), qint64(0));

    // A full disk ends the download.
    FailDevice full(1024 * 1024);
    QCOMPARE(Utils::Cloud::readCloudFile(QStringLiteral("V3UlvoData.zip"), &full, &error), -1);
    QCOMPARE(error, QStringLiteral("Failed to write file\nNo space left on device"));
}

void TestCloudStore::deleteFile()
{
    QString error;
    QVERIFY(Utils::Cloud::uploadData("a", QStringLiteral("db/a.db3"), &error));
    QVERIFY(Utils::Cloud::uploadData("b", QStringLiteral("db/b.db3"), &error));
    QVERIFY2(Utils::Cloud::deleteCloudFile(QStringLiteral("db/a.db3"), &error), qPrintable(error));
    // A full key of the account is used as it is, not prefixed again.
    QVERIFY2(Utils::Cloud::deleteCloudFile(Account + QStringLiteral("/db/b.db3"), &error), qPrintable(error));

    QByteArray data;
    QCOMPARE(Utils::Cloud::readCloudFile(QStringLiteral("db/a.db3"), &data, &error),
        int(QNetworkReply::ContentNotFoundError));
    QCOMPARE(Utils::Cloud::readCloudFile(QStringLiteral("db/b.db3"), &data, &error),
        int(QNetworkReply::ContentNotFoundError));
}

void TestCloudStore::deleteFolderStopsAtFirstFailure()
{
    QString error;
    // Of these four, only a, "b c" and d are direct contents of "xfer/7", hence the size of 3
    // below.
    QVERIFY(Utils::Cloud::uploadData("a", QStringLiteral("xfer/7/a"), &error));
    QVERIFY(Utils::Cloud::uploadData("b", QStringLiteral("xfer/7/b c"), &error));
    QVERIFY(Utils::Cloud::uploadData("d", QStringLiteral("xfer/7/d"), &error));
    QVERIFY(Utils::Cloud::uploadData("deeper", QStringLiteral("xfer/7/deeper/e"), &error));
    QCOMPARE(Utils::Cloud::cloudFileList(QStringLiteral("xfer/7"), &error).size(), 3);

    // The listing and the first delete go through; the second delete is refused.
    s_clockCalls = 0;
    // Two valid requests are the listing and the deletion of "a". The deletion of "b c" is
    // refused, and the store must not go on to "d", which is why both remain.
    s_validRequests = 2;
    QAmazonConnection::setClock(&expiresAfterSomeRequests);
    QVERIFY(!Utils::Cloud::deleteCloudFolder(QStringLiteral("xfer/7/"), &error));
    QAmazonConnection::setClock(nullptr);
    QVERIFY2(error.contains(QLatin1String("Forbidden")), qPrintable(error));
    QCOMPARE(Utils::Cloud::cloudFileList(QStringLiteral("xfer/7"), &error),
        (QStringList { Account + QStringLiteral("/xfer/7/b c"), Account + QStringLiteral("/xfer/7/d") }));
    QByteArray data;
    // The key in "deeper/" was never in the listing, so it is untouched.
    QCOMPARE(Utils::Cloud::readCloudFile(QStringLiteral("xfer/7/deeper/e"), &data, &error), 0);

    // A folder that is empty or gone is deleted without complaint; a name without the closing
    // "/" is refused instead of deleting every key that begins with it.
    QVERIFY(Utils::Cloud::deleteCloudFolder(QStringLiteral("xfer/none/"), &error));
    QVERIFY(!Utils::Cloud::deleteCloudFolder(QStringLiteral("xfer/7"), &error));
    QVERIFY(!Utils::Cloud::deleteCloudFolder(QString(), &error));
    QCOMPARE(Utils::Cloud::cloudFileList(QStringLiteral("xfer/7"), &error).size(), 2);
}

void TestCloudStore::missingObject()
{
    QString error;
    // "old" checks that a failed read clears the caller's array.
    QByteArray data = "old";
    QCOMPARE(Utils::Cloud::readCloudFile(QStringLiteral("missing/V3UlvoData.zip"), &data, &error),
        int(QNetworkReply::ContentNotFoundError));
    QCOMPARE(error, QStringLiteral("Failed to find your account or data in the cloud. (203)"));
    QVERIFY(data.isEmpty());

    QDateTime modified;
    // Asking for the modification time as well changes both the return value to -1 and the
    // message.
    QCOMPARE(Utils::Cloud::readCloudFile(QStringLiteral("missing/V3UlvoData.zip"), &data, &error, &modified), -1);
    QCOMPARE(error, QStringLiteral("The account or product data was not found."));
    QVERIFY(!Utils::Cloud::cloudFileModified(QStringLiteral("missing/UlvoCfg.zip"), &error, &modified));
    QCOMPARE(error, QStringLiteral("The account or data was not found."));

    auto connection = direct();
    QVERIFY(!connection->getLastModified(Bucket, Account + QStringLiteral("/missing/UlvoCfg.zip")).isValid());
    QVERIFY2(connection->lastError().endsWith(QLatin1String("server replied: Not Found")),
        qPrintable(connection->lastError()));
}

void TestCloudStore::expiredRequest()
{
    // Every request below is dated expired until the clock is reset.
    QAmazonConnection::setClock(&expiredClock);
    QString error;
    QVERIFY(!Utils::Cloud::uploadData("late", QStringLiteral("late.txt"), &error));
    QCOMPARE(
        error, QStringLiteral("Upload Failed \nCheck your PC date & time is correct.\n(Server replied Forbidden.)"));

    QByteArray data;
    QCOMPARE(Utils::Cloud::readCloudFile(QStringLiteral("late.txt"), &data, &error),
        int(QNetworkReply::ContentAccessDenied));
    // The read's error ends with "(201)" after the server's reason.
    QVERIFY2(error.endsWith(QLatin1String("server replied: Forbidden (201)")), qPrintable(error));

    QAmazonConnection::setClock(nullptr);
    // With the real clock restored, the object is missing, which shows the expired upload stored
    // nothing.
    QCOMPARE(Utils::Cloud::readCloudFile(QStringLiteral("late.txt"), &data, &error),
        int(QNetworkReply::ContentNotFoundError));
}

void TestCloudStore::accountMissing()
{
    TestWorkspace::Options options;
    // A workspace with no account: every operation on its own space must fail with
    // accountMissingText().
    options.account.clear();
    m_workspace.reset();
    m_workspace = std::make_unique<TestWorkspace>(options);
    QVERIFY(m_workspace->isValid());
    configureCloud(m_server.port());
    // Written directly under another account, which stays readable below.
    direct()->putObject(QStringLiteral("other@example.com/shared.txt"), Bucket, "shared", false);

    QString error;
    QByteArray data;
    QVERIFY(!Utils::Cloud::uploadData("x", QStringLiteral("a.txt"), &error));
    QCOMPARE(error, Utils::Cloud::accountMissingText());
    QVERIFY(!Utils::Cloud::uploadEncrypted("x", QStringLiteral("a.txt"), &error));
    QCOMPARE(error, Utils::Cloud::accountMissingText());
    QVERIFY(Utils::Cloud::cloudFileList(QStringLiteral("uids"), &error).isEmpty());
    QCOMPARE(error, Utils::Cloud::accountMissingText());
    QVERIFY(!Utils::Cloud::cloudFileModified(QStringLiteral("a.txt"), &error));
    QCOMPARE(error, Utils::Cloud::accountMissingText());
    QCOMPARE(Utils::Cloud::readCloudFile(QStringLiteral("a.txt"), &data, &error), -1);
    QCOMPARE(error, Utils::Cloud::accountMissingText());
    // Another account's space can still be read.
    QCOMPARE(Utils::Cloud::readCloudFile(
                 QStringLiteral("shared.txt"), &data, &error, nullptr, QStringLiteral("other@example.com")),
        0);
}

void TestCloudStore::invalidSecurityData()
{
    QString error;
    QByteArray data;
    // Each of three texts that the store cannot turn into credentials must stop an upload, a read
    // and a delete before any request is sent.
    for (const QString &security : { QString(), QStringLiteral("bm90IGEgY2lwaGVy"), QStringLiteral("***") }) {
        Utils::Workspace::appSettings().setValue(QStringLiteral("cloudSecurityData"), security);
        QVERIFY(!Utils::Cloud::uploadData("x", QStringLiteral("a.txt"), &error));
        QCOMPARE(error, QStringLiteral("Invalid security data"));
        QCOMPARE(Utils::Cloud::readCloudFile(QStringLiteral("a.txt"), &data, &error), -1);
        QCOMPARE(error, QStringLiteral("Invalid security data"));
        QVERIFY(!Utils::Cloud::deleteCloudFile(QStringLiteral("a.txt"), &error));
        QCOMPARE(error, QStringLiteral("Invalid security data"));
    }
    // Two fields instead of three.
    Utils::Workspace::appSettings().setValue(QStringLiteral("cloudSecurityData"),
        QString::fromLatin1(Utils::Cloud::encryptData("ulvo-test," + AccessKeyId).toBase64()));
    QVERIFY(!Utils::Cloud::uploadData("x", QStringLiteral("a.txt"), &error));
    QCOMPARE(error, QStringLiteral("Invalid security data"));
}

void TestCloudStore::virtualHostedAddressing()
{
    // The default addressing (bucket.host/key) with the server reached as an HTTP proxy, so
    // the made-up host name is never looked up.
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), quint16(m_server.port())));
    QSettings &settings = Utils::Workspace::appSettings();
    settings.setValue(QStringLiteral("cloudHost"), QStringLiteral("s3.amazonaws.com"));
    // Without cloudPort, the scheme's default port is used.
    settings.remove(QStringLiteral("cloudPort"));
    settings.setValue(QStringLiteral("cloudPathStyle"), false);
    QCOMPARE(QNetworkProxy::applicationProxy().type(), QNetworkProxy::HttpProxy);

    QString error;
    QVERIFY2(Utils::Cloud::uploadData("hosted", QStringLiteral("vhost/a.txt"), &error), qPrintable(error));
    QByteArray data;
    QCOMPARE(Utils::Cloud::readCloudFile(QStringLiteral("vhost/a.txt"), &data, &error), 0);
    QCOMPARE(data, QByteArray("hosted"));
    QCOMPARE(Utils::Cloud::cloudFileList(QStringLiteral("vhost"), &error),
        QStringList { Account + QStringLiteral("/vhost/a.txt") });
    QVERIFY2(Utils::Cloud::deleteCloudFolder(QStringLiteral("vhost/"), &error), qPrintable(error));
}

void TestCloudStore::serverStopped()
{
    // A server of its own, so stopping it leaves m_server running for the other tests.
    S3rverProcess server(Bucket, AccessKeyId, SecretKey);
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    configureCloud(server.port());
    QVERIFY2(Utils::Cloud::uploadData("x", QStringLiteral("a.txt"), &error), qPrintable(error));
    server.stop();

    QByteArray data;
    QCOMPARE(Utils::Cloud::readCloudFile(QStringLiteral("a.txt"), &data, &error),
        int(QNetworkReply::ConnectionRefusedError));
    // Each operation words the refusal its own way, and only the read adds the error code.
    QCOMPARE(error, QStringLiteral("Connection refused (1)"));
    QVERIFY(!Utils::Cloud::uploadData("x", QStringLiteral("a.txt"), &error));
    QCOMPARE(error, QStringLiteral("Upload Failed Connection refused"));
    QVERIFY(!Utils::Cloud::deleteCloudFolder(QStringLiteral("uids/"), &error));
    QCOMPARE(error, QStringLiteral("Connection refused"));
}

void TestCloudStore::serverNeverAnswers()
{
    SilentServer silent;
    QVERIFY(silent.isListening());
    // A 300 ms time-out appears in the messages as "0.3 seconds".
    configureCloud(silent.serverPort(), 300);

    QString error;
    QByteArray data;
    QCOMPARE(Utils::Cloud::readCloudFile(QStringLiteral("a.txt"), &data, &error), int(QNetworkReply::TimeoutError));
    QCOMPARE(error, QStringLiteral("No response from the cloud server for 0.3 seconds. (4)"));
    QVERIFY(Utils::Cloud::cloudFileList(QStringLiteral("uids"), &error).isEmpty());
    QCOMPARE(error, QStringLiteral("No response from the cloud server for 0.3 seconds."));
    QDateTime modified;
    QVERIFY(!Utils::Cloud::cloudFileModified(QStringLiteral("a.txt"), &error, &modified));
    QCOMPARE(error, QStringLiteral("No response from the cloud server for 0.3 seconds."));

    // An upload that the server stops taking in is abandoned too, after the longer silence
    // allowed from the first byte of a body to the start of the reply.
    QVERIFY(!Utils::Cloud::uploadData(QByteArray(32 * 1024 * 1024, 'x'), QStringLiteral("big.zip"), &error));
    QCOMPARE(error, QStringLiteral("Upload Failed No response from the cloud server for 3.6 seconds."));
}

void TestCloudStore::uploadStalledAfterBody()
{
    // A server that takes the whole body and then says nothing is given up on after about the
    // time-out, not after the longer silence allowed while the body is still being sent.
    SilentServer silent(true);
    QVERIFY(silent.isListening());
    configureCloud(silent.serverPort(), 300);
    QString error;
    QVERIFY(!Utils::Cloud::uploadData(QByteArray(2 * 1024 * 1024, 'x'), QStringLiteral("big.zip"), &error));
    // More than 2 MiB, because the request header is counted along with the body.
    QCOMPARE(silent.received() > 2 * 1024 * 1024, true);
    const QRegularExpression text(
        QStringLiteral("^Upload Failed No response from the cloud server for ([0-9.]+) seconds.$"));
    const QRegularExpressionMatch match = text.match(error);
    QVERIFY2(match.hasMatch(), qPrintable(error));
    // The reported silence must be under a second, close to the 300 ms time-out, rather than the
    // 3.6 s allowed while a body is still being sent.
    QVERIFY2(match.captured(1).toDouble() < 1.0, qPrintable(error));
}

void TestCloudStore::slowTransferKeepsGoing()
{
    // Each transfer takes about twice the time-out, but never pauses for as long.
    const int size = 48 * SlowServer::Step;
    SlowServer slow(size);
    QVERIFY(slow.isListening());
    // 25 * 40 ms gives a 1000 ms time-out, 25 times the pause between steps.
    configureCloud(slow.serverPort(), 25 * SlowServer::PauseMs);

    QString error;
    QVERIFY2(Utils::Cloud::uploadData(QByteArray(size, 'u'), QStringLiteral("big.zip"), &error), qPrintable(error));
    QCOMPARE(slow.received(), qint64(size));
    QByteArray data;
    QCOMPARE(Utils::Cloud::readCloudFile(QStringLiteral("big.zip"), &data, &error), 0);
    QCOMPARE(data.size(), size);
}

void TestCloudStore::certificateNotTrusted()
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    // The certificate is made on the spot with the openssl tool, so the test is skipped where that
    // tool or TLS support is missing.
    if (openssl.isEmpty() || !QSslSocket::supportsSsl())
        QSKIP("needs the openssl tool and TLS support to make a self-signed certificate");
    QTemporaryDir dir;
    QProcess make;
    make.start(openssl,
        { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
            QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
            QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-keyout"), dir.filePath(QStringLiteral("key.pem")),
            QStringLiteral("-out"), dir.filePath(QStringLiteral("cert.pem")) });
    QVERIFY(make.waitForFinished(60000) && make.exitCode() == 0);
    QFile certFile(dir.filePath(QStringLiteral("cert.pem")));
    QFile keyFile(dir.filePath(QStringLiteral("key.pem")));
    QVERIFY(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
    SelfSignedServer server(QSslCertificate(&certFile), QSslKey(&keyFile, QSsl::Rsa));
    QVERIFY(server.isListening());
    configureCloud(server.serverPort());
    Utils::Workspace::appSettings().setValue(QStringLiteral("cloudScheme"), QStringLiteral("https"));

    QString error;
    QByteArray data;
    QCOMPARE(Utils::Cloud::readCloudFile(QStringLiteral("a.txt"), &data, &error),
        int(QNetworkReply::SslHandshakeFailedError));
    // The read's error ends with the code " (6)", and an upload over the same connection fails
    // too.
    QVERIFY2(error.endsWith(QLatin1String(" (6)")), qPrintable(error));
    QVERIFY(!Utils::Cloud::uploadData("x", QStringLiteral("a.txt"), &error));
}

void TestCloudStore::noSecretsInLog()
{
    QTemporaryDir logs;
    QVERIFY(logs.isValid());
    const QString security = securityText();
    QString logFile;
    {
        // The log exists only within this block, and its handler is removed before the block ends,
        // so the file is read only after logging has stopped.
        LogRotate log(10 * 1024 * 1024, logs.path(), QStringLiteral("cloudlog"), 2);
        logFile = log.fileName();
        LogRotate::installMessageHandler(&log);

        QString error;
        QByteArray data;
        // Covers expired requests for each operation, then missing objects, then wrong
        // credentials, then unreadable security data. Each produces failure messages that could be
        // logged.
        QAmazonConnection::setClock(&expiredClock);
        Utils::Cloud::uploadData("x", QStringLiteral("a.txt"), &error);
        Utils::Cloud::readCloudFile(QStringLiteral("a.txt"), &data, &error);
        Utils::Cloud::cloudFileList(QStringLiteral("uids"), &error);
        Utils::Cloud::deleteCloudFile(QStringLiteral("a.txt"), &error);
        QAmazonConnection::setClock(nullptr);
        Utils::Cloud::readCloudFile(QStringLiteral("missing.txt"), &data, &error);
        QDateTime modified;
        Utils::Cloud::cloudFileModified(QStringLiteral("missing.txt"), &error, &modified);
        // Wrong credentials.
        configureCloud(m_server.port(), 5000, securityText("wrong secret"));
        Utils::Cloud::uploadData("x", QStringLiteral("a.txt"), &error);
        Utils::Cloud::readCloudFile(QStringLiteral("a.txt"), &data, &error);
        // Security data that cannot be read.
        Utils::Workspace::appSettings().setValue(
            QStringLiteral("cloudSecurityData"), QStringLiteral("AAAA") + security.mid(4));
        Utils::Cloud::uploadData("x", QStringLiteral("a.txt"), &error);

        LogRotate::installMessageHandler(nullptr);
    }
    QFile file(logFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // These three texts show that failures really were logged, so finding no secrets below means
    // something.
    QVERIFY2(text.contains("getReply failed for cloud file: "), text.constData());
    QVERIFY2(text.contains("server replied: Forbidden"), text.constData());
    QVERIFY2(text.contains("readEncData"), text.constData());
    // Besides the keys and the security text, this list covers signed-URL parameters, the server
    // address with port, and a 40-character piece of the security text, so a partial copy is
    // caught as well.
    for (const QByteArray &secret : { QByteArray("Signature"), QByteArray("AWSAccessKeyId"), QByteArray("Expires="),
             AccessKeyId, SecretKey, QByteArray("wrong secret"), security.toLatin1(), security.toLatin1().mid(4, 40),
             QByteArray("127.0.0.1:") }) {
        QVERIFY2(!text.contains(secret), secret.constData());
    }
}

ULVO_TEST_MAIN(TestCloudStore)
#include "tst_cloudstore.moc"
