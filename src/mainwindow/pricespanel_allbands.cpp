// A change of the all-bands percentage, shown band by band before it is made: the preview works
// out every band's selling prices with the price table model, as the grid shows them.
#include "mainwindow/pricespanel.h"

#include "app/interaction.h"
#include "mainwindow/pricingcontrols.h"
#include "pricing/dlgpricepreview.h"
#include "storage/catalogue.h"
#include "tables/bandpricepreview.h"
#include "tables/doublespinbox.h"
#include "widgets/formhelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLayout>
#include <QPushButton>

using FormHelpers::named;

void PricesPanel::setupAllBandsPreview(QLayout *layout)
{
    m_allBandsPreview = FormHelpers::button(this, "btnAllBandsPreview", tr("Change All Bands..."),
        tr("Shows what a new change for all bands does to every price table of this product before making it."));
    m_allBandsPreview->hide();
    layout->addWidget(m_allBandsPreview);
    connect(m_allBandsPreview, &QPushButton::clicked, this, &PricesPanel::onAllBandsPreview);
}

void PricesPanel::updateAllBandsButton()
{
    m_allBandsPreview->setVisible(
        !m_product.isEmpty() && m_bands->count() > 1 && !m_pricing->values().trade && !m_showBase->isChecked());
}

void PricesPanel::onAllBandsPreview()
{
    DoubleSpinBox *allBands = m_pricing->allBandsBox();
    if (m_product.isEmpty() || !allBands)
        return;
    // The preview reads the band files: the shown band's edits are written first.
    save();

    const Catalogue catalogue = Catalogue::current();
    const double now = allBands->value();
    DlgPricePreview dialog(this);
    dialog.setWindowTitle(tr("Change All Bands"));
    dialog.setAcceptText(tr("Apply to All Bands"));
    auto *input = new QWidget(&dialog);
    auto *form = new QFormLayout(input);
    form->setContentsMargins(0, 0, 0, 0);
    auto *value = named(new QDoubleSpinBox(input), "sbNewAllBands");
    value->setRange(allBands->minimum(), allBands->maximum());
    value->setDecimals(allBands->decimals());
    value->setSuffix(QStringLiteral(" %"));
    value->setValue(now);
    form->addRow(tr("New change for all bands (now %1 %):").arg(allBands->textFromValue(now)), value);
    dialog.addInputWidget(input);

    const QString product = m_product;
    auto refresh = [&dialog, &catalogue, product, now, value] {
        dialog.setPreview(
            PriceAdjustment::preview(BandPricePreview::allBandsChange(catalogue, product, now, value->value())));
    };
    connect(value, qOverload<double>(&QDoubleSpinBox::valueChanged), &dialog, refresh);
    refresh();
    value->setFocus();
    value->selectAll();
    if (Interaction::exec(&dialog) != QDialog::Accepted || m_product != product)
        return;
    // Set through the box like a typed value: shown, saved and undoable as usual.
    allBands->setValue(value->value());
}
