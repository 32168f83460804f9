#include "storage/csvfile.h"

#include "app/utils.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

CsvFile::CsvFile(const QString &path, const QString &defaultHeader)
{
    open(path, defaultHeader);
}

bool CsvFile::open(const QString &path, const QString &defaultHeader)
{
    m_headers.clear();
    m_rows.clear();
    m_fileName = path.endsWith(QLatin1String(".csv")) ? path : path + QLatin1String(".csv");

    if (!defaultHeader.isEmpty() && !QFileInfo::exists(m_fileName)) {
        m_headers = defaultHeader.split(QLatin1Char(','));
        return true;
    }

    bool ok = false;
    const QString text = readText(m_fileName, &ok);
    if (!ok) {
        qCritical().noquote() << QStringLiteral("Failed to open csv file: ") + m_fileName;
        return false;
    }
    if (text.size() < 2) {
        qCritical().noquote() << QStringLiteral("csv file: ") + m_fileName + QStringLiteral(" is empty or invalid");
        return false;
    }
    parse(text, QLatin1Char(','));
    return !m_headers.isEmpty();
}

CsvFile CsvFile::fromText(const QString &text, QChar separator)
{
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
    return cell(findRow(key, 0), column);
}

void CsvFile::setRow(const QStringList &values, int keyColumn)
{
    if (keyColumn < 0 || keyColumn >= m_headers.size() || keyColumn >= values.size()) {
        qDebug() << "setRow invalid keyCol" << keyColumn;
        return;
    }
    if (values.size() != m_headers.size()) {
        qDebug().noquote() << "setRow invalid values count" << values.join(QLatin1Char(',')) << " _headers"
                           << m_headers.join(QLatin1Char(','));
        return;
    }
    QStringList cells;
    cells.reserve(values.size());
    for (const QString &value : values)
        cells.append(storableValue(value));
    const int index = findRow(cells.at(keyColumn), keyColumn);
    if (index >= 0)
        m_rows[index] = cells;
    else
        m_rows.append(cells);
}

void CsvFile::removeRow(const QString &key)
{
    const int index = findRow(key, 0);
    if (index >= 0)
        m_rows.removeAt(index);
}

void CsvFile::insertColumn(const QString &name, int index)
{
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
    if (m_fileName.isEmpty())
        error = QStringLiteral("no file name");
    else if (writeText(m_fileName, toText(platformLineEnd()), &error, &code))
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
    if (!value.contains(quote) && !value.contains(cr) && !value.contains(lf))
        return value;
    QString result;
    result.reserve(value.size() + 4);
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
    header.replace(QLatin1Char(','), QLatin1Char(' '));
    return header.simplified();
}

QString CsvFile::formatCell(const QString &value)
{
    const QString cell = storableValue(value);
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
    QStringList headers = line.split(separator);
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

QString CsvFile::decode(const QByteArray &bytes)
{
    QTextCodec *codec = QTextCodec::codecForUtfText(bytes, QTextCodec::codecForLocale());
    return codec->toUnicode(bytes);
}

QByteArray CsvFile::encode(const QString &text)
{
    return text.toLocal8Bit();
}

QString CsvFile::readText(const QString &path, bool *ok, QString *errorText)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (ok)
            *ok = false;
        if (errorText)
            *errorText = file.errorString();
        return QString();
    }
    const QByteArray bytes = file.readAll();
    file.close();
    if (ok)
        *ok = true;
    return decode(bytes);
}

bool CsvFile::writeText(const QString &path, const QString &text, QString *errorText, int *errorCode)
{
    return Utils::Fs::saveToFile(path, encode(text), errorText, errorCode);
}
