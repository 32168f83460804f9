#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class QSettings;

// The settings files of an account's Cfg folder and the account's account.ini:
//  - values.cfg: the mobile app's settings values, typed by the ending of the key name;
//  - valuesDesc.ini: the description shown for each of those keys;
//  - quote.ini and quote.m: the business name in the quote documents;
//  - the update files (".u") an installation leaves in the default Cfg folder.
// Every write goes through the settings class, which writes a new file and renames it over the
// old one; a write that fails, or a file that is there but is not a settings file, is reported
// back and the old file stays as it was.
namespace SettingsFiles {

inline QString valuesFileName()
{
    return QStringLiteral("values.cfg");
}
inline QString descriptionsFileName()
{
    return QStringLiteral("valuesDesc.ini");
}
inline QString quoteIniFileName()
{
    return QStringLiteral("quote.ini");
}
inline QString quoteDocumentFileName()
{
    return QStringLiteral("quote.m");
}
// The business name the shipped quote settings hold until the real one is entered.
inline QString placeholderBusinessName()
{
    return QStringLiteral("Ro Rovevi Div");
}

// One INI file read and written whole. The object holds what the file held when it was read or
// last written; a write reads the file again, changes it and replaces it whole, so nothing
// refused is ever kept to be read or written later.
class SettingsFile
{
public:
    enum class State {
        Missing, // no file: reads as empty, the first write creates it
        Empty, // a file with no keys
        Readable, // a settings file with keys
        NotSettings, // something that is not a settings file: read as empty, never written over
    };

    explicit SettingsFile(const QString &path);

    QString path() const { return m_path; }
    State state() const { return m_state; }
    // The keys (groups written "group/key"), in key order; none for a file that is not readable.
    QStringList keys() const;
    bool contains(const QString &key) const;
    // A value as text: a value the settings format reads as a list is joined with ",".
    QString text(const QString &key, const QString &defaultValue = QString()) const;
    QVariant value(const QString &key, const QVariant &defaultValue = QVariant()) const;

    // Stores values and writes the file at once. False, with the reason in errorText, when the
    // file is not a settings file or could not be written; the file on disk is then unchanged
    // and this object reads what it holds.
    bool setValues(const QList<QPair<QString, QVariant>> &values, QString *errorText = nullptr);
    bool setValue(const QString &key, const QVariant &value, QString *errorText = nullptr);
    // Removes a key and the keys of the group of that name.
    bool remove(const QString &key, QString *errorText = nullptr);

private:
    void read();
    bool write(const std::function<void(QVariantMap &)> &change, QString *errorText);

    QString m_path;
    State m_state = State::Missing;
    QVariantMap m_values;
};

// Writes pending changes of a settings object to its file; false with the reason when that
// failed (the old file then stays whole, and the changes stay pending in the object).
bool syncSettings(QSettings &settings, QString *errorText = nullptr);

// Stores values in the open account's account.ini and writes it. When the write fails the
// values are put back as they were, so the refused ones are neither read nor written later.
bool storeAccountValues(const QList<QPair<QString, QVariant>> &values, QString *errorText = nullptr);

// --- The mobile settings values ---

enum class ValueType { WholeNumber, Decimal, YesNo, List, Text };

// The type a key's ending gives: "_i", "_d", "_b", "_sl", anything else is text.
ValueType valueType(const QString &key);
// Keys beginning with "#" or ";" are notes of the file, never shown.
bool isShownKey(const QString &key);
// The reason a typed value is refused for its key (description first), or empty when it is
// accepted. Yes/no values are taken in any letter case and stored as typed.
QString valueError(const QString &key, const QString &description, const QString &text);

// A list value as the list editor shows it, one item a line.
QString listEditorText(const QString &value);
// The editor's lines back into a stored list: every item trimmed (empty items stay), joined ",".
QString listFromEditorText(const QString &text);

// One row of the values table.
struct ValueRow
{
    QString key;
    QString description;
    QString value;
};

// The shown values of values.cfg with their descriptions from valuesDesc.ini, in key order.
// A missing or unreadable values.cfg gives no rows; a missing description is empty.
QList<ValueRow> readValueRows(const QString &cfgFolder);
// Stores one value in values.cfg.
bool storeValue(const QString &cfgFolder, const QString &key, const QString &value, QString *errorText = nullptr);
// Stores a value and its description (a new settings value; an existing key is overwritten):
// both or neither. When the description cannot be written the value is put back as it was.
bool storeValueWithDescription(const QString &cfgFolder, const QString &key, const QString &description,
    const QString &value, QString *errorText = nullptr);
// A value of values.cfg as text (empty when missing).
QString readValue(const QString &cfgFolder, const QString &key);

// "vr_b" of values.cfg: "Yes" when quote.ini has a VAT number ("BusinessVatNum"), else "No".
bool updateVatRegistered(const QString &cfgFolder, QString *errorText = nullptr);

// --- The business name ---

// Changes the business name in the quote documents of a Cfg folder: "BusinessName" of
// quote.ini becomes newName, and the previous name is replaced by it inside "PaymentInfo" and
// inside quote.m (letter case as written). The previous name is "BusinessName" of quote.ini;
// when that is empty the placeholder the shipped files carry is replaced. A missing quote.m is
// left missing.
bool setBusinessName(const QString &cfgFolder, const QString &newName, QString *errorText = nullptr);

// --- Update files of an installation ---

// The names of the files that update files may update, in the order they are merged.
QStringList updateNames();

struct UpdateResult
{
    // Empty when every account's Cfg folder was updated; otherwise the folder that could not be
    // written (nothing was merged anywhere then, the update files stay for the next start).
    QString unwritableFolder;
    bool updateFound = false; // the default Cfg folder held update files
    QStringList updatedFolders; // the Cfg folders whose files were merged
    QStringList errors; // writes that failed on the way (the rest went on)
};

// The Cfg folders of the accounts under a root folder, in name order ignoring case.
QStringList accountCfgFolders(const QString &rootFolder);

// Spreads and merges the update files of a new installation. The update files (a file name of
// updateNames() with ".u" appended) in defaultCfgFolder are copied into every other account's
// Cfg folder under rootFolder (with the default quote.html and job.html); "vr_b" of the current
// account is set from its VAT number; then in every account's Cfg folder each update file is
// merged into its file and removed. Merging adds only missing keys, except for valuesDesc.ini
// whose descriptions are replaced; a key written "-key" removes "key".
UpdateResult applyInstallUpdates(
    const QString &rootFolder, const QString &defaultCfgFolder, const QString &currentCfgFolder);

} // namespace SettingsFiles
