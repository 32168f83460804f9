// The CSV reader and the price-grid file: any text reads without harm, and what the program
// writes reads back to exactly what it wrote (so load and save never change a table).
#include "storage/csvfile.h"
#include "storage/pricegridfile.h"

#include <QString>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    const CsvFile table = CsvFile::fromText(text);
    for (int row = 0; row < table.rowCount(); ++row) {
        // Short rows are padded up to the headings.
        if (table.row(row).size() < table.headers().size())
            std::abort();
    }

    PriceGrid grid;
    if (!PriceGridFile::parse(text, &grid))
        return 0;
    const QString written = PriceGridFile::format(grid);
    PriceGrid again;
    if (!PriceGridFile::parse(written, &again))
        std::abort();
    if (again.drops.size() != grid.drops.size() || again.hadInvalidCells)
        std::abort();
    if (PriceGridFile::format(again) != written)
        std::abort();
    return 0;
}
