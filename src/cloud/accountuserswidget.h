#pragma once

#include "cloud/accountusers.h"

#include <QWidget>

class QPushButton;
class QTableWidget;
class QTableWidgetItem;

// The users list of the account settings: the users table (ID, name, when the device registered,
// and a hidden column with the raw registration field) with the buttons that add, remove and
// unregister users and synchronise the table with the users' cloud records
// (AccountUsers::synchronise).
//
// Names are typed in the table under the same rule as in the new-user dialog
// (AccountUsers::isValidUserName).
// Adding, removing and editing a name or the order of the rows mark the users as changed; the
// owner synchronises before it closes (synchroniseIfChanged) and stays open when that fails.
// The owner also tells the widget when the mobile settings changed: after the next completed
// synchronisation the widget asks for the silent settings upload (settingsUploadRequested).
class AccountUsersWidget : public QWidget
{
    Q_OBJECT

public:
    enum Column { IdColumn = 0, NameColumn = 1, RegisteredColumn = 2, RegistrationColumn = 3 };

    explicit AccountUsersWidget(QWidget *parent = nullptr);
    ~AccountUsersWidget() override;

    // Synchronises the table with the cloud (the "Update Users" button); false when it did not
    // complete (duplicate ID, the cloud failing, cancelled): the user has been told why, and the
    // users stay marked as changed.
    bool synchronise();
    // Synchronises when the users changed; true when nothing needed doing.
    bool synchroniseIfChanged();
    // Opening the page: the refresh button is disabled and a synchronisation starts after the
    // delay.
    void scheduleSynchronise(int delayMs = 200);

    bool usersChanged() const { return m_usersChanged; }
    bool settingsChanged() const { return m_settingsChanged; }
    void setSettingsChanged(bool changed) { m_settingsChanged = changed; }

    // Empties the table (another account was opened); the next synchronisation reads the users
    // of the open account from the cloud.
    void clearUsers();

    // The users in table order.
    QList<AccountUsers::User> users() const;

signals:
    // The settings changed and the users were synchronised: the owner runs the silent upload of
    // the settings.
    void settingsUploadRequested();
    // A synchronisation ended.
    void synchronised(bool ok);

public slots:
    void addClicked();
    void removeClicked();
    void unregisterClicked();
    void refreshCloudUsers();
    void valueUserChanged(QTableWidgetItem *item);

private:
    // Writes a user's record; tells the user when it fails.
    bool uploadUid(const QString &id, int index, const QString &name, const QString &registration);
    void appendRow(const AccountUsers::User &user);
    void setRegistration(int row, const QString &registration);
    void showUsers(const QList<AccountUsers::User> &users);
    int selectedRow() const;

    QTableWidget *usersTable;
    QPushButton *addBtn;
    QPushButton *removeBtn;
    QPushButton *unregisterBtn;
    QPushButton *refreshBtn;
    bool m_usersChanged = false;
    bool m_settingsChanged = false;
    bool m_busy = false;
};
