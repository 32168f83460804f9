/*
 * Exercises CsvFile, the comma-separated table reader and writer. Text is parsed into a heading
 * row, whose whitespace is simplified, and data rows, whose cells are kept exactly; tables are
 * saved and reloaded through a temporary folder; byte-order marks and 8-bit encodings are checked;
 * rows are looked up and edited by key column; and missing, empty, unreadable or oversized files
 * are refused. Every expected log line is declared with QTest::ignoreMessage before the call that
 * emits it, so a test also fails when that message is not produced.
 */
#include "testmain.h"

#include "storage/csvfile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using Rows = QList<QStringList>;
// Registers Rows so it can be used as a QTest::addColumn type and read back with QFETCH in the
// data-driven tests.
Q_DECLARE_METATYPE(Rows)

namespace {
// Converts each literal from UTF-8, so expected cells can hold characters such as "é" written
// directly in the source.
QStringList L(std::initializer_list<const char *> cells)
{
    QStringList list;
    for (const char *cell : cells)
        list.append(QString::fromUtf8(cell));
    return list;
}

// Builds a Rows value row by row through L, in the same shape that CsvFile::rows() returns.
Rows R(std::initializer_list<std::initializer_list<const char *>> rows)
{
    Rows list;
    for (const auto &row : rows)
        list.append(L(row));
    return list;
}
} // namespace

class TestCsvFile : public QObject
{
    Q_OBJECT

private:
    // Removed with the test object, so every file written by the slots lives only for one run;
    // each slot picks its own file name, and tiny.csv is rewritten on purpose.
    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Returns an empty array when the file cannot be opened, so a missing file compares equal to
    // an empty one.
    static QByteArray readBytes(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Truncate drops earlier content when a name is reused. A failing QVERIFY here returns only
    // from this helper, but the test is still marked failed.
    static void writeBytes(const QString &file, const QByteArray &bytes)
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

private slots:
    void parse_data();
    void parse();
    void noHeadingRow();
    void storedValuesReadBack_data();
    void storedValuesReadBack();
    void saveReloadSaveIsByteIdentical();
    void openMissingFile();
    void openEmptyOrUnreadable();
    void byteOrderMark_data();
    void byteOrderMark();
    void lookups();
    void rowAndColumnEdits();
    void saveFailureReported();
    void eightBitFileKeepsItsEncoding_data();
    void eightBitFileKeepsItsEncoding();
    void hugeFileRefused();
};

// Each case gives raw text, the headings expected after parsing and the data rows. Headings have
// their whitespace simplified and lose their quotes, while data cells keep spaces exactly. A quote
// anywhere in a cell switches quoting on or off and is itself dropped. CR, LF and CRLF all end a
// line, and blank lines are skipped, including those before the heading.
void TestCsvFile::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<Rows>("rows");

    const QStringList ab { QStringLiteral("a"), QStringLiteral("b") };
    QTest::newRow("quoted comma") << QStringLiteral("a,b\n\"x,y\",z\n") << ab << R({ { "x,y", "z" } });
    QTest::newRow("single comma quoted") << QStringLiteral("a,b\n\",\",z") << ab << R({ { ",", "z" } });
    QTest::newRow("empty middle cell") << QStringLiteral("a,b,c\nx,,y") << L({ "a", "b", "c" })
                                       << R({ { "x", "", "y" } });
    QTest::newRow("trailing comma") << QStringLiteral("a,b\nx,") << ab << R({ { "x", "" } });
    // "a,b,c\nx" gets two empty cells so the row has as many cells as there are headings; in the
    // next case a longer row keeps all four of its cells although there are only two headings.
    QTest::newRow("short row padded") << QStringLiteral("a,b,c\nx") << L({ "a", "b", "c" }) << R({ { "x", "", "" } });
    QTest::newRow("long row kept") << QStringLiteral("a,b\n1,2,3,4") << ab << R({ { "1", "2", "3", "4" } });
    // "  Max   Width " becomes "Max Width" as a heading, but the data cells "  x " and " y " keep
    // every space.
    QTest::newRow("headers simplified, cells exact")
        << QStringLiteral("  Max   Width ,\tb\n  x , y ") << L({ "Max Width", "b" }) << R({ { "  x ", " y " } });
    QTest::newRow("quoted headers read without their quotes")
        << QStringLiteral("\"a,b\"\n1,2") << L({ "a,b" }) << R({ { "1", "2" } });
    QTest::newRow("spreadsheet headings") << QStringLiteral(",\"1000\",\"1200\"\n\"1000\",1,2")
                                          << L({ "", "1000", "1200" }) << R({ { "1000", "1", "2" } });
    // The quotes pair up and vanish: the first opens quoting, the doubled pair closes and reopens
    // it, and the last closes it, leaving "xy".
    QTest::newRow("doubled quote reads as nothing")
        << QStringLiteral("a,b\n\"x\"\"y\",z") << ab << R({ { "xy", "z" } });
    QTest::newRow("quote mid cell") << QStringLiteral("a,b\nx\"1,2\"y,z") << ab << R({ { "x1,2y", "z" } });
    // The quote opened before x is never closed, yet the line break still ends the row, so the
    // comma stays inside the first cell and the second cell is padded empty.
    QTest::newRow("unclosed quote runs to line end")
        << QStringLiteral("a,b\n\"x,y\nz,w") << ab << R({ { "x,y", "" }, { "z", "w" } });
    QTest::newRow("LF") << QStringLiteral("a,b\n1,2\n3,4\n") << ab << R({ { "1", "2" }, { "3", "4" } });
    QTest::newRow("CRLF") << QStringLiteral("a,b\r\n1,2\r\n3,4\r\n") << ab << R({ { "1", "2" }, { "3", "4" } });
    QTest::newRow("CR") << QStringLiteral("a,b\r1,2\r3,4") << ab << R({ { "1", "2" }, { "3", "4" } });
    QTest::newRow("mixed with blank lines")
        << QStringLiteral("\r\n\na,b\r\n\r\n1,2\r\r\n\n3,4\n\n") << ab << R({ { "1", "2" }, { "3", "4" } });
    QTest::newRow("letters in price cells kept as text")
        << QStringLiteral(",1000\n1000,abc") << L({ "", "1000" }) << R({ { "1000", "abc" } });
}

void TestCsvFile::parse()
{
    QFETCH(QString, text);
    QFETCH(QStringList, headers);
    QFETCH(Rows, rows);
    // fromText parses a string directly, with no file involved.
    const CsvFile table = CsvFile::fromText(text);
    QCOMPARE(table.headers(), headers);
    QCOMPARE(table.rows(), rows);
}

// Text made only of line breaks has no heading row. fromText logs with an empty file name, which
// is why the expected message ends in ": ", and the table has no headings and no rows.
void TestCsvFile::noHeadingRow()
{
    QTest::ignoreMessage(QtCriticalMsg, "No lines in csv file: ");
    const CsvFile table = CsvFile::fromText(QStringLiteral("\r\n\n\r"));
    QVERIFY(table.headers().isEmpty());
    QCOMPARE(table.rowCount(), 0);
}

// Each case pairs a stored cell with what it reads back as. Each double quote comes back as two
// apostrophes, and a line break of any kind becomes a single space; commas and spaces survive
// unchanged.
void TestCsvFile::storedValuesReadBack_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("readBack");
    QTest::newRow("comma") << QStringLiteral("a,b") << QStringLiteral("a,b");
    QTest::newRow("only a comma") << QStringLiteral(",") << QStringLiteral(",");
    QTest::newRow("spaces kept") << QStringLiteral("  x  ") << QStringLiteral("  x  ");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("double quote") << QStringLiteral("Roller 47\"") << QStringLiteral("Roller 47''");
    QTest::newRow("quote and comma") << QStringLiteral("\"a\",b") << QStringLiteral("''a'',b");
    QTest::newRow("LF") << QStringLiteral("two\nlines") << QStringLiteral("two lines");
    QTest::newRow("CRLF") << QStringLiteral("two\r\nlines") << QStringLiteral("two lines");
    QTest::newRow("CR") << QStringLiteral("two\rlines") << QStringLiteral("two lines");
}

// Whatever a cell holds, the row reads back with the same cells in the same columns.
void TestCsvFile::storedValuesReadBack()
{
    QFETCH(QString, value);
    QFETCH(QString, readBack);
    // The base name has no ".csv", so the constructor appends it; that is why the reload below
    // opens "values.csv".
    CsvFile table(path(QStringLiteral("values")), QStringLiteral("key,value,after"));
    table.setRow({ QStringLiteral("k"), value, QStringLiteral("last") });
    QVERIFY(table.save());
    // What is held in memory is what comes back from the file.
    QCOMPARE(table.cell(0, 1), readBack);

    const CsvFile again(path(QStringLiteral("values.csv")));
    QCOMPARE(again.headers(), table.headers());
    QCOMPARE(again.rows(), Rows { (QStringList { QStringLiteral("k"), readBack, QStringLiteral("last") }) });
}

// The first save normalises messy input. Loading and saving that result again must give the very
// same bytes, so the written form is stable. The expected bytes show the effects: headings
// simplified, the blank line dropped, the short row padded with a trailing comma, the cell with a
// comma quoted, the doubled quote removed to give BC, and every line ended with platformLineEnd.
void TestCsvFile::saveReloadSaveIsByteIdentical()
{
    const QString file = path(QStringLiteral("messy.csv"));
    // Messy input: odd header spacing, quotes, CRLF, blank lines, short and long rows.
    writeBytes(file, "  Range ,Colour,  Band\r\n\r\n\"Deluxe, Plus\",Red\r\nA,\"B\"\"C\",1,extra\n,,\n");
    CsvFile first(file);
    QVERIFY(first.save());
    const QByteArray once = readBytes(file);
    CsvFile second(file);
    QCOMPARE(second.headers(), first.headers());
    QCOMPARE(second.rows(), first.rows());
    QVERIFY(second.save());
    QCOMPARE(readBytes(file), once);
    // The expected text uses the platform's line end, so the comparison holds on every system.
    const QByteArray lineEnd = CsvFile::platformLineEnd().toLatin1();
    QCOMPARE(once,
        QByteArray("Range,Colour,Band" + lineEnd + "\"Deluxe, Plus\",Red," + lineEnd + "A,BC,1,extra" + lineEnd + ",,"
            + lineEnd));
}

void TestCsvFile::openMissingFile()
{
    // With a default header: the headings, no rows, nothing on disk until saved.
    const QString base = path(QStringLiteral("new"));
    CsvFile table(base, QStringLiteral("group,required,, multiple"));
    QCOMPARE(table.fileName(), base + QStringLiteral(".csv"));
    // In memory the default header keeps the space before "multiple"; only the saved file below
    // has it simplified away.
    QCOMPARE(table.headers(), (L({ "group", "required", "", " multiple" })));
    QCOMPARE(table.rowCount(), 0);
    QVERIFY(!QFile::exists(table.fileName()));
    QVERIFY(table.save());
    QCOMPARE(readBytes(table.fileName()), "group,required,,multiple" + CsvFile::platformLineEnd().toLatin1());

    // ".csv" is appended unless the name ends with it exactly.
    QCOMPARE(CsvFile(path(QStringLiteral("x.CSV")), QStringLiteral("a")).fileName(), path(QStringLiteral("x.CSV.csv")));

    // Without a default header the table stays empty.
    const QString missing = path(QStringLiteral("missing.csv"));
    // Without a default header, opening a missing file fails, logs the path at critical level and
    // leaves the table empty.
    QTest::ignoreMessage(QtCriticalMsg, qPrintable(QStringLiteral("Failed to open csv file: ") + missing));
    CsvFile none;
    QVERIFY(!none.open(missing));
    QVERIFY(none.isEmpty());
}

void TestCsvFile::openEmptyOrUnreadable()
{
    // A file with no bytes, one with a single byte, and one with a UTF-8 mark followed by one byte
    // are each refused with the "is empty or invalid" message.
    for (const QByteArray &content : { QByteArray(), QByteArray("a"),
             QByteArray("\xEF\xBB\xBF"
                        "a") }) {
        const QString file = path(QStringLiteral("tiny.csv"));
        writeBytes(file, content);
        QTest::ignoreMessage(
            QtCriticalMsg, qPrintable(QStringLiteral("csv file: ") + file + QStringLiteral(" is empty or invalid")));
        CsvFile table;
        QVERIFY(!table.open(file));
        QVERIFY(table.isEmpty());
    }
    // A folder in place of the file.
    QDir().mkpath(path(QStringLiteral("folder.csv")));
    // The pattern matches either the open failure or the empty-file message, so either rejection
    // of a folder passes.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^Failed to open csv file: |is empty")));
    QVERIFY(CsvFile(path(QStringLiteral("folder.csv"))).isEmpty());
}

// The same text is stored with a UTF-8 mark, as UTF-16LE with its mark, as UTF-16LE with one stray
// byte, and in the local 8-bit encoding; each must read back to the same headings and row.
// "dropped" is the number of trailing bytes the reader is expected to report.
void TestCsvFile::byteOrderMark_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("dropped");
    const QString text = QStringLiteral("Name,Prix\r\nCaf\u00e9,\u00a312\r\n");
    QTest::newRow("UTF-8 BOM") << QByteArray("\xEF\xBB\xBF" + text.toUtf8()) << 0;
    QByteArray utf16("\xFF\xFE");
    // Writes each UTF-16 code unit as its low byte then its high byte; for example "é" (U+00E9)
    // becomes E9 then 00.
    for (const QChar c : text)
        utf16.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    QTest::newRow("UTF-16LE BOM") << utf16 << 0;
    // Half a character at the end (a file cut short) is left out, and the log says so.
    QTest::newRow("UTF-16LE BOM, odd byte at the end") << utf16 + 'x' << 1;
    QTest::newRow("no BOM (local 8-bit)") << text.toLocal8Bit() << 0;
}

void TestCsvFile::byteOrderMark()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, dropped);
    const QString file = path(QStringLiteral("bom.csv"));
    writeBytes(file, bytes);
    // The warning is declared only for the case with a stray byte, so the other cases fail if they
    // report one.
    if (dropped != 0) {
        QTest::ignoreMessage(QtWarningMsg,
            qPrintable(file
                + QStringLiteral(": the last %1 byte(s) make no whole UTF-16LE character and are left out")
                      .arg(dropped)));
    }
    CsvFile table(file);
    QCOMPARE(table.headers(), (L({ "Name", "Prix" })));
    QCOMPARE(table.rows(), (Rows { { QStringLiteral("Caf\u00e9"), QStringLiteral("\u00a312") } }));
    // Written back in the local encoding without a byte-order mark.
    QVERIFY(table.save());
    QVERIFY(!readBytes(file).startsWith("\xEF\xBB\xBF"));
    QCOMPARE(CsvFile(file).rows(), table.rows());
}

// value(key, column) finds the row whose first cell equals key and returns its cell under the
// named heading. An unknown key or heading gives an empty string, and row() and cell() do the same
// for indexes out of range, negative ones included.
void TestCsvFile::lookups()
{
    const CsvFile table = CsvFile::fromText(QStringLiteral("group,required,notes\nMotor,y,Pick one\nBrackets,\n"));
    QCOMPARE(table.value(QStringLiteral("Motor"), QStringLiteral("notes")), QStringLiteral("Pick one"));
    // The row "Brackets," has an empty second cell, so "required" reads as empty.
    QCOMPARE(table.value(QStringLiteral("Brackets"), QStringLiteral("required")), QString());
    QCOMPARE(table.value(QStringLiteral("Nothing"), QStringLiteral("notes")), QString());
    QCOMPARE(table.value(QStringLiteral("Motor"), QStringLiteral("nothing")), QString());
    QCOMPARE(table.row(5), QStringList());
    QCOMPARE(table.row(-1), QStringList());
    QCOMPARE(table.cell(0, 9), QString());
    QCOMPARE(table.cell(-1, 0), QString());
}

void TestCsvFile::rowAndColumnEdits()
{
    CsvFile table = CsvFile::fromText(QStringLiteral("group,required,notes\nMotor,y,a\nBrackets,n,b\n"));

    // A key already present in column 0 (Motor) replaces that row in place; an unknown key
    // (Fabric) appends a new row at the end.
    table.setRow({ QStringLiteral("Motor"), QStringLiteral("n"), QStringLiteral("changed") });
    table.setRow({ QStringLiteral("Fabric"), QStringLiteral("y"), QString() });
    QCOMPARE(table.rows(), (R({ { "Motor", "n", "changed" }, { "Brackets", "n", "b" }, { "Fabric", "y", "" } })));
    // Keyed by another column: the first row with "n" in column 1 is replaced.
    table.setRow({ QStringLiteral("Replaced"), QStringLiteral("n"), QString() }, 1);
    QCOMPARE(table.row(0), (L({ "Replaced", "n", "" })));

    // Refused: wrong number of values, key column out of range.
    QTest::ignoreMessage(QtDebugMsg, "setRow invalid values count x,y  _headers group,required,notes");
    table.setRow({ QStringLiteral("x"), QStringLiteral("y") });
    QTest::ignoreMessage(QtDebugMsg, "setRow invalid keyCol 3");
    table.setRow({ QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z") }, 3);
    QTest::ignoreMessage(QtDebugMsg, "setRow invalid keyCol -1");
    table.setRow({ QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z") }, -1);
    QCOMPARE(table.rowCount(), 3);

    // Every cell equal to "n" in the "required" column becomes "no", and the number changed is
    // returned. At this point Replaced and Brackets hold "n", giving 2; an unknown column gives 0.
    QCOMPARE(table.replaceAll(QStringLiteral("required"), QStringLiteral("n"), QStringLiteral("no")), 2);
    QCOMPARE(table.replaceAll(QStringLiteral("unknown"), QStringLiteral("n"), QStringLiteral("no")), 0);

    // Removes the row whose first cell matches; an unknown key leaves the table as it is.
    table.removeRow(QStringLiteral("Brackets"));
    table.removeRow(QStringLiteral("Unknown"));
    QCOMPARE(table.rows(), (R({ { "Replaced", "no", "" }, { "Fabric", "y", "" } })));

    // Inserts the heading and an empty cell at the same index in every row, so "Fabric" shifts
    // from index 0 to 1.
    table.insertColumn(QStringLiteral("Code"), 0);
    table.insertColumn(QStringLiteral("end"), 99); // clamped: appended
    QCOMPARE(table.headers(), (L({ "Code", "group", "required", "notes", "end" })));
    QCOMPARE(table.row(1), (L({ "", "Fabric", "y", "", "" })));

    // Drops the heading and the cell at its index in every row; an unknown name changes nothing.
    table.removeColumn(QStringLiteral("required"));
    table.removeColumn(QStringLiteral("unknown"));
    QCOMPARE(table.headers(), (L({ "Code", "group", "notes", "end" })));
    QCOMPARE(table.row(0), (L({ "", "Replaced", "", "" })));

    // Only the rows go; the four headings stay.
    table.clearRows();
    QCOMPARE(table.rowCount(), 0);
    QCOMPARE(table.columnCount(), 4);
}

void TestCsvFile::saveFailureReported()
{
    // A table built by fromText has no file name, so the first save must fail and fill in the
    // error text.
    CsvFile table = CsvFile::fromText(QStringLiteral("a,b\n1,2"));
    QString error;
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^Failed to write csv file")));
    QVERIFY(!table.save(&error)); // no file name
    QVERIFY(!error.isEmpty());

    // A path inside a folder that does not exist fails as well, and also sets a nonzero error
    // code.
    table.setFileName(path(QStringLiteral("no/such/folder/t.csv")));
    error.clear();
    int code = 0;
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^Failed to write csv file")));
    QVERIFY(!table.save(&error, &code));
    QVERIFY(!error.isEmpty());
    QVERIFY(code != 0);
}

// An 8-bit file that is not valid UTF-8 is read with its code page and saved back byte for byte. A
// valid UTF-8 file stays UTF-8. Once a row holds a character the code page cannot hold, such as
// "ł" (U+0142), the whole file is written as UTF-8.
void TestCsvFile::eightBitFileKeepsItsEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<QByteArray>("saved");
    // "café" and "£12" as a Windows PC writes them in its 8-bit code page.
    QTest::newRow("Windows-1252") << QByteArray("Name,Prix\nCaf\xe9,\xa3\x31\x32\n") << L({ "Caf\u00e9", "\u00a312" })
                                  << QByteArray("Name,Prix\nCaf\xe9,\xa3\x31\x32\n");
    QTest::newRow("UTF-8") << QByteArray("Name,Prix\nCaf\xc3\xa9,\xc2\xa3\x31\x32\n") << L({ "Caf\u00e9", "\u00a312" })
                           << QByteArray("Name,Prix\nCaf\xc3\xa9,\xc2\xa3\x31\x32\n");
    QTest::newRow("Windows-1252, then a character it cannot hold (written as UTF-8)")
        << QByteArray("Name,Prix\nCaf\xe9,\xa3\x31\x32\n") << L({ "Caf\u00e9", "\u00a312" })
        << QByteArray("Name,Prix\nCaf\xc3\xa9,\xc2\xa3\x31\x32\n\xc5\x82,x\n");
}

void TestCsvFile::eightBitFileKeepsItsEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, row);
    QFETCH(QByteArray, saved);
    // The expected bytes use LF, so they are turned into CRLF where that is the platform's line
    // end before comparing.
    if (CsvFile::platformLineEnd() != QLatin1String("\n"))
        saved.replace("\n", "\r\n");
    const QString file = path(QStringLiteral("eight.csv"));
    writeBytes(file, bytes);
    CsvFile table(file);
    QCOMPARE(table.rows(), Rows { row });
    // Only the third case has the UTF-8 bytes of "ł" in its expected output, and only then is that
    // row appended; its key is new, so it is added at the end.
    if (saved.contains("\xc5\x82"))
        table.setRow({ QStringLiteral("\u0142"), QStringLiteral("x") });
    QVERIFY(table.save());
    QCOMPARE(readBytes(file), saved);
    // EF BF BD is the UTF-8 form of the replacement character U+FFFD; its absence shows that no
    // character was lost on conversion.
    QVERIFY(!readBytes(file).contains("\xef\xbf\xbd"));
}

// The file is grown to one byte past maxFileSize. readText refuses it, returns empty text, sets ok
// to false and gives a reason that mentions "too large"; opening it through the constructor logs
// the open failure and leaves the table empty.
void TestCsvFile::hugeFileRefused()
{
    const QString file = path(QStringLiteral("huge.csv"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(",1000\n1000,1\n");
        QVERIFY(f.resize(CsvFile::maxFileSize() + 1)); // sparse: no disk used
    }
    bool ok = true;
    QString reason;
    QVERIFY(CsvFile::readText(file, &ok, &reason).isEmpty());
    QVERIFY(!ok);
    QVERIFY2(reason.contains(QLatin1String("too large")), qPrintable(reason));
    QTest::ignoreMessage(QtCriticalMsg, qPrintable(QStringLiteral("Failed to open csv file: ") + file));
    QVERIFY(CsvFile(file).isEmpty());
}

ULVO_TEST_MAIN(TestCsvFile)
#include "tst_csvfile.moc"
