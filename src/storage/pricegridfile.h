#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// The file form of a price table (one price band): a heading row with an empty corner cell and
// the widths, then one line per drop holding the drop and a price for each width. Prices are
// written in fixed notation with exactly two decimals ("." as decimal point), lines end with LF
// (the last one too). On read a price cell that is empty counts as 0, and one that is not a
// number counts as 0 and is reported, so the caller can warn that data was dropped.
struct PriceGrid
{
    QStringList widths; // column headings (corner cell dropped)
    QStringList drops; // row headings, trimmed
    QVector<QVector<double>> prices; // one row per drop; a row may hold more cells than widths
    bool hadInvalidCells = false; // a cell that was not a number was read as 0
};

namespace PriceGridFile {

// Parses CSV text into a grid. Returns false when the text has no heading row.
bool parse(const QString &text, PriceGrid *grid);

// The one writer of price table files, every other writer builds on it. cellCount(row) is how
// many cells follow the drop in a row (none given: one for each width); cell(row, column, &text)
// gives a cell as it is written (a price through priceText(), any other text through
// CsvFile::formatCell()), or returns false for a cell missing from a short row (written as
// nothing). A line that would be empty is written as one blank, so that reading it again never
// takes the first drop for the heading row.
using CellAt = std::function<bool(int row, int column, QString *text)>;
using CellCount = std::function<int(int row)>;
QString formatCells(
    const QStringList &widths, const QStringList &drops, const CellCount &cellCount, const CellAt &cell);

// Writes a grid. price(row, column, &value) gives the price to write for a cell, or returns
// false for a cell missing from a short row (written as nothing).
using PriceAt = std::function<bool(int row, int column, double *value)>;
QString format(const QStringList &widths, const QStringList &drops, const PriceAt &price);
// The grid's stored prices.
QString format(const PriceGrid &grid);
// A price as written: two decimals ("0.00" for an amount that rounds to zero, whatever its sign).
QString priceText(double price);

// Reads a price table file; false (reason in errorText) when it cannot be read, is empty or has
// no heading row.
bool read(const QString &path, PriceGrid *grid, QString *errorText = nullptr);

} // namespace PriceGridFile
