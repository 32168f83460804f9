/*
 * Asks for a new mobile settings value: a key, a description and a value, each in its own line
 * field. On OK the three texts are copied into members, which the caller reads through key(),
 * description() and value() after the dialog closes. Cancel closes the dialog without copying
 * anything.
 */
#include "settings/dlgnewsettingsvalue.h"

#include "widgets/formhelpers.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using FormHelpers::named;

DlgNewSettingsValue::DlgNewSettingsValue(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DlgNewSettingsValue"));
    setWindowTitle(tr("New Mobile Settings Value"));
    resize(420, 160);
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(tr("For use by Ulvo Support"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    auto *form = new QFormLayout;
    m_key = named(new QLineEdit(this), "key_le");
    m_description = named(new QLineEdit(this), "desc_le");
    m_value = named(new QLineEdit(this), "value_le");
    form->addRow(tr("Key"), m_key);
    form->addRow(tr("Description"), m_description);
    form->addRow(tr("Value"), m_value);
    layout->addLayout(form);
    auto *buttons = named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this), "buttonBox");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &DlgNewSettingsValue::on_buttonBox_accepted);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// The texts are copied before accept() so they can still be read once the dialog has closed. After
// Cancel they stay empty.
void DlgNewSettingsValue::on_buttonBox_accepted()
{
    m_keyText = m_key->text();
    m_descriptionText = m_description->text();
    m_valueText = m_value->text();
    accept();
}
