#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// Publishing the catalogue and the mobile settings to the account's space in the cloud, and
// taking them back: the object names, what goes into each archive, the moments of the last
// upload or download that the change detection compares with, and the safe replacement of the
// settings folder by a downloaded archive. Nothing here talks to the user.
namespace Publishing {

// --- Cloud names (inside the account's space) ---
QString catalogueObject(); // "V3UlvoData.zip": the catalogue archive
QString olderCatalogueObject(); // "UlvoData.zip": the older app's catalogue, uploaded unchanged
QString olderCatalogueFile(); // "unsupportedV3data.ulz" in the Cfg folder: its source
QString settingsObject(); // "UlvoCfg.zip": the settings archive
QString versionObject(); // "setupver.txt": the program version
QString exampleObject(); // "ExampleData.ulz": the example catalogue, in the shared space
QString exampleAccount(); // "0_cfg": the shared space of the example catalogue

// The program version as uploaded ("3.4.3", Latin-1, no line end).
QByteArray versionText();

// --- Last upload or download from this computer (application settings) ---
enum class Data { Catalogue, Settings };
QString syncKey(Data data); // "V3UlvoData", "UlvoCfg"
// The moment of the last upload or download; invalid when there was none.
QDateTime lastSync(Data data);
void setLastSync(Data data, const QDateTime &when);

// --- The catalogue archive ---

// One entry of an archive: a folder entry (name ending in "/") or a file, with its source.
struct ArchiveEntry
{
    QString source;
    QString name;
    bool isFolder() const { return name.endsWith(QLatin1Char('/')); }
};

// The entries a product contributes to the catalogue archive, in archive order. Entry names begin
// "Products/<product>/". A product whose price settings have "excludeProduct" true gives nothing;
// otherwise:
//   prod.ini                         when it exists;
//   Ranges/*.csv, *.ini              each file unless "exc_" + its base name is true in the
//                                    product's price settings;
//   Prices/*.csv, *.ini              all of them (the settings file too), none when the price
//                                    settings have "excludePriceBands" true;
//   Extras/*.csv, *.ini              each file unless "exc_" + its base name is true in the
//                                    extras settings (Extras/Prices/setting.ini);
//   Extras/Prices/ and all below it  every file (but what an interrupted save left), when at
//                                    least one Extras file was taken.
// Folders appear only when they hold a taken file, so an excluded product leaves no trace. Files
// are taken as stored; hidden files are never taken.
QVector<ArchiveEntry> productEntries(const QString &productFolder, const QString &product);

// The products folder's products (sub-folders) in archive order.
QStringList archiveProducts(const QString &productFolder);

// Called after each product while the catalogue archive is written; returning false stops it.
using KeepGoing = std::function<bool()>;

enum class PackStatus { Packed, Cancelled, Failed };

// Writes the catalogue archive: "Products/" and every product's entries, product by product,
// straight from the catalogue (no copy is made). On failure or cancel no archive is left behind;
// error gets the packing error text.
PackStatus packCatalogue(
    const QString &productFolder, const QString &archive, QString *error, const KeepGoing &keepGoing = KeepGoing());

// --- The settings archive ---

// The files the settings archive leaves out at every depth: catalogue files and installer
// updates ("*.ulz", "*.u"), the document templates that the mobile app builds itself
// ("job.html", "quote.html"), and what an interrupted save leaves beside a file (its copy being
// written, "values.cfg.QwErTy", or a settings file's lock, "values.cfg.lock").
QStringList settingsExclusions();

// Packs a copy of the Cfg folder into the settings archive, leaving out settingsExclusions().
bool packSettings(const QString &cfgCopy, const QString &archive, QString *error);

// --- Taking the settings back ---

struct SettingsReplacement
{
    enum Status {
        Replaced, // every file of the archive now stands in the Cfg folder
        Refused, // the archive is damaged or unsafe: nothing was changed
        Partial, // some files could not be replaced (notReplaced): the others were
    };
    Status status = Refused;
    QString error; // the reason (for Refused and Partial)
    QStringList replaced; // paths relative to the Cfg folder
    QStringList notReplaced;
};

// Replaces the files of the Cfg folder by those of a downloaded settings archive. The whole
// archive is checked and unpacked into a folder of its own first (entries that would climb out
// of the folder, links and damaged data refuse it before any Cfg file changes); then each file
// is replaced by a complete copy renamed over the old one. Files of the Cfg folder that the
// archive does not hold stay as they are; sub-folders named "logs" are never taken.
SettingsReplacement replaceSettings(const QString &archive, const QString &cfgFolder);

// --- Cloud change detection ---

// How much later the cloud's time must be than this computer's last upload or download before
// the cloud data counts as newer (the clocks of the computer and the service differ a little).
constexpr int ChangeToleranceSeconds = 30;
// True when the cloud object is newer than this computer's last upload or download.
bool cloudIsNewer(const QDateTime &lastSync, const QDateTime &cloudModified);
// Milliseconds to the next check after one that ended at this local time: 5 minutes in working
// hours (06:00 to 19:59), 50 minutes otherwise.
int nextCheckInterval(const QTime &localTime);
// The milliseconds from start-up to the first check.
constexpr int FirstCheckDelay = 4000;

// The notice that newer data is in the cloud, asking to download it.
QString changeNotice(Data data, const QDateTime &lastSync, const QDateTime &cloudModified);

} // namespace Publishing
