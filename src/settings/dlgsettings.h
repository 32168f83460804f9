#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTableWidgetItem;

// The settings dialog: the mobile app's settings values (tab 0), the account's e-mails and its
// users (tab 1), the local settings (tab 2: data location, tracking copy, exclude-extras option,
// order transfer, multiple-account switch) and, while that switch is on, the accounts of this
// workspace (tab 3: create, edit, delete, switch). Every change is written at once.
class DlgSettings : public QDialog
{
    Q_OBJECT

public:
    enum Tab { MobileSettingsTab = 0, AccountTab = 1, LocalTab = 2, MultipleAccountsTab = 3 };

    // Showing the Account tab without an account runs the first usage; a caller that has just run
    // it passes offerFirstUsage false, so the user is not asked twice in a row.
    explicit DlgSettings(int tab = MobileSettingsTab, QWidget *parent = nullptr, bool offerFirstUsage = true);
    ~DlgSettings() override;

    // The places of the account's users list (Account tab) and of the order-transfer controls
    // (local tab): empty widgets with a vertical layout, named "users_area" and "edi_area".
    QWidget *usersArea() const { return m_usersArea; }
    QWidget *ediArea() const { return m_ediArea; }

    // What the users list does at the dialog's moments: refresh when the Account tab is shown
    // (200 ms later), clear when the open account changes, and before closing (false keeps the
    // dialog open, e.g. when changed users could not be synchronised).
    struct UsersHooks
    {
        std::function<void()> refresh;
        std::function<void()> clear;
        std::function<bool()> beforeClose;
    };
    void setUsersHooks(const UsersHooks &hooks) { m_usersHooks = hooks; }
    // Run after an account switch so the order-transfer controls show the new account's.
    void setEdiRefresh(const std::function<void()> &refresh) { m_ediRefresh = refresh; }
    // Asked before another account or root folder is opened: false keeps the workspace as it is
    // (the hook has told the user why).
    void setBeforeAccountChange(const std::function<bool()> &hook) { m_beforeAccountChange = hook; }

    // Whether a mobile settings value was written since the dialog opened (or since the last
    // clearSettingsChanged()): the settings then need publishing.
    bool settingsChanged() const { return m_valuesChanged; }
    void clearSettingsChanged() { m_valuesChanged = false; }

    // The address check used for order e-mails; by default the web check of the account's
    // e-mail service, with its message shown. Tests replace it.
    using EmailCheck = std::function<bool(const QString &address)>;
    void setEmailCheck(const EmailCheck &check) { m_emailCheck = check; }
    // The default check: asks the configured service and shows what it found wrong.
    static bool checkEmailAddress(QWidget *parent, const QString &address);

    QTabWidget *tabs() const { return m_tabs; }

signals:
    // The open account or the workspace location changed: everything shown must be reloaded.
    void accountChanged();
    // A mobile settings value was written.
    void settingsValuesChanged();

public slots:
    void tabPageChanged(int index);
    void onClose();

    // Mobile settings values.
    void on_valuesTable_itemDoubleClicked(QTableWidgetItem *item);
    void valueChanged(QTableWidgetItem *item);

    // Account tab.
    void editBusinessEmailFinished();
    void editAccountEmailFinished();

    // Local tab.
    void on_ulvoTrack_chk_clicked(bool checked);
    void on_enableMultiAccnt_chk_stateChanged(int state);
    void on_rootLocationBTN_clicked();
    void on_btnCopyRootLocation_clicked();

    // Multiple accounts tab.
    void on_cbBusiness_currentTextChanged(const QString &name);
    void on_btnAddBusiness_clicked();
    void on_btnEditBusiness_clicked();
    void on_btnRemoveBusiness_clicked();
    void on_switchaccnt_btn_clicked();

protected:
    void reject() override;

private:
    QWidget *buildValuesTab();
    QWidget *buildAccountTab();
    QWidget *buildLocalTab();
    QWidget *buildAccountsTab();

    void loadValues();
    void loadAccountTab();
    void loadLocalTab();
    void loadAccounts();
    // The stored value of a row's key, put back into its cell.
    void restoreCell(QTableWidgetItem *item);
    // Sets the value cell of a key, if listed, without running the checks.
    void showValue(const QString &key, const QString &value);
    void markValuesChanged();
    // Reads the workspace again after its location or the open account changed.
    bool reopenWorkspace();
    void error(const QString &text);

    QTabWidget *m_tabs;
    QWidget *m_accountsPage;
    QTableWidget *m_values;
    QLineEdit *m_account;
    QLineEdit *m_businessEmail;
    QWidget *m_usersArea;
    QLineEdit *m_rootLocation;
    QCheckBox *m_ulvoTrack;
    QCheckBox *m_showExcludeExtras;
    QCheckBox *m_enableMultiAccount;
    QWidget *m_ediArea;
    QComboBox *m_business;
    QLineEdit *m_multiAccountId;
    QLineEdit *m_dataFolder;

    UsersHooks m_usersHooks;
    std::function<void()> m_ediRefresh;
    std::function<bool()> m_beforeAccountChange;
    EmailCheck m_emailCheck;
    QString m_switchedTo;
    bool m_valuesChanged = false;
    bool m_checkingBusinessEmail = false;
    bool m_loadingValues = false;
    bool m_offerFirstUsage = true;
};
