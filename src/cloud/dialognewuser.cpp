#include "cloud/dialognewuser.h"

#include "cloud/accountusers.h"
#include "widgets/formhelpers.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using FormHelpers::named;

DialogNewUser::DialogNewUser(QWidget *parent)
    : QDialog(parent)
    , userID_le(named(new QLineEdit(this), "userID_le"))
    , userName_le(named(new QLineEdit(this), "userName_le"))
    , ok_btn(named(new QPushButton(tr("OK"), this), "ok_btn"))
    , cancel_btn(named(new QPushButton(tr("Cancel"), this), "cancel_btn"))
{
    setWindowTitle(tr("New Ulvo Mobile User"));

    userID_le->setPlaceholderText(tr("enter user's initials or other short ID"));
    // Letters are turned to lower case: eight letters or digits and one optional digit or sign.
    userID_le->setInputMask(QStringLiteral("<NNNNNNNN#;"));
    userID_le->setToolTip(tr("The User ID is a short identifier such as the user's initials.\n"
                             "It can contain up to 8 letters or numbers.\n"
                             "It is used as part of the order numbers created on the device."));

    userName_le->setToolTip(tr("This is displayed on the Ulvo Mobile settings screen after registering the device."));
    userName_le->setValidator(new QRegularExpressionValidator(AccountUsers::userNamePattern(), userName_le));

    auto *form = new QFormLayout;
    form->addRow(tr("User ID:"), userID_le);
    form->addRow(tr("User Name:"), userName_le);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(ok_btn, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancel_btn, QDialogButtonBox::RejectRole);
    ok_btn->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    resize(324, 121);
}

DialogNewUser::~DialogNewUser() = default;

QString DialogNewUser::userId() const
{
    return userID_le->text().simplified();
}

QString DialogNewUser::userName() const
{
    return userName_le->text().simplified();
}
