#include "cloud/qamazonconnection.h"

#include "app/workspace.h"
#include "cloud/hmacsha.h"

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
#include <QUrlQuery>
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

QString queryValue(const QString &value)
{
    // Listing values go fully percent-encoded: a "+" in an account address or a continuation
    // token would otherwise reach the server as a blank, and a "%" as the start of an escape.
    const QByteArray encoded = QUrl::toPercentEncoding(value);
    return encoded.isEmpty() ? QStringLiteral("") : QString::fromLatin1(encoded);
}

// The largest body a download holds in memory (a byte array holds less than 2 GiB).
constexpr qint64 MaxBodySize = 1536LL * 1024 * 1024;
const char TooLargeProperty[] = "ulvoTooLarge";
// Set (to the device's error text) when the device a download is written to failed.
const char WriteFailedProperty[] = "ulvoWriteFailed";

// Only the body of a successful reply is the object; an error reply's body (the service's
// error document) is left in the reply.
bool carriesObject(QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 200 && status < 300;
}

// Moves what the reply has received to the end of the bytes, or writes it to the device.
void takeBody(QNetworkReply *reply, const QAmazonConnection::BodySink &sink)
{
    if (!carriesObject(reply) || reply->property(WriteFailedProperty).isValid())
        return;
    const qint64 available = reply->bytesAvailable();
    if (available <= 0)
        return;
    if (sink.device) {
        const QByteArray part = reply->read(available);
        if (sink.device->write(part) != part.size()) {
            const QString reason = sink.device->errorString();
            reply->setProperty(WriteFailedProperty, reason.isEmpty() ? QStringLiteral("-") : reason);
            reply->abort();
        }
        return;
    }
    QByteArray *body = sink.bytes;
    if (body->size() + available > MaxBodySize) {
        reply->setProperty(TooLargeProperty, true);
        reply->abort();
        return;
    }
    const int start = body->size();
    body->resize(start + int(available));
    const qint64 read = reply->read(body->data() + start, available);
    body->resize(start + int(qMax<qint64>(read, 0)));
}

QString removeExactly(QString text, const QString &address)
{
    if (!address.isEmpty())
        text.remove(address);
    return text;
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

    const QString host = settings.value(QStringLiteral("cloudHost")).toString().trimmed();
    static const QRegularExpression hostName(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$"));
    if (hostName.match(host).hasMatch())
        endpoint.host = host;
    else if (!host.isEmpty())
        qWarning() << "cloudHost: invalid host name ignored:" << host;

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
    return endpoint;
}

QAmazonConnection::QAmazonConnection(const QByteArray &accessKeyId, const QByteArray &secretKey)
    : QAmazonConnection(accessKeyId, secretKey, CloudEndpoint::fromSettings(Utils::appSettings()),
        Utils::appSettings().value(QStringLiteral("timeout"), DefaultTimeoutMs).toInt())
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
    if (parameters.contains(QStringLiteral("bucket"))) {
        text += '/' + parameters.value(QStringLiteral("bucket")).toLatin1() + '/';
        text += parameters.value(QStringLiteral("filename")).toLatin1();
    } else {
        text += '/';
    }
    return text;
}

QUrl QAmazonConnection::requestUrl(const CloudParameters &parameters) const
{
    QUrl url;
    url.setScheme(m_endpoint.scheme);
    if (m_endpoint.port > 0)
        url.setPort(m_endpoint.port);
    if (!parameters.contains(QStringLiteral("bucket"))) {
        url.setHost(m_endpoint.host);
        url.setPath(QStringLiteral("/"));
        return url;
    }
    const QString bucket = parameters.value(QStringLiteral("bucket"));
    const QString key = parameters.value(QStringLiteral("filename"));
    // The key is taken literally: characters that would start a query or a fragment are
    // escaped, never interpreted.
    if (m_endpoint.pathStyle) {
        url.setHost(m_endpoint.host);
        url.setPath(QLatin1Char('/') + bucket + QLatin1Char('/') + key, QUrl::DecodedMode);
    } else {
        url.setHost(bucket + QLatin1Char('.') + m_endpoint.host);
        url.setPath(QLatin1Char('/') + key, QUrl::DecodedMode);
    }
    return url;
}

QNetworkRequest QAmazonConnection::createRequest(const CloudParameters &parameters)
{
    const QByteArray expires = QByteArray::number(now() / 1000 + ExpirySeconds);
    QString signature = HmacSHA::hash(0, stringToSign(parameters, expires), m_secretKey);
    signature.replace(QLatin1Char('/'), QLatin1String("%2F"));
    signature.replace(QLatin1Char('+'), QLatin1String("%2B"));

    QUrlQuery query;
    query.addQueryItem(QStringLiteral("AWSAccessKeyId"), QString::fromLatin1(m_accessKeyId));
    query.addQueryItem(QStringLiteral("Signature"), signature);

    QNetworkRequest request;
    const QString verb = parameters.value(QStringLiteral("verb"));
    if (verb == QLatin1String("PUT")) {
        for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
            if (it.key().startsWith(QLatin1String("x-amz-")))
                request.setRawHeader(it.key().toLatin1(), it.value().toLatin1());
        }
        if (parameters.contains(QStringLiteral("Content-Type")))
            request.setRawHeader("Content-Type", parameters.value(QStringLiteral("Content-Type")).toLatin1());
    } else if (verb == QLatin1String("GET")) {
        if (parameters.contains(QStringLiteral("prefix"))) {
            query.addQueryItem(QStringLiteral("list-type"), QStringLiteral("2"));
            query.addQueryItem(QStringLiteral("prefix"), queryValue(parameters.value(QStringLiteral("prefix"))));
            query.addQueryItem(QStringLiteral("delimiter"), queryValue(parameters.value(QStringLiteral("delimiter"))));
            if (parameters.contains(QStringLiteral("continuation-token"))) {
                query.addQueryItem(QStringLiteral("continuation-token"),
                    queryValue(parameters.value(QStringLiteral("continuation-token"))));
            }
        }
        if (parameters.contains(QStringLiteral("If-None-Match")))
            request.setRawHeader("If-None-Match", parameters.value(QStringLiteral("If-None-Match")).toLatin1());
        if (parameters.contains(QStringLiteral("ifModifiedSince"))) {
            request.setRawHeader("If-Modified-Since", parameters.value(QStringLiteral("ifModifiedSince")).toLatin1());
        }
    }
    query.addQueryItem(QStringLiteral("Expires"), QString::fromLatin1(expires));

    QUrl url = requestUrl(parameters);
    url.setQuery(query);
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
    // server that stops answering is. From the first byte of a request body until the reply
    // begins the limit is longer: the system takes outgoing bytes in bursts, each once half its
    // send buffer has drained, and the server can only answer once everything buffered has
    // reached it, so on a slow line a healthy upload can go quiet for several seconds.
    const int uploadSilence = int(qMin<qint64>(qint64(m_timeout) * UploadSilenceFactor, INT_MAX));
    int limit = m_timeout;
    bool replying = false;
    QElapsedTimer clock;
    clock.start();
    qint64 lastProgress = 0;

    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Progress only notes the time (large downloads report it thousands of times); a watch
    // timer looks at it a few times per time-out.
    connect(reply, &QNetworkReply::uploadProgress, &loop, [&](qint64 sent, qint64 total) {
        if (!replying && sent > 0 && total > 0)
            limit = uploadSilence;
        lastProgress = clock.elapsed();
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

    if (sink.bytes || sink.device) {
        if (sink.bytes) {
            sink.bytes->clear();
            connect(reply, &QNetworkReply::metaDataChanged, &loop, [reply, sink]() {
                const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
                if (carriesObject(reply) && length > 0 && length <= MaxBodySize)
                    sink.bytes->reserve(int(length));
            });
        }
        connect(reply, &QNetworkReply::readyRead, &loop, [reply, sink]() { takeBody(reply, sink); });
    }

    if (!reply->isFinished()) {
        watch.start();
        loop.exec();
    }
    if (sink.bytes || sink.device) {
        takeBody(reply, sink);
        if (sink.bytes && reply->error() != QNetworkReply::NoError)
            sink.bytes->clear();
    }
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

QString QAmazonConnection::replyErrorText(QNetworkReply *reply) const
{
    if (reply->property(TooLargeProperty).toBool())
        return tr("The cloud data is too large to read.");
    if (reply->property(WriteFailedProperty).isValid())
        return tr("Failed to write file\n") + reply->property(WriteFailedProperty).toString();
    const int silence = reply->property(TimedOutProperty).toInt();
    if (silence > 0)
        return tr("No response from the cloud server for %1 seconds.").arg(QString::number(silence / 1000.0, 'g', 3));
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
    return reply->error();
}

bool QAmazonConnection::readListing(const QByteArray &body, QStringList *keys, QString *token)
{
    if (!body.contains("Contents"))
        return false;
    bool more = false;
    bool inContents = false;
    QXmlStreamReader xml(body);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (!inContents) {
            if (xml.name() == QLatin1String("NextContinuationToken")) {
                *token = xml.readElementText();
                more = true;
            } else if (xml.name() == QLatin1String("Contents")) {
                inContents = true;
            }
        } else if (xml.name() == QLatin1String("Key")) {
            keys->append(xml.readElementText());
        }
    }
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
        if (reply->error() != QNetworkReply::NoError) {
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
        if (!readListing(body, &keys, &token))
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
    if (reply->error() != QNetworkReply::NoError) {
        m_lastError = replyErrorText(reply);
        emit cloudError();
        return false;
    }
    return true;
}

QDateTime QAmazonConnection::getLastModified(const QString &bucket, const QString &key)
{
    QNetworkReply *reply = sendHead(createRequest(objectParameters(QStringLiteral("HEAD"), bucket, key)));
    if (!finishReply(reply))
        return QDateTime();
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
