#include "tables/clipboardtext.h"

#include "pricing/pricingrule.h"
#include "storage/catalogue.h"
#include "storage/csvfile.h"
#include "storage/pricegridfile.h"

#include <QCoreApplication>
#include <QMimeData>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace ClipboardText {

namespace {

QString translated(const char *text)
{
    return QCoreApplication::translate("ClipboardText", text);
}

const QChar tab(QLatin1Char('\t'));
const QChar quote(QLatin1Char('"'));

bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

bool isBlank(const QString &cell)
{
    return cell.trimmed().isEmpty();
}

// Reads delimited text the way spreadsheets write it: cells end at the separator, lines at LF,
// CRLF or CR. A cell that starts with a double quote and whose closing quote is followed by a
// separator, a line break or the end of the text is a quoted cell: it may hold separators, line
// breaks and doubled quotes (each read as one quote). Any other cell is taken as it stands, so an
// inch mark such as 47" in the middle or at the end of a cell is kept.
Table readDelimited(const QString &text, QChar separator)
{
    Table table;
    QStringList row;
    const int n = text.size();
    int i = 0;
    while (true) {
        QString cell;
        int next = -1;
        if (i < n && text.at(i) == quote) {
            QString value;
            int j = i + 1;
            bool closed = false;
            while (j < n) {
                if (text.at(j) == quote) {
                    if (j + 1 < n && text.at(j + 1) == quote) {
                        value += quote;
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                value += text.at(j);
                ++j;
            }
            if (closed && (j == n || text.at(j) == separator || isLineBreak(text.at(j)))) {
                cell = value;
                next = j;
            }
        }
        if (next < 0) {
            int j = i;
            while (j < n && text.at(j) != separator && !isLineBreak(text.at(j)))
                ++j;
            cell = text.mid(i, j - i);
            next = j;
        }
        row.append(cell);
        if (next >= n) {
            table.append(row);
            break;
        }
        const QChar end = text.at(next);
        i = next + 1;
        if (end == separator)
            continue;
        table.append(row);
        row.clear();
        if (end == QLatin1Char('\r') && i < n && text.at(i) == QLatin1Char('\n'))
            ++i;
        if (i >= n)
            break;
    }
    return table;
}

// Rows whose cells are all blank carry nothing; nor do columns at the end that are blank in
// every row (a spreadsheet selection wider than its data).
Table withoutBlankRowsAndTrailingColumns(const Table &table)
{
    Table rows;
    int columns = 0;
    for (const QStringList &row : table) {
        if (std::all_of(row.cbegin(), row.cend(), isBlank))
            continue;
        rows.append(row);
        for (int c = row.size() - 1; c >= 0; --c) {
            if (!isBlank(row.at(c))) {
                columns = qMax(columns, c + 1);
                break;
            }
        }
    }
    for (QStringList &row : rows) {
        while (row.size() > columns)
            row.removeLast();
    }
    return rows;
}

// --- The cleaning steps shared by the grid and extras rules ---

QString withoutPoundSign(QString cell)
{
    return cell.remove(QChar(0x00A3));
}

QString withoutThousandsSeparators(QString cell)
{
    static const QRegularExpression separator(QStringLiteral("(?<=\\d),(?=\\d{3}(?!\\d))"));
    return cell.remove(separator);
}

// A cost as it is stored: no pound sign, no thousands separators, white space simplified.
QString cleanCost(const QString &cell)
{
    return withoutThousandsSeparators(withoutPoundSign(cell)).simplified();
}

// A decimal number times ten, exactly: the decimal point moves one place to the right.
QString timesTen(const QString &number)
{
    QString digits = number;
    const int point = digits.indexOf(QLatin1Char('.'));
    if (point < 0) {
        digits += QLatin1Char('0');
    } else {
        digits.remove(point, 1);
        if (point + 1 < digits.size())
            digits.insert(point + 1, QLatin1Char('.'));
    }
    while (digits.size() > 1 && digits.at(0) == QLatin1Char('0') && digits.at(1).isDigit())
        digits.remove(0, 1);
    return digits;
}

QString centimetresAsMillimetres(const QString &cell)
{
    static const QRegularExpression size(
        QStringLiteral("(\\d+(?:\\.\\d+)?)\\s*cm"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression unit(QStringLiteral("cm"), QRegularExpression::CaseInsensitiveOption);
    QString result;
    int last = 0;
    QRegularExpressionMatchIterator it = size.globalMatch(cell);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        result += cell.mid(last, match.capturedStart() - last);
        result += timesTen(match.captured(1));
        last = match.capturedEnd();
    }
    result += cell.mid(last);
    return result.remove(unit);
}

// The inch mark: straight and typographic double quotes, and the double prime.
QString inchMark()
{
    return QStringLiteral("[\"\\x{201C}\\x{201D}\\x{2033}]");
}

// The heading row of a pasted grid: its first row, with an empty corner cell put in front when
// every further row is one cell longer (plain text often has no corner cell).
QStringList gridHeading(const Table &table)
{
    QStringList heading = table.value(0);
    const int rows = table.size();
    bool noCorner = rows > 1;
    for (int r = 1; r < rows && noCorner; ++r)
        noCorner = table.at(r).size() == heading.size() + 1;
    if (noCorner)
        heading.prepend(QString());
    return heading;
}

} // namespace

QString csvFormat()
{
    return QStringLiteral("Csv");
}

// --- Copying ---

QString tabText(const QString &csv)
{
    const QStringList lines = CsvFile::splitLines(csv);
    QString text;
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList cells = i == 0 ? CsvFile::parseHeaderLine(lines.at(i)) : CsvFile::parseDataLine(lines.at(i));
        for (int c = 0; c < cells.size(); ++c) {
            if (c > 0)
                text += tab;
            QString cell = cells.at(c);
            if (cell.contains(tab) || cell.contains(quote) || cell.contains(QLatin1Char('\n'))
                || cell.contains(QLatin1Char('\r'))) {
                cell.replace(quote, QStringLiteral("\"\""));
                cell = quote + cell + quote;
            }
            text += cell;
        }
        text += QLatin1Char('\n');
    }
    return text;
}

QMimeData *mimeData(const QString &text)
{
    auto *data = new QMimeData;
    data->setData(csvFormat(), text.toUtf8());
    data->setText(text);
    return data;
}

// --- What the clipboard holds ---

QString text(const QMimeData *data)
{
    if (!data)
        return QString();
    if (data->hasText()) {
        const QString plain = data->text();
        if (!plain.isEmpty())
            return plain;
    }
    if (data->hasFormat(csvFormat()))
        return QString::fromUtf8(data->data(csvFormat()));
    return QString();
}

Table readTable(const QString &clipboardText)
{
    QString text = clipboardText;
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    if (text.contains(tab))
        return withoutBlankRowsAndTrailingColumns(readDelimited(text, tab));

    // Text from a source other than a spreadsheet: runs of spaces count as one.
    static const QRegularExpression spaces(QStringLiteral("[ \\x{00A0}]+"));
    text.replace(spaces, QStringLiteral(" "));
    Table table;
    if (text.contains(QLatin1Char(','))) {
        table = readDelimited(text, QLatin1Char(','));
        for (QStringList &row : table) {
            for (QString &cell : row)
                cell = cell.trimmed();
        }
    } else {
        // A space at the start of a line stands for an empty first cell (the corner of a grid);
        // one at the end of a line is no cell.
        static const QRegularExpression lineEndSpace(QStringLiteral(" +(?=[\\r\\n]|$)"));
        text.remove(lineEndSpace);
        table = readDelimited(text, QLatin1Char(' '));
    }
    return withoutBlankRowsAndTrailingColumns(table);
}

bool holdsTable(const QMimeData *data)
{
    if (!data)
        return false;
    if (data->hasFormat(csvFormat()))
        return true;
    if (!data->hasText())
        return false;
    const Table table = readTable(data->text());
    return std::any_of(table.cbegin(), table.cend(), [](const QStringList &row) { return row.size() >= 2; });
}

// --- Price grids ---

QString cleanGridCell(const QString &cell)
{
    static const QRegularExpression millimetres(QStringLiteral("mm"), QRegularExpression::CaseInsensitiveOption);
    // An inch size after a metric one: "/ 47.24"".
    static const QRegularExpression slashInches(QStringLiteral("/\\s?\\d{1,3}\\.\\d+\\s?") + inchMark());
    // An inch size in parentheses, whatever its form: "(47.24")", "(39-47")".
    static const QRegularExpression bracketedInches(
        QStringLiteral("\\([^()]*") + inchMark() + QStringLiteral("[^()]*\\)"));
    // Any other inch size after a slash, or one with decimals or a fraction: "/ 63"", " 47.24"",
    // "/ 47 1/4"".
    static const QRegularExpression partInches(
        QStringLiteral(
            "(?:/\\s*\\d+(?:\\.\\d+)?(?:[\\s-]+\\d+/\\d+)?|/?\\s*(?:\\d+\\.\\d+|(?:\\d+[\\s-]+)?\\d+/\\d+))\\s*")
        + inchMark());
    static const QRegularExpression wholeInches(QStringLiteral("\\d+") + inchMark());
    static const QRegularExpression fraction(QStringLiteral("\\d+/\\d+"));
    static const QRegularExpression words(QStringLiteral("width|drop"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression emptyParentheses(QStringLiteral("\\(\\s*\\)"));
    static const QRegularExpression rangeLowerBound(QStringLiteral("\\d+(?:\\.\\d+)?\\s*[-\\x{2013}]\\s*(?=\\d)"));

    QString s = withoutPoundSign(cell);
    s.remove(millimetres);
    s = withoutThousandsSeparators(s);
    s = centimetresAsMillimetres(s);
    s.remove(slashInches);
    s.remove(bracketedInches);
    s.remove(partInches);
    s.remove(wholeInches);
    s.remove(fraction);
    s.remove(words);
    s.remove(emptyParentheses);
    s.remove(rangeLowerBound);
    return s.trimmed();
}

bool isNumber(const QString &cell)
{
    bool ok = false;
    const double value = cell.toDouble(&ok);
    return ok && std::isfinite(value);
}

namespace {
bool isNonZeroNumber(const QString &cell)
{
    bool ok = false;
    const double value = cell.toDouble(&ok);
    return ok && std::isfinite(value) && value != 0.0;
}
} // namespace

namespace {
// The sizes that stand more than once in a list of headings (compared as numbers).
QStringList repeatedSizes(const QStringList &sizes)
{
    QStringList repeated;
    QList<double> seen;
    for (const QString &size : sizes) {
        bool ok = false;
        const double value = size.toDouble(&ok);
        if (!ok)
            continue;
        if (seen.contains(value)) {
            if (!repeated.contains(size))
                repeated << size;
        } else {
            seen << value;
        }
    }
    return repeated;
}
} // namespace

PriceGridPaste priceGrid(const Table &table, bool namedRows)
{
    PriceGridPaste result;
    if (table.isEmpty())
        return result;
    const QStringList heading = gridHeading(table);
    const Table data = table.mid(1);

    int columns = heading.size() - 1;
    for (const QStringList &row : data)
        columns = qMax(columns, row.size() - 1);
    QStringList widths;
    for (int c = 0; c < columns; ++c)
        widths << cleanGridCell(heading.value(c + 1));
    QStringList drops;
    Table prices;
    for (const QStringList &row : data) {
        drops << (namedRows ? row.value(0).simplified() : cleanGridCell(row.value(0)));
        QStringList cells;
        for (int c = 0; c < columns; ++c) {
            const QString original = row.value(c + 1);
            const QString cleaned = cleanGridCell(original);
            // A price that cleaning turned into nothing would silently read as 0.
            if (cleaned.isEmpty() && !isBlank(original))
                result.droppedData = true;
            cells << cleaned;
        }
        prices << cells;
    }

    const bool sizedColumns = std::any_of(widths.cbegin(), widths.cend(), isNumber);
    const bool sizedRows = !namedRows && std::any_of(drops.cbegin(), drops.cend(), isNumber);
    QVector<bool> keepColumn(columns);
    for (int c = 0; c < columns; ++c)
        keepColumn[c] = sizedColumns ? isNumber(widths.at(c)) : !widths.at(c).isEmpty();
    QVector<bool> keepRow(drops.size());
    for (int r = 0; r < drops.size(); ++r)
        keepRow[r] = sizedRows ? isNumber(drops.at(r)) : !drops.at(r).isEmpty();

    QStringList header { QString() };
    for (int c = 0; c < columns; ++c) {
        if (keepColumn.at(c)) {
            header << widths.at(c);
            result.widths << widths.at(c);
        }
    }
    result.csv = CsvFile::formatHeaderRow(header) + QLatin1Char('\n');
    for (int r = 0; r < drops.size(); ++r) {
        const QStringList &cells = prices.at(r);
        QStringList line { drops.at(r) };
        for (int c = 0; c < columns; ++c) {
            const bool kept = keepRow.at(r) && keepColumn.at(c);
            if (!kept) {
                if (!isBlank(data.at(r).value(c + 1)))
                    result.droppedData = true;
                continue;
            }
            line << cells.at(c);
            if (isNonZeroNumber(cells.at(c)))
                result.hasPrices = true;
        }
        if (!keepRow.at(r))
            continue;
        result.drops << drops.at(r);
        result.csv += CsvFile::formatRow(line) + QLatin1Char('\n');
    }
    result.repeatedWidths = repeatedSizes(result.widths);
    if (!namedRows)
        result.repeatedDrops = repeatedSizes(result.drops);
    return result;
}

QString repeatedSizesWarning(const PriceGridPaste &grid)
{
    QStringList parts;
    if (!grid.repeatedWidths.isEmpty())
        parts << QCoreApplication::translate("ClipboardText", "More than one column is for the width %1.")
                     .arg(grid.repeatedWidths.join(QStringLiteral(", ")));
    if (!grid.repeatedDrops.isEmpty())
        parts << QCoreApplication::translate("ClipboardText", "More than one row is for the drop %1.")
                     .arg(grid.repeatedDrops.join(QStringLiteral(", ")));
    if (parts.isEmpty())
        return QString();
    return parts.join(QLatin1Char('\n'))
        + QCoreApplication::translate(
            "ClipboardText", "\n\nOnly one price can be used for a size: please check the pasted table.");
}

QString invalidDataWarning()
{
    // The same words as the price model's load warning, so both read (and translate) alike.
    return QCoreApplication::translate("CsvTableModel",
        "Invalid or not required data in the pasted table will be removed, please check that the final table is "
        "correct");
}

// --- Text tables ---

QString textTable(const Table &table)
{
    if (table.isEmpty())
        return QString();
    QString text = CsvFile::formatHeaderRow(table.first());
    for (int r = 1; r < table.size(); ++r)
        text += QLatin1Char('\n') + CsvFile::formatRow(table.at(r));
    return text;
}

// --- Extras groups ---

namespace {
bool sameHeadings(const QStringList &pasted, const QString &header)
{
    const QStringList names = header.split(QLatin1Char(','));
    if (pasted.size() != names.size())
        return false;
    for (int i = 0; i < names.size(); ++i) {
        if (pasted.at(i).trimmed().compare(names.at(i), Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

bool isWholeNumber(const QString &cell)
{
    bool ok = false;
    cell.trimmed().toInt(&ok, 10);
    return ok;
}

ExtrasPaste refused(const QString &title, const QString &text, MessageKind kind)
{
    ExtrasPaste paste;
    paste.errorTitle = title;
    paste.errorText = text;
    paste.errorKind = kind;
    return paste;
}

ExtrasPaste fullTable(const Table &table, const QString &header)
{
    ExtrasPaste paste;
    paste.kind = ExtrasPaste::FullTable;
    const QStringList headings = header.split(QLatin1Char(','));
    paste.csv = header;
    for (int r = 1; r < table.size(); ++r) {
        QStringList row = table.at(r);
        for (int c = 0; c < row.size() && c < headings.size(); ++c) {
            if (!Pricing::isCostColumn(headings.at(c)) || (c > 0 && Pricing::isPriceTableMethod(row.at(c - 1))))
                continue;
            QString cost = cleanCost(row.at(c));
            // Text in a cost would price the extra at nothing.
            if (!cost.isEmpty() && !isNumber(cost)) {
                cost.clear();
                paste.droppedData = true;
            }
            row[c] = cost;
        }
        paste.csv += QLatin1Char('\n') + CsvFile::formatRow(row);
    }
    return paste;
}

ExtrasPaste priceList(const Table &table, const QString &header, bool codes)
{
    const int priceCell = codes ? 2 : 1;
    if (!isNumber(cleanCost(table.first().value(priceCell))))
        return refused(translated("Ulvo"),
            translated("The data is not in the correct format.\n\nTry copying an Extras table from Ulvo "
                       "Setup into excel or similar for the correct column names."),
            MessageKind::Information);
    ExtrasPaste paste;
    paste.kind = ExtrasPaste::PriceList;
    paste.csv = header;
    for (const QStringList &row : table) {
        const QString name = row.value(priceCell - 1).simplified();
        QString price = cleanCost(row.value(priceCell));
        if (!isNumber(price)) {
            price.clear();
            paste.droppedData = true;
        }
        QStringList cells { name, QStringLiteral("Fixed"), price, QString(), QString() };
        if (codes)
            cells.prepend(row.value(0).simplified());
        paste.csv += QLatin1Char('\n') + CsvFile::formatRow(cells);
    }
    return paste;
}

ExtrasPaste namedPriceTables(const Table &table, const QString &header, bool codes)
{
    const ExtrasPaste wrongGrid = refused(translated("Ulvo"),
        translated("The clipboard data for creating an extras price table is not in the correct format.\n\n"),
        MessageKind::Information);
    const PriceGridPaste grid = priceGrid(table, true);
    // The first two widths must be whole numbers (blank separator columns aside).
    QStringList widths;
    for (const QString &cell : gridHeading(table).mid(1)) {
        const QString width = cleanGridCell(cell);
        if (!width.isEmpty())
            widths << width;
    }
    if (widths.size() < 2 || !isWholeNumber(widths.at(0)) || !isWholeNumber(widths.at(1)) || grid.drops.isEmpty())
        return wrongGrid;

    ExtrasPaste paste;
    paste.kind = ExtrasPaste::PriceTables;
    paste.header = header;
    paste.droppedData = grid.droppedData;
    const QStringList lines = CsvFile::splitLines(grid.csv);
    for (int r = 0; r < grid.drops.size(); ++r) {
        ExtrasPriceTable priceTable;
        priceTable.name = grid.drops.at(r);
        // The table file in its own form: prices with two decimals.
        PriceGrid file;
        PriceGridFile::parse(lines.first() + QLatin1Char('\n') + lines.value(r + 1) + QLatin1Char('\n'), &file);
        if (file.hadInvalidCells)
            paste.droppedData = true;
        priceTable.csv = PriceGridFile::format(file);
        QStringList cells { priceTable.name, QStringLiteral("Price Table"), priceTable.name, QString(), QString() };
        if (codes)
            cells.prepend(QString());
        priceTable.extrasLine = CsvFile::formatRow(cells);
        paste.priceTables << priceTable;
    }
    return paste;
}
} // namespace

QString ExtrasPaste::textFor(const QStringList &createdTables) const
{
    QString text = header;
    for (const ExtrasPriceTable &table : priceTables) {
        if (createdTables.contains(table.name))
            text += QLatin1Char('\n') + table.extrasLine;
    }
    return text;
}

ExtrasPaste extrasGroup(const Table &table, bool ediEnabled)
{
    const QString header = Catalogue::extrasGroupHeader(ediEnabled);
    const QStringList headings = table.value(0);
    for (bool codes : { false, true }) {
        if (sameHeadings(headings, Catalogue::extrasGroupHeader(codes)))
            return fullTable(table, Catalogue::extrasGroupHeader(codes));
    }
    const int listCells = ediEnabled ? 3 : 2;
    // With codes, a heading row whose "name" is a number as well as its "price" is a grid's.
    const bool gridHeading
        = ediEnabled && isNumber(cleanGridCell(headings.value(1))) && isNumber(cleanGridCell(headings.value(2)));
    if (headings.size() == listCells && !gridHeading)
        return priceList(table, header, ediEnabled);
    if (headings.size() <= 2)
        return refused(
            translated("Error"), translated("The data does not have the correct column titles"), MessageKind::Critical);
    return namedPriceTables(table, header, ediEnabled);
}

} // namespace ClipboardText
