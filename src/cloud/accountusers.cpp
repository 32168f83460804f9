/*
 * Implements the record format, the cloud calls on one user and the two list operations built on
 * them. readUsers lists the objects under "uids" and downloads each one, while synchronise
 * downloads the record of each listed user and uploads it where it is missing or differs. Both
 * sort each download by its outcome: Missing is skipped or written, Unreadable is added to the
 * warning, and Failed stops the call with the error. The progress callback is polled before each
 * user, so a cancel takes effect between users and never in the middle of an upload.
 */
#include "cloud/accountusers.h"

#include "cloud/cloudstore.h"

#include <QDateTime>
#include <QDebug>
#include <QNetworkReply>
#include <QSet>

#include <algorithm>

namespace AccountUsers {

namespace {

// Splits the record's fields. uploadRecord refuses names holding it, and isValidUserName never
// accepts it.
const QChar Separator = QLatin1Char(':');

// Without a callback the operation is never cancelled.
bool keepGoing(const SyncProgress &progress, int step)
{
    return !progress || progress(step);
}

SyncResult failed(const QString &error)
{
    SyncResult result;
    result.status = SyncResult::Failed;
    result.error = error;
    return result;
}

// One line per unreadable record; the callers join these lines with newlines into
// SyncResult::warning.
QString unreadableLine(const QString &id, const QString &error)
{
    return Texts::tr("The record of the user \"%1\" cannot be read (%2). It was left as it is in the cloud.")
        .arg(id, error);
}

} // namespace

QRegularExpression userNamePattern()
{
    // Letters with their marks and digits of any alphabet, not only the ASCII ones.
    return QRegularExpression(
        QRegularExpression::anchoredPattern(QStringLiteral("[\\p{L}\\p{M}\\p{N}_\\- .&,]{0,50}")));
}

bool isValidUserName(const QString &name)
{
    // Compiled once, on the first call, and shared by every later call.
    static const QRegularExpression pattern = userNamePattern();
    // The pattern also matches the empty name (zero repetitions), so emptiness is tested
    // separately.
    return !name.isEmpty() && pattern.match(name).hasMatch();
}

QString userNameRuleText()
{
    return Texts::tr("A user name holds letters, digits, blanks and the signs - _ . & , only, at most 50 "
                     "characters.");
}

QByteArray formatRecord(int index, const QString &name, const QString &registration)
{
    // Example: index 2, name "Ann" and an empty registration give "2:Ann:", which is three fields
    // with the last one empty.
    return (QString::number(index) + Separator + name + Separator + registration).toLocal8Bit();
}

bool parseRecord(const QByteArray &plain, Record *record)
{
    // "2:Ann:" splits into "2", "Ann" and "", while an empty record splits into a single empty
    // field and is refused. Fields after the third are ignored, and value(2) yields empty text
    // when there are only two.
    const QStringList fields = QString::fromLocal8Bit(plain).split(Separator);
    if (fields.size() < 2)
        return false;
    record->index = fields.at(0);
    record->name = fields.at(1);
    record->registration = fields.value(2);
    return true;
}

QString unregisteredText()
{
    return Texts::tr("Unregistered");
}

QString registrationText(const QString &registration)
{
    if (registration.isEmpty())
        return unregisteredText();
    bool ok = false;
    // Text that is not a plain integer fails the conversion and is returned unchanged.
    const qint64 msecs = registration.toLongLong(&ok);
    if (!ok)
        return registration;
    // The "h:m" format does not pad, so 9 hours and 5 minutes show as "9:5".
    return QDateTime::fromMSecsSinceEpoch(msecs).toLocalTime().toString(QStringLiteral("dd MMM yyyy h:m"));
}

QString recordName(const QString &id)
{
    return QStringLiteral("uids/") + id;
}

QString databaseName(const QString &id)
{
    return QStringLiteral("db/%1.db3").arg(id);
}

QString transferFolder(const QString &id)
{
    return QStringLiteral("xfer/%1/").arg(id);
}

QString duplicateId(const QStringList &ids)
{
    QSet<QString> seen;
    for (const QString &id : ids) {
        // Case folding makes "Ab" and "aB" equal. For {"Ab", "x", "aB"} the result is the later
        // spelling, "aB".
        const QString folded = id.toCaseFolded();
        if (seen.contains(folded))
            return id;
        seen.insert(folded);
    }
    return QString();
}

bool containsId(const QStringList &ids, const QString &id)
{
    return std::any_of(
        ids.cbegin(), ids.cend(), [&id](const QString &other) { return other.compare(id, Qt::CaseInsensitive) == 0; });
}

Download downloadRecord(const QString &id)
{
    Download download;
    QByteArray text;
    // Status 0 means the object was read; ContentNotFoundError means the user has no record yet.
    const int status = Utils::Cloud::readCloudFile(recordName(id), &text, &download.error);
    if (status == QNetworkReply::ContentNotFoundError) {
        download.outcome = Download::Missing;
        // A missing record is not an error, so no text is passed on.
        download.error.clear();
        return download;
    }
    if (status != 0) {
        qInfo() << "Failed to read" << id << download.error;
        download.outcome = Download::Failed;
        return download;
    }
    // The stored object is the enciphered bytes in base64. A decoding or deciphering failure
    // counts as Unreadable, not Failed, so that callers leave the object alone instead of
    // stopping.
    if (!Utils::Cloud::decryptData(QByteArray::fromBase64(text), &download.record, &download.error)) {
        qWarning() << "Failed to read" << id << download.error;
        download.outcome = Download::Unreadable;
        return download;
    }
    download.outcome = Download::Found;
    return download;
}

bool uploadRecord(const QString &id, int index, const QString &name, const QString &registration, QString *error)
{
    // The refusal comes before any cloud call, so no half-formed record is written.
    if (name.contains(Separator)) {
        if (error)
            *error = Texts::tr("The name \"%1\" of the user \"%2\" holds a \":\", which cannot be stored. %3")
                         .arg(name, id, userNameRuleText());
        return false;
    }
    return Utils::Cloud::uploadEncrypted(formatRecord(index, name, registration), recordName(id), error);
}

bool removeUser(const QString &id, QString *error)
{
    if (!Utils::Cloud::deleteCloudFile(recordName(id), error))
        return false;
    QString detail;
    // A failure to delete the database skips the transfer folder. Both failures are only logged,
    // and the call still succeeds.
    if (!Utils::Cloud::deleteCloudFile(databaseName(id), &detail))
        qDebug() << "delete db file" << detail;
    else if (!Utils::Cloud::deleteCloudFolder(transferFolder(id), &detail))
        qDebug() << "delete xfers" << detail;
    return true;
}

SyncResult readUsers(QList<User> *users, const SyncProgress &progress)
{
    users->clear();
    SyncResult result;
    result.readFromCloud = true;
    QString error;
    // Only a non-empty error counts as failure. An empty listing with no error completes with no
    // users.
    QStringList keys = Utils::Cloud::cloudFileList(QStringLiteral("uids"), &error);
    if (!error.isEmpty())
        return failed(Texts::tr("Failed to read the users from the cloud:\n") + error);
    // All keys share the "uids/" prefix, so sorting the full names orders the users by ID.
    std::sort(keys.begin(), keys.end());
    QStringList unreadable;
    for (int i = 0; i < keys.size(); ++i) {
        // Example with 6 keys: i=0 gives step 1, i=2 gives 1+6/6=2, and i=5 gives 1+15/6=3. The
        // step never exceeds 4. A cancel keeps the users read so far and returns with
        // readFromCloud set.
        if (!keepGoing(progress, qMin(4, 1 + i * 3 / qMax(1, keys.size())))) {
            result.status = SyncResult::Cancelled;
            break;
        }
        // "uids/u1" gives "u1". A key ending in "/" gives an empty ID and is skipped.
        const QString id = keys.at(i).mid(keys.at(i).lastIndexOf(QLatin1Char('/')) + 1);
        if (id.isEmpty())
            continue;
        const Download download = downloadRecord(id);
        if (download.outcome == Download::Missing)
            continue;
        // failed() builds a fresh result, so readFromCloud is false here even though *users may
        // already hold some users.
        if (download.outcome == Download::Failed)
            return failed(Texts::tr("Failed to read the users from the cloud:\n") + download.error);
        if (download.outcome == Download::Unreadable) {
            unreadable.append(unreadableLine(id, download.error));
            continue;
        }
        Record record;
        // A record of fewer than two fields is dropped without a warning.
        if (!parseRecord(download.record, &record))
            continue;
        users->append(User { id, record.name, record.registration });
    }
    result.warning = unreadable.join(QLatin1Char('\n'));
    return result;
}

SyncResult synchronise(QList<User> *users, const SyncProgress &progress)
{
    QStringList ids;
    for (const User &user : qAsConst(*users))
        ids.append(user.id);
    // Checked before the cloud is touched, so with a duplicate nothing is read or written.
    const QString duplicate = duplicateId(ids);
    if (!duplicate.isEmpty()) {
        SyncResult result;
        result.status = SyncResult::DuplicateId;
        result.duplicateId = duplicate;
        return result;
    }
    if (!keepGoing(progress, 0)) {
        SyncResult result;
        result.status = SyncResult::Cancelled;
        return result;
    }
    // readUsers sets readFromCloud, which tells the caller the list was replaced.
    if (users->isEmpty())
        return readUsers(users, progress);

    SyncResult result;
    QStringList unreadable;
    for (int i = 0; i < users->size(); ++i) {
        if (!keepGoing(progress, qMin(4, 1 + i * 3 / users->size()))) {
            result.status = SyncResult::Cancelled;
            break;
        }
        User &user = (*users)[i];
        // A skipped row still uses up its position, so every later index still matches its row in
        // the list.
        if (user.id.isEmpty() || user.name.isEmpty())
            continue;
        const Download download = downloadRecord(user.id);
        if (download.outcome == Download::Failed)
            return failed(Texts::tr("Failed to read user data:\n") + download.error);
        if (download.outcome == Download::Unreadable) {
            // The device may have written it; writing over it could lose a registration.
            unreadable.append(unreadableLine(user.id, download.error));
            continue;
        }
        QString error;
        // The record is created with the list position as its index and no registration, and the
        // list's registration is cleared to match.
        if (download.outcome == Download::Missing) {
            if (!uploadRecord(user.id, i, user.name, QString(), &error))
                return failed(Texts::tr("Failed to upload user data:\n") + error);
            user.registration.clear();
            continue;
        }
        Record record;
        // An unparsable record is neither rewritten nor warned about, and the list keeps its own
        // registration.
        if (!parseRecord(download.record, &record))
            continue;
        const QString index = QString::number(i);
        if (record.index != index)
            qInfo() << "user" << user.name << "Uid row" << i << "does not equal cloud index" << record.index;
        user.registration = record.registration;
        // Example: the user at position 3 whose record reads "1:Ann:<ms>" is rewritten as
        // "3:Ann:<ms>", so the device's registration stays.
        if (record.name != user.name || record.index != index) {
            qInfo() << "index" << i << "Uid name" << user.name << "does not equal cloud data" << record.name
                    << record.index;
            qInfo() << "Update" << user.id << "index or user  name changed";
            // The registration the device wrote stays.
            if (!uploadRecord(user.id, i, user.name, record.registration, &error))
                return failed(Texts::tr("Failed to upload user data:\n") + error);
        }
    }
    // Step 5 is reported only when every user was handled. Its return value is ignored because
    // nothing is left to cancel.
    if (result.status == SyncResult::Completed)
        keepGoing(progress, 5);
    result.warning = unreadable.join(QLatin1Char('\n'));
    return result;
}

} // namespace AccountUsers
