#pragma once

#include <QString>

class QSettings;

// The workspace: a root folder holding one folder per account plus the logs folder. Exactly one
// account is open at a time; its paths are fixed when the workspace is opened (at start-up and
// after an account switch) and read everywhere else through these functions.
namespace Utils::Workspace {

// Opens the workspace from the application settings. Returns false when the account folder does
// not exist: the location keys are then removed from the application settings, errorText gets
// the text to show the user, and the caller must end the process with exit status -3.
bool openWorkspace(QString *errorText = nullptr);

// The application settings (per-user native store of the organisation and application). The
// object is created afresh by openWorkspace() and lives until the next call.
QSettings &appSettings();
// account.ini of the open account (INI format).
QSettings &accountSettings();

QString rootFolder(); // absolute, as stored under "rootFolder"
QString accountName(); // folder name of the open account inside the root folder
QString dataFolder(); // the account folder, ending in "/"
QString cfgFolder(); // "Cfg/" inside the account folder
QString productFolder(); // the catalogue folder, ending in "/"
QString account(); // the account's e-mail identity ("account" in account.ini)
// Sets the identity of the open account once it has been written to its account.ini.
void setAccount(const QString &account);
QString logFolder(); // "logs" inside the root folder

// Folder of the account with the given name inside the root folder, taken from the
// "productFolder" of its account.ini; empty when it has no account.ini (errorText then gets the
// text to show the user).
QString accountFolder(const QString &accountName, QString *errorText = nullptr);

// The workspace root that application settings lead to: "rootFolder"; without it the folder
// holding "DataFolder" (the account folder that earlier versions stored); without either the
// per-user application data location. Start-up and the workspace preparation tool both use it.
QString rootFolderFromSettings(const QSettings &settings);

// Drops the process-wide settings objects (tests and shutdown).
void closeWorkspace();

// --- Private files ---

// The folder of the local cloud store's data: ".localstore" in the per-user application data
// location (hidden, so that neither the account scan nor a copy of the workspace takes it).
QString localStoreFolder();

// The files of an account's Cfg folder that hold credentials: "edi.cfg" (the order-transfer
// password, through the string cipher whose key every copy of the program knows).
QStringList credentialFiles(const QString &cfgFolder);

// Makes sure the file of a settings store is readable by its owner only before anything secret is
// written to it: a missing file (and its folder) is created so, an existing one tightened, and
// the settings library keeps those permissions when it rewrites the file. Only the file is
// restricted: its folder may be shared with the publisher's other programs. False when the file
// could not be made private (then nothing secret should be written). The registry of Windows is
// left alone.
bool protectSettingsFile(const QSettings &settings);

// The repair at start-up: what holds secrets and was left open to others (by an older version, a
// copy or a download) is made owner-only: the application settings, the logs folder and its
// files, the credential files of every account under the root folder and the local cloud
// store's folder. Returns the paths repaired.
QStringList repairPrivateFiles();

// --- Settings stores ---

// Merges the keys of one INI file into another. A source key written "-name" removes "name"
// from the destination; other keys are copied unless the destination has them and overwrite
// is off. Keys inside groups are handled as "group/key". False, with the reason in errorText, when
// the source is missing or the destination could not be written (it then stays as it was).
bool mergeSettings(
    const QString &destinationIni, const QString &sourceIni, bool overwrite, QString *errorText = nullptr);

// Numbers written by the pricing settings: fixed notation, two decimals, "." as decimal point.
QString numberText(double value);

// Whether text has the form of an e-mail address (the account's identity).
bool isValidEmail(const QString &text);

} // namespace Utils::Workspace
