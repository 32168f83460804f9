/*
 * Reads, edits and writes comma-separated tables, held in memory as a heading list plus rows of
 * cells. open() loads the text through readText(), which caps the size and detects the encoding
 * (byte order mark, then UTF-8, else Windows-1252). parse() then splits that text into lines and
 * cells. The detected encoding is kept in m_encoding so that save() writes the file back the same
 * way, switching to UTF-8 only when a character does not fit. The edit methods pass values through
 * storableValue, so a stored cell never holds a double quote or a line break. toText() rebuilds
 * the file, quoting any cell that contains a comma.
 */
#include "storage/csvfile.h"

#include "app/textencodings.h"
#include "app/utils.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

// The result of open() is dropped; a failed open leaves the table with no headings and no rows.
CsvFile::CsvFile(const QString &path, const QString &defaultHeader)
{
    open(path, defaultHeader);
}

bool CsvFile::open(const QString &path, const QString &defaultHeader)
{
    m_headers.clear();
    m_rows.clear();
    // The check is case-sensitive: "bands/A" becomes "bands/A.csv", and "X.CSV" becomes
    // "X.CSV.csv".
    m_fileName = path.endsWith(QLatin1String(".csv")) ? path : path + QLatin1String(".csv");

    // The default heading is used only when the file does not exist; the table then has those
    // columns and no rows.
    if (!defaultHeader.isEmpty() && !QFileInfo::exists(m_fileName)) {
        m_headers = defaultHeader.split(QLatin1Char(','));
        return true;
    }

    bool ok = false;
    m_encoding = TextEncoding();
    const QString text = readText(m_fileName, &ok, nullptr, &m_encoding);
    if (!ok) {
        qCritical().noquote() << QStringLiteral("Failed to open csv file: ") + m_fileName;
        return false;
    }
    // Text shorter than two characters is refused as empty or invalid.
    if (text.size() < 2) {
        qCritical().noquote() << QStringLiteral("csv file: ") + m_fileName + QStringLiteral(" is empty or invalid");
        return false;
    }
    parse(text, QLatin1Char(','));
    // parse() yields at least one heading whenever some line is non-blank, so this fails only for
    // text made of line breaks.
    return !m_headers.isEmpty();
}

CsvFile CsvFile::fromText(const QString &text, QChar separator)
{
    // The table has no file name, so save() on it fails with "no file name".
    CsvFile file;
    file.parse(text, separator);
    return file;
}

void CsvFile::parse(const QString &text, QChar separator)
{
    m_headers.clear();
    m_rows.clear();
    const QStringList lines = splitLines(text);
    if (lines.isEmpty()) {
        qCritical().noquote() << QStringLiteral("No lines in csv file: ") + m_fileName;
        return;
    }
    m_headers = parseHeaderLine(lines.first(), separator);
    const int headerCount = m_headers.size();
    m_rows.reserve(lines.size() - 1);
    for (int i = 1; i < lines.size(); ++i) {
        QStringList cells = parseDataLine(lines.at(i), separator);
        // Short rows are padded to the heading count, so a header of three cells and the line
        // "a,b" give ["a","b",""]. Longer rows are kept as they are.
        while (cells.size() < headerCount)
            cells.append(QString());
        m_rows.append(cells);
    }
}

QStringList CsvFile::row(int index) const
{
    if (index < 0 || index >= m_rows.size())
        return QStringList();
    return m_rows.at(index);
}

QString CsvFile::cell(int row, int column) const
{
    if (row < 0 || row >= m_rows.size())
        return QString();
    const QStringList &cells = m_rows.at(row);
    if (column < 0 || column >= cells.size())
        return QString();
    return cells.at(column);
}

int CsvFile::columnIndex(const QString &name) const
{
    return m_headers.indexOf(name);
}

// This is a linear scan that returns the first match. Rows too short to have the key column are
// skipped, and a negative column gives -1.
int CsvFile::findRow(const QString &key, int keyColumn) const
{
    if (keyColumn < 0)
        return -1;
    for (int i = 0; i < m_rows.size(); ++i) {
        const QStringList &cells = m_rows.at(i);
        if (keyColumn < cells.size() && cells.at(keyColumn) == key)
            return i;
    }
    return -1;
}

QString CsvFile::value(const QString &key, const QString &columnName) const
{
    const int column = columnIndex(columnName);
    if (column < 0)
        return QString();
    // The key is always looked up in column 0; when no row matches, findRow's -1 makes cell()
    // return empty text.
    return cell(findRow(key, 0), column);
}

void CsvFile::setRow(const QStringList &values, int keyColumn)
{
    if (keyColumn < 0 || keyColumn >= m_headers.size() || keyColumn >= values.size()) {
        qDebug() << "setRow invalid keyCol" << keyColumn;
        return;
    }
    // The row must have exactly one value per heading; otherwise nothing is changed.
    if (values.size() != m_headers.size()) {
        qDebug().noquote() << "setRow invalid values count" << values.join(QLatin1Char(',')) << " _headers"
                           << m_headers.join(QLatin1Char(','));
        return;
    }
    QStringList cells;
    cells.reserve(values.size());
    for (const QString &value : values)
        cells.append(storableValue(value));
    // The key is looked up in its stored form, after sanitizing. The first row with that key is
    // replaced; if there is none, the row is added at the end.
    const int index = findRow(cells.at(keyColumn), keyColumn);
    if (index >= 0)
        m_rows[index] = cells;
    else
        m_rows.append(cells);
}

void CsvFile::removeRow(const QString &key)
{
    const int index = findRow(key, 0);
    // Only the first row whose column 0 equals the key is removed.
    if (index >= 0)
        m_rows.removeAt(index);
}

void CsvFile::insertColumn(const QString &name, int index)
{
    // The position is clamped, so -5 inserts first and any index past the end appends.
    index = qBound(0, index, m_headers.size());
    m_headers.insert(index, storableHeader(name));
    for (QStringList &cells : m_rows) {
        // A row shorter than the position is padded first, so the new cell lines up with its heading.
        while (cells.size() < index)
            cells.append(QString());
        cells.insert(index, QString());
    }
}

void CsvFile::removeColumn(const QString &name)
{
    // Only the first column with this heading is removed; rows too short to have that cell are
    // left alone.
    const int index = columnIndex(name);
    if (index < 0)
        return;
    m_headers.removeAt(index);
    for (QStringList &cells : m_rows) {
        if (index < cells.size())
            cells.removeAt(index);
    }
}

int CsvFile::replaceAll(const QString &columnName, const QString &oldValue, const QString &newValue)
{
    const int column = columnIndex(columnName);
    if (column < 0)
        return 0;
    const QString replacement = storableValue(newValue);
    int count = 0;
    for (QStringList &cells : m_rows) {
        // The comparison is with the stored text, and the return value counts the cells replaced.
        if (column < cells.size() && cells.at(column) == oldValue) {
            cells[column] = replacement;
            ++count;
        }
    }
    return count;
}

QString CsvFile::toText(const QString &lineEnd) const
{
    QString text = formatHeaderRow(m_headers) + lineEnd;
    for (const QStringList &cells : m_rows)
        text += formatRow(cells) + lineEnd;
    return text;
}

bool CsvFile::save(QString *errorText, int *errorCode) const
{
    QString error;
    int code = 0;
    // A table made by fromText has no file name and cannot be saved.
    if (m_fileName.isEmpty())
        error = QStringLiteral("no file name");
    else if (writeText(m_fileName, toText(platformLineEnd()), &error, &code, m_encoding))
        return true;
    qCritical().noquote() << "Failed to write csv file" << m_fileName << error;
    if (errorText)
        *errorText = error;
    if (errorCode)
        *errorCode = code;
    return false;
}

QString CsvFile::platformLineEnd()
{
#ifdef Q_OS_WIN
    return QStringLiteral("\r\n");
#else
    return QStringLiteral("\n");
#endif
}

QString CsvFile::storableValue(const QString &value)
{
    const QChar quote(QLatin1Char('"'));
    const QChar cr(QLatin1Char('\r'));
    const QChar lf(QLatin1Char('\n'));
    // Most values have no quote or line break and are returned unchanged without copying.
    if (!value.contains(quote) && !value.contains(cr) && !value.contains(lf))
        return value;
    QString result;
    result.reserve(value.size() + 4);
    // A double quote becomes two single quotes, and a CR LF pair, a lone CR or a lone LF each
    // becomes one space: "a\"b\r\nc" becomes "a''b c".
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == quote) {
            result += QLatin1String("''");
        } else if (c == cr) {
            result += QLatin1Char(' ');
            if (i + 1 < value.size() && value.at(i + 1) == lf)
                ++i;
        } else if (c == lf) {
            result += QLatin1Char(' ');
        } else {
            result += c;
        }
    }
    return result;
}

QString CsvFile::storableHeader(const QString &name)
{
    QString header = storableValue(name);
    // Commas become spaces and runs of whitespace collapse, so " 1,000 " is stored as "1 000"; a
    // heading therefore never splits into two columns.
    header.replace(QLatin1Char(','), QLatin1Char(' '));
    return header.simplified();
}

QString CsvFile::formatCell(const QString &value)
{
    const QString cell = storableValue(value);
    // storableValue has already removed every double quote, so wrapping in quotes cannot clash
    // with the content, and parseDataLine reads the cell back whole.
    if (cell.contains(QLatin1Char(',')))
        return QLatin1Char('"') + cell + QLatin1Char('"');
    return cell;
}

QString CsvFile::formatRow(const QStringList &cells)
{
    QString line;
    for (int i = 0; i < cells.size(); ++i) {
        if (i > 0)
            line += QLatin1Char(',');
        line += formatCell(cells.at(i));
    }
    return line;
}

QString CsvFile::formatHeaderRow(const QStringList &names)
{
    QString line;
    for (int i = 0; i < names.size(); ++i) {
        if (i > 0)
            line += QLatin1Char(',');
        line += storableHeader(names.at(i));
    }
    return line;
}

QStringList CsvFile::splitLines(const QString &text)
{
    QStringList lines;
    int start = 0;
    const int size = text.size();
    for (int i = 0; i <= size; ++i) {
        // Each CR or LF ends a line. The empty piece between "\r" and "\n" is skipped, as is every
        // blank line, so "a\r\n\r\nb" gives "a" and "b".
        if (i == size || text.at(i) == QLatin1Char('\r') || text.at(i) == QLatin1Char('\n')) {
            if (i > start)
                lines.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    return lines;
}

QStringList CsvFile::parseHeaderLine(const QString &line, QChar separator)
{
    // Spreadsheets put headings between double quotes (","1000","1200""): read like data cells,
    // so the quotes go and the width is the number inside them.
    QStringList headers = parseDataLine(line, separator);
    for (QString &header : headers)
        header = header.simplified();
    return headers;
}

QStringList CsvFile::parseDataLine(const QString &line, QChar separator)
{
    QStringList cells;
    QString buffer;
    bool quoting = false;
    for (const QChar c : line) {
        // Each double quote toggles quoting and is dropped, so "\"1,000\",x" gives ["1,000","x"].
        // A doubled quote adds nothing, and a trailing separator yields a final empty cell.
        if (c == QLatin1Char('"'))
            quoting = !quoting;
        else if (!quoting && c == separator) {
            cells.append(buffer);
            buffer.clear();
        } else
            buffer += c;
    }
    cells.append(buffer);
    return cells;
}

namespace {
// These are the codec names passed to TextEncodings and kept in TextEncoding::codec.
const QByteArray kUtf8("UTF-8");
const QByteArray kWindows1252("windows-1252");

// The text of a table's bytes; source names them in the log line that tells of bytes left out.
QString decodeTable(const QByteArray &bytes, TextEncoding *encoding, const QString &source)
{
    TextEncoding found;
    QString text;
    const QByteArray markEncoding = TextEncodings::byteOrderMarkEncoding(bytes);
    if (!markEncoding.isEmpty()) {
        // Written back as UTF-8 without the mark: every character is kept and reads back the same.
        found.codec = kUtf8;
        const int markSize = TextEncodings::byteOrderMarkSize(bytes);
        qsizetype dropped = 0;
        // The text is decoded from just past the mark; dropped counts the trailing bytes that make
        // no whole character.
        text = TextEncodings::decode(bytes.constData() + markSize, bytes.size() - markSize, markEncoding, &dropped);
        if (dropped != 0) {
            qWarning().noquote() << QStringLiteral(
                "%1: the last %2 byte(s) make no whole %3 character and are left out")
                                        .arg(source)
                                        .arg(dropped)
                                        .arg(QString::fromLatin1(markEncoding));
        }
        // A leading U+FEFF left over from decoding is removed so it does not become part of the
        // first heading.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
    } else if (TextEncodings::isValidUtf8(bytes)) {
        // Plain ASCII is valid UTF-8 too: such a file is written back in the local encoding, as
        // before.
        const bool ascii = std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return uchar(c) < 0x80; });
        // A file of pure ASCII keeps the default codec.
        if (!ascii)
            found.codec = kUtf8;
        text = TextEncodings::decode(bytes, kUtf8);
    } else {
        found.codec = kWindows1252;
        text = TextEncodings::decode(bytes, kWindows1252);
    }
    if (encoding)
        *encoding = found;
    return text;
}
} // namespace

QString CsvFile::decode(const QByteArray &bytes, TextEncoding *encoding)
{
    // "Table text" names the source in the log line about left-out bytes, because these bytes have
    // no file path.
    return decodeTable(bytes, encoding, QStringLiteral("Table text"));
}

QByteArray CsvFile::encode(const QString &text, const TextEncoding &encoding)
{
    // A character the file's encoding cannot hold (typed into a Windows-1252 file) is never
    // replaced: the file is written as UTF-8, which holds everything and reads back the same.
    if (!TextEncodings::canEncode(text, encoding.codec))
        return TextEncodings::encode(text, kUtf8);
    return TextEncodings::encode(text, encoding.codec);
}

qint64 CsvFile::maxFileSize()
{
    // 8 × 1024 × 1024 = 8,388,608 bytes.
    return qint64(8) * 1024 * 1024;
}

QString CsvFile::readText(const QString &path, bool *ok, QString *errorText, TextEncoding *encoding)
{
    QFile file(path);
    auto fail = [ok, errorText](const QString &reason) {
        if (ok)
            *ok = false;
        if (errorText)
            *errorText = reason;
        return QString();
    };
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    // Only what a table can reasonably hold is read: a larger file is refused before any of it
    // is loaded (a file that grows while being read is cut at the limit and refused too).
    if (file.size() > maxFileSize())
        return fail(QCoreApplication::translate("CsvFile", "the file is larger than %1 MB, too large for a table")
                        .arg(maxFileSize() / (1024 * 1024)));
    // One byte beyond the limit is requested, so a file that grew past 8,388,608 bytes after the
    // size check is caught by the next test.
    const QByteArray bytes = file.read(maxFileSize() + 1);
    file.close();
    if (bytes.size() > maxFileSize())
        return fail(QCoreApplication::translate("CsvFile", "the file is larger than %1 MB, too large for a table")
                        .arg(maxFileSize() / (1024 * 1024)));
    if (ok)
        *ok = true;
    return decodeTable(bytes, encoding, path);
}

bool CsvFile::writeText(
    const QString &path, const QString &text, QString *errorText, int *errorCode, const TextEncoding &encoding)
{
    // encode() chooses the bytes: the table's own encoding, or UTF-8 when some character does not
    // fit it.
    return Utils::Fs::saveToFile(path, encode(text, encoding), errorText, errorCode);
}
