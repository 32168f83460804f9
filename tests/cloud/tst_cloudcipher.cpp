// The string cipher: its format (shared with the mobile app), its integrity checks and
// compression, and the security data and text helpers built on it.

#include "testmain.h"
#include "testworkspace.h"

#include "app/workspace.h"
#include "cloud/cloudstore.h"
#include "cloud/datacipher.h"

#include <QCryptographicHash>

namespace {
// The same key enciphers and checks every text here; its value matters only in that the tests keep
// it.
constexpr quint64 Key = Q_UINT64_C(0x0123456789ABCDEF);

// Undoes the chaining by the published rule, independently of DataCipher::decrypt().
QByteArray unchain(const QByteArray &body, quint64 key)
{
    QByteArray plain = body;
    char previous = 0;
    for (int i = 0; i < plain.size(); ++i) {
        const char c = plain.at(i);
        plain[i] = char(c ^ previous ^ char((key >> (8 * (i % 8))) & 0xFF));
        previous = c;
    }
    return plain;
}

// Chains a body with the key by the published rule (the inverse of unchain()).
QByteArray chain(const QByteArray &body, quint64 key)
{
    QByteArray text = body;
    char previous = 0;
    for (int i = 0; i < text.size(); ++i) {
        text[i] = char(body.at(i) ^ char((key >> (8 * (i % 8))) & 0xFF) ^ previous);
        previous = text.at(i);
    }
    return text;
}

// Collects log text while recordMessage is installed as the handler; declaredLengthBeyondData
// clears it first and expects it to stay empty.
QStringList s_messages;
void recordMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    s_messages.append(text);
}

// Two hundred entries with only seven band values: long and repetitive, so CompressionAuto
// compresses it (flags 0x05) while the short string stays uncompressed (0x04).
QByteArray longText()
{
    QByteArray text;
    for (int i = 0; i < 200; ++i)
        text += "Roller blind, band " + QByteArray::number(i % 7) + ", 1200 x 1500;";
    return text;
}
} // namespace

class TestCloudCipher : public QObject
{
    Q_OBJECT
private slots:
    void checksumCheckValue();
    void format_data();
    void format();
    void roundTrip_data();
    void roundTrip();
    void sameTextDiffers();
    void damagedCipherText();
    void declaredLengthBeyondData();
    void noKey();
    void strings();
    void securityData();
    void cipherKeySetting();
};

void TestCloudCipher::checksumCheckValue()
{
    // CRC-16/X-25 (the CRC of ISO 3309): check value of "123456789".
    QCOMPARE(DataCipher::checksum("123456789"), quint16(0x906E));
}

void TestCloudCipher::format_data()
{
    QTest::addColumn<int>("compression");
    QTest::addColumn<int>("protection");
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<int>("flags");
    // Flags column: 0x01 compressed, 0x02 checksum, 0x04 hash, the bits format() decodes below.
    QTest::newRow("short, hash") << int(DataCipher::CompressionAuto) << int(DataCipher::ProtectionHash)
                                 << QByteArray("bucket,key,secret") << 0x04;
    QTest::newRow("long, hash") << int(DataCipher::CompressionAuto) << int(DataCipher::ProtectionHash) << longText()
                                << 0x05;
    QTest::newRow("short, checksum") << int(DataCipher::CompressionAuto) << int(DataCipher::ProtectionChecksum)
                                     << QByteArray("bucket,key,secret") << 0x02;
    QTest::newRow("always, none") << int(DataCipher::CompressionAlways) << int(DataCipher::ProtectionNone)
                                  << QByteArray("abc") << 0x01;
    QTest::newRow("never, checksum") << int(DataCipher::CompressionNever) << int(DataCipher::ProtectionChecksum)
                                     << longText() << 0x02;
}

void TestCloudCipher::format()
{
    QFETCH(int, compression);
    QFETCH(int, protection);
    QFETCH(QByteArray, plain);
    QFETCH(int, flags);
    DataCipher cipher(Key);
    cipher.setCompressionMode(DataCipher::CompressionMode(compression));
    cipher.setIntegrityProtectionMode(DataCipher::IntegrityProtectionMode(protection));
    const QByteArray text = cipher.encrypt(plain);
    QCOMPARE(cipher.lastError(), DataCipher::ErrorNoError);
    // Byte 0 is the format version and byte 1 the flags, both outside the chaining; everything
    // after them is the chained body.
    QCOMPARE(int(text.at(0)), 3);
    QCOMPARE(int(text.at(1)), flags);

    // Body: random byte, integrity value, payload.
    QByteArray body = unchain(text.mid(2), Key).mid(1);
    QByteArray integrity;
    // The checksum is two big-endian bytes and the hash twenty SHA-1 bytes, both computed over the
    // payload that follows them, that is, over the compressed bytes when compression is on.
    if (flags & 0x02) {
        integrity = body.left(2);
        body.remove(0, 2);
        const quint16 crc = DataCipher::checksum(body);
        QCOMPARE(integrity, QByteArray().append(char(crc >> 8)).append(char(crc & 0xFF)));
    } else if (flags & 0x04) {
        integrity = body.left(20);
        body.remove(0, 20);
        QCOMPARE(integrity, QCryptographicHash::hash(body, QCryptographicHash::Sha1));
    }
    if (flags & 0x01) {
        // qCompress form: big-endian length of the plain bytes, then the zlib stream.
        const quint32 length = (quint32(quint8(body.at(0))) << 24) | (quint32(quint8(body.at(1))) << 16)
            | (quint32(quint8(body.at(2))) << 8) | quint32(quint8(body.at(3)));
        QCOMPARE(length, quint32(plain.size()));
        // qUncompress reads the same four-byte length, so the body is passed whole.
        QCOMPARE(qUncompress(body), plain);
    } else {
        QCOMPARE(body, plain);
    }
}

void TestCloudCipher::roundTrip_data()
{
    QTest::addColumn<int>("compression");
    QTest::addColumn<int>("protection");
    QTest::addColumn<QByteArray>("plain");
    // Three compression modes times three protection modes times three texts gives 27 rows, named
    // like "c0 p1 n4"; the middle text holds a NUL and a 0xff byte.
    for (int compression = 0; compression < 3; ++compression) {
        for (int protection = 0; protection < 3; ++protection) {
            for (const QByteArray &plain : { QByteArray("x"), QByteArray("\0\1\2\xff", 4), longText() }) {
                QTest::addRow("c%d p%d n%d", compression, protection, int(plain.size()))
                    << compression << protection << plain;
            }
        }
    }
}

void TestCloudCipher::roundTrip()
{
    QFETCH(int, compression);
    QFETCH(int, protection);
    QFETCH(QByteArray, plain);
    DataCipher cipher(Key);
    cipher.setCompressionMode(DataCipher::CompressionMode(compression));
    cipher.setIntegrityProtectionMode(DataCipher::IntegrityProtectionMode(protection));
    const QByteArray text = cipher.encrypt(plain);
    // A reader with default modes deciphers every combination, so decrypt() takes compression and
    // protection from the flags byte, not from its own settings.
    DataCipher reader(Key);
    QCOMPARE(reader.decrypt(text), plain);
    QCOMPARE(reader.lastError(), DataCipher::ErrorNoError);
}

void TestCloudCipher::sameTextDiffers()
{
    // The random first byte: repeated enciphering gives different texts that all decipher.
    DataCipher cipher(Key);
    cipher.setIntegrityProtectionMode(DataCipher::ProtectionHash);
    QSet<QByteArray> texts;
    for (int i = 0; i < 16; ++i) {
        const QByteArray text = cipher.encrypt("password");
        QCOMPARE(cipher.decrypt(text), QByteArray("password"));
        texts.insert(text);
    }
    // Only more than one distinct text is required, not sixteen.
    QVERIFY(texts.size() > 1);
}

void TestCloudCipher::damagedCipherText()
{
    DataCipher cipher(Key);
    cipher.setIntegrityProtectionMode(DataCipher::ProtectionHash);
    const QByteArray text = cipher.encrypt(longText());

    QByteArray wrongVersion = text;
    // Version 2 is refused before any deciphering.
    wrongVersion[0] = 2;
    QTest::ignoreMessage(QtWarningMsg, "Invalid version or not a cyphertext.");
    QVERIFY(cipher.decrypt(wrongVersion).isEmpty());
    QCOMPARE(cipher.lastError(), DataCipher::ErrorUnknownVersion);

    // Each position has bit 0x10 flipped; position 2 is the random byte, and since unchaining uses
    // the previous cipher byte the flip also spoils byte 3, which the hash covers.
    for (const int position : { 2, 3, 10, int(text.size() / 2), int(text.size() - 1) }) {
        QByteArray changed = text;
        changed[position] = char(changed.at(position) ^ 0x10);
        QVERIFY(cipher.decrypt(changed).isEmpty());
        QCOMPARE(cipher.lastError(), DataCipher::ErrorIntegrityFailed);
    }

    // Too short to hold a hash or a checksum.
    QByteArray shortText = text.left(10);
    QVERIFY(cipher.decrypt(shortText).isEmpty());
    QCOMPARE(cipher.lastError(), DataCipher::ErrorIntegrityFailed);
    cipher.setIntegrityProtectionMode(DataCipher::ProtectionChecksum);
    const QByteArray withChecksum = cipher.encrypt("ab");
    QByteArray changed = withChecksum;
    // "ab" with a checksum is seven bytes: header 2, random 1, CRC 2, payload 2; position 4 is the
    // CRC's low byte, and the flip also spoils the first payload byte.
    changed[4] = char(changed.at(4) ^ 0x01);
    QVERIFY(cipher.decrypt(changed).isEmpty());
    QCOMPARE(cipher.lastError(), DataCipher::ErrorIntegrityFailed);
    // Two bytes are the header alone.
    QVERIFY(cipher.decrypt(withChecksum.left(2)).isEmpty());

    // Deciphered with another key: the hash does not match.
    DataCipher other(Key + 1);
    QVERIFY(other.decrypt(text).isEmpty());
    QCOMPARE(other.lastError(), DataCipher::ErrorIntegrityFailed);
}

void TestCloudCipher::declaredLengthBeyondData()
{
    // Compressed, without an integrity value, claiming almost 2 GiB in 10 bytes of data: refused
    // before decompression is even tried.
    const QByteArray body = QByteArray(1, 'r') + QByteArray::fromHex("7ffffff0") + QByteArray(10, 'x');
    const QByteArray text = QByteArray("\x03\x01", 2) + chain(body, Key);
    DataCipher cipher(Key);
    s_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
    const QByteArray plain = cipher.decrypt(text);
    qInstallMessageHandler(previous);
    QVERIFY(plain.isEmpty());
    QCOMPARE(cipher.lastError(), DataCipher::ErrorIntegrityFailed);
    // The installed handler catches every log line, and the check requires there were none.
    QVERIFY2(s_messages.isEmpty(), qPrintable(s_messages.join(QLatin1Char('\n'))));

    // A length that the data can hold still deciphers.
    cipher.setIntegrityProtectionMode(DataCipher::ProtectionNone);
    cipher.setCompressionMode(DataCipher::CompressionAlways);
    // A declared length far larger than the compressed stream (100000 bytes from a short stream)
    // is still accepted, so the check is not a plain comparison of length against data size.
    QCOMPARE(cipher.decrypt(cipher.encrypt(QByteArray(100000, 'z'))), QByteArray(100000, 'z'));
}

void TestCloudCipher::noKey()
{
    // Without a key both directions warn, return empty and set ErrorNoKeySet.
    DataCipher cipher;
    QTest::ignoreMessage(QtWarningMsg, "No key set.");
    QVERIFY(cipher.encrypt("x").isEmpty());
    QCOMPARE(cipher.lastError(), DataCipher::ErrorNoKeySet);
    QTest::ignoreMessage(QtWarningMsg, "No key set.");
    QVERIFY(cipher.decrypt("\3\4abc").isEmpty());
    QCOMPARE(cipher.lastError(), DataCipher::ErrorNoKeySet);
}

void TestCloudCipher::strings()
{
    TestWorkspace workspace;
    QVERIFY(workspace.isValid());
    QString error = QStringLiteral("old");
    // Empty input gives empty output, and the error string is reset rather than left as "old".
    QCOMPARE(Utils::Cloud::encryptString(QString()), QString());
    QCOMPARE(Utils::Cloud::decryptString(QString(), &error), QString());
    QVERIFY(error.isEmpty());

    const QString password = QStringLiteral("Pässwörd ✓ 123");
    const QString text = Utils::Cloud::encryptString(password);
    QVERIFY(!text.isEmpty());
    QVERIFY(!text.contains(QLatin1String("123")));
    // The string form is Base64 of the cipher text; flags byte 0x04 shows hash protection without
    // compression for this short text.
    QCOMPARE(QByteArray::fromBase64(text.toLatin1()).at(1), char(0x04));
    QCOMPARE(Utils::Cloud::decryptString(text, &error), password);
    QVERIFY(error.isEmpty());

    QTest::ignoreMessage(QtWarningMsg, "Invalid version or not a cyphertext.");
    // Text that is Base64 but not a cipher fails the version check and reports code 2; the damaged
    // one below fails integrity and reports code 3.
    QCOMPARE(Utils::Cloud::decryptString(QStringLiteral("bm90IGEgY2lwaGVy"), &error), QString());
    QCOMPARE(error, QStringLiteral("Security file decrype failure: 2"));

    QByteArray cipherBytes = QByteArray::fromBase64(text.toLatin1());
    cipherBytes[5] = char(cipherBytes.at(5) ^ 0x01);
    QCOMPARE(Utils::Cloud::decryptString(QString::fromLatin1(cipherBytes.toBase64()), &error), QString());
    QCOMPARE(error, QStringLiteral("Security file decrype failure: 3"));
}

void TestCloudCipher::securityData()
{
    TestWorkspace workspace;
    QVERIFY(workspace.isValid());
    QString bucket;
    QByteArray id;
    QByteArray secret;
    QString error;

    // With no setting stored, reading fails with a critical log line.
    QTest::ignoreMessage(QtCriticalMsg, "readEncData: no security data is installed (setting cloudSecurityData)");
    QVERIFY(!Utils::Cloud::readSecurityData(&bucket, &id, &secret, &error));
    QCOMPARE(error, QStringLiteral("Invalid security data"));

    Utils::Workspace::appSettings().setValue(QStringLiteral("cloudSecurityData"),
        QString::fromLatin1(Utils::Cloud::encryptData("ulvo.data.eu,AKIDEXAMPLE,se/cr+et=").toBase64()));
    QVERIFY(Utils::Cloud::readSecurityData(&bucket, &id, &secret, &error));
    QCOMPARE(bucket, QStringLiteral("ulvo-data-eu"));
    QCOMPARE(id, QByteArray("AKIDEXAMPLE"));
    QCOMPARE(secret, QByteArray("se/cr+et="));
    QVERIFY(error.isEmpty());

    Utils::Workspace::appSettings().setValue(
        QStringLiteral("cloudSecurityData"), QString::fromLatin1(Utils::Cloud::encryptData("a,b,c,d").toBase64()));
    QVERIFY(!Utils::Cloud::readSecurityData(&bucket, &id, &secret, &error));
    QCOMPARE(error, QStringLiteral("Invalid security data"));

    // Text that does not decode as Base64 is refused, with its own critical log line.
    Utils::Workspace::appSettings().setValue(QStringLiteral("cloudSecurityData"), QStringLiteral("AwR!not base64"));
    QTest::ignoreMessage(QtCriticalMsg, "readEncData \"Invalid security data\"");
    QVERIFY(!Utils::Cloud::readSecurityData(&bucket, &id, &secret, &error));
    QCOMPARE(error, QStringLiteral("Invalid security data"));
}

void TestCloudCipher::cipherKeySetting()
{
    TestWorkspace workspace;
    QVERIFY(workspace.isValid());
    // Enciphered with the built-in key, before any key setting exists.
    const QByteArray withDefault = Utils::Cloud::encryptData("record");

    // The setting is parsed as a hexadecimal number with its 0x prefix.
    Utils::Workspace::appSettings().setValue(QStringLiteral("cloudCipherKey"), QStringLiteral("0x1122334455667788"));
    QCOMPARE(Utils::Cloud::cloudCipherKey(), Q_UINT64_C(0x1122334455667788));
    QByteArray plain;
    QString error;
    // Data enciphered with the built-in key now fails integrity (code 3), while new data
    // round-trips under the set key.
    QVERIFY(!Utils::Cloud::decryptData(withDefault, &plain, &error));
    QCOMPARE(error, QStringLiteral("Security file decrype failure: 3"));
    QVERIFY(Utils::Cloud::decryptData(Utils::Cloud::encryptData("record"), &plain, &error));
    QCOMPARE(plain, QByteArray("record"));

    // A value that is not a number leaves the built-in key in force.
    Utils::Workspace::appSettings().setValue(QStringLiteral("cloudCipherKey"), QStringLiteral("not a key"));
    QTest::ignoreMessage(QtWarningMsg, "cloudCipherKey: the setting is not a number; the built-in key is used");
    // Because the bad setting falls back to the built-in key, the earlier text deciphers again.
    QVERIFY(Utils::Cloud::decryptData(withDefault, &plain, &error));
}

ULVO_TEST_MAIN(TestCloudCipher)
#include "tst_cloudcipher.moc"
