/*
 * Exercises CsvTableModel through its Qt model interface: parsing delimited text as a plain text
 * table or as a price grid of numbers with a heading row and column, editing cells, inserting,
 * copying and removing rows and columns, and pruning empty or unlabelled lines. Nearly every test
 * first fills the model with parseText and attaches a QAbstractItemModelTester, so each signal and
 * index the model produces is checked against Qt's model rules while the test runs. Small helpers
 * flatten cells and headings into string lists, so a whole table compares in one QCOMPARE. Signal
 * spies check which notification each change sends and which indexes it names.
 */
#include "tables/csvtablemodel.h"
#include "testdata.h"
#include "testmain.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace {
using TestData::texts;

// The cells of a model as text, row by row, for compact comparisons.
QStringList cellTexts(const CsvTableModel &model)
{
    QStringList lines;
    // Cells are joined with '|', so empty cells show as nothing between bars: a row holding "1",
    // "" and "" reads "1||". Only columnCount cells are read, so extra cells of a long row never
    // appear here.
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model.columnCount(); ++c)
            cells << model.data(model.index(r, c)).toString();
        lines << cells.join(QLatin1Char('|'));
    }
    return lines;
}

QStringList headings(const CsvTableModel &model, Qt::Orientation orientation)
{
    QStringList texts;
    // Horizontal headings are one per column and vertical ones one per row, read with headerData's
    // default display role; a text table's rows come back as "1", "2" and so on.
    const int count = orientation == Qt::Horizontal ? model.columnCount() : model.rowCount();
    for (int i = 0; i < count; ++i)
        texts << model.headerData(i, orientation).toString();
    return texts;
}

// Gives a test direct access to the rows, to build rows shorter than the headings.
class OpenModel : public CsvTableModel
{
public:
    // Returns the protected row storage by reference; edits made through it send no model signals,
    // so a test may only reshape cells within existing rows.
    QVector<Row> &cells() { return rows; }
};

void attachTester(CsvTableModel *model)
{
    // The tester is parented to the model and is deleted with it; in QtTest mode any broken model
    // rule fails the running test.
    new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::QtTest, model);
}
} // namespace

class TestCsvTableModel : public QObject
{
    Q_OBJECT

private slots:
    // QSignalSpy can only store the Qt::Orientation argument of headerDataChanged once the type is
    // registered, and removeRows reads it back with value<Qt::Orientation>().
    void initTestCase() { qRegisterMetaType<Qt::Orientation>(); }

    void parseModes_data()
    {
        // Each case gives the pasted text, the parse mode as an int, the expected column and row
        // headings, the cells row by row and whether a load warning is expected.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QStringList>("rowHeadings");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<bool>("warning");

        // In a text table the first line gives the column headings and the rows are numbered from
        // 1.
        QTest::newRow("text table") << QStringLiteral("a,b\n1,2") << int(CsvTableModel::TextTable)
                                    << texts({ "a", "b" }) << texts({ "1" }) << texts({ "1|2" }) << false;
        // In a price grid the first column of each row becomes its row heading, so "a" and "1"
        // leave the cells, and the top-left cell is dropped.
        QTest::newRow("price grid") << QStringLiteral("a,b\n1,2") << int(CsvTableModel::PriceGrid) << texts({ "b" })
                                    << texts({ "1" }) << texts({ "2" }) << false;
        // CR, LF and CRLF each end a row and blank lines are skipped, so this text yields exactly
        // two grid rows.
        QTest::newRow("CR, LF and CRLF mixed, blank lines")
            << QStringLiteral(",1000,1200\r\n\r\n1000,1,2\r1200,3,4\n\n") << int(CsvTableModel::PriceGrid)
            << texts({ "1000", "1200" }) << texts({ "1000", "1200" }) << texts({ "1|2", "3|4" }) << false;
        // The byte-order mark is stripped from the first heading, so it reads "Range".
        QTest::newRow("byte-order mark left in pasted text")
            << QStringLiteral("\xFEFFRange,Colour\nX,Y") << int(CsvTableModel::TextTable)
            << texts({ "Range", "Colour" }) << texts({ "1" }) << texts({ "X|Y" }) << false;
        // The one-cell row is padded to the three columns ("1||"); the four-cell row keeps its
        // fourth cell, which cellTexts does not show.
        QTest::newRow("short row padded, long row kept")
            << QStringLiteral("a,b,c\n1\n1,2,3,4") << int(CsvTableModel::TextTable) << texts({ "a", "b", "c" })
            << texts({ "1", "2" }) << texts({ "1||", "1|2|3" }) << false;
        // The heading is trimmed and its inner run of spaces collapsed to one, while the cell
        // keeps " x " as written and the quoted comma stays inside one cell.
        QTest::newRow("quoted comma and white space kept")
            << QStringLiteral(" Range  Name ,b\n\"Blue, Navy\", x ") << int(CsvTableModel::TextTable)
            << texts({ "Range Name", "b" }) << texts({ "1" }) << texts({ "Blue, Navy| x " }) << false;
        // " 900 " is trimmed to "900"; "abc" and the empty cell both read as 0 and this case
        // expects the warning, while 12.5 is kept.
        QTest::newRow("letters and empty cells in a grid")
            << QStringLiteral(",1000,1200,1400\n 900 ,abc,,12.5") << int(CsvTableModel::PriceGrid)
            << texts({ "1000", "1200", "1400" }) << texts({ "900" }) << texts({ "0|0|12.5" }) << true;
        // A missing grid cell is padded with 0 and, unlike unreadable text, sets no warning.
        QTest::newRow("short grid row") << QStringLiteral(",1000,1200\n900,5") << int(CsvTableModel::PriceGrid)
                                        << texts({ "1000", "1200" }) << texts({ "900" }) << texts({ "5|0" }) << false;
    }

    void parseModes()
    {
        QFETCH(QString, text);
        QFETCH(int, mode);
        QFETCH(QStringList, columns);
        QFETCH(QStringList, rowHeadings);
        QFETCH(QStringList, cells);
        QFETCH(bool, warning);

        CsvTableModel model;
        attachTester(&model);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QVERIFY(model.parseText(text, QLatin1Char(','), mode));
        // A successful parse replaces the whole table under a single model reset rather than a
        // series of row or column signals.
        QCOMPARE(reset.count(), 1);
        QCOMPARE(headings(model, Qt::Horizontal), columns);
        QCOMPARE(headings(model, Qt::Vertical), rowHeadings);
        QCOMPARE(cellTexts(model), cells);
        QCOMPARE(!model.loadWarningText().isEmpty(), warning);
        // Price grid cells must hold doubles even when they display as "0"; text table cells stay
        // strings.
        if (mode == CsvTableModel::PriceGrid) {
            for (int r = 0; r < model.rowCount(); ++r)
                for (int c = 0; c < model.columnCount(); ++c)
                    QCOMPARE(model.cellValue(r, c).userType(), int(QMetaType::Double));
        } else {
            QCOMPARE(model.cellValue(0, 0).userType(), int(QMetaType::QString));
        }
    }

    void warningIsSetOnceAndClearedByTheNextParse()
    {
        CsvTableModel model;
        QVERIFY(model.parseText(QStringLiteral(",1,2\n1,x,y"), QLatin1Char(','), CsvTableModel::PriceGrid));
        // The warning is a fixed sentence, not a list of the bad cells.
        QCOMPARE(model.loadWarningText(),
            QStringLiteral("Invalid or not required data in the pasted table will be removed, please check that "
                           "the final table is correct"));
        // A clean parse clears the warning left by the earlier one.
        QVERIFY(model.parseText(QStringLiteral(",1,2\n1,3,4"), QLatin1Char(','), CsvTableModel::PriceGrid));
        QVERIFY(model.loadWarningText().isEmpty());
    }

    void textWithoutHeadingRowLeavesTheModelEmpty_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("mode");
        QTest::newRow("empty text table") << QString() << int(CsvTableModel::TextTable);
        // Once the blank lines are skipped nothing is left, so no heading row is found.
        QTest::newRow("line breaks only") << QStringLiteral("\r\n\n\r") << int(CsvTableModel::TextTable);
        QTest::newRow("empty price grid") << QString() << int(CsvTableModel::PriceGrid);
    }

    void textWithoutHeadingRowLeavesTheModelEmpty()
    {
        QFETCH(QString, text);
        QFETCH(int, mode);
        CsvTableModel model;
        attachTester(&model);
        // The model is filled first, so the failed parse below must clear the earlier table rather
        // than leave it in place.
        QVERIFY(model.parseText(QStringLiteral("a,b\n1,2"), QLatin1Char(','), CsvTableModel::TextTable));
        QVERIFY(!model.parseText(text, QLatin1Char(','), mode));
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 0);
    }

    void otherParseModesDoNothing()
    {
        CsvTableModel model;
        QVERIFY(model.parseText(QStringLiteral("a,b\n1,2"), QLatin1Char(','), CsvTableModel::TextTable));
        // 7 is neither TextTable nor PriceGrid: parseText still returns true but keeps the earlier
        // two-column table.
        QVERIFY(model.parseText(QStringLiteral("x\n1"), QLatin1Char(','), 7));
        QCOMPARE(model.columnCount(), 2);
    }

    void otherSeparator()
    {
        CsvTableModel model;
        // The separator is passed per call; here ';' splits the fields and the comma stays inside
        // the cell.
        QVERIFY(model.parseText(QStringLiteral(";1000;1200\n900;1,5;2"), QLatin1Char(';'), CsvTableModel::PriceGrid));
        QCOMPARE(headings(model, Qt::Horizontal), (texts({ "1000", "1200" })));
        // "1,5" is not a number in the file form: it reads as 0 with the warning.
        QCOMPARE(cellTexts(model), texts({ "0|2" }));
        QVERIFY(!model.loadWarningText().isEmpty());
    }

    void dataAndHeaderRoles()
    {
        CsvTableModel model;
        QVERIFY(model.parseText(QStringLiteral("a,b\n1,2\n3,4,5"), QLatin1Char(','), CsvTableModel::TextTable));
        QCOMPARE(model.data(model.index(0, 1)), QVariant(QStringLiteral("2")));
        // data answers only the display role; EditRole and an invalid index both give an empty
        // QVariant.
        QVERIFY(!model.data(model.index(0, 1), Qt::EditRole).isValid());
        QVERIFY(!model.data(QModelIndex()).isValid());
        QCOMPARE(model.headerData(1, Qt::Horizontal), QVariant(QStringLiteral("b")));
        // There is no third column, so its heading is invalid, and headings answer only the
        // display role.
        QVERIFY(!model.headerData(2, Qt::Horizontal).isValid());
        QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
        // No row headings: rows are numbered from 1.
        QCOMPARE(model.headerData(0, Qt::Vertical), QVariant(1));
        // Vertical numbers are computed from the section as section + 1, even past the last row:
        // section 5 gives 6.
        QCOMPARE(model.headerData(5, Qt::Vertical), QVariant(6));
        // The extra cell of the long row is kept but lies outside the columns.
        QCOMPARE(model.cellValue(1, 2), QVariant(QStringLiteral("5")));
        // Views get no ItemIsEditable flag, although setData below still accepts edits made in
        // code.
        QCOMPARE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable, Qt::ItemFlags());
    }

    void setDataStoresStorableTextAndAnnouncesTheCell_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain") << QVariant(QStringLiteral("Blue")) << QStringLiteral("Blue");
        QTest::newRow("comma kept") << QVariant(QStringLiteral("Blue, Navy")) << QStringLiteral("Blue, Navy");
        // A double quote is stored as two single quotes; every CR, LF or CRLF becomes one space,
        // so "a\r\nb\nc\rd" becomes "a b c d"; a number is stored as its text.
        QTest::newRow("double quote") << QVariant(QStringLiteral("5\" wide")) << QStringLiteral("5'' wide");
        QTest::newRow("line breaks") << QVariant(QStringLiteral("a\r\nb\nc\rd")) << QStringLiteral("a b c d");
        QTest::newRow("number") << QVariant(2400) << QStringLiteral("2400");
    }

    void setDataStoresStorableTextAndAnnouncesTheCell()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, stored);
        CsvTableModel model;
        attachTester(&model);
        QVERIFY(model.parseText(QStringLiteral("a,b\n1,2"), QLatin1Char(','), CsvTableModel::TextTable));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QVERIFY(model.setData(model.index(0, 1), value));
        QCOMPARE(model.cellValue(0, 1), QVariant(stored));
        // One dataChanged whose top-left and bottom-right are both the edited cell.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(0, 1));
        QCOMPARE(changed.at(0).at(1).toModelIndex(), model.index(0, 1));
    }

    void setDataRefusesOtherRolesAndCellsOutsideTheRow()
    {
        CsvTableModel model;
        QVERIFY(model.parseText(QStringLiteral("a,b\n1,2"), QLatin1Char(','), CsvTableModel::TextTable));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // Only the default edit role is accepted, row 3 does not exist, and column 5 lies beyond
        // the row's cells; none of these changes a cell or sends a signal.
        QVERIFY(!model.setData(model.index(0, 0), QStringLiteral("x"), Qt::DisplayRole));
        QVERIFY(!model.setData(model.index(3, 0), QStringLiteral("x")));
        QVERIFY(!model.setCellValue(0, 5, QStringLiteral("x")));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(cellTexts(model), texts({ "1|2" }));
    }

    void restoredValuesAreKeptExactlyAndAnnounceTheirRow()
    {
        CsvTableModel model;
        attachTester(&model);
        QVERIFY(model.parseText(
            QStringLiteral("Extra,Pricing a,Cost a\nBracket,Fixed,5"), QLatin1Char(','), CsvTableModel::TextTable));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // restoreCellValue keeps the double exactly as given instead of turning it into text.
        QVERIFY(model.restoreCellValue(0, 2, 4.1234567));
        QCOMPARE(model.cellValue(0, 2), QVariant(4.1234567));
        QCOMPARE(changed.count(), 1);
        // Unlike setData, a restore announces the whole row, from column 0 to the last column,
        // here 2.
        QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(0, 0));
        QCOMPARE(changed.at(0).at(1).toModelIndex(), model.index(0, 2));
        // The table has only row 0, so restoring into row 1 fails.
        QVERIFY(!model.restoreCellValue(1, 0, QStringLiteral("x")));
    }

    void insertRows()
    {
        CsvTableModel model;
        attachTester(&model);
        QVERIFY(model.parseText(QStringLiteral("a,b\n1,2\n3,4"), QLatin1Char(','), CsvTableModel::TextTable));
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        // Row 3 lies past the two rows; only positions 0 to rowCount are allowed.
        QVERIFY(!model.insertRows(3, 1));
        // Inserting zero rows succeeds but sends no rowsInserted signal.
        QVERIFY(model.insertRows(1, 0));
        QCOMPARE(inserted.count(), 0);
        QVERIFY(model.insertRows(2, 1)); // at the row count: appends
        QVERIFY(model.insertRows(0, 2));
        QCOMPARE(inserted.count(), 2);
        // New rows get one empty cell per column, so each shows as "|".
        QCOMPARE(cellTexts(model), (texts({ "|", "|", "1|2", "3|4", "|" })));
    }

    void priceGridRowsKeepTheirHeadings()
    {
        CsvTableModel model;
        attachTester(&model);
        QVERIFY(model.parseText(QStringLiteral(",1000\n900,1\n1200,2"), QLatin1Char(','), CsvTableModel::PriceGrid));
        // Inserted and appended grid rows get an empty heading and 0.0 cells, not empty text.
        QVERIFY(model.insertRows(1, 1));
        QVERIFY(model.appendRow());
        QCOMPARE(model.rowHeadings(), (texts({ "900", "", "1200", "" })));
        QCOMPARE(model.cellValue(1, 0), QVariant(0.0));
        // Headings are removed with their rows, so the remaining headings stay lined up with the
        // cells.
        QVERIFY(model.removeRows(0, 2));
        QCOMPARE(model.rowHeadings(), (texts({ "1200", "" })));
        QCOMPARE(cellTexts(model), (texts({ "2", "0" })));
    }

    void removeRows()
    {
        CsvTableModel model;
        attachTester(&model);
        QVERIFY(model.parseText(QStringLiteral("a\n1\n2\n3"), QLatin1Char(','), CsvTableModel::TextTable));
        QSignalSpy header(&model, &QAbstractItemModel::headerDataChanged);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        // Start 3 equals the row count, so there is nothing to remove.
        QVERIFY(!model.removeRows(3, 1));
        QVERIFY(model.removeRows(1, 0));
        QCOMPARE(removed.count(), 0);
        QCOMPARE(header.count(), 1); // still announced
        QCOMPARE(header.at(0).at(0).value<Qt::Orientation>(), Qt::Vertical);
        // Removing 5 rows from row 1 is cut to the 2 rows that exist and sends one rowsRemoved.
        QVERIFY(model.removeRows(1, 5)); // as many as there are
        QCOMPARE(removed.count(), 1);
        QCOMPARE(cellTexts(model), texts({ "1" }));
    }

    void appendAndCopyRows()
    {
        CsvTableModel model;
        attachTester(&model);
        QVERIFY(model.parseText(QStringLiteral("a,b\n1,2"), QLatin1Char(','), CsvTableModel::TextTable));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QVERIFY(model.appendRow());
        // appendRow reports the new row through dataChanged, ending at its last column (1, 1).
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(1).toModelIndex(), model.index(1, 1));
        // copyRow overwrites the second row's cells with the first's and announces from column 0
        // of the target.
        QVERIFY(model.copyRow(0, 1));
        QCOMPARE(cellTexts(model), (texts({ "1|2", "1|2" })));
        QCOMPARE(changed.last().at(0).toModelIndex(), model.index(1, 0));
        // Row 2 does not exist and -1 is not a row, so both copies are refused.
        QVERIFY(!model.copyRow(0, 2));
        QVERIFY(!model.copyRow(-1, 0));

        // A duplicate stands above its original.
        QVERIFY(model.setData(model.index(1, 0), QStringLiteral("x")));
        QVERIFY(model.duplicateRow(1));
        QCOMPARE(cellTexts(model), (texts({ "1|2", "x|2", "x|2" })));
        // With three rows, 3 is out of range.
        QVERIFY(!model.duplicateRow(3));
    }

    void removeColumnSkipsShortRows()
    {
        OpenModel model;
        attachTester(&model);
        QVERIFY(
            model.parseText(QStringLiteral("a,b,c\n1,2,3\n4,5,6\n7,8,9"), QLatin1Char(','), CsvTableModel::TextTable));
        model.cells()[1].resize(1); // a row holding only its first cell
        // Columns are 0 to 2, so column 3 cannot be removed.
        QVERIFY(!model.removeColumn(3));
        QSignalSpy header(&model, &QAbstractItemModel::headerDataChanged);
        // Every row that holds the cell loses it, also those after the short row.
        QVERIFY(model.removeColumn(1));
        QCOMPARE(model.columnHeadings(), (texts({ "a", "c" })));
        // The short row keeps its only cell and is padded for display, so it reads "4|".
        QCOMPARE(cellTexts(model), (texts({ "1|3", "4|", "7|9" })));
        QCOMPARE(header.count(), 1);
        // The third headerDataChanged argument is the last section, here the removed column 1.
        QCOMPARE(header.at(0).at(2).toInt(), 1);
    }

    void removeEmptyRowsAndColumns()
    {
        CsvTableModel model;
        attachTester(&model);
        // The last row is all zeros and the second column is all zeros; text counts as 0.
        QVERIFY(model.parseText(QStringLiteral(",1000,1200,1400\n900,1,0,2\n1000,abc,,3\n1100,0,0,0"), QLatin1Char(','),
            CsvTableModel::PriceGrid));
        // Column 1200 holds 0, 0 (empty) and 0, and row 1100 holds only zeros, so both go; "abc"
        // counts as 0, but row 1000 keeps its 3.
        model.removeEmptyRowsAndColumns();
        QCOMPARE(model.columnHeadings(), (texts({ "1000", "1400" })));
        QCOMPARE(model.rowHeadings(), (texts({ "900", "1000" })));
        QCOMPARE(cellTexts(model), (texts({ "1|2", "0|3" })));

        CsvTableModel text;
        QVERIFY(text.parseText(QStringLiteral("a,b\nx,y\n1,z"), QLatin1Char(','), CsvTableModel::TextTable));
        // Row "x,y" and column b (y, z) are all text and so all zero, leaving only the "1" cell.
        text.removeEmptyRowsAndColumns();
        QCOMPARE(cellTexts(text), texts({ "1" }));
    }

    void removeUnlabelledRowsAndColumns()
    {
        CsvTableModel model;
        attachTester(&model);
        QVERIFY(model.parseText(QStringLiteral(",1000, , ,1400\n900,1,2,3,4\n ,5,6,7,8\n,9,9,9,9\n1100,1,1,1,1"),
            QLatin1Char(','), CsvTableModel::PriceGrid));
        // Headings that are empty or hold only spaces count as unlabelled: columns two and three
        // and rows three and four are removed with their cells.
        model.removeUnlabelledRowsAndColumns();
        QCOMPARE(model.columnHeadings(), (texts({ "1000", "1400" })));
        QCOMPARE(model.rowHeadings(), (texts({ "900", "1100" })));
        QCOMPARE(cellTexts(model), (texts({ "1|4", "1|1" })));
    }

    void structureRevisionChangesWithRowsAndColumnsOnly()
    {
        CsvTableModel model;
        QVERIFY(model.parseText(QStringLiteral("a,b\n1,2"), QLatin1Char(','), CsvTableModel::TextTable));
        // A revision is a number that changes only when rows or columns change; a cell edit leaves
        // it as it was.
        quint64 revision = model.structureRevision();
        QVERIFY(model.setData(model.index(0, 0), QStringLiteral("x")));
        QCOMPARE(model.structureRevision(), revision);
        // A step passes only if the operation succeeded and moved the revision; the lambda then
        // records the new value, so each step is measured from the one before.
        const auto changes = [&model, &revision](bool done) {
            const bool changed = done && model.structureRevision() != revision;
            revision = model.structureRevision();
            return changed;
        };
        QVERIFY(changes(model.appendRow()));
        QVERIFY(changes(model.insertRows(0, 1)));
        QVERIFY(changes(model.removeRows(0, 1)));
        QVERIFY(changes(model.removeColumn(1)));
        QVERIFY(changes(model.parseText(QStringLiteral("a\n1"), QLatin1Char(','), CsvTableModel::TextTable)));
        // Another model never hands out a revision this one had.
        CsvTableModel other;
        // Even a new, empty model gets a revision different from this model's current one.
        QVERIFY(other.structureRevision() != model.structureRevision());
    }

    void baseVersionsOfTheTableOperationsDoNothing()
    {
        CsvTableModel model;
        QVERIFY(model.parseText(QStringLiteral("a\n1"), QLatin1Char(','), CsvTableModel::TextTable));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // These setters have no effect on the base model: no cell changes and no dataChanged
        // signal.
        model.setPricing({ true, true, 10, 50, 5, 5 });
        model.setAdjustments(1, 2, 3);
        model.setProductName(QStringLiteral("Roller"));
        // The base model writes no CSV and loads no file, so only parseText fills it.
        QVERIFY(model.toCsv(true).isEmpty());
        QVERIFY(!model.loadFile(QStringLiteral("/nonexistent.csv")));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(model.rowCount(), 1);
    }
};

// The moc include below is needed because the test class, declared with Q_OBJECT, lives in this
// .cpp file.
ULVO_TEST_MAIN(TestCsvTableModel)
#include "tst_csvtablemodel.moc"
