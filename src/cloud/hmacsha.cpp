#include "cloud/hmacsha.h"

#include <QMessageAuthenticationCode>

QString HmacSHA::hash(int algorithm, const QByteArray &message, const QByteArray &key)
{
    // QMessageAuthenticationCode follows RFC 2104 with the hash's 64-byte block: longer keys are
    // hashed first, shorter ones padded with zero bytes, inner pad 0x36, outer pad 0x5C.
    const QCryptographicHash::Algorithm method = algorithm == 0 ? QCryptographicHash::Sha1 : QCryptographicHash::Sha256;
    return QString::fromLatin1(QMessageAuthenticationCode::hash(message, key, method).toBase64());
}
