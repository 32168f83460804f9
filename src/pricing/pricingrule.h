#pragma once

#include "storage/cataloguesettings.h"
#include "storage/pricingparameters.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// The pricing rule: how a stored base price becomes the selling price that is shown and charged,
// and how a typed selling price goes back to a base price. Price tables and extras groups keep
// base prices (a trade list or a retail list); the selling price applies, in this order,
//  - trade mode: trade discount, mark-up, VAT (when chosen), the change of the cell's section;
//  - retail mode: the change for all bands, the band's own change, the section's change;
// and finally, when rounding is on, rounds prices strictly above the threshold to whole units,
// halves away from zero. Every formula lives here once; the table models only call it.
//
// Computing a whole grid (display refresh, save, copy) goes through a PriceGridPass: it is built
// once per pass from the pricing values, the product's section limits (read once, see
// SectionLimitsCache) and the grid's headings, and then prices every cell in constant time.
namespace Pricing {

// The process-wide VAT rate in percent: 20 until loaded from the account's mobile settings.
double vatRate();
void setVatRate(double percent);
// "vr_d" of values.cfg in the Cfg folder; 0 when the key (or the file) is missing. A value that
// is not a plain number ("20%", "17,5") also counts as 0, as it does for the mobile app;
// problem then gets a text for the user naming the file and the key (else it is emptied).
double readVatRate(const QString &cfgFolder, QString *problem = nullptr);
// setVatRate(readVatRate(cfgFolder)); returns the rate.
double loadVatRate(const QString &cfgFolder);
// The rate in its shortest decimal form (20, 17.5) and the VAT check box text "+ 20% VAT".
QString vatRateText(double percent);
QString vatCheckBoxText(double percent);

// A cell's text as a number; anything that is not a finite number counts as 0.
double numberFromText(const QString &text, bool *ok = nullptr);

// Rounds price to a whole number, halves away from zero, when round is set and price is
// strictly greater than threshold; otherwise returns it unchanged.
double roundedPrice(double price, bool round, double threshold);

// Rounding of selling prices (the application settings "roundBands" and "roundExtras"): when
// round is set, prices strictly above the threshold become whole units.
struct Rounding
{
    bool round = false;
    double threshold = 10.0;
};

// The change of a section (1, 2, 3) in percent from a list of changes (index = section - 1); 0
// when the list has no entry for it.
double sectionChange(const QList<double> &sectionChanges, int section);
// The factor F the base price of a grid cell is multiplied by; sectionChange is the percent
// change of the cell's section.
double gridFactor(const PricingParameters &pricing, double sectionChange = 0, double vatPercent = vatRate());
// The selling price of a grid cell holding base price base.
double displayedPrice(const PricingParameters &pricing, const Rounding &rounding, double base, double sectionChange = 0,
    double vatPercent = vatRate());
// The base price that displays as typed: typed / F, rounded like a price. ok is false (and 0 is
// returned) when F is 0, i.e. the adjustments turn every base price into 0 and none displays
// as the typed price; the cell should then keep its base price.
double basePrice(const PricingParameters &pricing, const Rounding &rounding, double typed, double sectionChange = 0,
    double vatPercent = vatRate(), bool *ok = nullptr);

// Column kinds of an extras group: "Pricing a" / "Cost a" ... (headings compared ignoring case).
bool isPricingColumn(const QString &heading);
bool isCostColumn(const QString &heading);
// A cost is adjusted by the group's percentages unless its pricing method is "percentage" or
// begins with "inc width" (lower-cased).
bool isAdjustedMethod(const QString &method);
// The method naming an extras price table (the cost cell then holds the table's name).
bool isPriceTableMethod(const QString &method);

// Extras use the all-bands change as the group's change and never the band change.
double extrasFactor(const PricingParameters &pricing, double vatPercent = vatRate());
// The shown value of a cost: adjusted costs are multiplied by the factor and not rounded; the
// others are returned as stored, rounded like a price.
double displayedCost(const PricingParameters &pricing, const Rounding &rounding, const QString &method, double cost,
    double vatPercent = vatRate());
// What to store when value is typed into a cell of the column headed heading whose pricing
// method is method: outside cost columns and for price-table costs, the value as typed; for
// adjusted costs an empty text for 0, otherwise typed / F (rounded to a whole number when round
// is set, without threshold); for other costs the value as typed. ok is false (and the value is
// returned unchanged) when F is 0.
QVariant storedCost(const PricingParameters &pricing, const Rounding &rounding, const QString &heading,
    const QString &method, const QVariant &value, double vatPercent = vatRate(), bool *ok = nullptr);

} // namespace Pricing

// One computation pass over a price grid: the pricing parameters, rounding, the change of each
// section, the section limits, the VAT rate and the grid's width and drop headings are taken
// once, then every cell is priced in constant time. Build a new pass whenever any of these may
// have changed (a new display refresh, save or copy).
class PriceGridPass
{
public:
    PriceGridPass(const PricingParameters &pricing, const Pricing::Rounding &rounding,
        const QList<double> &sectionChanges, const SectionLimits &limits, const QStringList &widths,
        const QStringList &drops, double vatPercent = Pricing::vatRate());

    int section(int row, int column) const;
    double displayedPrice(int row, int column, double base) const;
    double basePrice(int row, int column, double typed, bool *ok = nullptr) const;

    const SectionLimits &limits() const { return m_limits; }

private:
    double sectionChange(int row, int column) const;

    PricingParameters m_pricing;
    Pricing::Rounding m_rounding;
    QList<double> m_sectionChanges;
    SectionLimits m_limits;
    double m_vat;
    QVector<int> m_widths;
    QVector<int> m_drops;
};
