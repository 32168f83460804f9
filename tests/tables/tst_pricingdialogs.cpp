/*
 * Tests the add-price-table and sections dialogs against a fresh temporary workspace per test:
 * init makes a TestWorkspace and its product folder, and cleanup drops it, so files and settings
 * never carry over between tests. fillAndAccept drives DlgAddPriceTable's widgets by object name
 * from an AddTable script and clicks OK. runAddTable registers it with ScriptedInteraction, so
 * Interaction::exec hands the dialog to that handler. Each test then checks the CSV file under
 * Prices, the setting.ini keys, the messages ScriptedInteraction collected, and how
 * PriceTableModel reads the written table back.
 */
#include "app/inifiles.h"
#include "app/interaction.h"
#include "pricing/dlgaddpricetable.h"
#include "pricing/dlgsections.h"
#include "pricing/newpricetable.h"
#include "scriptedinteraction.h"
#include "tables/pricetablemodel.h"
#include "testmain.h"
#include "testworkspace.h"
#include "windowtest.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableWidget>

#include <functional>
#include <memory>

namespace {
// Every dialog and every path in these tests is built on this product name; init creates its
// folder.
const QString kProduct = QStringLiteral("Roller");

using WindowTest::child;

// What a user does in the dialog; the handler then clicks OK.
struct AddTable
{
    QString name = QStringLiteral("Band A");
    int kind = 0; // 0 none, 1 trade, 2 retail
    bool squareMetre = false;
    double price = 0;
    int minimum = 0; // 0 none, 1 price, 2 size
    // Read only when squareMetre is set and minimum is 1.
    double minimumPrice = 0;
    // width and drop are typed only for a minimum size (minimum 2); 1000 matches the starting
    // width and the lowest drop that controlsFollowTheChoices checks.
    int width = 1000;
    int drop = 1000;
};

// Fills the dialog as the user would and clicks OK; returns the dialog's result.
int fillAndAccept(QObject *object, const AddTable &input)
{
    // Returns -1 for any other dialog, so a handler called with the wrong dialog shows up as a
    // wrong result instead of a crash on missing widgets.
    auto *dialog = qobject_cast<DlgAddPriceTable *>(object);
    if (!dialog)
        return -1;
    QLineEdit *name = child<QLineEdit>(dialog, "name_le");
    // Clearing first removes any starting text; keyClicks types through the field's validator, so
    // the name is filtered exactly as a user's typing would be.
    name->clear();
    QTest::keyClicks(name, input.name);
    // kind 0 clicks neither button and keeps whatever the dialog preselected, which is how
    // laterTablesKeepTheProductsPriceKind keeps the stored kind.
    if (input.kind == 1)
        child<QRadioButton>(dialog, "rbTrade")->click();
    else if (input.kind == 2)
        child<QRadioButton>(dialog, "rbRetail")->click();
    // The grid or square-metre choice is always clicked, so the square-metre controls are enabled
    // before their values are set below.
    child<QRadioButton>(dialog, input.squareMetre ? "rbSqm" : "rbGrid")->click();
    if (input.squareMetre) {
        child<QDoubleSpinBox>(dialog, "sbSqmPrice")->setValue(input.price);
        // The two minimum checkboxes exclude each other, as controlsFollowTheChoices shows, so at
        // most one is clicked.
        if (input.minimum == 1) {
            child<QCheckBox>(dialog, "chkMinPrice")->click();
            child<QDoubleSpinBox>(dialog, "sbMinPrice")->setValue(input.minimumPrice);
        } else if (input.minimum == 2) {
            child<QCheckBox>(dialog, "chkMinSize")->click();
            child<QSpinBox>(dialog, "sbMinWidth")->setValue(input.width);
            child<QSpinBox>(dialog, "sbMinDrop")->setValue(input.drop);
        }
    }
    // If OK refuses the input the dialog stays open and result() stays Rejected, which the refusal
    // tests rely on.
    child<QPushButton>(dialog, "ok_btn")->click();
    return dialog->result();
}
} // namespace

// Registers AddTable as a metatype so QTest data columns can carry it.
Q_DECLARE_METATYPE(AddTable)

class TestPricingDialogs : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestWorkspace> m_workspace;

    // Ends in a slash so a file name can be appended directly.
    QString pricesFolder() const { return m_workspace->productFolder() + kProduct + QStringLiteral("/Prices/"); }
    QString settingsFile() const { return pricesFolder() + QStringLiteral("setting.ini"); }

    // Runs the dialog the way the main window does, answering it with the input.
    int runAddTable(const AddTable &input, ScriptedInteraction &ui, QString *name = nullptr)
    {
        // The lambda captures input by value, so the handler does not depend on the caller's
        // object.
        ui.handleDialog([input](QObject *dialog) { return fillAndAccept(dialog, input); });
        DlgAddPriceTable dialog(kProduct);
        const int result = Interaction::exec(&dialog);
        // Read after exec, so this is the name the dialog settled on after trimming and
        // simplifying, not the typed text.
        if (name)
            *name = dialog.name();
        return result;
    }

private slots:
    void init()
    {
        m_workspace = std::make_unique<TestWorkspace>();
        QVERIFY(m_workspace->isValid());
        // Only the product folder is made; the Prices folder is left for the dialog to create when
        // it writes.
        QDir().mkpath(m_workspace->productFolder() + kProduct);
    }

    void cleanup() { m_workspace.reset(); }

    void newTableFiles_data()
    {
        QTest::addColumn<AddTable>("input");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("trade");

        AddTable grid;
        grid.kind = 1;
        // A grid table is written as an empty file, and the trade choice is recorded as true.
        QTest::newRow("grid, trade") << grid << QStringLiteral("Band A.csv") << QByteArray() << true;
        AddTable spaced = grid;
        // Ends are trimmed and inner runs of spaces collapse to one, so this name becomes "Band
        // Blue & Green".
        spaced.name = QStringLiteral("  Band   Blue  &  Green ");
        spaced.kind = 2;
        QTest::newRow("name with runs of spaces, retail")
            << spaced << QStringLiteral("Band Blue & Green.csv") << QByteArray() << false;
        AddTable size;
        size.kind = 1;
        size.squareMetre = true;
        size.price = 45.5;
        size.minimum = 2;
        size.width = 1000;
        size.drop = 1200;
        // A minimum of 1000 x 1200 mm at 45.5 per square metre costs 1.0 × 1.2 × 45.5 = 54.6,
        // written with two decimals as 54.60 under the heading 1000x1200.
        QTest::newRow("square metre, minimum size")
            << size << QStringLiteral("Band A.csv") << QByteArray(",Price/Sq metre,1000x1200\nPrice,45.5,54.60")
            << true;
        AddTable none = size;
        none.price = 40;
        none.minimum = 0;
        // Without a minimum the heading is still Min Price, with a value of 0.
        QTest::newRow("square metre, no minimum")
            << none << QStringLiteral("Band A.csv") << QByteArray(",Price/Sq metre,Min Price\nPrice,40,0") << true;
        AddTable price = none;
        price.kind = 2;
        price.price = 12.25;
        price.minimum = 1;
        price.minimumPrice = 30.1;
        // A minimum price is written as typed (30.1), not padded to two decimals like the
        // size-derived one.
        QTest::newRow("square metre, minimum price")
            << price << QStringLiteral("Band A.csv") << QByteArray(",Price/Sq metre,Min Price\nPrice,12.25,30.1")
            << false;
    }

    void newTableFiles()
    {
        QFETCH(AddTable, input);
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        QFETCH(bool, trade);
        ScriptedInteraction ui;
        QString name;
        QCOMPARE(runAddTable(input, ui, &name), int(QDialog::Accepted));
        // A successful add shows no message at all.
        QVERIFY(ui.messages().isEmpty());
        QCOMPARE(name + QStringLiteral(".csv"), fileName);
        QCOMPARE(m_workspace->readFile(pricesFolder() + fileName), content);
        QSettings settings(settingsFile(), IniFiles::format());
        QCOMPARE(settings.value(QStringLiteral("all_bands/trade")).toBool(), trade);
        // The sqm key exists only for square-metre tables, so its absence, not just a false value,
        // marks a grid product.
        QCOMPARE(settings.contains(QStringLiteral("sqm")), input.squareMetre);
        QCOMPARE(settings.value(QStringLiteral("sqm")).toBool(), input.squareMetre);
        // The new grid reads back as an empty price table; the square-metre one as a two-row table.
        PriceTableModel model(nullptr, kProduct);
        // An empty grid file makes loadFile warn and fail; ignoreMessage declares that exact
        // warning as expected, so it is not printed and a missing warning fails the test.
        if (content.isEmpty())
            QTest::ignoreMessage(
                QtWarningMsg, qPrintable(QStringLiteral("No data in file: ") + pricesFolder() + fileName));
        QCOMPARE(model.loadFile(pricesFolder() + fileName), !content.isEmpty());
        if (!content.isEmpty())
            QCOMPARE(model.rowHeadings(), QStringList { QStringLiteral("Price") });
    }

    void existingNameIsRefusedAndNothingIsWritten()
    {
        // An existing table and settings file; after the refusal both must still be byte for byte
        // the same.
        m_workspace->writeFile(pricesFolder() + QStringLiteral("Band A.csv"), QByteArray(",1000\n900,10\n"));
        m_workspace->writeFile(settingsFile(), QByteArray("[General]\nsqm=true\n"));
        ScriptedInteraction ui;
        DlgAddPriceTable dialog(kProduct);
        AddTable input;
        // Two spaces simplify to the existing "Band A", so the duplicate check compares the
        // simplified name.
        input.name = QStringLiteral("Band  A");
        // No handler is needed because OK is clicked directly; the warning still goes through
        // Interaction and is recorded by ui.
        QCOMPARE(fillAndAccept(&dialog, input), int(QDialog::Rejected));
        QCOMPARE(ui.messages().size(), 1);
        QCOMPARE(ui.lastMessage().kind, Interaction::Kind::Warning);
        QCOMPARE(ui.lastMessage().title, QStringLiteral("Error"));
        QCOMPARE(ui.lastMessage().text, QStringLiteral("This price table already exists"));
        QCOMPARE(m_workspace->readFile(pricesFolder() + QStringLiteral("Band A.csv")), QByteArray(",1000\n900,10\n"));
        QCOMPARE(m_workspace->readFile(settingsFile()), QByteArray("[General]\nsqm=true\n"));
        // The dialog stays open for another name.
        QCOMPARE(child<QLineEdit>(&dialog, "name_le")->text(), QStringLiteral("Band  A"));
    }

    void validatorKeepsUnsafeCharactersOut()
    {
        DlgAddPriceTable dialog(kProduct);
        QLineEdit *name = child<QLineEdit>(&dialog, "name_le");
        // Only letters, digits, spaces and the characters _ - & , get through, so path separators,
        // colons, wildcards, quotes and the rest are dropped as they are typed.
        QTest::keyClicks(name, QStringLiteral("../a/b:c*?\"<>|\\d_e-f&g,h 1"));
        QCOMPARE(name->text(), QStringLiteral("abcd_e-f&g,h 1"));
        // Letters of any language are letters.
        QString accented = QStringLiteral("Caf\u00E9 \u00C5");
        int position = 0;
        QCOMPARE(name->validator()->validate(accented, position), QValidator::Acceptable);
        name->clear();
        // 230 characters are typed but the field keeps at most 220.
        QTest::keyClicks(name, QString(230, QLatin1Char('x')));
        QCOMPARE(name->text().size(), 220);
    }

    void reservedNamesAreRefused()
    {
        ScriptedInteraction ui;
        DlgAddPriceTable dialog(kProduct);
        AddTable input;
        input.kind = 1;
        // "_info" passes the validator but is refused as a table name on OK, and no file is
        // written.
        input.name = QStringLiteral("_info");
        QCOMPARE(fillAndAccept(&dialog, input), int(QDialog::Rejected));
        QCOMPARE(ui.lastMessage().title, QStringLiteral("Error"));
        QVERIFY(!QFileInfo::exists(pricesFolder() + QStringLiteral("_info.csv")));
    }

    void controlsFollowTheChoices()
    {
        DlgAddPriceTable dialog(kProduct);
        auto *ok = child<QPushButton>(&dialog, "ok_btn");
        auto *sqm = child<QRadioButton>(&dialog, "rbSqm");
        auto *price = child<QDoubleSpinBox>(&dialog, "sbSqmPrice");
        auto *minPrice = child<QCheckBox>(&dialog, "chkMinPrice");
        auto *minSize = child<QCheckBox>(&dialog, "chkMinSize");
        QVERIFY(!child<QGroupBox>(&dialog, "priceKind_gb")->isHidden());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Add New Price Table"));
        // OK needs a name and, while the price kind is asked, a trade or retail choice.
        QVERIFY(!ok->isEnabled());
        QTest::keyClicks(child<QLineEdit>(&dialog, "name_le"), QStringLiteral("Band A"));
        QVERIFY(!ok->isEnabled());
        child<QRadioButton>(&dialog, "rbGrid")->click();
        QVERIFY(!ok->isEnabled()); // no trade or retail choice yet
        QVERIFY(!price->isEnabled());
        child<QRadioButton>(&dialog, "rbRetail")->click();
        QVERIFY(ok->isEnabled());
        // The square-metre label names the chosen kind and follows it when the choice changes.
        QCOMPARE(sqm->text(), QStringLiteral("Set a retail sq metre price of"));
        child<QRadioButton>(&dialog, "rbTrade")->click();
        QCOMPARE(sqm->text(), QStringLiteral("Set a trade sq metre price of"));
        sqm->click();
        QVERIFY(price->isEnabled());
        QVERIFY(!child<QDoubleSpinBox>(&dialog, "sbMinPrice")->isEnabled());
        minPrice->click();
        QVERIFY(child<QDoubleSpinBox>(&dialog, "sbMinPrice")->isEnabled());
        // Checking the size minimum unchecks the price minimum and disables its spin box.
        minSize->click();
        QVERIFY(!minPrice->isChecked());
        QVERIFY(!child<QDoubleSpinBox>(&dialog, "sbMinPrice")->isEnabled());
        QVERIFY(child<QSpinBox>(&dialog, "sbMinWidth")->isEnabled());
        QCOMPARE(child<QSpinBox>(&dialog, "sbMinWidth")->value(), 1000);
        QCOMPARE(child<QSpinBox>(&dialog, "sbMinDrop")->minimum(), 1000);
        QCOMPARE(price->maximum(), 9999.99);
        // A name of only spaces counts as empty once trimmed, so OK is disabled again.
        child<QLineEdit>(&dialog, "name_le")->setText(QStringLiteral("   "));
        QVERIFY(!ok->isEnabled());
    }

    void laterTablesKeepTheProductsPriceKind()
    {
        // The first table was square-metre, retail prices are not recorded (trade by default).
        m_workspace->writeFile(
            pricesFolder() + QStringLiteral("Band A.csv"), QByteArray(",Price/Sq metre,Min Price\nPrice,40,0"));
        // A square-metre table already exists and no kind is stored, so the dialog assumes trade.
        m_workspace->writeFile(settingsFile(), QByteArray("[General]\nsqm=true\n"));
        {
            DlgAddPriceTable dialog(kProduct);
            // With a table already present the kind question is hidden and the stored choices are
            // preselected.
            QVERIFY(child<QGroupBox>(&dialog, "priceKind_gb")->isHidden());
            QVERIFY(child<QRadioButton>(&dialog, "rbTrade")->isChecked());
            QVERIFY(child<QRadioButton>(&dialog, "rbSqm")->isChecked());
            QVERIFY(!dialog.isPriceKindAsked());
        }
        ScriptedInteraction ui;
        AddTable grid;
        grid.name = QStringLiteral("Band B");
        // The default input clicks neither kind and chooses grid, while the product keeps the kind
        // it already has.
        QCOMPARE(runAddTable(grid, ui), int(QDialog::Accepted));
        QSettings settings(settingsFile(), IniFiles::format());
        // A later table writes no kind or sqm keys to the product's settings.
        QVERIFY(!settings.contains(QStringLiteral("all_bands/trade")));
        QVERIFY(!settings.contains(QStringLiteral("sqm")));
        QVERIFY(QFileInfo::exists(pricesFolder() + QStringLiteral("Band B.csv")));
        // The dialog's size is saved in the application's own settings, not the product's file.
        QVERIFY(QSettings().contains(QStringLiteral("addptabledlg/size")));
    }

    void aSettingsFileWithoutTablesStillAsks()
    {
        // A stored kind without any table file still leads the dialog to ask, and to preselect
        // neither button.
        m_workspace->writeFile(settingsFile(), QByteArray("[all_bands]\ntrade=false\n"));
        DlgAddPriceTable dialog(kProduct);
        QVERIFY(dialog.isPriceKindAsked());
        QVERIFY(!child<QRadioButton>(&dialog, "rbTrade")->isChecked());
        QVERIFY(!child<QRadioButton>(&dialog, "rbRetail")->isChecked());
    }

    void squareMetreText()
    {
        NewPriceTable::SquareMetreTable table;
        table.price = 33.333;
        table.minimum = NewPriceTable::Minimum::Size;
        table.minimumWidth = 0;
        // A minimum width of 0 gives an area of 0 and so a minimum price of 0.00, while the price
        // per square metre keeps all three decimals.
        table.minimumDrop = 1500;
        QCOMPARE(NewPriceTable::squareMetreText(table), QStringLiteral(",Price/Sq metre,0x1500\nPrice,33.333,0.00"));
    }

    void sectionsDialogShowsAndStoresTheLimits()
    {
        ScriptedInteraction ui;
        auto model = std::make_unique<PriceTableModel>(nullptr, kProduct);
        // One cell, 1800 wide by 1500 drop, priced 100; the section changes are 0, 10 and 20 for
        // sections 1, 2 and 3.
        QVERIFY(model->parsePriceText(QStringLiteral(",1800\n1500,100"), QLatin1Char(',')));
        model->setSectionChanges({ 0, 10, 20 });
        // With the default limits (section 1 up to 2000 x 1600) the cell is in section 1, whose
        // change is 0, so it stays 100.
        QCOMPARE(model->data(model->index(0, 0)).toDouble(), 100.0);

        ui.handleDialog([](QObject *object) {
            auto *dialog = qobject_cast<DlgSections *>(object);
            auto *table = child<QTableWidget>(dialog, "sections_tw");
            // Distinct codes, -1 for the wrong dialog and -2 for wrong contents, show in the
            // failed comparison which check failed.
            if (!dialog || !table || dialog->windowTitle() != QStringLiteral("Edit sections"))
                return -1;
            const QStringList shown { table->item(0, 0)->text(), table->item(0, 1)->text(), table->item(1, 0)->text(),
                table->item(1, 1)->text() };
            if (shown
                    != QStringList { QStringLiteral("2000"), QStringLiteral("1600"), QStringLiteral("3500"),
                        QStringLiteral("2400") }
                || table->verticalHeaderItem(1)->text() != QStringLiteral("Section  2")
                || table->horizontalHeaderItem(0)->text() != QStringLiteral("Max width"))
                return -2;
            // Lowering section 1's width limit to 1500 pushes the 1800-wide cell out of section 1.
            table->item(0, 0)->setText(QStringLiteral("1500"));
            child<QPushButton>(dialog, "ok_btn")->click();
            return dialog->result();
        });
        DlgSections dialog(kProduct);
        QCOMPARE(Interaction::exec(&dialog), int(QDialog::Accepted));
        QSettings settings(settingsFile(), IniFiles::format());
        QCOMPARE(settings.value(QStringLiteral("section_1/maxWidth")).toString(), QStringLiteral("1500"));
        QCOMPARE(settings.value(QStringLiteral("section_2/maxDrop")).toString(), QStringLiteral("2400"));
        // The grid shown now prices the cell in section 2, without being reloaded.
        QCOMPARE(model->data(model->index(0, 0)).toDouble(), 110.0);

        // Cancel writes nothing.
        ui.handleDialog([](QObject *object) {
            auto *dialog = qobject_cast<DlgSections *>(object);
            // The cell is edited before Cancel, so the test shows the edit is thrown away.
            child<QTableWidget>(dialog, "sections_tw")->item(0, 0)->setText(QStringLiteral("9"));
            child<QPushButton>(dialog, "cancel_btn")->click();
            return dialog->result();
        });
        DlgSections again(kProduct);
        // A new dialog loads its limits from the settings, showing the 1500 stored above.
        QCOMPARE(again.findChild<QTableWidget *>()->item(0, 0)->text(), QStringLiteral("1500"));
        QCOMPARE(Interaction::exec(&again), int(QDialog::Rejected));
        QCOMPARE(QSettings(settingsFile(), IniFiles::format()).value(QStringLiteral("section_1/maxWidth")).toString(),
            QStringLiteral("1500"));
        QVERIFY(ui.messages().isEmpty());
    }
};

ULVO_GUI_TEST_MAIN(TestPricingDialogs)
#include "tst_pricingdialogs.moc"
