// A day's editing in the real main window: undo and redo always show what they change, row
// buttons undo in one step, questions that delete default to No, failed saves are told once,
// the keyboard follows the screen and nothing the user types is dropped without a word.
#include "app/workspace.h"
#include "mainwindow/extraspricetablesform.h"
#include "mainwindow/mainwindow.h"
#include "scriptedinteraction.h"
#include "tables/tableviews.h"
#include "testmain.h"
#include "testworkspace.h"
#include "windowtest.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QUndoStack>

using WindowTest::child;
using WindowTest::typeIntoCell;

namespace {
constexpr int PricesTab = 0;
constexpr int RangesTab = 1;
constexpr int ExtrasTab = 2;

const QByteArray kRanges = "Range,Colour,Band,Max Width,Min Width,Max Drop\n"
                           "R1,C1,Band A,3000,400,3000\nR2,C2,Band A,3000,400,3000\nR3,C3,Band A,3000,400,3000\n";
const QByteArray kGroup = "Extra,Pricing a,Cost a,Pricing b,Cost b\nExtension,Fixed,10.00,,\n";
} // namespace

class TestEditing : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestWorkspace> ws;
    std::unique_ptr<ScriptedInteraction> ui;
    std::unique_ptr<MainWindow> window;

    // A product "Roller" with a band, a range set, an extras group and an extras price table.
    void makeCatalogue()
    {
        ws->writeFile(QStringLiteral("Products/Roller/Prices/Band A.csv"), ",1000,1200\n1000,100.00,120.00\n");
        ws->writeFile(QStringLiteral("Products/Roller/Ranges/Supplier.csv"), kRanges);
        ws->writeFile(QStringLiteral("Products/Roller/Extras/Brackets.csv"), kGroup);
        ws->writeFile(QStringLiteral("Products/Roller/Extras/Prices/Chain.csv"), ",1000\n1000,5.00\n");
    }

    void open() { window = WindowTest::openWindow<MainWindow>(); }
    QTabWidget *topTabs() const { return child<QTabWidget>(window.get(), "tabWidget_top"); }
    QTabWidget *extrasTabs() const { return child<QTabWidget>(window.get(), "tabWidget_Extras"); }
    QAction *action(const char *name) const { return child<QAction>(window.get(), name); }

    void pressUndo() { QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier); }

private slots:
    void init()
    {
        ws = std::make_unique<TestWorkspace>();
        QVERIFY(ws->isValid());
        ui = std::make_unique<ScriptedInteraction>();
    }

    void cleanup()
    {
        window.reset();
        ui.reset();
        ws.reset();
    }

    // Ctrl+Z on the extras price tables page undoes that page's own edit, never an earlier edit of
    // the extras group (which the next save would write without the user seeing it).
    void undoOnExtrasPriceTablesPageUndoesThatPage()
    {
        makeCatalogue();
        open();
        topTabs()->setCurrentIndex(ExtrasTab);
        typeIntoCell(child<QTableView>(window.get(), "tblExtras"), 0, 2, QStringLiteral("12"));
        window->onActionSave();
        const QByteArray group = ws->readFile(QStringLiteral("Products/Roller/Extras/Brackets.csv"));
        QVERIFY2(group.contains("12.00"), group.constData());

        extrasTabs()->setCurrentIndex(1);
        auto *form = child<ExtrasPriceTablesForm>(window.get(), "extrasPriceTablesForm");
        typeIntoCell(form->tableView(), 0, 0, QStringLiteral("7"));
        pressUndo();
        QCOMPARE(form->tableView()->model()->index(0, 0).data().toDouble(), 5.0);
        QCOMPARE(extrasTabs()->currentIndex(), 1);
        window->onActionSave();
        QCOMPARE(ws->readFile(QStringLiteral("Products/Roller/Extras/Brackets.csv")), group);
    }

    // An undone step shows the tab (and sub-tab) of what it changes.
    void undoShowsWhatItChanges()
    {
        makeCatalogue();
        open();
        auto *markup = child<QDoubleSpinBox>(window.get(), "sbMarkup");
        markup->setValue(50);
        topTabs()->setCurrentIndex(RangesTab);
        pressUndo();
        QCOMPARE(topTabs()->currentIndex(), PricesTab);
        QCOMPARE(markup->value(), 0.0);

        topTabs()->setCurrentIndex(ExtrasTab);
        typeIntoCell(child<QTableView>(window.get(), "tblExtras"), 0, 0, QStringLiteral("Long arm"));
        extrasTabs()->setCurrentIndex(1);
        topTabs()->setCurrentIndex(PricesTab);
        window->undoStack()->undo();
        QCOMPARE(topTabs()->currentIndex(), ExtrasTab);
        QCOMPARE(extrasTabs()->currentIndex(), 0);
        QCOMPARE(child<QTableView>(window.get(), "tblExtras")->model()->index(0, 0).data().toString(),
            QStringLiteral("Extension"));
    }

    // Each row button is one undo step that undoes exactly that button; the edits before it
    // still undo afterwards. The columns keep the widths the user gave them.
    void rowButtonsAreSingleUndoSteps_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("rowsAfter");
        QTest::newRow("duplicate") << QStringLiteral("btnDuplicate") << 4;
        QTest::newRow("insert") << QStringLiteral("btnAddRow") << 4;
        QTest::newRow("delete") << QStringLiteral("btnDeleteRow") << 2;
        QTest::newRow("add") << QStringLiteral("btnAppendSupplierRow") << 4;
    }

    void rowButtonsAreSingleUndoSteps()
    {
        QFETCH(QString, button);
        QFETCH(int, rowsAfter);
        makeCatalogue();
        open();
        topTabs()->setCurrentIndex(RangesTab);
        auto *view = child<QTableView>(window.get(), "tblSupplier");
        typeIntoCell(view, 0, 1, QStringLiteral("Ivory"));
        view->horizontalHeader()->resizeSection(3, 173);
        view->selectRow(1);
        QTest::mouseClick(child<QPushButton>(window.get(), qPrintable(button)), Qt::LeftButton);
        QCOMPARE(view->model()->rowCount(), rowsAfter);
        QCOMPARE(view->horizontalHeader()->sectionSize(3), 173);

        pressUndo();
        QCOMPARE(view->model()->rowCount(), 3);
        QCOMPARE(view->model()->index(1, 0).data().toString(), QStringLiteral("R2"));
        QCOMPARE(view->model()->index(0, 1).data().toString(), QStringLiteral("Ivory"));
        pressUndo();
        QCOMPARE(view->model()->index(0, 1).data().toString(), QStringLiteral("C1"));
        QCOMPARE(window->undoStack()->index(), 0);
        // Redo brings both back in order.
        window->undoStack()->redo();
        window->undoStack()->redo();
        QCOMPARE(view->model()->rowCount(), rowsAfter);
        QCOMPARE(view->model()->index(0, 1).data().toString(), QStringLiteral("Ivory"));
        window->onActionSave();
        const QByteArray saved = ws->readFile(QStringLiteral("Products/Roller/Ranges/Supplier.csv"));
        QCOMPARE(saved.trimmed().split('\n').size(), rowsAfter + 1);
    }

    // An undone or redone row button leaves its table unsaved: the next save writes exactly
    // what the grid shows, even when the button's own change was saved already.
    void undoneRowButtonsAreSaved_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("row");
        const QString ranges = QStringLiteral("Products/Roller/Ranges/Supplier.csv");
        const QString group = QStringLiteral("Products/Roller/Extras/Brackets.csv");
        QTest::newRow("ranges delete") << RangesTab << "tblSupplier"
                                       << "btnDeleteRow" << ranges << 1;
        QTest::newRow("ranges insert") << RangesTab << "tblSupplier"
                                       << "btnAddRow" << ranges << 1;
        QTest::newRow("ranges add") << RangesTab << "tblSupplier"
                                    << "btnAppendSupplierRow" << ranges << 1;
        QTest::newRow("ranges duplicate") << RangesTab << "tblSupplier"
                                          << "btnDuplicate" << ranges << 1;
        QTest::newRow("extras delete") << ExtrasTab << "tblExtras"
                                       << "btnDeleteExtrasRow" << group << 0;
        QTest::newRow("extras insert") << ExtrasTab << "tblExtras"
                                       << "btnAddExtrasRow" << group << 0;
        QTest::newRow("extras add") << ExtrasTab << "tblExtras"
                                    << "btnAppendExtrasRow" << group << 0;
        QTest::newRow("extras duplicate") << ExtrasTab << "tblExtras"
                                          << "btnDuplicateExtras" << group << 0;
    }

    void undoneRowButtonsAreSaved()
    {
        QFETCH(int, tab);
        QFETCH(QString, view);
        QFETCH(QString, button);
        QFETCH(QString, file);
        QFETCH(int, row);
        makeCatalogue();
        const QByteArray before = ws->readFile(file);
        open();
        topTabs()->setCurrentIndex(tab);
        auto *table = child<QTableView>(window.get(), qPrintable(view));
        table->selectRow(row);
        QTest::mouseClick(child<QPushButton>(window.get(), qPrintable(button)), Qt::LeftButton);
        QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
        const QByteArray changed = ws->readFile(file);
        QVERIFY(changed != before);

        pressUndo();
        QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(ws->readFile(file).trimmed(), before.trimmed());

        QTest::keyClick(window.get(), Qt::Key_Y, Qt::ControlModifier);
        QVERIFY(window->close());
        QCOMPARE(ws->readFile(file), changed);
    }

    // A question whose Yes deletes something answers No to the Enter key.
    void deletingQuestionsDefaultToNo_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("extrasPage");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("file");
        QTest::newRow("product") << PricesTab << 0 << QStringLiteral("removeProduct")
                                 << QStringLiteral("Products/Roller/Prices/Band A.csv");
        QTest::newRow("price table") << PricesTab << 0 << QStringLiteral("btnRemovePriceTable")
                                     << QStringLiteral("Products/Roller/Prices/Band A.csv");
        QTest::newRow("range set") << RangesTab << 0 << QStringLiteral("btnRemoveSupplier")
                                   << QStringLiteral("Products/Roller/Ranges/Supplier.csv");
        QTest::newRow("extras group") << ExtrasTab << 0 << QStringLiteral("btnRemoveExtras")
                                      << QStringLiteral("Products/Roller/Extras/Brackets.csv");
        QTest::newRow("extras price table") << ExtrasTab << 1 << QStringLiteral("btnRemoveExtrasTable")
                                            << QStringLiteral("Products/Roller/Extras/Prices/Chain.csv");
    }

    void deletingQuestionsDefaultToNo()
    {
        QFETCH(int, tab);
        QFETCH(int, extrasPage);
        QFETCH(QString, button);
        QFETCH(QString, file);
        makeCatalogue();
        open();
        topTabs()->setCurrentIndex(tab);
        extrasTabs()->setCurrentIndex(extrasPage);
        QTest::mouseClick(child<QPushButton>(window.get(), qPrintable(button)), Qt::LeftButton);
        QCOMPARE(ui->lastMessage().kind, Interaction::Kind::Question);
        QCOMPARE(ui->lastMessage().defaultButton, Interaction::No);
        QVERIFY(QFileInfo::exists(ws->accountFolder() + file));
    }

    // A save that keeps failing is told once; the timer retries quietly, the table stays unsaved
    // and closing still asks.
    void failedAutoSaveIsToldOnce()
    {
        makeCatalogue();
        open();
        topTabs()->setCurrentIndex(RangesTab);
        typeIntoCell(child<QTableView>(window.get(), "tblSupplier"), 0, 1, QStringLiteral("Ivory"));
        const QString file = ws->productFolder() + QStringLiteral("Roller/Ranges/Supplier.csv");
        QVERIFY(QFile::remove(file));
        QVERIFY(QDir().mkpath(file)); // a folder where the file was: it cannot be written
        ui->clear();
        for (int i = 0; i < 3; ++i)
            QMetaObject::invokeMethod(window->autoSaveTimer(), "timeout", Qt::DirectConnection);
        QCOMPARE(ui->messages().size(), 1);
        QVERIFY(ui->lastMessage().text.startsWith(QStringLiteral("Failed to write file: ")));
        QVERIFY(window->dirty() & MainWindow::Ranges);

        ui->answer(Interaction::No);
        QVERIFY(!window->close());
        QCOMPARE(ui->messages().size(), 3); // the save asked for by closing, and the question
        QCOMPARE(ui->lastMessage().kind, Interaction::Kind::Question);
        QVERIFY(QDir(file).removeRecursively());
        QVERIFY(window->close());
    }

    // Tab moves through the trade percentages in the order they are shown.
    void tabFollowsTheScreen()
    {
        makeCatalogue();
        ws->writeFile(QStringLiteral("Products/Roller/Prices/setting.ini"), "[all_bands]\ntrade=true\n");
        open();
        auto *discount = child<QDoubleSpinBox>(window.get(), "sbDiscount");
        auto *markup = child<QDoubleSpinBox>(window.get(), "sbMarkup");
        QVERIFY(discount->isVisible() && markup->isVisible());
        QVERIFY(discount->mapTo(window.get(), QPoint()).y() < markup->mapTo(window.get(), QPoint()).y());
        discount->setFocus();
        QTRY_VERIFY(discount->hasFocus());
        discount->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("10"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("50"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(discount->value(), 10.0);
        QCOMPARE(markup->value(), 50.0);
    }

    // What cannot act is disabled, and a typed value that was not taken says why.
    void noSilentDeadEnds()
    {
        ws->writeFile(QStringLiteral("Products/Roller/Prices/Band A.csv"), ",1000\n1000,100.00\n");
        ws->writeFile(QStringLiteral("Products/Roller/Prices/setting.ini"), "[all_bands]\ntrade=true\ndiscount=100\n");
        QDir().mkpath(ws->productFolder() + QStringLiteral("Roller/Extras"));
        open();
        // No extras group: its percentages have nothing to apply to.
        QVERIFY(!child<QGroupBox>(window.get(), "gbExtrasPricing")->isEnabled());

        // A 100 % trade discount leaves no price to work from: the typed price is refused aloud.
        auto *view = child<QTableView>(window.get(), "priceTableView");
        typeIntoCell(view, 0, 0, QStringLiteral("150"));
        QCOMPARE(ui->lastMessage().kind, Interaction::Kind::Warning);
        QVERIFY(ui->lastMessage().text.contains(QStringLiteral("100 %")));
        QCOMPARE(window->undoStack()->count(), 0);
        QCOMPARE(ws->readFile(QStringLiteral("Products/Roller/Prices/Band A.csv")), QByteArray(",1000\n1000,100.00\n"));
    }

    // The list of pricing methods is as wide as its longest method, however narrow the column.
    void pricingChoicesAreNotCut()
    {
        makeCatalogue();
        open();
        topTabs()->setCurrentIndex(ExtrasTab);
        auto *view = child<QTableView>(window.get(), "tblExtras");
        view->setColumnWidth(1, 60);
        const QModelIndex index = view->model()->index(0, 1);
        view->edit(index);
        QComboBox *box = nullptr;
        QTRY_VERIFY((box = view->viewport()->findChild<QComboBox *>()) != nullptr);
        const int needed = box->view()->fontMetrics().horizontalAdvance(QStringLiteral("inc width & drop"));
        QVERIFY2(box->view()->minimumWidth() > needed, qPrintable(QString::number(box->view()->minimumWidth())));
    }

    // The title names the account actually opened when the configured one is missing.
    void titleNamesTheOpenedAccount()
    {
        QSettings settings;
        settings.setValue(QStringLiteral("accountName"), QStringLiteral("Gone"));
        TestWorkspace::Options options;
        options.accountName = QStringLiteral("Opened");
        ws.reset();
        ws = std::make_unique<TestWorkspace>(options);
        QSettings().setValue(QStringLiteral("accountName"), QStringLiteral("Gone"));
        QVERIFY(Utils::Workspace::openWorkspace());
        open();
        QVERIFY2(window->windowTitle().contains(QStringLiteral(" - Opened (")), qPrintable(window->windowTitle()));
    }
};

ULVO_GUI_TEST_MAIN(TestEditing)
#include "tst_editing.moc"
