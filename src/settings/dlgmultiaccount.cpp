/*
 * Creates an account when the given name is empty and edits the named account otherwise. The
 * constructor builds the form from the Accounts folder lists; when editing it fills the fields
 * from Accounts::details and initialValues, locks the name and account e-mail, and hides the Cfg
 * choice. The products box holds "New empty product set" at 0, then account names, then any
 * folders picked through "Other...", and "Other..." itself last. productChoiceActivated keeps that
 * layout, productsChoice turns the selection into an AccountForm::Products value and source, and
 * on_OKbtn_clicked checks the fields and hands the form to Accounts::writeAccount.
 */
#include "settings/dlgmultiaccount.h"

#include "app/interaction.h"
#include "app/workspace.h"
#include "widgets/formhelpers.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using FormHelpers::named;

namespace {
// Item data role holding a chosen folder's cleaned path with forward slashes; account entries and
// the two fixed entries have none, which is how productsChoice tells them apart.
constexpr int FolderRole = Qt::UserRole + 1; // a folder chosen with "Other..."
}

DlgMultiAccount::DlgMultiAccount(const QString &name, QWidget *parent)
    : QDialog(parent)
    , m_name(name)
{
    setObjectName(QStringLiteral("DlgMultiAccount"));
    resize(540, 360);
    const QString root = Utils::Workspace::rootFolder();

    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_accountName = named(new QLineEdit(this), "accountNameLE");
    m_accountName->setPlaceholderText(tr("a short name used to identify this account"));
    // Typing is limited to word characters, hyphen, space, dot and parentheses, at most 50
    // characters.
    m_accountName->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[\\w\\d\\- \\.\\(\\)]{0,50}")), m_accountName));
    m_account = named(new QLineEdit(this), "accountLE");
    m_account->setPlaceholderText(tr("a unique email used as the account ID"));
    // One expression serves both e-mail fields; on OK the text is checked again with
    // Workspace::isValidEmail.
    const QRegularExpression email(QStringLiteral("^[_a-z0-9-]+(.[a-z0-9-]+)@[a-z0-9-]+(.[a-z0-9-]+)*(.[a-z]{2,4})$"));
    m_account->setValidator(new QRegularExpressionValidator(email, m_account));
    m_businessEmail = named(new QLineEdit(this), "businessEmailLE");
    m_businessEmail->setValidator(new QRegularExpressionValidator(email, m_businessEmail));
    m_businessName = named(new QLineEdit(this), "businessNameLE");
    m_businessName->setPlaceholderText(tr("used in customer emails etc."));
    form->addRow(tr("Account Name:"), m_accountName);
    form->addRow(tr("Ulvo Account email:"), m_account);
    form->addRow(tr("Email for receiving orders:"), m_businessEmail);
    form->addRow(tr("Business name:"), m_businessName);
    layout->addLayout(form);

    m_cfgLabel = new QLabel(
        tr("Select the account data (Mobile settings, Quote template etc) to copy to this new account:"), this);
    m_cfgLabel->setWordWrap(true);
    m_cfgFolders = named(new QComboBox(this), "cfgFolders_cb");
    // The Cfg choice is used only for a new account, as the folder whose Cfg is copied.
    m_cfgFolders->addItems(Accounts::cfgFolderNames(root));
    layout->addWidget(m_cfgLabel);
    layout->addWidget(m_cfgFolders);

    auto *productsLabel = new QLabel(tr("The Product and Price Data used by this account:"), this);
    m_productFolders = named(new QComboBox(this), "productFolders_cb");
    m_productFolders->addItem(tr("New empty product set"));
    m_productFolders->addItems(Accounts::productFolderNames(root));
    m_productFolders->addItem(tr("Other..."));
    layout->addWidget(productsLabel);
    layout->addWidget(m_productFolders);
    connect(m_productFolders, qOverload<int>(&QComboBox::activated), this, &DlgMultiAccount::productChoiceActivated);

    auto *note = new QLabel(tr("After creating the new account, you can change the email for receiving orders, "
                               "business name etc from the Mobile Settings."),
        this);
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = named(new QPushButton(tr("OK"), this), "OKbtn");
    auto *cancel = named(new QPushButton(tr("Cancel"), this), "Cancelbtn");
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &DlgMultiAccount::on_OKbtn_clicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    if (m_name.isEmpty()) {
        setWindowTitle(tr("Create New Account"));
        return;
    }
    setWindowTitle(tr("Edit account for ") + m_name);
    m_accountName->setText(m_name);
    m_accountName->setReadOnly(true);
    m_account->setText(Accounts::details(root, m_name).account);
    m_account->setReadOnly(true);
    m_cfgLabel->hide();
    m_cfgFolders->hide();
    // Kept so productsChoice can fall back to the stored products choice and writeAccount can
    // compare the edited values against it.
    m_initial = Accounts::initialValues(root, m_name);
    m_businessEmail->setText(m_initial.businessEmail);
    m_businessName->setText(m_initial.businessName);
    int index = -1;
    if (m_initial.products == Accounts::AccountForm::Products::Account) {
        // Only the account entries between the first and the last item are searched, ignoring
        // case; with no match index stays -1 and nothing is selected.
        for (int i = 1; i < m_productFolders->count() - 1; ++i) {
            if (m_productFolders->itemText(i).compare(m_initial.productSource, Qt::CaseInsensitive) == 0)
                index = i;
        }
    } else if (m_initial.products == Accounts::AccountForm::Products::Folder) {
        // The stored folder gets its own entry just before "Other...", shown with native
        // separators and keeping the stored path in FolderRole.
        index = m_productFolders->count() - 1;
        m_productFolders->insertItem(index, QDir::toNativeSeparators(m_initial.productSource));
        m_productFolders->setItemData(index, m_initial.productSource, FolderRole);
    }
    m_productFolders->setCurrentIndex(index);
    // Remembered so that cancelling a later "Other..." choice can restore it.
    m_lastProductIndex = index;
}

void DlgMultiAccount::productChoiceActivated(int index)
{
    // Any entry but "Other..." is simply remembered as the current choice.
    if (index != m_productFolders->count() - 1) {
        m_lastProductIndex = index;
        return;
    }
    const QString folder = Interaction::existingDirectory(
        this, tr("The Product and Price Data used by this account"), Utils::Workspace::rootFolder());
    // The activation has already made "Other..." current, so a cancelled folder chooser returns to
    // the previous choice.
    if (folder.isEmpty()) {
        m_productFolders->setCurrentIndex(m_lastProductIndex);
        return;
    }
    // Normalised so the same folder picked twice compares equal, e.g. "C:\Data\Prod\" becomes
    // "C:/Data/Prod".
    const QString path = QDir::cleanPath(QDir::fromNativeSeparators(folder));
    int at = -1;
    // A folder already listed is selected again rather than added twice; the paths are compared
    // exactly, with letter case.
    for (int i = 0; i < m_productFolders->count(); ++i) {
        if (m_productFolders->itemData(i, FolderRole).toString() == path)
            at = i;
    }
    if (at < 0) {
        at = m_productFolders->count() - 1;
        m_productFolders->insertItem(at, QDir::toNativeSeparators(path));
        m_productFolders->setItemData(at, path, FolderRole);
    }
    m_productFolders->setCurrentIndex(at);
    m_lastProductIndex = at;
}

Accounts::AccountForm::Products DlgMultiAccount::productsChoice(QString *source) const
{
    const int index = m_productFolders->currentIndex();
    // Folder entries are checked first because they sit in the same index range as the account
    // entries.
    const QString folder = m_productFolders->itemData(index, FolderRole).toString();
    if (!folder.isEmpty()) {
        *source = folder;
        return Accounts::AccountForm::Products::Folder;
    }
    // Between the first and last items, an entry without a folder is an account name.
    if (index > 0 && index < m_productFolders->count() - 1) {
        *source = m_productFolders->itemText(index);
        return Accounts::AccountForm::Products::Account;
    }
    // Only an edited account can have no selection, when its stored products could not be matched
    // in the constructor.
    if (index < 0) {
        // Nothing chosen for an account edited: its product data stays as it is.
        *source = m_initial.productSource;
        return m_initial.products;
    }
    // Here the selection is index 0, the new empty product set.
    source->clear();
    return Accounts::AccountForm::Products::NewEmpty;
}

void DlgMultiAccount::refuse(QLineEdit *field, const QString &text)
{
    Interaction::critical(this, tr("Ulvo"), text);
    field->setFocus();
}

void DlgMultiAccount::on_OKbtn_clicked()
{
    Accounts::AccountForm form;
    form.name = m_accountName->text().simplified();
    if (form.name.isEmpty())
        return refuse(m_accountName, tr("You must enter an account name"));
    const QString root = Utils::Workspace::rootFolder();
    // The name checks apply only to new accounts, since an edited account's name is read-only.
    if (m_name.isEmpty()) {
        if (!Accounts::isUsableName(form.name))
            return refuse(m_accountName, tr("An account name cannot begin or end with a dot."));
        // Any file or folder of that name in the root refuses the name, not only an existing
        // account.
        if (QFileInfo::exists(QDir(root).filePath(form.name)))
            return refuse(m_accountName, tr("An account named %1 already exists.").arg(form.name));
    }
    // The account e-mail is lowered; the order e-mail below is only trimmed.
    form.account = m_account->text().trimmed().toLower();
    if (form.account.isEmpty() || !Utils::Workspace::isValidEmail(form.account))
        return refuse(m_account, tr("You must enter a valid account email ID"));
    form.businessEmail = m_businessEmail->text().trimmed();
    if (!Utils::Workspace::isValidEmail(form.businessEmail))
        return refuse(m_businessEmail, tr("You must enter a valid email for receiving orders"));
    form.businessName = m_businessName->text().simplified();
    if (form.businessName.isEmpty())
        return refuse(m_businessName, tr("You must enter a  business name"));
    // Passed for edits as well, where the box is hidden; isNew tells writeAccount whether it is
    // used.
    form.cfgSource = m_cfgFolders->currentText();
    form.products = productsChoice(&form.productSource);

    QString reason;
    // For a new account m_initial still has its default values, and isNew follows from the empty
    // m_name.
    if (!Accounts::writeAccount(root, form, m_name.isEmpty(), m_initial, &reason)) {
        Interaction::critical(this, tr("Ulvo"), reason);
        return;
    }
    // The open account's identity follows its account.ini.
    if (form.name == Utils::Workspace::accountName())
        Utils::Workspace::setAccount(form.account);
    // Closes only after writeAccount succeeded; on failure the dialog stays open with the reason
    // shown.
    accept();
}
