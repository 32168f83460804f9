// Drives the settings dialog, the first-usage dialog and the account dialog as a user does.
#include "app/inifiles.h"
#include "settings/dlgfirstusage.h"
#include "settings/dlgmultiaccount.h"
#include "settings/dlgsettings.h"

#include "app/workspace.h"
#include "scriptedinteraction.h"
#include "settings/settingsfiles.h"
#include "testmain.h"
#include "testworkspace.h"
#include "widgets/inputdialogs.h"
#include "windowtest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>

using WindowTest::child;
using WindowTest::typeIntoCell;

namespace {
// Builds a fresh QSettings on each call, so the value is read from the file as it stands now. A
// missing key gives an empty string.
QString iniValue(const QString &path, const QString &key)
{
    return QSettings(path, IniFiles::format()).value(key).toString();
}

// Matches the key stored in the column-1 item under Qt::UserRole + 1, not the visible text, which
// can repeat. Returns -1 when the key is absent. Every row must have an item in column 1. The
// tests look the row up again after each edit instead of keeping an index.
int rowOfKey(QTableWidget *table, const QString &key)
{
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, 1)->data(Qt::UserRole + 1).toString() == key)
            return row;
    }
    return -1;
}

// A check box takes clicks on its box and text only, not on the rest of its row.
void clickCheckBox(QCheckBox *box)
{
    // x = 6 lands on the indicator at the left, and height / 2 centres the click vertically.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// Double clicks a cell as a user does: the first click selects it, the second opens it.
void doubleClickCell(QTableWidget *table, QTableWidgetItem *item)
{
    // visualItemRect gives viewport coordinates, so the clicks are sent to the viewport rather
    // than to the table.
    const QPoint centre = table->visualItemRect(item).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, centre);
}

// A QVERIFY in a helper marks the test as failed but returns only from the helper, so the caller
// goes on.
void write(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// Makes a file refuse to be replaced. Permissions do not stop the super-user, so the immutable
// attribute is tried as well where the file system has one. False when neither works here.
bool blockFile(const QString &file)
{
    // Leaves the file readable by its owner only.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadUser);
    QFile probe(file);
    // If the file already cannot be opened for writing, permissions alone are enough.
    if (!probe.open(QIODevice::ReadWrite | QIODevice::Append))
        return true;
    probe.close();
    // The exit code is ignored. Whether the attribute took effect is judged by opening the file
    // again.
    QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("+i"), file });
    // False when the file is still writable, which makes the caller skip the test.
    return !probe.open(QIODevice::ReadWrite | QIODevice::Append);
}

void unblockFile(const QString &file)
{
    // The immutable attribute is cleared first, because while it is set the permissions cannot be
    // changed back.
    QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("-i"), file });
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Adds a second account folder beside the test's own.
void addAccount(const TestWorkspace &ws, const QString &name, const QString &account, const QByteArray &values)
{
    // rootFolder() has no trailing separator, so one is added. productFolder below is stored with
    // a trailing '/'.
    const QString folder = ws.rootFolder() + QLatin1Char('/') + name;
    write(folder + "/Cfg/values.cfg"_s, values);
    QDir().mkpath(folder + "/Products"_s);
    QSettings ini(folder + "/account.ini"_s, IniFiles::format());
    ini.setValue("account"_s, account);
    ini.setValue("productFolder"_s, folder + "/Products/"_s);
}
} // namespace

// Each test gets a TestWorkspace with default settings files. m_blocked names a file made
// read-only, so cleanup() can restore it even when the test fails or skips midway.
class TestSettingsDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestWorkspace> ws;

    std::unique_ptr<DlgSettings> openDialog(int tab = 0)
    {
        auto dialog = std::make_unique<DlgSettings>(tab);
        // The web check of order e-mails is covered on its own; here every address passes.
        dialog->setEmailCheck([this](const QString &address) {
            m_checked << address;
            return true;
        });
        dialog->show();
        // qFail records the failure, but the dialog is still returned to the caller.
        if (!QTest::qWaitForWindowExposed(dialog.get()))
            QTest::qFail("dialog not shown", __FILE__, __LINE__);
        // Key clicks are delivered to the active window, so the dialog must be made active.
        QApplication::setActiveWindow(dialog.get());
        return dialog;
    }

    void screenshot(QWidget *widget, const QString &name)
    {
        // Screenshots are saved only when ULVO_SCREENSHOT_DIR is set. Otherwise the call does
        // nothing.
        const QString folder = qEnvironmentVariable("ULVO_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    QStringList m_checked;
    QString m_blocked;

private slots:
    void init()
    {
        TestWorkspace::Options options;
        options.defaultCfg = true;
        ws = std::make_unique<TestWorkspace>(options);
        QVERIFY(ws->isValid());
        // The members outlive each slot, so the recorded addresses are cleared for every test.
        m_checked.clear();
    }

    void cleanup()
    {
        // The file is unblocked before the workspace is destroyed, so a read-only or immutable
        // file does not stop its folder from being removed.
        if (!m_blocked.isEmpty())
            unblockFile(m_blocked);
        m_blocked.clear();
        ws.reset();
    }

    void firstUsageChecksAndWrites()
    {
        ScriptedInteraction ui;
        // With the account removed from account.ini and from the workspace, the dialog treats the
        // run as a first use.
        QSettings(ws->accountFolder() + "account.ini"_s, IniFiles::format()).remove("account"_s);
        Utils::Workspace::setAccount(QString());
        write(ws->cfgFolder() + "quote.m"_s, "<p>Ro Rovevi Div</p><p>ro rovevi div</p>");
        DlgFirstUsage dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QApplication::setActiveWindow(&dialog);
        auto *ok = child<QPushButton>(&dialog, "ok_btn");
        auto *account = child<QLineEdit>(&dialog, "accountLE");
        auto *businessEmail = child<QLineEdit>(&dialog, "businessEmailLE");
        auto *businessName = child<QLineEdit>(&dialog, "businessNameLE");
        QCOMPARE(child<QLabel>(&dialog, "title_lbl")->text(),
            "Before you get started using Ulvo please enter the following:"_s);

        screenshot(&dialog, "first-usage"_s);
        QTest::keyClicks(account, "  Shop@Example.COM "_s);
        QTest::mouseClick(ok, Qt::LeftButton);
        // The business email is still empty, so OK is refused and focus moves to that field.
        QCOMPARE(ui.lastMessage().text, "You must enter a valid business email"_s);
        QVERIFY(businessEmail->hasFocus());

        QTest::keyClicks(businessEmail, "Orders@Example.com"_s);
        // A name made only of blanks counts as empty.
        QTest::keyClicks(businessName, "   "_s);
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(ui.lastMessage().text, "You must enter a  business name"_s);
        QCOMPARE(ui.lastMessage().title, "Ulvo"_s);
        QVERIFY(businessName->hasFocus());
        QVERIFY(dialog.isVisible());
        // Nothing is stored until every field passes, so the account is still empty.
        QVERIFY(Utils::Workspace::account().isEmpty());

        // The double blank inside the name is collapsed to one, giving "Blind Works".
        QTest::keyClicks(businessName, "Blind  Works"_s);
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(Utils::Workspace::account(), "shop@example.com"_s);
        // An accepted dialog writes account.ini, values.cfg, quote.ini and quote.m.
        QCOMPARE(iniValue(ws->accountFolder() + "account.ini"_s, "account"_s), "shop@example.com"_s);
        QCOMPARE(iniValue(ws->accountFolder() + "account.ini"_s, "busem_s"_s), "orders@example.com"_s);
        QCOMPARE(iniValue(ws->cfgFolder() + "values.cfg"_s, "busem_s"_s), "orders@example.com"_s);
        QCOMPARE(iniValue(ws->cfgFolder() + "values.cfg"_s, "bus_s"_s), "Blind Works"_s);
        QCOMPARE(iniValue(ws->cfgFolder() + "quote.ini"_s, "BusinessName"_s), "Blind Works"_s);
        QVERIFY(iniValue(ws->cfgFolder() + "quote.ini"_s, "PaymentInfo"_s)
                    .startsWith("Please pay by bank transfer to Blind Works<br>"_s));
        QCOMPARE(ws->readFile(ws->cfgFolder() + "quote.m"_s), QByteArray("<p>Blind Works</p><p>ro rovevi div</p>"));

        // Opened again with an account: the heading says who changes it.
        DlgFirstUsage again;
        // A second dialog, opened once an account exists, shows the other heading and the stored
        // business name.
        QCOMPARE(
            child<QLabel>(&again, "title_lbl")->text(), "Please contact Ulvo support to change your account email."_s);
        QCOMPARE(child<QLineEdit>(&again, "businessNameLE")->text(), "Blind Works"_s);
    }

    void typedValues()
    {
        ScriptedInteraction ui;
        auto dialog = openDialog();
        auto *table = child<QTableWidget>(dialog.get(), "valuesTable");
        const QString values = ws->cfgFolder() + "values.cfg"_s;

        int row = rowOfKey(table, "leadtime_i"_s);
        QVERIFY(row >= 0);
        // leadtime_i takes whole numbers, so 12.5 is refused with an error. The cell goes back to
        // the stored 14, the file is left unchanged and settingsChanged() stays false.
        typeIntoCell(table, row, 1, "12.5"_s);
        QCOMPARE(ui.lastMessage().title, "Error"_s);
        QCOMPARE(ui.lastMessage().text,
            "Usual number of days from order to fitting"
            "value must be a whole number with no decimal places e.g. 999"_s);
        row = rowOfKey(table, "leadtime_i"_s);
        QCOMPARE(table->item(row, 1)->text(), "14"_s);
        QCOMPARE(iniValue(values, "leadtime_i"_s), "14"_s);
        QVERIFY(!dialog->settingsChanged());

        // A valid value is written straight to values.cfg and marks the settings as changed.
        typeIntoCell(table, row, 1, "12"_s);
        QCOMPARE(iniValue(values, "leadtime_i"_s), "12"_s);
        QVERIFY(dialog->settingsChanged());

        row = rowOfKey(table, "photos_b"_s);
        ui.clear();
        // Typing "true" gives exactly one message, and the value is stored as "Yes". "NO" is then
        // stored as typed.
        typeIntoCell(table, row, 1, "true"_s);
        QCOMPARE(ui.messages().size(), 1);
        QCOMPARE(iniValue(values, "photos_b"_s), "Yes"_s);
        row = rowOfKey(table, "photos_b"_s);
        typeIntoCell(table, row, 1, "NO"_s);
        QCOMPARE(iniValue(values, "photos_b"_s), "NO"_s);

        // The order e-mail typed in the table goes to the account page and account.ini too.
        row = rowOfKey(table, "busem_s"_s);
        // An order e-mail typed in the table goes through the check callback once and is copied to
        // the account page and to account.ini.
        typeIntoCell(table, row, 1, "orders@shop.co.uk"_s);
        QCOMPARE(m_checked, QStringList { "orders@shop.co.uk"_s });
        QCOMPARE(child<QLineEdit>(dialog.get(), "businessEmailLE")->text(), "orders@shop.co.uk"_s);
        QCOMPARE(iniValue(ws->accountFolder() + "account.ini"_s, "busem_s"_s), "orders@shop.co.uk"_s);
        QCOMPARE(iniValue(values, "busem_s"_s), "orders@shop.co.uk"_s);
    }

    void listEditor()
    {
        ScriptedInteraction ui;
        // The list is stored comma-separated, with a blank after "b".
        SettingsFiles::storeValue(ws->cfgFolder(), "fixings_sl"_s, "a,b ,c"_s);
        auto dialog = openDialog();
        auto *table = child<QTableWidget>(dialog.get(), "valuesTable");
        const int row = rowOfKey(table, "fixings_sl"_s);
        QCOMPARE(table->item(row, 1)->text(), "a,b ,c"_s);

        QString shown;
        // Accepted unchanged: the blank after b is trimmed all the same.
        ui.handleDialog([&shown](QObject *object) {
            auto *editor = qobject_cast<GetInputMultiLine *>(object);
            shown = editor->textEdit()->toPlainText();
            return int(QDialog::Accepted);
        });
        doubleClickCell(table, table->item(row, 1));
        // The editor shows one item per line, untrimmed. Accepting it unchanged still stores
        // "a,b,c".
        QCOMPARE(shown, "a\nb \nc"_s);
        QCOMPARE(ui.dialogClasses(), QStringList { "GetInputMultiLine"_s });
        QCOMPARE(SettingsFiles::readValue(ws->cfgFolder(), "fixings_sl"_s), "a,b,c"_s);

        // An empty line stays an empty item.
        ui.handleDialog([](QObject *object) {
            qobject_cast<GetInputMultiLine *>(object)->textEdit()->setPlainText("Top\n\n Face "_s);
            return int(QDialog::Accepted);
        });
        const int again = rowOfKey(table, "fixings_sl"_s);
        doubleClickCell(table, table->item(again, 1));
        // " Face " is trimmed to "Face", and the blank line stays as an empty item between two
        // commas.
        QCOMPARE(SettingsFiles::readValue(ws->cfgFolder(), "fixings_sl"_s), "Top,,Face"_s);
        QCOMPARE(table->item(rowOfKey(table, "fixings_sl"_s), 1)->text(), "Top,,Face"_s);

        // Cancelled: nothing changes.
        ui.handleDialog([](QObject *object) {
            qobject_cast<GetInputMultiLine *>(object)->textEdit()->setPlainText("x"_s);
            return int(QDialog::Rejected);
        });
        doubleClickCell(table, table->item(rowOfKey(table, "fixings_sl"_s), 1));
        // A rejected editor leaves both the file and the cell as they were.
        QCOMPARE(SettingsFiles::readValue(ws->cfgFolder(), "fixings_sl"_s), "Top,,Face"_s);
    }

    void sharedDescriptionsKeepTheirKeys()
    {
        ScriptedInteraction ui;
        // The first, percent-encoded key has no description. It gets no row, so the table has two
        // rows.
        write(ws->cfgFolder() + "values.cfg"_s, "[General]\n%23secret=1\nfirst_s=one\nsecond_s=two\n");
        write(ws->cfgFolder() + "valuesDesc.ini"_s, "[General]\nfirst_s=Same words\nsecond_s=Same words\n");
        auto dialog = openDialog();
        auto *table = child<QTableWidget>(dialog.get(), "valuesTable");
        QCOMPARE(table->rowCount(), 2);
        // The two keys share one description. Editing the first must change only the first key.
        typeIntoCell(table, rowOfKey(table, "first_s"_s), 1, "uno"_s);
        QCOMPARE(SettingsFiles::readValue(ws->cfgFolder(), "first_s"_s), "uno"_s);
        QCOMPARE(SettingsFiles::readValue(ws->cfgFolder(), "second_s"_s), "two"_s);
    }

    void unreadableValuesFile()
    {
        ScriptedInteraction ui;
        // The length is given explicitly because the literal holds NUL bytes, which would
        // otherwise end the QByteArray at the first one.
        const QByteArray garbage("PK\x03\x04\x00\x00not settings", 18);
        write(ws->cfgFolder() + "values.cfg"_s, garbage);
        auto dialog = openDialog();
        // A file that cannot be read as settings gives an empty table instead of an error on
        // opening.
        QCOMPARE(child<QTableWidget>(dialog.get(), "valuesTable")->rowCount(), 0);
        dialog->tabs()->setCurrentIndex(DlgSettings::LocalTab);
        clickCheckBox(child<QCheckBox>(dialog.get(), "ulvoTrack_chk"));
        // The write is refused and said; the file stays.
        QVERIFY(ui.lastMessage().text.contains("not a settings file"_s));
        QVERIFY(!child<QCheckBox>(dialog.get(), "ulvoTrack_chk")->isChecked());
        // The refused write leaves the file byte for byte as it was.
        QCOMPARE(ws->readFile(ws->cfgFolder() + "values.cfg"_s), garbage);
    }

    // A value the file refuses is said, the dialog shows what is stored, and nothing refused
    // reaches the file later.
    void refusedWritesShowWhatIsStored()
    {
        ScriptedInteraction ui;
        auto dialog = openDialog();
        auto *table = child<QTableWidget>(dialog.get(), "valuesTable");
        const QString values = ws->cfgFolder() + "values.cfg"_s;
        const QByteArray before = ws->readFile(values);
        // m_blocked is set before blockFile, so cleanup() undoes the block even when the test
        // skips.
        m_blocked = values;
        if (!blockFile(values))
            QSKIP("no way to make a file read-only here");
        typeIntoCell(table, rowOfKey(table, "leadtime_i"_s), 1, "7"_s);
        QVERIFY2(ui.lastMessage().text.startsWith("Failed to write file: "_s), qPrintable(ui.lastMessage().text));
        // The refused value is not kept. The cell shows the stored 14 and the settings are not
        // marked as changed.
        QCOMPARE(table->item(rowOfKey(table, "leadtime_i"_s), 1)->text(), "14"_s);
        QCOMPARE(ws->readFile(values), before);
        QVERIFY(!dialog->settingsChanged());

        unblockFile(values);
        typeIntoCell(table, rowOfKey(table, "photos_b"_s), 1, "No"_s);
        QCOMPARE(iniValue(values, "photos_b"_s), "No"_s);
        // Once the file is writable again, the next edit is stored, and the refused 7 never
        // reaches the file.
        QCOMPARE(iniValue(values, "leadtime_i"_s), "14"_s);

        // The tracking copy is a value with its description: both are written or neither.
        const QString descriptions = ws->cfgFolder() + "valuesDesc.ini"_s;
        m_blocked = descriptions;
        QVERIFY(blockFile(descriptions));
        dialog->tabs()->setCurrentIndex(DlgSettings::LocalTab);
        auto *track = child<QCheckBox>(dialog.get(), "ulvoTrack_chk");
        QVERIFY(!track->isChecked());
        ui.clear();
        clickCheckBox(track);
        QCOMPARE(ui.messages().size(), 1);
        QVERIFY(!track->isChecked());
        QCOMPARE(iniValue(values, "saveins3_b"_s), "No"_s);
    }

    void accountAndLocalTabs()
    {
        ScriptedInteraction ui;
        auto dialog = openDialog(DlgSettings::AccountTab);
        QCOMPARE(dialog->windowTitle(), "Application Settings"_s);
        // The account on the account page is shown read-only.
        QCOMPARE(child<QLineEdit>(dialog.get(), "accountLE")->text(), "retailer@example.com"_s);
        QVERIFY(child<QLineEdit>(dialog.get(), "accountLE")->isReadOnly());
        QVERIFY(child<QWidget>(dialog.get(), "users_area")->isVisible());
        screenshot(dialog.get(), "settings-account"_s);

        auto *email = child<QLineEdit>(dialog.get(), "businessEmailLE");
        email->setFocus();
        QTest::keyClicks(email, "not an address"_s);
        // An address that is not valid is refused before the web check. The field is cleared and
        // keeps focus.
        QTest::keyClick(email, Qt::Key_Return);
        QCOMPARE(ui.lastMessage().text, "You must enter a valid email to receive the orders from Ulvo Mobile"_s);
        QVERIFY(email->hasFocus());
        QCOMPARE(email->text(), QString());
        QVERIFY(m_checked.isEmpty());

        QTest::keyClicks(email, "Orders@Shop.co.uk"_s);
        QTest::keyClick(email, Qt::Key_Return);
        // A valid address is lower-cased, checked once and stored in values.cfg, account.ini and
        // the values table.
        QCOMPARE(m_checked, QStringList { "orders@shop.co.uk"_s });
        QCOMPARE(SettingsFiles::readValue(ws->cfgFolder(), "busem_s"_s), "orders@shop.co.uk"_s);
        QCOMPARE(iniValue(ws->accountFolder() + "account.ini"_s, "busem_s"_s), "orders@shop.co.uk"_s);
        auto *table = child<QTableWidget>(dialog.get(), "valuesTable");
        QCOMPARE(table->item(rowOfKey(table, "busem_s"_s), 1)->text(), "orders@shop.co.uk"_s);

        dialog->tabs()->setCurrentIndex(DlgSettings::LocalTab);
        QVERIFY(child<QWidget>(dialog.get(), "edi_area")->isVisible());
        screenshot(dialog.get(), "settings-local"_s);
        // The root folder is shown with native separators.
        QCOMPARE(child<QLineEdit>(dialog.get(), "rootLocation_le")->text(), QDir::toNativeSeparators(ws->rootFolder()));
        auto *track = child<QCheckBox>(dialog.get(), "ulvoTrack_chk");
        QVERIFY(!track->isChecked());
        clickCheckBox(track);
        QCOMPARE(SettingsFiles::readValue(ws->cfgFolder(), "saveins3_b"_s), "Yes"_s);
        QCOMPARE(iniValue(ws->cfgFolder() + "valuesDesc.ini"_s, "saveins3_b"_s), "Copy sent orders to Ulvo Track"_s);

        // Closing the dialog stores the exclude-extras choice in account.ini as "true". It also
        // stores the column width and the window size in the application settings.
        clickCheckBox(child<QCheckBox>(dialog.get(), "showExcludeExtras_chk"));
        QTest::mouseClick(child<QPushButton>(dialog.get(), "closeBtn"), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(iniValue(ws->accountFolder() + "account.ini"_s, "excludeextras_b"_s), "true"_s);
        QVERIFY(Utils::Workspace::appSettings().contains("settingsdlg/col0"_s));
        QVERIFY(Utils::Workspace::appSettings().contains("settingsdlg/size"_s));
    }

    void multipleAccountsTabFollowsTheSwitch()
    {
        ScriptedInteraction ui;
        {
            auto dialog = openDialog();
            QCOMPARE(dialog->tabs()->count(), 3);
            auto *enable = child<QCheckBox>(dialog.get(), "enableMultiAccnt_chk");
            QVERIFY(!enable->isChecked());
            dialog->tabs()->setCurrentIndex(DlgSettings::LocalTab);
            // Checking the box on the local tab adds a fourth tab, and unchecking it removes that
            // tab again.
            clickCheckBox(enable);
            QCOMPARE(dialog->tabs()->count(), 4);
            QCOMPARE(dialog->tabs()->tabText(3), "Multiple Accounts"_s);
            clickCheckBox(enable);
            QCOMPARE(dialog->tabs()->count(), 3);
        }
        // Off is kept for the next opening.
        QCOMPARE(openDialog()->tabs()->count(), 3);
        // With multiAccount set to 2 in the application settings, the dialog opens with four tabs.
        Utils::Workspace::appSettings().setValue("multiAccount"_s, 2);
        QCOMPARE(openDialog()->tabs()->count(), 4);
    }

    void deletingAccounts()
    {
        ScriptedInteraction ui;
        Utils::Workspace::appSettings().setValue("multiAccount"_s, 2);
        auto dialog = openDialog(DlgSettings::MultipleAccountsTab);
        auto *accounts = child<QComboBox>(dialog.get(), "cbBusiness");
        auto *remove = child<QPushButton>(dialog.get(), "btnRemoveBusiness");
        QCOMPARE(accounts->count(), 1);
        // With a single account, removal is refused.
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(ui.lastMessage().text, "You must have at least one account"_s);

        addAccount(*ws, "Second"_s, "second@example.com"_s, "[General]\nvr_d=5\n");
        addAccount(*ws, "Third"_s, "third@example.com"_s, "[General]\n"_s.toUtf8());
        // Third uses the product data of Second.
        QSettings(ws->rootFolder() + "/Third/account.ini"_s, IniFiles::format())
            .setValue("productFolder"_s, ws->rootFolder() + "/Second/Products/"_s);
        // Leaving the tab and coming back makes it list the two account folders added after the
        // dialog opened.
        dialog->tabs()->setCurrentIndex(0);
        dialog->tabs()->setCurrentIndex(DlgSettings::MultipleAccountsTab);
        QCOMPARE(accounts->count(), 3);
        QCOMPARE(accounts->currentText(), "TestAccount"_s);
        QCOMPARE(child<QLineEdit>(dialog.get(), "multi_accountID_le")->text(), "retailer@example.com"_s);
        QCOMPARE(child<QLineEdit>(dialog.get(), "dataFolder_le")->text(), "TestAccount"_s);
        screenshot(dialog.get(), "settings-accounts"_s);

        // The open account is kept.
        ui.clear();
        // The open account is refused deletion, and its folder stays.
        QTest::mouseClick(remove, Qt::LeftButton);
        QVERIFY(ui.lastMessage().text.contains("account you have open"_s));
        QVERIFY(QFileInfo::exists(ws->accountFolder()));
        // So is one whose products another account uses.
        accounts->setCurrentText("Second"_s);
        // Second is refused because Third reads its products.
        QTest::mouseClick(remove, Qt::LeftButton);
        QVERIFY(ui.lastMessage().text.contains("uses the product data of Second"_s));
        QVERIFY(QFileInfo::exists(ws->rootFolder() + "/Second"_s));

        accounts->setCurrentText("Third"_s);
        // Answering No to the question keeps Third. Answering Yes deletes its folder and removes
        // it from the list.
        ui.answer(Interaction::No);
        QTest::mouseClick(remove, Qt::LeftButton);
        QVERIFY(QFileInfo::exists(ws->rootFolder() + "/Third"_s));
        ui.answer(Interaction::Yes);
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(ui.lastMessage().title, "Delete account"_s);
        QVERIFY(!QFileInfo::exists(ws->rootFolder() + "/Third"_s));
        QCOMPARE(accounts->count(), 2);
    }

    void switchingAccounts()
    {
        ScriptedInteraction ui;
        Utils::Workspace::appSettings().setValue("multiAccount"_s, 2);
        addAccount(*ws, "Second"_s, "second@example.com"_s, "[General]\nvr_d=5\nbusem_s=b@second.example\n");
        auto dialog = openDialog(DlgSettings::MultipleAccountsTab);
        QSignalSpy changed(dialog.get(), &DlgSettings::accountChanged);
        child<QComboBox>(dialog.get(), "cbBusiness")->setCurrentText("Second"_s);
        // Switching asks for confirmation. On Yes, accountChanged is emitted once and the
        // workspace, the account page and the values table all follow Second.
        ui.answer(Interaction::Yes);
        QTest::mouseClick(child<QPushButton>(dialog.get(), "switchaccnt_btn"), Qt::LeftButton);
        QCOMPARE(ui.lastMessage().text, "Switch to the account: second@example.com?"_s);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(Utils::Workspace::accountName(), "Second"_s);
        QCOMPARE(Utils::Workspace::account(), "second@example.com"_s);
        QCOMPARE(child<QLineEdit>(dialog.get(), "accountLE")->text(), "second@example.com"_s);
        auto *table = child<QTableWidget>(dialog.get(), "valuesTable");
        QCOMPARE(table->item(rowOfKey(table, "vr_d"_s), 1)->text(), "5"_s);

        // Pressing switch again on the account already open asks to apply changes instead.
        // Answering No emits nothing.
        ui.answer(Interaction::No);
        QTest::mouseClick(child<QPushButton>(dialog.get(), "switchaccnt_btn"), Qt::LeftButton);
        QCOMPARE(ui.lastMessage().text, "Apply changes to the account: second@example.com?"_s);
        QCOMPARE(changed.count(), 1);
    }

    void accountDialog()
    {
        ScriptedInteraction ui;
        addAccount(*ws, "Second"_s, "second@example.com"_s, "[General]\nbus_s=Second Ltd\nbusem_s=b@second.example\n");
        write(ws->rootFolder() + "/Second/Cfg/quote.ini"_s, "[General]\nBusinessName=Second Ltd\n");
        {
            // An empty name opens the dialog for a new account.
            DlgMultiAccount dialog { QString() };
            QCOMPARE(dialog.windowTitle(), "Create New Account"_s);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            screenshot(&dialog, "account-dialog"_s);
            auto *ok = child<QPushButton>(&dialog, "OKbtn");
            QTest::mouseClick(ok, Qt::LeftButton);
            QCOMPARE(ui.lastMessage().text, "You must enter an account name"_s);
            // The name of an existing account is refused.
            QTest::keyClicks(child<QLineEdit>(&dialog, "accountNameLE"), "Second"_s);
            QTest::mouseClick(ok, Qt::LeftButton);
            QCOMPARE(ui.lastMessage().text, "An account named Second already exists."_s);
            child<QLineEdit>(&dialog, "accountNameLE")->setText("Third Shop"_s);
            QTest::keyClicks(child<QLineEdit>(&dialog, "accountLE"), "third@example.com"_s);
            QTest::keyClicks(child<QLineEdit>(&dialog, "businessEmailLE"), "orders@third.co.uk"_s);
            QTest::mouseClick(ok, Qt::LeftButton);
            QCOMPARE(ui.lastMessage().text, "You must enter a  business name"_s);
            QTest::keyClicks(child<QLineEdit>(&dialog, "businessNameLE"), "Third Blinds"_s);
            // The settings are copied from TestAccount, so leadtime_i is 14 in the new account.
            // Its products point at Second's folder.
            child<QComboBox>(&dialog, "cfgFolders_cb")->setCurrentText("TestAccount"_s);
            // The new account shares Second's catalogue.
            child<QComboBox>(&dialog, "productFolders_cb")->setCurrentText("Second"_s);
            QTest::mouseClick(ok, Qt::LeftButton);
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        const QString third = ws->rootFolder() + "/Third Shop"_s;
        QCOMPARE(iniValue(third + "/account.ini"_s, "account"_s), "third@example.com"_s);
        QCOMPARE(iniValue(third + "/account.ini"_s, "productFolder"_s), ws->rootFolder() + "/Second/Products/"_s);
        // The business name goes into the new account's values.cfg and quote.ini.
        QCOMPARE(iniValue(third + "/Cfg/values.cfg"_s, "bus_s"_s), "Third Blinds"_s);
        QCOMPARE(iniValue(third + "/Cfg/quote.ini"_s, "BusinessName"_s), "Third Blinds"_s);
        // The copied settings are the chosen account's.
        QCOMPARE(iniValue(third + "/Cfg/values.cfg"_s, "leadtime_i"_s), "14"_s);

        // Editing another account's order e-mail changes that account's files only.
        {
            DlgMultiAccount dialog("Second"_s);
            QCOMPARE(dialog.windowTitle(), "Edit account for Second"_s);
            // In edit mode the name is read-only and the settings source is hidden.
            QVERIFY(child<QLineEdit>(&dialog, "accountNameLE")->isReadOnly());
            QVERIFY(child<QComboBox>(&dialog, "cfgFolders_cb")->isHidden());
            QCOMPARE(child<QComboBox>(&dialog, "productFolders_cb")->currentText(), "Second"_s);
            child<QLineEdit>(&dialog, "businessEmailLE")->setText("new@second.co.uk"_s);
            QTest::mouseClick(child<QPushButton>(&dialog, "OKbtn"), Qt::LeftButton);
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        // The new e-mail reaches Second's values.cfg and account.ini only. Second's quote name,
        // its product folder and the test account's own settings are left as they were.
        QCOMPARE(iniValue(ws->rootFolder() + "/Second/Cfg/values.cfg"_s, "busem_s"_s), "new@second.co.uk"_s);
        QCOMPARE(iniValue(ws->rootFolder() + "/Second/account.ini"_s, "busem_s"_s), "new@second.co.uk"_s);
        QCOMPARE(iniValue(ws->rootFolder() + "/Second/Cfg/quote.ini"_s, "BusinessName"_s), "Second Ltd"_s);
        QCOMPARE(iniValue(ws->rootFolder() + "/Second/account.ini"_s, "productFolder"_s),
            ws->rootFolder() + "/Second/Products/"_s);
        QVERIFY(SettingsFiles::readValue(ws->cfgFolder(), "busem_s"_s).isEmpty());

        // "Other..." asks for a folder instead of storing its own text.
        const QString elsewhere = ws->path() + "/Catalogues"_s;
        QDir().mkpath(elsewhere);
        {
            DlgMultiAccount dialog("Second"_s);
            auto *products = child<QComboBox>(&dialog, "productFolders_cb");
            // chooseFile sets the folder the next folder picker returns.
            ui.chooseFile(elsewhere);
            products->setCurrentIndex(products->count() - 1);
            // setCurrentIndex does not emit activated, so the signal is sent by hand, as a user's
            // pick would send it.
            emit products->activated(products->count() - 1);
            QCOMPARE(products->currentText(), QDir::toNativeSeparators(elsewhere));
            QTest::mouseClick(child<QPushButton>(&dialog, "OKbtn"), Qt::LeftButton);
        }
        // The chosen folder is stored with a trailing '/'.
        QCOMPARE(iniValue(ws->rootFolder() + "/Second/account.ini"_s, "productFolder"_s), elsewhere + "/"_s);
    }

    void copyToNewLocation()
    {
        ScriptedInteraction ui;
        auto dialog = openDialog(DlgSettings::LocalTab);
        QSignalSpy changed(dialog.get(), &DlgSettings::accountChanged);
        auto *copy = child<QPushButton>(dialog.get(), "btnCopyRootLocation");
        // Inside the current root: refused, nothing copied.
        ui.chooseFile(ws->rootFolder() + "/TestAccount/Products"_s);
        QTest::mouseClick(copy, Qt::LeftButton);
        QVERIFY(ui.lastMessage().text.startsWith("The new location cannot be inside the current one"_s));
        QVERIFY(!QFileInfo::exists(ws->rootFolder() + "/TestAccount/Products/TestAccount"_s));
        QCOMPARE(changed.count(), 0);

        const QString target = ws->path() + "/Dropbox"_s;
        QDir().mkpath(target);
        ui.chooseFile(target);
        QTest::mouseClick(copy, Qt::LeftButton);
        // The copy switches the root to the target and emits accountChanged once.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(Utils::Workspace::rootFolder(), target);
        QVERIFY(QFileInfo::exists(target + "/TestAccount/Cfg/values.cfg"_s));
        // The copy works on its own products.
        QCOMPARE(Utils::Workspace::productFolder(), target + "/TestAccount/Products/"_s);
        QCOMPARE(child<QLineEdit>(dialog.get(), "rootLocation_le")->text(), QDir::toNativeSeparators(target));

        // "Change the path" to a folder without accounts is refused.
        const QString empty = ws->path() + "/Empty"_s;
        QDir().mkpath(empty);
        ui.chooseFile(empty);
        // Changing the path to a folder that holds no account is refused, and the root stays where
        // it was.
        QTest::mouseClick(child<QPushButton>(dialog.get(), "rootLocationBTN"), Qt::LeftButton);
        QVERIFY(ui.lastMessage().text.contains("holds no Ulvo account"_s));
        QCOMPARE(Utils::Workspace::rootFolder(), target);
        // Back to the first location.
        ui.chooseFile(ws->rootFolder());
        QTest::mouseClick(child<QPushButton>(dialog.get(), "rootLocationBTN"), Qt::LeftButton);
        // Going back to the first root counts as a second account change.
        QCOMPARE(Utils::Workspace::rootFolder(), ws->rootFolder());
        QCOMPARE(changed.count(), 2);
    }

    void screenshotsOfEveryTab()
    {
        ScriptedInteraction ui;
        // Set so that all four tabs exist. names has exactly four entries for the loop to index.
        Utils::Workspace::appSettings().setValue("multiAccount"_s, 2);
        auto dialog = openDialog();
        // The dialog opens at 800 by 700.
        QCOMPARE(dialog->size(), QSize(800, 700));
        const char *names[] = { "settings-values", "settings-account", "settings-local", "settings-accounts" };
        for (int tab = 0; tab < dialog->tabs()->count(); ++tab) {
            dialog->tabs()->setCurrentIndex(tab);
            // The short wait lets the new page lay itself out before it is measured.
            QTest::qWait(50);
            // Nothing of a tab is cut off at the default size.
            QWidget *page = dialog->tabs()->widget(tab);
            // The page's minimum size hint must fit inside the page at the default dialog size.
            QVERIFY2(page->minimumSizeHint().width() <= page->width(), names[tab]);
            QVERIFY2(page->minimumSizeHint().height() <= page->height(), names[tab]);
            screenshot(dialog.get(), QLatin1String(names[tab]));
        }
    }
};

ULVO_GUI_TEST_MAIN(TestSettingsDialog)
#include "tst_settingsdialog.moc"
