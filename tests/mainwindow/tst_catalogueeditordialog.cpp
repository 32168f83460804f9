// The catalogue editor driven beside the real main window: one editor at a time, the trees and
// their buttons, copies and moves with their questions, removal, and renames that run the main
// window's own renames.
#include "app/inifiles.h"
#include "catalogueworkspace.h"
#include "scriptedinteraction.h"
#include "testmain.h"
#include "windowtest.h"

#include "app/workspace.h"
#include "mainwindow/dlgcatalogueeditor.h"
#include "mainwindow/mainwindow.h"
#include "widgets/cataloguetree.h"
#include "widgets/inputdialogs.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using WindowTest::child;

namespace {
// Collects the catalogue paths of the tree's items in the tree's own top-down order. With
// checkableOnly set, only items carrying Qt::ItemIsUserCheckable count; in the tests below those
// are the tables of the source tree and the kind folders of the destination tree.
QStringList names(QTreeWidget *tree, bool checkableOnly)
{
    QStringList result;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (!checkableOnly || ((*it)->flags() & Qt::ItemIsUserCheckable))
            result << CatalogueTree::path(*it);
    }
    return result;
}

QTreeWidgetItem *item(QTreeWidget *tree, const QString &path)
{
    // A missing path is logged and comes back as null. Callers that go on to use the item crash on
    // it, while QVERIFY(item(...)) checks fail cleanly.
    QTreeWidgetItem *found = CatalogueTree::find(tree, path);
    if (!found)
        qWarning("no item %s", qPrintable(path));
    return found;
}

// Clicks an item's text the way a user does.
void click(QTreeWidget *tree, QTreeWidgetItem *item)
{
    // The item must be scrolled into view first; otherwise its visual rect may lie outside the
    // viewport and the click would land on nothing.
    tree->scrollToItem(item);
    // A real mouse click at the centre of the item's rect, in viewport coordinates. This makes the
    // tree's own click handling run, which is what checks and chooses a destination folder, unlike
    // setting the current item directly.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

// Answers the rename dialog of the main window with a new name.
std::function<int(QObject *)> renameTo(const QString &name)
{
    // The name is captured by value because the handler runs later, when the window opens its
    // dialog.
    return [name](QObject *object) {
        auto *dialog = qobject_cast<GetInputStringDialog *>(object);
        // Any dialog other than the string-input dialog is declined rather than filled in.
        if (!dialog)
            return int(QDialog::Rejected);
        dialog->lineEdit()->setText(name);
        return int(QDialog::Accepted);
    };
}
} // namespace

class TestCatalogueEditorDialog : public QObject
{
    Q_OBJECT

private:
    // The products folder the tests write to and read back from; it is rebuilt for every test.
    std::unique_ptr<CatalogueWorkspace> m_workspace;
    // The queued answers are used by the window's and editor's questions in the order they are
    // asked, and every message shown is recorded.
    std::unique_ptr<ScriptedInteraction> m_ui;
    std::unique_ptr<MainWindow> m_window;

    // The editor is found as a child of the main window, so a second call after a reopen finds the
    // new one. It returns null if the window never shows on screen.
    DlgCatalogueEditor *openEditor()
    {
        m_window->findChild<QAction *>("actionCatalogue_Editor"_s)->trigger();
        auto *editor = m_window->findChild<DlgCatalogueEditor *>();
        if (editor && !QTest::qWaitForWindowExposed(editor))
            return nullptr;
        return editor;
    }
    // Checks source tables and clicks the destination folder.
    void choose(DlgCatalogueEditor *editor, const QStringList &sources, const QString &destination)
    {
        // Source items are checked directly, but the destination is clicked, because only a click
        // chooses it and unchecks any other destination.
        auto *src = child<QTreeWidget>(editor, "srcTree");
        auto *dst = child<QTreeWidget>(editor, "dstTree");
        for (const QString &source : sources)
            item(src, source)->setCheckState(0, Qt::Checked);
        click(dst, item(dst, destination));
    }

private slots:
    void init();
    void cleanup();

    void oneEditorBesideTheWindow();
    void treesAndButtons();
    void copyBandBringsItsSettings();
    void moveTwoRanges();
    void refusedCopies();
    void sameNameAskedBeforeReplacing();
    void copyFailureShowsTheReason();
    void removal();
    void renameThroughTheWindow();
};

void TestCatalogueEditorDialog::init()
{
    // Roller holds one table of each kind: two range sets, a price band with its setting.ini,
    // extras with their _info.csv, and an extras price table. Vertical holds only empty kind
    // folders, to act as destinations.
    m_workspace = std::make_unique<CatalogueWorkspace>();
    m_workspace->write("Roller/Ranges/Fabrics.csv"_s, "Range,Colour\nA,B\n");
    m_workspace->write("Roller/Ranges/Blackout.csv"_s, "Range,Colour\nC,D\n");
    m_workspace->write("Roller/Prices/Band A.csv"_s);
    m_workspace->write("Roller/Prices/setting.ini"_s, "[all_bands]\nmarkup=40.00\n");
    m_workspace->write("Roller/Extras/Motors.csv"_s, "Extra,Pricing a,Cost a\nMotor,Fixed,10\n");
    m_workspace->write("Roller/Extras/_info.csv"_s, "group,required,multiple,notes\nMotors,y,,\n");
    m_workspace->write("Roller/Extras/Prices/Pelmets.csv"_s);
    for (const char *folder : { "Vertical/Ranges", "Vertical/Prices", "Vertical/Extras" })
        QDir().mkpath(m_workspace->products() + QLatin1String(folder));
    // The interaction is created before the window and, in cleanup, reset after it, so the window
    // never runs without it.
    m_ui = std::make_unique<ScriptedInteraction>();
    m_window = WindowTest::openWindow<MainWindow>();
}

void TestCatalogueEditorDialog::cleanup()
{
    // Teardown runs in the reverse order of init: the window closes before the scripted answers
    // and the files it may still touch go away.
    m_window.reset();
    m_ui.reset();
    m_workspace.reset();
}

void TestCatalogueEditorDialog::oneEditorBesideTheWindow()
{
    DlgCatalogueEditor *first = openEditor();
    QVERIFY(first);
    // The guard goes null once this editor is deleted, which is how the test sees that opening a
    // second one replaces the first.
    QPointer<DlgCatalogueEditor> old(first);
    QCOMPARE(first->windowTitle(), "Catalogue Editor"_s);
    QCOMPARE(first->size(), QSize(600, 700));
    QVERIFY(!first->isModal());
    // The main window still takes work while the editor is open.
    QVERIFY(m_window->isEnabled());
    first->move(40, 50);

    DlgCatalogueEditor *second = openEditor();
    QVERIFY(old.isNull());
    QCOMPARE(m_window->findChildren<DlgCatalogueEditor *>().size(), 1);
    second->close();
    // The closed editor disappears only after events are processed, so the check polls. Its size
    // and position are saved in the application settings on the way out.
    QTRY_VERIFY(m_window->findChildren<DlgCatalogueEditor *>().isEmpty());
    QVERIFY(Utils::Workspace::appSettings().contains("ctlgedt/size"_s));
    QVERIFY(Utils::Workspace::appSettings().contains("ctlgedt/pos"_s));
}

void TestCatalogueEditorDialog::treesAndButtons()
{
    DlgCatalogueEditor *editor = openEditor();
    auto *src = child<QTreeWidget>(editor, "srcTree");
    auto *dst = child<QTreeWidget>(editor, "dstTree");
    // The editor opens on range sets. Both trees hold only checkable items of that kind: tables in
    // the source tree, kind folders in the destination tree.
    QVERIFY(child<QRadioButton>(editor, "range_rb")->isChecked());
    QCOMPARE(names(src, true),
        QStringList({ "Products/Roller/Ranges/Blackout.csv"_s, "Products/Roller/Ranges/Fabrics.csv"_s }));
    QCOMPARE(names(dst, true), QStringList({ "Products/Roller/Ranges/"_s, "Products/Vertical/Ranges/"_s }));
    QCOMPARE(item(src, "Products/Roller/Ranges/Fabrics.csv"_s)->text(0), "Fabrics"_s);

    child<QRadioButton>(editor, "extras_rb")->click();
    QCOMPARE(names(src, true), QStringList { "Products/Roller/Extras/Motors.csv"_s });
    // The _info.csv file is not shown at all, not even as an uncheckable item.
    QVERIFY(!names(src, false).join(QLatin1Char(' ')).contains("_info"_s));
    child<QRadioButton>(editor, "extrasPrices_b")->click();
    QCOMPARE(names(src, true), QStringList { "Products/Roller/Extras/Prices/Pelmets.csv"_s });
    QCOMPARE(
        names(dst, true), QStringList({ "Products/Roller/Extras/Prices/"_s, "Products/Vertical/Extras/Prices/"_s }));
    child<QRadioButton>(editor, "range_rb")->click();

    auto *copy = child<QPushButton>(editor, "copy_btn");
    auto *move = child<QPushButton>(editor, "move_btn");
    auto *remove = child<QPushButton>(editor, "remove_btn");
    auto *rename = child<QPushButton>(editor, "rename_btn");
    // With nothing checked or chosen, all four actions start disabled.
    for (QPushButton *button : { copy, move, remove, rename })
        QVERIFY(!button->isEnabled());

    // The kind folders are never renamed; tables and products are.
    for (const QString &path : { "Products/"_s, "Products/Roller/Ranges/"_s }) {
        click(src, item(src, path));
        QVERIFY2(!rename->isEnabled(), qPrintable(path));
    }
    click(src, item(src, "Products/Roller/"_s));
    // A product folder can be renamed even though it is not checkable.
    QVERIFY(rename->isEnabled());

    item(src, "Products/Roller/Ranges/Fabrics.csv"_s)->setCheckState(0, Qt::Checked);
    QVERIFY(remove->isEnabled());
    // A checked source alone enables removal; copying also needs a chosen destination.
    QVERIFY(!copy->isEnabled());
    // A destination folder clicked is checked and chosen; only one at a time.
    click(dst, item(dst, "Products/Vertical/Ranges/"_s));
    QCOMPARE(item(dst, "Products/Vertical/Ranges/"_s)->checkState(0), Qt::Checked);
    QVERIFY(copy->isEnabled());
    QVERIFY(move->isEnabled());
    click(dst, item(dst, "Products/Roller/Ranges/"_s));
    QCOMPARE(item(dst, "Products/Vertical/Ranges/"_s)->checkState(0), Qt::Unchecked);
    QCOMPARE(item(dst, "Products/Roller/Ranges/"_s)->checkState(0), Qt::Checked);
    // A folder of another kind is no destination.
    click(dst, item(dst, "Products/Vertical/"_s));
    // Clicking a product folder in the destination tree leaves no valid destination of the current
    // kind, so copying is disabled again.
    QVERIFY(!copy->isEnabled());
    item(src, "Products/Roller/Ranges/Fabrics.csv"_s)->setCheckState(0, Qt::Unchecked);
    QCOMPARE(editor->checkedSourceCount(), 0);
    QVERIFY(!remove->isEnabled());
}

void TestCatalogueEditorDialog::copyBandBringsItsSettings()
{
    DlgCatalogueEditor *editor = openEditor();
    QSignalSpy adjusted(editor, &DlgCatalogueEditor::adjusted);
    child<QRadioButton>(editor, "priceBand_rb")->click();
    choose(editor, { "Products/Roller/Prices/Band A.csv"_s }, "Products/Vertical/Prices/"_s);
    // A single Yes is queued for the one copy question. Any further question would find no
    // scripted answer.
    m_ui->answer(Interaction::Yes);
    child<QPushButton>(editor, "copy_btn")->click();

    QCOMPARE(m_ui->lastMessage().title, "Copy Data"_s);
    QCOMPARE(m_ui->lastMessage().text, "Copy : <b>1 Range Prices</b><br>To: <b>Products/Vertical/Prices/</b> ?"_s);
    // Copying a band also copies its folder's setting.ini, and the source band stays in place.
    QCOMPARE(m_workspace->read("Vertical/Prices/Band A.csv"_s), m_workspace->read("Roller/Prices/Band A.csv"_s));
    QCOMPARE(m_workspace->read("Vertical/Prices/setting.ini"_s), m_workspace->read("Roller/Prices/setting.ini"_s));
    QVERIFY(m_workspace->exists("Roller/Prices/Band A.csv"_s));
    // The editor announces exactly one change to the catalogue for the whole copy.
    QCOMPARE(adjusted.count(), 1);
    // Both trees show the copy; in the source tree it can be chosen at once.
    QVERIFY(item(child<QTreeWidget>(editor, "dstTree"), "Products/Vertical/Prices/Band A.csv"_s));
    QTreeWidgetItem *copied = item(child<QTreeWidget>(editor, "srcTree"), "Products/Vertical/Prices/Band A.csv"_s);
    QVERIFY(copied && (copied->flags() & Qt::ItemIsUserCheckable));
}

void TestCatalogueEditorDialog::moveTwoRanges()
{
    DlgCatalogueEditor *editor = openEditor();
    // Two tables are moved under one question, whose text counts them as "2 Ranges".
    choose(editor, { "Products/Roller/Ranges/Fabrics.csv"_s, "Products/Roller/Ranges/Blackout.csv"_s },
        "Products/Vertical/Ranges/"_s);
    const QByteArray fabrics = m_workspace->read("Roller/Ranges/Fabrics.csv"_s);
    m_ui->answer(Interaction::Yes);
    child<QPushButton>(editor, "move_btn")->click();

    QCOMPARE(
        m_ui->messageTexts(), QStringList { "Move : <b>2 Ranges</b><br>To: <b>Products/Vertical/Ranges/</b> ?"_s });
    QCOMPARE(m_ui->lastMessage().title, "Move Data"_s);
    QCOMPARE(m_workspace->read("Vertical/Ranges/Fabrics.csv"_s), fabrics);
    QVERIFY(m_workspace->exists("Vertical/Ranges/Blackout.csv"_s));
    QVERIFY(!m_workspace->exists("Roller/Ranges/Fabrics.csv"_s));
    QVERIFY(!m_workspace->exists("Roller/Ranges/Blackout.csv"_s));
    auto *src = child<QTreeWidget>(editor, "srcTree");
    QVERIFY(!CatalogueTree::find(src, "Products/Roller/Ranges/Fabrics.csv"_s));
    QVERIFY(!CatalogueTree::find(child<QTreeWidget>(editor, "dstTree"), "Products/Roller/Ranges/Blackout.csv"_s));
    QCOMPARE(editor->checkedSourceCount(), 0);
    // The window read the catalogue again: the moved range sets are shown under their new product.
    auto *products = child<QComboBox>(m_window.get(), "cbProducts");
    products->setCurrentIndex(products->findText("Vertical"_s));
    // Selecting Vertical in the window shows both moved range sets, which shows the window
    // reloaded the catalogue after the move.
    QCOMPARE(child<QComboBox>(m_window.get(), "cbSupplier")->count(), 2);
}

void TestCatalogueEditorDialog::refusedCopies()
{
    DlgCatalogueEditor *editor = openEditor();
    // Choosing the source's own folder is refused with a message and no question, so no answer is
    // queued.
    choose(editor, { "Products/Roller/Ranges/Fabrics.csv"_s }, "Products/Roller/Ranges/"_s);
    child<QPushButton>(editor, "copy_btn")->click();
    QCOMPARE(m_ui->lastMessage().title, "Copy Data"_s);
    QCOMPARE(m_ui->lastMessage().text, "Products/Roller/Ranges Source and destination path are the same"_s);

    // A source removed on disk after the trees were built: told, nothing copied.
    m_ui->clear();
    QFile::remove(m_workspace->products() + "Roller/Ranges/Fabrics.csv"_s);
    click(child<QTreeWidget>(editor, "dstTree"),
        item(child<QTreeWidget>(editor, "dstTree"), "Products/Vertical/Ranges/"_s));
    child<QPushButton>(editor, "copy_btn")->click();
    QCOMPARE(m_ui->messageTexts(), QStringList { "Does not exist:\nProducts/Roller/Ranges/Fabrics.csv"_s });
    // Nothing at all is copied when the source is gone; the destination folder stays empty.
    QVERIFY(QDir(m_workspace->products() + "Vertical/Ranges"_s).isEmpty());
}

void TestCatalogueEditorDialog::sameNameAskedBeforeReplacing()
{
    m_workspace->write("Vertical/Ranges/Fabrics.csv"_s, "Range,Colour\nmine,keep\n");
    DlgCatalogueEditor *editor = openEditor();
    choose(editor, { "Products/Roller/Ranges/Fabrics.csv"_s }, "Products/Vertical/Ranges/"_s);
    // A move declined at the replace question keeps both tables as they were.
    m_ui->answer(Interaction::Yes);
    m_ui->answer(Interaction::No);
    child<QPushButton>(editor, "move_btn")->click();
    QCOMPARE(m_ui->lastMessage().text,
        "Products/Vertical/Ranges/Fabrics already exists.\nReplace it with Products/Roller/Ranges/Fabrics ?"_s);
    QCOMPARE(m_ui->lastMessage().defaultButton, Interaction::No);
    QCOMPARE(m_workspace->read("Vertical/Ranges/Fabrics.csv"_s), QByteArray("Range,Colour\nmine,keep\n"));
    QVERIFY(m_workspace->exists("Roller/Ranges/Fabrics.csv"_s));

    // A copy with both questions answered Yes overwrites the existing table with the source's
    // contents.
    m_ui->answer(Interaction::Yes);
    m_ui->answer(Interaction::Yes);
    child<QPushButton>(editor, "copy_btn")->click();
    QCOMPARE(m_workspace->read("Vertical/Ranges/Fabrics.csv"_s), QByteArray("Range,Colour\nA,B\n"));
}

void TestCatalogueEditorDialog::copyFailureShowsTheReason()
{
    // A folder stands where the copy should go.
    QDir().mkpath(m_workspace->products() + "Vertical/Ranges/Fabrics.csv/inside"_s);
    DlgCatalogueEditor *editor = openEditor();
    choose(editor, { "Products/Roller/Ranges/Fabrics.csv"_s }, "Products/Vertical/Ranges/"_s);
    m_ui->answer(Interaction::Yes);
    m_ui->answer(Interaction::Yes);
    child<QPushButton>(editor, "copy_btn")->click();
    const QString text = m_ui->lastMessage().text;
    const QString start = "Failed to Copy (Products/Roller/Ranges/Fabrics.csv) to Destination "
                          "(Products/Vertical/Ranges/)\nError: "_s;
    QVERIFY2(text.startsWith(start), qPrintable(text));
    const QString reason = text.mid(start.size());
    QVERIFY(!reason.isEmpty());
    // The error part must be a real reason, not just the destination path repeated.
    QVERIFY(reason != "Products/Vertical/Ranges/"_s);
}

void TestCatalogueEditorDialog::removal()
{
    m_workspace->write("Roller/prod.ini"_s, "[notes]\nFabrics=Measure twice\n");
    DlgCatalogueEditor *editor = openEditor();
    QSignalSpy adjusted(editor, &DlgCatalogueEditor::adjusted);
    auto *src = child<QTreeWidget>(editor, "srcTree");
    auto *info = child<QLabel>(editor, "info_lbl");

    // The button waits for a checked table; its action tells when there is none.
    QVERIFY(!child<QPushButton>(editor, "remove_btn")->isEnabled());
    // The slot is called directly because the disabled button cannot be clicked. With nothing
    // checked it only writes to the info label and asks nothing.
    editor->on_remove_btn_clicked();
    QCOMPARE(info->text(), "<font color='red'>No checked items to remove"_s);
    QVERIFY(m_ui->messages().isEmpty());

    item(src, "Products/Roller/Ranges/Fabrics.csv"_s)->setCheckState(0, Qt::Checked);
    item(src, "Products/Roller/Ranges/Blackout.csv"_s)->setCheckState(0, Qt::Checked);
    // Blackout is deleted on disk after being checked. The Ok answers its "does not exist" notice,
    // and the Yes answers the removal of Fabrics alone.
    QFile::remove(m_workspace->products() + "Roller/Ranges/Blackout.csv"_s);
    m_ui->answer(Interaction::Ok);
    m_ui->answer(Interaction::Yes);
    child<QPushButton>(editor, "remove_btn")->click();
    QCOMPARE(m_ui->messageTexts(),
        QStringList({ "Does not exist:\nProducts/Roller/Ranges/Blackout.csv"_s,
            "Remove:\nProducts/Roller/Ranges/Fabrics ?"_s }));
    QCOMPARE(m_ui->messages().at(1).title, "Remove Ulvo Data"_s);
    QVERIFY(!m_workspace->exists("Roller/Ranges/Fabrics.csv"_s));
    // Removing a table also drops its note from the product's prod.ini.
    QVERIFY(!QSettings(m_workspace->products() + "Roller/prod.ini"_s, IniFiles::format()).contains("notes/Fabrics"_s));
    QVERIFY(!CatalogueTree::find(src, "Products/Roller/Ranges/Fabrics.csv"_s));
    QVERIFY(!CatalogueTree::find(child<QTreeWidget>(editor, "dstTree"), "Products/Roller/Ranges/Fabrics.csv"_s));
    QVERIFY(CatalogueTree::find(src, "Products/Roller/Ranges/Blackout.csv"_s));
    // Blackout keeps its item and its check, so one checked source remains; the removal announces
    // one change.
    QCOMPARE(editor->checkedSourceCount(), 1);
    QCOMPARE(adjusted.count(), 1);
}

void TestCatalogueEditorDialog::renameThroughTheWindow()
{
    DlgCatalogueEditor *editor = openEditor();
    auto *src = child<QTreeWidget>(editor, "srcTree");
    auto *dst = child<QTreeWidget>(editor, "dstTree");
    auto *rename = child<QPushButton>(editor, "rename_btn");

    // A range set: the window shows it and runs its own rename.
    click(src, item(src, "Products/Roller/Ranges/Fabrics.csv"_s));
    // The rename runs the main window's own rename, whose name dialog is answered here; the window
    // then shows the renamed range set.
    m_ui->handleDialog(renameTo("Sunscreen"_s));
    rename->click();
    QVERIFY(m_workspace->exists("Roller/Ranges/Sunscreen.csv"_s));
    QVERIFY(!m_workspace->exists("Roller/Ranges/Fabrics.csv"_s));
    QCOMPARE(child<QComboBox>(m_window.get(), "cbSupplier")->currentText(), "Sunscreen"_s);
    QCOMPARE(item(src, "Products/Roller/Ranges/Sunscreen.csv"_s)->text(0), "Sunscreen"_s);
    QVERIFY(item(dst, "Products/Roller/Ranges/Sunscreen.csv"_s));

    // A product: every path below it follows.
    click(src, item(src, "Products/Roller/"_s));
    m_ui->handleDialog(renameTo("Roller Blinds"_s));
    rename->click();
    QVERIFY(QFileInfo(m_workspace->products() + "Roller Blinds/Ranges/Blackout.csv"_s).isFile());
    QCOMPARE(item(src, "Products/Roller Blinds/"_s)->text(0), "Roller Blinds"_s);
    QVERIFY(item(src, "Products/Roller Blinds/Ranges/Blackout.csv"_s));
    QVERIFY(item(dst, "Products/Roller Blinds/Ranges/"_s));
    QVERIFY(!CatalogueTree::find(src, "Products/Roller/Ranges/Blackout.csv"_s));

    // A declined rename changes nothing.
    click(src, item(src, "Products/Roller Blinds/Ranges/Blackout.csv"_s));
    // Declining the name dialog leaves the item and the file as they were.
    m_ui->handleDialog([](QObject *) { return int(QDialog::Rejected); });
    rename->click();
    QVERIFY(item(src, "Products/Roller Blinds/Ranges/Blackout.csv"_s));

    // An extras price table runs the extras price tables page's rename.
    child<QRadioButton>(editor, "extrasPrices_b")->click();
    click(src, item(src, "Products/Roller Blinds/Extras/Prices/Pelmets.csv"_s));
    m_ui->handleDialog(renameTo("Valances"_s));
    // The extras price tables page asks its own confirmation after the name is given, so a Yes is
    // queued after the dialog's answer.
    m_ui->answer(Interaction::Yes); // the page's own question
    rename->click();
    QVERIFY(m_workspace->exists("Roller Blinds/Extras/Prices/Valances.csv"_s));
    QVERIFY(item(src, "Products/Roller Blinds/Extras/Prices/Valances.csv"_s));
}

ULVO_GUI_TEST_MAIN(TestCatalogueEditorDialog)
#include "tst_catalogueeditordialog.moc"
