#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <functional>

// The account's users: the surveyors whose devices register against the account. Their only
// store is the cloud, one enciphered record per user (uploadEncrypted) under "uids/<ID>". The
// plain record is three fields separated by ":", in the local 8-bit encoding:
//
//   index          the user's row in the users list, decimal
//   name           the user's name
//   registration   when the device registered, milliseconds since 1970-01-01 UTC, written by the
//                  mobile app; empty while no device is registered
//
// The program always writes three fields. A record read with two fields counts as unregistered;
// one with fewer is ignored. Each user also owns "db/<ID>.db3" (the device's database) and the
// objects directly inside "xfer/<ID>/" (its transfers); they go with the user.
//
// This file holds the record format, the cloud operations on one user and the synchronisation
// of a list of users with their records. It never talks to the user: results carry the texts
// to show.
namespace AccountUsers {

// One user as the users list holds it.
struct User
{
    QString id;
    QString name;
    QString registration; // the raw registration field; empty: unregistered
};

// A record's fields.
struct Record
{
    QString index;
    QString name;
    QString registration;
};

// A user's name, wherever it is typed (the new-user dialog, the users list): letters of any
// alphabet, digits, "_", "-", blank, ".", "&" and ",", at most 50 characters, and not empty. So
// never the ":" that separates the record's fields. Names are taken with white space simplified.
bool isValidUserName(const QString &name);
// The rule as a pattern matching a whole name of at most 50 such characters (the empty one too,
// so that an editor can start from nothing).
QRegularExpression userNamePattern();
// What the rule allows, for the user.
QString userNameRuleText();

QByteArray formatRecord(int index, const QString &name, const QString &registration);
// False for a record of fewer than 2 fields (it is ignored).
bool parseRecord(const QByteArray &plain, Record *record);

// The registration as the users list shows it: local time "dd MMM yyyy h:m", or "Unregistered"
// for an empty field. A field that is not a millisecond count is shown as it is.
QString registrationText(const QString &registration);
QString unregisteredText();

// Cloud names of a user's objects.
QString recordName(const QString &id); // "uids/<ID>"
QString databaseName(const QString &id); // "db/<ID>.db3"
QString transferFolder(const QString &id); // "xfer/<ID>/" (with the "/": never another user's)

// The first ID that occurs more than once, ignoring letter case; empty when all differ.
QString duplicateId(const QStringList &ids);
// Whether the list holds the ID, ignoring letter case.
bool containsId(const QStringList &ids, const QString &id);

// A user's record as read from the cloud.
struct Download
{
    enum Outcome {
        Found, // record holds the plain record
        Missing, // no record in the cloud
        Unreadable, // the object is there but does not decipher
        Failed, // the cloud could not be read (error says why)
    };
    Outcome outcome = Failed;
    QByteArray record;
    QString error;
};
Download downloadRecord(const QString &id);

// Writes a user's record; false with the cloud's error text. A name holding ":" is refused
// (nothing is written): it would shift the fields of the record.
bool uploadRecord(const QString &id, int index, const QString &name, const QString &registration, QString *error);

// Removes a user's objects: the record first (when that fails nothing else is touched and the
// user stays), then the database and, when that went, the transfers. Only the record's failure
// fails the call; the others are logged.
bool removeUser(const QString &id, QString *error);

// What a synchronisation did.
struct SyncResult
{
    enum Status {
        Completed, // the list and the cloud agree (warning may still list unreadable records)
        DuplicateId, // nothing done: duplicateId occurs twice
        Failed, // the cloud could not be read or written; error says why
        Cancelled, // stopped by the user before the end
    };
    Status status = Completed;
    QString duplicateId;
    QString error;
    // Records that exist but cannot be read; they are left as they are in the cloud, and the
    // text names each of them once.
    QString warning;
    bool readFromCloud = false; // the list was empty and was filled from the cloud
};

// Called before each step with the step number (0 to 5); returning false cancels.
using SyncProgress = std::function<bool(int step)>;

// Reads every user from the cloud, in the order of their IDs.
SyncResult readUsers(QList<User> *users, const SyncProgress &progress = SyncProgress());

// Brings the list and the cloud together. An empty list is filled from the cloud. Otherwise
// each user with an ID and a name, in list order (the index is the position in the list):
//  - without a record: the record is written, unregistered;
//  - with a record: the list takes the registration the device wrote; when the name or the
//    index in the record differ, the record is written again with the list's name and index and
//    the registration kept;
//  - with a record that cannot be read: left alone in the cloud and named in the warning.
// A failure to read or write stops at that user with status Failed; the users done so far are
// in the cloud and the next synchronisation carries on from there.
SyncResult synchronise(QList<User> *users, const SyncProgress &progress = SyncProgress());

// Texts of this file.
class Texts
{
    Q_DECLARE_TR_FUNCTIONS(AccountUsers)
};

} // namespace AccountUsers
