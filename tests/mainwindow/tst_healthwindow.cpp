// The catalogue check as the user meets it: "Check Catalogue..." in the Tools menu lists every
// finding of a catalogue holding one of each, double-clicking a finding shows its cell in the
// main window, and the question before an upload defaults to Cancel.
#include "catalogueworkspace.h"
#include "scriptedinteraction.h"
#include "testmain.h"
#include "windowtest.h"

#include "mainwindow/dlgcataloguehealth.h"
#include "mainwindow/mainwindow.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>

using WindowTest::child;

namespace {
// One of each finding that has a cell to show, besides a healthy product.
void writeCatalogue(const CatalogueWorkspace &ws)
{
    // The account-wide setting that the main window tests show as "+ 20% VAT" on the VAT check
    // box; it is written here so the check runs with a VAT rate set.
    ws.writeFile(ws.cfgFolder() + "values.cfg"_s, "[General]\nvr_d=20\n");
    // Band A has 620 at width 1500 and drop 1500, far from its neighbours of 50 to 75. This is the
    // "out of line" finding, which is expected at row 1, column 1 of the price table view.
    ws.write("Roller/Prices/Band A.csv"_s, ",1000,1500,2000\n1000,40,50,60\n1500,50,620,75\n2000,60,75,90\n");
    // Band B is healthy and exists only so that the Nordic range has a band to refer to.
    ws.write("Roller/Prices/Band B.csv"_s, ",1000,2000\n1000,45,66\n2000,66,99\n");
    // Arctic names Band C, which has no price table, so that row gives the "Band C" finding at row
    // 2, column 2 (the Band column). Nordic's blank Min Width and Max Drop are not a finding,
    // since the list holds only four.
    ws.write("Roller/Ranges/Fabrics.csv"_s,
        "Range,Colour,Band,Max Width,Min Width,Max Drop\n"
        "Sahara,Sand,Band A,2000,300,2000\nNordic,Blue,Band B,1800,,\n"
        "Arctic,White,Band C,,,\n");
    // The Motor extra is priced from a price table called Motors, which the catalogue does not
    // hold. That gives the "Motors" finding, at row 1, column 2 of the extras group.
    ws.write("Roller/Extras/Brackets.csv"_s,
        "Extra,Pricing a,Cost a\nWall bracket,Fixed,4.50\n"
        "Motor,Price Table,Motors\n");
    // The "x" in the last cell gives the "not a number" finding at row 1, column 1.
    ws.write("Roller/Extras/Prices/Cords.csv"_s, ",1000,2000\n1000,10,12\n2000,11,x\n");
    // Vertical is a second, healthy product. It adds no findings, and the double-click test starts
    // from it.
    ws.write("Vertical/Prices/Band 1.csv"_s, ",1000,2000\n1000,45,66\n2000,66,99\n");
    ws.write("Vertical/Ranges/Louvres.csv"_s, "Range,Colour,Band,Max Width\nFenwick,Ivory,Band 1,2000\n");
}

// Returns the first top-level finding whose problem text (column 3) contains the given part, or
// nullptr when there is none. The recheck test relies on that nullptr to show that a finding has
// gone.
QTreeWidgetItem *findingItem(QTreeWidget *list, const QString &problemPart)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (list->topLevelItem(i)->text(3).contains(problemPart))
            return list->topLevelItem(i);
    }
    return nullptr;
}

// Scrolling first keeps the centre point on the viewport. The single click makes the item current,
// as a user's first click would, before the double click goes to the same point.
void doubleClick(QTreeWidget *list, QTreeWidgetItem *item)
{
    list->scrollToItem(item);
    const QPoint point = list->visualItemRect(item).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, point);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, point);
}
} // namespace

// Each test gets a new catalogue workspace, a scripted interaction for the questions and message
// boxes, and a main window opened over that catalogue.
class TestHealthWindow : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CatalogueWorkspace> m_ws;
    std::unique_ptr<ScriptedInteraction> m_ui;
    std::unique_ptr<MainWindow> m_window;

    // Opens the check through its menu action and finds the dialog among the window's children. It
    // returns nullptr if no dialog was created or if the dialog never became exposed on screen.
    DlgCatalogueHealth *openCheck()
    {
        m_window->findChild<QAction *>("actionCheck_Catalogue"_s)->trigger();
        auto *dialog = m_window->findChild<DlgCatalogueHealth *>();
        if (dialog && !QTest::qWaitForWindowExposed(dialog))
            return nullptr;
        return dialog;
    }

private slots:
    void init();
    void cleanup();

    void menuEntryListsEveryFinding();
    void doubleClickShowsTheCell_data();
    void doubleClickShowsTheCell();
    void checkAgainSeesTheFix();
    void beforeUploadCancelIsTheDefault();
    void beforeUploadAnswers();
};

void TestHealthWindow::init()
{
    m_ws = std::make_unique<CatalogueWorkspace>();
    QVERIFY(m_ws->isValid());
    writeCatalogue(*m_ws);
    m_ui = std::make_unique<ScriptedInteraction>();
    m_window = WindowTest::openWindow<MainWindow>();
}

void TestHealthWindow::cleanup()
{
    // Teardown runs in the reverse order of init: the window goes before the interaction and the
    // workspace it was built over.
    m_window.reset();
    m_ui.reset();
    m_ws.reset();
}

void TestHealthWindow::menuEntryListsEveryFinding()
{
    // The entry stands in the Tools menu right after the catalogue editor.
    auto *tools = m_window->menuBar()->findChild<QMenu *>("menuTools"_s);
    QVERIFY(tools);
    const QList<QAction *> entries = tools->actions();
    // The check action must be the next entry after the editor action in the Tools menu.
    const int editor = int(entries.indexOf(m_window->findChild<QAction *>("actionCatalogue_Editor"_s)));
    QCOMPARE(entries.value(editor + 1)->objectName(), "actionCheck_Catalogue"_s);
    QCOMPARE(entries.value(editor + 1)->text(), "Check Catalogue..."_s);
    QVERIFY(entries.value(editor + 1)->isEnabled());

    DlgCatalogueHealth *dialog = openCheck();
    QVERIFY(dialog);
    // The dialog is not modal, so the main window can still be used while the findings stay
    // listed.
    QVERIFY(!dialog->isModal());
    auto *list = child<QTreeWidget>(dialog, "findings_tw");
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows << list->topLevelItem(i)->text(0) + u'|' + list->topLevelItem(i)->text(1);
    // Each finding shows its product and a source label. The expected order is price tables, then
    // range sets, then extras price tables, then extras groups. The healthy Vertical product does
    // not appear.
    QCOMPARE(rows,
        QStringList({ "Roller|Price table Band A"_s, "Roller|Range set Fabrics"_s, "Roller|Extras price table Cords"_s,
            "Roller|Extras group Brackets"_s }));
    QVERIFY(list->topLevelItem(0)->text(3).contains("out of line"_s));
    QVERIFY(list->topLevelItem(1)->text(3).contains("\"Band C\""_s));
    QVERIFY(list->topLevelItem(2)->text(3).contains("not a number"_s));
    QVERIFY(list->topLevelItem(3)->text(3).contains("\"Motors\""_s));
    QVERIFY(child<QLabel>(dialog, "summary_lbl")->text().startsWith("4 problems found"_s));
}

void TestHealthWindow::doubleClickShowsTheCell_data()
{
    // Each row gives part of the finding's problem text, the page it must bring forward (tab text
    // or page object name), the table view on that page, and the cell that must become current.
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("page"); // object name of the page shown
    QTest::addColumn<QString>("view");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::newRow("band cell") << "out of line"_s
                               << "tabPrices"_s
                               << "priceTableView"_s << 1 << 1;
    QTest::newRow("range row") << "Band C"_s
                               << "Ranges"_s
                               << "tblSupplier"_s << 2 << 2;
    QTest::newRow("extras price table") << "not a number"_s
                                        << "Extras"_s
                                        << "table"_s << 1 << 1;
    QTest::newRow("extras group") << "Motors"_s
                                  << "Extras"_s
                                  << "tblExtras"_s << 1 << 2;
}

void TestHealthWindow::doubleClickShowsTheCell()
{
    QFETCH(QString, problem);
    QFETCH(QString, page);
    QFETCH(QString, view);
    QFETCH(int, row);
    QFETCH(int, column);

    // Start elsewhere: another product on another tab.
    auto *products = child<QComboBox>(m_window.get(), "cbProducts");
    products->setCurrentIndex(products->findText("Vertical"_s));
    auto *tabs = child<QTabWidget>(m_window.get(), "tabWidget_top");
    // Together with the Vertical product, this tab puts the window away from every page a finding
    // points at, so the double click has to switch both product and tab.
    tabs->setCurrentIndex(3);

    DlgCatalogueHealth *dialog = openCheck();
    QVERIFY(dialog);
    auto *list = child<QTreeWidget>(dialog, "findings_tw");
    QTreeWidgetItem *item = findingItem(list, problem);
    QVERIFY(item);
    doubleClick(list, item);

    QCOMPARE(products->currentText(), "Roller"_s);
    QCOMPARE(m_window->currentProduct(), "Roller"_s);
    QWidget *shown = tabs->currentWidget();
    // The data mixes tab texts ("Ranges", "Extras") and page object names ("tabPrices"), so either
    // match passes.
    QCOMPARE(tabs->tabText(tabs->currentIndex()) == page || shown->objectName() == page, true);
    auto *table = shown->findChild<QTableView *>(view);
    QVERIFY(table);
    QVERIFY(table->isVisible());
    QCOMPARE(table->currentIndex().row(), row);
    QCOMPARE(table->currentIndex().column(), column);
    // The browsing dialog stays open for the next finding.
    QVERIFY(dialog->isVisible());
}

void TestHealthWindow::checkAgainSeesTheFix()
{
    DlgCatalogueHealth *dialog = openCheck();
    QVERIFY(dialog);
    auto *list = child<QTreeWidget>(dialog, "findings_tw");
    QCOMPARE(list->topLevelItemCount(), 4);
    // Adding the missing Motors price table removes the Motors finding. "Check again" must read
    // the files afresh within the same dialog.
    m_ws->write("Roller/Extras/Prices/Motors.csv"_s, ",1000\n1000,100\n");
    QTest::mouseClick(child<QPushButton>(dialog, "checkAgain_btn"), Qt::LeftButton);
    QCOMPARE(list->topLevelItemCount(), 3);
    QVERIFY(!findingItem(list, "Motors"_s));
}

void TestHealthWindow::beforeUploadCancelIsTheDefault()
{
    bool cancelDefault = false;
    bool uploadDefault = true;
    QString title;
    QString uploadText;
    int listed = 0;
    // The handler answers any dialog other than the health dialog with Accepted. It records how
    // the health dialog is set up and then answers it with the Enter key.
    m_ui->handleDialog([&](QObject *object) {
        auto *dialog = qobject_cast<DlgCatalogueHealth *>(object);
        if (!dialog)
            return int(QDialog::Accepted);
        title = dialog->windowTitle();
        auto *upload = child<QPushButton>(dialog, "uploadAnyway_btn");
        cancelDefault = child<QPushButton>(dialog, "cancel_btn")->isDefault();
        // An auto-default button would take Enter whenever it has focus, so the upload button must
        // be neither default nor auto-default.
        uploadDefault = upload->isDefault() || upload->autoDefault();
        uploadText = upload->text();
        listed = child<QTreeWidget>(dialog, "findings_tw")->topLevelItemCount();
        // Enter presses the default button.
        dialog->show();
        // With Cancel as the default button, Enter rejects the dialog, and this returned result is
        // what confirmHealthBeforeUpload sees.
        QTest::keyClick(dialog, Qt::Key_Return);
        return dialog->result();
    });
    QVERIFY(!m_window->confirmHealthBeforeUpload());
    // Exactly one dialog is shown before an upload, and it is the health dialog.
    QCOMPARE(m_ui->dialogClasses(), QStringList { "DlgCatalogueHealth"_s });
    QVERIFY(cancelDefault);
    QVERIFY(!uploadDefault);
    QCOMPARE(uploadText, "Upload anyway"_s);
    QCOMPARE(listed, 4);
    QCOMPARE(title, "Check Catalogue before Upload"_s);
}

void TestHealthWindow::beforeUploadAnswers()
{
    // Upload anyway.
    m_ui->handleDialog([](QObject *object) {
        auto *dialog = qobject_cast<DlgCatalogueHealth *>(object);
        dialog->show();
        // Clicking "Upload anyway" accepts the dialog, so the upload goes ahead.
        QTest::mouseClick(child<QPushButton>(dialog, "uploadAnyway_btn"), Qt::LeftButton);
        return dialog->result();
    });
    QVERIFY(m_window->confirmHealthBeforeUpload());

    // No answer at all (nobody there): not uploaded.
    QVERIFY(!m_window->confirmHealthBeforeUpload());

    // Going to a finding cancels the upload and shows it.
    m_ui->handleDialog([](QObject *object) {
        auto *dialog = qobject_cast<DlgCatalogueHealth *>(object);
        dialog->show();
        auto *list = child<QTreeWidget>(dialog, "findings_tw");
        // Going to the Band C finding closes the question without an acceptance and shows the
        // range row in the main window.
        doubleClick(list, findingItem(list, "Band C"_s));
        return dialog->result();
    });
    QVERIFY(!m_window->confirmHealthBeforeUpload());
    // Tab index 1 is the page that holds the range table, which is where the Band C finding
    // points.
    QCOMPARE(child<QTabWidget>(m_window.get(), "tabWidget_top")->currentIndex(), 1);

    // A healthy catalogue asks nothing.
    m_ui->clear();
    // Each faulty file is rewritten healthy: 620 becomes 62, the Band C row and the blank columns
    // go, the Motor extra goes, and x becomes 13.
    m_ws->write("Roller/Prices/Band A.csv"_s, ",1000,1500,2000\n1000,40,50,60\n1500,50,62,75\n2000,60,75,90\n");
    m_ws->write("Roller/Ranges/Fabrics.csv"_s, "Range,Colour,Band\nSahara,Sand,Band A\nNordic,Blue,Band B\n");
    m_ws->write("Roller/Extras/Brackets.csv"_s, "Extra,Pricing a,Cost a\nWall bracket,Fixed,4.50\n");
    m_ws->write("Roller/Extras/Prices/Cords.csv"_s, ",1000,2000\n1000,10,12\n2000,11,13\n");
    // With no findings left, the upload is confirmed at once without showing any dialog.
    QVERIFY(m_window->confirmHealthBeforeUpload());
    QVERIFY(m_ui->dialogClasses().isEmpty());
}

ULVO_GUI_TEST_MAIN(TestHealthWindow)
#include "tst_healthwindow.moc"
