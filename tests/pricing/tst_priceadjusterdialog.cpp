// The price adjuster dialog driven through its widgets: its controls, the catalogue tree of each
// tab, the questions before anything changes, the base price change with the worked figures,
// and the whole run from the main window with a backup first.
#include "catalogueworkspace.h"
#include "scriptedinteraction.h"
#include "testmain.h"
#include "windowtest.h"

#include "exchange/dlgexportdata.h"
#include "mainwindow/mainwindow.h"
#include "pricing/dlgpriceadjuster.h"
#include "pricing/dlgpricepreview.h"
#include "tables/pricetablemodel.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using WindowTest::child;

namespace {
// The names shown in a tree, each indented by its depth.
QStringList treeText(QTreeWidget *tree)
{
    QStringList lines;
    // The iterator visits every item depth first, each parent before its children and whether or
    // not it is expanded, so the list reads top to bottom as the tree would when fully opened.
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        int depth = 0;
        for (QTreeWidgetItem *p = (*it)->parent(); p; p = p->parent())
            ++depth;
        // Two spaces per level: a top-level item has no indent, a product two spaces, a folder
        // four and a table six, which is the shape the expected lists in treePerTab spell out.
        lines << QString(depth * 2, QLatin1Char(' ')) + (*it)->text(0);
    }
    return lines;
}

// Every file of a folder tree with its content.
QMap<QString, QByteArray> filesUnder(const QString &folder)
{
    QMap<QString, QByteArray> files;
    // QDir::Hidden and Subdirectories make the walk cover hidden files and every nested folder, so
    // comparing two snapshots catches any file added, removed or altered anywhere in the account.
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        QFile file(it.next());
        // A file that cannot be opened is left out of the map rather than failing the walk.
        if (file.open(QIODevice::ReadOnly))
            files.insert(it.filePath(), file.readAll());
    }
    return files;
}

// Answers the next modal dialog, a price preview, with result.
void answerPreview(ScriptedInteraction &ui, int result = QDialog::Accepted)
{
    // The handler returns result only when the dialog shown is a DlgPricePreview; any other class
    // gets 0, the value of QDialog::Rejected.
    ui.handleDialog([result](QObject *object) { return qobject_cast<DlgPricePreview *>(object) ? result : 0; });
}

// Matches on both the item's text and its parent's text, because names such as "Prices" and "Band
// A" occur under several parents. The first match in depth-first order wins, so "Band A" under
// "Prices" finds Roller's band before Vertical's. Top-level items never match since they have no
// parent, and nullptr comes back when nothing fits.
QTreeWidgetItem *itemNamed(QTreeWidget *tree, const QString &text, const QString &parentText)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if ((*it)->text(0) == text && (*it)->parent() && (*it)->parent()->text(0) == parentText)
            return *it;
    }
    return nullptr;
}
} // namespace

class TestPriceAdjusterDialog : public QObject
{
    Q_OBJECT

private:
    // Created afresh in init and reset in cleanup, so every test starts from the same set of
    // catalogue files.
    std::unique_ptr<CatalogueWorkspace> m_workspace;

private slots:
    void init();
    void cleanup() { m_workspace.reset(); }

    void controls();
    void treePerTab();
    void questionsBeforeChanges();
    void basePriceChange();
    void unreadableFilesAreReported();
    void fromTheWindowWithBackup();
    void previewBeforeChanging();
    void allBandsChangeWithPreview();
};

void TestPriceAdjusterDialog::init()
{
    m_workspace = std::make_unique<CatalogueWorkspace>();
    // The first row holds the widths 500 and 600, the first column the drops 1000 and 1200; "POA"
    // is a text cell that a percentage change must leave alone.
    m_workspace->write("Roller/Prices/Band A.csv"_s, ",500,600\n1000,100,10\n1200,31,POA\n");
    m_workspace->write("Roller/Prices/Band B.csv"_s, ",500\n1000,200\n");
    m_workspace->write("Roller/Ranges/Fabrics.csv"_s, "Range,Colour\nA,B\n");
    m_workspace->write(
        "Roller/Extras/Motors.csv"_s, "Extra,Pricing a,Cost a\nMotor,Fixed,31\nPelmet,Price Table,Pelmets\n");
    // An _info.csv file describes the extras groups and never appears as an item in the tree.
    m_workspace->write("Roller/Extras/_info.csv"_s, "group,required,multiple,notes\nMotors,,,\n");
    // An extras price table, offered only on the base prices tab.
    m_workspace->write("Roller/Extras/Prices/Pelmets.csv"_s, ",500\n1000,50\n");
    // A second product, so tests can show that an unchecked product is left untouched.
    m_workspace->write("Vertical/Prices/Band A.csv"_s, ",500\n1000,300\n");
}

void TestPriceAdjusterDialog::controls()
{
    ScriptedInteraction ui;
    DlgPriceAdjuster dialog;
    dialog.show();
    QCOMPARE(dialog.windowTitle(), "Price Adjuster"_s);
    QCOMPARE(dialog.size(), QSize(600, 700));
    auto *tabs = child<QTabWidget>(&dialog, "tabWidget");
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->tabText(0), "Trade Prices"_s);
    QCOMPARE(tabs->tabText(1), "Retail Prices"_s);
    QCOMPARE(tabs->tabText(2), "Base prices % change"_s);

    auto *discount = child<QDoubleSpinBox>(&dialog, "sbDiscount");
    auto *markup = child<QDoubleSpinBox>(&dialog, "sbMarkup");
    QCOMPARE(discount->value(), 0.0);
    QCOMPARE(discount->minimum(), -1000.0);
    QCOMPARE(discount->maximum(), 1000.0);
    QCOMPARE(markup->value(), 100.0);
    QCOMPARE(markup->decimals(), 1);
    QCOMPARE(markup->maximum(), 10000.0);
    QVERIFY(child<QCheckBox>(&dialog, "chkVAT")->isChecked());
    // Each "apply" box enables its value.
    QTest::mouseClick(child<QCheckBox>(&dialog, "chkMarkup"), Qt::LeftButton);
    QVERIFY(!markup->isEnabled());
    QVERIFY(discount->isEnabled());

    tabs->setCurrentIndex(2);
    auto *round = child<QCheckBox>(&dialog, "chkRound");
    auto *minimum = child<QDoubleSpinBox>(&dialog, "sbMinimum");
    QCOMPARE(child<QDoubleSpinBox>(&dialog, "sbPercent")->value(), 0.0);
    QCOMPARE(minimum->value(), 20.0);
    QCOMPARE(minimum->minimum(), 1.0);
    QCOMPARE(minimum->toolTip(), "Only applies to values greater than this minimum."_s);
    // The minimum box stays hidden until rounding is switched on.
    QVERIFY(!minimum->isVisible());
    round->click();
    QVERIFY(minimum->isVisible());
    // Another tab unchecks the rounding again.
    tabs->setCurrentIndex(0);
    tabs->setCurrentIndex(2);
    QVERIFY(!round->isChecked());
    QVERIFY(!minimum->isVisible());
}

void TestPriceAdjusterDialog::treePerTab()
{
    ScriptedInteraction ui;
    DlgPriceAdjuster dialog;
    auto *tree = child<QTreeWidget>(&dialog, "treeWidget");
    // Trade: a product's bands are one item, extras price tables and ranges are not offered.
    const QStringList trade { "Products"_s, "  Roller"_s, "    Extras"_s, "      Motors"_s, "    Prices"_s,
        "  Vertical"_s, "    Prices"_s };
    // On the trade tab a product's Prices folder is a single item standing for all its bands, and
    // each extras group appears by name. The _info.csv file, the Ranges folder and the extras
    // price tables are absent.
    QCOMPARE(treeText(tree), trade);
    QVERIFY(tree->topLevelItem(0)->isExpanded());

    child<QTabWidget>(&dialog, "tabWidget")->setCurrentIndex(1);
    // The retail tab offers the same items as the trade tab.
    QCOMPARE(treeText(tree), trade);

    child<QTabWidget>(&dialog, "tabWidget")->setCurrentIndex(2);
    // On the base prices tab each band file and each extras price table, such as Pelmets, becomes
    // its own checkable item.
    QCOMPARE(treeText(tree),
        QStringList({ "Products"_s, "  Roller"_s, "    Extras"_s, "      Motors"_s, "      Prices"_s,
            "        Pelmets"_s, "    Prices"_s, "      Band A"_s, "      Band B"_s, "  Vertical"_s, "    Prices"_s,
            "      Band A"_s }));
    // Checking a folder checks everything under it; only tables are changed.
    itemNamed(tree, "Roller"_s, "Products"_s)->setCheckState(0, Qt::Checked);
    // Only files come back from checkedItems, each as a path under "Products/" with its .csv
    // ending; folders are never listed, and Vertical's band is absent because only Roller was
    // checked.
    QCOMPARE(dialog.checkedItems(),
        QStringList({ "Products/Roller/Extras/Motors.csv"_s, "Products/Roller/Extras/Prices/Pelmets.csv"_s,
            "Products/Roller/Prices/Band A.csv"_s, "Products/Roller/Prices/Band B.csv"_s }));
    // The root shows partial because Roller is checked while Vertical is not.
    QCOMPARE(tree->topLevelItem(0)->checkState(0), Qt::PartiallyChecked);
}

void TestPriceAdjusterDialog::questionsBeforeChanges()
{
    const QByteArray before = m_workspace->read("Roller/Prices/Band B.csv"_s);
    ScriptedInteraction ui;
    DlgPriceAdjuster dialog;
    QSignalSpy adjusted(&dialog, &DlgPriceAdjuster::adjusted);
    auto *apply = child<QPushButton>(&dialog, "apply_btn");
    child<QTabWidget>(&dialog, "tabWidget")->setCurrentIndex(2);
    auto *tree = child<QTreeWidget>(&dialog, "treeWidget");
    child<QDoubleSpinBox>(&dialog, "sbPercent")->setValue(5);

    // Nothing checked: nothing is asked.
    apply->click();
    QVERIFY(ui.messages().isEmpty());

    itemNamed(tree, "Band B"_s, "Prices"_s)->setCheckState(0, Qt::Checked);
    // No change of 0.01 % or more and no rounding: nothing is asked either.
    child<QDoubleSpinBox>(&dialog, "sbPercent")->setValue(0.004);
    apply->click();
    QVERIFY(ui.messages().isEmpty());

    // No backup, then No to the change.
    child<QDoubleSpinBox>(&dialog, "sbPercent")->setValue(5);
    // Answers are queued in the order they are asked: the preview is accepted, then No to the
    // backup, then No to the change itself.
    answerPreview(ui);
    ui.answer(Interaction::No);
    ui.answer(Interaction::No);
    apply->click();
    QCOMPARE(ui.messageTexts(),
        QStringList({ "Do you want to make a backup before changing your prices?"_s,
            "Change your selected prices?\nYou will need to import from a backup to undo changes."_s }));

    // A backup was asked for but not made: nothing changes.
    ui.clear();
    // Stands in for an export that fails: when the dialog asks for a backup, the handler reports
    // none was made.
    connect(&dialog, &DlgPriceAdjuster::exportData, &dialog, [&dialog] { dialog.setBackupMade(false); });
    answerPreview(ui);
    // Only the backup question is answered, because after a failed backup the dialog gives a
    // notice and stops without asking to change the prices.
    ui.answer(Interaction::Yes);
    apply->click();
    QCOMPARE(ui.messageTexts(),
        QStringList({ "Do you want to make a backup before changing your prices?"_s,
            "No backup was made, so no prices were changed."_s }));
    QCOMPARE(m_workspace->read("Roller/Prices/Band B.csv"_s), before);
    // The adjusted signal is not emitted when nothing was written.
    QCOMPARE(adjusted.count(), 0);
}

void TestPriceAdjusterDialog::basePriceChange()
{
    ScriptedInteraction ui;
    DlgPriceAdjuster dialog;
    QSignalSpy adjusted(&dialog, &DlgPriceAdjuster::adjusted);
    child<QTabWidget>(&dialog, "tabWidget")->setCurrentIndex(2);
    auto *tree = child<QTreeWidget>(&dialog, "treeWidget");
    // Checking Roller selects its four tables: two bands, the Motors group and the Pelmets price
    // table.
    itemNamed(tree, "Roller"_s, "Products"_s)->setCheckState(0, Qt::Checked);
    child<QDoubleSpinBox>(&dialog, "sbPercent")->setValue(3);
    // Rounding uses the default minimum of 20 seen in controls.
    child<QCheckBox>(&dialog, "chkRound")->setChecked(true);
    answerPreview(ui);
    ui.answer(Interaction::No);
    ui.answer(Interaction::Yes);
    child<QPushButton>(&dialog, "apply_btn")->click();

    // Worked figures at +3 %: 100 becomes 103.00, above 20 and already whole; 10 becomes 10.30,
    // below the minimum and so not rounded; 31 becomes 31.93 and rounds to 32.00. POA stays as
    // text. Band B's 200 becomes 206.00 and Pelmets' 50 becomes 51.50, which rounds to 52.00.
    QCOMPARE(
        m_workspace->read("Roller/Prices/Band A.csv"_s), QByteArray(",500,600\n1000,103.00,10.30\n1200,32.00,POA\n"));
    QCOMPARE(m_workspace->read("Roller/Prices/Band B.csv"_s), QByteArray(",500\n1000,206.00\n"));
    QCOMPARE(m_workspace->read("Roller/Extras/Prices/Pelmets.csv"_s), QByteArray(",500\n1000,52.00\n"));
    // The Fixed extras cost rises to 31.93 and is not rounded, even though rounding is on; the
    // Pelmets table name in the Price Table row is kept.
    QCOMPARE(m_workspace->read("Roller/Extras/Motors.csv"_s),
        QByteArray("Extra,Pricing a,Cost a\nMotor,Fixed,31.93\nPelmet,Price Table,Pelmets\n"));
    // Not chosen, not changed.
    QCOMPARE(m_workspace->read("Vertical/Prices/Band A.csv"_s), QByteArray(",500\n1000,300\n"));
    // Ranges are never offered, so their file stays byte for byte.
    QCOMPARE(m_workspace->read("Roller/Ranges/Fabrics.csv"_s), QByteArray("Range,Colour\nA,B\n"));
    QCOMPARE(adjusted.count(), 1);
    QCOMPARE(ui.lastMessage().title, "Ulvo Price Adjuster"_s);
    QCOMPARE(ui.lastMessage().text, "Price Changes Completed!"_s);
}

void TestPriceAdjusterDialog::unreadableFilesAreReported()
{
    // The explicit length of 14 keeps the 13 text bytes plus one NUL byte that a plain C string
    // would cut off, which makes the file unreadable as prices.
    m_workspace->write("Vertical/Prices/Band B.csv"_s, QByteArray(",500\n1000,100\0\0", 14));
    ScriptedInteraction ui;
    DlgPriceAdjuster dialog;
    child<QTabWidget>(&dialog, "tabWidget")->setCurrentIndex(2);
    itemNamed(child<QTreeWidget>(&dialog, "treeWidget"), "Vertical"_s, "Products"_s)->setCheckState(0, Qt::Checked);
    child<QDoubleSpinBox>(&dialog, "sbPercent")->setValue(10);
    answerPreview(ui);
    ui.answer(Interaction::No);
    ui.answer(Interaction::Yes);
    child<QPushButton>(&dialog, "apply_btn")->click();
    // 300 at +10 % gives 330.00: the readable band is changed even though its neighbour could not
    // be read.
    QCOMPARE(m_workspace->read("Vertical/Prices/Band A.csv"_s), QByteArray(",500\n1000,330.00\n"));
    QCOMPARE(m_workspace->read("Vertical/Prices/Band B.csv"_s), QByteArray(",500\n1000,100\0\0", 14));
    // The third message, after the backup and change questions, is a warning that names each
    // skipped file by its Products path, and the run still ends with the completion notice.
    QCOMPARE(ui.messages().at(2).kind, Interaction::Kind::Warning);
    QCOMPARE(ui.messages().at(2).text,
        "These files could not be read completely and were not changed:\nProducts/Vertical/Prices/Band B.csv"_s);
    QCOMPARE(ui.lastMessage().text, "Price Changes Completed!"_s);
}

void TestPriceAdjusterDialog::fromTheWindowWithBackup()
{
    QTemporaryDir out;
    const QString backup = out.path() + "/backup.ulz"_s;
    ScriptedInteraction ui;
    MainWindow window;
    auto *view = child<QTableView>(&window, "priceTableView");
    // Before the change, the window's grid shows 100 as its first cell, the same figure as in
    // Roller's Band A.
    QCOMPARE(view->model()->index(0, 0).data().toDouble(), 100.0);

    // This handler runs when the adjuster opens modally from the menu action. It sets up the
    // change and queues the three answers before clicking apply, because those answers are used up
    // while apply runs inside this handler. It then returns Rejected so the adjuster closes.
    ui.handleDialog([&](QObject *object) {
        auto *dialog = qobject_cast<DlgPriceAdjuster *>(object);
        if (!dialog)
            return int(QDialog::Rejected);
        child<QTabWidget>(dialog, "tabWidget")->setCurrentIndex(2);
        // The first "Band A" under a "Prices" item is Roller's, since Roller comes before Vertical
        // in the tree.
        itemNamed(child<QTreeWidget>(dialog, "treeWidget"), "Band A"_s, "Prices"_s)->setCheckState(0, Qt::Checked);
        child<QDoubleSpinBox>(dialog, "sbPercent")->setValue(10);
        ui.answer(Interaction::Yes); // a backup first
        ui.answer(Interaction::Ok); // the export's outcome
        ui.answer(Interaction::Yes); // change the prices
        child<QPushButton>(dialog, "apply_btn")->click();
        return int(QDialog::Rejected);
    });
    answerPreview(ui); // the adjuster's preview comes before the backup
    ui.handleDialog([&](QObject *object) {
        auto *dialog = qobject_cast<DlgExportData *>(object);
        if (!dialog)
            return int(QDialog::Rejected);
        child<QLineEdit>(dialog, "filePath_le")->setText(backup);
        child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
        // Returns the export dialog's own result after Ok was clicked with a backup path filled
        // in.
        return dialog->result();
    });
    window.findChild<QAction *>("actionPriceAdjuster"_s)->trigger();

    // Confirms the order in which the dialogs opened: the adjuster, then its preview, then the
    // export for the backup.
    QCOMPARE(ui.dialogClasses(), QStringList({ "DlgPriceAdjuster"_s, "DlgPricePreview"_s, "DlgExportData"_s }));
    QVERIFY(QFileInfo::exists(backup));
    QCOMPARE(
        m_workspace->read("Roller/Prices/Band A.csv"_s), QByteArray(",500,600\n1000,110.00,11.00\n1200,34.10,POA\n"));
    // The window shows the new prices at once.
    view = child<QTableView>(&window, "priceTableView");
    QCOMPARE(view->model()->index(0, 0).data().toDouble(), 110.0);
    QCOMPARE(ui.lastMessage().text, "Price Changes Completed!"_s);
}

void TestPriceAdjusterDialog::previewBeforeChanging()
{
    const QMap<QString, QByteArray> before = filesUnder(m_workspace->accountFolder());
    ScriptedInteraction ui;
    DlgPriceAdjuster dialog;
    child<QTabWidget>(&dialog, "tabWidget")->setCurrentIndex(2);
    auto *tree = child<QTreeWidget>(&dialog, "treeWidget");
    itemNamed(tree, "Band A"_s, "Prices"_s)->setCheckState(0, Qt::Checked);
    // The recursive exact search finds the Vertical product item, so checking it selects its Band
    // A as well.
    tree->findItems("Vertical"_s, Qt::MatchExactly | Qt::MatchRecursive).value(0)->setCheckState(0, Qt::Checked);
    child<QDoubleSpinBox>(&dialog, "sbPercent")->setValue(3);
    child<QCheckBox>(&dialog, "chkRound")->setChecked(true);

    // +3 % on two products, rounding above 20: the preview shows the worked figures while every
    // file is still as it was; declining it changes nothing and asks nothing more.
    QStringList firstTable;
    QString summary;
    QString others;
    bool cancelIsDefault = false;
    ui.handleDialog([&](QObject *object) {
        auto *preview = qobject_cast<DlgPricePreview *>(object);
        if (!preview)
            return 0;
        // If any file has already changed by the time the preview opens, the handler returns at
        // once without recording anything, so the comparisons below fail.
        if (filesUnder(m_workspace->accountFolder()) != before)
            return 0;
        auto *table = child<QTableWidget>(preview, "previewTable");
        // Each row of the preview grid is recorded with its cells joined by '|' so it can be
        // compared as one string.
        for (int row = 0; row < table->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < table->columnCount(); ++column)
                cells << table->item(row, column)->text();
            firstTable << cells.join(QLatin1Char('|'));
        }
        summary = child<QLabel>(preview, "lblSummary")->text();
        others = child<QPlainTextEdit>(preview, "otherChanges")->toPlainText();
        auto *buttons = child<QDialogButtonBox>(preview, "buttonBox");
        // Cancel being the default button means pressing Enter on the preview declines the change.
        cancelIsDefault = buttons->button(QDialogButtonBox::Cancel)->isDefault();
        buttons->button(QDialogButtonBox::Cancel)->click();
        return preview->result();
    });
    child<QPushButton>(&dialog, "apply_btn")->click();

    // Changed cells show the old and new values with an arrow, unchanged text such as POA is shown
    // as it is, and the width headings row does not appear among the grid rows.
    QCOMPARE(firstTable, QStringList({ "1000|100 \u2192 103.00|10 \u2192 10.30"_s, "1200|31 \u2192 32.00|POA"_s }));
    // Four prices: 100, 10 and 31 in Roller's band and 300 in Vertical's; POA is not counted.
    QCOMPARE(summary, "4 prices in 2 tables will change."_s);
    // Tables after the first are listed by path with a count, and each change is named by drop,
    // then width: 300 at +3 % is 309, above 20, so it rounds to 309.00.
    QCOMPARE(others, "Products/Vertical/Prices/Band A.csv: 1 price\n    1000 \u00d7 500: 300 \u2192 309.00"_s);
    QVERIFY(cancelIsDefault);
    // Declining the preview ends the run before the backup question is asked.
    QVERIFY(ui.messages().isEmpty());
    QCOMPARE(filesUnder(m_workspace->accountFolder()), before);
}

void TestPriceAdjusterDialog::allBandsChangeWithPreview()
{
    const QString settings = "Roller/Prices/setting.ini"_s;
    // A settings file in the Prices folder holds the all-bands change, starting at 0.00.
    m_workspace->write(settings, "[all_bands]\ntrade=false\nchange=0.00\n");
    ScriptedInteraction ui;
    MainWindow window;
    auto *button = child<QPushButton>(&window, "btnAllBandsPreview");
    // With two bands in Roller's Prices folder, the all-bands preview button is offered.
    QVERIFY(!button->isHidden());

    // Declined: nothing changes.
    const QMap<QString, QByteArray> before = filesUnder(m_workspace->accountFolder());
    QString summary;
    QStringList firstRow;
    // Queues a preview handler that enters percent, records the summary and the first grid row,
    // then clicks answer. percent and answer are captured by value because the handler runs later,
    // after this lambda has returned; summary and firstRow are captured by reference so the test
    // can read them afterwards.
    auto preview = [&](int percent, QDialogButtonBox::StandardButton answer) {
        ui.handleDialog([&, percent, answer](QObject *object) {
            auto *dialog = qobject_cast<DlgPricePreview *>(object);
            if (!dialog)
                return 0;
            child<QDoubleSpinBox>(dialog, "sbNewAllBands")->setValue(percent);
            summary = child<QLabel>(dialog, "lblSummary")->text();
            auto *table = child<QTableWidget>(dialog, "previewTable");
            firstRow.clear();
            for (int column = 0; column < table->columnCount(); ++column)
                firstRow << table->item(0, column)->text();
            child<QDialogButtonBox>(dialog, "buttonBox")->button(answer)->click();
            return dialog->result();
        });
    };
    preview(10, QDialogButtonBox::Cancel);
    button->click();
    // Four prices across Band A's 100, 10 and 31 and Band B's 200; POA is not counted.
    QCOMPARE(summary, "4 prices in 2 tables will change."_s);
    // This preview writes both sides with two decimals, so 100 shows as 100.00 becoming 110.00.
    QCOMPARE(firstRow, QStringList({ "1000"_s, "100.00 \u2192 110.00"_s, "10.00 \u2192 11.00"_s }));
    QCOMPARE(filesUnder(m_workspace->accountFolder()), before);

    // Applied: the box takes the value, the setting is stored and the grid shows it.
    preview(10, QDialogButtonBox::Ok);
    button->click();
    QCOMPARE(child<QDoubleSpinBox>(&window, "sbAllBands")->value(), 10.0);
    // Applying stores the percentage with two decimals in the all_bands group of the settings
    // file.
    QCOMPARE(m_workspace->ini(settings, "all_bands/change"_s).toString(), "10.00"_s);
    // The grid shows 110, the band's 100 raised by the stored 10 %, while the band files keep
    // their original figures.
    QCOMPARE(child<QTableView>(&window, "priceTableView")->model()->index(0, 0).data().toDouble(), 110.0);
    // The band files themselves are untouched.
    QCOMPARE(m_workspace->read("Roller/Prices/Band B.csv"_s), QByteArray(",500\n1000,200\n"));

    // One band only: not offered.
    QFile::remove(m_workspace->products() + "Roller/Prices/Band B.csv"_s);
    // After removing Band B and reloading, only one band is left, so the button is hidden.
    window.reload();
    QVERIFY(button->isHidden());
}

ULVO_GUI_TEST_MAIN(TestPriceAdjusterDialog)
#include "tst_priceadjusterdialog.moc"
