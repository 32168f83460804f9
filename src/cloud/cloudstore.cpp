/*
 * Implements the cloud store's operations on the open account's objects and its string cipher.
 * Each operation checks the account where it needs one, builds a fresh CloudAccess from the
 * deciphered security data, and sends its requests on the key "<account>/<name>". It then turns
 * any failure into an error text. Reads go through readObject, which can first fetch the
 * modification time and announced size, then fills a byte array or a device and checks what
 * arrived. Uploads share putBody and deletions share deleteKey. No state survives a call: the
 * connection belongs to a local CloudAccess, and the settings are read again each time.
 */
#include "cloud/cloudstore.h"

#include "app/workspace.h"
#include "cloud/qamazonconnection.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QNetworkReply>
#include <QSettings>

#include <memory>

namespace {
// The program's own cipher key; the mobile app deciphers the users' records with the same one.
constexpr quint64 DefaultCipherKey = Q_UINT64_C(0x4E8D2C71A3F95B06);

// The translation context of the cloud store's texts.
struct CloudStoreText
{
    // tr() here translates under the context "CloudStore", so these texts are grouped with the
    // rest of the cloud store's.
    Q_DECLARE_TR_FUNCTIONS(CloudStore)
};

// Every error output may be nullptr, so this helper and setError check it before writing.
void clear(QString *error)
{
    if (error)
        error->clear();
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// The service's way of saying that the object (or the bucket) does not exist.
bool reportsNotFound(const QString &errorText)
{
    // Matched as a suffix, case-insensitively; any other failure text, even one mentioning a
    // missing object elsewhere, is not treated as not-found.
    return errorText.endsWith(QLatin1String(" server replied: Not Found"), Qt::CaseInsensitive);
}

// One connection with the credentials of the security data, for one cloud operation.
struct CloudAccess
{
    QString bucket;
    // Owned here, so each operation's connection is destroyed when its CloudAccess goes out of
    // scope.
    std::unique_ptr<QAmazonConnection> connection;
};

bool openCloud(CloudAccess *access, QString *error)
{
    QByteArray accessKeyId;
    QByteArray secretKey;
    QString ignored;
    // readSecurityData's own error text is discarded: every failure to read the security data
    // reaches the caller as the same "Invalid security data".
    if (!Utils::Cloud::readSecurityData(&access->bucket, &accessKeyId, &secretKey, &ignored)) {
        setError(error, CloudStoreText::tr("Invalid security data"));
        return false;
    }
    // The connection is created only after the credentials were read, so a failed open leaves
    // connection null and callers return at once.
    access->connection = std::make_unique<QAmazonConnection>(accessKeyId, secretKey);
    return true;
}

bool requireAccount(QString *error)
{
    // An empty account would give keys beginning with "/", outside any account's space, so such
    // operations stop here.
    if (!Utils::Workspace::account().isEmpty())
        return true;
    setError(error, Utils::Cloud::accountMissingText());
    return false;
}

QString accountKey(const QString &account, const QString &name)
{
    // For example, account "acme" and name "users/list" give the key "acme/users/list".
    return QStringLiteral("%1/%2").arg(account, name);
}

QString uploadFailedText(const QString &lastError)
{
    // A "not found" text points the user to the connection and a "Forbidden" one to the PC clock;
    // only other failures show the service's own text.
    QString text = CloudStoreText::tr("Upload Failed ");
    if (lastError.contains(QLatin1String("not found")))
        text += QLatin1Char('\n') + CloudStoreText::tr("\nCheck your internet connection.");
    else if (lastError.contains(QLatin1String("Forbidden")))
        text += QLatin1Char('\n')
            + CloudStoreText::tr("Check your PC date & time is correct.\n(Server replied Forbidden.)");
    else
        text += lastError;
    return text;
}

// Uploads bytes, or an open file, under a cloud name of the open account; the account and the
// security data have been checked by the caller, which opened the connection.
template <typename Body>
bool putBody(CloudAccess &access, Body body, const QString &name, QString *error, bool publicRead,
    const QString &tagging, const QString &contentType)
{
    // The Content-Type header is sent only when a type was given; otherwise the request carries no
    // extra headers.
    QList<QPair<QString, QString>> headers;
    if (!contentType.isEmpty())
        headers.append(qMakePair(QStringLiteral("Content-Type"), contentType));
    const QString key = accountKey(Utils::Workspace::account(), name);
    // Body is either a QIODevice pointer, which is streamed, or a byte array; the key uses the
    // account at the time of the call.
    if (access.connection->putObject(key, access.bucket, body, publicRead, tagging, headers))
        return true;
    const QString lastError = access.connection->lastError();
    qCritical() << "upload" << key << lastError;
    setError(error, uploadFailedText(lastError));
    return false;
}

bool deleteKey(CloudAccess &access, const QString &name, QString *error)
{
    const QString account = Utils::Workspace::account();
    // A name already starting with "<account>/" is taken as a full key, so the keys listed by
    // deleteCloudFolder pass through unchanged; with account "acme", "acme/a.png" stays as it is
    // and "a.png" becomes "acme/a.png".
    const QString key = name.startsWith(account + QLatin1Char('/')) ? name : accountKey(account, name);
    if (access.connection->deleteObject(key, access.bucket))
        return true;
    qDebug() << "Delete error" << access.connection->lastError();
    setError(error, access.connection->lastError());
    return false;
}

// Reads an object of the account space (or of the given account's) into the sink.
int readObject(const QString &name, const QAmazonConnection::BodySink &sink, QString *error, QDateTime *modified,
    const QString &account)
{
    clear(error);
    // An explicit account lets the caller read another account's object without an open one; only
    // an empty account argument requires the workspace account.
    if (account.isEmpty() && !requireAccount(error))
        return -1;
    CloudAccess access;
    if (!openCloud(&access, error))
        return -1;
    const QString key = accountKey(account.isEmpty() ? Utils::Workspace::account() : account, name);

    // getLastModified fills this with the size the server announced; it stays -1 when no time was
    // asked for, which disables the size check below.
    qint64 announcedSize = -1;
    // The metadata request runs only when the caller wants the time, so a missing object then
    // fails here, before any body is fetched.
    if (modified) {
        const QDateTime time = access.connection->getLastModified(access.bucket, key, &announcedSize);
        if (!time.isValid()) {
            const QString lastError = access.connection->lastError();
            qDebug() << "replyError" << lastError;
            if (reportsNotFound(lastError))
                setError(error, CloudStoreText::tr("The account or product data was not found."));
            else if (lastError.isEmpty())
                setError(error, CloudStoreText::tr("Failed to read data from the cloud"));
            else
                setError(error, lastError);
            return -1;
        }
        *modified = time;
    }

    // The starting position lets a device that already holds data count only the bytes this read
    // appended.
    const qint64 start = sink.device ? sink.device->pos() : 0;
    QNetworkReply *reply = access.connection->getObject(access.bucket, key, sink);
    // A failure to write the sink is checked before the reply's own error, and it returns -1
    // rather than a network code.
    const QString writeFailure = QAmazonConnection::writeFailure(reply);
    if (!writeFailure.isEmpty()) {
        const QString text = access.connection->replyErrorText(reply);
        qCritical() << "getReply failed for cloud file: " << key << text;
        setError(error, text);
        return -1;
    }
    // A transfer error returns the network code itself as the status and appends it to the text,
    // for example " (3)" for HostNotFoundError.
    if (QAmazonConnection::replyFailed(reply)) {
        const int code = access.connection->replyErrorCode(reply);
        qDebug() << "replyError" << code;
        QString text;
        if (code == QNetworkReply::HostNotFoundError)
            text = CloudStoreText::tr("Failed to connect: Do you have an internet connection?");
        else if (reportsNotFound(reply->errorString()))
            text = CloudStoreText::tr("Failed to find your account or data in the cloud.");
        else
            text = access.connection->replyErrorText(reply);
        text += QStringLiteral(" (%1)").arg(code);
        qCritical() << "getReply failed for cloud file: " << key << text;
        setError(error, text);
        return code;
    }
    // For a device, the bytes received are the growth of its position; for a byte array, its size,
    // which readCloudFile cleared first.
    const qint64 received = sink.device ? sink.device->pos() - start : sink.bytes->size();
    // A sequential device's pos() does not count what was written, so such a device is never
    // judged empty here.
    const bool empty = sink.device ? !sink.device->isSequential() && received == 0 : received == 0;
    if (empty) {
        qCritical() << "No data when reading cloud file" << key;
        setError(error, CloudStoreText::tr("Failed to read data from the cloud"));
        return -1;
    }
    // The size the server gave for the object must be what arrived (unless the object changed
    // in between): a proxy that miscounts the body's length cuts it short without any error.
    const bool countable = !sink.device || !sink.device->isSequential();
    // The check needs a requested time, an announced size and countable bytes. It also needs the
    // body reply's Last-Modified to equal the earlier time, so an object replaced in between is
    // not reported as cut short. For example, 1000 announced, 600 received and the same time give
    // status -1 with incompleteText(600, 1000).
    if (modified && announcedSize >= 0 && countable && received != announcedSize
        && reply->header(QNetworkRequest::LastModifiedHeader).toDateTime() == *modified) {
        const QString text = QAmazonConnection::incompleteText(received, announcedSize);
        qCritical() << "getReply failed for cloud file: " << key << text;
        // A partial byte array is emptied so the caller is not left with truncated data; a device
        // keeps what it received.
        if (sink.bytes)
            sink.bytes->clear();
        setError(error, text);
        return -1;
    }
    return 0;
}
} // namespace

namespace Utils::Cloud {

QString accountMissingText()
{
    return CloudStoreText::tr(
        "No account is set up.\nAn account e-mail address is needed before data can be sent to your "
        "mobile users.");
}

quint64 cloudCipherKey()
{
    const QString text = Utils::Workspace::appSettings().value(QStringLiteral("cloudCipherKey")).toString().trimmed();
    if (text.isEmpty())
        return DefaultCipherKey;
    bool ok = false;
    // Base 0 follows the C convention: "0x1F" is read as hexadecimal, "31" as decimal, and a
    // leading "0" selects octal.
    const quint64 key = text.toULongLong(&ok, 0);
    // A malformed key falls back to the built-in one with a warning instead of failing the call.
    if (!ok) {
        qWarning() << "cloudCipherKey: the setting is not a number; the built-in key is used";
        return DefaultCipherKey;
    }
    return key;
}

bool readSecurityData(QString *bucket, QByteArray *accessKeyId, QByteArray *secretKey, QString *error)
{
    clear(error);
    // Latin-1 is enough here because the setting holds Base64 text.
    const QByteArray text
        = Utils::Workspace::appSettings().value(QStringLiteral("cloudSecurityData")).toString().trimmed().toLatin1();
    if (text.isEmpty()) {
        qCritical() << "readEncData: no security data is installed (setting cloudSecurityData)";
        setError(error, CloudStoreText::tr("Invalid security data"));
        return false;
    }
    // Strict decoding: any character outside the Base64 alphabet makes the whole text invalid
    // instead of being skipped.
    const QByteArray::FromBase64Result decoded
        = QByteArray::fromBase64Encoding(text, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    QByteArray plain;
    QString decryptError;
    // decryptData runs only on a successful decoding; its own error text is kept, and the generic
    // text is used only when decoding failed.
    if (!decoded || !decryptData(decoded.decoded, &plain, &decryptError)) {
        if (!decoded)
            decryptError = CloudStoreText::tr("Invalid security data");
        qCritical() << "readEncData" << decryptError;
        setError(error, decryptError);
        return false;
    }
    // Exactly three comma-separated fields are accepted; a value that itself contains a comma
    // yields more fields and is refused.
    const QList<QByteArray> fields = plain.split(',');
    if (fields.size() != 3) {
        setError(error, CloudStoreText::tr("Invalid security data"));
        return false;
    }
    *bucket = QString::fromUtf8(fields.at(0)).replace(QLatin1Char('.'), QLatin1Char('-'));
    *accessKeyId = fields.at(1);
    *secretKey = fields.at(2);
    return true;
}

DataCipher cloudCipher(quint64 key)
{
    DataCipher cipher(key);
    // Both modes must match the cipher that produced the data, or deciphering fails.
    cipher.setCompressionMode(DataCipher::CompressionAuto);
    cipher.setIntegrityProtectionMode(DataCipher::ProtectionHash);
    return cipher;
}

QByteArray encryptData(const QByteArray &plain)
{
    return cloudCipher(cloudCipherKey()).encrypt(plain);
}

bool decryptData(const QByteArray &cipherText, QByteArray *plain, QString *error)
{
    clear(error);
    DataCipher cipher = cloudCipher(cloudCipherKey());
    *plain = cipher.decrypt(cipherText);
    // An empty result counts as failure, so data that deciphers to nothing is also refused; the
    // text carries the cipher's lastError code.
    if (plain->isEmpty()) {
        setError(
            error, CloudStoreText::tr("Security file decrype failure: ") + QString::number(int(cipher.lastError())));
        return false;
    }
    return true;
}

QString encryptString(const QString &text)
{
    // An empty text stays empty without touching the cipher, and decryptString maps empty back to
    // empty.
    if (text.isEmpty())
        return QString();
    // UTF-8, the form decryptString() reads back on every platform.
    return QString::fromLatin1(encryptData(text.toUtf8()).toBase64());
}

QString decryptString(const QString &base64, QString *error)
{
    clear(error);
    if (base64.isEmpty())
        return QString();
    QByteArray plain;
    // Unlike readSecurityData's strict decoding, fromBase64 here skips characters outside the
    // alphabet.
    if (!decryptData(QByteArray::fromBase64(base64.toLatin1()), &plain, error))
        return QString();
    return QString::fromUtf8(plain);
}

QStringList cloudFileList(const QString &subFolder, QString *error)
{
    clear(error);
    CloudAccess access;
    if (!requireAccount(error) || !openCloud(&access, error))
        return QStringList();
    // The trailing "/" confines the listing to this folder: the prefix "acme/users/" does not
    // match "acme/users2/x".
    const QString prefix = accountKey(Utils::Workspace::account(), subFolder) + QLatin1Char('/');
    const QStringList keys = access.connection->getCloudDirContents(access.bucket, prefix);
    // A listing that stopped part-way is not passed off as complete.
    if (!access.connection->lastError().isEmpty())
        setError(error, access.connection->lastError());
    // The keys read so far are returned even when the error was set.
    return keys;
}

bool cloudFileModified(const QString &name, QString *error, QDateTime *modified)
{
    clear(error);
    CloudAccess access;
    if (!requireAccount(error) || !openCloud(&access, error))
        return false;
    // At this point openCloud has only deciphered the credentials; no request has been sent.
    if (!modified)
        return true;
    const QDateTime time
        = access.connection->getLastModified(access.bucket, accountKey(Utils::Workspace::account(), name));
    if (!time.isValid()) {
        const QString lastError = access.connection->lastError();
        qDebug() << "replyError" << lastError;
        if (reportsNotFound(lastError))
            setError(error, CloudStoreText::tr("The account or data was not found."));
        else if (lastError.isEmpty())
            setError(error, CloudStoreText::tr("Failed to read data from the cloud"));
        else
            setError(error, lastError);
        return false;
    }
    *modified = time;
    return true;
}

int readCloudFile(const QString &name, QByteArray *data, QString *error, QDateTime *modified, const QString &account)
{
    // Cleared so that readObject measures only this read's bytes and its empty and size checks
    // apply to them.
    data->clear();
    QAmazonConnection::BodySink sink;
    sink.bytes = data;
    return readObject(name, sink, error, modified, account);
}

int readCloudFile(const QString &name, QIODevice *target, QString *error, QDateTime *modified, const QString &account)
{
    QAmazonConnection::BodySink sink;
    // The device is not repositioned: the object is written from its current position, and
    // readObject counts from there.
    sink.device = target;
    return readObject(name, sink, error, modified, account);
}

int readEncryptedCloudFile(const QString &name, QByteArray *plain, QString *error)
{
    plain->clear();
    QByteArray text;
    // Only a successful read (status 0) is deciphered; any other status is passed through with its
    // error text.
    const int status = readCloudFile(name, &text, error);
    if (status != 0)
        return status;
    // The object holds Base64 text because uploadEncrypted stores the cipher text that way.
    if (!decryptData(QByteArray::fromBase64(text), plain, error))
        return -1;
    return 0;
}

bool uploadFile(const QString &localPath, const QString &name, QString *error, bool publicRead, const QString &tagging)
{
    clear(error);
    // The file outlives the connection that reads it.
    QFile file(localPath);
    CloudAccess access;
    if (!requireAccount(error) || !openCloud(&access, error))
        return false;

    // The file is opened only after the account and credential checks, so those failures are
    // reported first.
    if (!file.open(QIODevice::ReadOnly)) {
        qCritical() << "upload" << file.errorString();
        // Unlike a silent failure, the user learns which file could not be read.
        setError(error, CloudStoreText::tr("Upload Failed ") + file.errorString() + QStringLiteral(": ") + localPath);
        return false;
    }
    qDebug() << "Upload cloud filename:" << localPath;

    // Takes the text after the last '.', lower-cased: "Logo.PNG" gives "png" and so "image/png". A
    // path without '.' yields the whole path, which matches no picture type.
    const QString extension = localPath.mid(localPath.lastIndexOf(QLatin1Char('.')) + 1).toLower();
    QString contentType;
    if (extension == QLatin1String("png") || extension == QLatin1String("jpeg") || extension == QLatin1String("gif")
        || extension == QLatin1String("svg")) {
        contentType = QStringLiteral("image/") + extension;
    }
    // The file is sent as it is read rather than held in memory whole.
    return putBody<QIODevice *>(access, &file, name, error, publicRead, tagging, contentType);
}

bool uploadData(const QByteArray &data, const QString &name, QString *error)
{
    clear(error);
    CloudAccess access;
    if (!requireAccount(error) || !openCloud(&access, error))
        return false;
    // Raw data is uploaded private, untagged and without a content type.
    return putBody<const QByteArray &>(access, data, name, error, false, QString(), QString());
}

bool uploadEncrypted(const QByteArray &plain, const QString &name, QString *error)
{
    clear(error);
    // The account is checked before enciphering so no work is done without one; uploadData checks
    // it again.
    if (!requireAccount(error))
        return false;
    const QByteArray cipher = encryptData(plain);
    // An empty cipher text is taken as the cipher failing, and nothing is uploaded.
    if (cipher.isEmpty()) {
        setError(error, CloudStoreText::tr("Failed to write encrypted data"));
        return false;
    }
    return uploadData(cipher.toBase64(), name, error);
}

bool deleteCloudFile(const QString &name, QString *error)
{
    clear(error);
    CloudAccess access;
    if (!openCloud(&access, error))
        return false;
    return deleteKey(access, name, error);
}

bool deleteCloudFolder(const QString &subFolder, QString *error)
{
    clear(error);
    // An empty folder name would address every object at the top of the account's space, and
    // one without the closing "/" every key that merely begins with it.
    if (subFolder.isEmpty() || !subFolder.endsWith(QLatin1Char('/')) || subFolder.startsWith(QLatin1Char('/'))) {
        qWarning() << "deleteCloudFolder: refused folder name" << subFolder;
        setError(error, CloudStoreText::tr("Invalid cloud folder: %1").arg(subFolder));
        return false;
    }
    CloudAccess access;
    if (!openCloud(&access, error))
        return false;
    // The prefix is "<account>/" followed by subFolder, whose own trailing "/" was required above.
    const QStringList keys = access.connection->getCloudDirContents(
        access.bucket, Utils::Workspace::account() + QLatin1Char('/') + subFolder);
    if (!access.connection->lastError().isEmpty()) {
        // Without a complete listing nothing is deleted: the caller learns that the folder is
        // still there.
        setError(error, access.connection->lastError());
        return false;
    }
    // Each listed key is already full, so deleteKey uses it as given. The first failure stops the
    // loop: earlier objects stay deleted and later ones remain.
    for (const QString &key : keys) {
        if (!deleteKey(access, key, error))
            return false;
    }
    return true;
}

} // namespace Utils::Cloud
