/*
 * Tests ProductTableModel's loading, parsing, editing and CSV writing, and the RangeColumns
 * helpers that classify column headings, check typed sizes and vet pasted tables. Most model tests
 * attach QAbstractItemModelTester, so every reset and change is also checked against the
 * item-model rules. writeFile puts raw bytes into a QTemporaryDir, so line endings and encodings
 * are set exactly. The two message constants are the exact texts rangesTextFromPaste reports,
 * compared word for word in pasteCheck.
 */
#include "storage/csvfile.h"
#include "tables/producttablemodel.h"
#include "tables/rangecolumns.h"
#include "testmain.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {
void attachTester(QAbstractItemModel *model)
{
    // Parented to the model, so the tester is deleted with it; QtTest mode turns any breach of the
    // model rules into a test failure.
    new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::QtTest, model);
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // An empty path on failure makes the following load fail, which the test then reports.
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(content);
    return path;
}

// Expected when no heading line holds a Range column, including an empty paste.
const char *const rangeMessage
    = "Your data must contain the column heading 'Range' \n\nColumn names used by Ulvo include:\n\nRange, Band, Max "
      "Width,Min Width,Max Drop,Pattern Direction,Turnable,Max Area,Fabric Code,Type Code\n\nColumns can be in any "
      "order and can be in upper or lower case.";
// Expected for a stock sheet that lacks one of its required headings.
const char *const stockMessage = "Required headers:\n Type Code, Fabric Code, Range, Band\n (in any order)\nColour, "
                                 "Max Width, Min Width, Max Drop are optional\nalso Pattern Direction and Turnable are "
                                 "optional for roller blinds.";
} // namespace

class TestProductTableModel : public QObject
{
    Q_OBJECT

private slots:
    void loadFileResetsTheModelWithTextCells()
    {
        QTemporaryDir dir;
        // CRLF line endings, a quoted cell holding a comma, and a second row one cell short of the
        // four headings.
        const QString path = writeFile(dir, QStringLiteral("Blackout.csv"),
            "Range,Colour,Band,Max Width\r\nAlto,\"Blue, Navy\",A,2400\r\nBravo,White,B\r\n");
        ProductTableModel model;
        attachTester(&model);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        // A successful load resets the model exactly once.
        QVERIFY(model.loadFile(path));
        QCOMPARE(reset.count(), 1);
        QCOMPARE(model.columnCount(), 4);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.data(model.index(0, 1)), QVariant(QStringLiteral("Blue, Navy")));
        // The short row is padded with empty text rather than an invalid value.
        QCOMPARE(model.data(model.index(1, 3)), QVariant(QString())); // short row padded
        // Rows are numbered from 1 in the vertical header.
        QCOMPARE(model.headerData(1, Qt::Vertical), QVariant(2));
        QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
        QCOMPARE(model.fileName(), path);
    }

    void loadFileFailures()
    {
        QTemporaryDir dir;
        ProductTableModel model;
        attachTester(&model);
        // The model is filled first so the test shows that a failed load also empties it.
        QVERIFY(model.parseTableText(QStringLiteral("Range\nAlto")));
        QVERIFY(!model.loadFile(dir.filePath(QStringLiteral("missing.csv"))));
        QCOMPARE(model.columnCount(), 0);
        QVERIFY(model.parseTableText(QStringLiteral("Range\nAlto")));
        // A file holding only a line break counts as a failed load and leaves no rows or columns.
        QVERIFY(!model.loadFile(writeFile(dir, QStringLiteral("empty.csv"), "\r\n")));
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 0);
    }

    void toCsv_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("csv");
        QTest::newRow("comma cell quoted, others not")
            << QStringLiteral("Range,Colour\nAlto,\"Blue, Navy\"\nBravo,White")
            << QStringLiteral("Range,Colour\nAlto,\"Blue, Navy\"\nBravo,White");
        // Each cell is trimmed and inner runs of spaces collapse to one.
        QTest::newRow("white space simplified") << QStringLiteral(" Range ,Colour\n  Alto   Plus ,White ")
                                                << QStringLiteral("Range,Colour\nAlto Plus,White");
        // Extra cells past the headings are dropped, and a short row is padded with empty cells.
        QTest::newRow("long row cut to the columns, short row padded") << QStringLiteral(
            "Range,Colour,Band\nAlto,Blue,A,extra\nBravo") << QStringLiteral("Range,Colour,Band\nAlto,Blue,A\nBravo,,");
        // With headings but no rows the output still ends with a line break.
        QTest::newRow("no rows") << QStringLiteral("Range,Colour") << QStringLiteral("Range,Colour\n");
    }

    void toCsv()
    {
        QFETCH(QString, input);
        QFETCH(QString, csv);
        ProductTableModel model;
        QVERIFY(model.parseTableText(input));
        // For these inputs both argument values give the same text.
        QCOMPARE(model.toCsv(true), csv);
        QCOMPARE(model.toCsv(false), csv);
    }

    void typedTextCannotBreakItsRow()
    {
        ProductTableModel model;
        attachTester(&model);
        QVERIFY(model.parseTableText(QStringLiteral("Range,Colour,Band\nAlto,Blue,A")));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // The typed text holds a double quote, a comma and a line break; dataChanged covers only
        // that one cell.
        QVERIFY(model.setData(model.index(0, 1), QStringLiteral("Sky \"light\",\nNavy")));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex(), model.index(0, 1));
        QCOMPARE(changed.first().at(1).toModelIndex(), model.index(0, 1));

        // Written and read back, the row keeps its three cells and the text its meaning.
        ProductTableModel reread;
        QVERIFY(reread.parseTableText(model.toCsv(true)));
        QCOMPARE(reread.rowCount(), 1);
        // Double quotes become two single quotes and the line break a space, so "Sky
        // \"light\",\nNavy" reads back as "Sky ''light'', Navy" with the row still three cells
        // wide.
        QCOMPARE(reread.cellValue(0, 1), QVariant(QStringLiteral("Sky ''light'', Navy")));
        QCOMPARE(reread.cellValue(0, 2), QVariant(QStringLiteral("A")));
        // A column past the end gives an invalid QVariant, not empty text.
        QVERIFY(!reread.cellValue(0, 3).isValid());
    }

    void clearAndFailedPasteEmptyTheTable()
    {
        ProductTableModel model;
        attachTester(&model);
        QVERIFY(model.parseTableText(QStringLiteral("Range\nAlto")));
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.clear();
        QCOMPARE(reset.count(), 1);
        QCOMPARE(model.columnCount(), 0);
        // After clear there are no headings either, so the CSV text is empty.
        QCOMPARE(model.toCsv(true), QString());

        // A tab separator is accepted, but the output is always written with commas.
        QVERIFY(model.parseTableText(QStringLiteral("Range\tColour\nAlto\tBlue"), QLatin1Char('\t')));
        QCOMPARE(model.toCsv(true), QStringLiteral("Range,Colour\nAlto,Blue"));
        // Empty text fails and leaves the table empty instead of keeping the earlier rows.
        QVERIFY(!model.parseTableText(QString()));
        QCOMPARE(model.rowCount(), 0);
    }

    void saveFileWritesTheTableWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Blackout.csv"));
        ProductTableModel model;
        QVERIFY(model.parseTableText(QStringLiteral("Range,Colour\nAlto,\"Blue, Navy\"")));
        QString error;
        QVERIFY2(model.saveFile(path, &error), qPrintable(error));
        ProductTableModel reread;
        QVERIFY(reread.loadFile(path));
        QCOMPARE(reread.toCsv(true), model.toCsv(true));

        // A file that cannot be written is reported with its reason, and nothing is left behind.
        const QString blocked = writeFile(dir, QStringLiteral("notAFolder"), "x") + QStringLiteral("/Blackout.csv");
        int code = 0;
        QVERIFY(!model.saveFile(blocked, &error, &code));
        QVERIFY(!error.isEmpty());
        // A failed save leaves no file at the target path.
        QVERIFY(!QFile::exists(blocked));
    }

    // A range table written on a Windows PC in its 8-bit code page keeps its characters and its
    // bytes through a load and a save.
    void windowsTextIsSavedInItsOwnEncoding()
    {
        QTemporaryDir dir;
        // The bytes end without a line break, so the final comparison also shows that none is
        // added on save.
        const QByteArray bytes("Range,Colour\nCaf\xe9,Cr\xe8me \xa3"); // range tables end without a line break
        const QString path = writeFile(dir, QStringLiteral("Cafe.csv"), bytes);
        ProductTableModel model;
        QVERIFY(model.loadFile(path));
        QCOMPARE(model.cellValue(0, 0).toString(), QStringLiteral("Caf\u00e9"));
        QCOMPARE(model.cellValue(0, 1).toString(), QStringLiteral("Cr\u00e8me \u00a3"));
        QVERIFY(model.saveFile(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The saved file is byte for byte the loaded one, so the 8-bit encoding is kept rather
        // than converted.
        QCOMPARE(file.readAll(), bytes);
    }

    void columnChoices_data()
    {
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QStringList>("choices");
        QTest::addColumn<bool>("size");
        // An empty string in the list is a valid choice that leaves the cell blank.
        QTest::newRow("pattern direction")
            << QStringLiteral("Pattern Direction")
            << QStringList { QString(), QStringLiteral("V"), QStringLiteral("H") } << false;
        // Headings match without regard to case, but only as the whole heading, as the next row
        // shows.
        QTest::newRow("turnable") << QStringLiteral("TURNABLE")
                                  << QStringList { QStringLiteral("No"), QStringLiteral("Yes"), QString() } << false;
        QTest::newRow("turnable must be the whole heading")
            << QStringLiteral("Turnable Fabric") << QStringList() << false;
        // The size columns are Max Width, Min Width and Max Area; Colour and Range are not.
        QTest::newRow("max width") << QStringLiteral("Max Width") << QStringList() << true;
        QTest::newRow("min width") << QStringLiteral("Min Width") << QStringList() << true;
        QTest::newRow("max area") << QStringLiteral("max area") << QStringList() << true;
        QTest::newRow("colour") << QStringLiteral("Colour") << QStringList() << false;
        QTest::newRow("range") << QStringLiteral("Range") << QStringList() << false;
    }

    void columnChoices()
    {
        QFETCH(QString, heading);
        QFETCH(QStringList, choices);
        QFETCH(bool, size);
        QCOMPARE(RangeColumns::choices(heading), choices);
        QCOMPARE(RangeColumns::isSizeColumn(heading), size);
    }

    void sizeEntry_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("stored");
        QTest::newRow("2400") << QStringLiteral("2400") << true << QStringLiteral("2400");
        // Surrounding spaces are trimmed and decimals are kept.
        QTest::newRow("decimal") << QStringLiteral(" 1200.5 ") << true << QStringLiteral("1200.5");
        QTest::newRow("largest") << QStringLiteral("9999.99") << true << QStringLiteral("9999.99");
        // 0 is accepted but stored as an empty cell, the same as an empty entry.
        QTest::newRow("0 empties") << QStringLiteral("0") << true << QString();
        QTest::newRow("empty clears") << QString() << true << QString();
        // Values above 9999.99, negative numbers and text that is not a number are refused.
        QTest::newRow("10000 dropped") << QStringLiteral("10000") << false << QString();
        QTest::newRow("-5 dropped") << QStringLiteral("-5") << false << QString();
        QTest::newRow("text dropped") << QStringLiteral("wide") << false << QString();
        QTest::newRow("not a number dropped") << QStringLiteral("nan") << false << QString();
    }

    void sizeEntry()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, stored);
        QString entry = QStringLiteral("unchanged");
        QCOMPARE(RangeColumns::sizeFromEntry(typed, &entry), accepted);
        // entry starts as "unchanged" so the test shows that a refused entry leaves it untouched.
        QCOMPARE(entry, accepted ? stored : QStringLiteral("unchanged"));
    }

    void pasteCheck_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("message");
        QTest::newRow("no Range column") << QStringLiteral("Colour,Band,Max Width\nBlue,A,2000") << false
                                         << QString::fromUtf8(rangeMessage);
        // Headings match without regard to case, and "priceband" is taken as the Band column.
        QTest::newRow("RANGE, priceband") << QStringLiteral("RANGE,priceband\nAlto,A") << true << QString();
        QTest::newRow("spaces around the heading") << QStringLiteral(" Range ,Colour\nAlto,Blue") << true << QString();
        // Leading blank lines are skipped before the heading line is read.
        QTest::newRow("leading blank line") << QStringLiteral("\nRange\nAlto") << true << QString();
        // Only the heading line counts, so Range in a data line does not satisfy the check.
        QTest::newRow("Range only in a data line")
            << QStringLiteral("Colour\nRange") << false << QString::fromUtf8(rangeMessage);
        QTest::newRow("empty paste") << QString() << false << QString::fromUtf8(rangeMessage);
        // A Stock Description heading marks a stock sheet, which also needs Type Code, Fabric
        // Code, Range and Band; PriceBand counts as Band.
        QTest::newRow("stock sheet complete")
            << QStringLiteral("Stock Description,Type Code,Fabric Code,Range,PriceBand\nRoller,T1,F1,Alto,A") << true
            << QString();
        // Runs of spaces inside a heading collapse to one, so "Fabric  Code" still matches.
        QTest::newRow("stock sheet, two spaces in Fabric Code")
            << QStringLiteral("Stock Description,Type Code,Fabric  Code,Range,Band\nx") << true << QString();
        QTest::newRow("stock sheet without Band") << QStringLiteral("Stock Description,Type Code,Fabric Code,Range\nx")
                                                  << false << QString::fromUtf8(stockMessage);
    }

    void pasteCheck()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(QString, message);
        // error starts as "stale", so a passing row shows it is set to empty on success, not left
        // as it was.
        QString error = QStringLiteral("stale");
        const QString result = RangeColumns::rangesTextFromPaste(text, &error);
        QCOMPARE(error, message);
        // An accepted paste is used exactly as pasted (aliases only count for the check).
        QCOMPARE(result, accepted ? text : QString());
    }
};

ULVO_TEST_MAIN(TestProductTableModel)
#include "tst_producttablemodel.moc"
