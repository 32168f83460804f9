#pragma once

#include "cloud/datacipher.h"
#include "exchange/ziputils.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

class QIODevice;

// The cloud data store: the objects of the open account in the cloud bucket, and the string
// cipher that protects the credentials, the users' records and stored passwords.
//
// Every object of an account lives under the key prefix "<account>/": the object of the cloud
// name N has the key "<account>/N" (names may contain "/"). Each operation opens its own
// connection with the credentials of the security data, waits for its requests in a local event
// loop (events keep running meanwhile), turns failures into texts a retailer can act on, and
// closes the connection. Error texts are output arguments, cleared at the start.
//
// Settings (application settings):
//   "cloudSecurityData"  the security text: bucket, access key id and secret key, comma-separated,
//                        enciphered with the string cipher and written in Base64 (the tool
//                        ulvo-security-text makes it). Nothing of it is built into the program.
//   "cloudCipherKey"     the string cipher's key (decimal, or hexadecimal with "0x"); the default
//                        is the program's own fixed key, which the mobile app shares.
//   "cloudHost", "cloudScheme", "cloudPort", "cloudPathStyle"  the S3 endpoint, and
//   "cloudSignature", "cloudRegion"  how requests are signed (see CloudEndpoint).
//   "timeout"            milliseconds a transfer may go without progress before it is abandoned.
namespace Utils::Cloud {

// The text shown when a cloud operation is started without an account e-mail address.
QString accountMissingText();

// The string cipher's key from the settings (or the built-in default).
quint64 cloudCipherKey();
// The string cipher as the program uses it: the given key, hash protection, automatic
// compression.
DataCipher cloudCipher(quint64 key);

// Deciphers the security data into the bucket name ("." replaced by "-"), the access key id and
// the secret key.
bool readSecurityData(QString *bucket, QByteArray *accessKeyId, QByteArray *secretKey, QString *error);

// The string cipher with the program's key, hash protection and automatic compression.
QByteArray encryptData(const QByteArray &plain);
bool decryptData(const QByteArray &cipher, QByteArray *plain, QString *error);
// Base64 text of the enciphered UTF-8 form of the text; empty for an empty text.
QString encryptString(const QString &text);
// The text back from encryptString(); empty on failure (with the error) or for empty input.
QString decryptString(const QString &base64, QString *error);

// Full keys of the account's objects directly inside "<account>/<subFolder>/" (deeper folders
// are left out). A listing that fails part-way returns the keys read so far, with the error.
QStringList cloudFileList(const QString &subFolder, QString *error);
// Checks that the object exists and reads its modification time. Without a time output only
// the account and the credentials are checked.
bool cloudFileModified(const QString &name, QString *error, QDateTime *modified = nullptr);

// Status of readCloudFile(): 0 success, -1 a failure without a network error code, otherwise
// the network error code (QNetworkReply::NetworkError) of the failed transfer (a redirect or a
// body shorter than its Content-Length: QNetworkReply::ProtocolFailure). With a modification
// time asked for, the object's size from that first request must also be what arrived.
int readCloudFile(const QString &name, QByteArray *data, QString *error, QDateTime *modified = nullptr,
    const QString &account = QString());
// The same, writing the object to an open device (a temporary file) as it arrives instead of
// holding it in memory: the way to fetch an archive. On a failure the device may hold part of
// the object; a device that cannot be written ends the download with status -1 and the text
// "Failed to write file\n" with the device's reason.
int readCloudFile(const QString &name, QIODevice *target, QString *error, QDateTime *modified = nullptr,
    const QString &account = QString());
// readCloudFile() of a Base64 object written by uploadEncrypted(), deciphered; -1 when the
// content cannot be deciphered.
int readEncryptedCloudFile(const QString &name, QByteArray *plain, QString *error);

// Uploads a local file. Pictures ("png", "jpeg", "gif", "svg") carry the content type
// "image/<extension>"; public-read makes the object readable by anyone; tagging is sent as the
// object's tag set ("key=value&...").
bool uploadFile(
    const QString &localPath, const QString &name, QString *error, bool publicRead, const QString &tagging = QString());
bool uploadData(const QByteArray &data, const QString &name, QString *error);
// Uploads the Base64 text of the enciphered bytes.
bool uploadEncrypted(const QByteArray &plain, const QString &name, QString *error);

// Deletes one object: a cloud name, or a full key that already begins with "<account>/".
bool deleteCloudFile(const QString &name, QString *error);
// Deletes the objects directly inside "<account>/<subFolder>" (subFolder ends in "/"), in
// listing order, stopping at the first failure.
bool deleteCloudFolder(const QString &subFolder, QString *error);

// Replaces the destination folder with the archive's entries. Entry names (the zip rule, with
// "\" read as "/"; no two for one file), the archive's size limits and its number of entries (at
// most maxEntries) are checked first; then every entry is unpacked, streamed in small blocks and
// verified, into a new folder beside the destination, which takes the destination's place only
// when all of it is there. On any failure the destination stays exactly as it was. The progress
// callback may stop the unpacking. Failures set Utils::lastError().
bool unzipCloudData(const QString &zipPath, const QString &destination, const ZipProgress &progress = ZipProgress(),
    int maxEntries = ZipLimits::MaxEntries);

} // namespace Utils::Cloud
