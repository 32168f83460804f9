/*
 * Manages one product's price tables (bands): a combo of bands, a grid with the shown band's
 * prices, the pricing percentages beside it and three optional section percentages. showProduct
 * and fillBands fill the combo, and each band that becomes current goes through showPriceTable.
 * That builds a new model, loads the band's file or content kept from a failed write, and applies
 * the stored pricing unless base prices are shown. Typed, pasted, undone or redone prices set
 * m_dirty and call save. save writes kept content and the shown table, and removes files of
 * deleted bands. Percentage edits go onto the shared undo stack and are written to the product's
 * price settings file at once.
 */
#include "mainwindow/pricespanel.h"

#include "app/interaction.h"
#include "app/utils.h"
#include "mainwindow/pricingcontrols.h"
#include "pricing/dlgaddpricetable.h"
#include "pricing/dlgsections.h"
#include "storage/catalogue.h"
#include "storage/catalogueactions.h"
#include "storage/cataloguesettings.h"
#include "storage/csvfile.h"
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
#include <QFileInfo>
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

// Builds the band row, the grid and the fixed-width pricing panel. The undo stack comes from the
// caller; m_undoOwner is a child of this panel and routes undo and redo of its commands back here.
PricesPanel::PricesPanel(QUndoStack *undoStack, QWidget *parent)
    : QWidget(parent)
    , m_undoStack(undoStack)
    , m_undoOwner(new UndoOwner(this))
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
    // Three section boxes, named sbSection1 to sbSection3, each with a range of -100 to 100,
    // placed in grid rows 0 to 2 with the Change Sections button in row 3.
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
    // A section box both reapplies the pricing to the model and pushes an undo step, like the
    // band's own change box.
    for (DoubleSpinBox *box : qAsConst(m_sectionBoxes)) {
        connect(box, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &PricesPanel::onBandChangeEdited);
        connect(box, &DoubleSpinBox::doubleValueChanged, this, &PricesPanel::onPercentChanged);
    }
    connect(m_showSections, &QPushButton::clicked, this, &PricesPanel::onShowSectionsClicked);
    connect(changeSections, &QPushButton::clicked, this, &PricesPanel::onChangeSectionsClicked);
    // Any change of the combo's current text, from the user, setCurrentIndex or removeItem,
    // reloads the grid; fillBands blocks this and calls showPriceTable itself once.
    connect(m_bands, &QComboBox::currentTextChanged, this, &PricesPanel::showPriceTable);
    connect(m_addBand, &QPushButton::clicked, this, &PricesPanel::onAddPriceTable);
    connect(m_removeBand, &QPushButton::clicked, this, &PricesPanel::onRemovePriceTable);
    connect(m_editBand, &QPushButton::clicked, this, &PricesPanel::onEditPriceTable);
    connect(m_showBase, &QCheckBox::toggled, this, &PricesPanel::onShowBaseToggled);
    connect(m_excludeBands, &QCheckBox::clicked, this, &PricesPanel::onExcludeBandsClicked);
    // A price typed, undone or redone is written at once.
    connect(m_undoOwner, &UndoOwner::tableChanged, this, [this](UndoTable table) {
        if (table != UndoTable::PriceCell)
            return;
        m_dirty = true;
        save();
    });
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

// The match is exact and case-sensitive; when the band is missing the selection stays as it was
// and false is returned.
bool PricesPanel::selectBand(const QString &band)
{
    const int index = m_bands->findText(band, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        m_bands->setCurrentIndex(index);
    return index >= 0;
}

void PricesPanel::showProduct(const QString &product)
{
    m_product = product;
    fillBands();
}

// The combo's signals are blocked so that clearing and refilling does not load each intermediate
// band. The undo stack is cleared because its steps point at the previous product's tables. With
// an empty product the list stays empty and an empty table is shown.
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

// Runs before each switch of table. After a quiet save that still fails, the model's CSV text and
// encoding are stored under its file name, and m_dirty is cleared so the next table starts clean.
// A model without a file name, such as a removed band, is dropped.
void PricesPanel::keepUnsavedContent()
{
    // An edit that could not be written belongs to its table: when another table is shown, the
    // content waits under its file name, is written with every save and shown again with its
    // table, and closing the window asks while it is there.
    if (!m_dirty || !m_model || m_model->fileName().isEmpty())
        return;
    const SaveFailureNotice::Quiet quiet; // the user was told when the edit was made
    save();
    if (!m_dirty)
        return;
    m_unsaved.insert(m_model->fileName(), { m_model->toCsv(true), m_model->fileEncoding() });
    m_dirty = false;
}

void PricesPanel::showPriceTable(const QString &band)
{
    keepUnsavedContent();
    m_pricing->setBandLabel(tr("All in ") + band + QLatin1Char(':'));
    PriceTableModel *old = m_model;
    m_model = new PriceTableModel(this, m_product);
    // The old delegate is taken before setModel so it can be replaced further down; the old model
    // is deleted later rather than at once, after the view has moved to the new one.
    QAbstractItemDelegate *oldDelegate = m_view->itemDelegate();
    m_view->setModel(m_model);
    if (old)
        old->deleteLater();
    m_pricing->setContextKeys(m_product, m_product + QLatin1Char('/') + band);
    for (DoubleSpinBox *box : qAsConst(m_sectionBoxes))
        box->setContextKey(m_product);
    // With no band or no product there is no file to read: the controls show the empty model's
    // pricing and the function ends.
    if (band.isEmpty() || m_product.isEmpty()) {
        syncPriceControls();
        return;
    }
    m_model->setRounding(CatalogueOptions::roundBands());
    const bool showBase = m_showBase->isChecked();
    // The controls may still hold the band change of the table shown before, so it is not applied
    // here; the band's own stored pricing is set further down.
    if (!showBase) {
        PricingParameters values = m_pricing->values();
        values.bandChange = 0;
        m_model->setPricing(values);
    }
    const Catalogue catalogue = Catalogue::current();
    const QString file = catalogue.bandFile(m_product, band);
    const auto unsaved = m_unsaved.constFind(file);
    // The kept text is parsed with commas, and the entry is erased. m_dirty is set so that the
    // next save tries to write it again.
    if (unsaved != m_unsaved.cend()) {
        // The edits that could not be written are shown again and stay unsaved.
        m_model->parsePriceText(unsaved->text, QLatin1Char(','));
        m_model->setFileName(file);
        m_model->setFileEncoding(unsaved->encoding);
        m_unsaved.erase(unsaved);
        m_dirty = true;
    } else if (!m_model->loadFile(file) && QFileInfo::exists(file)) {
        const QString reason = m_model->loadErrorText();
        if (!reason.isEmpty())
            error(tr("Failed to read file: %1.\nReason: %2.").arg(file, reason));
    }

    auto *delegate = new GridItemDelegate(m_view);
    connect(delegate, &BaseDelegate::modelDataChanged, this, &PricesPanel::onPriceDataChanged);
    m_view->setItemDelegate(delegate);
    // The old delegate is deleted only when the view owns it, so a delegate with another parent is
    // left alone.
    if (oldDelegate && oldDelegate->parent() == m_view)
        oldDelegate->deleteLater();
    sizeColumns();
    // Price edits of the table shown before can no longer be undone: the Edit menu says so.
    markStepsOfHiddenTables(m_undoStack, tr(" (not shown: cannot be undone)"));

    if (!showBase) {
        const QString settingsFile = catalogue.priceSettingsFile(m_product);
        QList<PricingControls::RefusedValue> refused;
        // The stored values go to the controls and then to the model. Each refused value is
        // reported under its settings key: for band "A", a refused bandChange is named
        // bandGroup("A") + "/change", and any other key is placed under the all-bands group.
        m_model->setPricing(m_pricing->showStoredValues(PriceSettings(settingsFile).pricing(band), &refused));
        syncPriceControls();
        PricingControls::tellRefused(this, settingsFile, refused, [&band](const QString &key) {
            return key == QLatin1String("bandChange") ? PriceSettings::bandGroup(band) + QStringLiteral("/change")
                                                      : PriceSettings::allBandsGroup() + QLatin1Char('/') + key;
        });
    }
}

// A view without a model gets an empty PriceTableModel so the controls always have pricing to
// show.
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
    // Tables with fewer than 4 columns get 200-pixel columns; wider tables get 80 pixels.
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
    // Unchecked when no product is shown; otherwise read from the product's price settings file.
    m_excludeBands->setChecked(
        !m_product.isEmpty() && PriceSettings(Catalogue::current().priceSettingsFile(m_product)).excludePriceBands());
}

void PricesPanel::setProductExcluded(bool excluded)
{
    // An excluded product can't change its band exclusion or its percentages.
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
    // Base prices hide the pricing panel, and the table is loaded again so the model gets or drops
    // the percentages.
    m_pricingPanel->setVisible(!checked);
    showPriceTable(currentBand());
}

void PricesPanel::applyPricingToModel()
{
    // While base prices are shown the model shows them unchanged, whatever the percentages (a
    // change made then, or undone or redone then, is saved and applies once they are shown).
    if (!m_showBase->isChecked())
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
    // Only VAT and the all-bands adjustments reach the model here; the band change already applied
    // stays. The settings are written even while base prices are shown.
    if (!m_showBase->isChecked()) {
        const PricingParameters values = m_pricing->values();
        m_model->setApplyVat(values.applyVat);
        m_model->setAdjustments(values.allBandsChange, values.discount, values.markup);
    }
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
    // With the percentages shown, the band change saved is the one the model applies, or 0 without
    // a model. While base prices are shown, the value in the control is saved instead.
    if (!m_showBase->isChecked())
        values.bandChange = m_model ? m_model->pricing().bandChange : 0;
    settings.savePricing(values, currentBand());
    QString reason;
    if (!settings.sync(&reason))
        error(Utils::Fs::writeFailedText(settings.fileName(), reason, 0));
}

void PricesPanel::onPercentChanged(DoubleSpinBox *box, double oldValue, double newValue)
{
    // Steps are not pushed while m_loading is set, so values set by code don't become undo steps.
    if (m_loading)
        return;
    m_undoStack->push(new SpinBoxCommand(m_undoOwner, box, oldValue, newValue));
}

void PricesPanel::onPriceDataChanged(int row, int column, const QVariant &oldValue, const QVariant &newValue)
{
    // The stack index before the push tells whether the model accepted the step. For example, if
    // the index is 4 before the push and still 4 after, the price was refused and nothing is
    // marked dirty.
    const int steps = m_undoStack->index();
    auto *command = new ChangeCommand(m_undoOwner, m_view, row, column, oldValue.toFloat(), newValue.toFloat());
    // The Edit menu names the table an undo step belongs to ("Undo price in Band A").
    command->setText(tr("price in %1").arg(currentBand()));
    m_undoStack->push(command);
    // A step the model could not take leaves the stack as it was.
    if (m_undoStack->index() == steps) {
        tellTypedPriceRefused(this);
        return;
    }
    m_dirty = true;
    // The owner of the stack may have tried to write the edit already: a failure it showed is
    // not shown a second time for the same edit.
    const SaveFailureNotice::Quiet quiet;
    save();
}

bool PricesPanel::save()
{
    // Returns true at once when nothing is dirty and no content is kept.
    if (!m_dirty && m_unsaved.isEmpty())
        return true;
    const QString band = currentBand();
    const Catalogue catalogue = Catalogue::current();
    bool saved = true;
    {
        // Tables no longer shown: their failure was told when it happened; retries are quiet.
        const SaveFailureNotice::Quiet quiet;
        // Content kept from other tables is retried first. Each success clears its failure notice
        // and is erased; each failure is reported and stays for the next save.
        for (auto it = m_unsaved.begin(); it != m_unsaved.end();) {
            QString reason;
            int code = 0;
            if (CsvFile::writeText(it.key(), it->text, &reason, &code, it->encoding)) {
                m_saveFailures.clear(it.key());
                it = m_unsaved.erase(it);
            } else {
                m_saveFailures.report(this, it.key(), Utils::Fs::writeFailedText(it.key(), reason, code));
                saved = false;
                ++it;
            }
        }
    }
    // When only kept content was pending, its result is the whole result; the shown table and
    // pending deletes are not touched.
    if (!m_dirty)
        return saved;
    bool shownSaved = true;
    // The shown table goes to the file it was read from: while another band is being chosen the
    // band box already names the new one.
    const QString file = m_model ? m_model->fileName() : QString();
    if (!band.isEmpty() && !file.isEmpty() && !m_product.isEmpty()) {
        QString reason;
        int code = 0;
        if (m_model->saveFile(file, &reason, &code)) {
            m_saveFailures.clear(file);
        } else {
            m_saveFailures.report(this, file, Utils::Fs::writeFailedText(file, reason, code));
            shownSaved = false;
        }
    }
    // The list is copied and cleared first, so that names whose file still can't be removed are
    // queued again for the next save.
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
    // m_dirty is cleared only when the shown table was written. The result is true only if the
    // kept content was written too: for example, one kept table failing makes it false even when
    // the shown one was saved.
    if (shownSaved)
        m_dirty = false;
    return saved && shownSaved;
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
    // After accepted section changes, a dataChanged signal over the whole grid makes the view
    // redraw it.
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
    // fillBands clears the undo stack and shows the first band; selecting the new name then loads
    // that one through the combo's signal.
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
    // The question defaults to No.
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
    // m_dirty is set so the next save runs the pending delete.
    m_dirty = true;
    m_undoStack->clear();
    // The removed table is not written again.
    if (m_model)
        m_model->setFileName(QString());
    // Removing the item makes another band current and loads it. keepUnsavedContent skips the
    // removed table because its model has no file name.
    m_bands->removeItem(m_bands->currentIndex());
    updateBandButtons();
}

void PricesPanel::onEditPriceTable()
{
    const QString band = currentBand();
    if (band.isEmpty())
        return;
    // The window saves before the files are renamed; cancelling the name dialog or keeping the
    // same name changes nothing.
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
    // Needs a band, a model and a product; a paste that pastePriceGrid rejects writes nothing.
    if (!pastePriceGrid(this, m_model, table, Interaction::Kind::Information))
        return;
    // A pasted price table is written at once, like a typed price.
    m_dirty = true;
    save();
}

void PricesPanel::dropAll()
{
    // The bands shown until now belong to a workspace that is gone: nothing of them is written.
    m_dirty = false;
    m_unsaved.clear();
    m_pendingDeletes.clear();
    m_saveFailures = SaveFailureNotice();
    showProduct(QString());
}

PriceTableModel *PricesPanel::model() const
{
    return m_model;
}
