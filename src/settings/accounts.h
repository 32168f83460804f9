#pragma once

#include <QString>
#include <QStringList>

// The accounts of a workspace root: one folder each, holding account.ini, Cfg/ and usually
// Products/ (an account may use another account's products folder). The rules for listing,
// creating, editing, deleting and moving them; the dialogs only gather the input.
namespace Accounts {

// Names of the root's folders that hold an account.ini, in name order ignoring case.
QStringList accountNames(const QString &rootFolder);
// Names of the root's folders that hold a Cfg folder, and those that hold a Products folder.
QStringList cfgFolderNames(const QString &rootFolder);
QStringList productFolderNames(const QString &rootFolder);

struct Details
{
    bool exists = false; // account.ini is there
    QString accountIni;
    QString account; // "account"
    QString productFolder; // "productFolder" as stored
    QString productDataName; // name of the folder that holds the products folder
};
Details details(const QString &rootFolder, const QString &name);

// Whether two paths name the same folder, and whether one lies inside the other.
bool sameFolder(const QString &a, const QString &b);
bool isInside(const QString &inner, const QString &outer);

// Why an account may not be deleted, or empty: the account that is open, and an account whose
// products folder another account uses, are kept.
QString deletionRefusal(const QString &rootFolder, const QString &name, const QString &openAccountName);

// Copies the whole root into a new location (never overwriting, "logs" left out). Products
// folders that lay inside the old root are pointed at their copies, so the accounts at the new
// location work on their own data.
bool copyRoot(const QString &rootFolder, const QString &newRoot, QString *errorText);

// Whether a typed account name can be an account folder's name.
bool isUsableName(const QString &name);

// An account created or edited in the account dialog.
struct AccountForm
{
    QString name; // folder name inside the root
    QString account; // account e-mail
    QString businessEmail; // order e-mail
    QString businessName;
    QString cfgSource; // new accounts: the account whose Cfg folder is copied
    enum class Products { NewEmpty, Account, Folder } products = Products::NewEmpty;
    QString productSource; // the account (Products::Account) or the folder (Products::Folder)
};

// The values an edited account had when the dialog opened.
struct InitialValues
{
    QString businessEmail;
    QString businessName;
    QString productSource; // as AccountForm::productSource, empty when unknown
    AccountForm::Products products = AccountForm::Products::NewEmpty;
};
InitialValues initialValues(const QString &rootFolder, const QString &name);

// Creates the account's folders and writes its settings: the copied Cfg folder (new accounts),
// the order e-mail and business name when changed (the business name also in the quote
// documents), the account e-mail, and the products folder. False with the text to show when a
// step failed; earlier steps stay.
bool writeAccount(
    const QString &rootFolder, const AccountForm &form, bool isNew, const InitialValues &initial, QString *errorText);

} // namespace Accounts
