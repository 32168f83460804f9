/*
 * Tests the undo commands for price grids, the ranges and extras tables, pastes, row deletions and
 * spin boxes. Pushing a command onto a QUndoStack runs its redo. Each test then undoes and redoes
 * and checks the model text, the stored prices, the selection and the owner's signals. A command
 * acts only on the model it was made for, through its view and in the shape that model had. When
 * it can no longer act it changes nothing and leaves the stack. Every test gets a fresh
 * TestWorkspace from init, released in cleanup, to hold files it writes.
 */
#include "tables/csvtablemodel.h"
#include "tables/doublespinbox.h"
#include "tables/pricetablemodel.h"
#include "tables/producttablemodel.h"
#include "tables/tableviews.h"
#include "tables/undocommands.h"
#include "testmain.h"
#include "testworkspace.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QTabWidget>
#include <QUndoStack>

#include <memory>

namespace {
// Product name given to every price model. The band files below are written under this product's
// Prices folder.
const QString kProduct = QStringLiteral("Roller");

// A text table whose cells can be edited, like the ranges and extras models.
class TextModel : public CsvTableModel
{
public:
    explicit TextModel(const QString &csv) { parseText(csv, QLatin1Char(','), TextTable); }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return CsvTableModel::flags(index) | Qt::ItemIsEditable;
    }
    // Rebuilds the table without any quoting, so a cell holding W, V appears bare. Tests compare
    // cell contents with it, not the saved file format.
    QString text() const
    {
        QStringList lines { horizontalHeaders.join(QLatin1Char(',')) };
        for (int r = 0; r < rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < columnCount(); ++c)
                cells << cellValue(r, c).toString();
            lines << cells.join(QLatin1Char(','));
        }
        return lines.join(QLatin1Char('\n'));
    }
};

// Gives an invalid index unless exactly one cell is selected, so a wider selection fails the
// comparison.
QModelIndex selectedCell(QTableView &view)
{
    const QModelIndexList selected = view.selectionModel()->selectedIndexes();
    return selected.size() == 1 ? selected.first() : QModelIndex();
}
} // namespace

class TestUndoCommands : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestWorkspace> m_workspace;

private slots:
    void init()
    {
        m_workspace = std::make_unique<TestWorkspace>();
        QVERIFY(m_workspace->isValid());
    }

    void cleanup() { m_workspace.reset(); }

    void priceEditRoundTripRestoresTheExactBasePrices_data()
    {
        QTest::addColumn<bool>("extrasPriceTable");
        QTest::newRow("ChangeCommand") << false;
        QTest::newRow("ExtrasPriceTableChangeCommand") << true;
    }

    // 33.3333 shown at a factor of 1.21 is 40.333, displayed as 40.33. Setting 50 stores 50 / 1.21
    // = 41.32. Undo must bring back 33.3333 exactly, not 40.33 / 1.21, and the loop checks that
    // this holds over two full undo and redo rounds.
    void priceEditRoundTripRestoresTheExactBasePrices()
    {
        QFETCH(bool, extrasPriceTable);
        PriceTableModel model(nullptr, kProduct);
        // A base price that does not survive being shown with two decimals and typed back.
        QVERIFY(model.parsePriceText(QStringLiteral(",1000,1200\n900,33.3333,20"), QLatin1Char(',')));
        model.setPricing({ false, false, 0, 0, 10, 10 });
        TableView view;
        view.setModel(&model);
        QUndoStack stack;

        const QString before = model.toCsv(true);
        const double baseBefore = model.storedPrice(0, 0);
        const float shownBefore = model.data(model.index(0, 0)).toFloat();
        QCOMPARE(shownBefore, 40.33f);
        if (extrasPriceTable)
            stack.push(new ExtrasPriceTableChangeCommand(nullptr, &view, 0, 0, shownBefore, 50.0f));
        else
            stack.push(new ChangeCommand(nullptr, &view, 0, 0, shownBefore, 50.0f));
        QCOMPARE(stack.count(), 1);
        QCOMPARE(selectedCell(view), model.index(0, 0));
        QCOMPARE(model.data(model.index(0, 0)).toDouble(), 50.0);
        const double baseAfter = model.storedPrice(0, 0);
        QCOMPARE(baseAfter, 41.32); // 50 / 1.21, kept with the two decimals of the file
        const QString after = model.toCsv(true);

        for (int round = 0; round < 2; ++round) {
            // Clearing the selection first proves that undo itself selects the changed cell again.
            view.clearSelection();
            stack.undo();
            QCOMPARE(model.storedPrice(0, 0), baseBefore); // exactly
            QCOMPARE(model.toCsv(true), before);
            QCOMPARE(model.data(model.index(0, 0)).toFloat(), shownBefore);
            QCOMPARE(selectedCell(view), model.index(0, 0));
            stack.redo();
            QCOMPARE(model.storedPrice(0, 0), baseAfter);
            QCOMPARE(model.toCsv(true), after);
        }
        QCOMPARE(stack.count(), 1);
    }

    // Two edits of one cell stay two commands, so each undo steps back one value: 12 to 11, then
    // 11 to 10.
    void editsOfTheSameCellDoNotMerge()
    {
        PriceTableModel model(nullptr, kProduct);
        QVERIFY(model.parsePriceText(QStringLiteral(",1000\n900,10"), QLatin1Char(',')));
        TableView view;
        view.setModel(&model);
        QUndoStack stack;
        stack.push(new ChangeCommand(nullptr, &view, 0, 0, 10.0f, 11.0f));
        stack.push(new ChangeCommand(nullptr, &view, 0, 0, 11.0f, 12.0f));
        QCOMPARE(stack.count(), 2);
        stack.undo();
        QCOMPARE(model.storedPrice(0, 0), 11.0);
        stack.undo();
        QCOMPARE(model.storedPrice(0, 0), 10.0);
    }

    // With every price shown as 0, a shown 5 cannot be turned back into a base price. The write is
    // refused, and the stack keeps no command.
    void refusedWriteRecordsNothing()
    {
        PriceTableModel model(nullptr, kProduct);
        QVERIFY(model.parsePriceText(QStringLiteral(",1000\n900,10"), QLatin1Char(',')));
        model.setPricing({ true, false, 100, 0, 0, 0 }); // every price shows as 0
        TableView view;
        view.setModel(&model);
        QUndoStack stack;
        stack.push(new ChangeCommand(nullptr, &view, 0, 0, 0.0f, 5.0f));
        QCOMPARE(stack.count(), 0);
        QCOMPARE(model.storedPrice(0, 0), 10.0);
    }

    // A command acts only on the very table it was made for, in the shape it had.
    void commandsNeverWriteIntoAnotherTable_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("another band shown") << 0;
        QTest::newRow("same file loaded into a new model") << 1;
        QTest::newRow("the same model reloaded") << 2;
        QTest::newRow("row removed outside the history") << 3;
        QTest::newRow("view gone") << 4;
    }

    // Edits row 1 of band A from 20 to 25, then replaces, reloads or reshapes that table, or
    // destroys its view. Undo must then leave both models as they are and remove the command.
    void commandsNeverWriteIntoAnotherTable()
    {
        QFETCH(int, change);
        const QString bandA = m_workspace->writeFile(
            QStringLiteral("Products/Roller/Prices/A.csv"), QByteArray(",1000\n900,10\n1000,20\n1100,30\n"));
        const QString bandB = m_workspace->writeFile(
            QStringLiteral("Products/Roller/Prices/B.csv"), QByteArray(",1000\n900,70\n1000,80\n1100,90\n"));
        PriceTableModel model(nullptr, kProduct);
        QVERIFY(model.loadFile(bandA));
        auto view = std::make_unique<TableView>();
        view->setModel(&model);
        QUndoStack stack;
        stack.push(new ChangeCommand(nullptr, view.get(), 1, 0, 20.0f, 25.0f));
        QCOMPARE(model.storedPrice(1, 0), 25.0);

        PriceTableModel other(nullptr, kProduct);
        switch (change) {
        case 0:
            QVERIFY(other.loadFile(bandB));
            view->setModel(&other);
            break;
        case 1:
            // The same file in a different model object is still another table.
            QVERIFY(other.loadFile(bandA));
            view->setModel(&other);
            break;
        case 2:
            QVERIFY(model.loadFile(bandA));
            break;
        case 3:
            QVERIFY(model.removeRows(0, 1));
            break;
        case 4:
            view.reset();
            break;
        }
        // Snapshots taken after the change and just before undo, so any write by undo would show.
        const QString modelBefore = model.toCsv(true);
        const QString otherBefore = other.toCsv(true);
        stack.undo();
        QCOMPARE(stack.count(), 0); // dropped
        QCOMPARE(model.toCsv(true), modelBefore);
        QCOMPARE(other.toCsv(true), otherBefore);
    }

    // Each reported change becomes a command. Undo sets the box back, and its valueChanged still
    // fires, but no new command is recorded: the count stays 2 and the index moves.
    void spinBoxUndoSetsTheBoxBackWithoutANewCommand()
    {
        DoubleSpinBox box;
        box.setRange(-100, 10000);
        QUndoStack stack;
        // As the window does: every reported change becomes a command.
        connect(&box, &DoubleSpinBox::doubleValueChanged, &stack,
            [&stack](DoubleSpinBox *b, double oldValue, double newValue) {
                stack.push(new SpinBoxCommand(nullptr, b, oldValue, newValue));
            });
        QSignalSpy changed(&box, QOverload<double>::of(&QDoubleSpinBox::valueChanged));
        box.setValue(5);
        box.setValue(7.5);
        QCOMPARE(stack.count(), 2);
        changed.clear();

        stack.undo();
        QCOMPARE(box.value(), 5.0);
        QCOMPARE(changed.count(), 1); // the prices follow the box
        QCOMPARE(stack.count(), 2);
        QCOMPARE(stack.index(), 1);
        stack.undo();
        QCOMPARE(box.value(), 0.0);
        stack.redo();
        stack.redo();
        QCOMPARE(box.value(), 7.5);
        QCOMPARE(stack.count(), 2);
        QCOMPARE(stack.index(), 2);

        // The next user change is reported from the value undo and redo left.
        box.setValue(8);
        QCOMPARE(stack.count(), 3);
        stack.undo();
        QCOMPARE(box.value(), 7.5);
    }

    // The command was recorded under the Band A key. After the box switches to Band B, undo leaves
    // the quietly loaded 12 alone and removes the command.
    void spinBoxCommandOfAnotherContextIsDropped()
    {
        DoubleSpinBox box;
        box.setContextKey(QStringLiteral("Roller/Band A"));
        QUndoStack stack;
        box.setValue(5);
        stack.push(new SpinBoxCommand(nullptr, &box, 0, 5));
        box.setContextKey(QStringLiteral("Roller/Band B"));
        box.setValueQuietly(12);
        stack.undo();
        QCOMPARE(box.value(), 12.0);
        QCOMPARE(stack.count(), 0);
    }

    // Every step asks its owner to show its page before it changes anything, and tells the owner
    // which table it changed on the first redo, on undo and on every later redo, so the page
    // marks the table unsaved whichever way the step went. A step that can no longer act says
    // nothing and is dropped.
    void stepsTellTheirOwner_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("table");
        QTest::newRow("range cell") << 0 << int(UndoTable::RangeSetCell);
        QTest::newRow("extras cell") << 1 << int(UndoTable::ExtrasGroupCell);
        QTest::newRow("range paste") << 2 << int(UndoTable::RangeSetPaste);
        QTest::newRow("extras paste") << 3 << int(UndoTable::ExtrasGroupPaste);
        QTest::newRow("range row") << 4 << int(UndoTable::RangeSetRows);
        QTest::newRow("extras row") << 5 << int(UndoTable::ExtrasGroupRows);
    }

    void stepsTellTheirOwner()
    {
        QFETCH(int, kind);
        QFETCH(int, table);
        ProductTableView view;
        ProductTableModel model;
        model.parseText(QStringLiteral("Range,Colour\nA,Blue\nB,Red"), QLatin1Char(','), CsvTableModel::TextTable);
        view.setModel(&model);
        // Lets the spy store the UndoTable argument of tableChanged; it is done before the spies
        // are made.
        qRegisterMetaType<UndoTable>();
        UndoOwner owner;
        QSignalSpy revealed(&owner, &UndoOwner::revealRequested);
        QSignalSpy changed(&owner, &UndoOwner::tableChanged);
        const QString newCsv = QStringLiteral("Range,Colour\nX,Y");
        QUndoStack stack;
        switch (kind) {
        case 0:
            stack.push(new SupplierChangeCommand(&owner, &view, 1, 1, QStringLiteral("Red"), QStringLiteral("Green")));
            break;
        case 1:
            stack.push(new ExtraChangeCommand(&owner, &view, 1, 1, QStringLiteral("Red"), QStringLiteral("Green")));
            break;
        case 2:
            stack.push(new ProductPasteCommand(&owner, &view, model.toCsv(true), newCsv));
            break;
        case 3:
            stack.push(new ExtrasPasteCommand(&owner, &view, model.toCsv(true), newCsv));
            break;
        default:
            // Kinds 4 and 5 share TableRowCommand, which deletes row 0 and is told by the data
            // which table it belongs to.
            stack.push(new TableRowCommand(UndoTable(table), &owner, &view, TableRowCommand::Operation::Delete, 0));
            break;
        }
        const QString after = model.toCsv(true);
        stack.undo();
        const QString before = model.toCsv(true);
        // Proves the step really changed the table, so the signal counts below mean something.
        QVERIFY(before != after);
        stack.redo();
        QCOMPARE(model.toCsv(true), after);
        // One reveal and one change each for the push, the undo and the redo.
        QCOMPARE(revealed.count(), 3);
        QCOMPARE(changed.count(), 3);
        for (const QList<QVariant> &signal : qAsConst(changed))
            QCOMPARE(int(signal.at(0).value<UndoTable>()), table);

        // Shown elsewhere now: the step leaves the table and its owner alone.
        TextModel other(QStringLiteral("Range,Colour\nX,Y\nZ,W"));
        view.setModel(&other);
        stack.undo();
        QCOMPARE(revealed.count(), 3);
        QCOMPARE(changed.count(), 3);
        QCOMPARE(stack.count(), 0);
    }

    void pasteRoundTrip_data()
    {
        QTest::addColumn<bool>("ranges");
        QTest::newRow("ProductPasteCommand") << true;
        QTest::newRow("ExtrasPasteCommand") << false;
    }

    // A paste replaces the whole table, columns included, in the same model object the view shows.
    // Cell edits on either side of the paste stay undoable in order: three undos reach the
    // original Blue, and three redos reach the pasted table with 3 in its Band.
    void pasteRoundTrip()
    {
        QFETCH(bool, ranges);
        std::unique_ptr<QTableView> view(
            ranges ? static_cast<QTableView *>(new ProductTableView) : new ExtrasTableView);
        TextModel model(QStringLiteral("Range,Colour\nA,Blue"));
        view->setModel(&model);
        QUndoStack stack;
        // A cell edit before the paste stays undoable across the paste and its undo.
        stack.push(
            new SupplierChangeCommand(nullptr, view.get(), 0, 1, QStringLiteral("Blue"), QStringLiteral("Navy")));
        // The table as it stands after the first edit, which the paste must restore on undo.
        const QString oldCsv = QStringLiteral("Range,Colour\nA,Navy");
        // The quoted "W, V" is one cell, so the second row has three cells.
        const QString newCsv = QStringLiteral("Range,Colour,Band\nX,Y,1\nZ,\"W, V\",2");
        if (ranges)
            stack.push(new ProductPasteCommand(nullptr, view.get(), oldCsv, newCsv));
        else
            stack.push(new ExtrasPasteCommand(nullptr, view.get(), oldCsv, newCsv));
        QCOMPARE(model.text(), QStringLiteral("Range,Colour,Band\nX,Y,1\nZ,W, V,2"));
        QCOMPARE(view->model(), &model);
        QCOMPARE(view->horizontalHeader()->count(), 3);
        // An edit made on the pasted table.
        stack.push(new SupplierChangeCommand(nullptr, view.get(), 1, 2, QStringLiteral("2"), QStringLiteral("3")));

        stack.undo();
        stack.undo();
        QCOMPARE(model.text(), QStringLiteral("Range,Colour\nA,Navy"));
        QCOMPARE(view->horizontalHeader()->count(), 2);
        stack.undo();
        QCOMPARE(model.text(), QStringLiteral("Range,Colour\nA,Blue"));
        stack.redo();
        stack.redo();
        stack.redo();
        QCOMPARE(model.text(), QStringLiteral("Range,Colour,Band\nX,Y,1\nZ,W, V,3"));
        QCOMPARE(stack.count(), 3);
    }

    // Undoing a paste into a table that had no text leaves no rows, no columns and no header
    // sections.
    void undoingAPasteOfAnEmptyTableLeavesNoColumns()
    {
        ExtrasTableView view;
        TextModel model { QString() };
        view.setModel(&model);
        QUndoStack stack;
        stack.push(new ExtrasPasteCommand(
            nullptr, &view, QString(), QStringLiteral("Extra,Pricing a,Cost a\nBracket,Fixed,5")));
        QCOMPARE(model.columnCount(), 3);
        stack.undo();
        QCOMPARE(model.columnCount(), 0);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(view.horizontalHeader()->count(), 0);
    }

    // Two rows are back after the undo, but one is then removed outside the history. The redo
    // therefore leaves Range with B alone and removes the paste from the stack.
    void pasteRedoIsDroppedAfterRowsChangedOutsideTheHistory()
    {
        ProductTableView view;
        TextModel model(QStringLiteral("Range\nA\nB"));
        view.setModel(&model);
        QUndoStack stack;
        stack.push(new ProductPasteCommand(nullptr, &view, QStringLiteral("Range\nA\nB"), QStringLiteral("Range\nX")));
        stack.undo();
        QVERIFY(model.removeRows(0, 1)); // e.g. the delete row button
        stack.redo();
        QCOMPARE(model.text(), QStringLiteral("Range\nB"));
        QCOMPARE(stack.count(), 0);
    }
};

ULVO_GUI_TEST_MAIN(TestUndoCommands)
#include "tst_undocommands.moc"
