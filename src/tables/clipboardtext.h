#pragma once

#include "app/messagekind.h"

#include <QList>
#include <QString>
#include <QStringList>

class QMimeData;

// How tables travel between this program and spreadsheets through the clipboard.
//
// Copying: a table in its file form (CSV, see CsvFile) goes on the clipboard as tab-separated
// text, once as plain text and once, encoded as UTF-8, under the format "Csv". Every cell stays
// one cell: a cell holding a comma is not split.
//
// Pasting: the clipboard's text is read into rows of cells once (readTable), the way
// spreadsheets write it: tabs between cells, lines ending in LF, CRLF or CR, and a cell that
// starts with a double quote runs to its closing quote, so it may hold tabs, line breaks and
// doubled quotes. Text from other sources that holds no tab is split at commas when it has any,
// otherwise at single spaces. Each kind of table then applies its own rules to the cells and
// gets CSV text in the file form, which the table's model reads.
//
// Price grids (price tables and extras price tables) are cleaned cell by cell of what supplier
// price sheets put around their numbers (cleanGridCell). A column or row whose heading is not a
// size is not price data and is left out; the user is warned when it held anything.
namespace ClipboardText {

// Rows of cells, as read from the clipboard.
using Table = QList<QStringList>;

// The clipboard format that marks a table: "Csv".
QString csvFormat();

// --- Copying ---

// The clipboard text of a table in its file form: the cells of every line joined by tabs, each
// line ending in "\n". A cell holding a tab, a line break or a double quote is written between
// double quotes with its quotes doubled, as spreadsheets expect. Empty text for a table without
// lines.
QString tabText(const QString &csv);
// New clipboard content holding text as plain text and, encoded as UTF-8, as "Csv". The caller
// owns it until it is handed to the clipboard.
QMimeData *mimeData(const QString &text);

// --- What the clipboard holds ---

// The clipboard's plain text; when it has none, the "Csv" content read as UTF-8.
QString text(const QMimeData *data);
// Reads clipboard text into rows of cells (see above). Rows whose cells are all blank are left
// out, and so are columns at the end that are blank in every row.
Table readTable(const QString &text);
// Whether the clipboard holds a table: content under "Csv", or text that reads as at least two
// cells. Paste is offered exactly then.
bool holdsTable(const QMimeData *data);

// --- Price grids ---

// One cell of a pasted price grid (a width, a drop or a price) cleaned of what supplier sheets put
// around the number, in this order:
//  1. the pound sign is removed ("£1,234.50");
//  2. the unit "mm" is removed (any letter case);
//  3. commas between groups of three digits are removed (1,234.50 gives 1234.50); any other
//     comma stays, so a decimal comma (45,50) leaves the cell invalid instead of reading 4550;
//  4. a size in centimetres becomes millimetres (120cm gives 1200, 12.5 cm gives 125); any other
//     "cm" (a unit label such as "(cm)") is removed;
//  5. an inch size after a slash is removed: "/ 47.24"" (one to three digits, a decimal point);
//  6. any other inch size after a slash or with a decimal part or a fraction is removed, with
//     the slash or the parentheses around it: "/ 63"", " 47.24"", "/ 47 1/4"", and so is any
//     parenthesised part holding an inch mark ("(47.24")", "(39-47")");
//  7. a whole inch size is removed ("47"");
//  8. a fraction is removed ("1/2");
//  9. the words "width" and "drop" are removed (any letter case);
// 10. "()" is removed (left by "Width (mm)" and by inch sizes in parentheses);
// 11. the lower bound of a size range is removed: 1001-1200 and "1001 – 1200" give 1200;
// then the cell is trimmed. The inch mark is the straight double quote, the typographic
// double quotes (U+201C, U+201D) or the double prime (U+2033).
QString cleanGridCell(const QString &cell);

// Whether a cell reads as a (finite) number.
bool isNumber(const QString &cell);

struct PriceGridPaste
{
    // The grid in the price file form (a corner cell, the widths; a drop and its prices per
    // line). Price cells that are not numbers are kept as they are: the price model reads them
    // as 0 and sets its load warning.
    QString csv;
    // At least one non-zero price stands under a width and beside a drop.
    bool hasPrices = false;
    // Something that held data was left out (a column or row whose heading is not a size, cells
    // beyond the widths, a price that cleaning left empty): the user must be warned.
    bool droppedData = false;
    QStringList widths;
    QStringList drops;
    // Sizes that head more than one kept column (widths) or row (drops) once cleaned, such as
    // "1001-1200" and "120cm" both giving 1200: the grid would price one size twice.
    QStringList repeatedWidths;
    QStringList repeatedDrops;
};

// The warning for a pasted grid whose sizes repeat (PriceGridPaste::repeatedWidths and drops).
QString repeatedSizesWarning(const PriceGridPaste &grid);

// A pasted price grid. The first row holds the corner cell and the widths, every further row a
// drop and its prices; when every further row is one cell longer than the first (plain text
// without a corner cell) an empty corner is assumed. All cells are cleaned (cleanGridCell).
// When at least one width is a number, columns whose width is not a number are left out (a
// totals column, a blank separator column); otherwise (a square-metre table headed "Price/Sq
// metre", "Min Price") only blank-headed columns are. Rows likewise by their drop. With
// namedRows the first cell of a row is a name (an extras price table made from a named row):
// it is only simplified, and only rows without a name are left out.
PriceGridPaste priceGrid(const Table &table, bool namedRows = false);

// The warning shown when a paste left out cells or found cells that are not numbers.
QString invalidDataWarning();

// --- Text tables ---

// The CSV text of a pasted text table (a ranges table): the first row is the heading row;
// lines joined by "\n". Cells holding commas are quoted, so they stay whole.
QString textTable(const Table &table);

// --- Extras groups ---

// An extras price table to create from a named row of a pasted grid.
struct ExtrasPriceTable
{
    QString name;
    QString csv; // the table's file text: the widths and one row headed by the name
    QString extrasLine; // the extras group line that prices an extra from it
};

struct ExtrasPaste
{
    enum Kind {
        Refused, // see errorTitle, errorText, errorKind
        FullTable, // a table with the extras heading row: csv
        PriceList, // names and prices: csv
        PriceTables // a grid with named rows: priceTables, then textFor()
    };
    Kind kind = Refused;
    QString errorTitle;
    QString errorText;
    MessageKind errorKind = MessageKind::Information;
    // The extras group's new text (FullTable and PriceList).
    QString csv;
    // The heading row of the group (PriceTables).
    QString header;
    QList<ExtrasPriceTable> priceTables;
    // Cells that were not numbers were emptied or read as 0: the user must be warned.
    bool droppedData = false;

    // The extras group's new text when the tables named were created: the heading row and one
    // "Price Table" line for each of them.
    QString textFor(const QStringList &createdTables) const;
};

// A block pasted into an extras group, whose file heading row is that of extrasGroupHeader
// (with a "Code" column when ediEnabled):
//  - a heading row equal (trimmed, any letter case) to either extras heading row: the block is a
//    whole extras table; costs lose the pound sign and thousands separators, and a cost that is
//    then not a number (where a number belongs) is emptied;
//  - two cells per row (three with codes: code, name, price): names and prices, each becoming a
//    "Fixed" extra; the first row's price must be a number, later prices that are not are
//    emptied;
//  - two cells or fewer otherwise: refused;
//  - more cells: a grid with widths in its first row and one named row per extras price table;
//    the first two widths must be whole numbers. (With codes, three cells whose name and price
//    are both numbers are such a grid's heading row, not an extra.)
ExtrasPaste extrasGroup(const Table &table, bool ediEnabled);

} // namespace ClipboardText
