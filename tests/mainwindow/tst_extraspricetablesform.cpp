/*
 * Tests the extras price tables form on its own, outside the main window. Each test starts from a
 * fresh workspace holding tables A and B for the product Roller, a scripted interaction that
 * records every message and answers the queued questions and dialogs, and the form shown at 1040
 * by 640. Helpers act as the user does: they type names through the real name dialog, edit cells
 * with the grid's own spin-box editor and click named buttons. Checks read the files on disk, the
 * combo's list, the model's shown values, the form's undo stack, the count of
 * changedExtrasPriceTables and the recorded messages. A name or an answer must be queued before
 * the click that asks for it.
 */
#include "mainwindow/extraspricetablesform.h"
#include "scriptedinteraction.h"
#include "tables/pricetablemodel.h"
#include "tables/tableviews.h"
#include "testmain.h"
#include "testworkspace.h"
#include "widgets/inputdialogs.h"
#include "windowtest.h"

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QUndoStack>

#include <memory>

namespace {
// The first row holds the column headings after an empty corner cell, and each later row is a row
// heading followed by prices. That gives 2 rows by 2 columns, so cell (1,1) reads 16.00.
const QByteArray kTableA = ",1000,1200\n1000,10.00,12.00\n1500,14.00,16.00\n";
// A single-cell table whose price of 20.00 shows when B is chosen or when the Vertical product is
// shown.
const QByteArray kTableB = ",1000\n1000,20.00\n";

// A command of the main window's own stack, standing for any edit made there.
class MainWindowEdit : public QUndoCommand
{
public:
    // Counts undo calls, so undoOnOwnStack can prove that the form's undo buttons never reach the
    // main window's stack.
    void undo() override { ++undone; }
    // QUndoStack::push calls redo, so redo must do nothing for the count to start at zero.
    void redo() override { }
    int undone = 0;
};
} // namespace

class TestExtrasPriceTablesForm : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestWorkspace> m_workspace;
    // Records messages and dialog classes and hands out queued answers. cleanup resets it after
    // the form, so it outlives any question the form asks while being destroyed.
    std::unique_ptr<ScriptedInteraction> m_interaction;
    std::unique_ptr<ExtrasPriceTablesForm> m_form;

    // The path ends in a slash so that table names can be appended to it. listsAndShowsTables
    // compares it with the form's own folder().
    QString folder(const QString &product = QStringLiteral("Roller")) const
    {
        return m_workspace->productFolder() + product + QStringLiteral("/Extras/Prices/");
    }
    QString tableFile(const QString &name, const QString &product = QStringLiteral("Roller")) const
    {
        return folder(product) + name + QStringLiteral(".csv");
    }
    QByteArray fileContent(const QString &name, const QString &product = QStringLiteral("Roller")) const
    {
        return m_workspace->readFile(tableFile(name, product));
    }

    // Looks for the named widget only among the form's children.
    template <typename T> T *child(const char *name) const { return WindowTest::child<T>(m_form.get(), name); }
    QComboBox *combo() const { return child<QComboBox>("cbExtrasPriceTables"); }
    // Returns the items in combo order, so tests also check their order, for example B before
    // Brackets after a rename.
    QStringList listed() const
    {
        QStringList names;
        for (int i = 0; i < combo()->count(); ++i)
            names << combo()->itemText(i);
        return names;
    }
    // Reads the model's display value, which is the priced value rather than the stored base
    // price: with a mark-up of 50, a stored 10 reads 15.
    double shown(int row, int column) const { return m_form->priceTableModel()->index(row, column).data().toDouble(); }
    void click(const char *button) { QTest::mouseClick(child<QAbstractButton>(button), Qt::LeftButton); }

    // Answers the next name dialog by typing text (through its validator); empty text cancels.
    void typeName(const QString &text)
    {
        // Any other dialog, and empty text, is answered Rejected, which is how the "cancelled" row
        // cancels.
        m_interaction->handleDialog([text](QObject *object) {
            auto *dialog = qobject_cast<GetInputStringDialog *>(object);
            if (!dialog || text.isEmpty())
                return int(QDialog::Rejected);
            // Select-all plus Backspace clears any prefilled name. keyClicks then types through
            // the line edit's validator, which is why "../Motor.x" ends up as "Motorx".
            dialog->lineEdit()->selectAll();
            QTest::keyClick(dialog->lineEdit(), Qt::Key_Backspace);
            QTest::keyClicks(dialog->lineEdit(), text);
            return int(QDialog::Accepted);
        });
    }

    // Types a price into a cell with the grid's own editor, as the user does.
    void editCell(int row, int column, const QString &text)
    {
        TableView *view = m_form->tableView();
        const QModelIndex index = view->model()->index(row, column);
        const QPoint centre = view->visualRect(index).center();
        // A click followed by a double-click at the cell's centre opens the delegate's editor;
        // this needs the shown, exposed form that init sets up.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        QDoubleSpinBox *editor = nullptr;
        QTRY_VERIFY((editor = view->viewport()->findChild<QDoubleSpinBox *>()) != nullptr);
        // Ctrl+A replaces the current value instead of appending to it.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // Waiting until the editor is gone ensures Return committed the value to the model before
        // the caller checks it.
        QTRY_VERIFY(view->viewport()->findChild<QDoubleSpinBox *>() == nullptr);
    }

    void showRoller()
    {
        m_form->setProduct(QStringLiteral("Roller"));
        // A is first in name order, so it is the table shown after setProduct.
        QCOMPARE(m_form->shownTable(), QStringLiteral("A"));
    }

private slots:
    // The tables are written before the form exists, so the first setProduct finds them on disk.
    void init()
    {
        m_workspace = std::make_unique<TestWorkspace>();
        QVERIFY(m_workspace->isValid());
        m_workspace->writeFile(tableFile(QStringLiteral("A")), kTableA);
        m_workspace->writeFile(tableFile(QStringLiteral("B")), kTableB);
        m_interaction = std::make_unique<ScriptedInteraction>();
        m_form = std::make_unique<ExtrasPriceTablesForm>();
        m_form->resize(1040, 640);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }

    // The form is destroyed first, while the interaction and the workspace folders it may use
    // still exist.
    void cleanup()
    {
        m_form.reset();
        m_interaction.reset();
        m_workspace.reset();
    }

    // The choice lists the product's tables (not the settings file) and shows the first; no
    // product, or a product without tables, shows nothing and offers nothing to change.
    void listsAndShowsTables()
    {
        // A settings file in the same folder must not be listed as a table.
        m_workspace->writeFile(folder() + QStringLiteral("setting.ini"), "[all_bands]\ntrade=true\n");
        showRoller();
        QCOMPARE(listed(), (QStringList { QStringLiteral("A"), QStringLiteral("B") }));
        QCOMPARE(m_form->folder(), folder());
        QCOMPARE(m_form->priceTableModel()->rowCount(), 2);
        QCOMPARE(m_form->priceTableModel()->columnCount(), 2);
        QCOMPARE(shown(1, 1), 16.0);
        QCOMPARE(m_form->tableView()->horizontalHeader()->defaultSectionSize(), 200);
        QVERIFY(child<QPushButton>("btnRemoveExtrasTable")->isEnabled());

        // Vertical has no tables here: nothing is listed or shown, adding is still offered, and
        // removing or renaming is not.
        m_form->setProduct(QStringLiteral("Vertical"));
        QVERIFY(listed().isEmpty());
        QVERIFY(m_form->shownTable().isEmpty());
        QVERIFY(m_form->tableView()->model() == nullptr || m_form->tableView()->model()->rowCount() == 0);
        QVERIFY(child<QPushButton>("btnAddExtrasTable")->isEnabled());
        QVERIFY(!child<QPushButton>("btnRemoveExtrasTable")->isEnabled());
        QVERIFY(!child<QPushButton>("btnEditExtrasTable")->isEnabled());

        // With no product even adding is disabled, and none of these switches shows a message.
        m_form->setProduct(QString());
        QVERIFY(!child<QPushButton>("btnAddExtrasTable")->isEnabled());
        QVERIFY(m_interaction->messages().isEmpty());
    }

    void addTable_data()
    {
        // Each row gives the text typed into the name dialog, the table expected to be created
        // (empty when none is) and the start of the expected message (empty when none is
        // expected).
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("created"); // the new table, or empty
        QTest::addColumn<QString>("message"); // start of the message shown, or empty

        QTest::newRow("new") << QStringLiteral("Motor Kit") << QStringLiteral("Motor Kit") << QString();
        QTest::newRow("dots and slashes cannot be typed")
            << QStringLiteral("../Motor.x") << QStringLiteral("Motorx") << QString();
        QTest::newRow("exists") << QStringLiteral("A") << QString()
                                << QStringLiteral("Extras Price Table already exists. Please enter another name.");
        QTest::newRow("name kept for the catalogue")
            << QStringLiteral("_info") << QString() << QStringLiteral("\"_info\" cannot be used as the name");
        QTest::newRow("device name") << QStringLiteral("NUL") << QString()
                                     << QStringLiteral("\"NUL\" cannot be used as the name");
        // Empty text makes typeName reject the dialog, so nothing is created and nothing is said.
        QTest::newRow("cancelled") << QString() << QString() << QString();
    }

    // A new table is created empty in the product's folder and shown; a refused name changes no
    // file and says why.
    void addTable()
    {
        QFETCH(QString, typed);
        QFETCH(QString, created);
        QFETCH(QString, message);
        showRoller();
        QSignalSpy changed(m_form.get(), &ExtrasPriceTablesForm::changedExtrasPriceTables);

        typeName(typed);
        click("btnAddExtrasTable");
        // Exactly one name dialog opens in every row, including refused and cancelled names.
        QCOMPARE(m_interaction->dialogClasses(), QStringList { QStringLiteral("GetInputStringDialog") });

        // Only files are listed, in name order, so a refused name leaves exactly A.csv and B.csv.
        const QStringList files = QDir(folder()).entryList(QDir::Files, QDir::Name);
        if (created.isEmpty()) {
            QCOMPARE(files, (QStringList { QStringLiteral("A.csv"), QStringLiteral("B.csv") }));
            QCOMPARE(changed.count(), 0);
            QCOMPARE(m_form->shownTable(), QStringLiteral("A"));
        } else {
            QVERIFY(QFile::exists(tableFile(created)));
            QCOMPARE(files.size(), 3);
            QCOMPARE(changed.count(), 1);
            QVERIFY(listed().contains(created));
            QCOMPARE(combo()->currentText(), created);
            QCOMPARE(m_form->shownTable(), created);
        }
        // No row touches the existing table A.
        QCOMPARE(fileContent(QStringLiteral("A")), kTableA);
        if (message.isEmpty()) {
            QVERIFY(m_interaction->messages().isEmpty());
        } else {
            QCOMPARE(m_interaction->messages().size(), 1);
            QCOMPARE(m_interaction->lastMessage().title, QStringLiteral("Error"));
            QVERIFY2(
                m_interaction->lastMessage().text.startsWith(message), qPrintable(m_interaction->lastMessage().text));
        }
    }

    // The clipboard's extras grid paste creates tables by name from outside text: it may
    // replace a table (the shown one then shows the new content) but never write outside the
    // product's folder.
    void createFromPastedText()
    {
        showRoller();
        editCell(0, 0, QStringLiteral("30"));
        QSignalSpy changed(m_form.get(), &ExtrasPriceTablesForm::changedExtrasPriceTables);
        const QString pasted = QStringLiteral(",900,1100\n2000,7.50,8.50\n");

        // With overwrite false, an existing name is refused aloud and the file is left alone.
        QVERIFY(!m_form->createPriceTable(QStringLiteral("A"), false, pasted));
        QCOMPARE(m_interaction->lastMessage().text,
            QStringLiteral("Extras Price Table already exists. Please enter another name."));
        QCOMPARE(fileContent(QStringLiteral("A")), kTableA);

        // With overwrite true, A is replaced byte for byte and reloaded: headings 900 and 1100,
        // cell (0,1) is 8.5. The unsaved 30 typed earlier is dropped and the form is clean.
        QVERIFY(m_form->createPriceTable(QStringLiteral("A"), true, pasted));
        QCOMPARE(fileContent(QStringLiteral("A")), pasted.toUtf8());
        QCOMPARE(m_form->shownTable(), QStringLiteral("A"));
        QVERIFY(m_form->isClean());
        QCOMPARE(m_form->priceTableModel()->columnHeadings(),
            (QStringList { QStringLiteral("900"), QStringLiteral("1100") }));
        QCOMPARE(shown(0, 1), 8.5);

        // A new table is written without changing the shown one; the signal count of 2 covers the
        // two successful creations.
        QVERIFY(m_form->createPriceTable(QStringLiteral("Motor B"), true, pasted));
        QCOMPARE(fileContent(QStringLiteral("Motor B")), pasted.toUtf8());
        QCOMPARE(m_form->shownTable(), QStringLiteral("A"));
        QCOMPARE(changed.count(), 2);

        const int shownBefore = m_interaction->messages().size();
        // "../Escaped" and "a/b" are each refused with a message, a blank name is ignored, no file
        // lands outside Extras/Prices and no signal fires.
        for (const QString &name : { QStringLiteral("../Escaped"), QStringLiteral("a/b"), QStringLiteral("  ") }) {
            QVERIFY(!m_form->createPriceTable(name, true, pasted));
        }
        QCOMPARE(m_interaction->messages().size(), shownBefore + 2); // a blank name is ignored silently
        QVERIFY(!QFile::exists(m_workspace->productFolder() + QStringLiteral("Roller/Extras/Escaped.csv")));
        QCOMPARE(changed.count(), 2);
    }

    // An edit marks the table unsaved; choosing another table writes it first, as base prices.
    void editIsSavedOnSwitch()
    {
        showRoller();
        QVERIFY(m_form->isClean());
        // Cell (0,1) held 12.00. The edit stays in memory only, so the file still equals kTableA.
        editCell(0, 1, QStringLiteral("30"));
        QCOMPARE(shown(0, 1), 30.0);
        QVERIFY(!m_form->isClean());
        QCOMPARE(fileContent(QStringLiteral("A")), kTableA);

        combo()->setFocus();
        // Down on the focused combo picks B, which first writes A. With no settings, the base
        // price equals the shown price, so 30.00 is stored.
        QTest::keyClick(combo(), Qt::Key_Down);
        QCOMPARE(m_form->shownTable(), QStringLiteral("B"));
        QVERIFY(m_form->isClean());
        QCOMPARE(fileContent(QStringLiteral("A")), QByteArray(",1000,1200\n1000,10.00,30.00\n1500,14.00,16.00\n"));
        QCOMPARE(shown(0, 0), 20.0);
        QVERIFY(m_interaction->messages().isEmpty());
    }

    void pricingOfShownGroup_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("group");
        // The price shown for the stored 10 and the base price stored when 30 is typed. Mark-up 50
        // gives 10 x 1.5 = 15 and 30 / 1.5 = 20. Discount 50 gives 5 and 60.
        QTest::addColumn<double>("shownPrice"); // of the cell stored as 10
        QTest::addColumn<QByteArray>("storedFor30"); // the base price saved when 30 is typed there

        QTest::newRow("no settings: trade, nothing added")
            << QByteArray() << QStringLiteral("Motors") << 10.0 << QByteArray("30.00");
        QTest::newRow("group in trade with mark-up 50, no VAT")
            << QByteArray("[xg_Motors]\ntrade=true\nmarkup=50.00\n") << QStringLiteral("Motors") << 15.0
            << QByteArray("20.00");
        QTest::newRow("another group's pricing does not apply")
            << QByteArray("[xg_Other]\ntrade=false\nchange=100.00\n") << QStringLiteral("Motors") << 10.0
            << QByteArray("30.00");
        QTest::newRow("product-wide retail change") << QByteArray("[all_bands]\ntrade=false\nchange=50.00\n")
                                                    << QStringLiteral("Motors") << 15.0 << QByteArray("20.00");
        // The group's trade and mark-up come from all_bands, and VAT is added: 10 x 1.5 x 1.2 =
        // 18, and 30 / 1.8 = 16.666, rounded to 16.67.
        QTest::newRow("group keys default to the product-wide values")
            << QByteArray("[all_bands]\ntrade=true\nmarkup=50.00\n[xg_Motors]\napplyVat=true\n")
            << QStringLiteral("Motors") << 18.0 << QByteArray("16.67");
        // With no group named, only the all_bands section applies.
        QTest::newRow("no group shown") << QByteArray("[all_bands]\ntrade=true\ndiscount=50.00\n") << QString() << 5.0
                                        << QByteArray("60.00");
    }

    // The grid shows the pricing of the extras group shown in the main window, and a typed
    // selling price is saved as the base price that shows as it.
    void pricingOfShownGroup()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QString, group);
        QFETCH(double, shownPrice);
        QFETCH(QByteArray, storedFor30);
        // Rows without settings write no settings file at all.
        if (!settings.isEmpty())
            m_workspace->writeFile(folder() + QStringLiteral("setting.ini"), settings);

        showRoller();
        m_form->setExtrasGroup(group);
        QCOMPARE(shown(0, 0), shownPrice);
        editCell(0, 0, QStringLiteral("30"));
        // The cell shows what the stored two-decimal base price gives (16.67 x 1.8 = 30.01).
        QVERIFY2(qAbs(shown(0, 0) - 30.0) <= 0.011, qPrintable(QString::number(shown(0, 0))));
        QVERIFY(m_form->savePriceTable());
        QCOMPARE(fileContent(QStringLiteral("A")).split('\n').value(1), QByteArray("1000,") + storedFor30 + ",12.00");
    }

    // A change of the extras pricing shows at once when the main window asks for it.
    void pricingFollowsSettings()
    {
        showRoller();
        m_form->setExtrasGroup(QStringLiteral("Motors"));
        QCOMPARE(shown(0, 0), 10.0);
        // The settings change on disk after the table is shown; the form reads it only when
        // updateDisplayedExtrasPrices is called. A change of -10 turns 10 into 9.
        m_workspace->writeFile(folder() + QStringLiteral("setting.ini"), "[xg_Motors]\ntrade=false\nchange=-10.00\n");
        QSignalSpy repainted(m_form->priceTableModel(), &QAbstractItemModel::dataChanged);
        m_form->updateDisplayedExtrasPrices();
        QCOMPARE(shown(0, 0), 9.0);
        // dataChanged must fire so that the view repaints the new prices.
        QVERIFY(!repainted.isEmpty());
    }

    // Do, undo, redo, undo on the form's own stack; the main window's stack is not touched, and
    // an undo after a save makes the table unsaved again.
    void undoOnOwnStack()
    {
        // A separate stack stands for the main window's stack. After push it owns mainEdit, and
        // its index becomes 1.
        QUndoStack mainStack;
        auto *mainEdit = new MainWindowEdit;
        mainStack.push(mainEdit);

        showRoller();
        editCell(0, 0, QStringLiteral("30"));
        QCOMPARE(m_form->undoStack()->count(), 1);
        QVERIFY(m_form->savePriceTable());
        QVERIFY(m_form->isClean());

        // Undoing after a save makes the table unsaved again, since the grid no longer matches the
        // file.
        click("btnUndoExtrasTable");
        QCOMPARE(shown(0, 0), 10.0);
        QVERIFY(!m_form->isClean());
        click("btnRedoExtrasTable");
        QCOMPARE(shown(0, 0), 30.0);
        click("btnUndoExtrasTable");
        QCOMPARE(shown(0, 0), 10.0);
        // Undo and redo move the stack's index without removing the command, so the count stays 1.
        QCOMPARE(m_form->undoStack()->count(), 1);
        QCOMPARE(mainStack.index(), 1);
        QCOMPARE(mainEdit->undone, 0);

        // Saving the undone table reproduces kTableA byte for byte, two-decimal formatting
        // included.
        QVERIFY(m_form->savePriceTable());
        QCOMPARE(fileContent(QStringLiteral("A")), kTableA);

        // Another table starts with an empty history.
        combo()->setCurrentIndex(1);
        QCOMPARE(m_form->undoStack()->count(), 0);
    }

    // A table that cannot be written says so and stays shown and unsaved (choosing another
    // table is refused) until a save succeeds.
    void failedSaveKeepsEdits()
    {
        showRoller();
        editCell(0, 0, QStringLiteral("30"));
        // A folder put where the file was makes every write fail until the folder is removed.
        QVERIFY(QFile::remove(tableFile(QStringLiteral("A"))));
        QVERIFY(QDir().mkpath(tableFile(QStringLiteral("A")))); // a folder where the file was

        QVERIFY(!m_form->savePriceTable());
        QCOMPARE(m_interaction->messages().size(), 1);
        const Interaction::Message message = m_interaction->lastMessage();
        QCOMPARE(message.kind, Interaction::Kind::Critical);
        QCOMPARE(message.title, QStringLiteral("Error"));
        QVERIFY2(message.text.startsWith(
                     QStringLiteral("Failed to write file: %1.\nReason: ").arg(tableFile(QStringLiteral("A")))),
            qPrintable(message.text));
        QVERIFY(message.text.contains(QStringLiteral(".\nError code: ")));
        QVERIFY(!m_form->isClean());

        // Choosing B tries to save A, fails and shows a second message. The combo goes back to A,
        // and the typed 30 stays shown.
        combo()->setCurrentIndex(1);
        QCOMPARE(m_interaction->messages().size(), 2);
        QCOMPARE(combo()->currentText(), QStringLiteral("A"));
        QCOMPARE(m_form->shownTable(), QStringLiteral("A"));
        QCOMPARE(shown(0, 0), 30.0);

        QVERIFY(QDir(tableFile(QStringLiteral("A"))).removeRecursively());
        // Once the folder is gone the same edit is written, and the form is clean again.
        QVERIFY(m_form->savePriceTable());
        QVERIFY(m_form->isClean());
        QCOMPARE(fileContent(QStringLiteral("A")).split('\n').value(1), QByteArray("1000,30.00,12.00"));
    }

    // Renaming asks for confirmation, keeps unsaved edits (they are written first) and refuses a
    // name in use.
    void renameTable()
    {
        showRoller();
        QSignalSpy changed(m_form.get(), &ExtrasPriceTablesForm::changedExtrasPriceTables);
        editCell(0, 0, QStringLiteral("30"));

        // A name and a No are queued together: the rename asks to confirm, and No leaves A in
        // place with no signal.
        typeName(QStringLiteral("Brackets"));
        m_interaction->answer(Interaction::No);
        click("btnEditExtrasTable");
        QCOMPARE(m_interaction->lastMessage().title, QStringLiteral("Confirm"));
        QCOMPARE(m_interaction->lastMessage().text,
            QStringLiteral("You must also change any usage of this price table in the extras groups for this "
                           "product.\nContinue with rename?"));
        QVERIFY(QFile::exists(tableFile(QStringLiteral("A"))));
        QCOMPARE(changed.count(), 0);

        // B is already in use, so the rename is refused with a message and B's file is untouched.
        typeName(QStringLiteral("B"));
        click("btnEditExtrasTable");
        QCOMPARE(m_interaction->lastMessage().text,
            QStringLiteral("Extras Price Table already exists. Please enter another name."));
        QCOMPARE(fileContent(QStringLiteral("B")), kTableB);

        // Yes renames A to Brackets and writes the unsaved 30 into it. Brackets is listed after B
        // and shown, and the signal fires once.
        typeName(QStringLiteral("Brackets"));
        m_interaction->answer(Interaction::Yes);
        click("btnEditExtrasTable");
        QVERIFY(!QFile::exists(tableFile(QStringLiteral("A"))));
        QCOMPARE(fileContent(QStringLiteral("Brackets")).split('\n').value(1), QByteArray("1000,30.00,12.00"));
        QCOMPARE(listed(), (QStringList { QStringLiteral("B"), QStringLiteral("Brackets") }));
        QCOMPARE(combo()->currentText(), QStringLiteral("Brackets"));
        QCOMPARE(m_form->shownTable(), QStringLiteral("Brackets"));
        QVERIFY(m_form->isClean());
        QCOMPARE(changed.count(), 1);

        // Later edits go to the new name.
        editCell(1, 1, QStringLiteral("40"));
        QVERIFY(m_form->savePriceTable());
        QCOMPARE(fileContent(QStringLiteral("Brackets")).split('\n').value(2), QByteArray("1500,14.00,40.00"));
        QVERIFY(!QFile::exists(tableFile(QStringLiteral("A"))));
    }

    // Removing asks first; the removed table is not written back by the switch to the next one.
    void removeTable()
    {
        showRoller();
        QSignalSpy changed(m_form.get(), &ExtrasPriceTablesForm::changedExtrasPriceTables);
        editCell(0, 0, QStringLiteral("30"));

        // No keeps the file; the confirmation names the table it would delete.
        m_interaction->answer(Interaction::No);
        click("btnRemoveExtrasTable");
        QCOMPARE(m_interaction->lastMessage().title, QStringLiteral("Confirm"));
        QCOMPARE(m_interaction->lastMessage().text,
            QStringLiteral("Do you want to delete the extras price table: A?\nYou must also remove any usage of "
                           "this price table in the extras groups."));
        QVERIFY(QFile::exists(tableFile(QStringLiteral("A"))));

        // Yes deletes A and shows B. Saving afterwards writes B only, so A stays gone; the two
        // messages are the two confirmations.
        m_interaction->answer(Interaction::Yes);
        click("btnRemoveExtrasTable");
        QVERIFY(!QFile::exists(tableFile(QStringLiteral("A"))));
        QCOMPARE(listed(), QStringList { QStringLiteral("B") });
        QCOMPARE(m_form->shownTable(), QStringLiteral("B"));
        QVERIFY(m_form->savePriceTable());
        QVERIFY(!QFile::exists(tableFile(QStringLiteral("A"))));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m_interaction->messages().size(), 2);
    }

    // Choosing another product writes the shown table to its own product, not the new one.
    void productSwitchSavesToOwnProduct()
    {
        // Vertical gets its own A holding kTableB. Roller's unsaved edit must land in Roller's A
        // while Vertical's A keeps 20.
        m_workspace->writeFile(tableFile(QStringLiteral("A"), QStringLiteral("Vertical")), kTableB);
        showRoller();
        editCell(0, 0, QStringLiteral("30"));
        m_form->setProduct(QStringLiteral("Vertical"));
        QCOMPARE(fileContent(QStringLiteral("A")).split('\n').value(1), QByteArray("1000,30.00,12.00"));
        QCOMPARE(fileContent(QStringLiteral("A"), QStringLiteral("Vertical")), kTableB);
        QCOMPARE(m_form->shownTable(), QStringLiteral("A"));
        QCOMPARE(shown(0, 0), 20.0);
    }
};

ULVO_GUI_TEST_MAIN(TestExtrasPriceTablesForm)
#include "tst_extraspricetablesform.moc"
