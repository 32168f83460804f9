#include "tables/bandpricepreview.h"

#include "storage/catalogue.h"
#include "storage/cataloguesettings.h"
#include "storage/csvfile.h"
#include "tables/pricetablemodel.h"

namespace BandPricePreview {

QList<PriceAdjustment::FileChange> allBandsChange(
    const Catalogue &catalogue, const QString &product, double from, double to)
{
    QList<PriceAdjustment::FileChange> changes;
    const PriceSettings settings(catalogue.priceSettingsFile(product));
    const bool round = CatalogueOptions::roundBands();
    for (const QString &band : catalogue.bands(product)) {
        PriceTableModel model(nullptr, product);
        model.setRounding(round);
        if (!model.loadFile(catalogue.bandFile(product, band)))
            continue;
        PricingParameters pricing = settings.pricing(band);
        pricing.allBandsChange = from;
        model.setPricing(pricing);
        const QString before = model.toCsv(false);
        pricing.allBandsChange = to;
        model.setPricing(pricing);
        changes << PriceAdjustment::FileChange { band, CsvFile::encode(before), CsvFile::encode(model.toCsv(false)) };
    }
    return changes;
}

} // namespace BandPricePreview
