/*
 * Tests the catalogue's file layout and the settings files kept beside the price tables. It covers
 * the paths a Catalogue builds, the sorted listings it reads from disk and the names it accepts.
 * It also covers how PriceSettings and ExtrasPriceSettings store pricing, limits and exclusion
 * flags as ini keys, the includeAll reset, and the scan and conversion of older per-section band
 * changes by OlderFormat. Each test runs against a fresh TestWorkspace made in init and dropped in
 * cleanup. The helpers write, read and query files relative to that workspace's product folder, so
 * they are valid only between those two calls.
 */
#include "app/inifiles.h"
#include "testmain.h"

#include "app/workspace.h"
#include "pricing/olderformat.h"
#include "storage/catalogue.h"
#include "storage/cataloguesettings.h"
#include "testworkspace.h"

#include <QFile>
#include <QSettings>
#include <QtTest>

#include <memory>

class TestCatalogue : public QObject
{
    Q_OBJECT

private:
    // Recreated before every test and destroyed after it, so no file written by one test is seen
    // by the next; every helper below dereferences it.
    std::unique_ptr<TestWorkspace> m_workspace;

    QString products() const { return m_workspace->productFolder(); }
    // The default content is the smallest price table: a header row holding one width, 1000, and
    // one drop row, 1000, with price 1. Tests that only need a file to exist use it.
    QString write(const QString &pathInProducts, const QByteArray &content = QByteArray(",1000\n1000,1\n")) const
    {
        return m_workspace->writeFile(products() + pathInProducts, content);
    }
    QByteArray read(const QString &pathInProducts) const { return m_workspace->readFile(products() + pathInProducts); }
    // Each key is added to whatever the file already holds, so repeated calls on the same file
    // accumulate keys. Keys containing "/" become an ini group and key, and the file is written
    // when the local QSettings is destroyed at the end of the call.
    void writeIni(const QString &pathInProducts, const QVariantMap &values) const
    {
        QSettings ini(products() + pathInProducts, IniFiles::format());
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            ini.setValue(it.key(), it.value());
    }
    // Opens a new QSettings for each lookup. Returns an invalid QVariant when the key is absent.
    QVariant iniValue(const QString &pathInProducts, const QString &key) const
    {
        return QSettings(products() + pathInProducts, IniFiles::format()).value(key);
    }

private slots:
    void init();
    void cleanup();

    void paths();
    void listings();
    void validNames_data();
    void validNames();
    void priceSettingsDefaults();
    void sectionLimitsNotNumbers();
    void savePricing();
    void exclusionFlags();
    void extrasGroupPricing();
    void optionsAndHeadings();
    void includeAll();
    void v3Scan();
    void olderDataConversion();
    void olderDataConversionWriteFailure();
};

// A failed QVERIFY here ends init early and fails the test before its body runs.
void TestCatalogue::init()
{
    m_workspace = std::make_unique<TestWorkspace>();
    QVERIFY(m_workspace->isValid());
}

// Destroying the workspace here removes everything the test wrote before the next init builds a
// new one.
void TestCatalogue::cleanup()
{
    m_workspace.reset();
}

void TestCatalogue::paths()
{
    const Catalogue catalogue(QStringLiteral("/data/Products")); // the trailing "/" is added
    QCOMPARE(catalogue.productFolder(), QStringLiteral("/data/Products/"));
    const QString p = QStringLiteral("Roller");
    QCOMPARE(
        catalogue.bandFile(p, QStringLiteral("Band A")), QStringLiteral("/data/Products/Roller/Prices/Band A.csv"));
    // Price settings live in the Prices folder as "setting.ini", next to the band tables.
    QCOMPARE(catalogue.priceSettingsFile(p), QStringLiteral("/data/Products/Roller/Prices/setting.ini"));
    QCOMPARE(catalogue.rangeFile(p, QStringLiteral("Blackout")),
        QStringLiteral("/data/Products/Roller/Ranges/Blackout.csv"));
    QCOMPARE(catalogue.extrasGroupFile(p, QStringLiteral("Motors")),
        QStringLiteral("/data/Products/Roller/Extras/Motors.csv"));
    // The group index "_info.csv" shares the Extras folder with the group tables, which is why
    // validNames rejects "_info" as a name.
    QCOMPARE(catalogue.groupIndexFile(p), QStringLiteral("/data/Products/Roller/Extras/_info.csv"));
    QCOMPARE(catalogue.extrasPriceTableFile(p, QStringLiteral("Motor A")),
        QStringLiteral("/data/Products/Roller/Extras/Prices/Motor A.csv"));
    QCOMPARE(catalogue.extrasPriceSettingsFile(p), QStringLiteral("/data/Products/Roller/Extras/Prices/setting.ini"));
    QCOMPARE(catalogue.productIniFile(p), QStringLiteral("/data/Products/Roller/prod.ini"));
    // current() is built on the workspace product folder that TestWorkspace sets up.
    QCOMPARE(Catalogue::current().productFolder(), Utils::Workspace::productFolder());
}

void TestCatalogue::listings()
{
    // The mix includes files that must not be listed: setting.ini and c.txt among bands, _info.csv
    // among extras groups, and the Extras/Prices tables, which are listed separately from the
    // groups.
    for (const char *file :
        { "roller/Prices/b.csv", "roller/Prices/A.csv", "roller/Prices/a b.csv", "roller/Prices/setting.ini",
            "roller/Prices/c.txt", "roller/Ranges/Zed.csv", "roller/Ranges/alpha.csv", "roller/Extras/_info.csv",
            "roller/Extras/Motors.csv", "roller/Extras/brackets.csv", "roller/Extras/Prices/Motor B.csv",
            "roller/Extras/Prices/motor a.csv", "Vertical/prod.ini", "Awning/Prices/x.csv" })
        write(QString::fromUtf8(file));
    // Products in order ignoring case; names that differ only in case in their plain order.
    for (const char *folder : { "Empty", "ROLLER", "\u00e9cran", "\u00c9cran" })
        QDir().mkpath(products() + QString::fromUtf8(folder));

    // Folders without any kind folder, such as "Empty", still count as products.
    const Catalogue catalogue = Catalogue::current();
    // Case-insensitive order puts "Vertical" before both accented names. Within a pair that
    // differs only in case, the plain order decides: "ROLLER" before "roller", and U+00C9 before
    // U+00E9.
    QCOMPARE(catalogue.products(),
        (QStringList { QStringLiteral("Awning"), QStringLiteral("Empty"), QStringLiteral("ROLLER"),
            QStringLiteral("roller"), QStringLiteral("Vertical"), QStringLiteral("\u00c9cran"),
            QStringLiteral("\u00e9cran") }));
    // Only .csv files count, listed without the extension. "A" sorts before "a b" because it is a
    // prefix of it under case-insensitive comparison.
    QCOMPARE(catalogue.bands(QStringLiteral("roller")),
        (QStringList { QStringLiteral("A"), QStringLiteral("a b"), QStringLiteral("b") }));
    QCOMPARE(catalogue.rangeSets(QStringLiteral("roller")),
        (QStringList { QStringLiteral("alpha"), QStringLiteral("Zed") }));
    QCOMPARE(catalogue.extrasGroups(QStringLiteral("roller")),
        (QStringList { QStringLiteral("brackets"), QStringLiteral("Motors") }));
    QCOMPARE(catalogue.extrasPriceTables(QStringLiteral("roller")),
        (QStringList { QStringLiteral("motor a"), QStringLiteral("Motor B") }));
    // An existing product with no Prices folder and a product that does not exist both give an
    // empty list rather than an error.
    QCOMPARE(catalogue.bands(QStringLiteral("Empty")), QStringList());
    QCOMPARE(catalogue.bands(QStringLiteral("Missing")), QStringList());
}

void TestCatalogue::validNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    // Spaces, commas, brackets, percent, ampersand and inner single dots are all allowed; only the
    // rows marked false must be refused.
    QTest::newRow("plain") << QStringLiteral("Roller Blind") << true;
    QTest::newRow("punctuation") << QStringLiteral("Band A (2024), 50% & more.v2") << true;
    QTest::newRow("unicode") << QStringLiteral("Store v\u00e9nitien") << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("blank") << QStringLiteral("   ") << false;
    QTest::newRow("dot") << QStringLiteral(".") << false;
    QTest::newRow("dot dot") << QStringLiteral("..") << false;
    QTest::newRow("dots inside") << QStringLiteral("a..b") << false;
    QTest::newRow("slash") << QStringLiteral("../Cfg") << false;
    QTest::newRow("absolute") << QStringLiteral("/etc/passwd") << false;
    QTest::newRow("backslash") << QStringLiteral("..\\..\\Windows") << false;
    // A drive letter followed by a colon is refused with or without a path after it.
    QTest::newRow("drive letter") << QStringLiteral("C:") << false;
    QTest::newRow("drive path") << QStringLiteral("C:Temp") << false;
    QTest::newRow("newline") << QStringLiteral("a\nb") << false;
    QTest::newRow("tab") << QStringLiteral("a\tb") << false;
    QTest::newRow("nul") << QString(QChar(0)) + QStringLiteral("x") << false;
    QTest::newRow("double quote") << QStringLiteral("47\" blind") << false;
    QTest::newRow("wildcard") << QStringLiteral("a*") << false;
    QTest::newRow("trailing dot") << QStringLiteral("name.") << false;
    QTest::newRow("leading space") << QStringLiteral(" name") << false;
    // Reserved device names are refused even with an extension, but a longer word that merely
    // starts with one, like "Console", is allowed.
    QTest::newRow("device") << QStringLiteral("con") << false;
    QTest::newRow("device with extension") << QStringLiteral("NUL.csv") << false;
    QTest::newRow("device-like word") << QStringLiteral("Console") << true;
    QTest::newRow("group index") << QStringLiteral("_info") << false;
}

void TestCatalogue::validNames()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    // The error starts non-empty so the final check proves isValidName clears it on success and
    // fills it on failure.
    QString error = QStringLiteral("old");
    QCOMPARE(Catalogue::isValidName(name, &error), valid);
    QCOMPARE(error.isEmpty(), valid);
}

void TestCatalogue::priceSettingsDefaults()
{
    const QString file = Catalogue::current().priceSettingsFile(QStringLiteral("Roller"));
    {
        // The inner scope destroys the settings object before the existence check, so any write on
        // destruction would already have happened.
        PriceSettings settings(file);
        const PricingParameters values = settings.allBands();
        QCOMPARE(values.trade, true);
        QCOMPARE(values.allBandsChange, 0.0);
        QCOMPARE(values.discount, 0.0);
        QCOMPARE(values.markup, 0.0);
        QCOMPARE(values.applyVat, false);
        QCOMPARE(settings.bandChange(QStringLiteral("A")), 0.0);
        // With no file, the four section limits default to 2000, 1600, 3500 and 2400, and the
        // texts mirror those numbers.
        QVERIFY(settings.sectionLimits() == SectionLimits({ 2000, 1600, 3500, 2400 }));
        QCOMPARE(settings.sectionLimitTexts(),
            (QStringList {
                QStringLiteral("2000"), QStringLiteral("1600"), QStringLiteral("3500"), QStringLiteral("2400") }));
        QCOMPARE(settings.isSqm(), false);
        QCOMPARE(settings.excludeProduct(), false);
        QCOMPARE(settings.excludePriceBands(), false);
        QCOMPARE(settings.rangeSetExcluded(QStringLiteral("Blackout")), false);
        // optionsByRange gives an invalid QVariant when nothing is stored for that range.
        QVERIFY(!settings.optionsByRange(QStringLiteral("Roller"), QStringLiteral("Blackout")).isValid());
        QVERIFY(!settings.hasOlderSectionChanges(QStringLiteral("A")));
    }
    // Reading never creates the file.
    QVERIFY(!QFile::exists(file));
}

void TestCatalogue::sectionLimitsNotNumbers()
{
    // Each stored limit text is parsed as a whole number: "abc" and "12.5" give 0, " 2500 " gives
    // 2500 once the spaces are ignored, and an empty text gives 0.
    writeIni(QStringLiteral("Roller/Prices/setting.ini"),
        { { QStringLiteral("section_1/maxWidth"), QStringLiteral("abc") },
            { QStringLiteral("section_1/maxDrop"), QStringLiteral("12.5") },
            { QStringLiteral("section_2/maxWidth"), QStringLiteral(" 2500 ") },
            { QStringLiteral("section_2/maxDrop"), QString() } });
    PriceSettings settings(Catalogue::current().priceSettingsFile(QStringLiteral("Roller")));
    QVERIFY(settings.sectionLimits() == SectionLimits({ 0, 0, 2500, 0 }));
    // The editor sees the stored texts.
    QCOMPARE(settings.sectionLimitTexts().first(), QStringLiteral("abc"));

    // Texts are stored as given; the unparsable "x" reads back as limit 0.
    settings.setSectionLimitTexts(
        { QStringLiteral("1000"), QStringLiteral("900"), QStringLiteral("3000"), QStringLiteral("x") });
    QVERIFY(settings.sync());
    // readSectionLimits reads straight from a file name, so it sees only what sync wrote to disk.
    QVERIFY(PriceSettings::readSectionLimits(settings.fileName()) == SectionLimits({ 1000, 900, 3000, 0 }));
}

void TestCatalogue::savePricing()
{
    const QString path = QStringLiteral("Roller/Prices/setting.ini");
    const QString file = products() + path;
    {
        PriceSettings settings(file);
        // From the values checked afterwards, the initializer reads trade, applyVat, discount,
        // markup, all-bands change, then the named band's change. With trade false, both changes
        // are written as two-decimal text: 10 becomes "10.00" and -5 becomes "-5.00".
        settings.savePricing({ false, false, 0, 0, 10, -5 }, QStringLiteral("Band A"));
        QVERIFY(settings.sync());
    }
    QCOMPARE(iniValue(path, QStringLiteral("all_bands/change")).toString(), QStringLiteral("10.00"));
    QCOMPARE(iniValue(path, QStringLiteral("band_Band A/change")).toString(), QStringLiteral("-5.00"));
    {
        // Trade mode: the "all_bands" values are written; the band's retail change stays as it was.
        PriceSettings settings(file);
        // This block has no sync; the values still reach disk when the object is destroyed at the
        // closing brace. 12.345 is stored as "12.35", and the band change of 99 is not written.
        settings.savePricing({ true, true, 12.345, 50, 10, 99 }, QStringLiteral("Band A"));
    }
    QCOMPARE(iniValue(path, QStringLiteral("all_bands/discount")).toString(), QStringLiteral("12.35"));
    QCOMPARE(iniValue(path, QStringLiteral("band_Band A/change")).toString(), QStringLiteral("-5.00"));
    PriceSettings settings(file);
    const PricingParameters values = settings.allBands();
    QVERIFY(values.trade && values.applyVat);
    QCOMPARE(values.markup, 50.0);
    QCOMPARE(settings.bandChange(QStringLiteral("Band A")), -5.0);

    // Renaming moves the band's stored change to the new name; bandGroups lists band names without
    // their "band_" prefix.
    settings.renameBand(QStringLiteral("Band A"), QStringLiteral("Band Z"));
    QCOMPARE(settings.bandChange(QStringLiteral("Band Z")), -5.0);
    QCOMPARE(settings.bandGroups(), QStringList { QStringLiteral("Band Z") });
    settings.removeBand(QStringLiteral("Band Z"));
    QCOMPARE(settings.bandGroups(), QStringList());
}

void TestCatalogue::exclusionFlags()
{
    const QString path = QStringLiteral("Roller/Prices/setting.ini");
    PriceSettings settings(products() + path);
    settings.setExcludeProduct(true);
    settings.setExcludePriceBands(true);
    settings.setRangeSetExcluded(QStringLiteral("Blackout"), true);
    QVERIFY(settings.sync());
    // Each flag is stored as its own top-level key; a range set's flag is "exc_" followed by its
    // name.
    QCOMPARE(iniValue(path, QStringLiteral("excludeProduct")).toBool(), true);
    QCOMPARE(iniValue(path, QStringLiteral("exc_Blackout")).toBool(), true);

    // Clearing a flag removes its key.
    settings.setExcludeProduct(false);
    settings.setRangeSetExcluded(QStringLiteral("Blackout"), false);
    QVERIFY(settings.sync());
    const QSettings ini(products() + path, IniFiles::format());
    QVERIFY(!ini.contains(QStringLiteral("excludeProduct")));
    QVERIFY(!ini.contains(QStringLiteral("exc_Blackout")));
    // excludePriceBands was never cleared, so it survives the other two removals.
    QVERIFY(ini.value(QStringLiteral("excludePriceBands")).toBool());
}

void TestCatalogue::extrasGroupPricing()
{
    const QString path = QStringLiteral("Roller/Extras/Prices/setting.ini");
    // "all_bands" holds the product-level extras pricing; an "xg_" group holds one extras group's
    // own values.
    writeIni(path,
        { { QStringLiteral("all_bands/trade"), false }, { QStringLiteral("all_bands/change"), QStringLiteral("15.00") },
            { QStringLiteral("all_bands/markup"), QStringLiteral("40.00") },
            { QStringLiteral("xg_Motors/trade"), true },
            { QStringLiteral("xg_Motors/discount"), QStringLiteral("5.00") } });
    ExtrasPriceSettings settings(products() + path);

    // No group of its own: the product's values.
    const PricingParameters brackets = settings.groupPricing(QStringLiteral("Brackets"));
    QVERIFY(!brackets.trade);
    QCOMPARE(brackets.allBandsChange, 15.0);
    QCOMPARE(brackets.markup, 40.0);
    // A group of its own: each missing key falls back to the product's value.
    const PricingParameters motors = settings.groupPricing(QStringLiteral("Motors"));
    QVERIFY(motors.trade);
    QCOMPARE(motors.discount, 5.0);
    QCOMPARE(motors.markup, 40.0);
    QCOMPARE(motors.allBandsChange, 15.0);
    // applyVat is set at neither level, so it takes its default of false.
    QVERIFY(!motors.applyVat);

    // Same field order as savePricing without the band change: markup 20 is stored as "20.00"
    // under the group.
    settings.setGroupPricing(QStringLiteral("Brackets"), { true, true, 10, 20, 0 });
    settings.setGroupExcluded(QStringLiteral("Brackets"), true);
    // Renaming carries both the group's pricing and its exclusion flag to the new name and leaves
    // nothing under the old one.
    settings.renameGroup(QStringLiteral("Brackets"), QStringLiteral("Fixings"));
    QVERIFY(settings.sync());
    QCOMPARE(iniValue(path, QStringLiteral("xg_Fixings/markup")).toString(), QStringLiteral("20.00"));
    QVERIFY(settings.groupExcluded(QStringLiteral("Fixings")));
    QVERIFY(!settings.hasGroupPricing(QStringLiteral("Brackets")));
    // Removing a group clears both its pricing and its exclusion flag.
    settings.removeGroup(QStringLiteral("Fixings"));
    QVERIFY(!settings.hasGroupPricing(QStringLiteral("Fixings")));
    QVERIFY(!settings.groupExcluded(QStringLiteral("Fixings")));
}

void TestCatalogue::optionsAndHeadings()
{
    // Both rounding options read false in a fresh workspace; the set value is read back in the
    // same test.
    QCOMPARE(CatalogueOptions::roundBands(), false);
    QCOMPARE(CatalogueOptions::roundExtras(), false);
    CatalogueOptions::setRoundBands(true);
    QCOMPARE(CatalogueOptions::roundBands(), true);

    QCOMPARE(CatalogueOptions::ediEnabled(Utils::Workspace::cfgFolder()), false);
    // The temporary QSettings writes "edi.cfg" in the config folder when it is destroyed at the
    // end of the statement, before ediEnabled reads it again.
    QSettings(Utils::Workspace::cfgFolder() + QStringLiteral("edi.cfg"), IniFiles::format())
        .setValue(QStringLiteral("ediEnabled"), true);
    QCOMPARE(CatalogueOptions::ediEnabled(Utils::Workspace::cfgFolder()), true);

    QCOMPARE(Catalogue::rangeHeader(false),
        QStringLiteral("Range,Colour,Band,Max Width,Min Width,Max Drop,Pattern Direction,Turnable"));
    // With a true first argument the header gains "Type Code" and "Fabric Code" in front. With
    // false as the second argument it loses "Pattern Direction" and "Turnable", keeping eight
    // columns.
    QCOMPARE(Catalogue::rangeHeader(true, false),
        QStringLiteral("Type Code,Fabric Code,Range,Colour,Band,Max Width,Min Width,Max Drop"));
    QCOMPARE(Catalogue::extrasGroupHeader(true), QStringLiteral("Code,Extra,Pricing a,Cost a,Pricing b,Cost b"));

    // Notes are stored under "notes/<name>". Renaming moves the text, and setting empty text
    // removes the key instead of storing an empty value.
    ProductIni ini(Catalogue::current().productIniFile(QStringLiteral("Roller")));
    ini.setNotes(QStringLiteral("Blackout"), QStringLiteral("Measure the recess"));
    ini.renameNotes(QStringLiteral("Blackout"), QStringLiteral("Dimout"));
    QCOMPARE(ini.notes(QStringLiteral("Dimout")), QStringLiteral("Measure the recess"));
    ini.setNotes(QStringLiteral("Dimout"), QString());
    QVERIFY(!ini.settings().contains(QStringLiteral("notes/Dimout")));
}

void TestCatalogue::includeAll()
{
    const QVariantMap productFlags { { QStringLiteral("excludeProduct"), true },
        { QStringLiteral("excludePriceBands"), true }, { QStringLiteral("exc_Blackout"), true } };
    // A product whose name ends in "Extras" is still a product.
    for (const QString &product : { QStringLiteral("Roller"), QStringLiteral("Shutter Extras") }) {
        writeIni(product + QStringLiteral("/Prices/setting.ini"), productFlags);
        write(product + QStringLiteral("/Extras/Motors.csv"));
        writeIni(product + QStringLiteral("/Extras/Prices/setting.ini"),
            { { QStringLiteral("exc_Motors"), true }, { QStringLiteral("exc_Gone"), true } });
    }
    // includeAll clears excludeProduct and excludePriceBands from each product's price settings.
    // It also clears "exc_" flags in extras price settings, but only for groups whose table file
    // exists.
    Catalogue::current().includeAll();

    for (const QString &product : { QStringLiteral("Roller"), QStringLiteral("Shutter Extras") }) {
        const QSettings prices(products() + product + QStringLiteral("/Prices/setting.ini"), IniFiles::format());
        QVERIFY2(!prices.contains(QStringLiteral("excludeProduct")), qPrintable(product));
        QVERIFY(!prices.contains(QStringLiteral("excludePriceBands")));
        QVERIFY(prices.value(QStringLiteral("exc_Blackout")).toBool()); // range-set flags stay
        const QSettings extras(products() + product + QStringLiteral("/Extras/Prices/setting.ini"), IniFiles::format());
        QVERIFY(!extras.contains(QStringLiteral("exc_Motors")));
        QVERIFY(extras.contains(QStringLiteral("exc_Gone"))); // no such group file
    }
}

void TestCatalogue::v3Scan()
{
    // Writes a band table with the default content and stores its three section changes in the
    // product's settings. Because writeIni merges, successive bands accumulate in one file.
    auto band = [this](const QString &product, const QString &name, double s1, double s2, double s3) {
        write(product + QStringLiteral("/Prices/") + name + QStringLiteral(".csv"));
        writeIni(product + QStringLiteral("/Prices/setting.ini"),
            { { QStringLiteral("band_%1/section_1/change").arg(name), s1 },
                { QStringLiteral("band_%1/section_2/change").arg(name), s2 },
                { QStringLiteral("band_%1/section_3/change").arg(name), s3 } });
    };
    band(QStringLiteral("Roller"), QStringLiteral("Zero"), 0, 0, 0);
    band(QStringLiteral("Roller"), QStringLiteral("Up"), 5, 0, 0);
    // Changes of 5 and -5 are still section changes to convert, even though they sum to zero.
    band(QStringLiteral("Roller"), QStringLiteral("Cancel"), 5, -5, 0);
    // "Missing" has settings but no table; the scan removes its entry and logs the message
    // expected below.
    writeIni(QStringLiteral("Roller/Prices/setting.ini"),
        { { QStringLiteral("band_Missing/section_1/change"), 10 }, { QStringLiteral("excludePriceBands"), true } });
    band(QStringLiteral("Vertical"), QStringLiteral("Zero"), 0, 0, 0);
    writeIni(QStringLiteral("Vertical/Prices/setting.ini"), { { QStringLiteral("excludePriceBands"), false } });
    // Extras settings are not product settings, whatever their groups.
    writeIni(QStringLiteral("Roller/Extras/Prices/setting.ini"), { { QStringLiteral("band_X/section_1/change"), 10 } });
    write(QStringLiteral("Roller/Extras/Prices/X.csv"));

    // Registered before the scan, this both hides the debug message and fails the test if the
    // message is not emitted with exactly this text.
    QTest::ignoreMessage(QtDebugMsg,
        qPrintable(QStringLiteral("Removing price band in settings for missing price file ") + products()
            + QStringLiteral("Roller/Prices/Missing.csv")));
    const Catalogue::V3Scan scan = Catalogue::scanV3Settings(Utils::Workspace::productFolder());
    QCOMPARE(scan.mask, 2);
    // Only bands with a nonzero section change are listed, as "product, Band name" in sorted
    // order. Both "Zero" bands and the extras table "X" are absent.
    QCOMPARE(scan.tables, (QStringList { QStringLiteral("Roller, Band Cancel"), QStringLiteral("Roller, Band Up") }));

    // The user's choice to keep prices out of uploads survives; a stored false is tidied away.
    QCOMPARE(iniValue(QStringLiteral("Roller/Prices/setting.ini"), QStringLiteral("excludePriceBands")).toBool(), true);
    QVERIFY(!QSettings(products() + QStringLiteral("Vertical/Prices/setting.ini"), IniFiles::format())
                 .contains(QStringLiteral("excludePriceBands")));

    // Nothing to convert: mask 0.
    m_workspace = std::make_unique<TestWorkspace>();
    // A copy of the catalogue beside the products folder is not the live catalogue: whatever it
    // holds never asks for a conversion.
    const QString copy = m_workspace->accountFolder() + QStringLiteral("Products - Copy/Roller/Prices/");
    m_workspace->writeFile(copy + QStringLiteral("Up.csv"), ",1000\n1000,100\n");
    {
        QSettings ini(copy + QStringLiteral("setting.ini"), IniFiles::format());
        ini.setValue(QStringLiteral("band_Up/section_1/change"), 10);
    }
    // The live catalogue now holds only an all-zero band, so nothing there needs converting.
    band(QStringLiteral("Roller"), QStringLiteral("Zero"), 0, 0, 0);
    QCOMPARE(Catalogue::scanV3Settings(Utils::Workspace::productFolder()).mask, 0);
}

void TestCatalogue::olderDataConversion()
{
    // Widths 1000 / 2500 / 4000 fall in sections 1 / 2 / 3 at drop 1000 with the default limits;
    // drop 3000 puts every cell in section 3.
    write(QStringLiteral("Roller/Prices/A.csv"), ",1000,2500,4000\n1000,100,100,100\n3000,100,100\n");
    // CRLF line ends and a non-number cell are kept as they are, because this band has no section
    // changes.
    write(QStringLiteral("Roller/Prices/B.csv"), ",1000\r\n1000,1.5\r\n2000,abc\r\n");
    // "band_A/change" is a separate change from the per-section ones and must survive the
    // conversion.
    writeIni(QStringLiteral("Roller/Prices/setting.ini"),
        { { QStringLiteral("band_A/section_1/change"), 10 }, { QStringLiteral("band_A/section_2/change"), 20 },
            { QStringLiteral("band_A/section_3/change"), 30 },
            { QStringLiteral("band_A/change"), QStringLiteral("7.00") },
            { QStringLiteral("band_Gone/change"), QStringLiteral("1.00") },
            { QStringLiteral("excludePriceBands"), true } });
    // A product without settings is left alone.
    write(QStringLiteral("Plain/Prices/P.csv"), ",1000\n1000,1.234\n");

    const Catalogue::V3Scan scan = Catalogue::scanV3Settings(Utils::Workspace::productFolder());
    QCOMPARE(scan.mask, 2);
    // Each ignoreMessage consumes one message, so the regex is registered twice for two expected
    // messages that each start with one of the two prefixes.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^(convertToRetailPrices|prices_dir) ")));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^(convertToRetailPrices|prices_dir) ")));
    // The text must match exactly, including the double space.
    QTest::ignoreMessage(QtDebugMsg, "removing band  band_Gone as file does not exist");
    QList<int> progress;
    // The progress callback gets the count done, the total and a name; returning true lets the
    // conversion go on.
    const OlderFormat::Result result
        = OlderFormat::convert(Catalogue(Utils::Workspace::dataFolder() + QStringLiteral("Products")),
            [&progress](int done, int total, const QString &) {
                progress << done << total;
                return true;
            });
    QVERIFY(result.ok());
    QCOMPARE(result.products.size(), 1);
    QCOMPARE(result.products.constFirst().product, QStringLiteral("Roller"));
    QCOMPARE(result.products.constFirst().converted, (QStringList { QStringLiteral("A") }));
    // One product needs converting, so progress is reported as 0 of 1 before it and 1 of 1 after
    // it. "Plain" has no settings and is not counted.
    QCOMPARE(progress, (QList<int> { 0, 1, 1, 1 }));

    QCOMPARE(read(QStringLiteral("Roller/Prices/A.csv")),
        QByteArray(",1000,2500,4000\n1000,110.00,120.00,130.00\n3000,130.00,130.00,\n"));
    // A band without section changes has nothing to convert: it stays exactly as it was.
    QCOMPARE(read(QStringLiteral("Roller/Prices/B.csv")), QByteArray(",1000\r\n1000,1.5\r\n2000,abc\r\n"));
    QCOMPARE(read(QStringLiteral("Plain/Prices/P.csv")), QByteArray(",1000\n1000,1.234\n"));

    const QSettings ini(products() + QStringLiteral("Roller/Prices/setting.ini"), IniFiles::format());
    // Once applied to the table, the band's section changes are removed from the settings.
    QVERIFY(!ini.contains(QStringLiteral("band_A/section_1/change")));
    QVERIFY(!ini.contains(QStringLiteral("band_A/section_3/change")));
    QCOMPARE(ini.value(QStringLiteral("band_A/change")).toString(), QStringLiteral("7.00"));
    QVERIFY(ini.contains(QStringLiteral("band_Gone/change")));
    QVERIFY(ini.value(QStringLiteral("excludePriceBands")).toBool());

    // Converted once: the next start finds nothing more to do.
    QCOMPARE(Catalogue::scanV3Settings(Utils::Workspace::productFolder()).mask, 0);
}

void TestCatalogue::olderDataConversionWriteFailure()
{
#ifndef Q_OS_LINUX
    QSKIP("needs a readable file in a folder nobody can write to");
#else
    // A band file that reads but cannot be replaced: a link to a file of /proc.
    if (!QFile::exists(QStringLiteral("/proc/version")))
        QSKIP("no /proc");
    // "Ok" sorts before "Stuck", so its table is written before the failing one.
    write(QStringLiteral("Roller/Prices/Ok.csv"), ",1000\n1000,100\n");
    QVERIFY(QFile::link(QStringLiteral("/proc/version"), products() + QStringLiteral("Roller/Prices/Stuck.csv")));
    writeIni(QStringLiteral("Roller/Prices/setting.ini"),
        { { QStringLiteral("band_Stuck/section_1/change"), 10 }, { QStringLiteral("band_Ok/section_1/change"), 10 } });

    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^(convertToRetailPrices|prices_dir) ")));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^(convertToRetailPrices|prices_dir) ")));
    // No progress callback is passed here.
    const OlderFormat::Result result = OlderFormat::convert(Catalogue::current());
    QVERIFY(!result.ok());

    // The band that failed is reported with the reason the user is shown.
    const QList<OlderFormat::Failure> failures = result.failures();
    // Only the unwritable band is reported; "Ok" is not listed as a failure even though its write
    // was undone.
    QCOMPARE(failures.size(), 1);
    QCOMPARE(failures.constFirst().band, QStringLiteral("Stuck"));
    QCOMPARE(failures.constFirst().reason, OlderFormat::Failure::WriteFailed);
    QCOMPARE(failures.constFirst().path, products() + QStringLiteral("Roller/Prices/Stuck.csv"));
    QVERIFY(!failures.constFirst().errorText.isEmpty());
    // Because the product is rolled back, no band counts as converted, not even the one that was
    // written first.
    QVERIFY(result.products.constFirst().converted.isEmpty());
    QCOMPARE(result.failedProducts(), QStringList { QStringLiteral("Roller") });
    // The report names each failed product followed by ": ".
    QVERIFY(OlderFormat::failureReport(result).contains(QStringLiteral("Roller: ")));
    // A product is converted whole or not at all: the band written before the failure is put
    // back and every band keeps its changes for the next attempt.
    const QSettings ini(products() + QStringLiteral("Roller/Prices/setting.ini"), IniFiles::format());
    QCOMPARE(ini.value(QStringLiteral("band_Stuck/section_1/change")).toInt(), 10);
    QCOMPARE(ini.value(QStringLiteral("band_Ok/section_1/change")).toInt(), 10);
    QCOMPARE(read(QStringLiteral("Roller/Prices/Ok.csv")), QByteArray(",1000\n1000,100\n"));
#endif
}

ULVO_TEST_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
