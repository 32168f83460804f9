// The settings work of the main window: first usage at start-up and on Ctrl+Alt+U, a new settings
// value on Ctrl+N, an account switch reloading the window, and an installation's updates merged at
// start-up with the example catalogue offered.
#include "app/inifiles.h"
#include "mainwindow/mainwindow.h"

#include "app/workspace.h"
#include "pricing/pricingrule.h"
#include "scriptedinteraction.h"
#include "settings/dlgfirstusage.h"
#include "settings/dlgnewsettingsvalue.h"
#include "settings/dlgsettings.h"
#include "settings/settingsfiles.h"
#include "testmain.h"
#include "testworkspace.h"
#include "windowtest.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QUndoStack>

using WindowTest::child;

namespace {
// Creates the parent folders first, so nested paths such as Second/Cfg/values.cfg can be written
// into a workspace that lacks them. In this void helper a failed QVERIFY returns from the helper
// only: the test is marked failed, but the caller goes on.
void write(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// Gives an empty array when the path cannot be opened, for example when it is a folder. A missing
// file therefore compares as empty rather than failing here.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// Each test function gets its own TestWorkspace from init(), which cleanup() destroys, so no test
// sees another's files or settings.
class TestSettingsWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestWorkspace> ws;

private slots:
    void init()
    {
        TestWorkspace::Options options;
        options.defaultCfg = true;
        ws = std::make_unique<TestWorkspace>(options);
        // An invalid workspace fails init, and Qt Test then skips that test function.
        QVERIFY(ws->isValid());
    }

    void cleanup() { ws.reset(); }

    void newUserIsAskedForTheAccount()
    {
        // The account is cleared both in the stored account.ini and in the running
        // Utils::Workspace, so the new window starts as for a new user.
        QSettings(ws->accountFolder() + "account.ini"_s, IniFiles::format()).remove("account"_s);
        Utils::Workspace::setAccount(QString());
        ScriptedInteraction ui;
        ui.handleDialog([](QObject *dialog) {
            auto *first = qobject_cast<DlgFirstUsage *>(dialog);
            // The account is typed in mixed case; the checks below expect it lowercased, both as
            // the stored account and in the window title.
            child<QLineEdit>(first, "accountLE")->setText("Shop@Example.com"_s);
            child<QLineEdit>(first, "businessEmailLE")->setText("orders@example.com"_s);
            child<QLineEdit>(first, "businessNameLE")->setText("Shop"_s);
            first->onOKClicked();
            // Returns the dialog's own result after onOKClicked, so whatever that method decided
            // is passed back unchanged.
            return first->result();
        });
        int shownTab = -1;
        // Records which tab the settings dialog opened on, then rejects it, so the test can check
        // the dialog follows first usage on the Account tab.
        ui.handleDialog([&shownTab](QObject *dialog) {
            shownTab = qobject_cast<DlgSettings *>(dialog)->tabs()->currentIndex();
            return int(QDialog::Rejected);
        });
        MainWindow window;
        // QTRY_COMPARE spins the event loop until both dialogs have appeared, up to its timeout,
        // because they are not shown within the constructor's synchronous checks.
        QTRY_COMPARE(ui.dialogClasses(), QStringList({ "DlgFirstUsage"_s, "DlgSettings"_s }));
        QCOMPARE(shownTab, int(DlgSettings::AccountTab));
        QCOMPARE(Utils::Workspace::account(), "shop@example.com"_s);
        QVERIFY(window.windowTitle().endsWith("(shop@example.com)"_s));
    }

    void newUserWhoDeclinesIsAskedOnce()
    {
        QSettings(ws->accountFolder() + "account.ini"_s, IniFiles::format()).remove("account"_s);
        Utils::Workspace::setAccount(QString());
        ScriptedInteraction ui;
        MainWindow window;
        // No handlers are registered here, so both start-up dialogs are declined. The single
        // message that follows carries the application's title.
        QTRY_COMPARE(ui.dialogClasses(), QStringList({ "DlgFirstUsage"_s, "DlgSettings"_s }));
        QCOMPARE(ui.messages().size(), 1);
        QCOMPARE(ui.lastMessage().title, "Ulvo"_s);
        // Opened later from the menu, the Account tab asks again.
        ui.handleDialog([](QObject *dialog) {
            qobject_cast<DlgSettings *>(dialog)->tabs()->setCurrentIndex(DlgSettings::AccountTab);
            return int(QDialog::Rejected);
        });
        window.findChild<QAction *>("actionSettings"_s)->trigger();
        // mid(2) skips the two start-up dialogs. Opening settings and choosing the Account tab
        // must bring DlgFirstUsage up again.
        QCOMPARE(ui.dialogClasses().mid(2), QStringList({ "DlgSettings"_s, "DlgFirstUsage"_s }));
    }

    void shortcuts()
    {
        ScriptedInteraction ui;
        auto window = WindowTest::openWindow<MainWindow>();
        // Lets events queued by the window's start run before any keys are sent.
        QTest::qWait(10);
        ui.handleDialog([](QObject *dialog) {
            auto *value = qobject_cast<DlgNewSettingsValue *>(dialog);
            child<QLineEdit>(value, "key_le")->setText("newthing_i"_s);
            child<QLineEdit>(value, "desc_le")->setText("A new thing"_s);
            child<QLineEdit>(value, "value_le")->setText("3"_s);
            child<QDialogButtonBox>(value, "buttonBox")->button(QDialogButtonBox::Ok)->click();
            return value->result();
        });
        QTest::keyClick(window.get(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(ui.dialogClasses(), QStringList { "DlgNewSettingsValue"_s });
        // Reads the rows back from the Cfg folder on disk, so the test proves the value was
        // written, not only shown.
        const QList<SettingsFiles::ValueRow> rows = SettingsFiles::readValueRows(ws->cfgFolder());
        const auto added = std::find_if(
            rows.cbegin(), rows.cend(), [](const SettingsFiles::ValueRow &row) { return row.key == "newthing_i"_s; });
        QVERIFY(added != rows.cend());
        QCOMPARE(added->description, "A new thing"_s);
        QCOMPARE(added->value, "3"_s);

        // Rejects whatever dialog comes next; only the dialog's class matters for Ctrl+Alt+U.
        ui.handleDialog([](QObject *) { return int(QDialog::Rejected); });
        QTest::keyClick(window.get(), Qt::Key_U, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(ui.dialogClasses().last(), "DlgFirstUsage"_s);
        // Ctrl+Y stays with redo.
        const int dialogs = ui.dialogClasses().size();
        QTest::keyClick(window.get(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(ui.dialogClasses().size(), dialogs);
        QCOMPARE(window->findChild<QAction *>("actionRedo"_s)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Y));
    }

    void switchingAccountReloadsTheWindow()
    {
        // The second account lives in its own folder, with its own Cfg values, an account.ini
        // naming it, and a products folder holding one product, Shutters.
        const QString second = ws->rootFolder() + "/Second"_s;
        write(second + "/Cfg/values.cfg"_s, "[General]\nvr_d=5\n");
        QDir().mkpath(second + "/Products/Shutters/Prices"_s);
        {
            QSettings ini(second + "/account.ini"_s, IniFiles::format());
            ini.setValue("account"_s, "second@example.com"_s);
            ini.setValue("productFolder"_s, second + "/Products/"_s);
        }
        Utils::Workspace::appSettings().setValue("multiAccount"_s, 2);
        ScriptedInteraction ui;
        auto window = WindowTest::openWindow<MainWindow>();
        // Guards the later check: the rate must not already be 5, so seeing 5.0 after the switch
        // proves the second account's settings were loaded.
        QVERIFY(!qFuzzyCompare(Pricing::vatRate(), 5.0));
        // Inside the open settings dialog, chooses "Second" and queues Yes before clicking,
        // because the confirmation question is asked during the click.
        ui.handleDialog([&ui](QObject *dialog) {
            auto *settings = qobject_cast<DlgSettings *>(dialog);
            settings->tabs()->setCurrentIndex(DlgSettings::MultipleAccountsTab);
            child<QComboBox>(settings, "cbBusiness")->setCurrentText("Second"_s);
            ui.answer(Interaction::Yes);
            QTest::mouseClick(child<QPushButton>(settings, "switchaccnt_btn"), Qt::LeftButton);
            return int(QDialog::Rejected);
        });
        window->findChild<QAction *>("actionSettings"_s)->trigger();
        QVERIFY(window->windowTitle().contains("Second (second@example.com)"_s));
        QCOMPARE(Pricing::vatRate(), 5.0);
        // Shutters is the only product folder of the second account, so it must be the one
        // selected after the reload.
        QCOMPARE(child<QComboBox>(window.get(), "cbProducts")->currentText(), "Shutters"_s);
    }

    // After an account switch nothing of the old account can be edited or saved: the grid shows
    // the new account's catalogue (here none), the undo history is gone, and Ctrl+S leaves the
    // old account's files alone.
    void switchingAccountDropsTheOldCatalogue()
    {
        // One heading row of widths 1000 and 1200, and one drop 1000 with two prices.
        const QByteArray band = ",1000,1200\n1000,100.00,120.00\n";
        write(ws->productFolder() + "Roller/Prices/Band A.csv"_s, band);
        const QString second = ws->rootFolder() + "/Second"_s;
        write(second + "/Cfg/values.cfg"_s, "[General]\nvr_d=5\n");
        QDir().mkpath(second + "/Products"_s);
        {
            QSettings ini(second + "/account.ini"_s, IniFiles::format());
            ini.setValue("account"_s, "second@example.com"_s);
            ini.setValue("productFolder"_s, second + "/Products/"_s);
        }
        Utils::Workspace::appSettings().setValue("multiAccount"_s, 2);
        ScriptedInteraction ui;
        auto window = WindowTest::openWindow<MainWindow>();
        auto *grid = child<QTableView>(window.get(), "priceTableView");
        WindowTest::typeIntoCell(grid, 0, 0, "150"_s);
        // The file differs right after typing, so a grid edit is written at once and also recorded
        // on the undo stack.
        const QByteArray edited = readFile(ws->productFolder() + "Roller/Prices/Band A.csv"_s);
        QVERIFY(edited != band);
        QVERIFY(window->undoStack()->count() > 0);

        ui.handleDialog([&ui](QObject *dialog) {
            auto *settings = qobject_cast<DlgSettings *>(dialog);
            settings->tabs()->setCurrentIndex(DlgSettings::MultipleAccountsTab);
            child<QComboBox>(settings, "cbBusiness")->setCurrentText("Second"_s);
            ui.answer(Interaction::Yes);
            QTest::mouseClick(child<QPushButton>(settings, "switchaccnt_btn"), Qt::LeftButton);
            return int(QDialog::Rejected);
        });
        window->findChild<QAction *>("actionSettings"_s)->trigger();
        QVERIFY(window->windowTitle().contains("Second (second@example.com)"_s));
        QCOMPARE(child<QComboBox>(window.get(), "cbProducts")->count(), 0);
        // The grid may have no model at all or an empty one; both mean no old rows are shown.
        QVERIFY(!grid->model() || grid->model()->rowCount() == 0);
        QCOMPARE(window->undoStack()->count(), 0);
        // If old rows were still shown, an edit is made here, so the Ctrl+S check at the end would
        // catch it reaching the old files.
        if (grid->model() && grid->model()->rowCount() > 0)
            WindowTest::typeIntoCell(grid, 0, 1, "999"_s);
        QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
        // The old account's file must still hold exactly what the first edit wrote.
        QCOMPARE(readFile(ws->productFolder() + "Roller/Prices/Band A.csv"_s), edited);
    }

    // Edits that cannot be written stop the switch: they belong to the account shown, and the
    // user is told why the account stays.
    void unsavedEditsStopTheSwitch()
    {
        // A supplier table with one range row. Column 1 is the colour that is edited below.
        write(ws->productFolder() + "Roller/Ranges/Supplier.csv"_s,
            "Range,Colour,Band,Max Width,Min Width,Max Drop\nR1,C1,Band A,3000,400,3000\n");
        const QString second = ws->rootFolder() + "/Second"_s;
        // The second account has empty Cfg and Products folders; the test only needs the switch to
        // be offered.
        QDir().mkpath(second + "/Cfg"_s);
        QDir().mkpath(second + "/Products"_s);
        {
            QSettings ini(second + "/account.ini"_s, IniFiles::format());
            ini.setValue("account"_s, "second@example.com"_s);
            ini.setValue("productFolder"_s, second + "/Products/"_s);
        }
        Utils::Workspace::appSettings().setValue("multiAccount"_s, 2);
        ScriptedInteraction ui;
        auto window = WindowTest::openWindow<MainWindow>();
        // Tab 1 of the top tab widget shows the supplier table.
        child<QTabWidget>(window.get(), "tabWidget_top")->setCurrentIndex(1);
        WindowTest::typeIntoCell(child<QTableView>(window.get(), "tblSupplier"), 0, 1, "Ivory"_s);
        const QString file = ws->productFolder() + "Roller/Ranges/Supplier.csv"_s;
        QVERIFY(QFile::remove(file));
        // Replacing the file with a folder of the same name makes the pending edit unwritable,
        // which is what blocks the switch.
        QVERIFY(QDir().mkpath(file)); // a folder where the file was: it cannot be written

        ui.handleDialog([&ui](QObject *dialog) {
            auto *settings = qobject_cast<DlgSettings *>(dialog);
            settings->tabs()->setCurrentIndex(DlgSettings::MultipleAccountsTab);
            child<QComboBox>(settings, "cbBusiness")->setCurrentText("Second"_s);
            ui.answer(Interaction::Yes);
            QTest::mouseClick(child<QPushButton>(settings, "switchaccnt_btn"), Qt::LeftButton);
            return int(QDialog::Rejected);
        });
        window->findChild<QAction *>("actionSettings"_s)->trigger();
        // accountFolder ends with a slash, so section(-2, -2) takes the folder name. For example,
        // "/tmp/ws/Main/" gives "Main"; the account must still be that one.
        QCOMPARE(Utils::Workspace::accountName(), ws->accountFolder().section(QLatin1Char('/'), -2, -2));
        QVERIFY(!window->windowTitle().contains("second@example.com"_s));
        QVERIFY(ui.lastMessage().text.contains("not switched"_s));
        QCOMPARE(child<QTableView>(window.get(), "tblSupplier")->model()->index(0, 1).data().toString(), "Ivory"_s);
        // Removing the folder lets closing the window write the kept edit. Ivory then reaches the
        // file, showing the edit survived the refused switch.
        QVERIFY(QDir(file).removeRecursively());
        QVERIFY(window->close());
        QVERIFY(readFile(file).contains("Ivory"));
    }

    void installationUpdatesAtStart()
    {
        // The default Cfg folder of a new installation holds update files.
        const QString defaultCfg
            = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/UlvoData/Cfg"_s;
        write(defaultCfg + "/values.cfg.u"_s, "[General]\nleadtime_i=99\nfresh_s=new\n");
        // Without a products folder there is no catalogue, which is what makes the start offer the
        // example catalogue.
        QDir(ws->productFolder()).removeRecursively();
        ScriptedInteraction ui;
        ui.answer(Interaction::No);
        MainWindow window;
        QTRY_VERIFY(!ui.messages().isEmpty());
        QCOMPARE(ui.lastMessage().title, "Ulvo Setup: First Usage"_s);
        QVERIFY(ui.lastMessage().text.startsWith("Download an example catalogue of products and prices?."_s));
        // The merge adds keys the account lacks (fresh_s) but keeps the account's own leadtime_i
        // value of 14 over the update's 99.
        QCOMPARE(SettingsFiles::readValue(ws->cfgFolder(), "fresh_s"_s), "new"_s);
        QCOMPARE(SettingsFiles::readValue(ws->cfgFolder(), "leadtime_i"_s), "14"_s);
        // Once merged, the update file must not be left in the account's Cfg folder.
        QVERIFY(QFileInfo::exists(ws->cfgFolder() + "values.cfg.u"_s) == false);
        // The application-data folder is shared by every test, so the update file is removed to
        // keep it from affecting the others.
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    }

    // A new user without a catalogue who says Yes to the example catalogue is not asked again
    // before it downloads.
    void exampleCatalogueIsAskedForOnce()
    {
        const QString defaultCfg
            = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/UlvoData/Cfg"_s;
        write(defaultCfg + "/values.cfg.u"_s, "[General]\nfresh_s=new\n");
        QDir(ws->productFolder()).removeRecursively();
        ScriptedInteraction ui;
        ui.answer(Interaction::Yes);
        MainWindow window;
        QTRY_VERIFY(!ui.messages().isEmpty());
        QVERIFY(ui.messages().constFirst().text.startsWith("Download an example catalogue of products and prices?."_s));
        // The download itself (no cloud here) fails, and says so: no second question.
        QTRY_VERIFY(ui.messages().size() > 1);
        for (int i = 1; i < ui.messages().size(); ++i)
            QVERIFY2(ui.messages().at(i).kind != Interaction::Kind::Question, qPrintable(ui.messages().at(i).text));
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    }
};

ULVO_GUI_TEST_MAIN(TestSettingsWindow)
#include "tst_settingswindow.moc"
