/*
 * First-run dialog that asks for the account e-mail, the e-mail receiving orders and the business
 * name. The constructor fills the three fields from the open workspace: the account from
 * Workspace, the order e-mail from the account settings and the business name from the Cfg folder.
 * OK checks the fields in order, stops at the first bad one, then writes account.ini, updates the
 * workspace's account, and finally writes the values file and the business name. It calls accept
 * only once every write has succeeded.
 */
#include "settings/dlgfirstusage.h"

#include "app/interaction.h"
#include "app/workspace.h"
#include "settings/settingsfiles.h"
#include "widgets/formhelpers.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTextBrowser>
#include <QVBoxLayout>

using FormHelpers::named;

DlgFirstUsage::DlgFirstUsage(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DlgFirstUsage"));
    setWindowTitle(tr("Ulvo - Account Emails"));
    resize(560, 480);

    auto *layout = new QVBoxLayout(this);
    // named() gives each widget an object name, and the dialog keeps the returned pointer.
    m_title = named(new QLabel(tr("Before you get started using Ulvo please enter the following:"), this), "title_lbl");
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_title->setWordWrap(true);
    layout->addWidget(m_title);

    auto *form = new QFormLayout;
    m_account = named(new QLineEdit(this), "accountLE");
    m_businessEmail = named(new QLineEdit(this), "businessEmailLE");
    m_businessName = named(new QLineEdit(this), "businessNameLE");
    form->addRow(tr("Ulvo Account Email:"), m_account);
    form->addRow(tr("Email for receiving orders:"), m_businessEmail);
    form->addRow(tr("Your business name:"), m_businessName);
    layout->addLayout(form);

    m_text = named(new QTextBrowser(this), "textBrowser");
    m_text->setOpenExternalLinks(true);
    m_text->setHtml(
        tr("<p>If you only want to try Ulvo Setup for now, press <b>Cancel</b>: you can connect your account "
           "later with Ctrl+Alt+U or from the Account page of the Settings.</p>"
           "<p><b>Ulvo Account Email</b> must be the email address you used to sign up for Ulvo. Your Ulvo Mobile "
           "devices register with it. It can later be changed only by Ulvo support.</p>"
           "<p><b>Email for receiving orders</b> receives the orders and worksheets sent from Ulvo Mobile. It may "
           "differ from the account email.</p>"
           "<p><b>Your business name</b> is shown in emails, quotes and invoices sent to your customers.</p>"
           "<p>Help: <a href=\"https://support.varnex.co.uk\">support.varnex.co.uk</a> or "
           "<a href=\"mailto:support@varnex.co.uk\">support@varnex.co.uk</a>.</p>"));
    layout->addWidget(m_text, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = named(new QPushButton(tr("OK"), this), "ok_btn");
    ok->setDefault(true);
    auto *cancel = named(new QPushButton(tr("Cancel"), this), "cancel_btn");
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &DlgFirstUsage::onOKClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    const QString account = Utils::Workspace::account();
    m_account->setText(account);
    // The order e-mail is read from the account settings key busem_s, while the business name
    // comes from bus_s in the Cfg folder.
    m_businessEmail->setText(Utils::Workspace::accountSettings().value(QStringLiteral("busem_s")).toString());
    m_businessName->setText(SettingsFiles::readValue(Utils::Workspace::cfgFolder(), QStringLiteral("bus_s")));
    // Once an account e-mail exists the title warns about changing it; the field itself stays
    // editable.
    if (!account.isEmpty())
        m_title->setText(tr("Please contact Ulvo support to change your account email."));
}

// Static so a caller can show the text after the dialog was cancelled, without an instance.
QString DlgFirstUsage::noAccountText()
{
    return tr("No Ulvo account email was entered, so nothing can be uploaded yet.\nYou can enter it later from the "
              "Account page of the Settings.");
}

void DlgFirstUsage::refuse(QLineEdit *field, const QString &text)
{
    Interaction::critical(this, tr("Ulvo"), text);
    // Focus returns to the rejected field so the user can correct it right away.
    field->setFocus();
}

void DlgFirstUsage::onOKClicked()
{
    const QString account = m_account->text().trimmed().toLower();
    if (!Utils::Workspace::isValidEmail(account))
        return refuse(m_account, tr("You must enter a valid account email"));
    const QString businessEmail = m_businessEmail->text().trimmed().toLower();
    if (!Utils::Workspace::isValidEmail(businessEmail))
        return refuse(m_businessEmail, tr("You must enter a valid business email"));
    // simplified() trims and collapses inner whitespace, so "  Smith   Ltd " becomes "Smith Ltd";
    // a name of spaces alone becomes empty and is refused.
    const QString businessName = m_businessName->text().simplified();
    if (businessName.isEmpty())
        return refuse(m_businessName, tr("You must enter a  business name"));

    // Each file is written whole; the first that fails is reported and the dialog stays open, so
    // OK can be pressed again once the cause is mended.
    const QString cfg = Utils::Workspace::cfgFolder();
    QString error;
    // account.ini goes first; the workspace's account is changed only after it was written, so the
    // two agree.
    if (!SettingsFiles::storeAccountValues(
            { { QStringLiteral("account"), account }, { QStringLiteral("busem_s"), businessEmail } }, &error)) {
        Interaction::critical(this, tr("Error"), error);
        return;
    }
    // Set before the values file is written; if a later write fails, the account stays connected
    // and a repeated OK rewrites all files.
    Utils::Workspace::setAccount(account);
    SettingsFiles::SettingsFile values(cfg + SettingsFiles::valuesFileName());
    // With || the business name is written only after the values file succeeded, and either
    // failure leaves its text in the same error string.
    if (!values.setValues(
            { { QStringLiteral("busem_s"), businessEmail }, { QStringLiteral("bus_s"), businessName } }, &error)
        || !SettingsFiles::setBusinessName(cfg, businessName, &error)) {
        Interaction::critical(this, tr("Error"), error);
        return;
    }
    // Reached only after every write succeeded.
    accept();
}
