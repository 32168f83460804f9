#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

class Catalogue;
class PriceSettings;
class ExtrasPriceSettings;

// Which files of the catalogue the catalogue upload takes: the one rule that packing the archive
// and the catalogue check before publishing both follow, so that the check looks at exactly what
// the tablets will receive.
namespace CatalogueUpload {

// One entry of the archive: a folder entry (name ending in "/") or a file, with its source.
struct Entry
{
    QString source;
    QString name;
    bool isFolder() const { return name.endsWith(QLatin1Char('/')); }
};

// The products folder's products (its visible sub-folders) in archive order: by name ignoring
// case, names that differ only in case in their plain order.
QStringList products(const QString &productFolder);

// The entries a product contributes to the archive, in archive order. Entry names begin
// "Products/<product>/". A product whose price settings have "excludeProduct" true gives nothing;
// otherwise:
//   prod.ini                         when it exists;
//   Ranges/*.csv, *.ini              each file unless "exc_" + its base name is true in the
//                                    product's price settings;
//   Prices/*.csv, *.ini              all of them (the settings file too), none when the price
//                                    settings have "excludePriceBands" true;
//   Extras/*.csv, *.ini              each file unless "exc_" + its base name is true in the
//                                    extras settings (Extras/Prices/setting.ini);
//   Extras/Prices/ and all below it  every file, when at least one Extras file was taken (the
//                                    group index "_info.csv" counts).
// Folders appear only when they hold a taken file, so an excluded product leaves no trace. Files
// are taken as stored; hidden files are never taken, links to files are taken as the file they
// point at, links to folders are not followed.
QVector<Entry> productEntries(const QString &productFolder, const QString &product);
// The same with the product's settings already read (prices: its price settings, extras: its
// extras price settings).
QVector<Entry> productEntries(
    const Catalogue &catalogue, const QString &product, const PriceSettings &prices, const ExtrasPriceSettings &extras);

} // namespace CatalogueUpload
