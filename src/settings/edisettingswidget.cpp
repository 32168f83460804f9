/*
 * Builds the order-transfer controls in a grid and keeps them in step with edi.cfg in the open
 * account's Cfg folder. It also runs the code-column update on the GUI thread. Progress reaches
 * the label through the widget's own addCodeProgSig signal, which is connected to addCodeProgress.
 * A processEvents call after each emit lets the label repaint while the update blocks.
 * aboutToAdjust and adjusted are emitted around the update, so the owner can save its tables
 * before and reload them after.
 */
#include "settings/edisettingswidget.h"

#include "app/interaction.h"
#include "app/workspace.h"
#include "settings/dlgedidetails.h"
#include "settings/edisettings.h"
#include "widgets/formhelpers.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

using FormHelpers::named;

EdiSettingsWidget::EdiSettingsWidget(QWidget *parent)
    : QWidget(parent)
    , blindata_chk(named(new QCheckBox(tr("Enable Blindata integration."), this), "blindata_chk"))
    , ediDetails_btn(FormHelpers::button(this, "ediDetails_btn", tr("Blindata EDI Settings...")))
    , addCodeCols_btn(FormHelpers::button(this, "addCodeCols_btn", tr("Add Blindata Code Columns...")))
    , addCodesProgress_lbl(named(new QLabel(this), "addCodesProgress_lbl"))
{
    blindata_chk->setToolTip(tr("Send the orders taken on Ulvo Mobile directly to the supplier's order system.\n"
                                "The ranges and extras also need the supplier's product and fabric codes."));
    addCodeCols_btn->setToolTip(tr("Add the supplier code columns to every range and extras table."));
    addCodesProgress_lbl->setWordWrap(true);

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(blindata_chk, 0, 0, 1, 2);
    layout->addWidget(ediDetails_btn, 1, 0);
    layout->addWidget(addCodeCols_btn, 2, 0);
    layout->addWidget(addCodesProgress_lbl, 2, 1);
    layout->setColumnStretch(1, 1);

    connect(blindata_chk, &QCheckBox::clicked, this, &EdiSettingsWidget::bdataChkbChanged);
    connect(ediDetails_btn, &QPushButton::clicked, this, &EdiSettingsWidget::on_ediDetails_btn_clicked);
    connect(addCodeCols_btn, &QPushButton::clicked, this, &EdiSettingsWidget::on_addCodeCols_btn_clicked);
    connect(this, &EdiSettingsWidget::addCodeProgSig, this, &EdiSettingsWidget::addCodeProgress);
    refresh();
}

EdiSettingsWidget::~EdiSettingsWidget() = default;

void EdiSettingsWidget::refresh()
{
    const QString cfg = Utils::Workspace::cfgFolder();
    const bool offered = EdiSettings::fileExists(cfg);
    // The box is checked only when edi.cfg exists and marks the transfer enabled. Without the file
    // the box is hidden and unchecked, so showButtons hides the buttons too.
    blindata_chk->setChecked(offered && EdiSettings::enabled(cfg));
    blindata_chk->setVisible(offered);
    showButtons(blindata_chk->isChecked());
    // Clears the outcome of an earlier update, which may have belonged to another account.
    addCodesProgress_lbl->clear();
}

void EdiSettingsWidget::showButtons(bool shown)
{
    ediDetails_btn->setVisible(shown);
    addCodeCols_btn->setVisible(shown);
    addCodesProgress_lbl->setVisible(shown);
}

void EdiSettingsWidget::bdataChkbChanged(bool checked)
{
    QString error;
    if (!EdiSettings::setEnabled(Utils::Workspace::cfgFolder(), checked, &error)) {
        Interaction::critical(this, tr("Error"), error);
        // After a failed write the box goes back to its previous state and the buttons stay as
        // they were, matching the file. setChecked does not emit clicked, so this does not call
        // the slot again.
        blindata_chk->setChecked(!checked);
        return;
    }
    showButtons(checked);
}

void EdiSettingsWidget::on_ediDetails_btn_clicked()
{
    DlgEDIDetails dialog(this);
    Interaction::exec(&dialog);
}

void EdiSettingsWidget::addCodeProgress(const QString &text)
{
    addCodesProgress_lbl->setText(text);
}

void EdiSettingsWidget::on_addCodeCols_btn_clicked()
{
    emit aboutToAdjust();
    addCodeCols_btn->setEnabled(false);
    emit addCodeProgSig(EdiSettings::addingCodesText());
    // Lets the label repaint before the blocking update starts, while clicks and key presses wait
    // unhandled.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const EdiSettings::CodeColumnsResult result
        = EdiSettings::addCodeColumns(Utils::Workspace::productFolder(), [this](const QString &text) {
              emit addCodeProgSig(text);
              QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
          });
    emit addCodeProgSig(EdiSettings::completedText(result));
    // The button is enabled again even when some tables failed; those are listed in the label.
    addCodeCols_btn->setEnabled(true);
    emit adjusted();
}
