#include "cloud/datacipher.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QRandomGenerator>

namespace {
enum Flag : char { FlagCompression = 0x01, FlagChecksum = 0x02, FlagHash = 0x04 };
constexpr char Version = 3;
constexpr int ChecksumSize = 2;
constexpr int HashSize = 20;
// Deflate cannot make data more than about 1032 times smaller.
constexpr quint64 MaxDeflateRatio = 1032;
} // namespace

DataCipher::DataCipher() = default;

DataCipher::DataCipher(quint64 key)
{
    setKey(key);
}

void DataCipher::setKey(quint64 key)
{
    m_key = key;
    m_keyParts.resize(8);
    for (int i = 0; i < 8; ++i)
        m_keyParts[i] = char((key >> (8 * i)) & 0xFF);
}

quint16 DataCipher::checksum(const QByteArray &data)
{
    return qChecksum(data.constData(), uint(data.size()), Qt::ChecksumIso3309);
}

QByteArray DataCipher::encrypt(const QByteArray &plain)
{
    if (!hasKey()) {
        qWarning() << "No key set.";
        m_lastError = ErrorNoKeySet;
        return QByteArray();
    }

    char flags = 0;
    QByteArray payload = plain;
    if (m_compressionMode == CompressionAlways) {
        payload = qCompress(plain, 9);
        flags |= FlagCompression;
    } else if (m_compressionMode == CompressionAuto) {
        const QByteArray compressed = qCompress(plain, 9);
        if (compressed.size() < plain.size()) {
            payload = compressed;
            flags |= FlagCompression;
        }
    }

    QByteArray integrity;
    if (m_protectionMode == ProtectionChecksum) {
        flags |= FlagChecksum;
        const quint16 crc = checksum(payload);
        integrity.append(char(crc >> 8));
        integrity.append(char(crc & 0xFF));
    } else if (m_protectionMode == ProtectionHash) {
        flags |= FlagHash;
        integrity = QCryptographicHash::hash(payload, QCryptographicHash::Sha1);
    }

    // The random first byte makes two cipher texts of the same data differ.
    QByteArray body;
    body.reserve(1 + integrity.size() + payload.size());
    body.append(char(QRandomGenerator::global()->bounded(256)));
    body.append(integrity);
    body.append(payload);

    char previous = 0;
    for (int i = 0; i < body.size(); ++i) {
        const char c = char(body.at(i) ^ m_keyParts.at(i % 8) ^ previous);
        body[i] = c;
        previous = c;
    }

    QByteArray result;
    result.reserve(2 + body.size());
    result.append(Version);
    result.append(flags);
    result.append(body);
    m_lastError = ErrorNoError;
    return result;
}

QByteArray DataCipher::decrypt(const QByteArray &cipher)
{
    if (!hasKey()) {
        qWarning() << "No key set.";
        m_lastError = ErrorNoKeySet;
        return QByteArray();
    }
    if (cipher.size() < 3)
        return QByteArray();
    if (cipher.at(0) != Version) {
        m_lastError = ErrorUnknownVersion;
        qWarning() << "Invalid version or not a cyphertext.";
        return QByteArray();
    }

    const char flags = cipher.at(1);
    QByteArray body = cipher.mid(2);
    char previous = 0;
    for (int i = 0; i < body.size(); ++i) {
        const char c = body.at(i);
        body[i] = char(c ^ previous ^ m_keyParts.at(i % 8));
        previous = c;
    }
    body.remove(0, 1); // the random byte

    if (flags & FlagChecksum) {
        if (body.size() < ChecksumSize) {
            m_lastError = ErrorIntegrityFailed;
            return QByteArray();
        }
        const quint16 stored = quint16((quint8(body.at(0)) << 8) | quint8(body.at(1)));
        body.remove(0, ChecksumSize);
        if (stored != checksum(body)) {
            m_lastError = ErrorIntegrityFailed;
            return QByteArray();
        }
    } else if (flags & FlagHash) {
        if (body.size() < HashSize) {
            m_lastError = ErrorIntegrityFailed;
            return QByteArray();
        }
        const QByteArray stored = body.left(HashSize);
        body.remove(0, HashSize);
        if (stored != QCryptographicHash::hash(body, QCryptographicHash::Sha1)) {
            m_lastError = ErrorIntegrityFailed;
            return QByteArray();
        }
    }

    if (flags & FlagCompression) {
        // The compressed form starts with the uncompressed length; a length that the data cannot
        // hold is refused before any memory is set aside for it.
        if (body.size() >= 4) {
            const quint32 declared = quint32(quint8(body.at(0))) << 24 | quint32(quint8(body.at(1))) << 16
                | quint32(quint8(body.at(2))) << 8 | quint32(quint8(body.at(3)));
            if (declared > quint64(body.size() - 4) * MaxDeflateRatio) {
                m_lastError = ErrorIntegrityFailed;
                return QByteArray();
            }
        }
        const QByteArray compressed = body;
        body = qUncompress(compressed);
        if (body.isEmpty() && !compressed.isEmpty() && compressed != QByteArray(4, '\0')) {
            // Damaged compressed data (possible when no integrity value protects it).
            m_lastError = ErrorIntegrityFailed;
            return QByteArray();
        }
    }
    m_lastError = ErrorNoError;
    return body;
}
