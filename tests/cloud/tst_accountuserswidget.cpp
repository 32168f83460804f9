// The users list driven as a user does, against a local S3 server.

#include "scriptedinteraction.h"
#include "testmain.h"
#include "testworkspace.h"
#include "windowtest.h"

#include "cloudfixture.h"

#include "cloud/accountusers.h"
#include "cloud/accountuserswidget.h"
#include "cloud/dialognewuser.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <memory>

using namespace AccountUsers;
using WindowTest::child;

namespace {
const QString Registered = QStringLiteral("1765600000000");

// Types text key by key, letters outside ASCII too (which QTest::keyClicks cannot send).
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Answers the next "New Ulvo Mobile User" dialog by typing into its fields.
void typeNewUser(ScriptedInteraction &script, const QString &id, const QString &name, bool accept = true)
{
    // The handler is queued on the script and answers the next dialog the widget opens;
    // refusedInput queues two in a row and sees two dialogs, so handlers are used one per dialog.
    script.handleDialog([id, name, accept](QObject *object) {
        auto *dialog = qobject_cast<DialogNewUser *>(object);
        // Anything that is not the new-user dialog is rejected untouched, so the test then fails
        // on its own checks rather than typing into the wrong window.
        if (!dialog)
            return int(QDialog::Rejected);
        // The ID only needs ASCII letters and digits, which keyClicks can send; the name goes
        // through typeText so letters such as "ë" and "Ø" reach the field.
        QTest::keyClicks(child<QLineEdit>(dialog, "userID_le"), id);
        typeText(child<QLineEdit>(dialog, "userName_le"), name);
        // The returned code becomes the dialog's result, so passing accept = false lets a test
        // cancel after the fields are filled.
        return int(accept ? QDialog::Accepted : QDialog::Rejected);
    });
}

// Saves a picture of the widget when ULVO_SCREENSHOT_DIR names a folder.
void maybeScreenshot(QWidget *widget, const QString &name)
{
    // An unset or empty variable means no picture is taken, so ordinary runs write no files.
    const QString folder = qEnvironmentVariable("ULVO_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Any outcome other than Found gives an empty array, so a missing record shows up as a failed
// comparison against the expected text.
QByteArray record(const QString &id)
{
    const Download download = downloadRecord(id);
    return download.outcome == Download::Found ? download.record : QByteArray();
}
} // namespace

// Each test function gets a fresh workspace, script and shown widget from init(), while the one
// server process started in initTestCase serves them all.
class TestAccountUsersWidget : public QObject
{
    Q_OBJECT

public:
    // The server object is only built here; it is started in initTestCase, where a failure can be
    // reported through QVERIFY2.
    TestAccountUsersWidget()
        : m_server(CloudFixture::bucket(), CloudFixture::accessKeyId(), CloudFixture::secretKey())
    { }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void newUserDialog();
    void addRenameRemove();
    void refusedInput();
    void namesFollowOneRule();
    void unregister();
    void openingReadsTheCloud();
    void storeStopped();
    void duplicateBlocksSynchronising();

private:
    // Children are found by object name, so renaming a widget in the form breaks these lookups.
    QTableWidget *table() const { return child<QTableWidget>(m_widget.get(), "usersTable"); }
    void click(const char *button) const
    {
        QTest::mouseClick(child<QPushButton>(m_widget.get(), button), Qt::LeftButton);
    }
    // Columns as the tests use them: 0 is the user ID, 1 the name, 2 the registration status text
    // and 3 the registration value.
    QString cell(int row, int column) const { return table()->item(row, column)->text(); }
    void selectRow(int row) const { table()->selectRow(row); }

    // Declared first, so it is destroyed after the widget, script and workspace declared below it.
    S3rverProcess m_server;
    std::unique_ptr<TestWorkspace> m_workspace;
    std::unique_ptr<ScriptedInteraction> m_script;
    std::unique_ptr<AccountUsersWidget> m_widget;
};

void TestAccountUsersWidget::initTestCase()
{
    QString error;
    // A failed initTestCase skips every test in the class, and the text in error says why.
    QVERIFY2(m_server.start(&error), qPrintable(error));
}

void TestAccountUsersWidget::init()
{
    static int count = 0;
    TestWorkspace::Options options;
    options.account = QStringLiteral("shop%1@example.com").arg(++count);
    m_workspace = std::make_unique<TestWorkspace>(options);
    QVERIFY(m_workspace->isValid());
    // Points the cloud settings at the local server for this test; storeStopped later repoints
    // them at a closed port and back again.
    CloudFixture::configureCloud(m_server.port());
    m_script = std::make_unique<ScriptedInteraction>();
    m_widget = std::make_unique<AccountUsersWidget>();
    // A fixed size and waiting for exposure make clicks land on visible buttons and give
    // screenshots the same size on each run.
    m_widget->resize(600, 300);
    m_widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_widget.get()));
}

void TestAccountUsersWidget::cleanup()
{
    // Destroying the widget first means it never outlives the script and workspace that were set
    // up before it.
    m_widget.reset();
    m_script.reset();
    m_workspace.reset();
}

void TestAccountUsersWidget::newUserDialog()
{
    DialogNewUser dialog;
    QCOMPARE(dialog.windowTitle(), "New Ulvo Mobile User"_s);
    auto *id = child<QLineEdit>(&dialog, "userID_le");
    auto *name = child<QLineEdit>(&dialog, "userName_le");
    // Letters become lower case; at most eight letters or digits and then one digit or sign.
    QTest::keyClicks(id, "AbC12345x7"_s);
    // Worked example: "AbC12345x7" is lower-cased, "abc12345" fills the eight letters or digits,
    // the "x" is refused as the ninth character and the "7" is kept, giving "abc123457".
    QCOMPARE(dialog.userId(), "abc123457"_s);
    id->clear();
    QTest::keyClicks(id, "j/s"_s);
    // The "/" is dropped, leaving "js".
    QCOMPARE(dialog.userId(), "js"_s);
    // Names: letters, digits, "_", "-", blank, ".", "&" and ","; white space collapsed.
    QTest::keyClicks(name, "  Jo:  Smith & Co."_s);
    // The colon is removed and the leading and doubled blanks collapse, giving "Jo Smith & Co.".
    QCOMPARE(dialog.userName(), "Jo Smith & Co."_s);
    name->clear();
    QTest::keyClicks(name, QString(60, QLatin1Char('x')));
    // Sixty characters typed, fifty kept.
    QCOMPARE(dialog.userName().size(), 50);
    QVERIFY(id->toolTip().contains("up to 8 letters or numbers"_s));
}

void TestAccountUsersWidget::addRenameRemove()
{
    typeNewUser(*m_script, "ab"_s, "Ann"_s);
    click("addBtn");
    typeNewUser(*m_script, "abc"_s, "Bob"_s);
    click("addBtn");
    QCOMPARE(table()->rowCount(), 2);
    QCOMPARE(cell(0, 2), "Unregistered"_s);
    // Each add uploads at once; the record is index, name and registration joined by ":", with the
    // index following the order of adding and the registration empty.
    QCOMPARE(record("ab"_s), QByteArray("0:Ann:"));
    QCOMPARE(record("abc"_s), QByteArray("1:Bob:"));
    // usersChanged stays true after the uploads and is only cleared by a synchronisation.
    QVERIFY(m_widget->usersChanged());

    // The device of "ab" registers.
    QString error;
    // Writes the records and one transfer file per user from outside the widget, as registered
    // devices would leave them.
    QVERIFY(uploadRecord("ab"_s, 0, "Ann"_s, Registered, &error));
    QVERIFY(uploadRecord("abc"_s, 1, "Bob"_s, "1765700000000"_s, &error));
    QVERIFY(Utils::Cloud::uploadData("x", "xfer/abc/1.xml"_s, &error));
    QVERIFY(Utils::Cloud::uploadData("x", "xfer/ab/1.xml"_s, &error));
    QSignalSpy synchronised(m_widget.get(), &AccountUsersWidget::synchronised);
    click("refreshBtn");
    // Refresh synchronises at once: exactly one signal, whose first argument is true.
    QCOMPARE(synchronised.count(), 1);
    QCOMPARE(synchronised.constFirst().constFirst().toBool(), true);
    QCOMPARE(cell(0, 2), registrationText(Registered));
    QCOMPARE(cell(0, 3), Registered);
    QVERIFY(!m_widget->usersChanged());
    maybeScreenshot(m_widget.get(), "users"_s);

    // A new name reaches the cloud when the owner closes; the registration stays.
    WindowTest::typeIntoCell(table(), 0, 1, "Anne"_s);
    QVERIFY(m_widget->usersChanged());
    // Flagging settings as changed makes the synchronisation below also request a settings upload,
    // counted by the spy.
    m_widget->setSettingsChanged(true);
    QSignalSpy upload(m_widget.get(), &AccountUsersWidget::settingsUploadRequested);
    QVERIFY(m_widget->synchroniseIfChanged());
    QCOMPARE(upload.count(), 1);
    QVERIFY(!m_widget->settingsChanged());
    // The edited name is written while the third field keeps the registration value.
    QCOMPARE(record("ab"_s), "0:Anne:" + Registered.toLatin1());
    QVERIFY(m_script->messages().isEmpty());

    selectRow(0);
    m_script->answer(Interaction::Yes);
    // Removal asks the Yes/No question recorded by the script; Yes deletes the record and that
    // user's transfer files, while the files of "abc" stay.
    click("removeBtn");
    QCOMPARE(m_script->lastMessage().text, "Remove this user?"_s);
    QCOMPARE(table()->rowCount(), 1);
    QCOMPARE(cell(0, 0), "abc"_s);
    QCOMPARE(downloadRecord("ab"_s).outcome, Download::Missing);
    QDateTime modified;
    QVERIFY(!Utils::Cloud::cloudFileModified("xfer/ab/1.xml"_s, &error, &modified));
    QVERIFY(Utils::Cloud::cloudFileModified("xfer/abc/1.xml"_s, &error, &modified));
    QVERIFY(m_widget->synchroniseIfChanged());
    // The remaining user "abc" is renumbered from 1 to 0 on the next synchronisation and keeps its
    // registration value.
    QCOMPARE(record("abc"_s), QByteArray("0:Bob:1765700000000"));
    QCOMPARE(cell(0, 3), "1765700000000"_s);

    // Answering No keeps the user.
    selectRow(0);
    m_script->answer(Interaction::No);
    click("removeBtn");
    QCOMPARE(table()->rowCount(), 1);
}

void TestAccountUsersWidget::refusedInput()
{
    typeNewUser(*m_script, "ab"_s, "Ann"_s);
    click("addBtn");
    m_script->clear();

    // An empty name is refused and the dialog asked again (cancelled here).
    typeNewUser(*m_script, "cd"_s, QString());
    typeNewUser(*m_script, QString(), QString(), false);
    click("addBtn");
    QCOMPARE(m_script->messageTexts(), QStringList { "User ID or User name cannot be empty"_s });
    QCOMPARE(m_script->dialogClasses().size(), 2);

    // The dialog lower-cases "AB" to "ab", which clashes with the user added above.
    typeNewUser(*m_script, "AB"_s, "Al"_s);
    click("addBtn");
    QCOMPARE(m_script->lastMessage().text, "Duplicate user ID"_s);
    QCOMPARE(table()->rowCount(), 1);
    QString error;
    // One object under "uids" shows that neither refused entry uploaded a record.
    QCOMPARE(Utils::Cloud::cloudFileList("uids"_s, &error).size(), 1);
}

// Names follow one rule in the new-user dialog and in the table: letters of any alphabet, no
// ":" (it would shift the record's fields, and the next synchronisation would show a device
// registration that never happened), white space collapsed, never empty.
void TestAccountUsersWidget::namesFollowOneRule()
{
    typeNewUser(*m_script, "zo"_s, "Zoë  Ørsted"_s);
    click("addBtn");
    QCOMPARE(cell(0, 1), "Zoë Ørsted"_s);
    // The doubled blank collapses, and the record holds the name in the local 8-bit encoding.
    QCOMPARE(record("zo"_s), "0:Zoë Ørsted:"_s.toLocal8Bit());

    WindowTest::typeIntoCell(table(), 0, 1, "Ann:1700000000000"_s);
    // The colon is removed, so the digits stay part of the name and cannot become a registration
    // field.
    QCOMPARE(cell(0, 1), "Ann1700000000000"_s);
    QVERIFY(m_widget->synchroniseIfChanged());
    QCOMPARE(record("zo"_s), QByteArray("0:Ann1700000000000:"));
    QVERIFY(m_widget->synchronise());
    // After reading back, the user is still unregistered: the record's fields did not shift.
    QCOMPARE(cell(0, 2), "Unregistered"_s);

    WindowTest::typeIntoCell(table(), 0, 1, "  Ann   Lee "_s);
    QCOMPARE(cell(0, 1), "Ann Lee"_s);
    WindowTest::typeIntoCell(table(), 0, 1, "   "_s);
    // An all-blank edit is refused and the previous name stays in the cell.
    QCOMPARE(cell(0, 1), "Ann Lee"_s);
    QVERIFY(m_widget->synchroniseIfChanged());
    QCOMPARE(record("zo"_s), QByteArray("0:Ann Lee:"));
    // Both refusals are silent: no message box is shown.
    QVERIFY(m_script->messages().isEmpty());
}

void TestAccountUsersWidget::unregister()
{
    QString error;
    QVERIFY(uploadRecord("ab"_s, 0, "Ann"_s, Registered, &error));
    QVERIFY(m_widget->synchronise());
    QCOMPARE(cell(0, 3), Registered);
    selectRow(0);
    // Unregistering clears columns 2 and 3 and rewrites the record with an empty registration at
    // once, so usersChanged stays false.
    click("unregisterBtn");
    QCOMPARE(cell(0, 2), "Unregistered"_s);
    QCOMPARE(cell(0, 3), QString());
    QCOMPARE(record("ab"_s), QByteArray("0:Ann:"));
    QVERIFY(!m_widget->usersChanged());
}

void TestAccountUsersWidget::openingReadsTheCloud()
{
    QString error;
    QVERIFY(uploadRecord("zed"_s, 0, "Zed"_s, QString(), &error));
    QVERIFY(uploadRecord("amy"_s, 1, "Amy"_s, Registered, &error));
    QSignalSpy synchronised(m_widget.get(), &AccountUsersWidget::synchronised);
    // The synchronisation runs later, from the event loop; Refresh stays disabled until the
    // synchronised signal, which is awaited for up to ten seconds.
    m_widget->scheduleSynchronise();
    QVERIFY(!child<QPushButton>(m_widget.get(), "refreshBtn")->isEnabled());
    QVERIFY(synchronised.wait(10000));
    QVERIFY(child<QPushButton>(m_widget.get(), "refreshBtn")->isEnabled());
    QCOMPARE(table()->rowCount(), 2);
    // Rows come out as "amy" then "zed", not in the order of the record indexes, where "zed" is 0.
    QCOMPARE(cell(0, 0), "amy"_s);
    QCOMPARE(cell(0, 3), Registered);
    QCOMPARE(cell(1, 0), "zed"_s);
    QVERIFY(!m_widget->usersChanged());

    // Another account: the list is emptied and read again from there.
    m_widget->clearUsers();
    QCOMPARE(table()->rowCount(), 0);
}

void TestAccountUsersWidget::storeStopped()
{
    // Nothing listens on this port, so every cloud call below fails.
    CloudFixture::configureCloud(CloudFixture::closedPort());
    typeNewUser(*m_script, "ab"_s, "Ann"_s);
    click("addBtn");
    QVERIFY(m_script->lastMessage().text.startsWith("Failed to upload user data:\n"_s));
    // The row is still added locally even though the upload failed, and usersChanged stays true so
    // a later synchronisation can retry.
    QCOMPARE(table()->rowCount(), 1);
    QVERIFY(m_widget->usersChanged());

    // Closing the owner synchronises first, fails, and the owner stays open.
    m_script->clear();
    QVERIFY(!m_widget->synchroniseIfChanged());
    QCOMPARE(m_script->messages().size(), 1);
    QCOMPARE(m_script->lastMessage().kind, Interaction::Kind::Warning);
    // The failed synchronisation leaves the changed state set.
    QVERIFY(m_widget->usersChanged());
    QCOMPARE(table()->rowCount(), 1);

    selectRow(0);
    m_script->answer(Interaction::Yes);
    click("removeBtn");
    QVERIFY(m_script->lastMessage().text.startsWith("Failed to delete cloud data: "_s));
    // The failed delete keeps the row.
    QCOMPARE(table()->rowCount(), 1);

    // Back on line, the next synchronisation writes the missing record.
    CloudFixture::configureCloud(m_server.port());
    QVERIFY(m_widget->synchroniseIfChanged());
    QCOMPARE(record("ab"_s), QByteArray("0:Ann:"));
}

void TestAccountUsersWidget::duplicateBlocksSynchronising()
{
    typeNewUser(*m_script, "ab"_s, "Ann"_s);
    click("addBtn");
    typeNewUser(*m_script, "cd"_s, "Cy"_s);
    click("addBtn");
    // A duplicate can only arise from data outside the program; it blocks until resolved.
    const QSignalBlocker blocker(table());
    table()->item(1, 0)->setText("AB"_s);
    QVERIFY(!m_widget->synchronise());
    // "AB" counts as a duplicate of "ab", so the check ignores case, while the message shows the
    // ID as it stands in the table.
    QCOMPARE(m_script->lastMessage().text, "Duplicate User ID \"AB\".  You cannot have users with the same User ID"_s);
    QCOMPARE(m_script->lastMessage().kind, Interaction::Kind::Information);
}

ULVO_GUI_TEST_MAIN(TestAccountUsersWidget)
#include "tst_accountuserswidget.moc"
