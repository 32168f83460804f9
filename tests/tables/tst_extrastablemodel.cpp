/*
 * Checks ExtrasTableModel's parsing, display, editing, CSV export and change notifications, each
 * case building its own model from CSV text in which every pricing column is followed by the cost
 * column it governs. Display cases set pricing and rounding after parsing and read data() from the
 * cost column; edit cases go through setData and read the stored text back with cellValue. Most
 * models carry a QAbstractItemModelTester, so a model signal that breaks the item-model contract
 * fails the running case. The spans helper sorts the dataChanged ranges a spy caught, so
 * notification checks compare sets of cells, not emission order.
 */
#include "pricing/pricingrule.h"
#include "tables/extrastablemodel.h"
#include "testmain.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <algorithm>
#include <functional>
#include <tuple>

namespace {
// Heading used by most cases: a name column then two pricing/cost pairs, so column 1 holds a
// pricing method, column 2 the cost it governs, and columns 3 and 4 repeat the pair.
const QString groupHeading = QStringLiteral("Extra,Pricing a,Cost a,Pricing b,Cost b");

void attachTester(QAbstractItemModel *model)
{
    // The tester is parented to the model, so Qt deletes it with the model; any contract breach it
    // sees is reported as a QtTest failure of the running case.
    new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::QtTest, model);
}

// Trade mode with a 10% discount, 50% mark-up and VAT (20%): a factor of 1.62.
void setTradeExample(ExtrasTableModel &model)
{
    // Fields in setPricing order, as pricingFieldsAndDefaults shows: trade, applyVat, discount,
    // markup, all-bands change.
    model.setPricing({ true, true, 10, 50, 0 });
}

// One dataChanged range as its top-left and bottom-right cell; operator== lets QCOMPARE check
// whole lists of them.
struct Span
{
    int top;
    int left;
    int bottom;
    int right;
    bool operator==(const Span &o) const
    {
        return top == o.top && left == o.left && bottom == o.bottom && right == o.right;
    }
};

// The announced ranges, in cell order (the order of emission is not part of the contract).
QList<Span> spans(const QSignalSpy &spy)
{
    QList<Span> list;
    for (const QList<QVariant> &args : spy) {
        const QModelIndex a = args.at(0).toModelIndex();
        const QModelIndex b = args.at(1).toModelIndex();
        list.append({ a.row(), a.column(), b.row(), b.column() });
    }
    // Lexicographic order on (top, left, bottom, right), so {1,1,1,1} sorts before {1,2,1,2}
    // whatever order the model emitted them in.
    std::sort(list.begin(), list.end(), [](const Span &x, const Span &y) {
        return std::tie(x.top, x.left, x.bottom, x.right) < std::tie(y.top, y.left, y.bottom, y.right);
    });
    return list;
}
} // namespace

// Registers Span with the meta-type system; the toString specialisation below makes a failing
// QCOMPARE print each span as (top,left)-(bottom,right).
Q_DECLARE_METATYPE(Span)
namespace QTest {
template <> char *toString(const Span &s)
{
    // QTest deletes the returned buffer itself, so the text is copied with qstrdup instead of
    // handing out the temporary QByteArray's data.
    return qstrdup(QByteArray("(" + QByteArray::number(s.top) + "," + QByteArray::number(s.left) + ")-("
        + QByteArray::number(s.bottom) + "," + QByteArray::number(s.right) + ")")
                       .constData());
}
} // namespace QTest

class TestExtrasTableModel : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every case, so each one starts from the 20% VAT rate the expected figures are
    // worked out with.
    void init() { Pricing::setVatRate(20); }

    void displayedCosts_data()
    {
        QTest::addColumn<bool>("trade");
        QTest::addColumn<bool>("round");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QVariant>("shown");

        // 10 × 0.9 × 1.5 × 1.2 = 16.2.
        QTest::newRow("trade example") << true << false << QStringLiteral("Fixed") << QStringLiteral("10")
                                       << QVariant(16.2);
        // 10.5 × 1.62 = 17.01 stays unrounded although rounding is on: costs that go through the
        // factor are not rounded.
        QTest::newRow("adjusted never rounded")
            << true << true << QStringLiteral("Width") << QStringLiteral("10.5") << QVariant(17.01);
        // A Percentage cost skips the trade factor: 5 shows as 5, not 8.1.
        QTest::newRow("percentage as stored")
            << true << false << QStringLiteral("Percentage") << QStringLiteral("5") << QVariant(5.0);
        QTest::newRow("lower-case percentage")
            << true << false << QStringLiteral("percentage") << QStringLiteral("12.5") << QVariant(12.5);
        // "inc width & drop" also skips the factor; with rounding on, 12.5 lies above the default
        // threshold of 10 and shows as 13.
        QTest::newRow("inc width, rounded above the threshold")
            << true << true << QStringLiteral("inc width & drop") << QStringLiteral("12.5") << QVariant(13.0);
        // A value equal to the threshold is left alone, so rounding needs a value strictly above
        // it.
        QTest::newRow("not rounded at the threshold")
            << true << true << QStringLiteral("Percentage") << QStringLiteral("10") << QVariant(10.0);
        // Under the Price Table method the cost cell holds a table name and is shown as text, even
        // when it reads like a number.
        QTest::newRow("price table name") << true << false << QStringLiteral("Price Table") << QStringLiteral("Motor A")
                                          << QVariant(QStringLiteral("Motor A"));
        QTest::newRow("price table name, lower case")
            << true << false << QStringLiteral("price table") << QStringLiteral("12") << QVariant(QStringLiteral("12"));
        // A zero cost shows as an empty cell, just like a missing one.
        QTest::newRow("zero shows empty")
            << true << false << QStringLiteral("Fixed") << QStringLiteral("0") << QVariant(QString());
        QTest::newRow("empty") << true << false << QStringLiteral("Fixed") << QString() << QVariant(QString());
        // Retail mode with no changes: only the two-decimal display applies, 3.333 becoming 3.33.
        QTest::newRow("two decimals") << false << false << QStringLiteral("Fixed") << QStringLiteral("3.333")
                                      << QVariant(3.33);
    }

    void displayedCosts()
    {
        QFETCH(bool, trade);
        QFETCH(bool, round);
        QFETCH(QString, method);
        QFETCH(QString, stored);
        QFETCH(QVariant, shown);

        ExtrasTableModel model;
        attachTester(&model);
        // The row fills the name, the first method and its cost and leaves the second pair empty.
        QVERIFY(model.parseTableText(
            groupHeading + QStringLiteral("\nBracket,") + method + QLatin1Char(',') + stored + QStringLiteral(",,")));
        model.setRounding(round);
        if (trade)
            setTradeExample(model);
        const QVariant value = model.data(model.index(0, 2));
        // Compared as text so numeric and name values are checked the same way; an empty QString
        // expects an empty cell.
        QCOMPARE(value.toString(), shown.toString());
        // Names and methods are shown as stored.
        QCOMPARE(model.data(model.index(0, 0)), QVariant(QStringLiteral("Bracket")));
        QCOMPARE(model.data(model.index(0, 1)), QVariant(method));
        // Cost cells give no EditRole value.
        QVERIFY(!model.data(model.index(0, 2), Qt::EditRole).isValid());
    }

    void retailChange()
    {
        ExtrasTableModel model;
        QVERIFY(model.parseTableText(groupHeading + QStringLiteral("\nBracket,Fixed,100,,")));
        // Retail mode with a 10% all-bands change: 100 shows as 110.
        model.setPricing({ false, true, 10, 50, 10 }); // discount, mark-up and VAT do not apply in retail mode
        QCOMPARE(model.data(model.index(0, 2)).toDouble(), 110.0);
        // The first adjustment replaces the earlier +10% rather than stacking on it: 100 × 0.75 =
        // 75.
        model.setAdjustments(-25, 0, 0);
        QCOMPARE(model.data(model.index(0, 2)).toDouble(), 75.0);
    }

    void typedCosts_data()
    {
        QTest::addColumn<bool>("trade");
        QTest::addColumn<bool>("round");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("shown");

        // Typing a shown price stores the base it came from: 16.20 / 1.62 = 10.
        QTest::newRow("trade example") << true << false << QStringLiteral("Fixed") << QStringLiteral("16.20")
                                       << QVariant(10.0) << QStringLiteral("16.2");
        // 5 / 1.62 ≈ 3.09 is rounded to 3 when stored even though it is under the threshold of 10;
        // the display then shows 3 × 1.62 = 4.86 unrounded.
        QTest::newRow("rounded when stored, without threshold")
            << true << true << QStringLiteral("Fixed") << QStringLiteral("5") << QVariant(3.0)
            << QStringLiteral("4.86");
        QTest::newRow("percentage neither adjusted nor converted")
            << true << false << QStringLiteral("Percentage") << QStringLiteral("5") << QVariant(5.0)
            << QStringLiteral("5");
        // Typing 0 under a factor-adjusted method clears the cell instead of storing 0.
        QTest::newRow("0 empties an adjusted cost")
            << true << false << QStringLiteral("Fixed") << QStringLiteral("0") << QVariant(QString()) << QString();
        QTest::newRow("empty empties") << true << false << QStringLiteral("Percentage") << QString()
                                       << QVariant(QString()) << QString();
        // Double quotes in a table name are stored as two single quotes, and the name is kept as
        // text without conversion.
        QTest::newRow("price table name stored as typed")
            << true << false << QStringLiteral("Price Table") << QStringLiteral("Motor \"B\"")
            << QVariant(QStringLiteral("Motor ''B''")) << QStringLiteral("Motor ''B''");
        // In retail mode with no changes the factor is 1, so 7 is stored and shown as typed.
        QTest::newRow("retail") << false << false << QStringLiteral("Drop") << QStringLiteral("7") << QVariant(7.0)
                                << QStringLiteral("7");
    }

    void typedCosts()
    {
        QFETCH(bool, trade);
        QFETCH(bool, round);
        QFETCH(QString, method);
        QFETCH(QString, typed);
        QFETCH(QVariant, stored);
        QFETCH(QString, shown);

        ExtrasTableModel model;
        attachTester(&model);
        // The cost starts at 99 so every row has to replace an existing value.
        QVERIFY(model.parseTableText(groupHeading + QStringLiteral("\nBracket,") + method + QStringLiteral(",99,,")));
        model.setRounding(round);
        if (trade)
            setTradeExample(model);
        QVERIFY(model.setData(model.index(0, 2), typed));
        const QVariant value = model.cellValue(0, 2);
        // A stored double comes from a division, so it is compared fuzzily but must really be a
        // double; text results are compared exactly.
        if (stored.userType() == QMetaType::Double) {
            QCOMPARE(value.userType(), int(QMetaType::Double));
            QVERIFY2(qFuzzyCompare(value.toDouble(), stored.toDouble()), qPrintable(value.toString()));
        } else {
            QCOMPARE(value, stored);
        }
        QCOMPARE(model.data(model.index(0, 2)).toString(), shown);
    }

    void refusedCosts()
    {
        ExtrasTableModel model;
        QVERIFY(model.parseTableText(groupHeading + QStringLiteral("\nBracket,Fixed,12,,")));
        // Text that is not a number is refused.
        QVERIFY(!model.setData(model.index(0, 2), QStringLiteral("twelve")));
        // Only the default EditRole is accepted for edits.
        QVERIFY(!model.setData(model.index(0, 2), QStringLiteral("5"), Qt::DisplayRole));
        // Column 7 lies outside the five heading columns.
        QVERIFY(!model.setData(model.index(0, 7), QStringLiteral("5")));
        // A 100% discount turns every cost into 0: no base amount shows as the typed one.
        model.setPricing({ true, false, 100, 0, 0 });
        // With a factor of 0, no base gives 5, so the edit is refused and the old cost stays.
        QVERIFY(!model.setData(model.index(0, 2), QStringLiteral("5")));
        QCOMPARE(model.cellValue(0, 2), QVariant(QStringLiteral("12")));
    }

    void namesAreStoredAsStorableText()
    {
        ExtrasTableModel model;
        QVERIFY(model.parseTableText(groupHeading + QStringLiteral("\nBracket,Fixed,12,,")));
        // Quotes become pairs of single quotes and the CR LF becomes one space, so the name can be
        // written as one CSV cell; the comma is kept.
        QVERIFY(model.setData(model.index(0, 0), QStringLiteral("Wall \"L\",\r\nbracket")));
        QCOMPARE(model.cellValue(0, 0), QVariant(QStringLiteral("Wall ''L'', bracket")));
    }

    void toCsv_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("shown");
        // toCsv(true) writes stored costs with two decimals; toCsv(false) writes shown ones: 10 ×
        // 1.62 = 16.20, and the Percentage 12.5 is rounded to 13.00 because rounding is on.
        QTest::newRow("costs with two decimals")
            << groupHeading + QStringLiteral("\nBracket,Fixed,10,Percentage,12.5")
            << groupHeading + QStringLiteral("\nBracket,Fixed,10.00,Percentage,12.50")
            << groupHeading + QStringLiteral("\nBracket,Fixed,16.20,Percentage,13.00");
        // Zero and empty costs are written back as they were, not as 0.00.
        QTest::newRow("empty and zero costs kept as text") << groupHeading + QStringLiteral("\nBracket,Fixed,0,,")
                                                           << groupHeading + QStringLiteral("\nBracket,Fixed,0,,")
                                                           << groupHeading + QStringLiteral("\nBracket,Fixed,0,,");
        // Both spellings of the Price Table method keep their cost column as text, including the
        // numeric name 12.
        QTest::newRow("price table names, even numeric, as text")
            << groupHeading + QStringLiteral("\nMotor,Price Table,12,price table,Motor A")
            << groupHeading + QStringLiteral("\nMotor,Price Table,12,price table,Motor A")
            << groupHeading + QStringLiteral("\nMotor,Price Table,12,price table,Motor A");
        // With a leading Code column, the code 0012 keeps its zeros and the name 10 stays as
        // typed; only the cost is formatted, 1 × 1.62 = 1.62.
        QTest::newRow("codes and names are never numbers")
            << QStringLiteral("Code,Extra,Pricing a,Cost a\n0012,10,Fixed,1")
            << QStringLiteral("Code,Extra,Pricing a,Cost a\n0012,10,Fixed,1.00")
            << QStringLiteral("Code,Extra,Pricing a,Cost a\n0012,10,Fixed,1.62");
        // The quoted name is trimmed, its inner spaces collapsed and re-quoted for its comma; the
        // long row keeps its extra cell, the short row is padded to the five heading columns, and
        // 5 × 1.62 = 8.10.
        QTest::newRow("commas quoted, white space simplified, rows over their own cells")
            << groupHeading + QStringLiteral("\n\" Wall,  bracket \",Fixed,5,,,extra\nShort")
            << groupHeading + QStringLiteral("\n\"Wall, bracket\",Fixed,5.00,,,extra\nShort,,,,")
            << groupHeading + QStringLiteral("\n\"Wall, bracket\",Fixed,8.10,,,extra\nShort,,,,");
        // A heading alone is written back with a line break after it.
        QTest::newRow("no rows") << groupHeading << groupHeading + QLatin1Char('\n')
                                 << groupHeading + QLatin1Char('\n');
    }

    // Every row is checked with rounding on and the trade factor of 1.62.
    void toCsv()
    {
        QFETCH(QString, input);
        QFETCH(QString, base);
        QFETCH(QString, shown);
        ExtrasTableModel model;
        QVERIFY(model.parseTableText(input));
        model.setRounding(true);
        setTradeExample(model);
        QCOMPARE(model.toCsv(true), base);
        QCOMPARE(model.toCsv(false), shown);
    }

    void editedCostsRoundTripThroughTheFile()
    {
        ExtrasTableModel model;
        QVERIFY(model.parseTableText(groupHeading + QStringLiteral("\nBracket,Fixed,,,")));
        setTradeExample(model);
        // Typing 16.20 under the 1.62 factor stores a base of 10.
        QVERIFY(model.setData(model.index(0, 2), QStringLiteral("16.20")));
        ExtrasTableModel reread;
        QVERIFY(reread.parseTableText(model.toCsv(true)));
        setTradeExample(reread);
        // The base is written with two decimals and read back as the text 10.00, which shows as
        // 16.2 again.
        QCOMPARE(reread.cellValue(0, 2), QVariant(QStringLiteral("10.00")));
        QCOMPARE(reread.data(reread.index(0, 2)).toDouble(), 16.2);
    }

    void notifications()
    {
        ExtrasTableModel model;
        attachTester(&model);
        QVERIFY(
            model.parseTableText(groupHeading + QStringLiteral("\nBracket,Fixed,10,Percentage,5\nMotor,Width,3,,")));
        // The spy is created after parsing so only the edits below are caught.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        // A cost cell alone.
        QVERIFY(model.setData(model.index(0, 2), QStringLiteral("12")));
        // Editing a cost announces that cell alone.
        QCOMPARE(spans(changed), (QList<Span> { { 0, 2, 0, 2 } }));

        // A method changes how the cost after it is shown: both cells are announced, also when
        // the method is put back exactly (undo).
        changed.clear();
        QVERIFY(model.setData(model.index(1, 1), QStringLiteral("Percentage")));
        QCOMPARE(spans(changed), (QList<Span> { { 1, 1, 1, 1 }, { 1, 2, 1, 2 } }));
        changed.clear();
        QVERIFY(model.setCellValue(1, 1, QStringLiteral("Width")));
        QCOMPARE(spans(changed), (QList<Span> { { 1, 1, 1, 1 }, { 1, 2, 1, 2 } }));
        changed.clear();
        // restoreCellValue announces the whole row, columns 0 to 4, as one range.
        QVERIFY(model.restoreCellValue(1, 1, QStringLiteral("Percentage")));
        QCOMPARE(spans(changed), (QList<Span> { { 1, 0, 1, 4 } }));

        // Every pricing setter announces the whole table.
        const QList<Span> whole { { 0, 0, 1, 4 } };
        const QList<std::function<void()>> setters {
            [&] { model.setTradeMode(true); },
            [&] { model.setApplyVat(false); },
            [&] { model.setDiscount(5); },
            [&] { model.setMarkup(40); },
            [&] { model.setRounding(true); },
            [&] { model.setRoundingThreshold(2); },
            [&] { model.setAdjustments(5, 10, 20); },
            [&] {
                model.setPricing({ true, true, 10, 50, 0 });
            },
        };
        for (const auto &set : setters) {
            // Cleared before each setter so each one is checked on its own.
            changed.clear();
            set();
            QCOMPARE(spans(changed), whole);
        }
    }

    void pricingFieldsAndDefaults()
    {
        ExtrasTableModel model;
        // A new model starts in retail mode with VAT applied, no changes and no rounding, with a
        // threshold of 10.
        QCOMPARE(model.pricing().trade, false);
        QCOMPARE(model.pricing().allBandsChange, 0.0);
        QCOMPARE(model.pricing().discount, 0.0);
        QCOMPARE(model.pricing().markup, 0.0);
        QCOMPARE(model.pricing().applyVat, true);
        QCOMPARE(model.rounding(), false);
        QCOMPARE(model.roundingThreshold(), 10.0);
        // The sixth value would be a band change; the extras model keeps it at 0.
        model.setPricing({ true, false, 10, 50, 7, 99 });
        QCOMPARE(model.pricing().trade, true);
        QCOMPARE(model.pricing().applyVat, false);
        QCOMPARE(model.pricing().discount, 10.0);
        QCOMPARE(model.pricing().markup, 50.0);
        QCOMPARE(model.pricing().allBandsChange, 7.0);
        QCOMPARE(model.pricing().bandChange, 0.0); // extras have no band change
    }

    void cellKinds()
    {
        ExtrasTableModel model;
        // A leading Code column shifts every column one place to the right.
        QVERIFY(model.parseTableText(
            QStringLiteral("Code,Extra,Pricing a,Cost a,Pricing b,Cost b\nC1,Motor,Price Table,Motor A,Fixed,5")));
        using Kind = ExtrasTableModel::CellKind;
        QCOMPARE(model.cellKind(0, 0), Kind::Text);
        QCOMPARE(model.cellKind(0, 1), Kind::Text);
        QCOMPARE(model.cellKind(0, 2), Kind::Pricing);
        // A cost whose method is Price Table has its own kind, PriceTableCost, unlike a plain
        // Cost.
        QCOMPARE(model.cellKind(0, 3), Kind::PriceTableCost);
        QCOMPARE(model.cellKind(0, 5), Kind::Cost);
        // costColumnOf maps a pricing column to the cost column after it and gives -1 for any
        // column that holds no method.
        QCOMPARE(model.costColumnOf(2), 3);
        QCOMPARE(model.costColumnOf(4), 5);
        QCOMPARE(model.costColumnOf(3), -1);
        QCOMPARE(model.costColumnOf(5), -1);
        // The last entry, an empty string, is a choice of no method.
        QCOMPARE(ExtrasTableModel::pricingTypes(),
            (QStringList { QStringLiteral("Percentage"), QStringLiteral("Price Table"), QStringLiteral("Width"),
                QStringLiteral("Drop"), QStringLiteral("Perimeter"), QStringLiteral("Fixed"), QStringLiteral("Area"),
                QStringLiteral("inc width & drop"), QString() }));
    }

    void costEntry_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("entry");
        QTest::newRow("7") << QStringLiteral("7") << true << QStringLiteral("7");
        // A whole number loses its .00, while a fraction is given two decimals.
        QTest::newRow("12.00 loses .00") << QStringLiteral("12.00") << true << QStringLiteral("12");
        QTest::newRow("12.5 gets two decimals") << QStringLiteral("12.5") << true << QStringLiteral("12.50");
        QTest::newRow("negative") << QStringLiteral("-3.25") << true << QStringLiteral("-3.25");
        // Accepted values run up to 99999.99 either side of zero; 100000 and -100000 are refused.
        QTest::newRow("largest") << QStringLiteral("99999.99") << true << QStringLiteral("99999.99");
        QTest::newRow("0 empties") << QStringLiteral("0") << true << QString();
        // 0.001 shows as nothing at two decimals, so it empties the cell like 0.
        QTest::newRow("too small to show empties") << QStringLiteral("0.001") << true << QString();
        QTest::newRow("empty stays empty") << QString() << true << QString();
        QTest::newRow("100000 dropped") << QStringLiteral("100000") << false << QString();
        QTest::newRow("-100000 dropped") << QStringLiteral("-100000") << false << QString();
        // Only a dot is accepted as the decimal mark.
        QTest::newRow("comma decimal dropped") << QStringLiteral("1,5") << false << QString();
        QTest::newRow("dots dropped") << QStringLiteral("1.2.3") << false << QString();
    }

    void costEntry()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, entry);
        // The sentinel shows that a refused entry leaves the out-parameter untouched.
        QString result = QStringLiteral("unchanged");
        QCOMPARE(ExtrasTableModel::costFromEntry(typed, &result), accepted);
        QCOMPARE(result, accepted ? entry : QStringLiteral("unchanged"));
    }
};

ULVO_TEST_MAIN(TestExtrasTableModel)
#include "tst_extrastablemodel.moc"
