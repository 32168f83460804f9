/*
 * Holds a table read from CSV text in one of two modes: a text table of strings under column
 * headings, or a price grid of doubles with width headings across and drop headings down.
 * parseText resets the model, clears rows, headings and the load warning, records the mode and
 * hands the text to the matching parser. Each structural change (reset, inserted or removed rows
 * and columns) takes a new revision from a counter shared by all models, while cell edits keep the
 * revision. String values that enter through setData or setCellValue are passed through
 * CsvFile::storableValue before they are stored.
 */
#include "tables/csvtablemodel.h"

#include "storage/csvfile.h"
#include "storage/pricegridfile.h"

#include <QCoreApplication>

#include <algorithm>

namespace {
// Revisions come from one counter for all models, so a value handed out once is never handed
// out again, not even by another model.
quint64 nextRevision()
{
    // Starts at zero and is incremented before it is returned, so the first revision handed out is
    // 1.
    static quint64 counter = 0;
    return ++counter;
}

// Pasted text may still start with a byte-order mark (files lose it when they are decoded).
QString withoutByteOrderMark(const QString &text)
{
    if (text.startsWith(QChar(0xFEFF)))
        return text.mid(1);
    return text;
}

// A string that is not a number converts to 0.0, so text cells and empty cells both count as
// holding nothing: "abc" and "" give false, "12.5" gives true.
bool holdsNonZeroNumber(const QVariant &value)
{
    return value.toDouble() != 0.0;
}
} // namespace

CsvTableModel::CsvTableModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_revision(nextRevision())
{ }

CsvTableModel::~CsvTableModel() = default;

// Modes other than TextTable and PriceGrid return true without touching the model. A parse that
// fails still leaves the model reset to empty, with the new mode and a new revision.
bool CsvTableModel::parseText(const QString &csv, QChar separator, int mode)
{
    if (mode != TextTable && mode != PriceGrid)
        return true;
    beginResetModel();
    rows.clear();
    verticalHeaders.clear();
    horizontalHeaders.clear();
    loadWarning.clear();
    m_mode = ParseMode(mode);
    const bool ok = mode == TextTable ? parseTextTable(withoutByteOrderMark(csv), separator)
                                      : parsePriceGrid(withoutByteOrderMark(csv), separator);
    newStructureRevision();
    endResetModel();
    return ok;
}

// Fails only when the text yields no heading row. Each row keeps the number of cells CsvFile gave
// it; cellValue reads a missing cell as an invalid QVariant.
bool CsvTableModel::parseTextTable(const QString &csv, QChar separator)
{
    const CsvFile table = CsvFile::fromText(csv, separator);
    if (table.headers().isEmpty())
        return false;
    horizontalHeaders = table.headers();
    rows.reserve(table.rowCount());
    for (const QStringList &cells : table.rows()) {
        Row row;
        row.reserve(cells.size());
        for (const QString &cell : cells)
            row.append(cell);
        rows.append(row);
    }
    return true;
}

bool CsvTableModel::parsePriceGrid(const QString &csv, QChar separator)
{
    QString text = csv;
    if (separator != QLatin1Char(',')) {
        // The grid reader knows the one file dialect; other separators are turned into it first.
        const CsvFile table = CsvFile::fromText(csv, separator);
        // With no heading row the grid reader is given empty text, and its result decides the
        // return value.
        text = table.headers().isEmpty() ? QString() : table.toText(QStringLiteral("\n"));
    }
    ::PriceGrid grid; // the grid file form (not the parse mode of the same name)
    if (!PriceGridFile::parse(text, &grid))
        return false;
    horizontalHeaders = grid.widths;
    verticalHeaders = grid.drops;
    rows.reserve(grid.prices.size());
    for (const QVector<double> &prices : qAsConst(grid.prices)) {
        Row row;
        row.reserve(prices.size());
        for (double price : prices)
            row.append(price);
        rows.append(row);
    }
    // The wording is the same as ClipboardText::invalidDataWarning, so both read and translate
    // alike.
    if (grid.hadInvalidCells) {
        loadWarning = QCoreApplication::translate("CsvTableModel",
            "Invalid or not required data in the pasted table will be removed, please check that the final table is "
            "correct");
    }
    return true;
}

int CsvTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rows.size();
}

// The column count follows the headings, not the length of any row.
int CsvTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : horizontalHeaders.size();
}

QVariant CsvTableModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return QVariant();
    return cellValue(index.row(), index.column());
}

bool CsvTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    return setCellValue(index.row(), index.column(), CsvFile::storableValue(value.toString()));
}

// A vertical section without a heading shows its 1-based row number: section 3 shows 4.
QVariant CsvTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || section < 0)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return section < horizontalHeaders.size() ? QVariant(horizontalHeaders.at(section)) : QVariant();
    if (section < verticalHeaders.size())
        return verticalHeaders.at(section);
    return section + 1;
}

// A count below one succeeds without signalling. New rows are as wide as the headings and filled
// with emptyCell. Vertical headings get blank entries only when the model already has some or is a
// price grid, which keeps them in step with the rows.
bool CsvTableModel::insertRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || row < 0 || row > rows.size())
        return false;
    if (count < 1)
        return true;
    beginInsertRows(QModelIndex(), row, row + count - 1);
    const Row empty(horizontalHeaders.size(), emptyCell());
    rows.insert(row, count, empty);
    if (!verticalHeaders.isEmpty() || m_mode == PriceGrid) {
        for (int i = 0; i < count; ++i)
            verticalHeaders.insert(row, QString());
    }
    newStructureRevision();
    endInsertRows();
    return true;
}

// The count is clamped to the rows that remain: row 3 with count 10 in a 5-row table removes 2. A
// count of zero or less removes nothing, but still returns true and signals the headings.
bool CsvTableModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || row < 0 || row >= rows.size())
        return false;
    const int n = qMin(count, rows.size() - row);
    if (n > 0) {
        beginRemoveRows(QModelIndex(), row, row + n - 1);
        rows.remove(row, n);
        // The vertical headings may be shorter than the rows, so both ends of the erased range are
        // clamped to their size.
        if (!verticalHeaders.isEmpty())
            verticalHeaders.erase(verticalHeaders.begin() + qMin(row, verticalHeaders.size()),
                verticalHeaders.begin() + qMin(row + n, verticalHeaders.size()));
        newStructureRevision();
        endRemoveRows();
    }
    // The row headings (or row numbers) from the removed row on now belong to other rows.
    if (!rows.isEmpty())
        emit headerDataChanged(Qt::Vertical, 0, rows.size() - 1);
    return true;
}

bool CsvTableModel::removeColumns(int column, int count, const QModelIndex &parent)
{
    if (parent.isValid() || column < 0 || column >= horizontalHeaders.size())
        return false;
    const int n = qMin(count, horizontalHeaders.size() - column);
    if (n < 1)
        return true;
    beginRemoveColumns(QModelIndex(), column, column + n - 1);
    for (Row &row : rows) {
        // A short row holds no cells there (they read as empty), so only what it has is removed.
        if (column < row.size())
            row.remove(column, qMin(n, row.size() - column));
    }
    horizontalHeaders.erase(horizontalHeaders.begin() + column, horizontalHeaders.begin() + column + n);
    newStructureRevision();
    endRemoveColumns();
    if (!horizontalHeaders.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, horizontalHeaders.size() - 1);
    return true;
}

// Besides the insert signals, the whole grid is reported as changed once the row is added.
bool CsvTableModel::appendRow()
{
    const int row = rows.size();
    beginInsertRows(QModelIndex(), row, row);
    rows.append(Row(horizontalHeaders.size(), emptyCell()));
    if (!verticalHeaders.isEmpty() || m_mode == PriceGrid)
        verticalHeaders.append(QString());
    newStructureRevision();
    endInsertRows();
    emitWholeGridChanged();
    return true;
}

// The blank row goes in at row, which moves the original to row + 1, and then it is copied back
// up. Duplicating row 2 inserts an empty row 2, shifts the old row to 3 and copies 3 into 2.
bool CsvTableModel::duplicateRow(int row)
{
    if (row < 0 || row >= rows.size())
        return false;
    return insertRows(row, 1) && copyRow(row + 1, row);
}

// Copies the cells only; the vertical heading of the target row is kept.
bool CsvTableModel::copyRow(int from, int to)
{
    if (from < 0 || from >= rows.size() || to < 0 || to >= rows.size())
        return false;
    rows[to] = rows.at(from);
    if (!horizontalHeaders.isEmpty())
        emit dataChanged(index(to, 0), index(to, horizontalHeaders.size() - 1));
    return true;
}

bool CsvTableModel::removeColumn(int column)
{
    return removeColumns(column, 1);
}

// Rows are removed from the last to the first so the indices still to be removed stay valid.
// Columns are judged after the rows are gone. Because text reads as 0, a text table loses every
// row that holds no non-zero number.
void CsvTableModel::removeEmptyRowsAndColumns()
{
    QList<int> emptyRows;
    for (int r = 0; r < rows.size(); ++r) {
        const Row &row = rows.at(r);
        if (std::none_of(row.cbegin(), row.cend(), holdsNonZeroNumber))
            emptyRows.append(r);
    }
    for (int i = emptyRows.size() - 1; i >= 0; --i)
        removeRows(emptyRows.at(i), 1);

    QList<int> emptyColumns;
    for (int c = 0; c < horizontalHeaders.size(); ++c) {
        const bool used = std::any_of(rows.cbegin(), rows.cend(),
            [c](const Row &row) { return c < row.size() && holdsNonZeroNumber(row.at(c)); });
        if (!used)
            emptyColumns.append(c);
    }
    for (int i = emptyColumns.size() - 1; i >= 0; --i)
        removeColumn(emptyColumns.at(i));
}

// Columns go from the last to the first. Rows are checked only when vertical headings exist, and
// only as far as the shorter of the rows and the headings.
void CsvTableModel::removeUnlabelledRowsAndColumns()
{
    for (int c = horizontalHeaders.size() - 1; c >= 0; --c) {
        if (horizontalHeaders.at(c).trimmed().isEmpty())
            removeColumn(c);
    }
    if (verticalHeaders.isEmpty())
        return;
    for (int r = qMin(rows.size(), verticalHeaders.size()) - 1; r >= 0; --r) {
        if (verticalHeaders.at(r).trimmed().isEmpty())
            removeRows(r, 1);
    }
}

QString CsvTableModel::toCsv(bool) const
{
    return QString();
}

void CsvTableModel::setProductName(const QString &) { }
void CsvTableModel::setTradeMode(bool) { }
void CsvTableModel::setApplyVat(bool) { }
void CsvTableModel::setDiscount(double) { }
void CsvTableModel::setMarkup(double) { }
void CsvTableModel::setAdjustments(double, double, double) { }
void CsvTableModel::setBandChange(double) { }
void CsvTableModel::setRounding(bool) { }
void CsvTableModel::setRoundingThreshold(double) { }
void CsvTableModel::setSectionChanges(const QList<double> &) { }

bool CsvTableModel::loadFile(const QString &)
{
    return false;
}

void CsvTableModel::setPricing(const PricingParameters &) { }

// A column beyond this row's own length reads as an invalid QVariant, not as emptyCell.
QVariant CsvTableModel::cellValue(int row, int column) const
{
    if (row < 0 || row >= rows.size() || column < 0)
        return QVariant();
    const Row &cells = rows.at(row);
    return column < cells.size() ? cells.at(column) : QVariant();
}

// Only cells the row really holds can be set: a column inside the headings but past a short row's
// end fails.
bool CsvTableModel::setCellValue(int row, int column, const QVariant &value)
{
    if (row < 0 || row >= rows.size() || column < 0 || column >= rows.at(row).size())
        return false;
    // Text is kept storable whichever way it comes in (a stored value comes back unchanged).
    rows[row][column]
        = value.userType() == QMetaType::QString ? QVariant(CsvFile::storableValue(value.toString())) : value;
    const QModelIndex cell = index(row, column);
    if (cell.isValid())
        emit dataChanged(cell, cell);
    return true;
}

// Stores the value exactly as given, with no storableValue step, and signals the whole row.
bool CsvTableModel::restoreCellValue(int row, int column, const QVariant &value)
{
    if (row < 0 || row >= rows.size() || column < 0 || column >= rows.at(row).size())
        return false;
    rows[row][column] = value;
    if (!horizontalHeaders.isEmpty())
        emit dataChanged(index(row, 0), index(row, horizontalHeaders.size() - 1));
    return true;
}

void CsvTableModel::emitWholeGridChanged()
{
    if (!rows.isEmpty() && !horizontalHeaders.isEmpty())
        emit dataChanged(index(0, 0), index(rows.size() - 1, horizontalHeaders.size() - 1));
}

void CsvTableModel::emitHeadingsChanged()
{
    if (!horizontalHeaders.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, horizontalHeaders.size() - 1);
    if (!rows.isEmpty())
        emit headerDataChanged(Qt::Vertical, 0, rows.size() - 1);
}

void CsvTableModel::newStructureRevision()
{
    m_revision = nextRevision();
}

// The file name, encoding and load error are reset before reading. The encoding that CsvFile
// detects is kept for saveFile.
QString CsvTableModel::readTableFile(const QString &path, bool *ok, QString *errorText)
{
    m_fileName = path;
    m_encoding = TextEncoding();
    m_loadError.clear();
    bool read = false;
    const QString text = CsvFile::readText(path, &read, &m_loadError, &m_encoding);
    if (ok)
        *ok = read;
    if (errorText)
        *errorText = m_loadError;
    return text;
}

// Writes with the encoding recorded by the last readTableFile.
bool CsvTableModel::saveFile(const QString &path, QString *errorText, int *errorCode) const
{
    return CsvFile::writeText(path, toCsv(true), errorText, errorCode, m_encoding);
}

// Returns empty text when there are no headings. With EveryColumn every row writes as many cells
// as there are headings, and cellText receives an invalid QVariant for cells a short row lacks.
// Otherwise each row writes only its own cells.
QString CsvTableModel::formatTextTable(WrittenCells cells, const CellText &cellText) const
{
    if (horizontalHeaders.isEmpty())
        return QString();
    QStringList lines;
    lines.reserve(rows.size() + 1);
    lines << CsvFile::formatHeaderRow(horizontalHeaders);
    for (int r = 0; r < rows.size(); ++r) {
        const int count = cells == WrittenCells::EveryColumn ? horizontalHeaders.size() : rows.at(r).size();
        QStringList texts;
        texts.reserve(count);
        for (int c = 0; c < count; ++c)
            texts << cellText(r, c, cellValue(r, c));
        lines << CsvFile::formatRow(texts);
    }
    // The heading line always ends with a line break, even without rows.
    return lines.size() == 1 ? lines.first() + QLatin1Char('\n') : lines.join(QLatin1Char('\n'));
}

// A cell added to a price grid is 0.0; in a text table it is an empty string.
QVariant CsvTableModel::emptyCell() const
{
    return m_mode == PriceGrid ? QVariant(0.0) : QVariant(QString());
}

// Clears rows and headings only; the parse mode and the load warning are kept.
void CsvTableModel::clearContent()
{
    beginResetModel();
    rows.clear();
    verticalHeaders.clear();
    horizontalHeaders.clear();
    newStructureRevision();
    endResetModel();
}
