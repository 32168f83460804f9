#include "storage/pricegridfile.h"

#include "storage/csvfile.h"

#include <cmath>

namespace PriceGridFile {

bool parse(const QString &text, PriceGrid *grid)
{
    *grid = PriceGrid();
    const CsvFile table = CsvFile::fromText(text);
    if (table.headers().isEmpty())
        return false;
    grid->widths = table.headers().mid(1);
    grid->drops.reserve(table.rowCount());
    grid->prices.reserve(table.rowCount());
    for (const QStringList &cells : table.rows()) {
        grid->drops.append(cells.value(0).trimmed());
        QVector<double> prices;
        prices.reserve(cells.size());
        for (int column = 1; column < cells.size(); ++column) {
            const QString &cell = cells.at(column);
            if (cell.isEmpty()) {
                prices.append(0.0);
                continue;
            }
            bool ok = false;
            const double price = cell.toDouble(&ok);
            if (!ok || !std::isfinite(price)) {
                grid->hadInvalidCells = true;
                prices.append(0.0);
            } else {
                prices.append(price);
            }
        }
        grid->prices.append(prices);
    }
    return true;
}

QString priceText(double price)
{
    QString text = QString::number(price, 'f', 2);
    // A tiny negative amount rounds to zero: written "0.00", never "-0.00".
    if (text == QLatin1String("-0.00"))
        text.remove(0, 1);
    return text;
}

QString formatCells(const QStringList &widths, const QStringList &drops, const CellCount &cellCount, const CellAt &cell)
{
    // Reading skips empty lines, so a line that would be empty (the heading of a table without
    // widths, a row without a drop in such a table) is written as one blank, which reads back as
    // an empty cell: otherwise the first drop would become the heading on the next read.
    const auto endLine = [](QString *text, int lineStart) {
        if (text->size() == lineStart)
            *text += QLatin1Char(' ');
        *text += QLatin1Char('\n');
    };
    QString text;
    for (const QString &width : widths)
        text += QLatin1Char(',') + CsvFile::storableHeader(width);
    endLine(&text, 0);
    QString cellText;
    for (int row = 0; row < drops.size(); ++row) {
        const int lineStart = text.size();
        // A drop is the row's key cell: written so that it reads back as one cell.
        text += CsvFile::formatCell(drops.at(row));
        const int count = cellCount ? cellCount(row) : widths.size();
        for (int column = 0; column < count; ++column) {
            text += QLatin1Char(',');
            cellText.clear();
            if (cell(row, column, &cellText))
                text += cellText;
        }
        endLine(&text, lineStart);
    }
    return text;
}

QString format(const QStringList &widths, const QStringList &drops, const PriceAt &price)
{
    return formatCells(widths, drops, CellCount(), [&price](int row, int column, QString *text) {
        double value = 0;
        if (!price(row, column, &value))
            return false;
        *text = priceText(value);
        return true;
    });
}

QString format(const PriceGrid &grid)
{
    return format(grid.widths, grid.drops, [&grid](int row, int column, double *value) {
        if (row >= grid.prices.size() || column >= grid.prices.at(row).size())
            return false;
        *value = grid.prices.at(row).at(column);
        return true;
    });
}

bool read(const QString &path, PriceGrid *grid, QString *errorText)
{
    *grid = PriceGrid();
    bool ok = false;
    QString error;
    const QString text = CsvFile::readText(path, &ok, &error);
    if (!ok || text.isEmpty() || !parse(text, grid)) {
        if (errorText)
            *errorText = ok ? QStringLiteral("no data") : error;
        return false;
    }
    return true;
}

} // namespace PriceGridFile
