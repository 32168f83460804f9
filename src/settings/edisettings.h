#pragma once

#include <QCoreApplication>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

// Order transfer to a supplier's order system: the connection details in "edi.cfg" of the
// account's Cfg folder (INI format, published with the settings), and the supplier code columns
// the transfer needs in every range and extras table.
//
// edi.cfg keys: "ediEnabled" (bool), "ediRemote", "ediScheme", "ediAddress", "edipath",
// "ediUserName", "ediAccntCode", "ediAccntName", "ediUserPass" (the password through the string
// cipher, Utils::Cloud::encryptString) and the group "other" of free name = value options. Keys
// the program does not know are kept when the details are saved.
//
// The feature is offered only to accounts whose Cfg folder already holds an edi.cfg.
namespace EdiSettings {

class Texts
{
    Q_DECLARE_TR_FUNCTIONS(EdiSettings)
};

QString filePath(const QString &cfgFolder);
bool fileExists(const QString &cfgFolder);

bool enabled(const QString &cfgFolder);
// Stores "ediEnabled" (creating the file when needed); false with the reason when it cannot be
// written.
bool setEnabled(const QString &cfgFolder, bool on, QString *error);

using Pairs = QList<QPair<QString, QString>>;

struct Details
{
    QString remote;
    QString scheme;
    QString address;
    QString path;
    QString userName;
    QString password; // plain
    QString accountCode;
    QString accountName;
    Pairs other;
};

// Reads the details. A password that cannot be deciphered is left empty and passwordError says
// why (the text never holds the password).
Details read(const QString &cfgFolder, QString *passwordError);
// Writes the details: "ediEnabled" and keys the program does not know stay as they are; the
// known keys and the "other" group are replaced. Texts are stored trimmed.
bool write(const QString &cfgFolder, const Details &details, QString *error);

// The choices of remote service and protocol (application settings "ediRemotes" and
// "ediSchemes", with the built-in lists when missing).
QStringList remotes();
QStringList schemes();
// The protocol a remote service uses: "http" for Urban..., "ftp" for Blindata..., "email" for
// email...; empty when unknown.
QString proposedScheme(const QString &remote);

// "name=value" pairs joined by ",".
QString formatOther(const Pairs &pairs);
// Splits at "," and each piece at its first "=" (a piece without "=" is a name with an empty
// value); names are trimmed and pieces without a name dropped.
Pairs parseOther(const QString &text);

// --- Code columns ---

// What the code-column update did.
struct CodeColumnsResult
{
    QStringList updated; // relative paths of the tables changed
    QStringList failed; // "<relative path>: <reason>" of the tables that could not be read or written
};

// Adds the supplier code columns to every table of a catalogue folder: "Type Code" and "Fabric
// Code" as the first two columns of range tables (<product>/Ranges/*.csv), "Code" as the first
// column of extras groups (<product>/Extras/*.csv), and removes a "Code" column from the extras
// group indexes ("_info.csv"). Price tables are not touched. Each table is written whole; one that
// cannot be read or written is reported and the rest carry on. Running it again changes nothing.
// progress receives the texts to show while it works.
CodeColumnsResult addCodeColumns(
    const QString &productFolder, const std::function<void(const QString &)> &progress = nullptr);

// The texts shown while and after the update runs.
QString addingCodesText();
QString completedText(const CodeColumnsResult &result);

} // namespace EdiSettings
