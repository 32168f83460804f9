#include "pricing/dlgaddpricetable.h"

#include "app/interaction.h"
#include "app/utils.h"
#include "app/windowgeometry.h"
#include "pricing/newpricetable.h"
#include "storage/catalogue.h"
#include "storage/cataloguesettings.h"
#include "widgets/inputdialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
const QString kGeometryGroup = QStringLiteral("addptabledlg");
} // namespace

DlgAddPriceTable::DlgAddPriceTable(const QString &product, QWidget *parent)
    : QDialog(parent)
    , m_pricesFolder(Catalogue::current().pricesFolder(product))
    , name_le(new QLineEdit(this))
    , priceKind_gb(new QGroupBox(this))
    , rbTrade(new QRadioButton(tr("Trade Prices"), priceKind_gb))
    , rbRetail(new QRadioButton(tr("Retail Prices"), priceKind_gb))
    , rbGrid(new QRadioButton(tr("Prices will be copied and pasted from an existing price table."), this))
    , rbSqm(new QRadioButton(this))
    , sbSqmPrice(new QDoubleSpinBox(this))
    , chkMinPrice(new QCheckBox(tr("Set a minimum square metre price of"), this))
    , sbMinPrice(new QDoubleSpinBox(this))
    , chkMinSize(new QCheckBox(tr("Set min width x drop for pricing"), this))
    , sbMinWidth(new QSpinBox(this))
    , sbMinDrop(new QSpinBox(this))
    , ok_btn(new QPushButton(tr("OK"), this))
    , cancel_btn(new QPushButton(tr("Cancel"), this))
    , m_kindGroup(new QButtonGroup(this))
    , m_tableGroup(new QButtonGroup(this))
{
    setWindowTitle(tr("Add New Price Table"));
    name_le->setObjectName(QStringLiteral("name_le"));
    priceKind_gb->setObjectName(QStringLiteral("priceKind_gb"));
    rbTrade->setObjectName(QStringLiteral("rbTrade"));
    rbRetail->setObjectName(QStringLiteral("rbRetail"));
    rbGrid->setObjectName(QStringLiteral("rbGrid"));
    rbSqm->setObjectName(QStringLiteral("rbSqm"));
    sbSqmPrice->setObjectName(QStringLiteral("sbSqmPrice"));
    chkMinPrice->setObjectName(QStringLiteral("chkMinPrice"));
    sbMinPrice->setObjectName(QStringLiteral("sbMinPrice"));
    chkMinSize->setObjectName(QStringLiteral("chkMinSize"));
    sbMinWidth->setObjectName(QStringLiteral("sbMinWidth"));
    sbMinDrop->setObjectName(QStringLiteral("sbMinDrop"));
    ok_btn->setObjectName(QStringLiteral("ok_btn"));
    cancel_btn->setObjectName(QStringLiteral("cancel_btn"));

    name_le->setToolTip(tr("Type the new price band or price table name."));
    name_le->setPlaceholderText(tr("Type the new price band or price table name."));
    name_le->setMaxLength(220);
    name_le->setValidator(nameValidator(name_le));

    priceKind_gb->setTitle(tr("Will the price data be copied from trade prices or retail prices?"));
    m_kindGroup->addButton(rbTrade);
    m_kindGroup->addButton(rbRetail);
    m_tableGroup->addButton(rbGrid);
    m_tableGroup->addButton(rbSqm);

    for (QDoubleSpinBox *box : { sbSqmPrice, sbMinPrice }) {
        box->setRange(0, 9999.99);
        box->setDecimals(2);
    }
    sbMinWidth->setRange(0, 100000);
    sbMinWidth->setValue(1000);
    sbMinDrop->setRange(1000, 100000);
    sbMinDrop->setValue(1000);
    ok_btn->setDefault(true);

    auto *kindLayout = new QHBoxLayout(priceKind_gb);
    kindLayout->addWidget(rbTrade);
    kindLayout->addWidget(rbRetail);

    auto *grid = new QGridLayout;
    grid->addWidget(rbSqm, 0, 0);
    grid->addWidget(sbSqmPrice, 0, 1);
    grid->addWidget(chkMinPrice, 1, 0);
    grid->addWidget(sbMinPrice, 1, 1);
    grid->addWidget(chkMinSize, 2, 0);
    auto *sizeLayout = new QHBoxLayout;
    sizeLayout->addWidget(sbMinWidth);
    sizeLayout->addWidget(new QLabel(QStringLiteral("x"), this));
    sizeLayout->addWidget(sbMinDrop);
    grid->addLayout(sizeLayout, 2, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_btn);
    buttons->addWidget(cancel_btn);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Type the new price band or price table name."), this));
    layout->addWidget(name_le);
    layout->addWidget(priceKind_gb);
    layout->addWidget(rbGrid);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);

    // A product that has its settings and a price table already keeps its price kind and table
    // kind; they are shown preselected and the price kind is not asked again.
    m_askPriceKind = NewPriceTable::isFirstTable(m_pricesFolder);
    if (!m_askPriceKind) {
        const PriceSettings settings(NewPriceTable::settingsFile(m_pricesFolder));
        (settings.allBands().trade ? rbTrade : rbRetail)->setChecked(true);
        (settings.isSqm() ? rbSqm : rbGrid)->setChecked(true);
        priceKind_gb->hide();
    }

    connect(name_le, &QLineEdit::textChanged, this, &DlgAddPriceTable::updateControls);
    connect(m_kindGroup, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), this,
        &DlgAddPriceTable::updateControls);
    connect(rbTrade, &QRadioButton::toggled, this, &DlgAddPriceTable::updateControls);
    connect(rbSqm, &QRadioButton::toggled, this, &DlgAddPriceTable::updateControls);
    connect(rbGrid, &QRadioButton::toggled, this, &DlgAddPriceTable::updateControls);
    // The two minimum options exclude each other; either may be off.
    connect(chkMinPrice, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            chkMinSize->setChecked(false);
        updateControls();
    });
    connect(chkMinSize, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            chkMinPrice->setChecked(false);
        updateControls();
    });
    connect(ok_btn, &QPushButton::clicked, this, &DlgAddPriceTable::on_ok_btn_clicked);
    connect(cancel_btn, &QPushButton::clicked, this, &QDialog::reject);

    updateControls();
    Utils::Window::restoreGeometry(this, kGeometryGroup, QSize(470, 200));
}

DlgAddPriceTable::~DlgAddPriceTable() = default;

QString DlgAddPriceTable::tableFile() const
{
    return NewPriceTable::tableFile(m_pricesFolder, m_name);
}

bool DlgAddPriceTable::isSquareMetre() const
{
    return rbSqm->isChecked();
}

bool DlgAddPriceTable::isTrade() const
{
    return rbTrade->isChecked();
}

void DlgAddPriceTable::updateControls()
{
    rbSqm->setText(tr("Set a %1 sq metre price of").arg(rbRetail->isChecked() ? tr("retail") : tr("trade")));
    const bool sqm = rbSqm->isChecked();
    sbSqmPrice->setEnabled(sqm);
    chkMinPrice->setEnabled(sqm);
    chkMinSize->setEnabled(sqm);
    sbMinPrice->setEnabled(sqm && chkMinPrice->isChecked());
    sbMinWidth->setEnabled(sqm && chkMinSize->isChecked());
    sbMinDrop->setEnabled(sqm && chkMinSize->isChecked());
    const bool kindChosen = rbTrade->isChecked() || rbRetail->isChecked();
    const bool tableChosen = rbGrid->isChecked() || sqm;
    ok_btn->setEnabled(kindChosen && tableChosen && !name_le->text().simplified().isEmpty());
}

void DlgAddPriceTable::on_ok_btn_clicked()
{
    const QString name = name_le->text().simplified();
    QString error;
    if (!Catalogue::isValidName(name, &error)) {
        Interaction::warning(this, tr("Error"), error);
        name_le->setFocus();
        return;
    }

    QByteArray content;
    if (rbSqm->isChecked()) {
        NewPriceTable::SquareMetreTable table;
        table.price = sbSqmPrice->value();
        if (chkMinSize->isChecked()) {
            table.minimum = NewPriceTable::Minimum::Size;
            table.minimumWidth = sbMinWidth->value();
            table.minimumDrop = sbMinDrop->value();
        } else if (chkMinPrice->isChecked()) {
            table.minimum = NewPriceTable::Minimum::Price;
            table.minimumPrice = sbMinPrice->value();
        }
        content = NewPriceTable::squareMetreText(table).toUtf8();
    }

    switch (NewPriceTable::createTableFile(m_pricesFolder, name, content, &error)) {
    case NewPriceTable::CreateResult::Exists:
        Interaction::warning(this, tr("Error"), tr("This price table already exists"));
        name_le->setFocus();
        return;
    case NewPriceTable::CreateResult::CreateFailed:
        Interaction::critical(this, tr("Error"), tr("Failed to create price table\nerror=") + error);
        return;
    case NewPriceTable::CreateResult::WriteFailed:
        Interaction::critical(this, tr("Error"), tr("Failed to write price table.\nerror=") + error);
        return;
    case NewPriceTable::CreateResult::Created:
        break;
    }
    m_name = name;

    if (!NewPriceTable::saveTableSettings(
            m_pricesFolder, m_askPriceKind, rbTrade->isChecked(), rbSqm->isChecked(), &error)) {
        // The table exists now, so the dialog closes; the user is told the settings were not kept.
        Interaction::critical(
            this, tr("Error"), Utils::Fs::writeFailedText(NewPriceTable::settingsFile(m_pricesFolder), error, 0));
    }
    accept();
}

void DlgAddPriceTable::done(int result)
{
    Utils::Window::saveGeometry(this, kGeometryGroup);
    QDialog::done(result);
}
