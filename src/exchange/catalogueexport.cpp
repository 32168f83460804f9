/*
 * Packs an account's catalogue into a zip archive and keeps the export dialog's choices in the
 * application settings. writeCatalogueFile builds the archive under a pending name: first the Cfg
 * folder when settings are wanted, then the products folder entry, each product subfolder not
 * excluded in sorted order, the loose files of the products folder, and last account.ini. The
 * first failing step skips the rest, and only an archive without a zip error is committed over the
 * target.
 */
#include "exchange/catalogueexport.h"

#include "app/utils.h"
#include "app/workspace.h"
#include "exchange/ziputils.h"
#include "storage/catalogue.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <quazip/quazip.h>
#include <quazip/zip.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

const QString kExportDir = QStringLiteral("exportDir");
const QString kProductsOnly = QStringLiteral("exportProductsOnly");
const QString kExportSettings = QStringLiteral("exportSettings");

QString compressFailedText()
{
    // The source text is the look-up key in the "Utils" translation context, so changing its
    // wording drops any existing translations of it.
    return QCoreApplication::translate("Utils", "Failed to  compress data");
}

QString cleanAbsolute(const QString &path)
{
    // Separators become "/" first, so the result compares with the paths writeCatalogueFile builds
    // by appending "/" and a name.
    return QDir::cleanPath(QFileInfo(QDir::fromNativeSeparators(path)).absoluteFilePath());
}

QStringList subFolders(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Case-insensitive order with a case-sensitive tie-break gives a fixed order: "b", "a", "A"
    // sorts to "A", "a", "b".
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int c = QString::compare(a, b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

} // namespace

namespace CatalogueExport {

QString proposedFileName(const QDate &date)
{
    return QStringLiteral("UlvoData_") + date.toString(QStringLiteral("ddMMyy")) + QStringLiteral(".ulz");
}

QString exportFolder()
{
    // An unset or empty value falls back to the documents folder.
    const QString stored = Utils::Workspace::appSettings().value(kExportDir).toString();
    if (stored.isEmpty())
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir::cleanPath(stored);
}

void setExportFolder(const QString &folder)
{
    Utils::Workspace::appSettings().setValue(kExportDir, folder);
}

bool excludePriceChangesSetting()
{
    return Utils::Workspace::appSettings().value(kProductsOnly, false).toBool();
}

bool includeSettingsSetting()
{
    return Utils::Workspace::appSettings().value(kExportSettings, true).toBool();
}

void storeCheckBoxSettings(bool excludePriceChanges, bool includeSettings)
{
    Utils::Workspace::appSettings().setValue(kProductsOnly, excludePriceChanges);
    Utils::Workspace::appSettings().setValue(kExportSettings, includeSettings);
}

bool writeCatalogueFile(const QString &filePath, const QString &dataFolder, const QString &productFolder,
    const Selection &selection, QString *errorText)
{
    // Every failure reports the same text, whatever step failed.
    const auto fail = [errorText]() {
        if (errorText)
            *errorText = compressFailedText();
        return false;
    };
    // A blank target name or no products folder fails at once, before any folder is created.
    if (filePath.trimmed().isEmpty() || productFolder.isEmpty())
        return fail();
    const QString target = cleanAbsolute(filePath);
    const QString products = cleanAbsolute(productFolder);
    const QString data = cleanAbsolute(dataFolder);
    if (!QFileInfo(products).isDir())
        return fail();

    // A catalogue file kept inside one of the packed folders is never packed into its successor.
    const auto ownName = [&target](const QString &folder) {
        // For target "/d/Products/x.ulz" and folder "/d/Products" this gives {"x.ulz"}; the added
        // "/" keeps "/d/Products2" from matching.
        return target.startsWith(folder + QLatin1Char('/')) ? QStringList { QFileInfo(target).fileName() }
                                                            : QStringList();
    };

    // The result is not checked here; a folder that could not be made shows up as pending.open()
    // failing.
    QDir().mkpath(QFileInfo(target).absolutePath());
    // Written beside the target and moved over it only when complete.
    Utils::Fs::PendingFile pending(target);
    if (!pending.open())
        return fail();
    // Closed at once so QuaZip can create the archive at pending.path() itself.
    pending.file().close();

    bool ok = false;
    {
        QuaZip zip(pending.path());
        if (!zip.open(QuaZip::mdCreate))
            return fail();
        // Starts true so that optional steps that are skipped leave it true.
        ok = true;

        const QString cfg = data + QStringLiteral("/Cfg");
        if (selection.includeSettings && QFileInfo(cfg).isDir())
            ok = ZipUtils::compressSubFolder(&zip, cfg, data, true, ownName(cfg));

        // "Products/" itself, then each product that goes in, then the files beside them
        // (folders before files, as at every level), with entry names relative to the folder
        // that holds the products folder.
        const QString productsRoot = QFileInfo(products).absolutePath();
        if (ok)
            ok = ZipUtils::compressFolderEntry(&zip, products, productsRoot);
        const QStringList names = subFolders(products);
        for (const QString &name : names) {
            if (!ok)
                break;
            // Names are matched exactly, letter case included.
            if (selection.excludedProducts.contains(name))
                continue;
            const QString folder = products + QLatin1Char('/') + name;
            QStringList exclusions = ownName(folder);
            // The price settings file name joins the names compressSubFolder leaves out for this
            // product.
            if (selection.excludePriceChanges)
                exclusions << Catalogue::settingsFileName();
            ok = ZipUtils::compressSubFolder(&zip, folder, productsRoot, true, exclusions);
        }
        if (ok)
            ok = ZipUtils::compressFiles(&zip, products, productsRoot, ownName(products));

        const QString accountFile = data + QStringLiteral("/account.ini");
        // The target itself is never packed, even when it is saved as account.ini in the data
        // folder.
        if (ok && selection.includeSettings && QFileInfo(accountFile).isFile() && accountFile != target)
            ok = ZipUtils::compressFile(&zip, accountFile, QStringLiteral("account.ini"));

        zip.close();
        // close() still writes the archive's directory, so its zip error is checked after it.
        ok = ok && zip.getZipError() == ZIP_OK;
    }
    // Short-circuit order means a failed archive is never committed over the target.
    if (!ok || !pending.commit())
        return fail();
    return true;
}

bool writeCatalogueFile(const QString &filePath, const Selection &selection, QString *errorText)
{
    // The folders are taken from the open workspace at the moment of the call.
    return writeCatalogueFile(
        filePath, Utils::Workspace::dataFolder(), Utils::Workspace::productFolder(), selection, errorText);
}

} // namespace CatalogueExport
