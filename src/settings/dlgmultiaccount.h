#pragma once

#include "settings/accounts.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;

// Creates a new account of this workspace or edits one: its folder name, account e-mail, order
// e-mail, business name, the settings it starts from (new accounts) and the product data it uses
// (its own, another account's, or any folder chosen with "Other...").
class DlgMultiAccount : public QDialog
{
    Q_OBJECT

public:
    // An empty name creates a new account.
    explicit DlgMultiAccount(const QString &name, QWidget *parent = nullptr);

public slots:
    void on_OKbtn_clicked();

private:
    void refuse(QLineEdit *field, const QString &text);
    // "Other...": asks for a folder; the list then shows it, or goes back when cancelled.
    void productChoiceActivated(int index);
    Accounts::AccountForm::Products productsChoice(QString *source) const;

    QString m_name;
    Accounts::InitialValues m_initial;
    QLineEdit *m_accountName;
    QLineEdit *m_account;
    QLineEdit *m_businessEmail;
    QLineEdit *m_businessName;
    QLabel *m_cfgLabel;
    QComboBox *m_cfgFolders;
    QComboBox *m_productFolders;
    int m_lastProductIndex = 0;
};
