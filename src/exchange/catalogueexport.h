#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// Writing a catalogue file (".ulz"): a zip archive of the account's catalogue, optionally with
// the account's settings, laid out as the import expects it:
//
//   account.ini                the account settings (only its "account" key is read back)
//   Cfg/...                    the account's settings folder
//   Products/<product>/...     one folder per exported product
//
// The products are packed from the products folder, the settings from the account's own data
// folder, so an account that shares its catalogue with another account still exports its own
// settings. A product left out of the export is left out by its place in the products folder:
// a folder or file of the same name inside another product, or in the settings folder, stays.
//
// The archive is written under a temporary name beside the target and moved over it only when
// it is complete, so a failed export never harms the file it was to replace.
namespace CatalogueExport {

// What goes into the file.
struct Selection
{
    // Product folders (names in the products folder) left out; all others are packed.
    QStringList excludedProducts;
    // Leaves out every price settings file ("setting.ini"): the retailer's % price changes,
    // VAT and other retail adjustments stay behind, the price tables go.
    bool excludePriceChanges = false;
    // Packs "account.ini" and the Cfg folder of the account.
    bool includeSettings = true;
};

// "UlvoData_" + the date as ddMMyy + ".ulz".
QString proposedFileName(const QDate &date);

// The folder in which the next export is proposed: "exportDir" of the application settings,
// cleaned, or the user's documents folder.
QString exportFolder();
void setExportFolder(const QString &folder);

// The last states of the dialog's two check boxes ("exportProductsOnly", "exportSettings").
bool excludePriceChangesSetting();
bool includeSettingsSetting();
void storeCheckBoxSettings(bool excludePriceChanges, bool includeSettings);

// Writes the catalogue file. dataFolder is the account folder (account.ini, Cfg/), productFolder
// the catalogue folder. On failure sets errorText and returns false; nothing is left behind and
// an existing file at filePath is unchanged.
bool writeCatalogueFile(const QString &filePath, const QString &dataFolder, const QString &productFolder,
    const Selection &selection, QString *errorText);

// The same for the open account.
bool writeCatalogueFile(const QString &filePath, const Selection &selection, QString *errorText);

} // namespace CatalogueExport
