#pragma once

#include "cloud/qcloudconnection.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class QIODevice;
class QNetworkAccessManager;
class QSettings;

// Where the S3 service is reached and how requests are signed. The defaults address Amazon's
// global endpoint over HTTPS in the virtual-hosted form (bucket.host/key) with signature version
// 2; an installation can point the program at any S3-compatible store (its own server, a local
// test server) and sign with version 4 through the application settings.
struct CloudEndpoint
{
    enum class Signature { V2, V4 };

    QString scheme = QStringLiteral("https");
    QString host = QStringLiteral("s3.amazonaws.com");
    int port = -1; // -1: the scheme's default port
    bool pathStyle = false; // true: host/bucket/key instead of bucket.host/key
    Signature signature = Signature::V2;
    QString region = QStringLiteral("us-east-1"); // the region that version 4 signatures name

    // Reads "cloudScheme" ("https" or "http"), "cloudHost", "cloudPort", "cloudPathStyle",
    // "cloudSignature" ("v2" or "v4") and "cloudRegion". A value that cannot form a valid
    // address or signature is ignored (with a warning in the log) and its default used.
    static CloudEndpoint fromSettings(const QSettings &settings);
};

// Client of the S3 REST interface. Requests are signed in the query string: with signature
// version 2 (an HMAC-SHA1 of a string to sign, passed with the access key id and an expiry time)
// or version 4 (see SignatureV4), each valid for 200 seconds. An object key travels in the path
// encoded as S3 encodes it (only letters, digits, "-", "_", ".", "~" and "/" stand as they are),
// and both signatures cover the path exactly as it is sent.
//
// Each request is waited for in a local event loop, so events keep being processed while it
// runs. Only a reply with a 2xx status succeeds: a redirect (the bucket lives at another
// endpoint), a body shorter than its Content-Length and a listing that is not well-formed XML
// are failures with their own error texts. A transfer that shows no progress for the "timeout"
// setting (milliseconds, default 5000) is aborted; while a request body is being sent, after
// twelve times as long, because the system sends buffered bytes at its own pace; once the last
// byte is sent, after the time-out plus twice the longest pause seen while sending. TLS errors
// are never ignored.
class QAmazonConnection : public QCloudConnection
{
    Q_OBJECT
public:
    // Endpoint and time-out come from the application settings.
    QAmazonConnection(const QByteArray &accessKeyId, const QByteArray &secretKey);
    QAmazonConnection(
        const QByteArray &accessKeyId, const QByteArray &secretKey, const CloudEndpoint &endpoint, int timeoutMs);
    ~QAmazonConnection() override;

    QNetworkRequest createRequest(const CloudParameters &parameters) override;
    // Where the body of a successful GET goes as it arrives, instead of staying in the reply:
    // appended to bytes (one buffer, sized from the reply's length, so a large download is not
    // held twice), or written to an open device (nothing held in memory). An error reply's body
    // stays in the reply.
    struct BodySink
    {
        QByteArray *bytes = nullptr;
        QIODevice *device = nullptr;
    };

    QNetworkReply *sendGet(const QNetworkRequest &request) override;
    QNetworkReply *sendGet(const QNetworkRequest &request, const BodySink &sink);
    QNetworkReply *sendPut(const QNetworkRequest &request, const QByteArray &body) override;
    QNetworkReply *sendHead(const QNetworkRequest &request) override;
    QNetworkReply *sendDelete(const QNetworkRequest &request);

    // Keys of the bucket's objects under the prefix, following continuation tokens until the last
    // page. On a failure the keys of the pages read so far are returned and lastError() tells why.
    QStringList getCloudDirContents(const QString &bucket, const QString &prefix);
    // The object's modification time; an invalid date-time on failure. With size, also the
    // object's size as the server announces it (-1 when it does not).
    QDateTime getLastModified(const QString &bucket, const QString &key, qint64 *size = nullptr);
    // The finished reply of a GET of the object; it belongs to the connection. Read its errors
    // through replyErrorText() and replyErrorCode(), which keep the signed address out.
    QNetworkReply *getObject(const QString &bucket, const QString &key);
    // The same with the object's bytes delivered to the sink as they arrive (bytes are empty
    // after a failure; a device may have received part of the object). A device that fails to
    // take them ends the transfer: writeFailure() then gives the device's error text.
    QNetworkReply *getObject(const QString &bucket, const QString &key, const BodySink &sink);
    static QString writeFailure(QNetworkReply *reply);
    bool putObject(const QString &key, const QString &bucket, const QByteArray &body, bool publicRead,
        const QString &tagging = QString(),
        const QList<QPair<QString, QString>> &extraHeaders = QList<QPair<QString, QString>>());
    // The same with the body read from an open device of known size (a file), which is sent
    // as it is read instead of being held in memory whole.
    bool putObject(const QString &key, const QString &bucket, QIODevice *body, bool publicRead,
        const QString &tagging = QString(),
        const QList<QPair<QString, QString>> &extraHeaders = QList<QPair<QString, QString>>());
    bool deleteObject(const QString &key, const QString &bucket);

    // Error text of the last failed request (without the request's address); cleared at the start
    // of every request.
    QString lastError() const { return m_lastError; }
    // Network error code of the last failed listing request (0: none).
    int lastErrorCode() const { return m_lastErrorCode; }

    // The error text of a finished reply with the signed address taken out; a transfer aborted for
    // lack of progress reads as a time-out.
    QString replyErrorText(QNetworkReply *reply) const;
    // The error code of a finished reply; QNetworkReply::TimeoutError for a transfer aborted for
    // lack of progress.
    int replyErrorCode(QNetworkReply *reply) const;

    int timeout() const { return m_timeout; }
    CloudEndpoint endpoint() const { return m_endpoint; }

    // True when the finished reply failed: a network error, a status other than 2xx, or a body
    // shorter than its Content-Length.
    static bool replyFailed(QNetworkReply *reply);
    // The error text of an object that arrived shorter than announced.
    static QString incompleteText(qint64 received, qint64 expected);

    // The bytes that a version 2 signature signs for a request with the given expiry time
    // (seconds since 1970).
    static QByteArray stringToSign(const CloudParameters &parameters, const QByteArray &expires);
    // The path of a request as it is sent and signed: "/" + bucket + "/" + encoded key when
    // withBucket is set, "/" + encoded key otherwise; "/" for a request without a bucket.
    static QByteArray encodedPath(const CloudParameters &parameters, bool withBucket);
    // Takes every web address (from "http" up to the next blank, or to the end) out of an error
    // text, so that no signed request address reaches a message or the log.
    static QString removeAddress(const QString &text);
    // Reads one page of a listing: appends its keys and sets the continuation token. Returns
    // whether a further page exists. A body that is not well-formed XML adds no keys and sets
    // the error text (when one is asked for).
    static bool readListing(const QByteArray &body, QStringList *keys, QString *token, QString *error = nullptr);

    // The clock that dates requests, in milliseconds since 1970 (tests move it to make expired
    // requests). Null restores the system clock.
    using Clock = qint64 (*)();
    static void setClock(Clock clock);

private:
    QNetworkReply *waitFor(QNetworkReply *reply, const BodySink &sink);
    // Schedules the reply for deletion; false (last error set, cloudError emitted) when it failed.
    bool finishReply(QNetworkReply *reply);

    QString m_lastError;
    int m_lastErrorCode = 0;
    QNetworkAccessManager *m_manager;
    CloudEndpoint m_endpoint;
    QByteArray m_accessKeyId;
    QByteArray m_secretKey;
    int m_timeout;
};
