#include "mainwindow/pricespanel.h"

#include "app/interaction.h"
#include "app/utils.h"
#include "mainwindow/pricingcontrols.h"
#include "pricing/dlgaddpricetable.h"
#include "pricing/dlgsections.h"
#include "storage/catalogue.h"
#include "storage/catalogueactions.h"
#include "storage/cataloguesettings.h"
#include "tables/doublespinbox.h"
#include "tables/griditemdelegate.h"
#include "tables/pricegridedits.h"
#include "tables/pricetablemodel.h"
#include "tables/tableviews.h"
#include "tables/undocommands.h"
#include "widgets/formhelpers.h"
#include "widgets/inputdialogs.h"
#include "widgets/savefailurenotice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QUndoStack>
#include <QVBoxLayout>

using FormHelpers::button;
using FormHelpers::named;

PricesPanel::PricesPanel(QUndoStack *undoStack, QWidget *parent)
    : QWidget(parent)
    , m_undoStack(undoStack)
{
    setObjectName(QStringLiteral("tabPrices"));
    auto *layout = new QVBoxLayout(this);
    auto *bandRow = new QHBoxLayout;
    auto *bandLabel = new QLabel(tr("Price table:"), this);
    m_bands = named(new QComboBox(this), "cbPriceTable");
    m_bands->setMinimumWidth(200);
    m_bands->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    bandLabel->setBuddy(m_bands);
    m_addBand = button(this, "btnAddPriceTable", tr("Add a new price table or band"));
    m_removeBand = button(this, "btnRemovePriceTable", tr("Remove price table"));
    m_editBand = button(this, "btnEditPriceTable", tr("Edit price table name"));
    m_excludeBands = named(new QCheckBox(tr("Exclude Prices"), this), "excludePriceBands_chk");
    m_excludeBands->hide();
    m_showBase = named(new QCheckBox(tr("Show base prices"), this), "showOriginal_chk");
    m_showBase->setToolTip(tr("Show the prices before % adjustments and VAT."));
    bandRow->addWidget(bandLabel);
    bandRow->addWidget(m_bands);
    bandRow->addWidget(m_addBand);
    bandRow->addWidget(m_removeBand);
    bandRow->addWidget(m_editBand);
    bandRow->addWidget(m_excludeBands);
    bandRow->addStretch();
    bandRow->addWidget(m_showBase);
    layout->addLayout(bandRow);

    auto *body = new QHBoxLayout;
    m_view = named(new TableView(this), "priceTableView");
    body->addWidget(m_view, 1);

    m_pricingPanel = named(new QWidget(this), "pricingPanel");
    m_pricingPanel->setFixedWidth(250);
    auto *panelLayout = new QVBoxLayout(m_pricingPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    auto *pricingBox = named(new QGroupBox(tr("Selling prices"), m_pricingPanel), "gbPricing");
    auto *pricingLayout = new QVBoxLayout(pricingBox);
    m_pricing = new PricingControls(PricingControls::Kind::Prices, pricingBox);
    pricingLayout->addWidget(m_pricing);
    setupAllBandsPreview(pricingLayout);
    auto *note = new QLabel(
        tr("The prices applied in Ulvo Mobile will be what is currently dispayed on the screen."), pricingBox);
    note->setWordWrap(true);
    note->setObjectName(QStringLiteral("lblPricingNote"));
    pricingLayout->addWidget(note);
    panelLayout->addWidget(pricingBox);

    m_showSections = button(m_pricingPanel, "btnShowSections", tr("Show Sections"));
    m_showSections->hide();
    panelLayout->addWidget(m_showSections);
    m_sections = named(new QFrame(m_pricingPanel), "gbSections");
    m_sections->setFrameShape(QFrame::StyledPanel);
    auto *sectionsLayout = new QGridLayout(m_sections);
    for (int i = 0; i < 3; ++i) {
        const QByteArray name = "sbSection" + QByteArray::number(i + 1);
        DoubleSpinBox *box = PricingControls::percentBox(m_sections, name.constData(), -100, 100, 1);
        sectionsLayout->addWidget(new QLabel(tr("Section %1").arg(i + 1), m_sections), i, 0);
        sectionsLayout->addWidget(box, i, 1);
        m_sectionBoxes << box;
    }
    auto *changeSections = button(m_sections, "btnChangeSections", tr("Change Sections ..."),
        tr("Change the maximum width and drop for each section."));
    sectionsLayout->addWidget(changeSections, 3, 0, 1, 2);
    m_sections->hide();
    panelLayout->addWidget(m_sections);
    panelLayout->addStretch();
    body->addWidget(m_pricingPanel);
    layout->addLayout(body, 1);

    connect(m_pricing, &PricingControls::tradeModeChanged, this, &PricesPanel::onTradeModeChanged);
    connect(m_pricing, &PricingControls::adjustmentsEdited, this, &PricesPanel::onAdjustmentsEdited);
    connect(m_pricing, &PricingControls::bandChangeEdited, this, &PricesPanel::onBandChangeEdited);
    // Every pricing box is undoable, the band's own change included, so that undo treats all
    // percentages alike.
    connect(m_pricing, &PricingControls::percentChanged, this, &PricesPanel::onPercentChanged);
    for (DoubleSpinBox *box : qAsConst(m_sectionBoxes)) {
        connect(box, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &PricesPanel::onBandChangeEdited);
        connect(box, &DoubleSpinBox::doubleValueChanged, this, &PricesPanel::onPercentChanged);
    }
    connect(m_showSections, &QPushButton::clicked, this, &PricesPanel::onShowSectionsClicked);
    connect(changeSections, &QPushButton::clicked, this, &PricesPanel::onChangeSectionsClicked);
    connect(m_bands, &QComboBox::currentTextChanged, this, &PricesPanel::showPriceTable);
    connect(m_addBand, &QPushButton::clicked, this, &PricesPanel::onAddPriceTable);
    connect(m_removeBand, &QPushButton::clicked, this, &PricesPanel::onRemovePriceTable);
    connect(m_editBand, &QPushButton::clicked, this, &PricesPanel::onEditPriceTable);
    connect(m_showBase, &QCheckBox::toggled, this, &PricesPanel::onShowBaseToggled);
    connect(m_excludeBands, &QCheckBox::clicked, this, &PricesPanel::onExcludeBandsClicked);
}

PricesPanel::~PricesPanel() = default;

void PricesPanel::error(const QString &text)
{
    Interaction::critical(this, tr("Error"), text);
}

QString PricesPanel::currentBand() const
{
    return m_bands->currentText();
}

bool PricesPanel::selectBand(const QString &band)
{
    const int index = m_bands->findText(band, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        m_bands->setCurrentIndex(index);
    return index >= 0;
}

void PricesPanel::setProduct(const QString &product)
{
    m_product = product;
    fillBands();
}

void PricesPanel::fillBands()
{
    {
        const QSignalBlocker blocker(m_bands);
        m_bands->clear();
        if (!m_product.isEmpty())
            m_bands->addItems(Catalogue::current().bands(m_product));
    }
    m_undoStack->clear();
    updateBandButtons();
    showPriceTable(currentBand());
}

void PricesPanel::updateBandButtons()
{
    const bool hasBand = m_bands->count() > 0;
    m_removeBand->setEnabled(hasBand);
    m_editBand->setEnabled(hasBand);
}

void PricesPanel::showPriceTable(const QString &band)
{
    m_pricing->setBandLabel(tr("All in ") + band + QLatin1Char(':'));
    PriceTableModel *old = m_model;
    m_model = new PriceTableModel(this, m_product);
    QAbstractItemDelegate *oldDelegate = m_view->itemDelegate();
    m_view->setModel(m_model);
    if (old)
        old->deleteLater();
    m_pricing->setContextKeys(m_product, m_product + QLatin1Char('/') + band);
    for (DoubleSpinBox *box : qAsConst(m_sectionBoxes))
        box->setContextKey(m_product);
    if (band.isEmpty() || m_product.isEmpty()) {
        syncPriceControls();
        return;
    }
    m_model->setRounding(CatalogueOptions::roundBands());
    const bool showBase = m_showBase->isChecked();
    if (!showBase) {
        PricingParameters values = m_pricing->values();
        values.bandChange = 0;
        m_model->setPricing(values);
    }
    const Catalogue catalogue = Catalogue::current();
    m_model->loadFile(catalogue.bandFile(m_product, band));

    auto *delegate = new GridItemDelegate(m_view);
    connect(delegate, &BaseDelegate::modelDataChanged, this, &PricesPanel::onPriceDataChanged);
    m_view->setItemDelegate(delegate);
    if (oldDelegate && oldDelegate->parent() == m_view)
        oldDelegate->deleteLater();
    sizeColumns();

    if (!showBase) {
        m_model->setPricing(PriceSettings(catalogue.priceSettingsFile(m_product)).pricing(band));
        syncPriceControls();
    }
}

void PricesPanel::syncPriceControls()
{
    if (!m_view->model())
        m_view->setModel(m_model = new PriceTableModel(this));
    if (!m_model)
        return;
    m_pricing->showValues(m_model->pricing());
    updateAllBandsButton();
}

void PricesPanel::sizeColumns()
{
    if (m_model)
        m_view->horizontalHeader()->setDefaultSectionSize(m_model->columnCount() < 4 ? 200 : 80);
}

void PricesPanel::setVatText(const QString &text)
{
    m_pricing->setVatText(text);
}

void PricesPanel::readExclusion()
{
    const QSignalBlocker blocker(m_excludeBands);
    m_excludeBands->setChecked(
        !m_product.isEmpty() && PriceSettings(Catalogue::current().priceSettingsFile(m_product)).excludePriceBands());
}

void PricesPanel::setProductExcluded(bool excluded)
{
    m_excludeBands->setEnabled(!excluded);
    m_pricingPanel->setEnabled(!excluded);
}

void PricesPanel::onExcludeBandsClicked()
{
    if (m_product.isEmpty())
        return;
    PriceSettings settings(Catalogue::current().priceSettingsFile(m_product));
    settings.setExcludePriceBands(m_excludeBands->isChecked());
    QString reason;
    if (!settings.sync(&reason))
        error(Utils::Fs::writeFailedText(settings.fileName(), reason, 0));
}

void PricesPanel::onShowBaseToggled(bool checked)
{
    m_pricingPanel->setVisible(!checked);
    showPriceTable(currentBand());
}

void PricesPanel::applyPricingToModel()
{
    m_model->setPricing(m_pricing->values());
}

void PricesPanel::onTradeModeChanged(bool)
{
    if (m_loading || !m_model)
        return;
    applyPricingToModel();
    savePriceSettings();
    updateAllBandsButton();
}

void PricesPanel::onAdjustmentsEdited()
{
    if (m_loading || !m_model)
        return;
    const PricingParameters values = m_pricing->values();
    m_model->setApplyVat(values.applyVat);
    m_model->setAdjustments(values.allBandsChange, values.discount, values.markup);
    savePriceSettings();
}

void PricesPanel::onBandChangeEdited()
{
    if (m_loading || !m_model)
        return;
    applyPricingToModel();
    savePriceSettings();
}

void PricesPanel::savePriceSettings()
{
    if (m_product.isEmpty())
        return;
    PriceSettings settings(Catalogue::current().priceSettingsFile(m_product));
    PricingParameters values = m_pricing->values();
    values.bandChange = m_model ? m_model->pricing().bandChange : 0;
    settings.savePricing(values, currentBand());
    QString reason;
    if (!settings.sync(&reason))
        error(Utils::Fs::writeFailedText(settings.fileName(), reason, 0));
}

void PricesPanel::onPercentChanged(DoubleSpinBox *box, double oldValue, double newValue)
{
    if (m_loading)
        return;
    m_undoStack->push(new SpinBoxCommand(box, oldValue, newValue));
}

void PricesPanel::onPriceDataChanged(int row, int column, const QVariant &oldValue, const QVariant &newValue)
{
    const int steps = m_undoStack->index();
    m_undoStack->push(new ChangeCommand(m_view, row, column, oldValue.toFloat(), newValue.toFloat()));
    // A step the model could not take leaves the stack as it was.
    if (m_undoStack->index() == steps) {
        tellTypedPriceRefused(this);
        return;
    }
    m_dirty = true;
    save();
}

bool PricesPanel::save()
{
    if (!m_dirty)
        return true;
    const QString band = currentBand();
    const Catalogue catalogue = Catalogue::current();
    bool saved = true;
    if (!band.isEmpty() && m_model && !m_product.isEmpty()) {
        const QString file = catalogue.bandFile(m_product, band);
        QString reason;
        int code = 0;
        if (m_model->saveFile(file, &reason, &code)) {
            m_saveFailures.clear(file);
        } else {
            m_saveFailures.report(this, file, Utils::Fs::writeFailedText(file, reason, code));
            saved = false;
        }
    }
    const QStringList deletes = m_pendingDeletes;
    m_pendingDeletes.clear();
    for (const QString &name : deletes) {
        const QString file = catalogue.bandFile(m_product, name);
        QFile f(file);
        if (f.exists() && !f.remove()) {
            Interaction::warning(this, tr("Error"), tr("Failed to delete file: ") + file);
            m_pendingDeletes << name;
        }
    }
    if (saved)
        m_dirty = false;
    return saved;
}

void PricesPanel::onShowSectionsClicked()
{
    const bool show = !m_sections->isVisible();
    m_sections->setVisible(show);
    m_showSections->setText(show ? tr("Hide Sections") : tr("Show Sections"));
}

void PricesPanel::onChangeSectionsClicked()
{
    if (m_product.isEmpty())
        return;
    DlgSections dialog(m_product, this);
    if (Interaction::exec(&dialog) == QDialog::Accepted && m_model)
        emit m_model->dataChanged(
            m_model->index(0, 0), m_model->index(m_model->rowCount() - 1, m_model->columnCount() - 1));
}

void PricesPanel::onAddPriceTable()
{
    if (m_product.isEmpty()) {
        error(tr("You must first add or import a product."));
        return;
    }
    DlgAddPriceTable dialog(m_product, this);
    if (Interaction::exec(&dialog) != QDialog::Accepted)
        return;
    fillBands();
    const int index = m_bands->findText(dialog.name());
    if (index >= 0)
        m_bands->setCurrentIndex(index);
}

void PricesPanel::onRemovePriceTable()
{
    const QString band = currentBand();
    if (band.isEmpty() || m_product.isEmpty())
        return;
    if (Interaction::question(this, tr("Confirm"),
            QStringLiteral("%1 \"%2\"?").arg(tr("Do you want to remove price table"), band),
            Interaction::Yes | Interaction::No, Interaction::No)
        != Interaction::Yes)
        return;
    QString reason;
    if (!CatalogueActions(Catalogue::current()).removeBand(m_product, band, &reason)) {
        Interaction::warning(this, tr("Error"),
            QStringLiteral("%1%2\n%3")
                .arg(tr("Failed to delete file: "), Catalogue::current().bandFile(m_product, band), reason));
        // The file goes at the next save if it could not go now.
        m_pendingDeletes << band;
    }
    m_dirty = true;
    m_undoStack->clear();
    m_bands->removeItem(m_bands->currentIndex());
    updateBandButtons();
}

void PricesPanel::onEditPriceTable()
{
    const QString band = currentBand();
    if (band.isEmpty())
        return;
    emit saveRequested();
    QString name = band;
    if (!askItemName(this, tr("Rename Price Table"), tr("Edit the Price Table Name"), &name) || name == band)
        return;
    QString reason;
    if (!CatalogueActions(Catalogue::current()).renameBand(m_product, band, name, &reason)) {
        qWarning() << "Failed to rename price table" << band << reason;
        error(tr("Failed to rename price table"));
        return;
    }
    fillBands();
    m_bands->setCurrentIndex(m_bands->findText(name));
    Interaction::information(this, tr("Price Rename"),
        tr("You must also rename all items using price ") + QLatin1Char('"') + band + QLatin1Char('"') + tr(" to ")
            + QLatin1Char('"') + name + QLatin1Char('"'));
}

QString PricesPanel::copyText() const
{
    // What the grid shows: the selling prices.
    return m_model ? m_model->toCsv(false) : QString();
}

void PricesPanel::paste(const ClipboardText::Table &table)
{
    if (currentBand().isEmpty() || !m_model || m_product.isEmpty()) {
        error(tr("You must first add a Price Table before pasting values"));
        return;
    }
    if (!pastePriceGrid(this, m_model, table, Interaction::Kind::Information))
        return;
    // A pasted price table is written at once, like a typed price.
    m_dirty = true;
    save();
}

PriceTableModel *PricesPanel::model() const
{
    return m_model;
}
