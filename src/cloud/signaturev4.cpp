#include "cloud/signaturev4.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

#include <algorithm>

namespace {
const QByteArray Algorithm = "AWS4-HMAC-SHA256";
const QByteArray Service = "s3";
const QByteArray Terminator = "aws4_request";

QByteArray hmac(const QByteArray &key, const QByteArray &message)
{
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256);
}

// A header value as it is signed: without blanks around it, runs of blanks made one.
QByteArray canonicalValue(const QByteArray &value)
{
    return value.simplified();
}
} // namespace

SignatureV4::SignatureV4(const QByteArray &accessKeyId, const QByteArray &secretKey, const QByteArray &region)
    : m_accessKeyId(accessKeyId)
    , m_secretKey(secretKey)
    , m_region(region)
{ }

QByteArray SignatureV4::uriEncode(const QByteArray &bytes, bool keepSlash)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray result;
    result.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        const uchar u = uchar(c);
        const bool unreserved = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-'
            || u == '_' || u == '.' || u == '~';
        if (unreserved || (keepSlash && u == '/')) {
            result += c;
        } else {
            result += '%';
            result += hex[u >> 4];
            result += hex[u & 0xF];
        }
    }
    return result;
}

QByteArray SignatureV4::canonicalRequest(const Request &request, const Pairs &encodedAuthentication)
{
    // Every query item but the signature, names and values encoded, in byte order.
    QList<QByteArray> items;
    for (const auto &item : request.query)
        items.append(uriEncode(item.first, false) + '=' + uriEncode(item.second, false));
    for (const auto &item : encodedAuthentication)
        items.append(item.first + '=' + item.second);
    std::sort(items.begin(), items.end());

    Pairs headers = request.headers;
    headers.append(qMakePair(QByteArray("host"), request.host));
    std::sort(headers.begin(), headers.end());
    QByteArray canonicalHeaders;
    QList<QByteArray> names;
    for (const auto &header : qAsConst(headers)) {
        canonicalHeaders += header.first + ':' + canonicalValue(header.second) + '\n';
        names.append(header.first);
    }

    QByteArray text = request.verb + '\n';
    text += (request.path.isEmpty() ? QByteArray("/") : request.path) + '\n';
    text += items.join('&') + '\n';
    text += canonicalHeaders + '\n';
    text += names.join(';') + '\n';
    text += "UNSIGNED-PAYLOAD";
    return text;
}

SignatureV4::Pairs SignatureV4::authentication(const Request &request, const QDateTime &time, int expiresSeconds) const
{
    const QDateTime utc = time.toUTC();
    const QByteArray date = utc.toString(QStringLiteral("yyyyMMdd")).toLatin1();
    const QByteArray stamp = utc.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
    const QByteArray scope = date + '/' + m_region + '/' + Service + '/' + Terminator;

    QList<QByteArray> names { "host" };
    for (const auto &header : request.headers)
        names.append(header.first);
    std::sort(names.begin(), names.end());

    Pairs items;
    items.append(qMakePair(QByteArray("X-Amz-Algorithm"), Algorithm));
    items.append(qMakePair(QByteArray("X-Amz-Credential"), uriEncode(m_accessKeyId + '/' + scope, false)));
    items.append(qMakePair(QByteArray("X-Amz-Date"), stamp));
    items.append(qMakePair(QByteArray("X-Amz-Expires"), QByteArray::number(expiresSeconds)));
    items.append(qMakePair(QByteArray("X-Amz-SignedHeaders"), uriEncode(names.join(';'), false)));

    const QByteArray hash
        = QCryptographicHash::hash(canonicalRequest(request, items), QCryptographicHash::Sha256).toHex();
    const QByteArray stringToSign = Algorithm + '\n' + stamp + '\n' + scope + '\n' + hash;
    QByteArray key = hmac("AWS4" + m_secretKey, date);
    key = hmac(key, m_region);
    key = hmac(key, Service);
    key = hmac(key, Terminator);
    items.append(qMakePair(QByteArray("X-Amz-Signature"), hmac(key, stringToSign).toHex()));
    return items;
}
