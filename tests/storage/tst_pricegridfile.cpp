/*
 * Tests PriceGridFile, which turns a price table's text into a PriceGrid and formats a grid back
 * into text. A PriceGrid holds the width headings, the drop labels from the first column, and one
 * row of prices for each drop. The parse tests check how empty or unreadable cells become 0 and
 * when hadInvalidCells is set. The format tests check two-decimal output, padding and quoting, and
 * the round trips check that text stays the same through repeated parse and format, even with no
 * width columns.
 */
#include "testmain.h"

#include "storage/pricegridfile.h"

#include <QtTest>

class TestPriceGridFile : public QObject
{
    Q_OBJECT

private slots:
    void parse();
    void format_data();
    void format();
    void writtenTextReadsBackTheSame();
    void dropsWithoutWidthsSurviveSaving();
};

void TestPriceGridFile::parse()
{
    PriceGrid grid;
    // The corner cell is skipped, and headings and drop labels are trimmed, so " 1500 " becomes
    // "1500". The row "1500 ,50," gives 50 and then 0 for its empty cell; "abc" gives 0 and sets
    // the flag.
    QVERIFY(PriceGridFile::parse(QStringLiteral("corner, 1000 ,1200\r\n 1500 ,50,\r\n1800,abc,7.25,9\n"), &grid));
    QCOMPARE(grid.widths, (QStringList { QStringLiteral("1000"), QStringLiteral("1200") }));
    QCOMPARE(grid.drops, (QStringList { QStringLiteral("1500"), QStringLiteral("1800") }));
    // Empty cell: 0 silently; letters: 0 and reported; extra cells of a long row kept.
    QCOMPARE(grid.prices, (QVector<QVector<double>> { { 50, 0 }, { 0, 7.25, 9 } }));
    QVERIFY(grid.hadInvalidCells);

    // The same grid is reused, and a table whose only problem is an empty cell parses with
    // hadInvalidCells false again.
    QVERIFY(PriceGridFile::parse(QStringLiteral(",1000\n1000,\n"), &grid));
    QVERIFY(!grid.hadInvalidCells);
    // "nan" and "inf" are refused as prices: each is stored as 0 and reported as invalid.
    QVERIFY(PriceGridFile::parse(QStringLiteral(",1000\n1000,nan\n1200,inf\n"), &grid));
    QCOMPARE(grid.prices, (QVector<QVector<double>> { { 0 }, { 0 } }));
    QVERIFY(grid.hadInvalidCells);

    QTest::ignoreMessage(QtCriticalMsg, "No lines in csv file: ");
    // Text with only blank lines has no heading row, so parse returns false and the table reader's
    // critical message appears.
    QVERIFY(!PriceGridFile::parse(QStringLiteral("\n\n"), &grid));
}

// Each case gives the exact text expected. Prices have two decimals, and 1.005 prints as 1.00. A
// short price row is padded with empty cells up to the number of widths, and prices beyond the
// widths are left out, so {1, 2, 3} under two widths prints "1.00,2.00". Headings are simplified,
// a drop that contains a comma is quoted, and a value that rounds to zero has no minus sign.
void TestPriceGridFile::format_data()
{
    QTest::addColumn<QStringList>("widths");
    QTest::addColumn<QStringList>("drops");
    QTest::addColumn<QVector<QVector<double>>>("prices");
    QTest::addColumn<QString>("text");

    const QStringList widths { QStringLiteral("1000"), QStringLiteral("1200") };
    QTest::newRow("two decimals") << widths << QStringList { QStringLiteral("1000") }
                                  << QVector<QVector<double>> { { 50, 60 } }
                                  << QStringLiteral(",1000,1200\n1000,50.00,60.00\n");
    QTest::newRow("short row, long row") << widths << QStringList { QStringLiteral("1"), QStringLiteral("2") }
                                         << QVector<QVector<double>> { { 1.005 }, { 1, 2, 3 } }
                                         << QStringLiteral(",1000,1200\n1,1.00,\n2,1.00,2.00\n");
    QTest::newRow("headings simplified, drop with comma quoted")
        << QStringList { QStringLiteral(" 1 000 ") } << QStringList { QStringLiteral("1,000") }
        << QVector<QVector<double>> { { -2.5 } } << QStringLiteral(",1 000\n\"1,000\",-2.50\n");
    QTest::newRow("tiny negative is 0.00, not -0.00")
        << QStringList { QStringLiteral("1000") } << QStringList { QStringLiteral("1000") }
        << QVector<QVector<double>> { { -0.001 } } << QStringLiteral(",1000\n1000,0.00\n");
    QTest::newRow("square metre table") << QStringList { QStringLiteral("Price/Sq metre"), QStringLiteral("Min Price") }
                                        << QStringList { QStringLiteral("Price") }
                                        << QVector<QVector<double>> { { 42, 100 } }
                                        << QStringLiteral(",Price/Sq metre,Min Price\nPrice,42.00,100.00\n");
}

void TestPriceGridFile::format()
{
    QFETCH(QStringList, widths);
    QFETCH(QStringList, drops);
    QFETCH(QVector<QVector<double>>, prices);
    QFETCH(QString, text);
    PriceGrid grid;
    grid.widths = widths;
    grid.drops = drops;
    grid.prices = prices;
    QCOMPARE(PriceGridFile::format(grid), text);
}

void TestPriceGridFile::writtenTextReadsBackTheSame()
{
    PriceGrid grid;
    // The messy input has spaced headings, a quoted drop with a comma, an unreadable price and a
    // short row; once formatted, reparsing and formatting must give the same text again.
    QVERIFY(PriceGridFile::parse(QStringLiteral(" , 1000,1200 \r\n\"1,000\",1.239,x\r\n2000,3\r\n"), &grid));
    const QString once = PriceGridFile::format(grid);
    PriceGrid again;
    QVERIFY(PriceGridFile::parse(once, &again));
    QCOMPARE(again.widths, grid.widths);
    QCOMPARE(again.drops, grid.drops);
    QCOMPARE(PriceGridFile::format(again), once);
}

// A table with drops but no width columns keeps every drop through any number of saves.
void TestPriceGridFile::dropsWithoutWidthsSurviveSaving()
{
    PriceGrid grid;
    // A single heading and no price cells give no widths and three drops.
    QVERIFY(PriceGridFile::parse(QStringLiteral("Drop\n1000\n1200\n1400\n"), &grid));
    const QStringList drops { QStringLiteral("1000"), QStringLiteral("1200"), QStringLiteral("1400") };
    QCOMPARE(grid.drops, drops);
    // Three rounds show that no drop is lost or added however many times the grid is formatted and
    // parsed again.
    for (int save = 0; save < 3; ++save) {
        const QString text = PriceGridFile::format(grid);
        QVERIFY(PriceGridFile::parse(text, &grid));
        QCOMPARE(grid.widths, QStringList());
        QCOMPARE(grid.drops, drops);
        QCOMPARE(PriceGridFile::format(grid), text);
    }
}

ULVO_TEST_MAIN(TestPriceGridFile)
#include "tst_pricegridfile.moc"
