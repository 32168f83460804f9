/*
 * Tests the item delegates of the ranges and extras tables, and the undo commands their edits
 * feed. Each test builds a model from CSV text and opens a delegate's editor for one cell, either
 * directly or through a shown view. It then checks what the editor offers and what the delegate
 * reports through modelDataChanged. The delegates report old and new values without writing, so
 * the model changes only when a command from extrasEditCommand is pushed onto a QUndoStack. The
 * last test does this through a connected lambda. Trade pricing makes shown amounts differ from
 * stored base amounts, which lets the tests tell the two apart.
 */
#include "pricing/pricingrule.h"
#include "scriptedinteraction.h"
#include "tables/extrasitemdelegate.h"
#include "tables/extrastablemodel.h"
#include "tables/producttablemodel.h"
#include "tables/supplieritemdelegate.h"
#include "tables/tableviews.h"
#include "tables/undocommands.h"
#include "testmain.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QValidator>

#include <memory>

namespace {
// One Alto row under eight headings: column 1 is Colour (Blue), 3 is Max Width (1200), 4 Min
// Width, 5 Max Drop, 6 Pattern Direction (V) and 7 Turnable (No).
const QString rangesText = QStringLiteral(
    "Range,Colour,Band,Max Width,Min Width,Max Drop,Pattern Direction,Turnable\nAlto,Blue,A,1200,300,2000,V,No");
// Columns are 0 Extra, 1 Pricing a, 2 Cost a, 3 Pricing b, 4 Cost b. Row 0 is Bracket, priced
// Fixed at 10 and Percentage at 5. Row 1 is Motor, priced by the price table Motor A, with an
// empty second pair.
const QString groupText = QStringLiteral(
    "Extra,Pricing a,Cost a,Pricing b,Cost b\nBracket,Fixed,10,Percentage,5\nMotor,Price Table,Motor A,,");

// Lists the item texts in order, blank items included, so a whole choice list, blank entries and
// all, can be compared in one step.
QStringList itemsOf(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// The editor the delegate makes for a cell, filled from the cell; owned by parent.
QWidget *openEditor(QAbstractItemDelegate &delegate, QWidget *parent, const QModelIndex &index)
{
    // A null editor is returned as it is without filling it, which happens for a price table cost
    // when the product has no price tables.
    QWidget *editor = delegate.createEditor(parent, QStyleOptionViewItem(), index);
    if (editor)
        delegate.setEditorData(editor, index);
    return editor;
}

// The editor a view opened for its current cell.
template <typename Editor> Editor *openViewEditor(QAbstractItemView &view, const QModelIndex &index)
{
    // The cell is made current before edit() so the view opens the editor there. findChild returns
    // the first match, so callers wait for one editor to close before looking for the next.
    view.setCurrentIndex(index);
    view.edit(index);
    return view.viewport()->findChild<Editor *>();
}

// Trade mode with a 10% discount, 50% mark-up and 20% VAT (a factor of 1.62).
void setTradeExample(ExtrasTableModel &model)
{
    // 0.9 × 1.5 × 1.2 gives the factor. VAT is set on Pricing rather than on the model, so it is
    // set again in every test that uses this helper.
    Pricing::setVatRate(20);
    model.setPricing({ true, true, 10, 50, 0 });
}
} // namespace

class TestTableDelegates : public QObject
{
    Q_OBJECT

private slots:
    // An empty choice list means the column must get a line edit. Otherwise the editor must be a
    // combo box with exactly these items in this order. shown is the text the editor starts with
    // for row 0 of rangesText.
    void supplierEditors_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("choices");
        QTest::addColumn<QString>("shown");
        QTest::newRow("pattern direction")
            << 6 << QStringList { QString(), QStringLiteral("V"), QStringLiteral("H") } << QStringLiteral("V");
        QTest::newRow("turnable") << 7 << QStringList { QStringLiteral("No"), QStringLiteral("Yes"), QString() }
                                  << QStringLiteral("No");
        QTest::newRow("colour") << 1 << QStringList() << QStringLiteral("Blue");
        QTest::newRow("max width") << 3 << QStringList() << QStringLiteral("1200");
    }

    void supplierEditors()
    {
        QFETCH(int, column);
        QFETCH(QStringList, choices);
        QFETCH(QString, shown);
        ProductTableModel model;
        QVERIFY(model.parseTableText(rangesText));
        ProductTableView view;
        SupplierItemDelegate delegate(&view);
        // The delegate keeps the view it was made with, even though the view has no model here and
        // the index comes from the model directly.
        QCOMPARE(delegate.view(), &view);
        QWidget parent;
        QWidget *editor = openEditor(delegate, &parent, model.index(0, column));
        if (choices.isEmpty()) {
            auto *line = qobject_cast<QLineEdit *>(editor);
            QVERIFY(line);
            QCOMPARE(line->text(), shown);
        } else {
            auto *box = qobject_cast<QComboBox *>(editor);
            QVERIFY(box);
            QCOMPARE(itemsOf(box), choices);
            QCOMPARE(box->currentText(), shown);
        }
    }

    // Size columns accept only numbers in a range: 2400 passes, while 10000, -5 and letters are
    // dropped without a report. 0 is reported as an empty cell. A double quote is reported as two
    // single quotes. Text equal to the cell's current value (Blue) reports nothing. newText is the
    // fourth argument of the report.
    void supplierCommit_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("reported");
        QTest::addColumn<QString>("newText");
        QTest::newRow("2400 stored") << 3 << QStringLiteral("2400") << true << QStringLiteral("2400");
        QTest::newRow("10000 dropped") << 3 << QStringLiteral("10000") << false << QString();
        QTest::newRow("-5 dropped") << 3 << QStringLiteral("-5") << false << QString();
        QTest::newRow("text in a size dropped") << 5 << QStringLiteral("tall") << false << QString();
        QTest::newRow("0 empties") << 4 << QStringLiteral("0") << true << QString();
        QTest::newRow("text column") << 1 << QStringLiteral("Navy, dark") << true << QStringLiteral("Navy, dark");
        QTest::newRow("double quote made storable")
            << 0 << QStringLiteral("Alto \"XL\"") << true << QStringLiteral("Alto ''XL''");
        QTest::newRow("unchanged text not reported") << 1 << QStringLiteral("Blue") << false << QString();
    }

    void supplierCommit()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(bool, reported);
        QFETCH(QString, newText);
        ProductTableModel model;
        QVERIFY(model.parseTableText(rangesText));
        // Snapshot of the whole table, compared after the commit to prove that setModelData left
        // the model untouched.
        const QString before = model.toCsv(true);
        ProductTableView view;
        SupplierItemDelegate delegate(&view);
        QSignalSpy spy(&delegate, &BaseDelegate::modelDataChanged);
        QWidget parent;
        const QModelIndex index = model.index(0, column);
        auto *line = qobject_cast<QLineEdit *>(openEditor(delegate, &parent, index));
        QVERIFY(line);
        line->setText(typed);
        // Called directly, as a view does when it commits an editor.
        delegate.setModelData(line, &model, index);

        QCOMPARE(model.toCsv(true), before); // the delegate never writes
        QCOMPARE(spy.count(), reported ? 1 : 0);
        if (reported) {
            // Report arguments are row, column, the cell's current text as the old value, and the
            // new text.
            const QList<QVariant> args = spy.first();
            QCOMPARE(args.at(0).toInt(), 0);
            QCOMPARE(args.at(1).toInt(), column);
            QCOMPARE(args.at(2), QVariant(model.cellValue(0, column).toString()));
            QCOMPARE(args.at(3), QVariant(newText));
        }
    }

    // "Vertical" is not among the blank, V and H choices, yet the combo shows it, so opening and
    // closing the editor must not report a change to a listed value.
    void choiceEditorKeepsAValueItDoesNotOffer()
    {
        ProductTableModel model;
        QVERIFY(model.parseTableText(QStringLiteral("Range,Pattern Direction\nAlto,Vertical")));
        ProductTableView view;
        view.setModel(&model);
        auto *delegate = new SupplierItemDelegate(&view);
        view.setItemDelegate(delegate);
        QSignalSpy spy(delegate, &BaseDelegate::modelDataChanged);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        // Opened and closed: nothing changes.
        const QModelIndex index = model.index(0, 1);
        auto *box = openViewEditor<QComboBox>(view, index);
        QVERIFY(box);
        QCOMPARE(box->currentText(), QStringLiteral("Vertical"));
        delegate->setModelData(box, &model, index);
        QCOMPARE(spy.count(), 0);

        // Picking a choice commits it at once and closes the editor.
        box->setCurrentIndex(2);
        emit box->activated(2);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().at(2), QVariant(QStringLiteral("Vertical")));
        QCOMPARE(spy.first().at(3), QVariant(QStringLiteral("H")));
        QTRY_VERIFY(!view.viewport()->findChild<QComboBox *>());
        // The report is not connected to anything here, so the cell keeps its old value.
        QCOMPARE(model.cellValue(0, 1), QVariant(QStringLiteral("Vertical")));
    }

    void typingIntoARangesCellThroughTheView()
    {
        ProductTableModel model;
        QVERIFY(model.parseTableText(rangesText));
        ProductTableView view;
        view.setModel(&model);
        auto *delegate = new SupplierItemDelegate(&view);
        view.setItemDelegate(delegate);
        QSignalSpy spy(delegate, &BaseDelegate::modelDataChanged);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        auto *line = openViewEditor<QLineEdit>(view, model.index(0, 3));
        QVERIFY(line);
        // Selecting the existing 1200 first makes the typed digits replace it rather than add to
        // it.
        line->selectAll();
        QTest::keyClicks(line, QStringLiteral("2400"));
        QTest::keyClick(line, Qt::Key_Return); // commits once events are processed
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy.first().at(2), QVariant(QStringLiteral("1200")));
        QCOMPARE(spy.first().at(3), QVariant(QStringLiteral("2400")));
    }

    // Each column gets its own editor. The pricing method gets a combo of the model's pricing
    // types. A cost gets a line edit whose validator accepts signed decimals with a point or a
    // comma and up to eight digits, so 12345678 passes and 123456789 fails. The name gets a plain
    // line edit. A price table cost gets a combo of table names.
    void extrasEditors()
    {
        // Created first so it outlives every editor opened below. The folder is removed when the
        // test ends.
        QTemporaryDir dir;
        ExtrasTableModel model;
        QVERIFY(model.parseTableText(groupText));
        ExtrasItemDelegate delegate;
        QWidget parent;

        auto *pricing = qobject_cast<QComboBox *>(openEditor(delegate, &parent, model.index(0, 1)));
        QVERIFY(pricing);
        QCOMPARE(itemsOf(pricing), ExtrasTableModel::pricingTypes());
        QCOMPARE(pricing->currentText(), QStringLiteral("Fixed"));

        auto *cost = qobject_cast<QLineEdit *>(openEditor(delegate, &parent, model.index(0, 2)));
        QVERIFY(cost && cost->validator());
        QCOMPARE(cost->text(), QStringLiteral("10"));
        // validate takes the cursor position as an in and out argument; its value does not matter
        // for these checks.
        int position = 0;
        for (const char *ok : { "12.50", "-3,5", "12345678" }) {
            QString text = QString::fromLatin1(ok);
            QCOMPARE(cost->validator()->validate(text, position), QValidator::Acceptable);
        }
        for (const char *bad : { "12a", "123456789", "1 2" }) {
            QString text = QString::fromLatin1(bad);
            QCOMPARE(cost->validator()->validate(text, position), QValidator::Invalid);
        }

        auto *name = qobject_cast<QLineEdit *>(openEditor(delegate, &parent, model.index(0, 0)));
        QVERIFY(name && !name->validator());

        // A price table cost offers the product's extras price tables, as they are now.
        delegate.setPriceTablesFolder(dir.path() + QLatin1Char('/'));
        // Empty files are enough, since only their names are listed. Motor B is created first yet
        // listed after Motor A, and setting.ini is left out of the list.
        for (const char *table : { "Motor B.csv", "Motor A.csv", "setting.ini" }) {
            QFile file(dir.filePath(QString::fromLatin1(table)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        auto *tables = qobject_cast<QComboBox *>(openEditor(delegate, &parent, model.index(1, 2)));
        QVERIFY(tables);
        QCOMPARE(itemsOf(tables), (QStringList { QStringLiteral("Motor A"), QStringLiteral("Motor B") }));
        QCOMPARE(tables->currentText(), QStringLiteral("Motor A"));
    }

    // The price table folder is empty, so no editor is made. Instead exactly one information
    // message is recorded by the scripted interaction.
    void priceTableCostWithoutTablesTellsTheUser()
    {
        QTemporaryDir dir;
        ScriptedInteraction interaction;
        ExtrasTableModel model;
        QVERIFY(model.parseTableText(groupText));
        ExtrasItemDelegate delegate;
        delegate.setPriceTablesFolder(dir.path() + QLatin1Char('/'));
        QWidget parent;
        QVERIFY(!delegate.createEditor(&parent, QStyleOptionViewItem(), model.index(1, 2)));
        QCOMPARE(interaction.messages().size(), 1);
        QCOMPARE(interaction.lastMessage().kind, Interaction::Kind::Information);
        QCOMPARE(interaction.lastMessage().title, QStringLiteral("Ulvo Setup"));
        QCOMPARE(interaction.lastMessage().text,
            QStringLiteral("You must first create one or more Extras Price Tables for this product.\n\nClick the "
                           "Extras Price Tables Button to add new extras price tables."));
    }

    // Costs are typed as shown selling amounts. A whole number is reported as typed, while 12.5
    // gets two decimals. 0 empties the cell and 100000 is dropped. 16.20 is what the stored 10
    // already shows (10 × 1.62), so nothing changes and nothing is reported.
    void extrasCommit_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("reported");
        QTest::addColumn<QString>("newText");
        QTest::newRow("7") << 2 << QStringLiteral("7") << true << QStringLiteral("7");
        QTest::newRow("12.5 with two decimals") << 2 << QStringLiteral("12.5") << true << QStringLiteral("12.50");
        QTest::newRow("0 empties") << 2 << QStringLiteral("0") << true << QString();
        QTest::newRow("100000 dropped") << 2 << QStringLiteral("100000") << false << QString();
        QTest::newRow("same amount not reported") << 2 << QStringLiteral("16.20") << false << QString();
        QTest::newRow("name") << 0 << QStringLiteral("Wall bracket") << true << QStringLiteral("Wall bracket");
    }

    void extrasCommit()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(bool, reported);
        QFETCH(QString, newText);
        ExtrasTableModel model;
        QVERIFY(model.parseTableText(groupText));
        setTradeExample(model); // the cost 10 shows as 16.2
        ExtrasItemDelegate delegate;
        QSignalSpy spy(&delegate, &BaseDelegate::modelDataChanged);
        QWidget parent;
        const QModelIndex index = model.index(0, column);
        auto *line = qobject_cast<QLineEdit *>(openEditor(delegate, &parent, index));
        QVERIFY(line);
        line->setText(typed);
        delegate.setModelData(line, &model, index);
        // Whatever is typed, the stored base cost stays 10, because the delegate only reports.
        QCOMPARE(model.cellValue(0, 2), QVariant(QStringLiteral("10")));
        QCOMPARE(spy.count(), reported ? 1 : 0);
        if (reported) {
            // The old value is the shown text from data(), not the stored cellValue, so for the
            // cost column it is the 16.2 form.
            QCOMPARE(spy.first().at(2), QVariant(model.data(index).toString()));
            QCOMPARE(spy.first().at(3), QVariant(newText));
        }
    }

    // Changing a row's pricing method also empties that method's cost, in the same single command.
    // Undo then puts back the stored text exactly and not a value recomputed from the shown
    // amount.
    void changingAPricingMethodEmptiesItsCostInOneUndoStep()
    {
        ExtrasTableModel model;
        QVERIFY(model.parseTableText(groupText));
        setTradeExample(model);
        ExtrasTableView view;
        view.setModel(&model);
        UndoOwner owner;
        QSignalSpy revealed(&owner, &UndoOwner::revealRequested);
        QUndoStack stack;

        stack.push(extrasEditCommand(&owner, &view, 0, 1, QStringLiteral("Fixed"), QStringLiteral("Percentage")));
        QCOMPARE(stack.count(), 1);
        // One cell edit of the extras table, on the page of the extras groups.
        QVERIFY(dynamic_cast<const ExtraChangeCommand *>(stack.command(0)));
        // Only checks that a reveal was asked for, not how many times.
        QVERIFY(revealed.count() > 0);
        QCOMPARE(model.cellValue(0, 1), QVariant(QStringLiteral("Percentage")));
        QCOMPARE(model.cellValue(0, 2).toString(), QString());
        // After the push, exactly the edited method cell is selected.
        QCOMPARE(view.selectionModel()->selectedIndexes(), QModelIndexList { model.index(0, 1) });

        stack.undo();
        QCOMPARE(model.cellValue(0, 1), QVariant(QStringLiteral("Fixed")));
        QCOMPARE(model.cellValue(0, 2), QVariant(QStringLiteral("10"))); // exactly as before
        // 10 × 1.62 = 16.2 is shown again, which confirms the stored 10 came back unchanged.
        QCOMPARE(model.data(model.index(0, 2)).toDouble(), 16.2);
        stack.redo();
        QCOMPARE(model.cellValue(0, 1), QVariant(QStringLiteral("Percentage")));
        QCOMPARE(model.cellValue(0, 2).toString(), QString());
        // Leaves row 0 as loaded before the next push.
        stack.undo();

        // A price table name goes with its method too.
        stack.push(extrasEditCommand(&owner, &view, 1, 1, QStringLiteral("Price Table"), QStringLiteral("Fixed")));
        QCOMPARE(model.cellValue(1, 2).toString(), QString());
        stack.undo();
        QCOMPARE(model.cellValue(1, 2), QVariant(QStringLiteral("Motor A")));
    }

    // Only a real change of method empties its cost. Fixed to fixed keeps 10. Setting a method
    // where Pricing b was empty leaves the empty Cost b as it was. Renaming the extra keeps the
    // cost. cost is the expected text of the checked cost column afterwards.
    void editsThatKeepTheCost_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("oldValue");
        QTest::addColumn<QString>("newValue");
        QTest::addColumn<QString>("cost");
        QTest::newRow("letter case only")
            << 0 << 1 << QStringLiteral("Fixed") << QStringLiteral("fixed") << QStringLiteral("10");
        QTest::newRow("no cost to empty") << 1 << 3 << QString() << QStringLiteral("Width") << QString();
        QTest::newRow("a name") << 0 << 0 << QStringLiteral("Bracket") << QStringLiteral("Wall bracket")
                                << QStringLiteral("10");
    }

    void editsThatKeepTheCost()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, oldValue);
        QFETCH(QString, newValue);
        QFETCH(QString, cost);
        ExtrasTableModel model;
        QVERIFY(model.parseTableText(groupText));
        ExtrasTableView view;
        view.setModel(&model);
        QUndoStack stack;
        // Commands also work with no owner.
        stack.push(extrasEditCommand(nullptr, &view, row, column, oldValue, newValue));
        QCOMPARE(stack.count(), 1);
        QCOMPARE(model.cellValue(row, column), QVariant(newValue));
        // The cost sits just right of its method (1 to 2, 3 to 4), and the name column 0 is
        // checked against Cost a.
        const int costColumn = column == 3 ? 4 : 2;
        QCOMPARE(model.cellValue(row, costColumn).toString(), cost);
    }

    // Wires the delegate's reports to commands the way a window would. It then checks that picking
    // a method in the combo empties the cost at once. Typing 16.2 afterwards stores 16.2 / 1.62 =
    // 10.
    void pickingAMethodInTheViewEmptiesTheCost()
    {
        ExtrasTableModel model;
        QVERIFY(model.parseTableText(groupText));
        setTradeExample(model);
        ExtrasTableView view;
        view.setModel(&model);
        auto *delegate = new ExtrasItemDelegate(&view);
        view.setItemDelegate(delegate);
        UndoOwner owner;
        QUndoStack stack;
        // The stack is the connection's context, so the lambda is disconnected when the stack is
        // destroyed before the captured locals.
        connect(delegate, &BaseDelegate::modelDataChanged, &stack,
            [&](int row, int column, const QVariant &oldValue, const QVariant &newValue) {
                stack.push(extrasEditCommand(&owner, &view, row, column, oldValue, newValue));
            });
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        auto *box = openViewEditor<QComboBox>(view, model.index(0, 1));
        QVERIFY(box);
        // Found by text so the test does not depend on where Width sits among the pricing types.
        const int width = box->findText(QStringLiteral("Width"));
        box->setCurrentIndex(width);
        emit box->activated(width);
        QCOMPARE(model.cellValue(0, 1), QVariant(QStringLiteral("Width")));
        QCOMPARE(model.data(model.index(0, 2)).toString(), QString());

        // Then a cost typed as a selling amount is stored as the base amount.
        QTRY_VERIFY(!view.viewport()->findChild<QComboBox *>());
        auto *line = openViewEditor<QLineEdit>(view, model.index(0, 2));
        QVERIFY(line);
        QTest::keyClicks(line, QStringLiteral("16.2"));
        QTest::keyClick(line, Qt::Key_Return);
        // Two commands: the method change and then the cost entry.
        QTRY_COMPARE(stack.count(), 2);
        QVERIFY(qFuzzyCompare(model.cellValue(0, 2).toDouble(), 10.0));
        // The first data line of the saved text, where both costs are written with two decimals.
        QCOMPARE(
            model.toCsv(true).section(QLatin1Char('\n'), 1, 1), QStringLiteral("Bracket,Width,10.00,Percentage,5.00"));
    }
};

ULVO_GUI_TEST_MAIN(TestTableDelegates)
#include "tst_tabledelegates.moc"
