// The order-transfer controls and the "External Upload Details" dialog, driven as a user does.

#include "app/inifiles.h"
#include "catalogueworkspace.h"
#include "scriptedinteraction.h"
#include "testmain.h"
#include "windowtest.h"

#include "app/workspace.h"
#include "cloud/cloudstore.h"
#include "settings/dlgedidetails.h"
#include "settings/edisettings.h"
#include "settings/edisettingswidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

using WindowTest::child;

namespace {
// Saves a picture of the widget when ULVO_SCREENSHOT_DIR names a folder.
void maybeScreenshot(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("ULVO_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}
} // namespace

// QtTest calls init before each slot and cleanup after it, so each slot starts with a fresh
// workspace and a fresh script of messages.
class TestEdiDialogs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void offeredOnlyWithFile();
    void checkBoxStoresTheFlag();
    void detailsLoadedAndSaved();
    void protocolProposed();
    void brokenPasswordAndCancel();
    void codeColumnsButton();

private:
    QString cfg() const { return m_workspace->cfgFolder(); }
    // Joined with no separator, so cfgFolder() must end with a slash.
    QString ediFile() const { return cfg() + QStringLiteral("edi.cfg"); }
    // Opens a new QSettings on each call, so the value is the one on disk at that moment.
    QVariant ediValue(const QString &key) const { return QSettings(ediFile(), IniFiles::format()).value(key); }

    std::unique_ptr<CatalogueWorkspace> m_workspace;
    std::unique_ptr<ScriptedInteraction> m_script;
};

void TestEdiDialogs::init()
{
    m_workspace = std::make_unique<CatalogueWorkspace>();
    QVERIFY(m_workspace->isValid());
    m_script = std::make_unique<ScriptedInteraction>();
}

void TestEdiDialogs::cleanup()
{
    m_script.reset();
    m_workspace.reset();
}

void TestEdiDialogs::offeredOnlyWithFile()
{
    EdiSettingsWidget widget;
    widget.resize(400, 120);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    // With no edi.cfg in the account, every EDI control is hidden.
    for (const char *name : { "blindata_chk", "ediDetails_btn", "addCodeCols_btn" })
        QVERIFY(!child<QWidget>(&widget, name)->isVisible());
    QVERIFY(!EdiSettings::fileExists(cfg()));

    // After an account switch to an account with the file.
    m_workspace->writeFile(ediFile(), "[General]\nediEnabled=true\n");
    // The widget checks the file again only when refresh is called.
    widget.refresh();
    QVERIFY(child<QCheckBox>(&widget, "blindata_chk")->isChecked());
    QVERIFY(child<QPushButton>(&widget, "ediDetails_btn")->isVisible());
    QVERIFY(child<QPushButton>(&widget, "addCodeCols_btn")->isVisible());
}

void TestEdiDialogs::checkBoxStoresTheFlag()
{
    m_workspace->writeFile(ediFile(), "[General]\nediEnabled=false\nediUserName=shop\n");
    EdiSettingsWidget widget;
    widget.resize(400, 120);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    auto *check = child<QCheckBox>(&widget, "blindata_chk");
    QVERIFY(check->isVisible());
    QVERIFY(!check->isChecked());
    QVERIFY(!child<QPushButton>(&widget, "ediDetails_btn")->isVisible());

    // Clicked near the left edge so the press lands on the box itself. Each toggle is written to
    // edi.cfg at once, and ediUserName is left in place.
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(5, check->height() / 2));
    QVERIFY(ediValue("ediEnabled"_s).toBool());
    QCOMPARE(ediValue("ediUserName"_s).toString(), "shop"_s);
    QVERIFY(child<QPushButton>(&widget, "ediDetails_btn")->isVisible());

    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(5, check->height() / 2));
    QVERIFY(!ediValue("ediEnabled"_s).toBool());
    // Unchecking hides the code-columns button again.
    QVERIFY(!child<QPushButton>(&widget, "addCodeCols_btn")->isVisible());
}

void TestEdiDialogs::detailsLoadedAndSaved()
{
    // The stored password is encrypted and must be shown decrypted. supplierRegion has no field in
    // the dialog, and the [other] section has its own field.
    m_workspace->writeFile(ediFile(),
        "[General]\nediEnabled=true\nediRemote=blindata\nediScheme=FTP\nediAddress=ftp.example.com\n"
        "ediUserPass="
            + Utils::Cloud::encryptString("pa55"_s).toLatin1() + "\nsupplierRegion=north\n[other]\ntotPrices_b=true\n");
    DlgEDIDetails dialog;
    QCOMPARE(dialog.windowTitle(), "External Upload Details"_s);
    // The stored values "blindata" and "FTP" select the entries "Blindata" and "ftp".
    QCOMPARE(child<QComboBox>(&dialog, "removeSrv_cb")->currentText(), "Blindata"_s);
    QCOMPARE(child<QComboBox>(&dialog, "scheme_cb")->currentText(), "ftp"_s);
    QCOMPARE(child<QLineEdit>(&dialog, "ediAddress_le")->text(), "ftp.example.com"_s);
    // No path is stored, and the field shows "EDI-".
    QCOMPARE(child<QLineEdit>(&dialog, "ediPath_le")->text(), "EDI-"_s);
    // Keys in the [other] section are shown as key=value.
    QCOMPARE(child<QLineEdit>(&dialog, "ediOther_le")->text(), "totPrices_b=true"_s);
    auto *password = child<QLineEdit>(&dialog, "ediUserPass_le");
    QCOMPARE(password->text(), "pa55"_s);
    QCOMPARE(password->echoMode(), QLineEdit::PasswordEchoOnEdit);
    QVERIFY(!password->displayText().contains("pa55"_s));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    maybeScreenshot(&dialog, "edidetails"_s);

    auto *other = child<QLineEdit>(&dialog, "ediOther_le");
    other->clear();
    // Entries are split at commas and each key at its first '=', so the value of filter is "a=b".
    QTest::keyClicks(other, "totPrices_b=true,filter=a=b"_s);
    // The account code is saved with its spaces trimmed.
    QTest::keyClicks(child<QLineEdit>(&dialog, "ediAccntCode_le"), "  AC1 "_s);
    password->clear();
    QTest::keyClicks(password, "n3w"_s);
    QTest::mouseClick(child<QPushButton>(&dialog, "ok_btn"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    const QSettings saved(ediFile(), IniFiles::format());
    QVERIFY(saved.value("ediEnabled"_s).toBool());
    QCOMPARE(saved.value("ediAccntCode"_s).toString(), "AC1"_s);
    QCOMPARE(saved.value("other/filter"_s).toString(), "a=b"_s);
    // A key that the dialog does not show is kept on save.
    QCOMPARE(saved.value("supplierRegion"_s).toString(), "north"_s);
    // The new password is written only in encrypted form.
    QVERIFY(!m_workspace->readFile(ediFile()).contains("n3w"));
    QString error;
    QCOMPARE(Utils::Cloud::decryptString(saved.value("ediUserPass"_s).toString(), &error), "n3w"_s);
    QVERIFY(m_script->messages().isEmpty());

    // Read back exactly as typed.
    DlgEDIDetails again;
    // The pairs come back with filter ahead of totPrices_b.
    QCOMPARE(child<QLineEdit>(&again, "ediOther_le")->text(), "filter=a=b,totPrices_b=true"_s);
}

void TestEdiDialogs::protocolProposed()
{
    DlgEDIDetails dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *remote = child<QComboBox>(&dialog, "removeSrv_cb");
    auto *scheme = child<QComboBox>(&dialog, "scheme_cb");
    // With no edi.cfg, no remote is selected.
    QCOMPARE(remote->currentIndex(), -1);
    const QStringList expected { "http"_s, "ftp"_s, "email"_s };
    // Selecting each remote by keyboard proposes its scheme. The list of expected schemes has
    // three entries, so the combo must hold at most three.
    for (int i = 0; i < remote->count(); ++i) {
        remote->setFocus();
        if (i == 0)
            QTest::keyClick(remote, Qt::Key_Home);
        else
            QTest::keyClick(remote, Qt::Key_Down);
        QCOMPARE(remote->currentIndex(), i);
        QCOMPARE(scheme->currentText(), expected.at(i));
    }
}

void TestEdiDialogs::brokenPasswordAndCancel()
{
    const QByteArray original = "[General]\nediEnabled=true\nediUserPass=bm90IGNpcGhlcg==\n";
    m_workspace->writeFile(ediFile(), original);
    {
        // The test fails unless this warning is emitted while the dialog loads the password that
        // cannot be read.
        QTest::ignoreMessage(QtWarningMsg, "Invalid version or not a cyphertext.");
        DlgEDIDetails dialog;
        // The error reaches the user through a message box that the scripted interaction records,
        // and the password field is left empty.
        QVERIFY(m_script->lastMessage().text.startsWith("Password error\n\n"_s));
        QCOMPARE(m_script->lastMessage().title, "Ulvo"_s);
        QVERIFY(child<QLineEdit>(&dialog, "ediUserPass_le")->text().isEmpty());
        QTest::mouseClick(child<QPushButton>(&dialog, "cancel_btn"), Qt::LeftButton);
    }
    // Cancel leaves the file byte for byte as it was.
    QCOMPARE(m_workspace->readFile(ediFile()), original);
    // The dialog's place and size are kept.
    QVERIFY(Utils::Workspace::appSettings().contains("edidlg/size"_s));
}

void TestEdiDialogs::codeColumnsButton()
{
    m_workspace->writeFile(ediFile(), "[General]\nediEnabled=true\n");
    m_workspace->write("Roller/Ranges/Std.csv"_s, "Range,Colour,Band\nAlto,White,A\n");
    m_workspace->write("Roller/Extras/Motors.csv"_s, "Extra,Pricing a,Cost a,Pricing b,Cost b\nMotor,Fixed,90,,\n");
    EdiSettingsWidget widget;
    widget.resize(400, 120);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    QSignalSpy before(&widget, &EdiSettingsWidget::aboutToAdjust);
    QSignalSpy progress(&widget, &EdiSettingsWidget::addCodeProgSig);
    QSignalSpy adjusted(&widget, &EdiSettingsWidget::adjusted);
    // The counts are checked right after the click with no wait, so adding the codes finishes
    // before the click returns.
    QTest::mouseClick(child<QPushButton>(&widget, "addCodeCols_btn"), Qt::LeftButton);
    QCOMPARE(before.count(), 1);
    QCOMPARE(adjusted.count(), 1);
    QCOMPARE(progress.constFirst().constFirst().toString(), "Adding codes..."_s);
    QCOMPARE(child<QLabel>(&widget, "addCodesProgress_lbl")->text(), "Completed adding codes"_s);
    // The range file gains Type Code and Fabric Code columns in front, and the extras file gains a
    // Code column.
    QVERIFY(m_workspace->read("Roller/Ranges/Std.csv"_s).startsWith("Type Code,Fabric Code,Range"));
    QVERIFY(m_workspace->read("Roller/Extras/Motors.csv"_s).startsWith("Code,Extra"));
}

ULVO_GUI_TEST_MAIN(TestEdiDialogs)
#include "tst_edidialogs.moc"
