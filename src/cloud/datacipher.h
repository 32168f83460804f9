#pragma once

#include <QByteArray>
#include <QtGlobal>

// The string cipher of the cloud data: the security data, the users' records and stored
// passwords. The format is shared with the mobile app:
//
//   byte 0   version, always 3
//   byte 1   flags: 0x01 compressed, 0x02 checksum present, 0x04 hash present
//   rest     the enciphered body
//
// The body before enciphering is one random byte, the integrity value (a big-endian CRC-16/X-25
// with flag 0x02, a SHA-1 digest with flag 0x04) and the payload (the plain bytes, or their
// qCompress form: 4-byte big-endian length plus zlib stream). Each body byte is XORed with a key
// byte and the previous cipher byte. This hides data from casual eyes and detects damage; it is
// not strong encryption, so nothing secret beyond what the format was made for belongs in it.
class DataCipher
{
public:
    enum CompressionMode { CompressionAuto = 0, CompressionAlways = 1, CompressionNever = 2 };
    enum IntegrityProtectionMode { ProtectionNone = 0, ProtectionChecksum = 1, ProtectionHash = 2 };
    enum Error { ErrorNoError = 0, ErrorNoKeySet = 1, ErrorUnknownVersion = 2, ErrorIntegrityFailed = 3 };

    DataCipher();
    explicit DataCipher(quint64 key);

    void setKey(quint64 key);
    quint64 key() const { return m_key; }
    bool hasKey() const { return !m_keyParts.isEmpty(); }

    void setCompressionMode(CompressionMode mode) { m_compressionMode = mode; }
    CompressionMode compressionMode() const { return m_compressionMode; }
    void setIntegrityProtectionMode(IntegrityProtectionMode mode) { m_protectionMode = mode; }
    IntegrityProtectionMode integrityProtectionMode() const { return m_protectionMode; }

    Error lastError() const { return m_lastError; }

    // Empty on failure (see lastError()).
    QByteArray encrypt(const QByteArray &plain);
    QByteArray decrypt(const QByteArray &cipher);

    // The 16-bit CRC of ISO 3309 (CRC-16/X-25) used as the checksum.
    static quint16 checksum(const QByteArray &data);

private:
    quint64 m_key = 0;
    QByteArray m_keyParts;
    CompressionMode m_compressionMode = CompressionAuto;
    IntegrityProtectionMode m_protectionMode = ProtectionChecksum;
    Error m_lastError = ErrorNoError;
};
