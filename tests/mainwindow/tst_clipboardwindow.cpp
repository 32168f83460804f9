// Drives Copy and Paste of the real main window: supplier sheets as a spreadsheet puts them on
// the clipboard, and what the window's own Copy produces, pasted into each kind of table; the
// saved files are checked cell by cell.
#include "mainwindow/extraspricetablesform.h"
#include "mainwindow/mainwindow.h"
#include "scriptedinteraction.h"
#include "storage/pricegridfile.h"
#include "testdata.h"
#include "testmain.h"
#include "testworkspace.h"
#include "windowtest.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QMimeData>
#include <QTabWidget>
#include <QTableView>
#include <QUndoStack>

#include <memory>

namespace {
// Indexes into tabWidget_top that showTab takes and that the rows of
// refusedPasteChangesNothing_data pass. They must follow the order of the window's top tabs:
// prices, then ranges, then extras.
constexpr int PricesTab = 0;
constexpr int RangesTab = 1;
constexpr int ExtrasTab = 2;

// Reads the literal as UTF-8, so data rows that hold escaped multi-byte sequences keep them as one
// character each instead of single bytes.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// Looks the name up under tables/fixtures through TestData. Every caller hands the result straight
// to paste, so it is used as the text a spreadsheet would put on the clipboard.
QString fixture(const QString &name)
{
    return TestData::fixture(QStringLiteral("tables/fixtures/") + name);
}

// Offers only the plain-text format, as a spreadsheet does for a copied range. The clipboard takes
// ownership of the new QMimeData, which is why it is never deleted here.
void setClipboardText(const QString &text)
{
    auto *data = new QMimeData;
    data->setText(text);
    QApplication::clipboard()->setMimeData(data);
}

// Heading row of an Extras group file. The extras tests build both the starting file and the
// expected file from it, so the column order is written once.
const char *const kHeader = "Extra,Pricing a,Cost a,Pricing b,Cost b";
// Title under which the window reports warnings and refusals. messagesTitled filters on it to
// count how often the window warned.
const char *const kErrorTitle = "Error";
} // namespace

// init gives each test a fresh workspace and interaction. Each test then creates the product
// folders and writes its files before openWindow, so the window loads them on start. cleanup tears
// down in reverse order and clears the clipboard, so no test's copied data enables Paste in the
// next one.
class TestClipboardWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestWorkspace> ws;
    // Records the messages the window raises. Tests read back each message's title, text and kind
    // through messages, lastMessage and messageTexts.
    std::unique_ptr<ScriptedInteraction> ui;
    // Created only in openWindow, after the test's files are written. It is reset first in
    // cleanup, so it is gone before the interaction and workspace it may use.
    std::unique_ptr<MainWindow> window;

    // Paths are relative to the workspace, and text goes in and comes out as UTF-8, so files
    // compare equal to QString literals.
    void write(const QString &path, const QString &text) { ws->writeFile(path, text.toUtf8()); }
    QString read(const QString &path) const { return QString::fromUtf8(ws->readFile(path)); }

    // A product "Roller" with what the test needs.
    void makeProduct()
    {
        // Makes the three folders of product Roller that the price, range and extras pages read.
        // The refusal test relies on them existing but holding no files.
        for (const char *sub : { "Prices", "Ranges", "Extras/Prices" })
            QDir().mkpath(ws->productFolder() + QStringLiteral("Roller/") + QLatin1String(sub));
    }

    // Waits until the window is exposed, then makes it active so key clicks such as Ctrl+V reach
    // it. A failing QVERIFY here returns only from this helper, not from the calling test.
    void openWindow()
    {
        window = std::make_unique<MainWindow>();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QApplication::setActiveWindow(window.get());
    }

    // Looks the action up by object name. Callers dereference the result at once, so a renamed
    // action shows up as a crash rather than a failed check.
    QAction *action(const char *name) const { return window->findChild<QAction *>(QLatin1String(name)); }

    // Finds a named child widget of the window through WindowTest::child.
    template <typename T> T *child(const char *name) const { return WindowTest::child<T>(window.get(), name); }

    // Both tab widgets are set on every call. The extras index matters only when top is ExtrasTab:
    // the refusal rows use 0 for the groups page and 1 for the extras price-table page.
    void showTab(int top, int extras = 0)
    {
        child<QTabWidget>("tabWidget_top")->setCurrentIndex(top);
        child<QTabWidget>("tabWidget_Extras")->setCurrentIndex(extras);
    }

    // Puts text on the clipboard as a spreadsheet does and pastes it with the Edit menu's Paste.
    void paste(const QString &text)
    {
        // The window enables Paste in response to the clipboard change, so QTRY_VERIFY waits for
        // that before triggering. Text that the window does not take as a table fails here instead
        // of reaching Paste.
        setClipboardText(text);
        QTRY_VERIFY(action("actionPaste")->isEnabled());
        action("actionPaste")->trigger();
    }

    // The grid of a saved price table file against the expected one, cell by cell.
    static void compareGrid(const QString &actualText, const QString &expectedText)
    {
        // Both texts go through the same parser, so the cell loop compares values rather than
        // spacing. The exact text check at the end then pins the written format separately.
        PriceGrid actual;
        PriceGrid expected;
        // On failure the actual file text is printed, which shows at once what the window wrote.
        QVERIFY2(PriceGridFile::parse(actualText, &actual), qPrintable(actualText));
        QVERIFY(PriceGridFile::parse(expectedText, &expected));
        // Headings are compared first, so a wrong row or column count fails here before the cell
        // loop indexes past the end of a row.
        QCOMPARE(actual.widths, expected.widths);
        QCOMPARE(actual.drops, expected.drops);
        QCOMPARE(actual.prices.size(), expected.prices.size());
        for (int r = 0; r < expected.prices.size(); ++r) {
            QCOMPARE(actual.prices.at(r).size(), expected.prices.at(r).size());
            for (int c = 0; c < expected.prices.at(r).size(); ++c) {
                const double a = actual.prices.at(r).at(c);
                const double e = expected.prices.at(r).at(c);
                // qFuzzyCompare cannot handle values near zero, so 1.0 is added to both. For
                // example, a POA cell stored as 0.00 compares 1.0 with 1.0 and passes. The failure
                // text names the drop and width of the cell.
                QVERIFY2(qFuzzyCompare(1.0 + a, 1.0 + e),
                    qPrintable(QStringLiteral("drop %1, width %2: %3 instead of %4")
                                   .arg(expected.drops.at(r), expected.widths.at(c))
                                   .arg(a)
                                   .arg(e)));
            }
        }
        // Values alone would accept 45 written as 45 or 45.0. Comparing with format's output of
        // the expected grid requires every price to be written as 45.00.
        QCOMPARE(actualText, PriceGridFile::format(expected)); // written with two decimals
    }

    // Keeps the texts of all recorded messages whose title matches exactly, in the order they were
    // raised. It returns an empty list when none match.
    QStringList messagesTitled(const QString &title) const
    {
        QStringList texts;
        for (const Interaction::Message &message : ui->messages()) {
            if (message.title == title)
                texts << message.text;
        }
        return texts;
    }

private slots:
    // Runs before every test function and before every data row. A workspace that failed to set up
    // stops the test at once.
    void init()
    {
        ws = std::make_unique<TestWorkspace>();
        QVERIFY(ws->isValid());
        ui = std::make_unique<ScriptedInteraction>();
    }

    // The window goes first so it is destroyed before the interaction and workspace. Clearing the
    // clipboard stops a copied table from leaving Paste enabled for the next test.
    void cleanup()
    {
        window.reset();
        ui.reset();
        ws.reset();
        QApplication::clipboard()->clear();
    }

    // Each row gives a supplier sheet fixture, the grid expected in the saved band file, and
    // whether the window must warn that data was dropped.
    void supplierSheetsPasteIntoTheBand_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("warned");
        // The separator column and totals row are not part of the grid. Dropping them is what
        // raises the warning.
        QTest::newRow("mm sizes, separator column, totals row") << "band_a_mm.tsv"
                                                                << ",1000,1200,1400,1600,1800,2000\n"
                                                                   "1000,41.50,45.00,48.50,52.00,55.50,59.00\n"
                                                                   "1250,45.88,50.25,54.62,59.00,63.38,67.75\n"
                                                                   "1500,50.25,55.50,60.75,66.00,71.25,76.50\n"
                                                                   "1750,54.62,60.75,66.88,73.00,79.12,85.25\n"
                                                                   "2000,59.00,66.00,73.00,80.00,87.00,94.00\n"
                                                                << true;
        // Prices in the thousands must come out as plain numbers, such as 1058.75. Nothing is
        // dropped, so no warning is expected.
        QTest::newRow("cm sizes, thousands") << "shutters_cm.tsv"
                                             << ",600,750,900,1050,1200\n"
                                                "1000,620.00,687.50,755.00,822.50,890.00\n"
                                                "1250,687.50,771.88,856.25,940.62,1025.00\n"
                                                "1500,755.00,856.25,957.50,1058.75,1160.00\n"
                                                "1750,822.50,940.62,1058.75,1176.88,1234.50\n"
                                                "2000,890.00,1025.00,1160.00,1295.00,1430.00\n"
                                             << false;
        // Quoted inch headings must still give the whole-number headings seen in the expected
        // grid, with no warning.
        QTest::newRow("inch sizes in quotes") << "vertical_inches.tsv"
                                              << ",1000,1200,1400,1600,1800,2000\n"
                                                 "1500,38.00,44.25,50.50,56.75,63.00,69.25\n"
                                                 "2000,47.50,53.75,60.00,66.25,72.50,78.75\n"
                                                 "2500,57.00,63.25,69.50,75.75,82.00,88.25\n"
                                              << false;
        // The POA cell is the last price of the last row, and it is saved as 0.00. Replacing it
        // counts as removed data, so the row expects a warning.
        QTest::newRow("size ranges, a POA cell") << "roman_ranges.tsv"
                                                 << ",600,800,1000,1200,1400\n"
                                                    "1000,55.00,66.00,77.00,88.00,99.00\n"
                                                    "1500,69.75,80.75,91.75,102.75,113.75\n"
                                                    "2000,84.50,95.50,106.50,117.50,128.50\n"
                                                    "2500,99.25,110.25,121.25,132.25,0.00\n"
                                                 << true;
    }

    // Band A starts as a one-cell table so that a price table exists to paste into. The paste
    // replaces it whole and is written to disk at once, which is why the file is read without Save
    // and the Prices dirty flag must be clear.
    void supplierSheetsPasteIntoTheBand()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, expected);
        QFETCH(bool, warned);
        makeProduct();
        write(QStringLiteral("Products/Roller/Prices/Band A.csv"), QStringLiteral(",500\n500,1.00\n"));
        openWindow();
        paste(fixture(sheet));
        compareGrid(read(QStringLiteral("Products/Roller/Prices/Band A.csv")), expected);
        // dirty() returns a set of flags. Masking with MainWindow::Prices checks only the price
        // flag.
        QCOMPARE(window->dirty() & MainWindow::Prices, 0);
        const QStringList warnings = messagesTitled(u(kErrorTitle));
        // The sheet must produce exactly one warning if it had data to drop, and none if it had
        // none.
        QCOMPARE(warnings.size(), warned ? 1 : 0);
        if (warned) {
            QCOMPARE(warnings.first(),
                u("Invalid or not required data in the pasted table will be removed, please "
                  "check that the final table is correct"));
        }
        // The view shows the pasted grid.
        auto *view = child<QTableView>("priceTableView");
        // The expected text is parsed again to get its heading counts. The view must show the same
        // shape, and its first vertical header must be the first drop, for example "1000" for
        // band_a_mm.tsv.
        PriceGrid grid;
        PriceGridFile::parse(expected, &grid);
        QCOMPARE(view->model()->columnCount(), grid.widths.size());
        QCOMPARE(view->model()->rowCount(), grid.drops.size());
        QCOMPARE(view->model()->headerData(0, Qt::Vertical).toString(), grid.drops.first());
    }

    // The rows show the cleanup the window applies. Unit suffixes are removed, 120cm becomes 1200,
    // and the range 1001-1300 takes its upper bound 1300. A "1400 / 55.12" heading keeps its first
    // number. Leading bytes and the thousands comma in 1,234.50 give 1234.50.
    void pastedPriceTextIsCleaned_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("1000mm headings") << u("\t1000mm\t1200mm\n1500mm\t45\t50\n")
                                         << u(",1000,1200\n1500,45.00,50.00\n");
        QTest::newRow("cm, range, inch size, pounds") << u("\t120cm\t1001-1300\t\"1400 / 55.12\"\"\"\n1000\t\xc2\xa3"
                                                           "1,234.50\t5\t6\n")
                                                      << u(",1200,1300,1400\n1000,1234.50,5.00,6.00\n");
        // The last column holds 0, an empty cell and 0, and the last row holds only zeros, so both
        // are dropped. The empty cell in row 1200 therefore counts as zero.
        QTest::newRow("all-zero last column and row")
            << u("\t1000\t1200\t1400\n1000\t45\t50\t0\n1200\t47\t52\t\n1400\t0\t0\t0\n")
            << u(",1000,1200\n1000,45.00,50.00\n1200,47.00,52.00\n");
        // Single spaces and commas also work as cell separators, and the missing trailing newline
        // does not matter.
        QTest::newRow("single spaces") << u(" 1000 1200\n1500 45 50") << u(",1000,1200\n1500,45.00,50.00\n");
        QTest::newRow("commas") << u(",1000,1200\n1500,45,50") << u(",1000,1200\n1500,45.00,50.00\n");
    }

    // This cleanup is silent: any message fails the test, and the joined texts are printed to show
    // what was raised.
    void pastedPriceTextIsCleaned()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        makeProduct();
        write(QStringLiteral("Products/Roller/Prices/Band A.csv"), QStringLiteral(",500\n500,1.00\n"));
        openWindow();
        paste(text);
        compareGrid(read(QStringLiteral("Products/Roller/Prices/Band A.csv")), expected);
        QVERIFY2(ui->messages().isEmpty(), qPrintable(ui->messageTexts().join(QLatin1Char('|'))));
    }

    // Band B exists only so the band combo box has a second table to paste into.
    void copyThenPasteRestoresTheGrid()
    {
        makeProduct();
        const QString bandA = QStringLiteral(",1000,1200\n1000,50.00,60.00\n1200,70.00,80.50\n");
        write(QStringLiteral("Products/Roller/Prices/Band A.csv"), bandA);
        write(QStringLiteral("Products/Roller/Prices/Band B.csv"), QStringLiteral(",900\n900,9.00\n"));
        openWindow();

        // Copy writes the grid as tab-separated text. The headings row starts with an empty cell
        // and prices keep two decimals. The same bytes are also offered under the "Csv" format.
        action("actionCopy")->trigger();
        const QMimeData *data = QApplication::clipboard()->mimeData();
        QVERIFY(data->hasFormat(QStringLiteral("Csv")));
        QCOMPARE(data->text(), QStringLiteral("\t1000\t1200\n1000\t50.00\t60.00\n1200\t70.00\t80.50\n"));
        QCOMPARE(QString::fromUtf8(data->data(QStringLiteral("Csv"))), data->text());

        // Back into the same band: nothing changes.
        QTRY_VERIFY(action("actionPaste")->isEnabled());
        action("actionPaste")->trigger();
        QCOMPARE(read(QStringLiteral("Products/Roller/Prices/Band A.csv")), bandA);

        // Into another band: the same grid.
        auto *bands = child<QComboBox>("cbPriceTable");
        // Paste is triggered here without waiting, since the clipboard has not changed since Paste
        // was last enabled. Pasting into Band B must reproduce Band A exactly.
        bands->setCurrentIndex(bands->findText(QStringLiteral("Band B")));
        action("actionPaste")->trigger();
        QCOMPARE(read(QStringLiteral("Products/Roller/Prices/Band B.csv")), bandA);
        QVERIFY(ui->messages().isEmpty());
    }

    // setting.ini sets a change of 10.00 for all bands with trade off. The view shows each base
    // price 10% higher, so 50.00 appears as 55.
    void pastedDisplayedPricesBecomeBasePrices()
    {
        makeProduct();
        write(QStringLiteral("Products/Roller/Prices/Band A.csv"),
            QStringLiteral(",1000,1200\n1000,50.00,60.00\n1200,70.00,80.00\n"));
        write(QStringLiteral("Products/Roller/Prices/setting.ini"),
            QStringLiteral("[all_bands]\ntrade=false\nchange=10.00\n"));
        openWindow();
        auto *view = child<QTableView>("priceTableView");
        QCOMPARE(view->model()->data(view->model()->index(0, 0)).toDouble(), 55.0);

        // Copy takes the prices as shown, so 50, 60, 70 and 80 become 55, 66, 77 and 88.
        action("actionCopy")->trigger();
        QCOMPARE(QApplication::clipboard()->text(),
            QStringLiteral("\t1000\t1200\n1000\t55.00\t66.00\n1200\t77.00\t88.00\n"));
        QTRY_VERIFY(action("actionPaste")->isEnabled());
        action("actionPaste")->trigger();
        // The copied selling prices are stored as the base prices, and shown with the change again.
        QCOMPARE(read(QStringLiteral("Products/Roller/Prices/Band A.csv")),
            QStringLiteral(",1000,1200\n1000,55.00,66.00\n1200,77.00,88.00\n"));
        // The stored 55.00 is shown with the change again: 55 × 1.10 = 60.5.
        QCOMPARE(view->model()->data(view->model()->index(0, 0)).toDouble(), 60.5);
    }

    // Band A exists so that Copy and Paste have a table page to act on.
    void pasteIsOfferedWhileTheClipboardHoldsATable()
    {
        makeProduct();
        write(QStringLiteral("Products/Roller/Prices/Band A.csv"), QStringLiteral(",500\n500,1.00\n"));
        openWindow();
        QAction *pasteAction = action("actionPaste");
        QVERIFY(action("actionCopy")->isEnabled());

        // Whether Paste is enabled follows the clipboard. Two words split at the space count as a
        // table, one word does not, and "Csv" data alone or tab-separated text enables it.
        setClipboardText(QStringLiteral("just words"));
        QTRY_VERIFY(pasteAction->isEnabled()); // two cells, split at the space
        setClipboardText(QStringLiteral("word"));
        QTRY_VERIFY(!pasteAction->isEnabled());
        auto *csv = new QMimeData;
        csv->setData(QStringLiteral("Csv"), "\t1000\n1000\t5\n");
        QApplication::clipboard()->setMimeData(csv);
        QTRY_VERIFY(pasteAction->isEnabled());
        setClipboardText(QStringLiteral("\t700\n700\t7"));
        QTRY_VERIFY(pasteAction->isEnabled());

        // Ctrl+V pastes, also while the grid has the focus.
        child<QTableView>("priceTableView")->setFocus();
        // The key click goes to the window while the table view holds focus. QTRY_COMPARE waits
        // until the band file holds the pasted 700 × 700 grid.
        QTest::keyClick(window.get(), Qt::Key_V, Qt::ControlModifier);
        QTRY_COMPARE(read(QStringLiteral("Products/Roller/Prices/Band A.csv")), QStringLiteral(",700\n700,7.00\n"));

        // A clipboard without a table is refused, should Paste be reached anyway.
        setClipboardText(QStringLiteral("word"));
        // Calling the slot directly gets past the disabled action. The refusal must leave the band
        // file as the previous paste wrote it.
        window->onActionPaste();
        QCOMPARE(ui->lastMessage().title, QStringLiteral("Ulvo"));
        QCOMPARE(ui->lastMessage().text, QStringLiteral("The clipboard data is not in the correct format.\n\n +"));
        QCOMPARE(read(QStringLiteral("Products/Roller/Prices/Band A.csv")), QStringLiteral(",700\n700,7.00\n"));
    }

    // makeProduct leaves every folder empty, so each row picks a page that has nothing to paste
    // into. The row then checks the refusal title and text.
    void refusedPasteChangesNothing_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("extrasPage");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::newRow("no price table") << PricesTab << 0 << u("\t1000\n1000\t5") << u(kErrorTitle)
                                        << u("You must first add a Price Table before pasting values");
        QTest::newRow("no range set") << RangesTab << 0 << u("Range\tColour\nA\tB") << u(kErrorTitle)
                                      << u("You must first create a Supplier Range before pasting data.");
        QTest::newRow("no extras group") << ExtrasTab << 0 << u("Bracket\t5") << u(kErrorTitle)
                                         << u("You must first create a new Extras Group before pasting data.");
        QTest::newRow("no extras price table") << ExtrasTab << 1 << u("\t1000\n1000\t5") << u(kErrorTitle)
                                               << u("You must first create an Extras Price Table before pasting data.");
    }

    void refusedPasteChangesNothing()
    {
        QFETCH(int, tab);
        QFETCH(int, extrasPage);
        QFETCH(QString, text);
        QFETCH(QString, title);
        QFETCH(QString, message);
        makeProduct();
        openWindow();
        showTab(tab, extrasPage);
        paste(text);
        QCOMPARE(ui->lastMessage().title, title);
        QCOMPARE(ui->lastMessage().text, message);
        // A refused paste writes no file: both price folders must still be empty.
        QCOMPARE(QDir(ws->productFolder() + QStringLiteral("Roller/Prices")).entryList(QDir::Files).size(), 0);
        QCOMPARE(QDir(ws->productFolder() + QStringLiteral("Roller/Extras/Prices")).entryList(QDir::Files).size(), 0);
    }

    // The two-row text enables Paste, since it splits into cells. It holds no prices, though, so
    // the window refuses it on trigger and Band A keeps its one cell.
    void pasteWithoutPricesLeavesTheBand()
    {
        makeProduct();
        write(QStringLiteral("Products/Roller/Prices/Band A.csv"), QStringLiteral(",500\n500,1.00\n"));
        openWindow();
        paste(QStringLiteral("Colour\tBand\nRed\tA\n"));
        QCOMPARE(ui->lastMessage().text, QStringLiteral("The clipboard data is not in the correct format.\n\n"));
        QCOMPARE(read(QStringLiteral("Products/Roller/Prices/Band A.csv")), QStringLiteral(",500\n500,1.00\n"));
    }

    // Ranges work differently from price tables. The paste goes on the undo stack and reaches the
    // file only through Save, so every check saves first.
    void rangesPasteIsUndoableAndKeepsCellsWhole()
    {
        makeProduct();
        const QString old = QStringLiteral("Range,Colour,Band\nOld,White,A");
        write(QStringLiteral("Products/Roller/Ranges/Fabrics.csv"), old);
        write(QStringLiteral("Products/Roller/Ranges/Other.csv"), QStringLiteral("Range\nX"));
        openWindow();
        showTab(RangesTab);
        // The fixture's cell with a comma must come back quoted as one cell, "Blue, Navy". The
        // empty Pattern Direction of the Ivory row stays as an empty last cell.
        const QString pasted = QStringLiteral("Range,Colour,Band,Max Width,Max Drop,Pattern Direction\n"
                                              "Carnival,\"Blue, Navy\",A,2400,2500,V\n"
                                              "Carnival,Red,A,2400,2500,V\n"
                                              "Palermo Blackout,Ivory,B,3000,3000,\n"
                                              "Palermo Blackout,Slate ''Grey'',C,3000,2700,H");
        paste(fixture(QStringLiteral("ranges_fabrics.tsv")));
        QVERIFY(ui->messages().isEmpty());
        action("actionSave")->trigger();
        QCOMPARE(read(QStringLiteral("Products/Roller/Ranges/Fabrics.csv")), pasted);

        // Undo followed by Save writes the old file back. Redo followed by Save writes the pasted
        // ranges again.
        window->undoStack()->undo();
        action("actionSave")->trigger();
        QCOMPARE(read(QStringLiteral("Products/Roller/Ranges/Fabrics.csv")), old);
        window->undoStack()->redo();
        action("actionSave")->trigger();
        QCOMPARE(read(QStringLiteral("Products/Roller/Ranges/Fabrics.csv")), pasted);

        // Our own copy, pasted into another range set, keeps "Blue, Navy" one cell.
        action("actionCopy")->trigger();
        auto *sets = child<QComboBox>("cbSupplier");
        // Other starts with only a Range column. Pasting the window's own copy must give it all
        // six columns and keep the quoted cell whole.
        sets->setCurrentIndex(sets->findText(QStringLiteral("Other")));
        QTRY_VERIFY(action("actionPaste")->isEnabled());
        action("actionPaste")->trigger();
        action("actionSave")->trigger();
        QCOMPARE(read(QStringLiteral("Products/Roller/Ranges/Other.csv")), pasted);

        // A sheet without a Range column is refused.
        paste(QStringLiteral("Colour\tBand\nRed\tA"));
        QVERIFY(ui->lastMessage().text.startsWith(QStringLiteral("Your data must contain the column heading 'Range'")));
        QCOMPARE(ui->lastMessage().title, QStringLiteral("Ulvo"));
    }

    // Extras group pastes also go through the undo stack and Save. Each pasted name gets the
    // pricing Fixed with its cost in Cost a, written with two decimals, for example 1250.00.
    void extrasListPasteIsUndoable()
    {
        makeProduct();
        const QString old = u(kHeader) + QStringLiteral("\nOld,Fixed,1.00,,");
        write(QStringLiteral("Products/Roller/Extras/Options.csv"), old);
        openWindow();
        showTab(ExtrasTab);
        paste(fixture(QStringLiteral("extras_list.tsv")));
        QVERIFY(ui->messages().isEmpty());
        action("actionSave")->trigger();
        const QString pasted = u(kHeader)
            + QStringLiteral("\nSide Fix Brackets,Fixed,5.00,,\nCassette Upgrade,Fixed,1250.00,,\n"
                             "Chain Tidy,Fixed,2.50,,\n\"Motor, left hand\",Fixed,145.00,,");
        QCOMPARE(read(QStringLiteral("Products/Roller/Extras/Options.csv")), pasted);

        window->undoStack()->undo();
        action("actionSave")->trigger();
        QCOMPARE(read(QStringLiteral("Products/Roller/Extras/Options.csv")), old);
        // After redo the window shows the pasted group again. Its copy is then pasted back over it
        // and saved, and must match the pasted file exactly.
        window->undoStack()->redo();

        // Our own copy pasted back is the same group.
        action("actionCopy")->trigger();
        QTRY_VERIFY(action("actionPaste")->isEnabled());
        action("actionPaste")->trigger();
        action("actionSave")->trigger();
        QCOMPARE(read(QStringLiteral("Products/Roller/Extras/Options.csv")), pasted);
    }

    // With ediEnabled set and a Code column in the group file, the first pasted column is stored
    // as the code. The bytes before 5 are dropped, giving 5.00.
    void extrasListWithCodes()
    {
        makeProduct();
        write(QStringLiteral("Cfg/edi.cfg"), QStringLiteral("[General]\nediEnabled=true\n"));
        write(QStringLiteral("Products/Roller/Extras/Options.csv"), QStringLiteral("Code,") + u(kHeader));
        openWindow();
        showTab(ExtrasTab);
        paste(u("BR1\tBracket\t\xc2\xa3"
                "5\nCT2\tChain Tidy\t2.50\n"));
        action("actionSave")->trigger();
        QCOMPARE(read(QStringLiteral("Products/Roller/Extras/Options.csv")),
            QStringLiteral("Code,") + u(kHeader)
                + QStringLiteral("\nBR1,Bracket,Fixed,5.00,,\nCT2,Chain Tidy,Fixed,2.50,,"));
    }

    // Each named row of the sheet becomes its own extras price table, named after the row, with
    // the row name as its only drop. The price tables are written at once and read before Save.
    // The group file is rewritten only on Save, with one Price Table line per name.
    void extrasGridCreatesOnePriceTablePerNamedRow()
    {
        makeProduct();
        write(QStringLiteral("Products/Roller/Extras/Motors.csv"), u(kHeader) + QStringLiteral("\nOld,Fixed,1.00,,"));
        // An existing table of the same name is replaced.
        write(QStringLiteral("Products/Roller/Extras/Prices/Louvolite One Touch.csv"), QStringLiteral(",1\nx,1.00\n"));
        openWindow();
        showTab(ExtrasTab);
        paste(fixture(QStringLiteral("extras_motors.tsv")));
        QVERIFY2(ui->messages().isEmpty(), qPrintable(ui->messageTexts().join(QLatin1Char('|'))));

        const QString prices = QStringLiteral("Products/Roller/Extras/Prices/");
        compareGrid(read(prices + QStringLiteral("Somfy Sonesse 30 RTS.csv")),
            QStringLiteral(",1000,1500,2000,2500\nSomfy Sonesse 30 RTS,145.00,157.50,170.00,182.50\n"));
        compareGrid(read(prices + QStringLiteral("Somfy Sonesse 40 WireFree.csv")),
            QStringLiteral(",1000,1500,2000,2500\nSomfy Sonesse 40 WireFree,189.50,202.00,214.50,227.00\n"));
        compareGrid(read(prices + QStringLiteral("Louvolite One Touch.csv")),
            QStringLiteral(",1000,1500,2000,2500\nLouvolite One Touch,99.99,112.49,124.99,137.49\n"));
        auto *tables = window->findChild<QComboBox *>(QStringLiteral("cbExtrasPriceTables"));
        // Three tables in all: the existing table of the same name was replaced, not added beside
        // the two new ones.
        QCOMPARE(tables->count(), 3);

        action("actionSave")->trigger();
        QCOMPARE(read(QStringLiteral("Products/Roller/Extras/Motors.csv")),
            u(kHeader)
                + QStringLiteral("\nSomfy Sonesse 30 RTS,Price Table,Somfy Sonesse 30 RTS,,"
                                 "\nSomfy Sonesse 40 WireFree,Price Table,Somfy Sonesse 40 WireFree,,"
                                 "\nLouvolite One Touch,Price Table,Louvolite One Touch,,"));
    }

    // Pasting into an existing extras price table writes it at once. The form is left clean, with
    // nothing on its undo stack to undo.
    void extrasPriceTablePasteIsSavedAtOnce()
    {
        makeProduct();
        const QString file = QStringLiteral("Products/Roller/Extras/Prices/Chain.csv");
        write(file, QStringLiteral(",1000\nx,1.00\n"));
        openWindow();
        showTab(ExtrasTab, 1);
        auto *form = window->findChild<ExtrasPriceTablesForm *>();
        // Chain is the only table, so the page shows it, and the paste goes into it.
        QCOMPARE(form->shownTable(), QStringLiteral("Chain"));

        paste(fixture(QStringLiteral("band_a_mm.tsv")));
        compareGrid(read(file),
            QStringLiteral(",1000,1200,1400,1600,1800,2000\n"
                           "1000,41.50,45.00,48.50,52.00,55.50,59.00\n"
                           "1250,45.88,50.25,54.62,59.00,63.38,67.75\n"
                           "1500,50.25,55.50,60.75,66.00,71.25,76.50\n"
                           "1750,54.62,60.75,66.88,73.00,79.12,85.25\n"
                           "2000,59.00,66.00,73.00,80.00,87.00,94.00\n"));
        QVERIFY(form->isClean());
        QCOMPARE(form->undoStack()->count(), 0);
        // The totals row was left out: the user is told to check.
        QCOMPARE(ui->lastMessage().kind, Interaction::Kind::Critical);
        QCOMPARE(ui->lastMessage().title, u(kErrorTitle));

        // Copy gives the grid as shown.
        action("actionCopy")->trigger();
        // Copy from this page gives the shown grid as tab-separated text, checked here by its
        // first headings and prices.
        QVERIFY(QApplication::clipboard()->text().startsWith(
            QStringLiteral("\t1000\t1200\t1400\t1600\t1800\t2000\n1000\t41.50\t45.00\t")));
    }
};

// Runs the test class under the project's GUI test main, which needs the moc file included below
// for Q_OBJECT.
ULVO_GUI_TEST_MAIN(TestClipboardWindow)
#include "tst_clipboardwindow.moc"
