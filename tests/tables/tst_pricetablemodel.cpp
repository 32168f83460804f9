/*
 * Checks PriceTableModel, a grid of base prices whose column headings are widths and whose row
 * headings are drops, for how it turns stored bases into shown prices and typed prices back into
 * bases, how it announces changes, and how it loads, writes and reloads CSV files. init gives each
 * case a fresh TestWorkspace and a 20% VAT rate, and cleanup drops the workspace so no file passes
 * from one case to the next. Pricing_ gathers the pricing inputs for data-driven rows and apply
 * pushes them into a model; oneCell builds a one-cell model with a tester attached. Section limits
 * come from the product's setting.ini, which the model reads each time it computes a price.
 */
#include "app/inifiles.h"
#include "app/textencodings.h"
#include "pricing/pricingrule.h"
#include "storage/cataloguesettings.h"
#include "tables/pricetablemodel.h"
#include "testdata.h"
#include "testmain.h"
#include "testworkspace.h"

#include <QAbstractItemModelTester>
#include <QSettings>
#include <QSignalSpy>

#include <memory>

namespace {
using TestData::texts;

// Product folder every model here is made for; settingsFile and the workspace paths are built on
// it.
const QString kProduct = QStringLiteral("Roller");

// Test-side pricing inputs whose defaults, retail with VAT on and no rounding, equal a new
// model's, so data rows set only what differs.
struct Pricing_
{
    bool trade = false;
    double allBands = 0;
    double band = 0;
    double discount = 0;
    double markup = 0;
    bool vat = true;
    bool round = false;
};

void apply(PriceTableModel &model, const Pricing_ &p)
{
    model.setRounding(p.round);
    // setPricing takes trade, VAT, discount, markup, all-bands change and band change in that
    // order.
    model.setPricing({ p.trade, p.vat, p.discount, p.markup, p.allBands, p.band });
}

QStringList cellTexts(const PriceTableModel &model)
{
    QStringList lines;
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model.columnCount(); ++c)
            cells << QString::number(model.storedPrice(r, c), 'g', 17);
        // One line per row, the drop heading then its prices joined by bars, for example
        // "900:1|2".
        lines << model.rowHeadings().value(r) + QLatin1Char(':') + cells.join(QLatin1Char('|'));
    }
    return lines;
}
} // namespace

Q_DECLARE_METATYPE(Pricing_)

class TestPriceTableModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestWorkspace> m_workspace;

    QString settingsFile() const
    {
        // The per-product settings file that holds section limits.
        return m_workspace->productFolder() + kProduct + QStringLiteral("/Prices/setting.ini");
    }

    // A model of the product with one cell of the given size and base price.
    std::unique_ptr<PriceTableModel> oneCell(double base, int width = 1000, int drop = 1000)
    {
        // No parent, so the unique_ptr alone owns the model.
        auto model = std::make_unique<PriceTableModel>(nullptr, kProduct);
        new QAbstractItemModelTester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest, model.get());
        // The base is printed with 17 digits so the cell parses back to exactly the given double.
        const bool ok = model->parsePriceText(
            QStringLiteral(",%1\n%2,%3").arg(width).arg(drop).arg(base, 0, 'g', 17), QLatin1Char(','));
        // A null result lets callers fail with QVERIFY instead of using a half-built model.
        if (!ok)
            return nullptr;
        return model;
    }

private slots:
    void init()
    {
        // A fresh workspace per case, so settings written by one case never reach another.
        m_workspace = std::make_unique<TestWorkspace>();
        QVERIFY(m_workspace->isValid());
        Pricing::setVatRate(20);
    }

    void cleanup() { m_workspace.reset(); }

    void displayedPrice_data()
    {
        QTest::addColumn<double>("base");
        QTest::addColumn<Pricing_>("pricing");
        QTest::addColumn<double>("shown");

        Pricing_ retail;
        QTest::newRow("retail, no changes") << 100.0 << retail << 100.0;
        Pricing_ p = retail;
        p.allBands = 10;
        p.band = 10;
        // Retail changes compound: 100 × 1.1 × 1.1 = 121.
        QTest::newRow("retail +10% +10%") << 100.0 << p << 121.0;
        p.band = -5;
        // 100 × 1.1 × 0.95 = 104.5.
        QTest::newRow("retail +10% -5%") << 100.0 << p << 104.5;
        p.round = true;
        // With rounding on, 104.5 lies above the threshold of 10 and becomes 105.
        QTest::newRow("retail +10% -5% rounded") << 100.0 << p << 105.0;
        p.allBands = 0;
        p.band = 0;
        // The changes are cleared to probe the threshold alone: prices up to 10 keep their
        // decimals, prices above it round to the nearest whole number.
        QTest::newRow("5.5 rounded stays") << 5.5 << p << 5.5;
        QTest::newRow("9.99 rounded stays") << 9.99 << p << 9.99;
        QTest::newRow("10.0 rounded stays") << 10.0 << p << 10.0;
        QTest::newRow("10.49 rounds down") << 10.49 << p << 10.0;
        QTest::newRow("10.5 rounds up") << 10.5 << p << 11.0;
        // Without rounding, prices are shown with two decimals.
        QTest::newRow("12.345 two decimals") << 12.345 << retail << 12.35;

        Pricing_ trade;
        trade.trade = true;
        trade.discount = 10;
        trade.markup = 50;
        // Trade: 100 × 0.9 × 1.5 × 1.2 = 162.
        QTest::newRow("trade with VAT") << 100.0 << trade << 162.0;
        trade.vat = false;
        // Without VAT: 100 × 0.9 × 1.5 = 135.
        QTest::newRow("trade without VAT") << 100.0 << trade << 135.0;
        trade.allBands = 50;
        trade.band = 50;
        // The all-bands and band changes have no effect in trade mode.
        QTest::newRow("trade ignores retail changes") << 100.0 << trade << 135.0;
        Pricing_ retailVat = retail;
        retailVat.vat = true;
        retailVat.discount = 50;
        retailVat.markup = 50;
        // In retail mode VAT, discount and mark-up have no effect.
        QTest::newRow("retail ignores VAT and trade values") << 100.0 << retailVat << 100.0;
    }

    void displayedPrice()
    {
        QFETCH(double, base);
        QFETCH(Pricing_, pricing);
        QFETCH(double, shown);
        auto model = oneCell(base);
        QVERIFY(model);
        apply(*model, pricing);
        QCOMPARE(model->data(model->index(0, 0)), QVariant(shown));
        // The shown price must be a double, not text.
        QCOMPARE(model->data(model->index(0, 0)).userType(), int(QMetaType::Double));
    }

    void typedPriceBecomesBasePrice_data()
    {
        QTest::addColumn<Pricing_>("pricing");
        QTest::addColumn<QVariant>("typed");
        QTest::addColumn<double>("stored");
        QTest::addColumn<double>("shown");

        Pricing_ retail;
        retail.allBands = 10;
        retail.band = 10;
        // The typed price is divided by the retail factor: 121 / 1.21 = 100; a float variant is
        // accepted as well as a double.
        QTest::newRow("retail 121") << retail << QVariant(121.0f) << 100.0 << 121.0;
        Pricing_ trade;
        trade.trade = true;
        trade.discount = 10;
        trade.markup = 50;
        // 162 / 1.62 = 100.
        QTest::newRow("trade 162") << trade << QVariant(162.0f) << 100.0 << 162.0;
        Pricing_ round;
        round.round = true;
        // With rounding on and the price above the threshold, the base is rounded when stored:
        // 10.6 gives 11.
        QTest::newRow("rounded 10.6") << round << QVariant(10.6f) << 11.0 << 11.0;
        QTest::newRow("rounded 33.3") << round << QVariant(33.3) << 33.0 << 33.0;
        // 9.5 lies below the threshold, so it is stored unrounded.
        QTest::newRow("rounded below threshold") << round << QVariant(9.5) << 9.5 << 9.5;
        QTest::newRow("typed as text") << Pricing_() << QVariant(QStringLiteral("42.5")) << 42.5 << 42.5;
        // The base price is stored with the two decimals of the file: the cell shows what that
        // base gives, as it will after a reload and on the tablet.
        Pricing_ triple;
        triple.trade = true;
        triple.vat = false;
        triple.markup = 200;
        // Factor 3: 100 / 3 is stored as 33.33, which shows as 99.99.
        QTest::newRow("factor 3: 100 shows 99.99") << triple << QVariant(100.0) << 33.33 << 99.99;
        Pricing_ rounded = triple;
        rounded.round = true;
        rounded.markup = 50;
        // 151 / 1.5 = 100.67 -> base 101 -> 151.5 -> 152: the tablet charges 152.
        QTest::newRow("rounding: shown from the stored base") << rounded << QVariant(151.0) << 101.0 << 152.0;
    }

    void typedPriceBecomesBasePrice()
    {
        QFETCH(Pricing_, pricing);
        QFETCH(QVariant, typed);
        QFETCH(double, stored);
        QFETCH(double, shown);
        // The cell starts with a base of 1, so every row replaces an existing price.
        auto model = oneCell(1);
        QVERIFY(model);
        apply(*model, pricing);
        QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
        QVERIFY(model->setData(model->index(0, 0), typed));
        QCOMPARE(model->storedPrice(0, 0), stored);
        // An accepted edit announces that one cell, once.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex(), model->index(0, 0));
        // The cell shows the price of the stored base, the same as after saving and reloading.
        QCOMPARE(model->data(model->index(0, 0)).toDouble(), shown);
        PriceTableModel reloaded(nullptr, kProduct);
        // Reloading the written base prices must show the same price as the edited cell.
        QVERIFY(reloaded.parsePriceText(model->toCsv(true), QLatin1Char(',')));
        apply(reloaded, pricing);
        QCOMPARE(reloaded.data(reloaded.index(0, 0)).toDouble(), shown);
    }

    void setDataRefusals()
    {
        auto model = oneCell(7);
        QVERIFY(model);
        QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
        // Only the default EditRole is accepted.
        QVERIFY(!model->setData(model->index(0, 0), 5.0, Qt::DisplayRole));
        // Row 1 lies outside the one-cell grid.
        QVERIFY(!model->setData(model->index(1, 0), 5.0));
        QVERIFY(!model->setData(model->index(0, 0), QStringLiteral("abc")));
        // A trade discount of 100% makes every price 0: no base price shows as 5.
        model->setPricing({ true, false, 100, 0, 0, 0 });
        QVERIFY(!model->setData(model->index(0, 0), 5.0));
        QCOMPARE(model->storedPrice(0, 0), 7.0);
        // The refused edits announce nothing; the single signal comes from setPricing.
        QCOMPARE(changed.count(), 1); // the setPricing announcement only
        // A cell outside the grid has a base of 0.
        QCOMPARE(model->basePrice(3, 3), 0.0f);
        // The cell gives no EditRole value, yet its flags still say it is editable.
        QCOMPARE(model->data(model->index(0, 0), Qt::EditRole), QVariant());
        QVERIFY(model->flags(model->index(0, 0)) & Qt::ItemIsEditable);
    }

    void notifications_data()
    {
        // Every pricing setter tells the views: a grid never shows prices of the pricing before.
        QTest::addColumn<int>("setter");
        QTest::addColumn<bool>("announced");
        QTest::newRow("setAdjustments") << 0 << true;
        QTest::newRow("setBandChange") << 1 << true;
        QTest::newRow("setSectionChanges") << 2 << true;
        QTest::newRow("setPricing") << 3 << true;
        QTest::newRow("setTradeMode") << 4 << true;
        QTest::newRow("setApplyVat") << 5 << true;
        QTest::newRow("setDiscount") << 6 << true;
        QTest::newRow("setMarkup") << 7 << true;
        QTest::newRow("setRounding") << 8 << true;
        QTest::newRow("setRoundingThreshold") << 9 << true;
    }

    void notifications()
    {
        QFETCH(int, setter);
        QFETCH(bool, announced);
        PriceTableModel model(nullptr, kProduct);
        new QAbstractItemModelTester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest, &model);
        QVERIFY(model.parsePriceText(QStringLiteral(",1000,1200\n900,10,20\n1000,30,40"), QLatin1Char(',')));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        switch (setter) {
        case 0:
            model.setAdjustments(10, 0, 0);
            break;
        case 1:
            model.setBandChange(10);
            break;
        case 2:
            model.setSectionChanges({ 10, 0, 0 });
            break;
        case 3:
            model.setPricing({ false, false, 0, 0, 10, 0 });
            break;
        case 4:
            model.setTradeMode(true);
            break;
        case 5:
            model.setApplyVat(false);
            break;
        case 6:
            model.setDiscount(5);
            break;
        case 7:
            model.setMarkup(5);
            break;
        case 8:
            model.setRounding(true);
            break;
        case 9:
            model.setRoundingThreshold(1);
            break;
        }
        // Each setter announces once, and the range checked below covers the whole 2 × 2 grid.
        QCOMPARE(changed.count(), announced ? 1 : 0);
        if (announced) {
            QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(0, 0));
            QCOMPARE(changed.at(0).at(1).toModelIndex(), model.index(1, 1));
        }
        // Every cell follows at once.
        if (setter <= 3)
            QCOMPARE(model.data(model.index(0, 0)).toDouble(), 11.0);
    }

    void parsePriceTextAnnouncesHeadingsAndCells()
    {
        PriceTableModel model(nullptr, kProduct);
        new QAbstractItemModelTester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest, &model);
        QSignalSpy headers(&model, &QAbstractItemModel::headerDataChanged);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        // Three widths and two drops.
        QVERIFY(model.parsePriceText(QStringLiteral(",1000,1200,1400\n900,1,2,3\n1000,4,5,6"), QLatin1Char(',')));
        // Parsing resets the model once, then announces both heading ranges and every cell.
        QCOMPARE(reset.count(), 1);
        QCOMPARE(headers.count(), 2);
        // The last heading index of the first announcement is 2, the last width; the second ends
        // at 1, the last drop.
        QCOMPARE(headers.at(0).at(2).toInt(), 2);
        QCOMPARE(headers.at(1).at(2).toInt(), 1);
        QCOMPARE(changed.count(), 1);
        // The cell range ends at the bottom-right cell, (1, 2).
        QCOMPARE(changed.at(0).at(1).toModelIndex(), model.index(1, 2));

        // Empty text is refused and leaves the grid empty.
        QVERIFY(!model.parsePriceText(QString(), QLatin1Char(',')));
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 0);
    }

    void setProductNameEmptiesTheGrid()
    {
        PriceTableModel model(nullptr, kProduct);
        QVERIFY(model.parsePriceText(QStringLiteral(",1000\n900,1"), QLatin1Char(',')));
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.setProductName(QStringLiteral("Vertical"));
        // Changing the product resets the model once, empties the grid and moves the settings file
        // to the new product's folder.
        QCOMPARE(reset.count(), 1);
        QCOMPARE(model.productName(), QStringLiteral("Vertical"));
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 0);
        QVERIFY(model.rowHeadings().isEmpty());
        QVERIFY(model.settingsFile().endsWith(QStringLiteral("/Vertical/Prices/setting.ini")));
    }

    void toCsv()
    {
        PriceTableModel model(nullptr, kProduct);
        QVERIFY(model.parsePriceText(QStringLiteral(",1000,1200\n1000,50,60"), QLatin1Char(',')));
        // toCsv(true) writes base prices with two decimals, whatever pricing is set.
        QCOMPARE(model.toCsv(true), QStringLiteral(",1000,1200\n1000,50.00,60.00\n"));
        model.setPricing({ true, true, 10, 50, 0, 0 });
        QCOMPARE(model.toCsv(true), QStringLiteral(",1000,1200\n1000,50.00,60.00\n"));
        // Shown prices: 50 × 1.62 = 81.00 and 60 × 1.62 = 97.20.
        QCOMPARE(model.toCsv(false), QStringLiteral(",1000,1200\n1000,81.00,97.20\n"));

        // An empty grid writes a heading line that reads back (one blank corner cell).
        PriceTableModel empty;
        // An empty grid writes a single space then a line break; parsing that back gives the same
        // output again.
        QCOMPARE(empty.toCsv(true), QStringLiteral(" \n"));
        PriceTableModel reread;
        QVERIFY(reread.parsePriceText(empty.toCsv(true), QLatin1Char(',')));
        QCOMPARE(reread.toCsv(true), empty.toCsv(true));
    }

    void loadFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<bool>("warning");

        // An empty file fails to load and logs a warning.
        QTest::newRow("empty file") << QByteArray() << false << QStringList() << false;
        // Line breaks alone also fail to load.
        QTest::newRow("line breaks only") << QByteArray("\r\n\n") << false << QStringList() << false;
        // CR LF, CR and LF all end a line, and the blank line is skipped.
        QTest::newRow("CRLF, CR and LF mixed") << QByteArray(",1000,1200\r\n900,1,2\r1000,3,4\n\n1100,5,6") << true
                                               << texts({ "900:1|2", "1000:3|4", "1100:5|6" }) << false;
        // The UTF-8 byte-order mark is dropped before the heading is read.
        QTest::newRow("UTF-8 byte-order mark")
            << QByteArray("\xEF\xBB\xBF,1000\n900,12.5\n") << true << texts({ "900:12.5" }) << false;
        // A non-numeric price loads as 0 and sets a load warning.
        QTest::newRow("letters in price cells")
            << QByteArray(",1000,1200\n900,ten,2\n") << true << texts({ "900:0|2" }) << true;
        // A short row is padded with 0 and a long row cut to the width headings.
        QTest::newRow("short and long rows")
            << QByteArray(",1000,1200\n900,1\n1000,1,2,3\n") << true << texts({ "900:1|0", "1000:1|2" }) << false;
        // A heading line alone loads as a grid without rows.
        QTest::newRow("heading row only") << QByteArray(",1000,1200") << true << QStringList() << false;
        // A UTF-16LE byte-order mark picks that encoding for the rest of the file.
        QTest::newRow("UTF-16 byte-order mark") << (QByteArray("\xFF\xFE")
            + TextEncodings::encode(QStringLiteral(",1000\r\n900,7\r\n"), QByteArrayLiteral("UTF-16LE")))
                                                << true << texts({ "900:7" }) << false;
    }

    void loadFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, loaded);
        QFETCH(QStringList, cells);
        QFETCH(bool, warning);
        const QString path = m_workspace->writeFile(QStringLiteral("Products/Roller/Prices/Band A.csv"), content);
        PriceTableModel model(nullptr, kProduct);
        new QAbstractItemModelTester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest, &model);
        // ignoreMessage fails the case if the message is not logged, so empty content must log
        // this exact warning.
        if (content.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("No data in file: ") + path));
        QCOMPARE(model.loadFile(path), loaded);
        QCOMPARE(cellTexts(model), cells);
        QCOMPARE(!model.loadWarningText().isEmpty(), warning);
        // The path is kept even when loading fails.
        QCOMPARE(model.fileName(), path);
    }

    void loadFailureEmptiesAModelThatHeldATable()
    {
        PriceTableModel model(nullptr, kProduct);
        QVERIFY(model.parsePriceText(QStringLiteral(",1000\n900,1"), QLatin1Char(',')));
        const QString path = m_workspace->productFolder() + QStringLiteral("Roller/Prices/missing.csv");
        // A missing file logs the same warning as an empty one.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("No data in file: ") + path));
        QVERIFY(!model.loadFile(path));
        // The grid that was loaded before is emptied.
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 0);
    }

    void savedBandReloadsToTheSameGridAndBytes()
    {
        // Untidy input: spaces around headings and drops, a CRLF file, a short row, long decimals.
        const QString path = m_workspace->writeFile(QStringLiteral("Products/Roller/Prices/Band A.csv"),
            QByteArray("Drop ,  1000 , 1200,1400\r\n 900 ,10.555,20\r\n1000,30.1,40.125,50\r\n\"1,100\",1,2,3\r\n"));
        PriceTableModel first(nullptr, kProduct);
        first.setPricing({ true, true, 10, 50, 0, 0 }); // adjustments never reach the saved base prices
        QVERIFY(first.loadFile(path));
        const QString saved = m_workspace->productFolder() + QStringLiteral("Roller/Prices/Band B.csv");
        QString error;
        QVERIFY2(first.saveFile(saved, &error), qPrintable(error));
        const QByteArray once = m_workspace->readFile(saved);
        // The corner text and the spaces are dropped, prices get two decimals, the short row is
        // padded with 0.00, and the drop 1,100 is quoted for its comma.
        QCOMPARE(once,
            QByteArray(",1000,1200,1400\n900,10.55,20.00,0.00\n1000,30.10,40.13,50.00\n\"1,100\",1.00,2.00,"
                       "3.00\n"));

        PriceTableModel second(nullptr, kProduct);
        QVERIFY(second.loadFile(saved));
        // The headings must survive the round trip unchanged.
        QCOMPARE(second.columnHeadings(), first.columnHeadings());
        QCOMPARE(second.rowHeadings(), first.rowHeadings());
        for (int r = 0; r < first.rowCount(); ++r)
            for (int c = 0; c < first.columnCount(); ++c)
                QCOMPARE(QString::number(second.storedPrice(r, c), 'f', 2),
                    QString::number(first.storedPrice(r, c), 'f', 2));
        QVERIFY(second.saveFile(saved));
        // Saving the reloaded grid writes the same bytes as the first save.
        QCOMPARE(m_workspace->readFile(saved), once);
    }

    void sections_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("drop");
        QTest::addColumn<int>("section");
        // With the limits this workspace gives, section 1 reaches 2000 × 1600, section 2 reaches
        // 3500 × 2400, and a width or drop beyond either limit moves the cell up a section.
        QTest::newRow("2000 x 1600") << 2000 << 1600 << 1;
        QTest::newRow("2001 x 1000") << 2001 << 1000 << 2;
        QTest::newRow("1000 x 1601") << 1000 << 1601 << 2;
        QTest::newRow("3500 x 2400") << 3500 << 2400 << 2;
        QTest::newRow("3501 x 100") << 3501 << 100 << 3;
        QTest::newRow("2500 x 2401") << 2500 << 2401 << 3;
        QTest::newRow("1000 x 2401") << 1000 << 2401 << 3;
    }

    void sections()
    {
        QFETCH(int, width);
        QFETCH(int, drop);
        QFETCH(int, section);
        auto model = oneCell(100, width, drop);
        QVERIFY(model);
        QCOMPARE(model->section(0, 0), section);
        // The section's change applies; a list too short for the section gives no change.
        model->setSectionChanges({ 10, 20, 30 });
        // Section n takes entry n of the list: 100 + 10 × n.
        QCOMPARE(model->displayedPrice(0, 0), 100.0 + 10.0 * section);
        model->setSectionChanges({ 10 });
        // The one-entry list covers section 1 only, so the other sections show 100.
        QCOMPARE(model->displayedPrice(0, 0), section == 1 ? 110.0 : 100.0);
    }

    void sectionLimitsChangedOnDiskApplyAtTheNextComputation()
    {
        auto model = oneCell(100, 2000, 1600);
        QVERIFY(model);
        model->setSectionChanges({ 0, 50, 100 });
        // The cell, 2000 × 1600, is in section 1, whose change is 0.
        QCOMPARE(model->data(model->index(0, 0)).toDouble(), 100.0);

        // Written by another program: seen without reloading anything.
        {
            // The closing brace destroys the QSettings object, which writes the file before the
            // model reads it.
            QSettings ini(settingsFile(), IniFiles::format());
            ini.setValue(QStringLiteral("section_1/maxWidth"), 1500);
        }
        // A maximum width of 1500 puts the 2000-wide cell in section 2, +50%: 150.
        QCOMPARE(model->data(model->index(0, 0)).toDouble(), 150.0);
        // The written shown prices follow the same new limit.
        QCOMPARE(model->toCsv(false), QStringLiteral(",2000\n1600,150.00\n"));

        // Written through the catalogue settings in this process.
        {
            PriceSettings settings(settingsFile());
            settings.setSectionLimitTexts(
                { QStringLiteral("2000"), QStringLiteral("1600"), QStringLiteral("1800"), QStringLiteral("2400") });
            QVERIFY(settings.sync());
        }
        // A first limit of 2000 brings the cell back to section 1.
        QCOMPARE(model->data(model->index(0, 0)).toDouble(), 100.0);

        // A limit that is not a number counts as 0: the cell leaves section 1.
        {
            PriceSettings settings(settingsFile());
            settings.setSectionLimitTexts(
                { QStringLiteral("abc"), QStringLiteral("1600"), QStringLiteral("3500"), QStringLiteral("2400") });
            QVERIFY(settings.sync());
        }
        // The width limit "abc" counts as 0, so the 2000-wide cell falls into section 2 under its
        // 3500 × 2400 limits.
        QCOMPARE(model->section(0, 0), 2);
        QCOMPARE(model->displayedPrice(0, 0), 150.0);
    }

    void vatRateFollowsTheProcessRate()
    {
        auto model = oneCell(100);
        QVERIFY(model);
        model->setPricing({ true, true, 0, 0, 0, 0 });
        // Trade with VAT only: 100 × 1.2 = 120.
        QCOMPARE(model->data(model->index(0, 0)).toDouble(), 120.0);
        Pricing::setVatRate(17.5);
        // The new rate applies at the next read, without setting the pricing again.
        QCOMPARE(model->data(model->index(0, 0)).toDouble(), 117.5);
    }

    void extrasPriceTablesUseNoProductSections()
    {
        // Extras price tables are shown with the product name followed by "/Extras/Prices".
        m_workspace->writeFile(
            QStringLiteral("Products/Roller/Prices/setting.ini"), QByteArray("[section_1]\nmaxWidth=100\n"));
        PriceTableModel model(nullptr, kProduct + QStringLiteral("/Extras/Prices"));
        QVERIFY(model.parsePriceText(QStringLiteral(",2000\n1600,10"), QLatin1Char(',')));
        // The cell stays in section 1: the extras table does not read the product's section
        // limits.
        QCOMPARE(model.section(0, 0), 1);
    }
};

ULVO_TEST_MAIN(TestPriceTableModel)
#include "tst_pricetablemodel.moc"
