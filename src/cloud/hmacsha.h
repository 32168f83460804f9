#pragma once

#include <QByteArray>
#include <QString>

// Keyed hash (HMAC, RFC 2104) used to sign the requests of the cloud store.
class HmacSHA
{
public:
    // Base64 text of the HMAC of the message under the key. Algorithm 0 selects SHA-1, any other
    // value SHA-256.
    static QString hash(int algorithm, const QByteArray &message, const QByteArray &key);
};
