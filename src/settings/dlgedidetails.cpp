/*
 * Shows the upload connection settings of the open account's Cfg folder and writes them back on
 * OK. The constructor fills both combo boxes from EdiSettings' lists, then reads the stored
 * details and selects or fills each field from them. Choosing a remote service can switch the
 * protocol to the one EdiSettings proposes. accept() closes only after save() has written the
 * file, and done() stores the window geometry whichever way the dialog closes.
 */
#include "settings/dlgedidetails.h"

#include "app/interaction.h"
#include "app/utils.h"
#include "app/windowgeometry.h"
#include "app/workspace.h"
#include "settings/edisettings.h"
#include "widgets/formhelpers.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFont>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using FormHelpers::named;

namespace {
// Settings group for the dialog's size and position; restoreGeometry and saveGeometry must use the
// same group so a kept size is found again.
const QString GeometryGroup = QStringLiteral("edidlg");

// The entry equal to the text ignoring letter case, or -1.
int findIgnoringCase(const QComboBox *box, const QString &text)
{
    // Qt::MatchFixedString compares the whole text without regard to case, so a stored "FTP"
    // selects an entry "ftp"; no match gives -1, and setCurrentIndex(-1) leaves the box with
    // nothing selected.
    return box->findText(text, Qt::MatchFixedString);
}
} // namespace

// The Cfg folder is fixed here, so save() writes to the same folder the constructor read from,
// even if the open account changes while the dialog is up.
DlgEDIDetails::DlgEDIDetails(QWidget *parent)
    : QDialog(parent)
    , m_cfgFolder(Utils::Workspace::cfgFolder())
    , removeSrv_cb(named(new QComboBox(this), "removeSrv_cb"))
    , scheme_cb(named(new QComboBox(this), "scheme_cb"))
    , ediAddress_le(named(new QLineEdit(this), "ediAddress_le"))
    , ediUserName_le(named(new QLineEdit(this), "ediUserName_le"))
    , ediUserPass_le(named(new QLineEdit(this), "ediUserPass_le"))
    , ediPath_le(named(new QLineEdit(this), "ediPath_le"))
    , ediAccntCode_le(named(new QLineEdit(this), "ediAccntCode_le"))
    , ediAccntName_le(named(new QLineEdit(this), "ediAccntName_le"))
    , ediOther_le(named(new QLineEdit(this), "ediOther_le"))
    , ok_btn(named(new QPushButton(tr("OK"), this), "ok_btn"))
    , cancel_btn(named(new QPushButton(tr("Cancel"), this), "cancel_btn"))
{
    setWindowTitle(tr("External Upload Details"));

    ediAddress_le->setPlaceholderText(tr("e.g. ftp.supplier.example or orders.supplier.example"));
    ediUserName_le->setPlaceholderText(tr("username to login to the upload service"));
    ediUserPass_le->setPlaceholderText(tr("password to login to the upload service"));
    // PasswordEchoOnEdit masks the text except while the field is being edited.
    ediUserPass_le->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    ediPath_le->setPlaceholderText(tr("The ftp folder/file prefix e.g. EDI-"));
    ediPath_le->setToolTip(tr("You should have at least \"EDI-\" in this field: it is the standard file prefix.\n"
                              "You may put a folder in front of it, e.g. Orders/EDI-"));
    ediOther_le->setToolTip(tr("A comma separated list of name=value settings,\n"
                               "e.g. totPrices_b=true to send the total and deposit prices with the order."));

    auto *heading = new QLabel(tr("Connection Details"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);

    // Wide enough for the hints, whatever size was last kept.
    for (QLineEdit *line : { ediAddress_le, ediUserName_le, ediUserPass_le, ediPath_le, ediOther_le })
        line->setMinimumWidth(260);

    auto *form = new QFormLayout;
    form->addRow(tr("Remote Service"), removeSrv_cb);
    form->addRow(tr("Protocol"), scheme_cb);
    form->addRow(tr("Host"), ediAddress_le);
    form->addRow(tr("User Name"), ediUserName_le);
    form->addRow(tr("Password"), ediUserPass_le);
    form->addRow(tr("Path/File Prefix"), ediPath_le);
    form->addRow(tr("Account Code"), ediAccntCode_le);
    form->addRow(tr("Account Name"), ediAccntName_le);
    form->addRow(tr("Other Settings"), ediOther_le);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(ok_btn, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancel_btn, QDialogButtonBox::RejectRole);
    ok_btn->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &DlgEDIDetails::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DlgEDIDetails::reject);
    // activated is emitted only for a choice made by the user, not for the setCurrentIndex calls
    // below, so loading the stored remote never overrides the stored protocol.
    connect(removeSrv_cb, QOverload<int>::of(&QComboBox::activated), this, &DlgEDIDetails::on_removeSrv_cb_activated);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(form);
    layout->addWidget(buttons);

    Utils::Window::restoreGeometry(this, GeometryGroup, QSize(250, 150));
    // The lists must be filled before the stored values are matched against them.
    removeSrv_cb->addItems(EdiSettings::remotes());
    scheme_cb->addItems(EdiSettings::schemes());

    QString passwordError;
    // read() can report a password problem through passwordError while still returning the other
    // fields, so the form is filled either way.
    const EdiSettings::Details details = EdiSettings::read(m_cfgFolder, &passwordError);
    // A stored remote or protocol missing from the list leaves its box unselected, and save()
    // would then write an empty currentText for it.
    removeSrv_cb->setCurrentIndex(findIgnoringCase(removeSrv_cb, details.remote));
    scheme_cb->setCurrentIndex(findIgnoringCase(scheme_cb, details.scheme));
    ediAddress_le->setText(details.address);
    ediPath_le->setText(details.path);
    ediUserName_le->setText(details.userName);
    ediAccntCode_le->setText(details.accountCode);
    ediAccntName_le->setText(details.accountName);
    // The stored settings are turned into the comma-separated name=value text for editing; save()
    // parses that text back with parseOther.
    ediOther_le->setText(EdiSettings::formatOther(details.other));
    // With a password error the password field stays empty; the message is parented to the
    // caller's window because this dialog is not shown yet.
    if (!passwordError.isEmpty())
        Interaction::information(parent, tr("Ulvo"), tr("Password error\n\n") + passwordError);
    else
        ediUserPass_le->setText(details.password);
}

DlgEDIDetails::~DlgEDIDetails() = default;

void DlgEDIDetails::on_removeSrv_cb_activated(int index)
{
    // An empty proposal, or one that is not in the protocol list, leaves the current protocol as
    // it is.
    const QString scheme = EdiSettings::proposedScheme(removeSrv_cb->itemText(index));
    if (scheme.isEmpty())
        return;
    const int found = findIgnoringCase(scheme_cb, scheme);
    if (found >= 0)
        scheme_cb->setCurrentIndex(found);
}

bool DlgEDIDetails::save()
{
    EdiSettings::Details details;
    details.remote = removeSrv_cb->currentText();
    details.scheme = scheme_cb->currentText();
    details.address = ediAddress_le->text();
    details.path = ediPath_le->text();
    details.userName = ediUserName_le->text();
    details.password = ediUserPass_le->text();
    details.accountCode = ediAccntCode_le->text();
    details.accountName = ediAccntName_le->text();
    details.other = EdiSettings::parseOther(ediOther_le->text());
    QString error;
    // On failure the error is shown and false keeps the dialog open, so the user can correct the
    // input and press OK again.
    if (EdiSettings::write(m_cfgFolder, details, &error))
        return true;
    Interaction::critical(this, tr("Error"), error);
    return false;
}

void DlgEDIDetails::accept()
{
    if (save())
        QDialog::accept();
}

void DlgEDIDetails::done(int result)
{
    // Every close, through accept, reject or the window's close button, passes through done, so
    // the geometry is kept in all cases.
    Utils::Window::saveGeometry(this, GeometryGroup);
    QDialog::done(result);
}
