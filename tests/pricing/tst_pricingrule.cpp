/*
 * Checks the pricing rules in Pricing through small fixtures that hold parameters, rounding and
 * per-section changes. Each data slot builds rows with the trade, retail or extras helpers, and
 * its paired slot runs one Pricing function per row. The checks cover prices for grid cells in
 * both directions, costs for extras, and the VAT rate kept in process-wide state. vatRate changes
 * that state and puts it back before it returns. The other slots pass a VAT rate of 20.0 to each
 * call.
 */
#include "app/inifiles.h"
#include "testmain.h"

#include "pricing/pricingrule.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// What prices a grid cell in these cases: the parameters, the rounding and the section changes.
struct GridPricing
{
    // The trade helper fills discount, markup and applyVat, and the retail helper fills
    // allBandsChange and bandChange. Both set only the round flag of the rounding.
    PricingParameters pricing;
    Pricing::Rounding rounding;
    // Indexed by section through Pricing::sectionChange; a section past the end of the list gets
    // no change (see the "section list too short" row).
    QList<double> sectionChanges;

    // Looks up this section's change and passes it with a fixed 20.0, which matches the 20% VAT
    // the expected figures use (trade with VAT: 100 × 0.9 × 1.5 × 1.2 = 162).
    double displayed(double base, int section) const
    {
        return Pricing::displayedPrice(pricing, rounding, base, Pricing::sectionChange(sectionChanges, section), 20.0);
    }
    // The inverse of displayed; ok reports whether a base could be found for the typed price.
    double basePrice(double typed, int section, bool *ok = nullptr) const
    {
        return Pricing::basePrice(pricing, rounding, typed, Pricing::sectionChange(sectionChanges, section), 20.0, ok);
    }
};

// Costs of extras are priced without a section, so this fixture has no list of section changes.
struct ExtrasPricing
{
    PricingParameters pricing;
    Pricing::Rounding rounding;
};

// Lets the fixtures be QTest data columns and be fetched with QFETCH.
Q_DECLARE_METATYPE(GridPricing)
Q_DECLARE_METATYPE(ExtrasPricing)

namespace {
// Only the trade fields are set, so the retail changes keep their defaults unless a row overwrites
// them.
GridPricing trade(double discount, double markup, bool vat, bool round = false)
{
    GridPricing p;
    p.pricing.trade = true;
    p.pricing.discount = discount;
    p.pricing.markup = markup;
    p.pricing.applyVat = vat;
    p.rounding.round = round;
    return p;
}

// Leaves trade at its default, which the retail rows rely on being off.
GridPricing retail(double allBands, double band, bool round = false, const QList<double> &sections = {})
{
    GridPricing p;
    p.pricing.allBandsChange = allBands;
    p.pricing.bandChange = band;
    p.rounding.round = round;
    p.sectionChanges = sections;
    return p;
}

// change goes to allBandsChange only, because an extras cost takes one change for all bands and
// none for each band.
ExtrasPricing extras(bool isTrade, double change, double discount, double markup, bool vat, bool round = false)
{
    ExtrasPricing p;
    p.pricing.trade = isTrade;
    p.pricing.allBandsChange = change;
    p.pricing.discount = discount;
    p.pricing.markup = markup;
    p.pricing.applyVat = vat;
    p.rounding.round = round;
    return p;
}
} // namespace

// QtTest runs each _data slot first, then runs its paired slot once for each row added.
class TestPricingRule : public QObject
{
    Q_OBJECT

private slots:
    void vatRate();
    void displayedPrice_data();
    void displayedPrice();
    void basePrice_data();
    void basePrice();
    void displayedCost_data();
    void displayedCost();
    void storedCost_data();
    void storedCost();
};

void TestPricingRule::vatRate()
{
    // The rate is shared state, so loadVatRate below replaces this value for the whole process.
    QCOMPARE(Pricing::vatRate(), 20.0); // until an account's rate is loaded
    QCOMPARE(Pricing::vatCheckBoxText(20), QStringLiteral("+ 20% VAT"));
    QCOMPARE(Pricing::vatCheckBoxText(17.5), QStringLiteral("+ 17.5% VAT"));
    QCOMPARE(Pricing::vatCheckBoxText(0), QStringLiteral("+ 0% VAT"));

    QTemporaryDir cfg;
    // With no values.cfg in the folder, the loaded rate is 0 and not the default 20.
    QCOMPARE(Pricing::loadVatRate(cfg.path()), 0.0); // no values.cfg: 0
    QSettings(cfg.filePath(QStringLiteral("values.cfg")), IniFiles::format())
        .setValue(QStringLiteral("vr_d"), QStringLiteral("17.5"));
    QCOMPARE(Pricing::loadVatRate(cfg.path()), 17.5);
    // loadVatRate also stores the rate it read, so vatRate() now returns it.
    QCOMPARE(Pricing::vatRate(), 17.5);
    QSettings(cfg.filePath(QStringLiteral("values.cfg")), IniFiles::format())
        .setValue(QStringLiteral("vr_d"), QStringLiteral("twenty"));
    // A value that is not a number reads as 0.
    QCOMPARE(Pricing::readVatRate(cfg.path()), 0.0);
    // Puts the shared rate back to the 20 that the first check expects.
    Pricing::setVatRate(20);
}

void TestPricingRule::displayedPrice_data()
{
    QTest::addColumn<GridPricing>("pricing");
    QTest::addColumn<int>("section");
    QTest::addColumn<double>("base");
    QTest::addColumn<double>("expected");

    // 100 × 0.9 (10% discount) × 1.5 (50% mark-up) × 1.2 (VAT) = 162. Without VAT the next row
    // gives 135.
    QTest::newRow("trade with VAT") << trade(10, 50, true) << 1 << 100.0 << 162.0;
    QTest::newRow("trade without VAT") << trade(10, 50, false) << 1 << 100.0 << 135.0;
    // Retail changes compound: 100 × 1.1 × 1.1 = 121, and with −5 for the band 110 × 0.95 = 104.5.
    QTest::newRow("retail +10 +10") << retail(10, 10) << 1 << 100.0 << 121.0;
    QTest::newRow("retail +10 -5") << retail(10, -5) << 1 << 100.0 << 104.5;
    QTest::newRow("retail +10 -5 rounded") << retail(10, -5, true) << 1 << 100.0 << 105.0;
    // Rounding starts only above 10. Prices up to and including 10 keep their decimals, while
    // 10.49 becomes 10 and 10.5 becomes 11.
    QTest::newRow("5.5 below threshold") << retail(0, 0, true) << 1 << 5.5 << 5.5;
    QTest::newRow("exactly 10 not rounded") << retail(0, 0, true) << 1 << 10.0 << 10.0;
    QTest::newRow("9.99 not rounded") << retail(0, 0, true) << 1 << 9.99 << 9.99;
    QTest::newRow("10.49 rounds down") << retail(0, 0, true) << 1 << 10.49 << 10.0;
    QTest::newRow("10.5 rounds away from zero") << retail(0, 0, true) << 1 << 10.5 << 11.0;
    // A negative price is never above the threshold, so rounding leaves it as it is.
    QTest::newRow("negative never above threshold") << retail(0, 0, true) << 1 << -12.5 << -12.5;
    QTest::newRow("no rounding keeps decimals") << retail(0, 0) << 1 << 12.345 << 12.345;
    // Section 2 takes the second entry, 10%, so 100 becomes 110.
    QTest::newRow("section change") << retail(0, 0, false, { 5, 10, 20 }) << 2 << 100.0 << 110.0;
    QTest::newRow("section list too short") << retail(0, 0, false, { 5 }) << 3 << 100.0 << 100.0;
    GridPricing tradeWithRetailValues = trade(0, 0, false);
    tradeWithRetailValues.pricing.allBandsChange = 50;
    tradeWithRetailValues.pricing.bandChange = 50;
    QTest::newRow("trade ignores retail changes") << tradeWithRetailValues << 1 << 100.0 << 100.0;
    GridPricing retailWithTradeValues = retail(0, 0);
    retailWithTradeValues.pricing.discount = 50;
    retailWithTradeValues.pricing.markup = 50;
    retailWithTradeValues.pricing.applyVat = true;
    QTest::newRow("retail ignores discount, mark-up and VAT") << retailWithTradeValues << 1 << 100.0 << 100.0;
    GridPricing tradeSection = trade(10, 50, true);
    tradeSection.sectionChanges = { 0, 0, 10 };
    // The section change also applies to trade: 162 × 1.1 = 178.2 with the third entry, 10%.
    QTest::newRow("trade with section change") << tradeSection << 3 << 100.0 << 178.2;
}

void TestPricingRule::displayedPrice()
{
    QFETCH(GridPricing, pricing);
    QFETCH(int, section);
    QFETCH(double, base);
    QFETCH(double, expected);
    QCOMPARE(pricing.displayed(base, section), expected);
}

void TestPricingRule::basePrice_data()
{
    QTest::addColumn<GridPricing>("pricing");
    QTest::addColumn<int>("section");
    QTest::addColumn<double>("typed");
    QTest::addColumn<double>("expected");
    QTest::addColumn<bool>("ok");

    // Reverses the displayed rows: 162 / (0.9 × 1.5 × 1.2) = 100.
    QTest::newRow("trade 162") << trade(10, 50, true) << 1 << 162.0 << 100.0 << true;
    QTest::newRow("retail 121") << retail(10, 10) << 1 << 121.0 << 100.0 << true;
    // With rounding on, the base comes back rounded: 33.3 gives 33 and 10.6 gives 11, while 9.6 is
    // at most 10 and stays as typed.
    QTest::newRow("base 33.3 rounded") << retail(0, 0, true) << 1 << 33.3 << 33.0 << true;
    QTest::newRow("10.6 rounded") << retail(0, 0, true) << 1 << 10.6 << 11.0 << true;
    QTest::newRow("9.6 below threshold") << retail(0, 0, true) << 1 << 9.6 << 9.6 << true;
    QTest::newRow("section change") << retail(0, 0, false, { 0, 10 }) << 2 << 110.0 << 100.0 << true;
    // A factor of 0 (100% discount, or a band change of −100%) cannot be divided out. The result
    // is 0 and ok is false.
    QTest::newRow("100% discount has no base") << trade(100, 0, false) << 1 << 50.0 << 0.0 << false;
    QTest::newRow("-100% band change has no base") << retail(0, -100) << 1 << 50.0 << 0.0 << false;
}

void TestPricingRule::basePrice()
{
    QFETCH(GridPricing, pricing);
    QFETCH(int, section);
    QFETCH(double, typed);
    QFETCH(double, expected);
    QFETCH(bool, ok);
    // Starts the flag at the opposite of the expected value, so the comparison fails if basePrice
    // never writes it.
    bool converted = !ok;
    QCOMPARE(pricing.basePrice(typed, section, &converted), expected);
    QCOMPARE(converted, ok);
    // Without rounding the stored base displays as the typed price again.
    if (ok && !pricing.rounding.round)
        QCOMPARE(pricing.displayed(pricing.basePrice(typed, section), section), typed);
}

void TestPricingRule::displayedCost_data()
{
    QTest::addColumn<ExtrasPricing>("pricing");
    QTest::addColumn<QString>("method");
    QTest::addColumn<double>("cost");
    QTest::addColumn<double>("expected");

    // Rounding is on here, and it applies only to the methods that the rows below name.
    const ExtrasPricing tradeVat = extras(true, 0, 10, 50, true, true);
    // A Fixed cost takes the trade factors, 10 × 0.9 × 1.5 × 1.2 = 16.2, and is not rounded
    // although it is above 10.
    QTest::newRow("trade adjusted, never rounded") << tradeVat << QStringLiteral("Fixed") << 10.0 << 16.2;
    QTest::newRow("percentage unchanged") << tradeVat << QStringLiteral("Percentage") << 5.0 << 5.0;
    // The method name is matched ignoring case. Percentage and inc-width costs skip the factors
    // but are rounded above 10, so 12.5 becomes 13 while 10 stays.
    QTest::newRow("percentage rounded above threshold") << tradeVat << QStringLiteral("percentage") << 12.5 << 13.0;
    QTest::newRow("inc width rounded above threshold")
        << tradeVat << QStringLiteral("inc width & drop") << 10.5 << 11.0;
    QTest::newRow("inc width at threshold") << tradeVat << QStringLiteral("Inc Width & Drop") << 10.0 << 10.0;
    // Retail applies only the 10% change for all bands, so 10 becomes 11. Discount, mark-up and
    // VAT are ignored.
    QTest::newRow("retail change") << extras(false, 10, 50, 50, true) << QStringLiteral("Width") << 10.0 << 11.0;
}

void TestPricingRule::displayedCost()
{
    QFETCH(ExtrasPricing, pricing);
    QFETCH(QString, method);
    QFETCH(double, cost);
    QFETCH(double, expected);
    QCOMPARE(Pricing::displayedCost(pricing.pricing, pricing.rounding, method, cost, 20.0), expected);
}

void TestPricingRule::storedCost_data()
{
    QTest::addColumn<ExtrasPricing>("pricing");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariant>("typed");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("ok");

    const ExtrasPricing tradeVat = extras(true, 0, 10, 50, true);
    // The typed text is divided back by 1.62 and stored as a double.
    QTest::newRow("trade adjusted back") << tradeVat << QStringLiteral("Cost a") << QStringLiteral("Fixed")
                                         << QVariant(QStringLiteral("16.20")) << QVariant(10.0) << true;
    // A typed 0 is stored as an empty string, and an empty cell stays empty.
    QTest::newRow("zero empties the cell") << tradeVat << QStringLiteral("Cost a") << QStringLiteral("Fixed")
                                           << QVariant(QStringLiteral("0")) << QVariant(QString()) << true;
    QTest::newRow("empty stays empty") << tradeVat << QStringLiteral("Cost b") << QStringLiteral("Area")
                                       << QVariant(QString()) << QVariant(QString()) << true;
    QTest::newRow("percentage as typed") << tradeVat << QStringLiteral("Cost a") << QStringLiteral("Percentage")
                                         << QVariant(QStringLiteral("5")) << QVariant(QStringLiteral("5")) << true;
    QTest::newRow("price table name as typed")
        << tradeVat << QStringLiteral("Cost a") << QStringLiteral("Price Table") << QVariant(QStringLiteral("Motor A"))
        << QVariant(QStringLiteral("Motor A")) << true;
    // Only headings named like "Cost a" or "Cost b" are converted. Any other column keeps the
    // typed text.
    QTest::newRow("not a cost column") << tradeVat << QStringLiteral("Extra") << QStringLiteral("Fixed")
                                       << QVariant(QStringLiteral("12")) << QVariant(QStringLiteral("12")) << true;
    // The heading is matched ignoring case: 11 / 1.1 = 10.
    QTest::newRow("heading ignoring case, retail")
        << extras(false, 10, 0, 0, false) << QStringLiteral("COST B") << QStringLiteral("Width")
        << QVariant(QStringLiteral("11")) << QVariant(10.0) << true;
    // A stored cost is rounded even below the threshold of 10 that display uses: 5.4 becomes 5.
    QTest::newRow("rounded without threshold")
        << extras(false, 0, 0, 0, false, true) << QStringLiteral("Cost a") << QStringLiteral("Fixed")
        << QVariant(QStringLiteral("5.4")) << QVariant(5.0) << true;
    // With a 100% discount there is nothing to divide by, so the typed text is returned unchanged
    // and ok is false.
    QTest::newRow("no factor to divide by")
        << extras(true, 0, 100, 0, false) << QStringLiteral("Cost a") << QStringLiteral("Fixed")
        << QVariant(QStringLiteral("7")) << QVariant(QStringLiteral("7")) << false;
}

void TestPricingRule::storedCost()
{
    QFETCH(ExtrasPricing, pricing);
    QFETCH(QString, heading);
    QFETCH(QString, method);
    QFETCH(QVariant, typed);
    QFETCH(QVariant, stored);
    QFETCH(bool, ok);
    bool converted = !ok;
    const QVariant result
        = Pricing::storedCost(pricing.pricing, pricing.rounding, heading, method, typed, 20.0, &converted);
    QCOMPARE(converted, ok);
    // Checks the type first, so a number stored as text, or text stored as a number, fails even
    // when the values look equal.
    QCOMPARE(result.userType(), stored.userType());
    if (stored.userType() == QMetaType::Double)
        QCOMPARE(result.toDouble(), stored.toDouble());
    else
        QCOMPARE(result, stored);
}

ULVO_TEST_MAIN(TestPricingRule)
#include "tst_pricingrule.moc"
