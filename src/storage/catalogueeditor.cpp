/*
 * Maps catalogue paths, whose steps are the root, a product, a kind folder and a file, onto one
 * product folder and works on them: filtering a listing per table kind, telling sources from
 * destination folders, naming what a path points at, and copying or removing tables. Every file
 * operation first turns the catalogue path into a file system path through absolute() and stops
 * when that is empty. Removal of bands, range sets and extras groups is handed to CatalogueActions
 * so their settings go with them, and a copy brings the folder's settings file along when the
 * destination lacks one.
 */
#include "storage/catalogueeditor.h"

#include "app/utils.h"
#include "storage/catalogue.h"
#include "storage/catalogueactions.h"
#include "storage/cataloguepaths.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {
// The kind folder names; itemAt, isSource and isDestination compare steps with them exactly, while
// filtered matches them ignoring case except for ExtrasPrices.
const QString kRanges = QStringLiteral("Ranges");
const QString kPrices = QStringLiteral("Prices");
const QString kExtras = QStringLiteral("Extras");
const QString kCsv = QStringLiteral(".csv");

// Translates within the "CatalogueEditor" context for the helpers of this file.
QString tr(const char *text)
{
    return QCoreApplication::translate("CatalogueEditor", text);
}

// The last step, which for a folder path is the folder's own name; empty for a path with no steps.
QString fileName(const QString &path)
{
    const QStringList steps = CataloguePaths::steps(path);
    return steps.isEmpty() ? QString() : steps.last();
}

// Only a lower-case ".csv" is removed, so "Std.CSV" keeps its ending.
QString baseName(const QString &path)
{
    QString name = fileName(path);
    if (name.endsWith(kCsv))
        name.chop(kCsv.size());
    return name;
}

// The name of the folder a path lies in (the parent step).
QString folderOf(const QStringList &steps)
{
    return steps.size() >= 2 ? steps.at(steps.size() - 2) : QString();
}

// A substring test, so a folder whose name only begins with the kind name counts too:
// "/ExtrasOld/" holds "Extras".
bool holds(const QString &path, const QString &folder, Qt::CaseSensitivity cs = Qt::CaseInsensitive)
{
    return path.contains(QLatin1Char('/') + folder, cs);
}

// Copies a settings file of the source folder along when the destination folder has none.
void bringAlong(const QString &sourceFolder, const QString &destinationFolder, const QString &name)
{
    const QString from = sourceFolder + name;
    const QString to = destinationFolder + name;
    if (QFileInfo::exists(to) || !QFileInfo::exists(from))
        return;
    QString error;
    if (!Utils::Fs::copyFileAtomic(from, to, &error))
        qWarning().noquote() << "Failed to copy" << from << "to" << to << error;
}
} // namespace

// Native separators become "/" and a trailing slash is added, so the folder has one form however
// it was given.
CatalogueEditor::CatalogueEditor(const QString &productFolder)
    : m_productFolder(Utils::Fs::withTrailingSlash(QDir::fromNativeSeparators(productFolder)))
{ }

QStringList CatalogueEditor::paths(Kind kind) const
{
    return filtered(CataloguePaths::list(m_productFolder), kind);
}

QStringList CatalogueEditor::filtered(const QStringList &listing, Kind kind)
{
    QStringList result;
    // A set of the listing, to tell quickly whether an extras folder already has its "Prices"
    // folder listed.
    const QSet<QString> listed(listing.cbegin(), listing.cend());
    for (const QString &path : listing) {
        // The "_" rule applies to files only; folders whose names begin with "_" are still listed.
        if (!path.endsWith(QLatin1Char('/')) && fileName(path).startsWith(QLatin1Char('_')))
            continue;
        bool shown = false;
        switch (kind) {
        case Kind::Ranges:
            shown = !holds(path, kExtras) && !holds(path, kPrices);
            break;
        case Kind::ProductPrices:
            shown = !holds(path, kRanges) && !holds(path, kExtras);
            break;
        case Kind::Extras:
            shown = !holds(path, kRanges) && !holds(path, kPrices);
            break;
        case Kind::ExtrasPrices:
            // Unlike the other kinds this is a positive, case-sensitive test, so "/extras" paths
            // are left out.
            shown = holds(path, kExtras, Qt::CaseSensitive);
            break;
        }
        if (!shown)
            continue;
        result << path;
        // For "Products/Blind/Extras/" the folder "Products/Blind/Extras/Prices/" is added right
        // after it when the listing lacks it, so it can serve as a destination before it exists.
        if (kind == Kind::ExtrasPrices && path.endsWith(QLatin1Char('/') + kExtras + QLatin1Char('/'))) {
            // Extras price tables can be copied into a product that has none yet.
            const QString prices = path + kPrices + QLatin1Char('/');
            if (!listed.contains(prices))
                result << prices;
        }
    }
    return result;
}

// Both price kinds share the "Prices" folder name.
QString CatalogueEditor::folderName(Kind kind)
{
    switch (kind) {
    case Kind::Ranges:
        return kRanges;
    case Kind::Extras:
        return kExtras;
    case Kind::ProductPrices:
    case Kind::ExtrasPrices:
        break;
    }
    return kPrices;
}

// Only the parent folder is compared, so "Products/Blind/Extras/Prices/A.csv" is a source both for
// ProductPrices and for ExtrasPrices.
bool CatalogueEditor::isSource(const QString &path, Kind kind)
{
    return !path.endsWith(QLatin1Char('/')) && folderOf(CataloguePaths::steps(path)) == folderName(kind);
}

bool CatalogueEditor::isDestination(const QString &path, Kind kind)
{
    return path.endsWith(QLatin1Char('/')) && fileName(path) == folderName(kind);
}

// A path outside the root, or with fewer than two steps, stays Other with an empty product.
CatalogueEditor::Item CatalogueEditor::itemAt(const QString &path)
{
    const QStringList steps = CataloguePaths::steps(path);
    Item item;
    if (steps.value(0) != CataloguePaths::root() || steps.size() < 2)
        return item;
    item.product = steps.at(1);
    const bool isFolder = path.endsWith(QLatin1Char('/'));
    if (steps.size() == 2 && isFolder) {
        item.type = Item::Product;
        item.name = item.product;
        return item;
    }
    // A deeper folder, or a file not ending in ".csv", is Other but keeps its product.
    if (isFolder || !steps.last().endsWith(kCsv))
        return item;
    item.name = baseName(path);
    // The step count fixes the depth: root, product, kind folder and file make 4 steps; an extras
    // price table lies one folder deeper, at 5.
    if (steps.size() == 4 && steps.at(2) == kRanges)
        item.type = Item::RangeSet;
    else if (steps.size() == 4 && steps.at(2) == kPrices)
        item.type = Item::Band;
    else if (steps.size() == 4 && steps.at(2) == kExtras)
        item.type = Item::ExtrasGroup;
    else if (steps.size() == 5 && steps.at(2) == kExtras && steps.at(3) == kPrices)
        item.type = Item::ExtrasPriceTable;
    return item;
}

// "Products/Blind/" renamed to "Shade" gives "Products/Shade/"; "Products/Blind/Ranges/Std.csv"
// renamed to "Wide" gives "Products/Blind/Ranges/Wide.csv". A path naming nothing comes back
// unchanged, and a trailing slash is kept.
QString CatalogueEditor::renamedPath(const QString &path, const QString &newName)
{
    const Item item = itemAt(path);
    QStringList steps = CataloguePaths::steps(path);
    if (item.type == Item::Other)
        return path;
    if (item.type == Item::Product)
        steps[1] = newName;
    else
        steps.last() = newName + kCsv;
    return steps.join(QLatin1Char('/')) + (path.endsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString());
}

bool CatalogueEditor::isReservedName(const QString &name)
{
    return name == CataloguePaths::root() || name == kRanges || name == kPrices || name == kExtras;
}

// The first three steps decide SameFolder: copying "Products/A/Prices/x.csv" into
// "Products/A/Prices/" is refused, into "Products/B/Prices/" is Ok.
CatalogueEditor::CopyCheck CatalogueEditor::checkCopy(const QString &source, const QString &destination)
{
    const QStringList from = CataloguePaths::steps(source);
    const QStringList to = CataloguePaths::steps(destination);
    if (from.size() < 2)
        return CopyCheck::InvalidSource;
    if (from.size() < 4 || to.size() < 3)
        return CopyCheck::InvalidPaths;
    if (from.mid(0, 3) == to.mid(0, 3))
        return CopyCheck::SameFolder;
    return CopyCheck::Ok;
}

QString CatalogueEditor::productFolderPath(const QString &path)
{
    return CataloguePaths::steps(path).mid(0, 3).join(QLatin1Char('/'));
}

QString CatalogueEditor::absolute(const QString &path, QString *errorText) const
{
    return CataloguePaths::toAbsolute(m_productFolder, path, errorText);
}

// A path refused by absolute() counts as not existing.
bool CatalogueEditor::exists(const QString &path) const
{
    const QString file = absolute(path);
    return !file.isEmpty() && QFileInfo::exists(file);
}

// The trailing slash is ensured before the source's file name is appended.
QString CatalogueEditor::copiedPath(const QString &source, const QString &destination)
{
    return Utils::Fs::withTrailingSlash(destination) + fileName(source);
}

bool CatalogueEditor::copy(const QString &source, const QString &destination, QString *errorText) const
{
    const QString from = absolute(source, errorText);
    // The destination is resolved only when the source was, so errorText keeps the first refusal's
    // reason.
    const QString into = from.isEmpty() ? QString() : absolute(Utils::Fs::withTrailingSlash(destination), errorText);
    if (from.isEmpty() || into.isEmpty())
        return false;
    qDebug().noquote() << "Copy" << source << destination;
    // Folders and missing files are refused; only a file is copied.
    if (!QFileInfo(from).isFile()) {
        if (errorText)
            *errorText = tr("The file does not exist");
        return false;
    }
    // mkpath also creates missing parents, so a copy can go into an extras "Prices" folder that
    // was only listed.
    if (!QDir().mkpath(into)) {
        if (errorText)
            *errorText = tr("Failed to create path ") + into;
        return false;
    }
    if (!Utils::Fs::copyFileAtomic(from, into + fileName(source), errorText))
        return false;

    // The settings file is chosen by the third step of the source, so an extras price table, whose
    // third step is also "Extras", looks for "_info.csv" in its own folder.
    const QString sourceFolder = QFileInfo(from).absolutePath() + QLatin1Char('/');
    const QString kindFolder = CataloguePaths::steps(source).value(2);
    if (kindFolder == kPrices)
        bringAlong(sourceFolder, into, QStringLiteral("setting.ini"));
    else if (kindFolder == kExtras)
        bringAlong(sourceFolder, into, QStringLiteral("_info.csv"));
    return true;
}

// A missing file gives Missing before anything is dispatched.
CatalogueEditor::RemoveResult CatalogueEditor::remove(const QString &path, QString *errorText) const
{
    const QString file = absolute(path, errorText);
    if (file.isEmpty())
        return RemoveResult::Failed;
    if (!QFileInfo::exists(file))
        return RemoveResult::Missing;
    const Item item = itemAt(path);
    // Built for each call on the same product folder, so removals go through the paths and
    // settings the catalogue actions use.
    const CatalogueActions actions { Catalogue(m_productFolder) };
    bool removed = false;
    switch (item.type) {
    case Item::Band:
        removed = actions.removeBand(item.product, item.name, errorText);
        break;
    case Item::RangeSet:
        removed = actions.removeRangeSet(item.product, item.name, errorText);
        break;
    case Item::ExtrasGroup:
        removed = actions.removeExtrasGroup(item.product, item.name, errorText);
        break;
    // Any other item, including extras price tables and product folders, is removed as a single
    // file; a folder is not a file and gives Failed.
    default: {
        QFile target(file);
        removed = QFileInfo(file).isFile() && target.remove();
        if (!removed && errorText)
            *errorText = target.errorString();
        break;
    }
    }
    return removed ? RemoveResult::Removed : RemoveResult::Failed;
}
