// Price changes to many products without widgets: the percentage change of price grids and
// extras tables (worked figures, rounding above the minimum, cells that are not prices), the
// items offered per tab, trade and retail settings per group, and writing many files so that a
// failure leaves the catalogue as it was.
#include "app/inifiles.h"
#include "catalogueworkspace.h"
#include "testmain.h"

#include "pricing/priceadjustment.h"

#include <QDir>
#include <QSettings>
#include <QtTest>

using namespace PriceAdjustment;

namespace {
// Builds a PercentChange with no rounding and a minimum of 20 unless the caller says otherwise.
PercentChange percent(double p, bool round = false, double minimum = 20)
{
    PercentChange change;
    change.percent = p;
    change.round = round;
    change.minimum = minimum;
    return change;
}
} // namespace

class TestPriceAdjustment : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CatalogueWorkspace> m_workspace;
    // Everything in the prices folder, hidden files too: nothing may be left behind.
    QStringList pricesFolder() const
    {
        return QDir(m_workspace->products() + QStringLiteral("P/Prices"))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

private slots:
    void init() { m_workspace = std::make_unique<CatalogueWorkspace>(); }
    void cleanup() { m_workspace.reset(); }

    void priceGrid_data();
    void priceGrid();
    void extrasTable_data();
    void extrasTable();
    void treePaths_data();
    void treePaths();
    void tradeAndRetailSettings();
    void planLeavesUnreadableFiles();
    void firstFailureChangesNothing();
    void failedReplacePutsBack();
    void fileChangedAfterPlanning();
    void previewOfTwoProducts();
};

void TestPriceAdjustment::priceGrid_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<double>("percent");
    QTest::addColumn<bool>("round");
    QTest::addColumn<QString>("after");

    // 100 × 1.03 = 103, written with two decimals.
    QTest::newRow("+3% of 100") << ",500\n1000,100\n"_s << 3.0 << false << ",500\n1000,103.00\n"_s;
    QTest::newRow("rounding above the minimum only")
        << ",500,600\n1000,10,31\n"_s << 3.0 << true << ",500,600\n1000,10.30,32.00\n"_s;
    QTest::newRow("0% with rounding rounds above the minimum")
        << ",500,600,700\n1000,10.4,20.5,33.5\n"_s << 0.0 << true << ",500,600,700\n1000,10.4,21.00,34.00\n"_s;
    QTest::newRow("text, empty cells and the drops stay")
        << ",500,600,700\n1000,POA,,100\n"_s << 10.0 << false << ",500,600,700\n1000,POA,,110.00\n"_s;
    QTest::newRow("short and long rows keep their shape") << ",500,600\n1000,100\n1200,100,200,300\n"_s << 10.0 << false
                                                          << ",500,600\n1000,110.00\n1200,110.00,220.00,330.00\n"_s;
    QTest::newRow("headings only") << ",500,600\n"_s << 10.0 << false << ",500,600\n"_s;
    // CRLF input comes back with plain LF endings, the 1000 row with x is kept, and 50 becomes
    // 55.00.
    QTest::newRow("CRLF lines, unchanged lines kept")
        << ",500\r\n1000,x\r\n1200,50\r\n"_s << 10.0 << false << ",500\n1000,x\n1200,55.00\n"_s;
}

void TestPriceAdjustment::priceGrid()
{
    QFETCH(QString, before);
    QFETCH(double, percent);
    QFETCH(bool, round);
    QFETCH(QString, after);
    bool changed = false;
    const QString result = changedPriceGrid(before, ::percent(percent, round), &changed);
    // When nothing changed, the returned text is not compared; the row instead checks that its
    // expected text is the same as its input, as in the headings-only row.
    if (changed)
        QCOMPARE(result, after);
    else
        QCOMPARE(after, before);
}

void TestPriceAdjustment::extrasTable_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("round");
    QTest::addColumn<QString>("after");

    // Each extra has two pricing methods, each followed by its cost.
    const QString heading = QStringLiteral("Extra,Pricing a,Cost a,Pricing b,Cost b\n");
    QTest::newRow("ordinary methods change, not rounded")
        << heading + QStringLiteral("Motor,Fixed,31,Width,10\n") << true
        << heading + QStringLiteral("Motor,Fixed,31.93,Width,10.30\n");
    QTest::newRow("percentage and inc width keep their value")
        << heading + QStringLiteral("Lining,Percentage,12.5,inc width & drop,5\n") << false << QString();
    QTest::newRow("percentage costs are rounded above the minimum")
        << heading + QStringLiteral("Lining,Percentage,25.5,inc width & drop,5.5\n") << true
        << heading + QStringLiteral("Lining,Percentage,26.00,inc width & drop,5.5\n");
    QTest::newRow("price table names, empty and zero costs stay")
        << heading + QStringLiteral("Pelmet,Price Table,Pelmets,Fixed,\nChain,Fixed,0,,\n") << false << QString();
    QTest::newRow("names with commas are kept quoted")
        << heading + QStringLiteral("\"Motor, left\",Fixed,100,,\n") << false
        << heading + QStringLiteral("\"Motor, left\",Fixed,103.00,,\n");
}

void TestPriceAdjustment::extrasTable()
{
    QFETCH(QString, before);
    QFETCH(bool, round);
    QFETCH(QString, after);
    bool changed = false;
    const QString result = changedExtrasTable(before, percent(3, round), &changed);
    QCOMPARE(changed, !after.isEmpty());
    QCOMPARE(result, after.isEmpty() ? before : after);
}

void TestPriceAdjustment::treePaths_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("expected");

    // Trade offers the extras group file, its Extras folder and the Prices folder without a
    // trailing slash, which stands for all the bands; _info.csv, the price tables and both ranges
    // folders are left out.
    QTest::newRow("trade") << int(Mode::Trade)
                           << QStringList { "Products/Roller/Extras/Brackets.csv"_s, "Products/Roller/Extras/"_s,
                                  "Products/Roller/Prices"_s };
    // Retail offers exactly the same paths as trade.
    QTest::newRow("retail") << int(Mode::Retail)
                            << QStringList { "Products/Roller/Extras/Brackets.csv"_s, "Products/Roller/Extras/"_s,
                                   "Products/Roller/Prices"_s };
    // Base prices drops the Prices folder and offers each band and extras price table as its own
    // file.
    QTest::newRow("base prices") << int(Mode::BasePrices)
                                 << QStringList { "Products/Roller/Extras/Brackets.csv"_s, "Products/Roller/Extras/"_s,
                                        "Products/Roller/Extras/Prices/Pelmets.csv"_s,
                                        "Products/Roller/Prices/Band A.csv"_s, "Products/Roller/Prices/Band B.csv"_s };
}

void TestPriceAdjustment::treePaths()
{
    QFETCH(int, mode);
    QFETCH(QStringList, expected);
    // The Extras folder is not in this listing, yet it appears in the results, taken from the
    // Brackets.csv path. The lowercase ranges folder is left out just like Ranges.
    const QStringList listing { "Products/"_s, "Products/Roller/"_s, "Products/Roller/Prices/"_s,
        "Products/Roller/Extras/Brackets.csv"_s, "Products/Roller/Extras/_info.csv"_s,
        "Products/Roller/Extras/Prices/Pelmets.csv"_s, "Products/Roller/Prices/Band A.csv"_s,
        "Products/Roller/Prices/Band B.csv"_s, "Products/Roller/Ranges/Fabrics.csv"_s,
        "Products/Roller/ranges/Other.csv"_s };
    QCOMPARE(PriceAdjustment::treePaths(listing, Mode(mode)), expected);
}

void TestPriceAdjustment::tradeAndRetailSettings()
{
    const QString prices = QStringLiteral("Roller/Prices/setting.ini");
    const QString extras = QStringLiteral("Roller/Extras/Prices/setting.ini");
    m_workspace->write(prices, "[all_bands]\nmarkup=80.00\ndiscount=5.00\ntrade=true\n");
    m_workspace->write(
        extras, "[all_bands]\nmarkup=50.00\n[xg_Brackets]\nmarkup=70.00\ndiscount=2.00\napplyVat=true\n");

    // A Prices folder stands for the product's bands (once), an extras group file for its group.
    const QList<SettingsTarget> targets = settingsTargets({ "Products/Roller/Prices"_s, "Products/Roller/Prices"_s,
        "Products/Roller/Extras/Brackets.csv"_s, "Products/Roller/Odd/File.csv"_s });
    QCOMPARE(targets.size(), 2);
    QCOMPARE(targets.at(0).settingsFile, QStringLiteral("Products/Roller/Prices/setting.ini"));
    QCOMPARE(targets.at(0).group, QStringLiteral("all_bands"));
    QCOMPARE(targets.at(1).settingsFile, QStringLiteral("Products/Roller/Extras/Prices/setting.ini"));
    QCOMPARE(targets.at(1).group, QStringLiteral("xg_Brackets"));

    // Trade with the mark-up box unchecked keeps the stored mark-up; both groups are written.
    PricingModeChange trade;
    trade.discount = 7.5;
    trade.applyVat = false;
    // An empty list of failures means every target was written; discount is stored as 7.50 in both
    // files while each keeps its own stored mark-up.
    QVERIFY(applyPricingMode(m_workspace->products(), targets, trade).isEmpty());
    QCOMPARE(m_workspace->ini(prices, "all_bands/markup"_s).toString(), QStringLiteral("80.00"));
    QCOMPARE(m_workspace->ini(prices, "all_bands/discount"_s).toString(), QStringLiteral("7.50"));
    QCOMPARE(m_workspace->ini(prices, "all_bands/applyVat"_s).toBool(), false);
    QCOMPARE(m_workspace->ini(extras, "xg_Brackets/markup"_s).toString(), QStringLiteral("70.00"));
    QCOMPARE(m_workspace->ini(extras, "xg_Brackets/discount"_s).toString(), QStringLiteral("7.50"));
    // Trade is written into the extras group too.
    QCOMPARE(m_workspace->ini(extras, "xg_Brackets/trade"_s).toBool(), true);

    // Retail on the extras group only: its group loses the trade values, the product's stay.
    PricingModeChange retail;
    retail.trade = false;
    retail.markup = 999;
    // Only the extras target is passed, so the product's Prices settings are left alone.
    QVERIFY(applyPricingMode(m_workspace->products(), { targets.at(1) }, retail).isEmpty());
    QCOMPARE(m_workspace->ini(extras, "xg_Brackets/trade"_s).toBool(), false);
    // Switching to retail removes the trade keys from the group; the 999 mark-up is not stored.
    for (const char *key : { "xg_Brackets/markup", "xg_Brackets/discount", "xg_Brackets/applyVat" })
        QVERIFY2(!m_workspace->ini(extras, QLatin1String(key)).isValid(), key);
    QCOMPARE(m_workspace->ini(extras, "all_bands/markup"_s).toString(), QStringLiteral("50.00"));
    QCOMPARE(m_workspace->ini(prices, "all_bands/trade"_s).toBool(), true);
    QCOMPARE(m_workspace->ini(prices, "all_bands/discount"_s).toString(), QStringLiteral("7.50"));

    // A settings path leading out of the catalogue is refused and reported.
    const QStringList failed
        = applyPricingMode(m_workspace->products(), { { "Products/../account.ini"_s, "all_bands"_s } }, retail);
    QCOMPARE(failed.size(), 1);
    QVERIFY(
        !QSettings(m_workspace->accountFolder() + "account.ini"_s, IniFiles::format()).contains("all_bands/trade"_s));
}

void TestPriceAdjustment::planLeavesUnreadableFiles()
{
    const QString grid = m_workspace->write("P/Prices/A.csv"_s, ",500\n1000,100\n");
    const QString same = m_workspace->write("P/Prices/B.csv"_s, ",500\n1000,POA\n");
    // Sixteen bytes: the 13 text bytes plus a NUL, 0x01 and 0x02, all kept by the explicit length.
    const QString binary = m_workspace->write("P/Prices/C.csv"_s, QByteArray(",500\n1000,100\0\x01\x02", 16));
    const QString folder = m_workspace->products() + "P/Prices/D.csv"_s;
    // A folder named like a table, which cannot be read as a file.
    QDir().mkpath(folder);
    const QString other = m_workspace->write("P/Notes.csv"_s, "a,b\n1,2\n");

    // Each path falls into exactly one list: a real change, no change (POA only), unreadable
    // (bytes that are not text, or a folder), or another file outside a Prices folder.
    const Plan plan = planPercentChange({ grid, same, binary, folder, other }, percent(3));
    QCOMPARE(plan.changes.size(), 1);
    QCOMPARE(plan.changes.first().path, grid);
    QCOMPARE(plan.changes.first().after, QByteArray(",500\n1000,103.00\n"));
    QCOMPARE(plan.unchanged, QStringList { same });
    QCOMPARE(plan.unreadable, QStringList({ binary, folder }));
    QCOMPARE(plan.otherFiles, QStringList { other });
    // Nothing is written while planning.
    QCOMPARE(m_workspace->readFile(grid), QByteArray(",500\n1000,100\n"));
}

void TestPriceAdjustment::firstFailureChangesNothing()
{
    const QString a = m_workspace->write("P/Prices/A.csv"_s, ",500\n1000,100\n");
    // Each FileChange holds a path, the content the plan expects to find there and the new
    // content. The first file sits in a folder that does not exist, so applying fails before A is
    // touched.
    QList<FileChange> changes { { m_workspace->products() + "Gone/Prices/B.csv"_s, "old", "new" },
        { a, ",500\n1000,100\n", ",500\n1000,103.00\n" } };
    const ApplyResult result = applyPlan(changes);
    QVERIFY(!result.ok);
    QCOMPARE(result.failedFile, changes.at(0).path);
    QVERIFY(!result.errorText.isEmpty());
    QVERIFY(result.restored.isEmpty());
    QVERIFY(result.stillChanged.isEmpty());
    // Both files are reported unchanged, in plan order, and nothing needed putting back.
    QCOMPARE(result.unchanged, QStringList({ changes.at(0).path, a }));
    QCOMPARE(m_workspace->readFile(a), QByteArray(",500\n1000,100\n"));
    // No temporary file is left next to A.
    QCOMPARE(pricesFolder(), QStringList { "A.csv"_s });
}

void TestPriceAdjustment::failedReplacePutsBack()
{
    const QString a = m_workspace->write("P/Prices/A.csv"_s, ",500\n1000,100\n");
    const QString b = m_workspace->write("P/Prices/B.csv"_s, ",500\n1000,200\n");
    // A folder in place of the third file: it cannot be replaced.
    const QString c = m_workspace->products() + "P/Prices/C.csv"_s;
    // C.csv is made a folder by writing a file inside it, so replacing it must fail.
    m_workspace->write("P/Prices/C.csv/inside.txt"_s, "x");
    const QString d = m_workspace->write("P/Prices/D.csv"_s, ",500\n1000,400\n");
    const ApplyResult result = applyPlan({ { a, ",500\n1000,100\n", "A new" }, { b, ",500\n1000,200\n", "B new" },
        { c, "C old", "C new" }, { d, ",500\n1000,400\n", "D new" } });
    QVERIFY(!result.ok);
    QCOMPARE(result.failedFile, c);
    // A and B had already been replaced when C failed, so they are restored to their planned
    // content; C and D were never touched.
    QCOMPARE(result.restored, QStringList({ a, b }));
    QCOMPARE(result.unchanged, QStringList({ c, d }));
    QVERIFY(result.stillChanged.isEmpty());
    QCOMPARE(m_workspace->readFile(a), QByteArray(",500\n1000,100\n"));
    QCOMPARE(m_workspace->readFile(b), QByteArray(",500\n1000,200\n"));
    QCOMPARE(m_workspace->readFile(d), QByteArray(",500\n1000,400\n"));
    // After restoring, the folder holds only the four original entries, with no leftovers.
    QCOMPARE(pricesFolder(), QStringList({ "A.csv"_s, "B.csv"_s, "C.csv"_s, "D.csv"_s }));

    // Without a failure every file is replaced.
    QVERIFY(applyPlan({ { a, ",500\n1000,100\n", "A new" }, { b, ",500\n1000,200\n", "B new" } }).ok);
    QCOMPARE(m_workspace->readFile(a), QByteArray("A new"));
    QCOMPARE(m_workspace->readFile(b), QByteArray("B new"));
}

void TestPriceAdjustment::fileChangedAfterPlanning()
{
    const QString a = m_workspace->write("P/Prices/A.csv"_s, ",500\n1000,100\n");
    const QString b = m_workspace->write("P/Prices/B.csv"_s, ",500\n1000,200\n");
    const Plan plan = planPercentChange({ a, b }, percent(10));
    QCOMPARE(plan.changes.size(), 2);
    // Someone saves B while the preview is shown: the change stops and A is put back.
    m_workspace->write("P/Prices/B.csv"_s, ",500\n1000,250\n");
    // B no longer holds the content recorded in the plan, so applying stops there and puts A back,
    // while B keeps the newer save.
    const ApplyResult result = applyPlan(plan.changes);
    QVERIFY(!result.ok);
    QCOMPARE(result.failedFile, b);
    QCOMPARE(result.restored, QStringList { a });
    QCOMPARE(m_workspace->readFile(a), QByteArray(",500\n1000,100\n"));
    QCOMPARE(m_workspace->readFile(b), QByteArray(",500\n1000,250\n"));
}

void TestPriceAdjustment::previewOfTwoProducts()
{
    const QByteArray rollerBefore(",500,600\n1000,100,10\n1200,31,POA\n");
    const QString roller = m_workspace->write("Roller/Prices/Band A.csv"_s, rollerBefore);
    const QString vertical = m_workspace->write("Vertical/Prices/Band A.csv"_s, ",500,600\n1000,200,300\n");
    const QString motors
        = m_workspace->write("Vertical/Extras/Motors.csv"_s, "Extra,Pricing a,Cost a\nMotor,Fixed,0\n");

    // +3 % with rounding above 20: the worked figures 100 -> 103, 10 -> 10.30, 31 -> 32.
    const Plan plan = planPercentChange({ roller, vertical, motors }, percent(3, true, 20));
    // Five cells change: 100, 10 and 31 in Roller, and 200 and 300 in Vertical. The other file
    // carries a single sample, in line with the 1 passed here.
    const Preview shown = preview(plan.changes, 1);
    QCOMPARE(shown.files.size(), 2);
    QCOMPARE(shown.cells, 5);
    QCOMPARE(shown.files.at(0).path, roller);
    QCOMPARE(shown.files.at(0).cells, 3);
    QCOMPARE(shown.files.at(1).cells, 2);
    // The first grid in full, before and after.
    const QList<QStringList> before { { ""_s, "500"_s, "600"_s }, { "1000"_s, "100"_s, "10"_s },
        { "1200"_s, "31"_s, "POA"_s } };
    const QList<QStringList> after { { ""_s, "500"_s, "600"_s }, { "1000"_s, "103.00"_s, "10.30"_s },
        { "1200"_s, "32.00"_s, "POA"_s } };
    // The first grid is given in full, heading row and POA included, both before and after.
    QCOMPARE(shown.firstBefore, before);
    QCOMPARE(shown.firstAfter, after);
    // A sample of the other file, named by drop and width.
    const CellChange sample = shown.files.at(1).samples.value(0);
    QCOMPARE(shown.files.at(1).samples.size(), 1);
    // The sample is the first changed cell, at drop 1000 and width 500: 200 × 1.03 = 206, above
    // 20, written 206.00.
    QCOMPARE(QStringList({ sample.rowHeading, sample.columnHeading, sample.before, sample.after }),
        QStringList({ "1000"_s, "500"_s, "200"_s, "206.00"_s }));
    // Working it out wrote nothing; applying writes what was shown.
    QCOMPARE(m_workspace->readFile(roller), rollerBefore);
    // Applying writes exactly the bytes worked out in the plan.
    QVERIFY(applyPlan(plan.changes).ok);
    QCOMPARE(m_workspace->readFile(roller), QByteArray(",500,600\n1000,103.00,10.30\n1200,32.00,POA\n"));
}

ULVO_TEST_MAIN(TestPriceAdjustment)
#include "tst_priceadjustment.moc"
