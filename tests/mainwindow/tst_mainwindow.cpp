// Drives the real main window with clicks and keys over a temporary catalogue.
#include "app/inifiles.h"
#include "mainwindow/mainwindow.h"
#include "scriptedinteraction.h"
#include "storage/catalogue.h"
#include "tables/pricetablemodel.h"
#include "testmain.h"
#include "testworkspace.h"
#include "widgets/inputdialogs.h"
#include "windowtest.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QUndoStack>

using WindowTest::child;
using WindowTest::typeIntoCell;

namespace {
// Builds price table CSV text: a header row with an empty first cell followed by the widths, then
// one line per row. For example, widths {1000,1200} and row {1000,50.00,60.00} give
// ",1000,1200\n1000,50.00,60.00\n".
QString grid(const QStringList &widths, const QList<QStringList> &rows)
{
    QString text = QLatin1Char(',') + widths.join(QLatin1Char(',')) + QLatin1Char('\n');
    for (const QStringList &row : rows)
        text += row.join(QLatin1Char(',')) + QLatin1Char('\n');
    return text;
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    // This workspace gives each test its own account with Products and Cfg folders, and it is
    // removed in cleanup.
    std::unique_ptr<TestWorkspace> ws;

    // A product is a folder under the product folder with Prices, Ranges and Extras subfolders.
    // These three are created here, empty.
    void makeProduct(const QString &name)
    {
        for (const char *sub : { "Prices", "Ranges", "Extras" })
            QDir().mkpath(ws->productFolder() + name + QLatin1Char('/') + QLatin1String(sub));
    }

    // A screenshot is saved only when ULVO_SCREENSHOT_DIR is set; otherwise nothing is written.
    void maybeScreenshot(QWidget *window, const QString &name)
    {
        const QString folder = qEnvironmentVariable("ULVO_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            window->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

private slots:
    void init()
    {
        ws = std::make_unique<TestWorkspace>();
        QVERIFY(ws->isValid());
    }

    void cleanup() { ws.reset(); }

    void addProductCreatesItsFolders()
    {
        ScriptedInteraction ui;
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        // The handler types the name into the new-product dialog and accepts it, as if the user
        // had pressed OK.
        ui.handleDialog([](QObject *dialog) {
            auto *d = qobject_cast<DlgNewProduct *>(dialog);
            QTest::keyClicks(d->nameEdit(), QStringLiteral("Roller Blinds"));
            return int(QDialog::Accepted);
        });
        QTest::mouseClick(child<QPushButton>(&window, "addProduct"), Qt::LeftButton);
        for (const char *sub : { "Prices", "Ranges", "Extras" })
            QVERIFY2(
                QFileInfo(ws->productFolder() + QStringLiteral("Roller Blinds/") + QLatin1String(sub)).isDir(), sub);
        QCOMPARE(child<QComboBox>(&window, "cbProducts")->currentText(), QStringLiteral("Roller Blinds"));
        // The added product is confirmed by a message titled "New Product".
        QCOMPARE(ui.lastMessage().title, QStringLiteral("New Product"));

        // The same name again is refused and nothing changes.
        ui.handleDialog([](QObject *dialog) {
            QTest::keyClicks(qobject_cast<DlgNewProduct *>(dialog)->nameEdit(), QStringLiteral("Roller Blinds"));
            return int(QDialog::Accepted);
        });
        QTest::mouseClick(child<QPushButton>(&window, "addProduct"), Qt::LeftButton);
        QCOMPARE(ui.lastMessage().text,
            QStringLiteral("Product name: 'Roller Blinds' already exists. Please enter another name."));
        // The refused name leaves the product list with its single entry.
        QCOMPARE(child<QComboBox>(&window, "cbProducts")->count(), 1);
    }

    // The product box is wide enough for its longest name, also among many products.
    void productBoxFitsTheLongestName()
    {
        // Names run from "Blind 000" to "Blind 149", zero-padded to three digits so they sort in
        // order.
        for (int product = 0; product < 150; ++product)
            makeProduct(QStringLiteral("Blind %1").arg(product, 3, 10, QLatin1Char('0')));
        const QString longest = QStringLiteral("Made-to-measure vertical blinds, wand control, extra wide");
        makeProduct(longest);
        ScriptedInteraction ui;
        const auto window = WindowTest::openWindow<MainWindow>();
        auto *box = child<QComboBox>(window.get(), "cbProducts");
        // The count is 150 numbered products plus the long one.
        QCOMPARE(box->count(), 151);
        QVERIFY(box->width() >= box->fontMetrics().horizontalAdvance(longest));
    }

    void typedRetailPriceStoresBasePriceAtOnce()
    {
        makeProduct(QStringLiteral("Roller"));
        // Base prices are 50.00 and 60.00 for drop 1000 at widths 1000 and 1200.
        ws->writeFile(QStringLiteral("Products/Roller/Prices/Band A.csv"),
            grid({ QStringLiteral("1000"), QStringLiteral("1200") },
                { { QStringLiteral("1000"), QStringLiteral("50.00"), QStringLiteral("60.00") } })
                .toUtf8());
        // trade=false is the retail choice. The change of 10% is set both for all bands and for
        // Band A, and the two compound.
        ws->writeFile(QStringLiteral("Products/Roller/Prices/setting.ini"),
            "[all_bands]\ntrade=false\nchange=10.00\n[band_Band A]\nchange=10.00\n");
        ScriptedInteraction ui;
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        auto *view = child<QTableView>(&window, "priceTableView");
        // The shown price is the base price with both 10% changes applied: 50 × 1.1 × 1.1 = 60.5.
        QCOMPARE(view->model()->data(view->model()->index(0, 0)).toDouble(), 60.5);

        // Typing a retail price stores the base price that yields it: 121 / 1.21 = 100, written to
        // the CSV with two decimals.
        typeIntoCell(view, 0, 0, QStringLiteral("121"));
        QCOMPARE(view->model()->data(view->model()->index(0, 0)).toDouble(), 121.0);
        const QByteArray saved = ws->readFile(QStringLiteral("Products/Roller/Prices/Band A.csv"));
        QVERIFY2(saved.contains("1000,100.00,60.00"), saved.constData());
        // The Prices dirty flag is clear because the edit was written to the file at once rather
        // than waiting for a save.
        QCOMPARE(window.dirty() & MainWindow::Prices, 0);

        // Undo puts the cell and the file back; redo writes the edit again.
        window.undoStack()->undo();
        QCOMPARE(view->model()->data(view->model()->index(0, 0)).toDouble(), 60.5);
        QVERIFY(ws->readFile(QStringLiteral("Products/Roller/Prices/Band A.csv")).contains("1000,50.00,60.00"));
        window.undoStack()->redo();
        QVERIFY(ws->readFile(QStringLiteral("Products/Roller/Prices/Band A.csv")).contains("1000,100.00,60.00"));
        QVERIFY(ui.messages().isEmpty());
    }

    // A product without price settings shows its base prices as they stand: trade prices with no
    // discount, mark-up or VAT, whatever the account's VAT rate.
    void productWithoutSettingsShowsBasePrices()
    {
        makeProduct(QStringLiteral("Roller"));
        // Base prices 123.45 and 99.99, with a VAT rate set but no setting.ini for the product.
        ws->writeFile(QStringLiteral("Products/Roller/Prices/Band A.csv"), ",1000,1200\n1000,123.45,99.99\n");
        ws->writeFile(QStringLiteral("Cfg/values.cfg"), "[General]\nvr_d=20\n");
        ScriptedInteraction ui;
        MainWindow window;
        window.show();
        auto *view = child<QTableView>(&window, "priceTableView");
        QCOMPARE(view->model()->index(0, 0).data().toDouble(), 123.45);
        QCOMPARE(view->model()->index(0, 1).data().toDouble(), 99.99);
        // Index 1 is the trade choice; in the other tests index 0 writes trade=false.
        QCOMPARE(child<QComboBox>(&window, "cbTradeRetail")->currentIndex(), 1);
        QVERIFY(!child<QCheckBox>(&window, "chkVAT")->isChecked());
        QCOMPARE(child<QDoubleSpinBox>(&window, "sbDiscount")->value(), 0.0);
        QCOMPARE(child<QDoubleSpinBox>(&window, "sbMarkup")->value(), 0.0);
        // Only showing the prices does not create a settings file.
        QVERIFY(!QFileInfo::exists(ws->productFolder() + QStringLiteral("Roller/Prices/setting.ini")));
    }

    void pricingChangeWritesTwoDecimals()
    {
        makeProduct(QStringLiteral("Roller"));
        ws->writeFile(QStringLiteral("Products/Roller/Prices/Band A.csv"), ",1000\n1000,100.00\n");
        ScriptedInteraction ui;
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        auto *markup = child<QDoubleSpinBox>(&window, "sbMarkup");
        auto *discount = child<QDoubleSpinBox>(&window, "sbDiscount");
        // No settings file: trade prices without VAT.
        auto *view = child<QTableView>(&window, "priceTableView");
        // With no settings file, the shown price equals the base price.
        QCOMPARE(view->model()->data(view->model()->index(0, 0)).toDouble(), 100.0);

        markup->setFocus();
        markup->selectAll();
        QTest::keyClicks(markup, QStringLiteral("50"));
        QTest::keyClick(markup, Qt::Key_Return);
        discount->setFocus();
        discount->selectAll();
        QTest::keyClicks(discount, QStringLiteral("12.5"));
        QTest::keyClick(discount, Qt::Key_Return);
        // Mark-up then discount on the base price: 100 × 1.5 × (1 − 0.125) = 131.25.
        QCOMPARE(view->model()->data(view->model()->index(0, 0)).toDouble(), 131.25);

        QSettings settings(ws->productFolder() + QStringLiteral("Roller/Prices/setting.ini"), IniFiles::format());
        QCOMPARE(settings.value(QStringLiteral("all_bands/trade")).toString(), QStringLiteral("true"));
        QCOMPARE(settings.value(QStringLiteral("all_bands/markup")).toString(), QStringLiteral("50.00"));
        QCOMPARE(settings.value(QStringLiteral("all_bands/discount")).toString(), QStringLiteral("12.50"));
        // Keys that were never set are written too, with the same two-decimal form.
        QCOMPARE(settings.value(QStringLiteral("all_bands/change")).toString(), QStringLiteral("0.00"));

        // Spin box changes are undoable; undo neither adds a command nor loses the setting write.
        const int commands = window.undoStack()->count();
        window.undoStack()->undo();
        // Undo leaves the command count unchanged: resetting the spin box during undo pushes no
        // new command.
        QCOMPARE(window.undoStack()->count(), commands);
        QCOMPARE(discount->value(), 0.0);
        QSettings after(ws->productFolder() + QStringLiteral("Roller/Prices/setting.ini"), IniFiles::format());
        QCOMPARE(after.value(QStringLiteral("all_bands/discount")).toString(), QStringLiteral("0.00"));
        // Only the discount is undone, leaving the mark-up: 100 × 1.5 = 150.
        QCOMPARE(view->model()->data(view->model()->index(0, 0)).toDouble(), 150.0);
    }

    void tradeRetailChoiceWritesAllBandsKeys()
    {
        makeProduct(QStringLiteral("Roller"));
        ws->writeFile(QStringLiteral("Products/Roller/Prices/Band A.csv"), ",1000\n1000,100.00\n");
        // Trade with VAT, a 10% discount and a 50% mark-up. The values are written without
        // decimals here and come back with two.
        ws->writeFile(QStringLiteral("Products/Roller/Prices/setting.ini"),
            "[all_bands]\ntrade=true\napplyVat=true\ndiscount=10\nmarkup=50\n");
        ws->writeFile(QStringLiteral("Cfg/values.cfg"), "[General]\nvr_d=20\n");
        ScriptedInteraction ui;
        MainWindow window;
        window.show();
        auto *view = child<QTableView>(&window, "priceTableView");
        // 100 × 1.5 × 0.9 × 1.2 = 162, where the 1.2 comes from the account's 20% VAT rate.
        QCOMPARE(view->model()->data(view->model()->index(0, 0)).toDouble(), 162.0);
        QCOMPARE(child<QCheckBox>(&window, "chkVAT")->text(), QStringLiteral("+ 20% VAT"));

        // Retail: the same base price is shown as it stands, and the choice is stored.
        child<QComboBox>(&window, "cbTradeRetail")->setCurrentIndex(0);
        // Retail shows the base price as it stands, so all four settings drop out of the shown
        // value.
        QCOMPARE(view->model()->data(view->model()->index(0, 0)).toDouble(), 100.0);
        const QByteArray ini = ws->readFile(QStringLiteral("Products/Roller/Prices/setting.ini"));
        QVERIFY2(ini.contains("trade=false"), ini.constData());
        QVERIFY2(ini.contains("discount=10.00") && ini.contains("markup=50.00") && ini.contains("change=0.00"),
            ini.constData());
        // The band's section name has its space written as %20, and applyVat=true is still stored.
        QVERIFY2(ini.contains("[band_Band%20A]") && ini.contains("applyVat=true"), ini.constData());
    }

    void extrasPricingIsStoredPerGroup()
    {
        makeProduct(QStringLiteral("Roller"));
        // Brackets has one extra, Extension, with a fixed cost of 10.00 in Cost a and an empty
        // second pricing pair.
        ws->writeFile(QStringLiteral("Products/Roller/Extras/Brackets.csv"),
            "Extra,Pricing a,Cost a,Pricing b,Cost b\nExtension,Fixed,10.00,,\n");
        ScriptedInteraction ui;
        MainWindow window;
        window.show();
        auto *markup = child<QDoubleSpinBox>(&window, "sbMarkup_Ex");
        markup->setValue(50);
        auto *view = child<QTableView>(&window, "tblExtras");
        // Column 2 is Cost a, shown with the group's 50% mark-up: 10 × 1.5 = 15.
        QCOMPARE(view->model()->index(0, 2).data().toDouble(), 15.0);
        QSettings settings(
            ws->productFolder() + QStringLiteral("Roller/Extras/Prices/setting.ini"), IniFiles::format());
        // The extras mark-up is stored per group, under an xg_ section named after the group, in
        // the settings file under Extras/Prices.
        QCOMPARE(settings.value(QStringLiteral("xg_Brackets/markup")).toString(), QStringLiteral("50.00"));
        window.undoStack()->undo();
        QCOMPARE(markup->value(), 0.0);
        QCOMPARE(view->model()->index(0, 2).data().toDouble(), 10.0);
    }

    void removingBandDeletesItsFile()
    {
        makeProduct(QStringLiteral("Roller"));
        ws->writeFile(QStringLiteral("Products/Roller/Prices/Band A.csv"), ",1000\n1000,10.00\n");
        ws->writeFile(QStringLiteral("Products/Roller/Prices/Band B.csv"), ",1000\n1000,20.00\n");
        ScriptedInteraction ui;
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        // The Yes answer is queued before the click so that it answers the removal question.
        ui.answer(Interaction::Yes);
        // The remove button acts on the current table, which is Band A, the first one.
        QTest::mouseClick(child<QPushButton>(&window, "btnRemovePriceTable"), Qt::LeftButton);
        QCOMPARE(ui.lastMessage().text, QStringLiteral("Do you want to remove price table \"Band A\"?"));
        // The file is deleted only when the window saves, so the check comes after the save.
        window.onActionSave();
        QVERIFY(!QFileInfo::exists(ws->productFolder() + QStringLiteral("Roller/Prices/Band A.csv")));
        // The other band's file is left byte for byte as written.
        QCOMPARE(ws->readFile(QStringLiteral("Products/Roller/Prices/Band B.csv")), QByteArray(",1000\n1000,20.00\n"));
        QCOMPARE(child<QComboBox>(&window, "cbPriceTable")->currentText(), QStringLiteral("Band B"));
    }

    void duplicateRowGoesAboveAndCloseSaves()
    {
        makeProduct(QStringLiteral("Roller"));
        QByteArray ranges = "Range,Colour,Band,Max Width,Min Width,Max Drop\n";
        // Five rows, R1/C1 to R5/C5, all in Band A with the same sizes.
        for (int i = 1; i <= 5; ++i)
            ranges += QStringLiteral("R%1,C%1,Band A,3000,400,3000\n").arg(i).toUtf8();
        ws->writeFile(QStringLiteral("Products/Roller/Ranges/Supplier.csv"), ranges);
        ScriptedInteraction ui;
        {
            MainWindow window;
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QApplication::setActiveWindow(&window);
            auto *tabs = child<QTabWidget>(&window, "tabWidget_top");
            tabs->setCurrentIndex(1);
            auto *view = child<QTableView>(&window, "tblSupplier");
            QCOMPARE(view->model()->rowCount(), 5);

            // Without a selected row the row buttons that need one cannot be used: a click
            // changes nothing and asks nothing.
            auto *deleteRow = child<QPushButton>(&window, "btnDeleteRow");
            // No row is selected yet, so the delete button is disabled. The click below must
            // change nothing, ask nothing and leave the Ranges dirty flag clear.
            QVERIFY(!deleteRow->isEnabled());
            QTest::mouseClick(deleteRow, Qt::LeftButton);
            QCOMPARE(view->model()->rowCount(), 5);
            QVERIFY(ui.messages().isEmpty());
            QVERIFY(!(window.dirty() & MainWindow::Ranges));
            // Selecting row 1 (R2) gives the duplicate button a row to copy.
            view->selectRow(1);
            QTest::mouseClick(child<QPushButton>(&window, "btnDuplicate"), Qt::LeftButton);
            // After the duplicate, R2 fills both rows 1 and 2, and the current cell moves to row
            // 2.
            QCOMPARE(view->model()->rowCount(), 6);
            QCOMPARE(view->model()->index(1, 0).data().toString(), QStringLiteral("R2"));
            QCOMPARE(view->model()->index(2, 0).data().toString(), QStringLiteral("R2"));
            QCOMPARE(view->currentIndex().row(), 2);
            QVERIFY(window.dirty() & MainWindow::Ranges);

            typeIntoCell(view, 0, 1, QStringLiteral("Ivory"));
            QCOMPARE(view->model()->index(0, 1).data().toString(), QStringLiteral("Ivory"));
            maybeScreenshot(&window, QStringLiteral("ranges"));
            // Closing the window writes the pending range edits to the file without any question
            // being asked.
            window.close();
        }
        const QByteArray saved = ws->readFile(QStringLiteral("Products/Roller/Ranges/Supplier.csv"));
        QVERIFY2(saved.contains("R1,Ivory,Band A"), saved.constData());
        // The saved file holds the typed colour and both copies of R2.
        QCOMPARE(saved.count("R2,C2"), 2);
    }

    void namesCannotLeaveTheProductFolder()
    {
        ScriptedInteraction ui;
        MainWindow window;
        window.show();
        ui.handleDialog([](QObject *dialog) {
            auto *d = qobject_cast<DlgNewProduct *>(dialog);
            // The validator keeps path characters out of the edit.
            QTest::keyClicks(d->nameEdit(), QStringLiteral("../x/y"));
            return int(QDialog::Accepted);
        });
        QTest::mouseClick(child<QPushButton>(&window, "addProduct"), Qt::LeftButton);
        // No entry named x may appear in the account folder or at root/x, either of which "../x/y"
        // could have reached.
        const QStringList entries = QDir(ws->accountFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QVERIFY(!entries.contains(QStringLiteral("x")));
        QVERIFY(!QFileInfo::exists(ws->path() + QStringLiteral("/root/x")));
        // Every product the catalogue now lists is free of '.' and '/'.
        const QStringList products = Catalogue::current().products();
        for (const QString &p : products)
            QVERIFY2(!p.contains(QLatin1Char('.')) && !p.contains(QLatin1Char('/')), qPrintable(p));
    }
};

ULVO_GUI_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
