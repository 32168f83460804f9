// The rules that turn clipboard text into tables and tables into clipboard text.
#include "storage/csvfile.h"
#include "tables/clipboardtext.h"
#include "testdata.h"
#include "testmain.h"

#include <QMimeData>

#include <memory>

using ClipboardText::Table;
// Both types are registered so they can serve as QTest data columns, Table in readTable_data and
// Kind in extrasGroup_data.
Q_DECLARE_METATYPE(ClipboardText::Table)
Q_DECLARE_METATYPE(ClipboardText::ExtrasPaste::Kind)

namespace {
// Puts a line feed after every line, including the last. For example, tsv({"a\tb", "c"}) gives
// "a\tb\nc\n".
QString tsv(std::initializer_list<const char *> lines)
{
    QString text;
    for (const char *line : lines)
        text += QString::fromUtf8(line) + QLatin1Char('\n');
    return text;
}

// A table written with plain strings.
Table rows(std::initializer_list<std::initializer_list<const char *>> cells)
{
    // Each inner list becomes one row, and rows may differ in length. For example,
    // rows({{"a","b"},{"c"}}) gives two rows, of two cells and of one cell.
    Table table;
    for (const auto &row : cells) {
        QStringList line;
        for (const char *cell : row)
            line << QString::fromUtf8(cell);
        table << line;
    }
    return table;
}

// Shorthand for UTF-8 literals that are joined to a QString header in the expected texts.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// Reads a file below tests/tables/fixtures as UTF-8 text. A missing file fails the running test.
QString fixture(const QString &name)
{
    return TestData::fixture(QStringLiteral("tables/fixtures/") + name);
}
} // namespace

// Data-driven tests of the ClipboardText functions. Each *_data slot lists rows of input and
// expected output, and the slot of the same name fetches each row and compares.
class TestClipboardText : public QObject
{
    Q_OBJECT

private slots:
    void cleanGridCell_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("cleaned");
        // Sizes.
        QTest::newRow("mm") << "1000mm"
                            << "1000";
        QTest::newRow("MM with space") << "1200 MM"
                                       << "1200";
        // A centimetre size is multiplied by ten, so 120cm gives 1200 and 12.5cm gives 125. A
        // heading that only names the unit holds no number and cleans to an empty cell.
        QTest::newRow("cm") << "120cm"
                            << "1200";
        QTest::newRow("cm with space") << "120 cm"
                                       << "1200";
        QTest::newRow("decimal cm") << "12.5cm"
                                    << "125";
        QTest::newRow("cm label") << "Width (cm)"
                                  << "";
        QTest::newRow("width mm label") << "Width (mm)"
                                        << "";
        // A word before the number is dropped, and a range keeps its upper end whatever the dash
        // or spacing. For example, 1001-1200mm gives 1200 and 1501–2000 gives 2000.
        QTest::newRow("drop word") << "Drop 1500"
                                   << "1500";
        QTest::newRow("range") << "1001-1200"
                               << "1200";
        QTest::newRow("range with mm") << "1001-1200mm"
                                       << "1200";
        QTest::newRow("range spaced") << "1001 - 1500"
                                      << "1500";
        QTest::newRow("range en dash") << QStringLiteral("1501\u20132000") << "2000";
        // An inch conversion after the millimetres is dropped and the millimetre value kept. This
        // holds after a slash, a space or in brackets, and for whole, decimal, fractional or
        // ranged inches with straight, typographic or double-prime marks. An inch value on its own
        // cleans to nothing.
        QTest::newRow("slash decimal inches") << "1200 / 47.24\""
                                              << "1200";
        QTest::newRow("slash decimal inches no space") << "1200mm/47.24\""
                                                       << "1200";
        QTest::newRow("typographic inches") << QStringLiteral("1200mm / 47.24\u201d") << "1200";
        QTest::newRow("double prime") << QStringLiteral("1200mm / 47.24\u2033") << "1200";
        QTest::newRow("bare decimal inches") << "1200mm 47.24\""
                                             << "1200";
        QTest::newRow("bracketed decimal inches") << "1400mm (55.12\")"
                                                  << "1400";
        QTest::newRow("bracketed whole inches") << "1200 (47\")"
                                                << "1200";
        QTest::newRow("bracketed inch range") << "1001-1200mm (39-47\")"
                                              << "1200";
        QTest::newRow("slash whole inches") << "1600mm / 63\""
                                            << "1600";
        QTest::newRow("slash fraction inches") << "1800mm / 70 7/8\""
                                               << "1800";
        QTest::newRow("whole inches") << "47\""
                                      << "";
        // A trailing fraction is dropped: "1200 1/2" gives 1200.
        QTest::newRow("fraction") << "1200 1/2"
                                  << "1200";
        // Prices.
        QTest::newRow("pounds") << QStringLiteral("\u00a345.00") << "45.00";
        // Prices lose the pound sign, any space after it and the thousands separators. A decimal
        // comma is not converted, and text such as POA passes unchanged for a later check to
        // reject.
        QTest::newRow("thousands") << QStringLiteral("\u00a31,234.50") << "1234.50";
        QTest::newRow("millions") << QStringLiteral("\u00a31,234,567.00") << "1234567.00";
        QTest::newRow("pound and space") << QStringLiteral("\u00a3 45") << "45";
        QTest::newRow("decimal comma stays invalid") << "45,50"
                                                     << "45,50";
        QTest::newRow("poa") << "POA"
                             << "POA";
        QTest::newRow("plain") << "1000"
                               << "1000";
    }

    void cleanGridCell()
    {
        QFETCH(QString, cell);
        QFETCH(QString, cleaned);
        QCOMPARE(ClipboardText::cleanGridCell(cell), cleaned);
    }

    void readTable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Table>("table");
        QTest::newRow("tabs, LF") << "\t1000\t1200\n1000\t45\t50\n"
                                  << rows({ { "", "1000", "1200" }, { "1000", "45", "50" } });
        // Line ends may be LF, CRLF or a lone CR, and a last line without an end still makes a
        // row.
        QTest::newRow("CRLF, no last line end") << "a\tb\r\nc\td" << rows({ { "a", "b" }, { "c", "d" } });
        QTest::newRow("CR") << "a\tb\rc\td\r" << rows({ { "a", "b" }, { "c", "d" } });
        // A cell that opens with a quote may hold line breaks and tabs. A doubled quote inside it
        // stands for one quote mark.
        QTest::newRow("quoted cells") << "\"Width\n(mm)\"\t\"47\"\"\"\t\"a\tb\"\n"
                                      << rows({ { "Width\n(mm)", "47\"", "a\tb" } });
        // A quote mark inside a cell is kept as text. So are one never closed and one closed
        // before more text; none of them opens a quoted section.
        QTest::newRow("quote inside a cell is kept") << "1200 / 47\"\t5\n" << rows({ { "1200 / 47\"", "5" } });
        QTest::newRow("unclosed quote read as it stands") << "\"abc\t5\n" << rows({ { "\"abc", "5" } });
        QTest::newRow("quote not closing the cell") << "\"12\" wide\t5\n" << rows({ { "\"12\" wide", "5" } });
        // Rows holding only tabs or spaces are dropped, and columns empty in every row are cut
        // from the end. Row c keeps one empty cell, matching the two columns of row a.
        QTest::newRow("blank rows and trailing columns") << "a\tb\t\t\n\t\t\t\n\t \t\t\nc\t\t\t\n"
                                                         << rows({ { "a", "b" }, { "c", "" } });
        // Text without tabs is split on runs of spaces. A trailing space adds no cell, and rows
        // keep their own lengths.
        QTest::newRow("single spaces") << "1000 1200\n1500  45 50 \n"
                                       << rows({ { "1000", "1200" }, { "1500", "45", "50" } });
        // A leading space yields an empty first cell, the corner of a price grid.
        QTest::newRow("leading space is an empty corner")
            << " 1000 1200\n1500 45 50" << rows({ { "", "1000", "1200" }, { "1500", "45", "50" } });
        // No-break spaces separate cells just as ordinary spaces do.
        QTest::newRow("no-break spaces") << QStringLiteral("a\u00a0\u00a0b") << rows({ { "a", "b" } });
        // Text with commas but no tabs is read as CSV. A quoted cell keeps its comma, and the
        // spaces after a comma are dropped.
        QTest::newRow("commas") << "Bracket, 5\n\"Blue, Navy\",6"
                                << rows({ { "Bracket", "5" }, { "Blue, Navy", "6" } });
        // Within a comma-separated cell a run of spaces becomes one space.
        QTest::newRow("commas with spaces collapse") << "Motor   A,  120" << rows({ { "Motor A", "120" } });
        // A byte-order mark at the start is dropped before reading.
        QTest::newRow("byte-order mark") << QStringLiteral("\ufeffa\tb") << rows({ { "a", "b" } });
    }

    void readTable()
    {
        QFETCH(QString, text);
        QFETCH(Table, table);
        QCOMPARE(ClipboardText::readTable(text), table);
    }

    void copiedTableReadsBackCellForCell_data()
    {
        QTest::addColumn<QString>("csv");
        QTest::addColumn<QString>("clipboard");
        // Each row gives CSV text and the tab text it is to copy as. A cell with a comma loses its
        // CSV quotes, while a cell with a tab is quoted so the tab does not split it.
        QTest::newRow("price grid") << ",1000,1200\n1000,50.00,60.00\n"
                                    << "\t1000\t1200\n1000\t50.00\t60.00\n";
        QTest::newRow("cell with a comma") << "Range,Colour\nCarnival,\"Blue, Navy\""
                                           << "Range\tColour\nCarnival\tBlue, Navy\n";
        QTest::newRow("cell with a tab") << "A,B\nx\ty,z"
                                         << "A\tB\n\"x\ty\"\tz\n";
        // Empty CSV copies as empty text.
        QTest::newRow("empty table") << ""
                                     << "";
    }

    void copiedTableReadsBackCellForCell()
    {
        QFETCH(QString, csv);
        QFETCH(QString, clipboard);
        // tabText turns the CSV into tab-separated text, with a line feed after every row.
        const QString text = ClipboardText::tabText(csv);
        QCOMPARE(text, clipboard);
        // The expected cells are the CSV's header row followed by its rows, so reading the copied
        // text back must give the same cells.
        Table cells;
        // For empty CSV nothing is added, and empty text must read as an empty table.
        if (!csv.isEmpty()) {
            const CsvFile file = CsvFile::fromText(csv);
            cells << file.headers();
            for (const QStringList &row : file.rows())
                cells << row;
        }
        QCOMPARE(ClipboardText::readTable(text), cells);

        // The unique_ptr owns the object mimeData returned. That object must carry the same text
        // both as plain text and under the "Csv" format.
        const std::unique_ptr<QMimeData> data(ClipboardText::mimeData(text));
        QCOMPARE(data->text(), text);
        QCOMPARE(QString::fromUtf8(data->data(QStringLiteral("Csv"))), text);
    }

    void holdsTable_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("holds");
        // Data under the "Csv" format counts as a table even with no text. Plain text counts only
        // when some line holds more than one non-empty cell, split by tabs, spaces or commas.
        QTest::newRow("Csv format") << "Csv"
                                    << "" << true;
        QTest::newRow("tabs") << ""
                              << "a\tb" << true;
        QTest::newRow("spaces") << ""
                                << "1000 1200\n1500 45 50" << true;
        QTest::newRow("commas") << ""
                                << "Bracket,5" << true;
        QTest::newRow("one word") << ""
                                  << "hello" << false;
        QTest::newRow("one cell per line") << ""
                                           << "a\nb\n"
                                           << false;
        QTest::newRow("trailing tab only") << ""
                                           << "a\t\n"
                                           << false;
        QTest::newRow("nothing") << ""
                                 << "" << false;
    }

    void holdsTable()
    {
        QFETCH(QString, format);
        QFETCH(QString, text);
        QFETCH(bool, holds);
        QMimeData data;
        // Only the presence of the Csv payload matters here, since the expected answer depends on
        // the format alone.
        if (!format.isEmpty())
            data.setData(format, "\t1000\n");
        if (!text.isEmpty())
            data.setText(text);
        QCOMPARE(ClipboardText::holdsTable(&data), holds);
        // A null mime data pointer is expected to give false rather than fail.
        QVERIFY(!ClipboardText::holdsTable(nullptr));
    }

    void clipboardTextFallsBackToCsvContent()
    {
        // With no plain text, the Csv payload is decoded from UTF-8 and returned with its pound
        // sign intact. Once plain text is set, that text is returned instead.
        QMimeData data;
        data.setData(QStringLiteral("Csv"), QStringLiteral("\t1000\n\u00a3\t5\n").toUtf8());
        QCOMPARE(ClipboardText::text(&data), QStringLiteral("\t1000\n\u00a3\t5\n"));
        data.setText(QStringLiteral("plain"));
        QCOMPARE(ClipboardText::text(&data), QStringLiteral("plain"));
    }

    void priceGrid_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("csv");
        QTest::addColumn<bool>("hasPrices");
        QTest::addColumn<bool>("droppedData");
        // The first row holds the widths and the first column the drops, each cleaned as in
        // cleanGridCell. The result is CSV with an empty corner cell and a line feed after every
        // row.
        QTest::newRow("mm sizes") << tsv({ "\t1000mm\t1200mm", "1500mm\t45\t50" }) << ",1000,1200\n1500,45,50\n"
                                  << true << false;
        QTest::newRow("cm, range, inches, pounds")
            << tsv({ "\t120cm\t1001-1200\t\"1400 / 55.12\"\"\"", "1000\t\u00a31,234.50\t\u00a35\t6" })
            << ",1200,1200,1400\n1000,1234.50,5,6\n"
            << true << false;
        // A column empty from top to bottom is removed without setting droppedData.
        QTest::newRow("blank separator column, silently")
            << tsv({ "\t1000\t\t1200", "1000\t45\t\t50" }) << ",1000,1200\n1000,45,50\n"
            << true << false;
        // A row or column headed Total is left out, and leaving it out sets droppedData.
        QTest::newRow("totals row and column are not prices")
            << tsv({ "\t1000\t1200\tTotal", "1000\t45\t50\t95", "1200\t47\t52\t99", "Total\t92\t102\t194" })
            << ",1000,1200\n1000,45,50\n1200,47,52\n"
            << true << true;
        // In space-separated text the first row is one cell shorter than the rest, so an empty
        // corner cell is put in front of it.
        QTest::newRow("no corner cell in plain text") << "1000 1200\n1000 45 50\n1200 47 52"
                                                      << ",1000,1200\n1000,45,50\n1200,47,52\n"
                                                      << true << false;
        // Headings that are not sizes are kept as they stand.
        QTest::newRow("square metre table keeps its headings")
            << tsv({ "\tPrice/Sq metre\tMin Price", "Price\t20.00\t15.00" })
            << ",Price/Sq metre,Min Price\nPrice,20.00,15.00\n"
            << true << false;
        // POA stays in the CSV for the model to report, and it does not count as dropped data.
        QTest::newRow("invalid price kept for the model to report")
            << tsv({ "\t1000\t1200", "1000\tPOA\t50" }) << ",1000,1200\n1000,POA,50\n"
            << true << false;
        // A price that cleans to nothing, such as the lone fraction 1/2, leaves an empty cell and
        // sets droppedData.
        QTest::newRow("price cleaned to nothing")
            << tsv({ "\t1000\t1200", "1000\t1/2\t50" }) << ",1000,1200\n1000,,50\n"
            << true << true;
        // Cells with no width heading above them are cut. Here 99 is dropped and sets droppedData.
        QTest::newRow("cells beyond the widths")
            << tsv({ "\t1000", "1000\t45\t99", "1200\t47" }) << ",1000\n1000,45\n1200,47\n"
            << true << true;
        // A grid whose only prices are 0 and an empty cell reports no prices.
        QTest::newRow("no prices") << tsv({ "\t1000\t1200", "1000\t0\t" }) << ",1000,1200\n1000,0,\n" << false << false;
        // A single word makes no grid; its CSV is one empty line.
        QTest::newRow("one word") << "hello"
                                  << "\n"
                                  << false << false;
    }

    void priceGrid()
    {
        QFETCH(QString, text);
        QFETCH(QString, csv);
        QFETCH(bool, hasPrices);
        QFETCH(bool, droppedData);
        const ClipboardText::PriceGridPaste grid = ClipboardText::priceGrid(ClipboardText::readTable(text));
        QCOMPARE(grid.csv, csv);
        QCOMPARE(grid.hasPrices, hasPrices);
        QCOMPARE(grid.droppedData, droppedData);
    }

    // Two headings that clean to the same size would price one size twice: the paste says so.
    void repeatedSizesAreReported()
    {
        // 120cm and 1001-1200 both clean to width 1200, and 1000 and 1000mm both clean to drop
        // 1000. Each repeated size is listed once, and sizes that occur once are not listed.
        const ClipboardText::PriceGridPaste grid = ClipboardText::priceGrid(ClipboardText::readTable(
            tsv({ "\t120cm\t1001-1200\t1400", "1000\t5\t6\t7", "1000mm\t5\t6\t7", "1200\t5\t6\t7" })));
        QCOMPARE(grid.repeatedWidths, QStringList { QStringLiteral("1200") });
        QCOMPARE(grid.repeatedDrops, QStringList { QStringLiteral("1000") });
        const QString warning = ClipboardText::repeatedSizesWarning(grid);
        QVERIFY2(warning.contains(QStringLiteral("width 1200")) && warning.contains(QStringLiteral("drop 1000")),
            qPrintable(warning));
        // A grid with distinct sizes gives an empty warning.
        const ClipboardText::PriceGridPaste plain
            = ClipboardText::priceGrid(ClipboardText::readTable(tsv({ "\t1000\t1200", "1000\t5\t6" })));
        QVERIFY(ClipboardText::repeatedSizesWarning(plain).isEmpty());
    }

    void textTableKeepsCellsWhole()
    {
        // textTable writes the cells back as CSV and quotes the cell that holds a comma. The
        // expected text has no line end after its last row.
        const Table table = ClipboardText::readTable(fixture(QStringLiteral("ranges_fabrics.tsv")));
        QCOMPARE(ClipboardText::textTable(table),
            QStringLiteral("Range,Colour,Band,Max Width,Max Drop,Pattern Direction\n"
                           "Carnival,\"Blue, Navy\",A,2400,2500,V\n"
                           "Carnival,Red,A,2400,2500,V\n"
                           "Palermo Blackout,Ivory,B,3000,3000,\n"
                           "Palermo Blackout,Slate ''Grey'',C,3000,2700,H"));
    }

    void extrasGroup_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("edi");
        QTest::addColumn<ClipboardText::ExtrasPaste::Kind>("kind");
        QTest::addColumn<QString>("result"); // the new text, or the refusal's title and text
        QTest::addColumn<bool>("droppedData");
        using Kind = ClipboardText::ExtrasPaste::Kind;
        // Every successful result starts with this header. With codes on (the edi flag), a Code
        // column comes first.
        const QString header = QStringLiteral("Extra,Pricing a,Cost a,Pricing b,Cost b");
        const QString codeHeader = QStringLiteral("Code,") + header;
        // Two columns are read as name and price: the name's spaces are collapsed and trimmed, and
        // the price is cleaned. Each row becomes a Fixed extra with the other columns empty.
        QTest::newRow("name and price") << tsv({ "Bracket\t\u00a35", "Chain  Tidy \t\u00a31,250.00" }) << false
                                        << Kind::PriceList
                                        << header + u("\nBracket,Fixed,5,,\nChain Tidy,Fixed,1250.00,,") << false;
        QTest::newRow("name and price from plain text")
            << "Bracket, 5" << false << Kind::PriceList << header + u("\nBracket,Fixed,5,,") << false;
        QTest::newRow("name with a comma stays whole") << tsv({ "Motor, left hand\t145" }) << false << Kind::PriceList
                                                       << header + u("\n\"Motor, left hand\",Fixed,145,,") << false;
        // Only the first row's price decides the kind. A later price that is not a number is
        // emptied and sets droppedData.
        QTest::newRow("later price not a number is emptied")
            << tsv({ "Bracket\t5", "Motor\tPOA" }) << false << Kind::PriceList
            << header + u("\nBracket,Fixed,5,,\nMotor,Fixed,,,") << true;
        // With codes on, three columns are read as code, name and price.
        QTest::newRow("codes, name and price") << tsv({ "BR1\tBracket\t\u00a35" }) << true << Kind::PriceList
                                               << codeHeader + u("\nBR1,Bracket,Fixed,5,,") << false;
        // A first price that is not a number refuses the paste, so a header row such as Extra and
        // Price cannot pass as an extra.
        QTest::newRow("first price not a number")
            << tsv({ "Extra\tPrice", "Bracket\t5" }) << false << Kind::Refused
            << "Ulvo|The data is not in the correct format.\n\nTry copying an Extras table from Ulvo Setup into "
               "excel or similar for the correct column names."
            << false;
        // With codes on, two columns are refused with the column titles message, and so is a
        // single column without codes.
        QTest::newRow("two columns with codes") << tsv({ "Bracket\t5" }) << true << Kind::Refused
                                                << "Error|The data does not have the correct column titles" << false;
        QTest::newRow("one column") << tsv({ "Bracket", "Motor" }) << false << Kind::Refused
                                    << "Error|The data does not have the correct column titles" << false;
        // A first row matching the header, compared without regard to case or surrounding spaces,
        // makes a full table taken column for column. Costs are cleaned like prices.
        QTest::newRow("full table, any case")
            << tsv({ " extra \tPRICING A\tCost a\tPricing b\tCost b", "Bracket\tFixed\t\u00a31,005.00\t\t",
                   "Blind\tPrice Table\tBand A\tPercentage\t10" })
            << false << Kind::FullTable
            << header + u("\nBracket,Fixed,1005.00,,\nBlind,Price Table,Band A,Percentage,10") << false;
        // A full table with a Code column keeps it even with codes off. The cost "free" is not a
        // number, so it is emptied and droppedData is set.
        QTest::newRow("full table with codes while codes are off")
            << tsv({ "Code\tExtra\tPricing a\tCost a\tPricing b\tCost b", "B1\tBracket\tFixed\tfree\t\t" }) << false
            << Kind::FullTable << codeHeader + u("\nB1,Bracket,Fixed,,,") << true;
        // A grid whose widths are not whole numbers, or that has no named row of prices, is
        // refused with the price table message.
        QTest::newRow("grid with widths not whole numbers")
            << tsv({ "\t1000.5\t1200", "Motor A\t10\t20" }) << false << Kind::Refused
            << "Ulvo|The clipboard data for creating an extras price table is not in the correct format.\n\n"
            << false;
        QTest::newRow("grid without named rows")
            << tsv({ "\t1000\t1200" }) << false << Kind::Refused
            << "Ulvo|The clipboard data for creating an extras price table is not in the correct format.\n\n"
            << false;
    }

    void extrasGroup()
    {
        QFETCH(QString, text);
        QFETCH(bool, edi);
        QFETCH(ClipboardText::ExtrasPaste::Kind, kind);
        QFETCH(QString, result);
        QFETCH(bool, droppedData);
        const ClipboardText::ExtrasPaste paste = ClipboardText::extrasGroup(ClipboardText::readTable(text), edi);
        QCOMPARE(paste.kind, kind);
        // A refusal is compared by its title and text joined with a bar; any other kind is
        // compared by its CSV.
        if (kind == ClipboardText::ExtrasPaste::Refused)
            QCOMPARE(paste.errorTitle + QLatin1Char('|') + paste.errorText, result);
        else
            QCOMPARE(paste.csv, result);
        QCOMPARE(paste.droppedData, droppedData);
    }

    void extrasGridMakesOnePriceTablePerNamedRow_data()
    {
        QTest::addColumn<bool>("edi");
        QTest::newRow("without codes") << false;
        QTest::newRow("with codes") << true;
    }

    void extrasGridMakesOnePriceTablePerNamedRow()
    {
        QFETCH(bool, edi);
        // A grid of named rows loses its blank column and blank row. Each named row then becomes
        // its own price table under the first row's widths.
        const QString text
            = tsv({ "Motor\t1000mm\t\t1200mm", "Motor A\t\u00a310\t\t12.5", "\t\t\t", "Motor B\t20\t\tPOA" });
        const ClipboardText::ExtrasPaste paste = ClipboardText::extrasGroup(ClipboardText::readTable(text), edi);
        QCOMPARE(paste.kind, ClipboardText::ExtrasPaste::PriceTables);
        QCOMPARE(paste.priceTables.size(), 2);
        QCOMPARE(paste.priceTables.at(0).name, QStringLiteral("Motor A"));
        // Prices are written with two decimals. The POA cell becomes 0.00 and sets droppedData.
        QCOMPARE(paste.priceTables.at(0).csv, QStringLiteral(",1000,1200\nMotor A,10.00,12.50\n"));
        QCOMPARE(paste.priceTables.at(1).name, QStringLiteral("Motor B"));
        QCOMPARE(paste.priceTables.at(1).csv, QStringLiteral(",1000,1200\nMotor B,20.00,0.00\n"));
        QVERIFY(paste.droppedData); // the POA cell
        // With codes on, each extra row starts with an empty code cell.
        const QString prefix = edi ? QStringLiteral(",") : QString();
        // textFor gives the header and one Price Table extra for each name passed, each priced
        // from the table of that name.
        QCOMPARE(paste.textFor({ QStringLiteral("Motor A"), QStringLiteral("Motor B") }),
            paste.header + QLatin1Char('\n') + prefix + QStringLiteral("Motor A,Price Table,Motor A,,\n") + prefix
                + QStringLiteral("Motor B,Price Table,Motor B,,"));
        // An extra is priced only from a table that could be created.
        QCOMPARE(paste.textFor({ QStringLiteral("Motor B") }),
            paste.header + QLatin1Char('\n') + prefix + QStringLiteral("Motor B,Price Table,Motor B,,"));
    }

    void gridHeadingIsNotAnExtraWithCodes()
    {
        // Three cells could be code, name and price; a number as the name marks a grid instead.
        const ClipboardText::ExtrasPaste paste
            = ClipboardText::extrasGroup(ClipboardText::readTable(tsv({ "\t1000\t1200", "Motor A\t10\t12" })), true);
        // The expected result is a single price table from the one named row.
        QCOMPARE(paste.kind, ClipboardText::ExtrasPaste::PriceTables);
        QCOMPARE(paste.priceTables.size(), 1);
    }
};

// Runs the tests under a QCoreApplication with an isolated home folder and settings, and creates
// no widgets.
ULVO_TEST_MAIN(TestClipboardText)
#include "tst_clipboardtext.moc"
