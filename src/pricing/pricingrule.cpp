#include "pricing/pricingrule.h"

#include "app/inifiles.h"
#include "pricing/sections.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QSettings>

#include <cmath>

namespace {
double &vatRateValue()
{
    static double rate = 20.0;
    return rate;
}

double vatMultiplier(bool applyVat, double vatPercent)
{
    return applyVat ? 1 + vatPercent / 100 : 1.0;
}
} // namespace

namespace Pricing {

double vatRate()
{
    return vatRateValue();
}

void setVatRate(double percent)
{
    vatRateValue() = percent;
}

double readVatRate(const QString &cfgFolder, QString *problem)
{
    const QString file = QDir(cfgFolder).filePath(QStringLiteral("values.cfg"));
    const QSettings values(file, IniFiles::format());
    const QVariant stored = values.value(QStringLiteral("vr_d"));
    const QString text = IniFiles::text(stored);
    bool ok = false;
    const double rate = numberFromText(text, &ok);
    if (problem) {
        problem->clear();
        if (!ok && !text.trimmed().isEmpty())
            *problem = QCoreApplication::translate("Pricing",
                "The VAT rate \"vr_d\" in %1 is \"%2\", which is not a number: prices are shown with 0% VAT. "
                "Write the rate as a plain number, such as 20 or 17.5.")
                           .arg(QDir::toNativeSeparators(file), text);
    }
    return rate;
}

double loadVatRate(const QString &cfgFolder)
{
    setVatRate(readVatRate(cfgFolder));
    return vatRate();
}

QString vatRateText(double percent)
{
    return QString::number(percent, 'g', QLocale::FloatingPointShortest);
}

QString vatCheckBoxText(double percent)
{
    return QCoreApplication::translate("Pricing", "+ %1% VAT").arg(vatRateText(percent));
}

double numberFromText(const QString &text, bool *ok)
{
    bool converted = false;
    const double number = text.toDouble(&converted);
    converted = converted && std::isfinite(number);
    if (ok)
        *ok = converted;
    return converted ? number : 0.0;
}

double roundedPrice(double price, bool round, double threshold)
{
    if (round && price > threshold)
        return std::round(price); // halves away from zero
    return price;
}

double sectionChange(const QList<double> &sectionChanges, int section)
{
    const int index = section - 1;
    if (index < 0 || index >= sectionChanges.size())
        return 0.0;
    return sectionChanges.at(index);
}

double gridFactor(const PricingParameters &pricing, double sectionChange, double vatPercent)
{
    const double change = 1 + sectionChange / 100;
    if (pricing.trade)
        return (1 + pricing.markup / 100) * (1 - pricing.discount / 100) * vatMultiplier(pricing.applyVat, vatPercent)
            * change;
    return (1 + pricing.bandChange / 100) * (1 + pricing.allBandsChange / 100) * change;
}

double displayedPrice(
    const PricingParameters &pricing, const Rounding &rounding, double base, double sectionChange, double vatPercent)
{
    const double change = 1 + sectionChange / 100;
    double price = base;
    if (pricing.trade) {
        price *= 1 - pricing.discount / 100;
        price *= 1 + pricing.markup / 100;
        price *= vatMultiplier(pricing.applyVat, vatPercent);
        price *= change;
    } else {
        price *= 1 + pricing.allBandsChange / 100;
        price *= 1 + pricing.bandChange / 100;
        price *= change;
    }
    return roundedPrice(price, rounding.round, rounding.threshold);
}

double basePrice(const PricingParameters &pricing, const Rounding &rounding, double typed, double sectionChange,
    double vatPercent, bool *ok)
{
    const double factor = gridFactor(pricing, sectionChange, vatPercent);
    const bool invertible = factor != 0 && std::isfinite(factor);
    if (ok)
        *ok = invertible;
    if (!invertible)
        return 0.0;
    return roundedPrice(typed / factor, rounding.round, rounding.threshold);
}

bool isPricingColumn(const QString &heading)
{
    return heading.startsWith(QLatin1String("pricing "), Qt::CaseInsensitive);
}

bool isCostColumn(const QString &heading)
{
    return heading.startsWith(QLatin1String("cost "), Qt::CaseInsensitive);
}

bool isAdjustedMethod(const QString &method)
{
    const QString lower = method.toLower();
    return lower != QLatin1String("percentage") && !lower.startsWith(QLatin1String("inc width"));
}

bool isPriceTableMethod(const QString &method)
{
    return method.toLower() == QLatin1String("price table");
}

double extrasFactor(const PricingParameters &pricing, double vatPercent)
{
    if (pricing.trade)
        return (1 + pricing.markup / 100) * (1 - pricing.discount / 100) * vatMultiplier(pricing.applyVat, vatPercent);
    return 1 + pricing.allBandsChange / 100;
}

double displayedCost(
    const PricingParameters &pricing, const Rounding &rounding, const QString &method, double cost, double vatPercent)
{
    if (!isAdjustedMethod(method))
        return roundedPrice(cost, rounding.round, rounding.threshold);
    if (pricing.trade) {
        double shown = cost;
        shown *= 1 - pricing.discount / 100;
        shown *= 1 + pricing.markup / 100;
        shown *= vatMultiplier(pricing.applyVat, vatPercent);
        return shown;
    }
    return cost * (1 + pricing.allBandsChange / 100);
}

QVariant storedCost(const PricingParameters &pricing, const Rounding &rounding, const QString &heading,
    const QString &method, const QVariant &value, double vatPercent, bool *ok)
{
    if (ok)
        *ok = true;
    if (!isCostColumn(heading) || isPriceTableMethod(method) || !isAdjustedMethod(method))
        return value;
    const double typed = numberFromText(value.toString());
    if (typed == 0)
        return QString();
    const double factor = extrasFactor(pricing, vatPercent);
    if (factor == 0 || !std::isfinite(factor)) {
        if (ok)
            *ok = false;
        return value;
    }
    const double base = typed / factor;
    return rounding.round ? std::round(base) : base;
}

} // namespace Pricing

PriceGridPass::PriceGridPass(const PricingParameters &pricing, const Pricing::Rounding &rounding,
    const QList<double> &sectionChanges, const SectionLimits &limits, const QStringList &widths,
    const QStringList &drops, double vatPercent)
    : m_pricing(pricing)
    , m_rounding(rounding)
    , m_sectionChanges(sectionChanges)
    , m_limits(limits)
    , m_vat(vatPercent)
{
    m_widths.reserve(widths.size());
    for (const QString &width : widths)
        m_widths.append(Pricing::sizeFromHeading(width));
    m_drops.reserve(drops.size());
    for (const QString &drop : drops)
        m_drops.append(Pricing::sizeFromHeading(drop));
}

int PriceGridPass::section(int row, int column) const
{
    const int width = column >= 0 && column < m_widths.size() ? m_widths.at(column) : 0;
    const int drop = row >= 0 && row < m_drops.size() ? m_drops.at(row) : 0;
    return Pricing::sectionOf(m_limits, width, drop);
}

double PriceGridPass::sectionChange(int row, int column) const
{
    return Pricing::sectionChange(m_sectionChanges, section(row, column));
}

double PriceGridPass::displayedPrice(int row, int column, double base) const
{
    return Pricing::displayedPrice(m_pricing, m_rounding, base, sectionChange(row, column), m_vat);
}

double PriceGridPass::basePrice(int row, int column, double typed, bool *ok) const
{
    return Pricing::basePrice(m_pricing, m_rounding, typed, sectionChange(row, column), m_vat, ok);
}
