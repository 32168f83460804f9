#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <QByteArray>

// CsvFile: one catalogue table in memory (a heading row and data rows of text cells) and the
// single CSV dialect every table file and every pasted block of the program is read and written
// in. The dialect, in short:
//  - "," separates cells; the first line is the heading row, split at every comma with no
//    quote handling, each heading trimmed and its inner white space collapsed;
//  - in data lines a double quote switches quoting on and off and is itself dropped; while
//    quoting is on a comma belongs to the cell; data cells are otherwise taken exactly;
//  - CR and LF both end a line and empty lines are skipped, so no cell ever holds a line break;
//  - short rows are padded to the heading count, long rows keep every cell;
//  - a file is read as Unicode when a byte-order mark says so, else as UTF-8 when its bytes
//    are valid UTF-8, else as Windows-1252 (files written on a Windows PC in its 8-bit code
//    page); it is written back in the encoding it was read in (Unicode files as UTF-8, no
//    byte-order mark), new files in the local 8-bit encoding;
//  - a heading or cell between double quotes (as spreadsheets write them) reads without them;
//  - on write a cell holding a comma is put between double quotes, nothing else is quoted.
// Files larger than maxFileSize() are refused, so a stray huge file cannot exhaust memory.
// Because the dialect has no escape for a double quote and no way to hold a line break, values
// entering a table (setRow, replaceAll, insertColumn) and every line written are made storable:
// a double quote becomes two apostrophes, a line break a space, and a comma in a heading a
// space. Reading never produces such characters, so a table read from a file is never altered.
// Files are written whole or not at all (temporary file renamed over the old one).
// The encoding a table file was read in, so that it is written back in the same one (never with
// a byte-order mark). The default is the form of new files: the local 8-bit encoding.
struct TextEncoding
{
    QByteArray codec; // empty: the local 8-bit encoding

    bool operator==(const TextEncoding &other) const { return codec == other.codec; }
    bool operator!=(const TextEncoding &other) const { return !(*this == other); }
};

class CsvFile
{
public:
    CsvFile() = default;
    // Same as open(path, defaultHeader).
    explicit CsvFile(const QString &path, const QString &defaultHeader = QString());

    // Builds the table from a file. ".csv" is appended to the path unless it already ends with
    // it. When defaultHeader is given and no file exists, the headings are defaultHeader split
    // at commas (kept as they are) and there are no rows; nothing is written yet. Returns false
    // (after a log line) when the file cannot be read or is empty; the table is then empty.
    bool open(const QString &path, const QString &defaultHeader = QString());

    // Builds a table (without file name) from text: file contents or pasted text.
    static CsvFile fromText(const QString &text, QChar separator = QLatin1Char(','));

    QString fileName() const { return m_fileName; }
    void setFileName(const QString &path) { m_fileName = path; }

    const QStringList &headers() const { return m_headers; }
    const QList<QStringList> &rows() const { return m_rows; }
    int rowCount() const { return m_rows.size(); }
    int columnCount() const { return m_headers.size(); }
    bool isEmpty() const { return m_headers.isEmpty() && m_rows.isEmpty(); }

    // The cells of a row; empty when out of range.
    QStringList row(int index) const;
    // The text of a cell; empty when either index is out of range.
    QString cell(int row, int column) const;
    // Index of the first heading with that name, or -1.
    int columnIndex(const QString &name) const;
    // Index of the first row whose cell in keyColumn equals key, or -1.
    int findRow(const QString &key, int keyColumn = 0) const;
    // The cell in the named column of the first row whose column 0 equals key; empty when no
    // row or column matches.
    QString value(const QString &key, const QString &columnName) const;

    // Replaces the first row whose cell in keyColumn equals the value in keyColumn, or appends
    // the values as a new row. Refused (debug log line) when keyColumn is out of range or the
    // number of values differs from the heading count.
    void setRow(const QStringList &values, int keyColumn = 0);
    // Removes the first row whose column 0 equals key.
    void removeRow(const QString &key);
    // Inserts a heading at index (clamped to the headings) and an empty cell at the same
    // position in every row.
    void insertColumn(const QString &name, int index);
    // Removes the first heading with that name and its cell from every row long enough to hold it.
    void removeColumn(const QString &name);
    // Sets every cell of the named column equal to oldValue to newValue; returns how many were
    // set (0 for an unknown column).
    int replaceAll(const QString &columnName, const QString &oldValue, const QString &newValue);
    void clearRows() { m_rows.clear(); }

    // Writes the table to fileName() with the platform's line ending. Returns false (after a
    // critical log line; reason in errorText) when it cannot be written; the old file is then
    // left whole.
    bool save(QString *errorText = nullptr, int *errorCode = nullptr) const;
    // The text save() writes.
    QString toText(const QString &lineEnd = platformLineEnd()) const;

    // --- The dialect, for the table models and everything else that reads or writes tables ---

    // CRLF on Windows, LF elsewhere.
    static QString platformLineEnd();
    // A value as it can be stored: double quotes become two apostrophes, CR, LF and CRLF a space.
    static QString storableValue(const QString &value);
    // A heading as it reads back: storable, commas become spaces, white space simplified.
    static QString storableHeader(const QString &name);
    // One data cell as written: storable, and between double quotes when it holds a comma.
    static QString formatCell(const QString &value);
    // A data line (no line end): the cells formatted and joined by commas.
    static QString formatRow(const QStringList &cells);
    // The heading line (no line end): the headings made storable and joined by commas.
    static QString formatHeaderRow(const QStringList &names);
    // The non-empty lines of a text (split at every CR and LF).
    static QStringList splitLines(const QString &text);
    // The headings of a heading line.
    static QStringList parseHeaderLine(const QString &line, QChar separator = QLatin1Char(','));
    // The cells of a data line (quote handling as described above).
    static QStringList parseDataLine(const QString &line, QChar separator = QLatin1Char(','));

    // File text: decoding (Unicode when a byte-order mark says so, else UTF-8 when the bytes
    // are valid UTF-8, else Windows-1252; encoding gets what was chosen) and encoding (in the
    // given encoding; text that encoding cannot hold is written as UTF-8 instead, so no
    // character is ever replaced).
    static QString decode(const QByteArray &bytes, TextEncoding *encoding = nullptr);
    static QByteArray encode(const QString &text, const TextEncoding &encoding = TextEncoding());
    // The largest table file read: 8 MiB, far beyond any real price grid or range table.
    static qint64 maxFileSize();
    // Reads a whole file as text; ok is false when it cannot be opened or is larger than
    // maxFileSize() (errorText then says so and nothing is read).
    static QString readText(
        const QString &path, bool *ok = nullptr, QString *errorText = nullptr, TextEncoding *encoding = nullptr);
    // Writes text to a file in the given encoding, whole or not at all (Utils::Fs::saveToFile:
    // the text goes to a temporary file that replaces the old file only when complete). On
    // failure the reason and the file error number are handed out.
    static bool writeText(const QString &path, const QString &text, QString *errorText = nullptr,
        int *errorCode = nullptr, const TextEncoding &encoding = TextEncoding());

private:
    void parse(const QString &text, QChar separator);

    QString m_fileName;
    TextEncoding m_encoding;
    QStringList m_headers;
    QList<QStringList> m_rows;
};
