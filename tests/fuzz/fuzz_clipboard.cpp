// The clipboard reader and the cell cleaner: any pasted text reads and cleans without harm, and
// a pasted price grid gives a table the price-grid file reads with all its widths and drops.
#include "storage/pricegridfile.h"
#include "tables/clipboardtext.h"

#include <QString>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    const ClipboardText::Table table = ClipboardText::readTable(text);
    for (const QStringList &row : table) {
        for (const QString &cell : row)
            ClipboardText::isNumber(ClipboardText::cleanGridCell(cell));
    }
    // A paste with prices (the only kind a grid takes) reads back with every width and drop.
    const ClipboardText::PriceGridPaste grid = ClipboardText::priceGrid(table);
    if (grid.hasPrices) {
        PriceGrid read;
        if (!PriceGridFile::parse(grid.csv, &read) || read.widths.size() != grid.widths.size()
            || read.drops.size() != grid.drops.size())
            std::abort();
    }
    ClipboardText::priceGrid(table, true);
    ClipboardText::textTable(table);
    ClipboardText::tabText(text);
    return 0;
}
