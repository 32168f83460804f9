/*
 * Tests the table widgets and delegates. It covers how DoubleSpinBox reports changes with their
 * previous value, which row the views report as selected, and which keys and clicks open a cell.
 * It also covers the row heading menu and the tab widget's new tab button. Editor tests show the
 * view, open an editor on one cell through the view and commit with Return. Delegates derived from
 * BaseDelegate then report the edit through modelDataChanged and leave the model alone. The
 * section delegate instead writes its value straight into a QStandardItemModel.
 */
#include "tables/csvtablemodel.h"
#include "tables/doublespinbox.h"
#include "tables/griditemdelegate.h"
#include "tables/pricetablemodel.h"
#include "tables/sectionitemdelegate.h"
#include "tables/tableviews.h"
#include "tables/tabwidget.h"
#include "testmain.h"

#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QToolButton>

#include <limits>

namespace {
// 0 gives a TableView, 1 a ProductTableView, and any other value an ExtrasTableView. The caller
// owns the result.
QTableView *makeView(int kind)
{
    switch (kind) {
    case 0:
        return new TableView;
    case 1:
        return new ProductTableView;
    default:
        return new ExtrasTableView;
    }
}

// A text table whose cells can be edited, like the ranges and extras models.
class EditableModel : public CsvTableModel
{
public:
    // Adds editability on top of the base flags so views will open editors on its cells.
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return CsvTableModel::flags(index) | Qt::ItemIsEditable;
    }
};

// Opens the editor of a cell in a shown view and returns it.
template <typename Editor> Editor *openEditor(QTableView &view, const QModelIndex &index)
{
    // Making the cell current first lets edit() open the editor there; the editor is then found as
    // a child of the viewport.
    view.setCurrentIndex(index);
    view.edit(index);
    return view.viewport()->findChild<Editor *>();
}
} // namespace

class TestTableWidgets : public QObject
{
    Q_OBJECT

private slots:
    // Each setValue reports the box, the value before it and the new value. So the second report
    // carries 5 then 7, and the third carries 7 then 9.
    void spinBoxReportsPreviousValues()
    {
        DoubleSpinBox box;
        box.setRange(-100, 100);
        QSignalSpy reported(&box, &DoubleSpinBox::doubleValueChanged);
        // The spin box's own valueChanged is watched too, to tell a suppressed report apart from
        // no change at all.
        QSignalSpy changed(&box, QOverload<double>::of(&QDoubleSpinBox::valueChanged));
        box.setValue(5);
        box.setValue(7);
        box.setValue(9);
        QCOMPARE(reported.count(), 3);
        QCOMPARE(reported.at(1).at(0).value<DoubleSpinBox *>(), &box);
        QCOMPARE(reported.at(1).at(1).toDouble(), 5.0);
        QCOMPARE(reported.at(1).at(2).toDouble(), 7.0);
        QCOMPARE(reported.at(2).at(1).toDouble(), 7.0);
        QCOMPARE(reported.at(2).at(2).toDouble(), 9.0);

        // A value announced beforehand is not reported, but the box still says it changed.
        reported.clear();
        changed.clear();
        box.setPreviousValue(3);
        box.setValue(3);
        QCOMPARE(reported.count(), 0);
        QCOMPARE(changed.count(), 1);
        // The previous value is what the box will hold: bounded and at its decimals.
        box.setPreviousValue(12.344);
        QCOMPARE(box.previousValue(), 12.34);
        box.setValue(12.344);
        // 500 lies outside the range, so it is clamped to 100 both as the previous value and in
        // setValue. The two still match and nothing is reported.
        box.setPreviousValue(500);
        box.setValue(500);
        QCOMPARE(reported.count(), 0);

        // Loading a value shows it silently; the next change is reported from it.
        changed.clear();
        box.setValueQuietly(20);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(reported.count(), 0);
        box.setValue(25);
        QCOMPARE(reported.count(), 1);
        // The quietly loaded 20 became the old value of the next report.
        QCOMPARE(reported.at(0).at(1).toDouble(), 20.0);
    }

    void viewsReportTheFirstSelectedRow_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("TableView") << 0;
        QTest::newRow("ProductTableView") << 1;
        QTest::newRow("ExtrasTableView") << 2;
    }

    // Each view kind reports the topmost selected row. Selecting cell (2,1) gives 2, a block over
    // rows 1 and 2 gives 1, and clearing the selection reports nothing.
    void viewsReportTheFirstSelectedRow()
    {
        QFETCH(int, kind);
        std::unique_ptr<QTableView> view(makeView(kind));
        CsvTableModel model;
        QVERIFY(model.parseText(QStringLiteral("a,b\n1,2\n3,4\n5,6"), QLatin1Char(','), CsvTableModel::TextTable));
        view->setModel(&model);
        // The view is held as a QTableView pointer for all three kinds, so the signal is named by
        // its string signature.
        QSignalSpy selected(view.get(), SIGNAL(rowSelected(int)));
        QItemSelectionModel *selection = view->selectionModel();
        selection->select(model.index(2, 1), QItemSelectionModel::ClearAndSelect);
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.at(0).at(0).toInt(), 2);
        selection->select(QItemSelection(model.index(1, 0), model.index(2, 1)), QItemSelectionModel::ClearAndSelect);
        QCOMPARE(selected.last().at(0).toInt(), 1);
        selected.clear();
        selection->clearSelection();
        QCOMPARE(selected.count(), 0);
    }

    // In a price grid a stray key does not start typing over a price; the edit key and a double
    // click open the cell.
    void tableViewEditTriggers()
    {
        TableView view;
        PriceTableModel model;
        QVERIFY(model.parsePriceText(QStringLiteral(",1000,1200\n1000,5.00,6.00\n"), QLatin1Char(',')));
        view.setModel(&model);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Only a visible child counts as an open editor, since the viewport may hold hidden
        // children that are not one.
        auto editor = [&view]() -> QWidget * {
            const QList<QWidget *> children = view.viewport()->findChildren<QWidget *>();
            const auto open
                = std::find_if(children.cbegin(), children.cend(), [](QWidget *w) { return w->isVisible(); });
            return open == children.cend() ? nullptr : *open;
        };
        auto editing = [&editor] { return editor() != nullptr; };
        view.setFocus();
        view.setCurrentIndex(model.index(0, 0));
        // A digit typed on a price must not start an edit, while F2 must.
        QTest::keyClick(view.viewport(), Qt::Key_7);
        QVERIFY(!editing());
        QTest::keyClick(&view, Qt::Key_F2);
        QVERIFY(editing());
        QTest::keyClick(editor(), Qt::Key_Escape);
        QTRY_VERIFY(!editing());
        const QRect cell = view.visualRect(model.index(0, 1));
        // A single click first, then a double click on the same cell, must open its editor.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, cell.center());
        QTRY_VERIFY(editing());
    }

    // setMenu switches the row headings to a custom context menu and null switches them back. A
    // request inside a row's heading pops up the menu.
    void productTableViewPopsUpItsMenuOnRowHeadings()
    {
        ProductTableView view;
        CsvTableModel model;
        QVERIFY(model.parseText(QStringLiteral("Range\nA\nB"), QLatin1Char(','), CsvTableModel::TextTable));
        view.setModel(&model);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QMenu menu;
        menu.addAction(QStringLiteral("Insert row"));
        view.setMenu(&menu);
        QCOMPARE(view.verticalHeader()->contextMenuPolicy(), Qt::CustomContextMenu);
        // Five pixels in and two below the top of row 1's heading, so the point falls inside row
        // 1.
        const QPoint position(5, view.verticalHeader()->sectionViewportPosition(1) + 2);
        // The view logs the clicked row. Expecting the exact text also checks that row 1 was hit,
        // since an expected message that never comes fails the test.
        QTest::ignoreMessage(QtDebugMsg, "Right clicked on row:  1");
        emit view.verticalHeader()->customContextMenuRequested(position);
        QTRY_VERIFY(menu.isVisible());
        menu.close();
        view.setMenu(nullptr);
        QCOMPARE(view.verticalHeader()->contextMenuPolicy(), Qt::DefaultContextMenu);
    }

    // Calling newTab() and clicking the button both emit newTabClicked. The button starts hidden
    // and is found by its object name once shown.
    void tabWidgetNewTab()
    {
        TabWidget tabs;
        QSignalSpy clicked(&tabs, &TabWidget::newTabClicked);
        tabs.newTab();
        QCOMPARE(clicked.count(), 1);
        QVERIFY(!tabs.isNewTabButtonVisible());
        tabs.setNewTabButtonVisible(true);
        auto *button = tabs.findChild<QToolButton *>(QStringLiteral("newTab_btn"));
        QVERIFY(button);
        button->click();
        QCOMPARE(clicked.count(), 2);
    }

    // The grid editor is a two-decimal spin box spanning the float range. It shows the priced
    // value, 10.25 × 1.1 = 11.275, rounded to 11.28. An edit is reported as Float old and new
    // values and leaves the stored base price as it was.
    void gridDelegateReportsEditsWithoutWriting()
    {
        PriceTableModel model;
        QVERIFY(model.parsePriceText(QStringLiteral(",1000,1200\n900,10.25,20"), QLatin1Char(',')));
        model.setPricing({ false, false, 0, 0, 10, 0 }); // shows 11.28 (11.275) and 22
        TableView view;
        view.setModel(&model);
        auto *delegate = new GridItemDelegate(&view);
        view.setItemDelegate(delegate);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QSignalSpy reported(delegate, &BaseDelegate::modelDataChanged);

        auto *editor = openEditor<QDoubleSpinBox>(view, model.index(0, 0));
        QVERIFY(editor);
        QCOMPARE(editor->minimum(), -double(std::numeric_limits<float>::max()));
        QCOMPARE(editor->maximum(), double(std::numeric_limits<float>::max()));
        QCOMPARE(editor->decimals(), 2);
        QCOMPARE(editor->value(), 11.28);
        editor->setValue(15.5);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(reported.count(), 1);
        QCOMPARE(reported.at(0).at(0).toInt(), 0);
        QCOMPARE(reported.at(0).at(1).toInt(), 0);
        // The report's value parameters are QVariants, so the spy stores each inside another
        // QVariant, and value<QVariant>() unwraps it.
        const QVariant oldValue = reported.at(0).at(2).value<QVariant>();
        const QVariant newValue = reported.at(0).at(3).value<QVariant>();
        QCOMPARE(oldValue.userType(), int(QMetaType::Float));
        QCOMPARE(newValue.userType(), int(QMetaType::Float));
        QCOMPARE(oldValue.toFloat(), 11.28f);
        QCOMPARE(newValue.toFloat(), 15.5f);
        QCOMPARE(model.storedPrice(0, 0), 10.25); // nothing written

        // Leaving an editor without a change reports nothing (and so changes no base price).
        editor = openEditor<QDoubleSpinBox>(view, model.index(0, 1));
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        // Waits until the editor has closed, so the commit has surely been handled before the
        // count is checked.
        QTRY_VERIFY(!view.viewport()->findChild<QDoubleSpinBox *>());
        QCOMPARE(reported.count(), 1);

        // Painting a cell that has no model draws nothing and does not fail.
        QImage image(50, 20, QImage::Format_ARGB32);
        QPainter painter(&image);
        // A default option and an invalid index; the call only needs to return without failing.
        delegate->paint(&painter, QStyleOptionViewItem(), QModelIndex());
    }

    // The plain base delegate edits text in a line edit and reports Blue to Navy, while the cell
    // still holds Blue.
    void baseDelegateReportsTextEdits()
    {
        EditableModel model;
        QVERIFY(model.parseText(QStringLiteral("Range,Colour\nA,Blue"), QLatin1Char(','), CsvTableModel::TextTable));
        QTableView view;
        view.setModel(&model);
        auto *delegate = new BaseDelegate(&view);
        view.setItemDelegate(delegate);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QSignalSpy reported(delegate, &BaseDelegate::modelDataChanged);
        auto *editor = openEditor<QLineEdit>(view, model.index(0, 1));
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("Blue"));
        editor->setText(QStringLiteral("Navy"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(reported.count(), 1);
        QCOMPARE(reported.at(0).at(2).value<QVariant>().toString(), QStringLiteral("Blue"));
        QCOMPARE(reported.at(0).at(3).value<QVariant>().toString(), QStringLiteral("Navy"));
        QCOMPARE(model.cellValue(0, 1).toString(), QStringLiteral("Blue"));
    }

    // The section delegate edits whole numbers from 0 to 9999999 in steps of 100. Unlike the
    // reporting delegates, it writes its value back: one step up from 2000 stores the text 2100.
    void sectionDelegateWritesWholeMillimetres()
    {
        QStandardItemModel model(1, 1);
        model.setItem(0, 0, new QStandardItem(QStringLiteral("2000")));
        QTableView view;
        view.setModel(&model);
        view.setItemDelegate(new SectionItemDelegate(&view));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *editor = openEditor<QSpinBox>(view, model.index(0, 0));
        QVERIFY(editor);
        QCOMPARE(editor->minimum(), 0);
        QCOMPARE(editor->maximum(), 9999999);
        QCOMPARE(editor->singleStep(), 100);
        QCOMPARE(editor->value(), 2000);
        editor->stepUp();
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(model.item(0, 0)->text(), QStringLiteral("2100"));
    }
};

ULVO_GUI_TEST_MAIN(TestTableWidgets)
#include "tst_tablewidgets.moc"
