/*
 * Works out which files of a product go into the catalogue upload archive, each as an entry
 * pairing a source path with its name in the archive. Every folder listing goes through listed(),
 * which sorts by name ignoring case. tables() takes the csv and ini files of one folder that a
 * keep rule accepts, and wholeTree() takes everything below a folder. addFolder() writes a
 * folder's entry only when it has content. productEntries() reads the product's price and extras
 * settings, builds the Extras, Prices and Ranges parts, and nests them all under
 * "Products/<product>/", so a folder with nothing taken leaves no entry.
 */
#include "storage/catalogueupload.h"

#include "storage/catalogue.h"
#include "storage/cataloguesettings.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <functional>

namespace {
using CatalogueUpload::Entry;

// Every entry name starts with this, and the trailing slash lets product names be joined on
// directly.
const QString ProductsEntry = QStringLiteral("Products/");

// Names that are equal ignoring case fall back to the plain comparison, so "ABC" sorts before
// "abc" (0x41 < 0x61) and the order is the same on every run.
bool byNameIgnoringCase(const QFileInfo &a, const QFileInfo &b)
{
    const int c = QString::compare(a.fileName(), b.fileName(), Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a.fileName() < b.fileName();
}

// The visible entries of a folder of one kind, in archive order (name ignoring case).
QFileInfoList listed(const QString &folder, QDir::Filters filters, const QStringList &nameFilters = QStringList())
{
    // Hidden entries are not listed because QDir::Hidden is never added to the filters.
    QDir dir(folder);
    dir.setFilter(filters | QDir::NoDotAndDotDot);
    dir.setNameFilters(nameFilters);
    // QDir's own sorting is turned off because the list is sorted just below with
    // byNameIgnoringCase.
    dir.setSorting(QDir::Unsorted);
    QFileInfoList entries = dir.entryInfoList();
    std::sort(entries.begin(), entries.end(), byNameIgnoringCase);
    return entries;
}

// Built once, on the first call, and shared by every tables() call.
const QStringList &tableFilters()
{
    static const QStringList filters { QStringLiteral("*.csv"), QStringLiteral("*.ini") };
    return filters;
}

// A folder's entry followed by the given files of it, or nothing when no file is given.
void addFolder(QVector<Entry> *entries, const QString &folder, const QString &name, const QVector<Entry> &content)
{
    // An empty content list adds nothing, not even the folder entry; this is what keeps empty and
    // fully excluded folders out of the archive.
    if (content.isEmpty())
        return;
    entries->append({ folder, name });
    entries->append(content);
}

// Every file below a folder, depth first: each sub-folder that holds a file (at any depth) with
// its entry, then the folder's own files.
QVector<Entry> wholeTree(const QString &folder, const QString &name)
{
    QVector<Entry> content;
    for (const QFileInfo &sub : listed(folder, QDir::Dirs)) {
        // Linked folders are skipped, so the walk never follows them and cannot loop.
        if (sub.isSymLink())
            continue;
        const QString subName = name + sub.fileName() + QLatin1Char('/');
        // A sub-folder is named inside its parent, for example "…/Extras/Prices/" + "A/". A
        // sub-tree holding no file at any depth comes back empty and is dropped by addFolder.
        addFolder(&content, sub.filePath(), subName, wholeTree(sub.filePath(), subName));
    }
    for (const QFileInfo &file : listed(folder, QDir::Files))
        content.append({ file.filePath(), name + file.fileName() });
    return content;
}

// The files of a catalogue folder matching "*.csv" or "*.ini" whose base name the rule keeps.
QVector<Entry> tables(const QString &folder, const QString &name, const std::function<bool(const QString &)> &keep)
{
    QVector<Entry> content;
    for (const QFileInfo &file : listed(folder, QDir::Files, tableFilters())) {
        // The rule gets the complete base name, so "band1.csv" is tested as "band1" and "a.b.ini"
        // as "a.b".
        if (keep(file.completeBaseName()))
            content.append({ file.filePath(), name + file.fileName() });
    }
    return content;
}
} // namespace

namespace CatalogueUpload {

QStringList products(const QString &productFolder)
{
    QStringList names;
    for (const QFileInfo &folder : listed(productFolder, QDir::Dirs))
        names.append(folder.fileName());
    return names;
}

QVector<Entry> productEntries(const QString &productFolder, const QString &product)
{
    // The extras settings are read only after the exclusion check, so an excluded product costs
    // one settings file.
    const Catalogue catalogue(productFolder);
    const PriceSettings prices(catalogue.priceSettingsFile(product));
    if (prices.excludeProduct())
        return {};
    return productEntries(catalogue, product, prices, ExtrasPriceSettings(catalogue.extrasPriceSettingsFile(product)));
}

QVector<Entry> productEntries(
    const Catalogue &catalogue, const QString &product, const PriceSettings &prices, const ExtrasPriceSettings &extras)
{
    // This is checked again because callers can use this overload directly with settings they read
    // themselves.
    if (prices.excludeProduct())
        return {};
    const QString base = ProductsEntry + product + QLatin1Char('/');

    QVector<Entry> extrasFiles = tables(catalogue.extrasFolder(product), base + QStringLiteral("Extras/"),
        [&extras](const QString &group) { return !extras.groupExcluded(group); });
    // Extras/Prices is taken only when some extras table is kept. Its tree is placed before the
    // extras files so that the sub-folder comes first, as in wholeTree.
    if (!extrasFiles.isEmpty()) {
        const QString name = base + QStringLiteral("Extras/Prices/");
        QVector<Entry> priceTables;
        addFolder(&priceTables, catalogue.extrasPricesFolder(product), name,
            wholeTree(catalogue.extrasPricesFolder(product), name));
        extrasFiles = priceTables + extrasFiles;
    }
    QVector<Entry> bands;
    // "excludePriceBands" drops the whole Prices folder, including its setting.ini.
    if (!prices.excludePriceBands()) {
        bands = tables(
            catalogue.pricesFolder(product), base + QStringLiteral("Prices/"), [](const QString &) { return true; });
    }
    const QVector<Entry> ranges = tables(catalogue.rangesFolder(product), base + QStringLiteral("Ranges/"),
        [&prices](const QString &rangeSet) { return !prices.rangeSetExcluded(rangeSet); });

    // Sub-folders first, in name order, then the product's own file.
    QVector<Entry> content;
    addFolder(&content, catalogue.extrasFolder(product), base + QStringLiteral("Extras/"), extrasFiles);
    addFolder(&content, catalogue.pricesFolder(product), base + QStringLiteral("Prices/"), bands);
    addFolder(&content, catalogue.rangesFolder(product), base + QStringLiteral("Ranges/"), ranges);
    // isFile() follows a link, so a link to prod.ini counts as the file; a hidden prod.ini is left
    // out.
    const QFileInfo productIni(catalogue.productIniFile(product));
    if (productIni.isFile() && !productIni.isHidden())
        content.append({ productIni.filePath(), base + productIni.fileName() });

    QVector<Entry> entries;
    // The product folder entry wraps the whole content; empty content gives an empty result.
    addFolder(&entries, catalogue.productPath(product), base, content);
    return entries;
}

} // namespace CatalogueUpload
