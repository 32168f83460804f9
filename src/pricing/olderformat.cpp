#include "pricing/olderformat.h"

#include "pricing/pricingrule.h"
#include "storage/catalogue.h"
#include "storage/cataloguesettings.h"
#include "storage/csvfile.h"
#include "storage/pricegridfile.h"

#include <QDebug>
#include <QFileInfo>

namespace {
const QString kInfo = QStringLiteral("_info");

OlderFormat::ProductResult convertProduct(const Catalogue &catalogue, const QString &product)
{
    OlderFormat::ProductResult result;
    result.product = product;
    PriceSettings settings(catalogue.priceSettingsFile(product));
    const SectionLimits limits = settings.sectionLimits();
    const QStringList bandNames = catalogue.bands(product);
    for (const QString &band : bandNames) {
        if (band == kInfo)
            continue;
        OlderFormat::Failure failure;
        failure.band = band;
        failure.path = catalogue.bandFile(product, band);
        // The band's prices as the older version showed them: retail, no other change, no
        // VAT, no rounding, only the change of each cell's section.
        PricingParameters retail;
        retail.trade = false;
        retail.applyVat = false;
        const bool hasChanges = settings.hasOlderSectionChanges(band);
        const QList<double> sectionChanges = hasChanges ? settings.olderSectionChanges(band) : QList<double>();

        PriceGrid grid;
        if (!PriceGridFile::read(failure.path, &grid, &failure.errorText)) {
            qDebug().noquote() << "saveRetailData: Failed to read " << failure.path;
            failure.reason = OlderFormat::Failure::Unreadable;
            result.failures.append(failure);
            continue;
        }
        const PriceGridPass pass(retail, Pricing::Rounding(), sectionChanges, limits, grid.widths, grid.drops, 0.0);
        const QString text
            = PriceGridFile::format(grid.widths, grid.drops, [&grid, &pass](int row, int column, double *value) {
                  if (row >= grid.prices.size() || column >= grid.prices.at(row).size())
                      return false;
                  *value = pass.displayedPrice(row, column, grid.prices.at(row).at(column));
                  return true;
              });
        if (!CsvFile::writeText(failure.path, text, &failure.errorText, &failure.errorCode)) {
            // The settings keep the changes, so nothing is lost and the next start tries again.
            failure.reason = OlderFormat::Failure::WriteFailed;
            result.failures.append(failure);
            continue;
        }
        if (hasChanges) {
            settings.removeOlderSectionChanges(band);
            if (!settings.sync(&failure.errorText)) {
                failure.reason = OlderFormat::Failure::SettingsNotSaved;
                failure.path = settings.fileName();
                result.failures.append(failure);
                continue;
            }
        }
        result.converted.append(band);
    }

    const QStringList groups = settings.bandGroups();
    for (const QString &band : groups) {
        if (!QFileInfo::exists(catalogue.bandFile(product, band)))
            qDebug().noquote() << "removing band " << PriceSettings::bandGroup(band) << "as file does not exist";
    }
    return result;
}
} // namespace

namespace OlderFormat {

bool Result::ok() const
{
    return failures().isEmpty();
}

QList<Failure> Result::failures() const
{
    QList<Failure> all;
    for (const ProductResult &product : products)
        all += product.failures;
    return all;
}

Result convert(const Catalogue &catalogue, const Progress &progress)
{
    Result result;
    QStringList products;
    const QStringList productNames = catalogue.products();
    for (const QString &product : productNames) {
        if (QFileInfo::exists(catalogue.priceSettingsFile(product)))
            products.append(product);
    }
    for (int i = 0; i < products.size(); ++i) {
        const QString &product = products.at(i);
        if (progress)
            progress(i, products.size(), product);
        qDebug().noquote() << "convertToRetailPrices" << catalogue.priceSettingsFile(product);
        qDebug().noquote() << "prices_dir" << catalogue.pricesFolder(product);
        result.products.append(convertProduct(catalogue, product));
    }
    if (progress)
        progress(products.size(), products.size(), QString());
    return result;
}

} // namespace OlderFormat
