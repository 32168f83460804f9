#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>

// The query-string form of signature version 4 (AWS4-HMAC-SHA256) for S3 requests: a canonical
// form of the request (verb, path, query, signed headers, "UNSIGNED-PAYLOAD") is hashed with
// SHA-256, and the hash, dated and scoped to a day, a region and the service "s3", is signed
// with HMAC-SHA256 under a key derived from the secret key. The authentication travels in the
// query ("X-Amz-Algorithm", "X-Amz-Credential", "X-Amz-Date", "X-Amz-Expires",
// "X-Amz-SignedHeaders", then "X-Amz-Signature"); the body is not signed.
class SignatureV4
{
public:
    using Pairs = QList<QPair<QByteArray, QByteArray>>;

    struct Request
    {
        QByteArray verb;
        // The Host header as sent: the host name, with ":" and the port when one is given.
        QByteArray host;
        // The path as sent, already encoded with uriEncode().
        QByteArray path;
        // The request's own query items (names and values not encoded), such as a listing's.
        Pairs query;
        // Headers that are sent and must be signed besides Host (names in lower case).
        Pairs headers;
    };

    SignatureV4(const QByteArray &accessKeyId, const QByteArray &secretKey, const QByteArray &region);

    // The authentication items to append to the request's query, in order, each name and value
    // already encoded; the request is valid from `time` for `expiresSeconds`.
    Pairs authentication(const Request &request, const QDateTime &time, int expiresSeconds) const;

    // The canonical request whose hash is signed (exposed for tests).
    static QByteArray canonicalRequest(const Request &request, const Pairs &encodedAuthentication);

    // S3's URI encoding: every byte except A-Z, a-z, 0-9, "-", "_", "." and "~" becomes "%XX"
    // (upper-case hex); "/" stays as it is when keepSlash is set (object keys in a path).
    static QByteArray uriEncode(const QByteArray &bytes, bool keepSlash);

private:
    QByteArray m_accessKeyId;
    QByteArray m_secretKey;
    QByteArray m_region;
};
