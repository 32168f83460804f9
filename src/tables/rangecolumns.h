#pragma once

#include <QString>
#include <QStringList>

// The column rules of supplier ranges tables. A ranges table lists the fabric ranges of a
// product: range name, colour, price band, size limits and, for roller blinds, pattern direction
// and whether the fabric can be turned. Columns may stand in any order and only "Range" is
// required; a column's heading decides how its cells are edited:
//  - a heading containing "direction" offers the choices "", "V" and "H";
//  - the heading "turnable" offers "No", "Yes" and "";
//  - a heading starting with "max" or containing "min" is a size limit: a number from 0 to
//    9999.99, where 0 (or nothing) means no limit and is stored as an empty cell;
//  - any other column is free text.
// Headings are compared ignoring case.
namespace RangeColumns {

// The choices offered for a column's cells; empty for columns edited as text.
QStringList choices(const QString &heading);

// Whether the column holds a size limit.
bool isSizeColumn(const QString &heading);

// The text to store when typed is entered into a size column. Returns false when the entry is
// refused (not a number, or outside 0 to 9999.99); the cell then keeps its value. 0 and an
// empty entry store an empty cell; any other number is stored as typed (white space trimmed).
bool sizeFromEntry(const QString &typed, QString *entry);

// Checks a block pasted into a ranges table ("," between cells, "\n" between lines) before it
// replaces the table. The first line is the heading row; headings are compared as a table
// reads them (white space collapsed, ignoring case), and "priceband", "maxwidth" and "minwidth"
// count as "Band", "Max Width" and "Min Width".
//  - A sheet in the supplier's stock description format (its heading row mentions "stock
//    description") must have the columns "Type Code", "Fabric Code", "Range" and "Band".
//  - Any other sheet must have a "Range" column.
// Returns the pasted text unchanged when it passes; otherwise empty text, with the message for
// the user in errorText (which is emptied on success).
QString rangesTextFromPaste(const QString &text, QString *errorText);

} // namespace RangeColumns
