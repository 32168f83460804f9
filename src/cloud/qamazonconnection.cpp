#include "cloud/qamazonconnection.h"

#include "app/workspace.h"
#include "cloud/hmacsha.h"
#include "cloud/signaturev4.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSettings>
#include <QSslError>
#include <QTimer>
#include <QUrl>
#include <QXmlStreamReader>

#include <climits>

namespace {
// Every request is valid for this many seconds after it was built.
constexpr qint64 ExpirySeconds = 200;
constexpr int DefaultTimeoutMs = 5000;
// How many time-outs a request with a body may stay silent between its first body byte and the
// start of the reply.
constexpr int UploadSilenceFactor = 12;
// Marks a reply that was aborted because its transfer stopped making progress (the value is
// the silence in milliseconds).
const char TimedOutProperty[] = "ulvoTimedOut";

QAmazonConnection::Clock s_clock = nullptr;

qint64 now()
{
    return s_clock ? s_clock() : QDateTime::currentMSecsSinceEpoch();
}

// A query item as it is sent: name and value encoded the way S3 encodes them (a "+" in an
// account address or a continuation token would otherwise reach the server as a blank, and a
// "%" as the start of an escape).
QByteArray queryItem(const QString &name, const QString &value)
{
    return SignatureV4::uriEncode(name.toUtf8(), false) + '=' + SignatureV4::uriEncode(value.toUtf8(), false);
}

// The largest body a download holds in memory (a byte array holds less than 2 GiB).
constexpr qint64 MaxBodySize = 1536LL * 1024 * 1024;
const char TooLargeProperty[] = "ulvoTooLarge";
// Set (to the device's error text) when the device a download is written to failed.
const char WriteFailedProperty[] = "ulvoWriteFailed";
// Set (to the error text) on a reply that finished without a network error but still failed:
// a status other than 2xx, or a body shorter than its Content-Length.
const char FailureProperty[] = "ulvoFailure";
// The request attribute that carries the bucket a request addresses.
constexpr QNetworkRequest::Attribute BucketAttribute = QNetworkRequest::User;
// The most of an error document that is looked at for the endpoint of a redirect.
constexpr qint64 MaxErrorDocument = 64 * 1024;

// Only the body of a successful reply is the object; an error reply's body (the service's
// error document) is left in the reply.
bool carriesObject(QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 200 && status < 300;
}

// Moves what the reply has received to the end of the bytes, or writes it to the device.
// Returns the number of body bytes taken.
qint64 takeBody(QNetworkReply *reply, const QAmazonConnection::BodySink &sink)
{
    if (!carriesObject(reply) || reply->property(WriteFailedProperty).isValid())
        return 0;
    const qint64 available = reply->bytesAvailable();
    if (available <= 0)
        return 0;
    if (sink.device) {
        const QByteArray part = reply->read(available);
        if (sink.device->write(part) != part.size()) {
            const QString reason = sink.device->errorString();
            reply->setProperty(WriteFailedProperty, reason.isEmpty() ? QStringLiteral("-") : reason);
            reply->abort();
        }
        return part.size();
    }
    QByteArray *body = sink.bytes;
    if (body->size() + available > MaxBodySize) {
        reply->setProperty(TooLargeProperty, true);
        reply->abort();
        return 0;
    }
    const int start = body->size();
    body->resize(start + int(available));
    const qint64 read = reply->read(body->data() + start, available);
    body->resize(start + int(qMax<qint64>(read, 0)));
    return qMax<qint64>(read, 0);
}

// The host that a redirect names: from its Location, or from the Endpoint of the service's
// error document; without the bucket's own name in front, so that it is what the "cloudHost"
// setting takes. Empty when the reply names none.
QString redirectHost(QNetworkReply *reply, const QString &bucket)
{
    QString host = QUrl(QString::fromLatin1(reply->rawHeader("Location"))).host();
    if (host.isEmpty()) {
        QXmlStreamReader xml(reply->peek(MaxErrorDocument));
        while (!xml.atEnd() && host.isEmpty()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("Endpoint"))
                host = xml.readElementText().trimmed();
        }
    }
    if (!bucket.isEmpty() && host.startsWith(bucket + QLatin1Char('.')))
        host = host.mid(bucket.size() + 1);
    return host;
}

// Marks a reply that finished without a network error but must count as failed.
void checkFinished(QNetworkReply *reply, qint64 received)
{
    if (reply->error() != QNetworkReply::NoError)
        return;
    const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusValue.toInt();
    if (statusValue.isValid() && (status < 200 || status >= 300)) {
        // The network layer does not follow redirects, and S3 uses them to say that a bucket
        // lives at another endpoint (a new bucket outside the default region, a wrong region).
        const QString host = redirectHost(reply, reply->request().attribute(BucketAttribute).toString());
        const QString region = QString::fromLatin1(reply->rawHeader("x-amz-bucket-region"));
        const bool redirect = status >= 300 && status < 400;
        QString text = !redirect
            ? QAmazonConnection::tr("The cloud server answered with the unexpected status %1").arg(status)
            : host.isEmpty() ? QAmazonConnection::tr("The bucket lives at another endpoint")
                             : QAmazonConnection::tr("The bucket lives at another endpoint: %1").arg(host);
        if (!region.isEmpty())
            text += QAmazonConnection::tr(" (region %1)").arg(region);
        if (redirect) {
            text += QLatin1Char('\n')
                + (host.isEmpty() ? QAmazonConnection::tr("Ask your administrator to set cloudHost for it.")
                                  : QAmazonConnection::tr("Ask your administrator to set cloudHost to it."));
        }
        reply->setProperty(FailureProperty, text);
        return;
    }
    // A body that ends before its announced length (a connection cut short, a proxy that
    // miscounts) is not the object.
    const bool hasBody = reply->operation() != QNetworkAccessManager::HeadOperation;
    bool known = false;
    const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (hasBody && known && received < length) {
        reply->setProperty(FailureProperty, QAmazonConnection::incompleteText(received, length));
    }
}

QString removeExactly(QString text, const QString &address)
{
    if (!address.isEmpty())
        text.remove(address);
    return text;
}

// The setting's text when it has the pattern's form, else the fallback (a value of another
// form is logged and ignored).
QString matchingSetting(
    const QSettings &settings, const QString &key, const QRegularExpression &pattern, const QString &fallback)
{
    const QString value = settings.value(key).toString().trimmed();
    if (pattern.match(value).hasMatch())
        return value;
    if (!value.isEmpty())
        qWarning() << key << ": invalid value ignored:" << value;
    return fallback;
}
} // namespace

CloudEndpoint CloudEndpoint::fromSettings(const QSettings &settings)
{
    CloudEndpoint endpoint;
    const QString scheme = settings.value(QStringLiteral("cloudScheme")).toString().trimmed().toLower();
    if (scheme == QLatin1String("https") || scheme == QLatin1String("http"))
        endpoint.scheme = scheme;
    else if (!scheme.isEmpty())
        qWarning() << "cloudScheme: unsupported scheme ignored:" << scheme;

    static const QRegularExpression hostName(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$"));
    endpoint.host = matchingSetting(settings, QStringLiteral("cloudHost"), hostName, endpoint.host);

    if (settings.contains(QStringLiteral("cloudPort"))) {
        bool ok = false;
        const int port = settings.value(QStringLiteral("cloudPort")).toInt(&ok);
        if (ok && port > 0 && port < 65536)
            endpoint.port = port;
        else if (ok && port == -1)
            endpoint.port = -1;
        else
            qWarning() << "cloudPort: invalid port ignored:" << settings.value(QStringLiteral("cloudPort"));
    }
    endpoint.pathStyle = settings.value(QStringLiteral("cloudPathStyle"), false).toBool();

    const QString signature = settings.value(QStringLiteral("cloudSignature")).toString().trimmed().toLower();
    if (signature == QLatin1String("v4"))
        endpoint.signature = CloudEndpoint::Signature::V4;
    else if (!signature.isEmpty() && signature != QLatin1String("v2"))
        qWarning() << "cloudSignature: unsupported signature ignored:" << signature;
    static const QRegularExpression regionName(QStringLiteral("^[a-z0-9]+(-[a-z0-9]+)*$"));
    endpoint.region = matchingSetting(settings, QStringLiteral("cloudRegion"), regionName, endpoint.region);
    return endpoint;
}

QAmazonConnection::QAmazonConnection(const QByteArray &accessKeyId, const QByteArray &secretKey)
    : QAmazonConnection(accessKeyId, secretKey, CloudEndpoint::fromSettings(Utils::Workspace::appSettings()),
        Utils::Workspace::appSettings().value(QStringLiteral("timeout"), DefaultTimeoutMs).toInt())
{ }

QAmazonConnection::QAmazonConnection(
    const QByteArray &accessKeyId, const QByteArray &secretKey, const CloudEndpoint &endpoint, int timeoutMs)
    : m_manager(new QNetworkAccessManager(this))
    , m_endpoint(endpoint)
    , m_accessKeyId(accessKeyId)
    , m_secretKey(secretKey)
    , m_timeout(timeoutMs > 0 ? timeoutMs : DefaultTimeoutMs)
{ }

QAmazonConnection::~QAmazonConnection() = default;

void QAmazonConnection::setClock(Clock clock)
{
    s_clock = clock;
}

QByteArray QAmazonConnection::encodedPath(const CloudParameters &parameters, bool withBucket)
{
    if (!parameters.contains(QStringLiteral("bucket")))
        return "/";
    QByteArray path = "/";
    if (withBucket)
        path += SignatureV4::uriEncode(parameters.value(QStringLiteral("bucket")).toUtf8(), false) + '/';
    return path + SignatureV4::uriEncode(parameters.value(QStringLiteral("filename")).toUtf8(), true);
}

QByteArray QAmazonConnection::stringToSign(const CloudParameters &parameters, const QByteArray &expires)
{
    QByteArray text = parameters.value(QStringLiteral("verb")).toLatin1();
    text += '\n';
    text += '\n'; // the content checksum is never sent
    text += parameters.value(QStringLiteral("Content-Type")).toLatin1();
    text += '\n';
    text += expires;
    text += '\n';
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
        if (it.key().startsWith(QLatin1String("x-amz-")))
            text += it.key().toLatin1() + ':' + it.value().toLatin1() + '\n';
    }
    // The resource is the path as it is sent (the bucket always in front of it).
    text += encodedPath(parameters, true);
    return text;
}

QNetworkRequest QAmazonConnection::createRequest(const CloudParameters &parameters)
{
    const qint64 nowMs = now();
    const QString verb = parameters.value(QStringLiteral("verb"));
    const bool hasBucket = parameters.contains(QStringLiteral("bucket"));
    const QString bucket = parameters.value(QStringLiteral("bucket"));

    QUrl url;
    url.setScheme(m_endpoint.scheme);
    url.setHost(hasBucket && !m_endpoint.pathStyle ? bucket + QLatin1Char('.') + m_endpoint.host : m_endpoint.host);
    if (m_endpoint.port > 0)
        url.setPort(m_endpoint.port);
    // The key is taken literally: characters that would start a query or a fragment are
    // escaped, never interpreted.
    const QByteArray path = encodedPath(parameters, m_endpoint.pathStyle);
    url.setPath(QString::fromLatin1(path), QUrl::StrictMode);

    QNetworkRequest request;
    request.setAttribute(BucketAttribute, bucket);
    // The same requests with every Qt version: HTTP/1.1, and a redirect is an answer to report,
    // never followed with the signed request (Qt 6 would otherwise allow HTTP/2 and follow
    // redirects on its own).
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Headers that are sent, with the names that a version 4 signature covers.
    SignatureV4::Pairs signedHeaders;
    QList<QPair<QString, QString>> listing;
    if (verb == QLatin1String("PUT")) {
        for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
            if (it.key().startsWith(QLatin1String("x-amz-"))) {
                request.setRawHeader(it.key().toLatin1(), it.value().toLatin1());
                signedHeaders.append(qMakePair(it.key().toLatin1(), it.value().toLatin1()));
            }
        }
        if (parameters.contains(QStringLiteral("Content-Type"))) {
            const QByteArray type = parameters.value(QStringLiteral("Content-Type")).toLatin1();
            request.setRawHeader("Content-Type", type);
            signedHeaders.append(qMakePair(QByteArray("content-type"), type));
        }
    } else if (verb == QLatin1String("GET")) {
        if (parameters.contains(QStringLiteral("prefix"))) {
            listing.append(qMakePair(QStringLiteral("list-type"), QStringLiteral("2")));
            listing.append(qMakePair(QStringLiteral("prefix"), parameters.value(QStringLiteral("prefix"))));
            listing.append(qMakePair(QStringLiteral("delimiter"), parameters.value(QStringLiteral("delimiter"))));
            if (parameters.contains(QStringLiteral("continuation-token"))) {
                listing.append(qMakePair(
                    QStringLiteral("continuation-token"), parameters.value(QStringLiteral("continuation-token"))));
            }
        }
        if (parameters.contains(QStringLiteral("If-None-Match")))
            request.setRawHeader("If-None-Match", parameters.value(QStringLiteral("If-None-Match")).toLatin1());
        if (parameters.contains(QStringLiteral("ifModifiedSince"))) {
            request.setRawHeader("If-Modified-Since", parameters.value(QStringLiteral("ifModifiedSince")).toLatin1());
        }
    }

    QList<QByteArray> query;
    if (m_endpoint.signature == CloudEndpoint::Signature::V4) {
        // The request's own items, then the authentication (the signature last).
        SignatureV4::Request signing;
        signing.verb = verb.toLatin1();
        signing.host = url.host(QUrl::FullyEncoded).toLatin1();
        if (url.port() != -1)
            signing.host += ':' + QByteArray::number(url.port());
        signing.path = path;
        signing.headers = signedHeaders;
        for (const auto &item : qAsConst(listing)) {
            signing.query.append(qMakePair(item.first.toUtf8(), item.second.toUtf8()));
            query.append(queryItem(item.first, item.second));
        }
        // The Host header is signed: it is sent exactly as signed.
        request.setRawHeader("Host", signing.host);
        const SignatureV4 signer(m_accessKeyId, m_secretKey, m_endpoint.region.toLatin1());
        const auto authentication
            = signer.authentication(signing, QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC), int(ExpirySeconds));
        for (const auto &item : authentication)
            query.append(item.first + '=' + item.second);
    } else {
        const QByteArray expires = QByteArray::number(nowMs / 1000 + ExpirySeconds);
        const QByteArray signature = HmacSHA::hash(0, stringToSign(parameters, expires), m_secretKey).toLatin1();
        query.append("AWSAccessKeyId=" + SignatureV4::uriEncode(m_accessKeyId, false));
        query.append("Signature=" + SignatureV4::uriEncode(signature, false));
        for (const auto &item : qAsConst(listing))
            query.append(queryItem(item.first, item.second));
        query.append("Expires=" + expires);
    }
    url.setQuery(QString::fromLatin1(query.join('&')), QUrl::StrictMode);
    request.setUrl(url);
    return request;
}

QNetworkReply *QAmazonConnection::waitFor(QNetworkReply *reply, const BodySink &sink)
{
    // TLS problems are never waved through: a certificate error fails the request. The errors
    // are logged (they name the certificate, not the request).
    connect(reply, &QNetworkReply::sslErrors, reply, [](const QList<QSslError> &errors) {
        for (const QSslError &error : errors)
            qWarning() << "TLS error:" << error.errorString();
    });

    // The time-out limits how long a transfer may go without progress: every byte sent or
    // received starts it again, so a large transfer that keeps moving is never cut off, while a
    // server that stops answering is. While a request body is being sent the limit is longer:
    // the system takes outgoing bytes in bursts, each once half its send buffer has drained, so
    // on a slow line a healthy upload can go quiet for several seconds. Once the last byte is
    // handed over, what is still buffered drains within about twice the longest of those pauses,
    // and then the server has everything: the time-out counts again, with that allowance.
    const int uploadSilence = int(qMin<qint64>(qint64(m_timeout) * UploadSilenceFactor, INT_MAX));
    int limit = m_timeout;
    bool replying = false;
    QElapsedTimer clock;
    clock.start();
    qint64 lastProgress = 0;
    qint64 longestSendPause = 0;
    qint64 received = 0;

    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Progress only notes the time (large downloads report it thousands of times); a watch
    // timer looks at it a few times per time-out.
    connect(reply, &QNetworkReply::uploadProgress, &loop, [&](qint64 sent, qint64 total) {
        const qint64 at = clock.elapsed();
        if (!replying && sent > 0 && total > 0) {
            longestSendPause = qMax(longestSendPause, at - lastProgress);
            limit = sent < total ? uploadSilence : int(qMin<qint64>(uploadSilence, m_timeout + 2 * longestSendPause));
        }
        lastProgress = at;
    });
    const auto progress = [&]() {
        replying = true;
        limit = m_timeout;
        lastProgress = clock.elapsed();
    };
    connect(reply, &QNetworkReply::downloadProgress, &loop, progress);
    connect(reply, &QNetworkReply::metaDataChanged, &loop, progress);
    QTimer watch;
    watch.setInterval(qBound(10, m_timeout / 4, 1000));
    connect(&watch, &QTimer::timeout, reply, [&]() {
        if (clock.elapsed() - lastProgress < limit)
            return;
        watch.stop();
        reply->setProperty(TimedOutProperty, limit);
        reply->abort();
    });

    const bool sinking = sink.bytes || sink.device;
    if (sinking) {
        if (sink.bytes) {
            sink.bytes->clear();
            connect(reply, &QNetworkReply::metaDataChanged, &loop, [reply, sink]() {
                const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
                if (carriesObject(reply) && length > 0 && length <= MaxBodySize)
                    sink.bytes->reserve(int(length));
            });
        }
        connect(reply, &QNetworkReply::readyRead, &loop, [&]() { received += takeBody(reply, sink); });
    }

    if (!reply->isFinished()) {
        watch.start();
        loop.exec();
    }
    if (sinking)
        received += takeBody(reply, sink);
    else
        received = reply->bytesAvailable();
    checkFinished(reply, received);
    if (sink.bytes && replyFailed(reply))
        sink.bytes->clear();
    return reply;
}

QNetworkReply *QAmazonConnection::sendGet(const QNetworkRequest &request)
{
    m_lastError.clear();
    return waitFor(m_manager->get(request), BodySink());
}

QNetworkReply *QAmazonConnection::sendGet(const QNetworkRequest &request, const BodySink &sink)
{
    m_lastError.clear();
    return waitFor(m_manager->get(request), sink);
}

QNetworkReply *QAmazonConnection::sendPut(const QNetworkRequest &request, const QByteArray &body)
{
    m_lastError.clear();
    return waitFor(m_manager->put(request, body), BodySink());
}

QNetworkReply *QAmazonConnection::sendHead(const QNetworkRequest &request)
{
    m_lastError.clear();
    return waitFor(m_manager->head(request), BodySink());
}

QNetworkReply *QAmazonConnection::sendDelete(const QNetworkRequest &request)
{
    m_lastError.clear();
    return waitFor(m_manager->deleteResource(request), BodySink());
}

QString QAmazonConnection::removeAddress(const QString &text)
{
    QString result = text;
    int start = result.indexOf(QLatin1String("http"));
    while (start >= 0) {
        const int end = result.indexOf(QLatin1Char(' '), start);
        if (end < 0) {
            // The address runs to the end of the text: keep only what comes before it.
            result.truncate(start);
            while (result.endsWith(QLatin1Char(' ')))
                result.chop(1);
            break;
        }
        result.remove(start, end - start);
        start = result.indexOf(QLatin1String("http"), start);
    }
    return result;
}

QString QAmazonConnection::incompleteText(qint64 received, qint64 expected)
{
    return tr("The cloud server sent %1 of %2 bytes: the data is incomplete.").arg(received).arg(expected);
}

bool QAmazonConnection::replyFailed(QNetworkReply *reply)
{
    return reply->error() != QNetworkReply::NoError || reply->property(FailureProperty).isValid();
}

QString QAmazonConnection::replyErrorText(QNetworkReply *reply) const
{
    if (reply->property(TooLargeProperty).toBool())
        return tr("The cloud data is too large to read.");
    if (reply->property(WriteFailedProperty).isValid())
        return tr("Failed to write file\n") + reply->property(WriteFailedProperty).toString();
    const int silence = reply->property(TimedOutProperty).toInt();
    if (silence > 0) {
        // In tenths of a second: the allowance after an upload is not a round number.
        return tr("No response from the cloud server for %1 seconds.")
            .arg(QString::number(qRound(silence / 100.0) / 10.0, 'g', 3));
    }
    if (reply->property(FailureProperty).isValid())
        return reply->property(FailureProperty).toString();
    // The library quotes the request address, which carries the signature. It is taken out as
    // a whole first (a decoded address may contain blanks), then anything else that looks like
    // an address.
    QString text = reply->errorString();
    const QUrl url = reply->url();
    text = removeExactly(text, url.toString());
    text = removeExactly(text, url.toString(QUrl::FullyEncoded));
    text = removeExactly(text, url.toDisplayString());
    return removeAddress(text);
}

int QAmazonConnection::replyErrorCode(QNetworkReply *reply) const
{
    if (reply->property(TimedOutProperty).toInt() > 0)
        return QNetworkReply::TimeoutError;
    if (reply->error() == QNetworkReply::NoError && reply->property(FailureProperty).isValid())
        return QNetworkReply::ProtocolFailure;
    return reply->error();
}

bool QAmazonConnection::readListing(const QByteArray &body, QStringList *keys, QString *token, QString *error)
{
    // The whole body is read, so that a listing cut short or garbled is never taken for a
    // shorter one; a well-formed body without "Contents" is an empty last page.
    bool more = false;
    bool inContents = false;
    QString nextToken;
    QStringList pageKeys;
    QXmlStreamReader xml(body);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (!inContents) {
            if (xml.name() == QLatin1String("NextContinuationToken")) {
                nextToken = xml.readElementText();
                more = true;
            } else if (xml.name() == QLatin1String("Contents")) {
                inContents = true;
            }
        } else if (xml.name() == QLatin1String("Key")) {
            pageKeys.append(xml.readElementText());
        }
    }
    if (xml.hasError()) {
        if (error)
            *error = tr("The list of cloud files could not be read: %1").arg(xml.errorString());
        return false;
    }
    if (!inContents)
        return false;
    keys->append(pageKeys);
    if (more)
        *token = nextToken;
    return more;
}

QStringList QAmazonConnection::getCloudDirContents(const QString &bucket, const QString &prefix)
{
    CloudParameters parameters;
    parameters.insert(QStringLiteral("verb"), QStringLiteral("GET"));
    if (!prefix.isEmpty()) {
        parameters.insert(QStringLiteral("delimiter"), QStringLiteral("/"));
        parameters.insert(QStringLiteral("prefix"), prefix);
    }
    parameters.insert(QStringLiteral("bucket"), bucket);

    QStringList keys;
    QString token;
    for (;;) {
        if (!token.isEmpty())
            parameters.insert(QStringLiteral("continuation-token"), token);
        QNetworkReply *reply = sendGet(createRequest(parameters));
        reply->deleteLater();
        if (replyFailed(reply)) {
            m_lastError = replyErrorText(reply);
            m_lastErrorCode = replyErrorCode(reply);
            break;
        }
        const QByteArray body = reply->readAll();
        if (body.isEmpty()) {
            qDebug() << "getCloudDirContents empty message" << prefix;
            m_lastError = tr("No data received");
            break;
        }
        const QString previous = token;
        QString error;
        const bool more = readListing(body, &keys, &token, &error);
        if (!error.isEmpty()) {
            qWarning() << "getCloudDirContents: the listing is not well-formed" << prefix;
            m_lastError = error;
            m_lastErrorCode = QNetworkReply::ProtocolFailure;
            break;
        }
        if (!more)
            break;
        if (token == previous) {
            // A server that hands back the token it was given would keep us here for ever.
            qWarning() << "getCloudDirContents: the listing did not advance" << prefix;
            m_lastError = tr("No data received");
            break;
        }
    }
    return keys;
}

namespace {
// The parameters of a request on one object.
CloudParameters objectParameters(const QString &verb, const QString &bucket, const QString &key)
{
    CloudParameters parameters;
    parameters.insert(QStringLiteral("verb"), verb);
    parameters.insert(QStringLiteral("bucket"), bucket);
    parameters.insert(QStringLiteral("filename"), key);
    return parameters;
}
} // namespace

bool QAmazonConnection::finishReply(QNetworkReply *reply)
{
    reply->deleteLater();
    if (replyFailed(reply)) {
        m_lastError = replyErrorText(reply);
        emit cloudError();
        return false;
    }
    return true;
}

QDateTime QAmazonConnection::getLastModified(const QString &bucket, const QString &key, qint64 *size)
{
    QNetworkReply *reply = sendHead(createRequest(objectParameters(QStringLiteral("HEAD"), bucket, key)));
    if (!finishReply(reply))
        return QDateTime();
    if (size) {
        bool known = false;
        *size = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (!known)
            *size = -1;
    }
    return reply->header(QNetworkRequest::LastModifiedHeader).toDateTime();
}

QNetworkReply *QAmazonConnection::getObject(const QString &bucket, const QString &key)
{
    return getObject(bucket, key, BodySink());
}

QNetworkReply *QAmazonConnection::getObject(const QString &bucket, const QString &key, const BodySink &sink)
{
    return sendGet(createRequest(objectParameters(QStringLiteral("GET"), bucket, key)), sink);
}

QString QAmazonConnection::writeFailure(QNetworkReply *reply)
{
    return reply->property(WriteFailedProperty).toString();
}

namespace {
CloudParameters putParameters(const QString &key, const QString &bucket, bool publicRead, const QString &tagging,
    const QList<QPair<QString, QString>> &extraHeaders)
{
    CloudParameters parameters = objectParameters(QStringLiteral("PUT"), bucket, key);
    if (publicRead)
        parameters.insert(QStringLiteral("x-amz-acl"), QStringLiteral("public-read"));
    if (!tagging.isEmpty())
        parameters.insert(QStringLiteral("x-amz-tagging"), tagging);
    for (const auto &header : extraHeaders)
        parameters.insert(header.first, header.second);
    return parameters;
}
} // namespace

bool QAmazonConnection::putObject(const QString &key, const QString &bucket, const QByteArray &body, bool publicRead,
    const QString &tagging, const QList<QPair<QString, QString>> &extraHeaders)
{
    return finishReply(sendPut(createRequest(putParameters(key, bucket, publicRead, tagging, extraHeaders)), body));
}

bool QAmazonConnection::putObject(const QString &key, const QString &bucket, QIODevice *body, bool publicRead,
    const QString &tagging, const QList<QPair<QString, QString>> &extraHeaders)
{
    const QNetworkRequest request = createRequest(putParameters(key, bucket, publicRead, tagging, extraHeaders));
    m_lastError.clear();
    return finishReply(waitFor(m_manager->put(request, body), BodySink()));
}

bool QAmazonConnection::deleteObject(const QString &key, const QString &bucket)
{
    return finishReply(sendDelete(createRequest(objectParameters(QStringLiteral("DELETE"), bucket, key))));
}
