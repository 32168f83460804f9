#pragma once

#include "storage/pricingparameters.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

class QSettings;

// The INI files of a catalogue and every key they hold, each with its default, in one place:
//  - PriceSettings: a product's "Prices/setting.ini" (price-list mode and percentages, per-band
//    change, section limits, square-metre flag, upload exclusions, options-by-range choices and
//    the older per-section changes);
//  - ExtrasPriceSettings: a product's "Extras/Prices/setting.ini" (extras pricing, per group,
//    and extras-group exclusions);
//  - ProductIni: a product's "prod.ini" (range-set notes);
//  - CatalogueOptions: the application and Cfg settings the catalogue depends on.
// Missing files and keys read as the defaults. Numbers are written as text with two decimals.
// Changes are written when sync() is called or the object goes; the settings class writes a new
// file and renames it over the old one, so a failed write leaves the old file whole. Section
// limits written through PriceSettings are seen at once by SectionLimitsCache (pricing).

// The size limits that divide a product's price grids into sections, in millimetres.
struct SectionLimits
{
    int maxWidth1 = 2000;
    int maxDrop1 = 1600;
    int maxWidth2 = 3500;
    int maxDrop2 = 2400;

    bool operator==(const SectionLimits &other) const
    {
        return maxWidth1 == other.maxWidth1 && maxDrop1 == other.maxDrop1 && maxWidth2 == other.maxWidth2
            && maxDrop2 == other.maxDrop2;
    }
    bool operator!=(const SectionLimits &other) const { return !(*this == other); }
};

// A pricing group ("all_bands", "xg_<group>") switched between trade and retail pricing at once
// for many products (the price adjuster): trade sets "trade" and "applyVat" and, when given, the
// mark-up and discount (values not given stay as stored); retail sets "trade" to false and removes
// "markup", "discount" and "applyVat".
struct PricingModeChange
{
    bool trade = true;
    std::optional<double> markup;
    std::optional<double> discount;
    bool applyVat = true;
};

// Common base: one INI file of the catalogue.
class CatalogueIni
{
public:
    explicit CatalogueIni(const QString &fileName);
    virtual ~CatalogueIni();
    CatalogueIni(const CatalogueIni &) = delete;
    CatalogueIni &operator=(const CatalogueIni &) = delete;

    QString fileName() const { return m_fileName; }
    bool exists() const;
    // Writes pending changes; false (reason in errorText) when the file could not be written.
    bool sync(QString *errorText = nullptr);
    // Direct access for keys outside this class (measure types and the like).
    QSettings &settings() { return *m_settings; }

    // Counts writes of catalogue settings in this process, so caches notice them at once.
    static quint64 changeCount();

    // Switches one group of this file between trade and retail pricing.
    void setPricingMode(const QString &group, const PricingModeChange &change);

protected:
    bool boolValue(const QString &key, bool defaultValue) const;
    double numberValue(const QString &key, double defaultValue = 0) const;
    void setNumber(const QString &key, double value);
    // true stores true; false removes the key (missing reads as false).
    void setFlag(const QString &key, bool on);
    void changed();

    QString m_fileName;
    std::unique_ptr<QSettings> m_settings;
    bool m_changed = false;
};

// A product's "Prices/setting.ini".
class PriceSettings : public CatalogueIni
{
public:
    explicit PriceSettings(const QString &fileName);

    // "all_bands/trade" (true), "all_bands/change" (the all-bands change), "all_bands/discount",
    // "all_bands/markup" (0) and "all_bands/applyVat" (false); the band change is 0.
    PricingParameters allBands() const;
    // "band_" + band + "/change" (0).
    double bandChange(const QString &band) const;
    // The pricing of a band: allBands() with the band's own change.
    PricingParameters pricing(const QString &band) const;
    // Saves the product's pricing after a change in the pricing panel: the "all_bands" values,
    // and in retail mode also the band's own change (pricing.bandChange).
    void savePricing(const PricingParameters &pricing, const QString &band);
    // Removes or renames a band's group (when its price table is deleted or renamed).
    void removeBand(const QString &band);
    void renameBand(const QString &from, const QString &to);
    QStringList bandGroups() const; // the band names that have a "band_" group

    // "section_1/maxWidth" (2000), "section_1/maxDrop" (1600), "section_2/maxWidth" (3500),
    // "section_2/maxDrop" (2400); a value that is not a whole number reads as 0.
    SectionLimits sectionLimits() const;
    static SectionLimits readSectionLimits(const QString &fileName);
    // The four limits as stored text, in the order above (defaults when missing), for editing.
    QStringList sectionLimitTexts() const;
    // Stores four texts in the order above as they are.
    void setSectionLimitTexts(const QStringList &texts);
    void setSectionLimits(const SectionLimits &limits);

    // "sqm" (false): square-metre price tables.
    bool isSqm() const;
    void setSqm(bool on);

    // Upload exclusions: "excludeProduct", "excludePriceBands", "exc_" + range set (all false).
    bool excludeProduct() const;
    void setExcludeProduct(bool on);
    bool excludePriceBands() const;
    void setExcludePriceBands(bool on);
    // Whether the file stores "excludePriceBands" as false (which means the same as no key).
    bool storesExcludePriceBandsOff() const;
    bool rangeSetExcluded(const QString &rangeSet) const;
    void setRangeSetExcluded(const QString &rangeSet, bool on);
    // Moves a range set's exclusion flag to its new name.
    void renameRangeSet(const QString &from, const QString &to);

    // "options_by_range/<product>_<range set>": true when the range set has options of its own,
    // false when the product's options apply; invalid when never chosen.
    QVariant optionsByRange(const QString &product, const QString &rangeSet) const;
    void setOptionsByRange(const QString &product, const QString &rangeSet, bool byRange);

    // Older form: "band_" + band + "/section_1/change" (and 2, 3).
    bool hasOlderSectionChanges(const QString &band) const;
    QList<double> olderSectionChanges(const QString &band) const; // always three values
    void removeOlderSectionChanges(const QString &band);

    static QString bandGroup(const QString &band);
    // The group of the values that apply to all bands: "all_bands".
    static QString allBandsGroup();
};

// A product's "Extras/Prices/setting.ini".
class ExtrasPriceSettings : public CatalogueIni
{
public:
    explicit ExtrasPriceSettings(const QString &fileName);

    // The product-wide extras values ("all_bands", keys and defaults as in
    // PriceSettings::allBands(); "change" is the all-bands change, the band change is 0).
    PricingParameters allBands() const;
    void setAllBands(const PricingParameters &values);
    // A group's values: from "xg_" + group when that group exists, each key defaulting to the
    // "all_bands" value; otherwise the "all_bands" values.
    bool hasGroupPricing(const QString &group) const;
    PricingParameters groupPricing(const QString &group) const;
    // Writes the five values (all but the band change) into "xg_" + group (at the top level
    // when group is empty).
    void setGroupPricing(const QString &group, const PricingParameters &values);
    // Moves (or removes) a group's pricing group and its exclusion flag with the group.
    void renameGroup(const QString &from, const QString &to);
    void removeGroup(const QString &group);

    // "exc_" + group (false).
    bool groupExcluded(const QString &group) const;
    void setGroupExcluded(const QString &group, bool on);

    static QString groupKey(const QString &group);
};

// A product's "prod.ini": group "notes", one key per range set.
class ProductIni : public CatalogueIni
{
public:
    explicit ProductIni(const QString &fileName);

    QString notes(const QString &rangeSet) const;
    // Empty text removes the key.
    void setNotes(const QString &rangeSet, const QString &text);
    void removeNotes(const QString &rangeSet);
    void renameNotes(const QString &from, const QString &to);
};

// Settings outside the product folder that the catalogue depends on.
namespace CatalogueOptions {
// Application settings "roundBands" and "roundExtras" (false): round band or extras prices.
bool roundBands();
void setRoundBands(bool on);
bool roundExtras();
void setRoundExtras(bool on);
// "ediEnabled" of edi.cfg in the Cfg folder (false; also when the file is missing): tables get
// code columns.
bool ediEnabled(const QString &cfgFolder);
} // namespace CatalogueOptions
