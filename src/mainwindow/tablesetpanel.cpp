/*
 * Lets the user pick, create, rename, remove and exclude the range sets or extras groups of the
 * shown product, and edit the chosen one's table in a grid, with one panel per Kind. Choosing a
 * set (showSet) asks the window to save first, then builds a fresh model from the set's file. It
 * also fills the side widgets: notes for range sets; required, multiple, instructions and the
 * PricingControls for extras groups. Cell, row and paste edits go through undo commands on the
 * stack passed in and leave the table dirty until save() writes the grid together with the notes
 * or group info. The exclusion, the required and multiple choices and the percentages are written
 * to their files as they change.
 */
#include "mainwindow/tablesetpanel.h"

#include "app/interaction.h"
#include "app/utils.h"
#include "app/workspace.h"
#include "mainwindow/extraspricetablesform.h"
#include "mainwindow/pricingcontrols.h"
#include "storage/catalogue.h"
#include "storage/catalogueactions.h"
#include "storage/cataloguesettings.h"
#include "tables/doublespinbox.h"
#include "tables/extrasitemdelegate.h"
#include "tables/extrastablemodel.h"
#include "tables/producttablemodel.h"
#include "tables/rangecolumns.h"
#include "tables/supplieritemdelegate.h"
#include "tables/tableviews.h"
#include "tables/undocommands.h"
#include "widgets/formhelpers.h"
#include "widgets/inputdialogs.h"
#include "widgets/savefailurenotice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QUndoStack>
#include <QVBoxLayout>

using FormHelpers::button;
using FormHelpers::named;

// What differs between the range sets page and the extras groups page: widget names and texts.
struct TableSetPanel::Texts
{
    // Fields in the order textsFor lists them: widget object names first, then the visible texts.
    // The braced lists there fill them by position, so a new field must go in the same place in
    // both lists.
    const char *page, *choice, *add, *remove, *edit, *exclude, *view;
    const char *insertRow, *appendRow, *duplicateRow, *deleteRow;
    QString choiceLabel, addText, addTip, removeText, removeTip, editText, editTip, excludeText;
    QString newTitle, newLabel, createFailed, renameTitle, renameLabel, removeQuestion;
    QString duplicateWithoutRow, deleteFailed, pasteWithoutTable;
};

// Returns the names and texts of the chosen page. removeQuestion takes the set's name as %1.
// deleteFailed has %1 only for range sets, and deleteRow fills it only there.
TableSetPanel::Texts TableSetPanel::textsFor(Kind kind)
{
    if (kind == Kind::RangeSets) {
        return { "tabRanges", "cbSupplier", "btnAddSupplier", "btnRemoveSupplier", "btnEditSupplier",
            "excludeRanges_chk", "tblSupplier", "btnAddRow", "btnAppendSupplierRow", "btnDuplicate", "btnDeleteRow",
            tr("Ranges:"), tr("Add ranges"), tr("Add a new set of ranges"), tr("Remove ranges"),
            tr("Remove this set of ranges"), tr("Edit ranges name"), tr("Rename this set of ranges"),
            tr("Exclude Ranges"), tr("New range set"), tr("Enter the name for this set of ranges:"),
            tr("Failed to  create new file.\nFile exist already or permission denied"), tr("Rename"), tr("Edit name"),
            tr("Do you want to remove the %1 ranges?"), tr("Please select a row to duplicate"),
            tr("Failed to delete row %1"), tr("You must first create a Supplier Range before pasting data.") };
    }
    return { "tabExtrasGroups", "cbExtras", "btnAddExtras", "btnRemoveExtras", "btnEditExtras",
        "excludeExtrasGroup_chk", "tblExtras", "btnAddExtrasRow", "btnAppendExtrasRow", "btnDuplicateExtras",
        "btnDeleteExtrasRow", tr("Extras group:"), tr("Add group"), tr("Add a new extras group"), tr("Remove group"),
        tr("Remove this extras group"), tr("Edit group name"), tr("Rename this extras group"), tr("Exclude Group"),
        tr("New Extras Group"), tr("Type a name for your Extras Group:"),
        tr("Failed to create Extras Group. Group may exist already or permission denied"), tr("Rename Extras"),
        tr("Edit the Extras Groupname"), tr("Do you want to remove the Extras Group: %1?"),
        tr("Please select a row to duplicate."), tr("Failed to delete row"),
        tr("You must first create a new Extras Group before pasting data.") };
}

TableSetPanel::TableSetPanel(Kind kind, QUndoStack *undoStack, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_undoStack(undoStack)
    , m_undoOwner(new UndoOwner(this))
{
    // Each page builds widgets the other lacks. m_notes exists only for range sets, and m_pricing,
    // m_required, m_multiple and m_instructions only for extras groups; connectWidgets checks for
    // them.
    if (kind == Kind::RangeSets)
        buildRangeSetsPage();
    else
        buildExtrasGroupsPage();
    connectWidgets();
}

TableSetPanel::~TableSetPanel() = default;

void TableSetPanel::buildChoiceRow(QLayout *into)
{
    // Also gives the whole panel its page object name.
    const Texts texts = textsFor(m_kind);
    setObjectName(QLatin1String(texts.page));
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(texts.choiceLabel, this);
    m_sets = named(new QComboBox(this), texts.choice);
    m_sets->setMinimumWidth(200);
    m_sets->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    label->setBuddy(m_sets);
    m_add = button(this, texts.add, texts.addText, texts.addTip);
    m_remove = button(this, texts.remove, texts.removeText, texts.removeTip);
    m_edit = button(this, texts.edit, texts.editText, texts.editTip);
    m_exclude = named(new QCheckBox(texts.excludeText, this), texts.exclude);
    row->addWidget(label);
    row->addWidget(m_sets);
    row->addWidget(m_add);
    row->addWidget(m_remove);
    row->addWidget(m_edit);
    row->addWidget(m_exclude);
    row->addStretch();
    // The caller must pass a box layout; both page builders pass a QVBoxLayout.
    static_cast<QBoxLayout *>(into)->addLayout(row);
}

QLayout *TableSetPanel::buildRowButtons()
{
    const Texts texts = textsFor(m_kind);
    auto *row = new QHBoxLayout;
    // Created enabled; showSet disables insert, duplicate and delete until a row is selected.
    m_insertRow = button(this, texts.insertRow, tr("Insert row"));
    m_appendRow = button(this, texts.appendRow, tr("Add row"));
    m_duplicateRow = button(this, texts.duplicateRow, tr("Duplicate"));
    m_deleteRow = button(this, texts.deleteRow, tr("Delete row"));
    for (QPushButton *b : { m_insertRow, m_appendRow, m_duplicateRow, m_deleteRow })
        row->addWidget(b);
    row->addStretch();
    return row;
}

void TableSetPanel::buildRangeSetsPage()
{
    auto *layout = new QVBoxLayout(this);
    buildChoiceRow(layout);
    auto *view = named(new ProductTableView(this), textsFor(m_kind).view);
    // Selecting a row enables the buttons that need one. showSet disables them again whenever the
    // table is replaced.
    connect(view, &ProductTableView::rowSelected, this, [this] {
        for (QPushButton *b : { m_insertRow, m_deleteRow, m_duplicateRow })
            b->setEnabled(true);
    });
    m_view = view;
    layout->addWidget(m_view, 1);
    layout->addLayout(buildRowButtons());
    layout->addWidget(new QLabel(tr("Notes:"), this));
    m_notes = named(new QPlainTextEdit(this), "rangeInstructions_te");
    m_notes->setPlaceholderText(tr("Instructions or notes that will show in Ulvo Mobile."));
    m_notes->setMaximumHeight(70);
    layout->addWidget(m_notes);
    // The delegate reports edits through modelDataChanged, which connectWidgets turns into undo
    // steps.
    m_delegate = new SupplierItemDelegate(view, view);
    m_view->setItemDelegate(m_delegate);
}

void TableSetPanel::buildExtrasGroupsPage()
{
    auto *layout = new QVBoxLayout(this);
    buildChoiceRow(layout);

    auto *body = new QHBoxLayout;
    auto *tableColumn = new QVBoxLayout;
    auto *view = named(new ExtrasTableView(this), textsFor(m_kind).view);
    connect(view, &ExtrasTableView::rowSelected, this, [this] {
        for (QPushButton *b : { m_insertRow, m_deleteRow, m_duplicateRow })
            b->setEnabled(true);
    });
    m_view = view;
    tableColumn->addWidget(m_view, 1);
    // buildRowButtons returns a QHBoxLayout, so the check boxes join the row buttons on one line.
    auto *buttons = static_cast<QHBoxLayout *>(buildRowButtons());
    m_required = named(new QCheckBox(tr("Required"), this), "requiredOption_chk");
    m_multiple = named(new QCheckBox(tr("Allow Multiple"), this), "multipleOption_chk");
    buttons->addWidget(m_required);
    buttons->addWidget(m_multiple);
    tableColumn->addLayout(buttons);
    auto *instructionRow = new QHBoxLayout;
    instructionRow->addWidget(new QLabel(tr("Instructions:"), this));
    m_instructions = named(new QLineEdit(this), "optionInstruction_le");
    m_instructions->setPlaceholderText(tr("Instructions for this group that will show in Ulvo Mobile."));
    instructionRow->addWidget(m_instructions, 1);
    tableColumn->addLayout(instructionRow);
    body->addLayout(tableColumn, 1);

    auto *pricingBox = named(new QGroupBox(tr("Extras prices"), this), "gbExtrasPricing");
    pricingBox->setFixedWidth(250);
    auto *pricingLayout = new QVBoxLayout(pricingBox);
    m_pricingTitle = named(new QLabel(pricingBox), "extrasPrice_lbl");
    m_pricingTitle->setWordWrap(true);
    pricingLayout->addWidget(m_pricingTitle);
    // The percentages of the shown group. showSet fills them, and they are disabled with their
    // group box while no group is chosen.
    m_pricing = new PricingControls(PricingControls::Kind::Extras, pricingBox);
    pricingLayout->addWidget(m_pricing);
    pricingLayout->addStretch();
    body->addWidget(pricingBox, 0, Qt::AlignTop);
    layout->addLayout(body, 1);

    m_delegate = new ExtrasItemDelegate(m_view);
    m_view->setItemDelegate(m_delegate);
}

void TableSetPanel::connectWidgets()
{
    // Choosing another set in the combo box loads it through showSet, which first asks the window
    // to save.
    connect(m_sets, qOverload<int>(&QComboBox::currentIndexChanged), this, &TableSetPanel::showSet);
    connect(m_add, &QPushButton::clicked, this, &TableSetPanel::onAddClicked);
    connect(m_remove, &QPushButton::clicked, this, &TableSetPanel::onRemoveClicked);
    connect(m_edit, &QPushButton::clicked, this, &TableSetPanel::onEditClicked);
    connect(m_exclude, &QCheckBox::clicked, this, &TableSetPanel::onExcludeClicked);
    connect(m_insertRow, &QPushButton::clicked, this, [this] { insertRow(false); });
    connect(m_duplicateRow, &QPushButton::clicked, this, [this] { insertRow(true); });
    connect(m_deleteRow, &QPushButton::clicked, this, &TableSetPanel::deleteRow);
    connect(m_appendRow, &QPushButton::clicked, this, &TableSetPanel::appendRow);
    connect(m_delegate, &BaseDelegate::modelDataChanged, this, &TableSetPanel::onDataChanged);
    // A step done, undone or redone on the table leaves it unsaved: the next save writes exactly
    // what the grid shows. (The percentages of extras groups are written as they change.) The
    // columns keep the widths the user gave them.
    connect(m_undoOwner, &UndoOwner::tableChanged, this, [this](UndoTable table) {
        // Steps from the pricing box are left out because onPricingEdited has already written
        // those values.
        if (table != UndoTable::PricingBox)
            m_dirty = true;
    });
    // Notes exist only on the range sets page. Edits made while a set is being loaded do not
    // count.
    if (m_notes) {
        connect(m_notes, &QPlainTextEdit::textChanged, this, [this] {
            if (!m_loading)
                setDirty(true);
        });
    }
    // Extras groups only. The required and multiple choices are written as soon as they change.
    // The instructions are only marked unsaved and are written with the table by save().
    if (m_pricing) {
        for (QCheckBox *box : { m_required, m_multiple }) {
            connect(box, &QCheckBox::stateChanged, this, [this] {
                if (!m_loading)
                    writeGroupInfo();
            });
        }
        connect(m_instructions, &QLineEdit::textEdited, this, [this] {
            if (!m_loading)
                setDirty(true);
        });
        connect(m_pricing, &PricingControls::tradeModeChanged, this, &TableSetPanel::onPricingEdited);
        connect(m_pricing, &PricingControls::adjustmentsEdited, this, &TableSetPanel::onPricingEdited);
        // Each percentage change by the user becomes an undo step on the shared stack; values
        // shown while loading do not.
        connect(m_pricing, &PricingControls::percentChanged, this,
            [this](DoubleSpinBox *box, double oldValue, double newValue) {
                if (!m_loading)
                    m_undoStack->push(new SpinBoxCommand(m_undoOwner, box, oldValue, newValue));
            });
    }
}

void TableSetPanel::error(const QString &text)
{
    Interaction::critical(this, tr("Error"), text);
}

QString TableSetPanel::tableFile(const QString &name) const
{
    const Catalogue catalogue = Catalogue::current();
    return m_kind == Kind::RangeSets ? catalogue.rangeFile(m_product, name)
                                     : catalogue.extrasGroupFile(m_product, name);
}

QString TableSetPanel::headingRow() const
{
    // The heading line written into a new table file. For range sets it depends on whether the
    // product has pattern columns.
    if (m_kind == Kind::ExtrasGroups)
        return Catalogue::extrasGroupHeader(m_codeColumns);
    return Catalogue::rangeHeader(m_codeColumns, CatalogueActions::hasPatternColumns(m_product));
}

void TableSetPanel::showProduct(const QString &product)
{
    m_product = product;
    // Only the extras delegate needs the product's extras price tables folder; no product gives an
    // empty folder.
    if (auto *extras = qobject_cast<ExtrasItemDelegate *>(m_delegate))
        extras->setPriceTablesFolder(product.isEmpty() ? QString() : Catalogue::current().extrasPricesFolder(product));
    // fillSets with no name shows the first set, or none.
    fillSets();
}

bool TableSetPanel::selectSet(const QString &name)
{
    // Exact and case-sensitive. A match triggers showSet through the combo box signal when the
    // index changes.
    const int index = m_sets->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        m_sets->setCurrentIndex(index);
    return index >= 0;
}

void TableSetPanel::fillSets(const QString &select)
{
    {
        // Signals are held while the list is rebuilt, so showSet runs once below rather than for
        // each clear and add.
        const QSignalBlocker blocker(m_sets);
        m_sets->clear();
        if (!m_product.isEmpty()) {
            const Catalogue catalogue = Catalogue::current();
            m_sets->addItems(
                m_kind == Kind::RangeSets ? catalogue.rangeSets(m_product) : catalogue.extrasGroups(m_product));
        }
        // With no name to select, the combo box keeps its first item, or none when the product has
        // no sets.
        if (!select.isEmpty())
            m_sets->setCurrentIndex(m_sets->findText(select));
    }
    // Called even when the index did not change, so the table is reloaded after a rename or a
    // removal.
    showSet(m_sets->currentIndex());
}

void TableSetPanel::showSet(int index)
{
    // Sent before m_current changes, so the window's save still writes the set shown until now.
    // Callers that clear m_current first make that save write nothing.
    emit saveRequested();
    m_current = m_sets->itemText(index);
    const bool hasSet = !m_current.isEmpty();
    const Catalogue catalogue = Catalogue::current();
    // A new model is built on every switch; the old one is deleted only after the view holds the
    // new one.
    ProductTableModel *old = m_model;
    auto *extrasModel = m_kind == Kind::ExtrasGroups ? new ExtrasTableModel(this) : nullptr;
    m_model = extrasModel ? extrasModel : new ProductTableModel(this);
    ExtrasPriceSettings extrasSettings(catalogue.extrasPriceSettingsFile(m_product));
    if (extrasModel)
        extrasModel->setRounding(CatalogueOptions::roundExtras());
    if (hasSet) {
        // A missing file gives an empty table with no message. An error is shown only when the
        // file exists and the model gave a reason.
        if (!m_model->loadFile(tableFile(m_current)) && !m_model->loadErrorText().isEmpty()
            && QFileInfo::exists(tableFile(m_current)))
            Interaction::critical(this, tr("Error"),
                tr("Failed to read file: %1.\nReason: %2.").arg(tableFile(m_current), m_model->loadErrorText()));
        if (extrasModel && m_pricing) {
            // Priced with what the panel can show, so the panel and the grid agree.
            QList<PricingControls::RefusedValue> refused;
            extrasModel->setPricing(m_pricing->showStoredValues(extrasSettings.groupPricing(m_current), &refused));
            // The key that names the refused values in the message: the group's own key when it
            // has its own pricing, otherwise the all-bands group.
            const QString group = extrasSettings.hasGroupPricing(m_current) ? ExtrasPriceSettings::groupKey(m_current)
                                                                            : PriceSettings::allBandsGroup();
            PricingControls::tellRefused(this, extrasSettings.fileName(), refused,
                [&group](const QString &key) { return group + QLatin1Char('/') + key; });
        } else if (extrasModel) {
            extrasModel->setPricing(extrasSettings.groupPricing(m_current));
        }
    }
    m_view->setModel(m_model);
    if (old)
        old->deleteLater();
    sizeColumns();
    // The row buttons wait for a selected row.
    for (QPushButton *b : { m_insertRow, m_deleteRow, m_duplicateRow })
        b->setEnabled(false);
    // Appending, removing and renaming need only a chosen set.
    for (QPushButton *b : { m_appendRow, m_remove, m_edit })
        b->setEnabled(hasSet);

    // Saved and restored rather than set to false, so a showSet inside another load leaves
    // m_loading as the outer caller set it.
    const bool wasLoading = m_loading;
    m_loading = true;
    if (m_kind == Kind::RangeSets) {
        {
            const QSignalBlocker blocker(m_exclude);
            PriceSettings settings(catalogue.priceSettingsFile(m_product));
            m_exclude->setChecked(hasSet && settings.rangeSetExcluded(m_current));
        }
        ProductIni notes(catalogue.productIniFile(m_product));
        m_notes->setPlainText(hasSet ? notes.notes(m_current) : QString());
        m_notes->setEnabled(hasSet);
    } else {
        for (QWidget *w : std::initializer_list<QWidget *> { m_required, m_multiple, m_instructions })
            w->setEnabled(hasSet);
        const CatalogueActions::GroupInfo info
            = hasSet ? CatalogueActions(catalogue).groupInfo(m_product, m_current) : CatalogueActions::GroupInfo();
        // The group options and the exclusion are filled with signals held, so nothing is written
        // back while showing.
        const QSignalBlocker blockRequired(m_required);
        const QSignalBlocker blockMultiple(m_multiple);
        const QSignalBlocker blockInstructions(m_instructions);
        const QSignalBlocker blockExclude(m_exclude);
        m_required->setChecked(info.required);
        m_multiple->setChecked(info.multiple);
        m_instructions->setText(info.notes);
        m_exclude->setChecked(hasSet && extrasSettings.groupExcluded(m_current));
        m_pricingTitle->setText(hasSet ? m_current + tr(" Prices") : QString());
    }
    m_loading = wasLoading;
    if (m_pricing) {
        // Without a group there is nothing the percentages could apply to.
        m_pricing->parentWidget()->setEnabled(hasSet);
        // Ties undo steps of the percentages to this product and group: product "P" and group "G"
        // give "P/xg_G".
        m_pricing->setContextKeys(m_product + QStringLiteral("/xg_") + m_current);
        // Shows the model's pricing without reporting it, so no undo step or write follows.
        syncPricingControls();
    }
    emit currentSetChanged(m_current);
}

void TableSetPanel::syncPricingControls()
{
    // Only extras models carry pricing; for range sets nothing is shown.
    auto *extras = qobject_cast<ExtrasTableModel *>(m_model);
    if (!extras)
        return;
    m_pricing->showValues(extras->pricing());
}

void TableSetPanel::onPricingEdited()
{
    auto *extras = qobject_cast<ExtrasTableModel *>(m_model);
    // Ignored while loading, for range sets and without a product, so only user edits are applied
    // and written.
    if (m_loading || !extras || m_product.isEmpty())
        return;
    const PricingParameters values = m_pricing->values();
    // The grid is repriced with the shown values. The same values are written to the extras price
    // settings at once, not by save().
    extras->setPricing(values);
    ExtrasPriceSettings settings(Catalogue::current().extrasPriceSettingsFile(m_product));
    settings.setGroupPricing(m_current, values);
    QString reason;
    if (!settings.sync(&reason))
        error(Utils::Fs::writeFailedText(settings.fileName(), reason, 0));
    // Sent even when the write failed, since the grid already uses the new values.
    emit pricingChanged();
}

void TableSetPanel::setVatText(const QString &text)
{
    if (m_pricing)
        m_pricing->setVatText(text);
}

void TableSetPanel::readExclusion()
{
    const QSignalBlocker blocker(m_exclude);
    // Reads the exclusion again from the settings without reporting the change. No product or no
    // set shows it unchecked.
    if (m_product.isEmpty() || m_current.isEmpty()) {
        m_exclude->setChecked(false);
        return;
    }
    const Catalogue catalogue = Catalogue::current();
    m_exclude->setChecked(m_kind == Kind::RangeSets
            ? PriceSettings(catalogue.priceSettingsFile(m_product)).rangeSetExcluded(m_current)
            : ExtrasPriceSettings(catalogue.extrasPriceSettingsFile(m_product)).groupExcluded(m_current));
}

void TableSetPanel::setProductExcluded(bool excluded)
{
    // An excluded product leaves the set's own exclusion shown but disabled.
    m_exclude->setEnabled(!excluded);
}

void TableSetPanel::setExclusionOffered(bool offered)
{
    m_exclude->setVisible(offered);
}

void TableSetPanel::onExcludeClicked()
{
    // The check box is written at once to the product's price settings (range sets) or extras
    // price settings (groups); the table's save is not involved.
    if (m_product.isEmpty() || m_current.isEmpty())
        return;
    const Catalogue catalogue = Catalogue::current();
    QString reason;
    QString file;
    bool written = false;
    if (m_kind == Kind::RangeSets) {
        PriceSettings settings(catalogue.priceSettingsFile(m_product));
        settings.setRangeSetExcluded(m_current, m_exclude->isChecked());
        written = settings.sync(&reason);
        file = settings.fileName();
    } else {
        ExtrasPriceSettings settings(catalogue.extrasPriceSettingsFile(m_product));
        settings.setGroupExcluded(m_current, m_exclude->isChecked());
        written = settings.sync(&reason);
        file = settings.fileName();
    }
    if (!written)
        error(Utils::Fs::writeFailedText(file, reason, 0));
}

void TableSetPanel::sizeColumns()
{
    // Range sets: the first two columns fit their contents, column 2 is 100 pixels and every later
    // one 150. Extras groups: only the first column changes. It is fitted, then widened by 12
    // pixels to at least 180, so contents of 150 give 180 and of 200 give 212.
    const int columns = m_model ? m_model->columnCount() : 0;
    if (m_kind == Kind::RangeSets) {
        QHeaderView *header = m_view->horizontalHeader();
        for (int c = 0; c < columns; ++c) {
            if (c < 2)
                m_view->resizeColumnToContents(c);
            else
                header->resizeSection(c, c == 2 ? 100 : 150);
        }
    } else if (columns > 0) {
        m_view->resizeColumnToContents(0);
        m_view->setColumnWidth(0, qMax(180, m_view->columnWidth(0) + 12));
    }
}

void TableSetPanel::refreshView()
{
    if (!m_model)
        return;
    // Re-sets the model to refresh the view while keeping each column's width. When the column
    // count changes, only columns present before and after get their old width back; five saved
    // widths on a four-column table restore four.
    QHeaderView *header = m_view->horizontalHeader();
    QVector<int> widths;
    for (int c = 0; c < header->count(); ++c)
        widths << header->sectionSize(c);
    m_view->setModel(nullptr);
    m_view->setModel(m_model);
    for (int c = 0; c < qMin(widths.size(), header->count()); ++c)
        header->resizeSection(c, widths.at(c));
}

bool TableSetPanel::save()
{
    // Nothing is written while a set is loading or when nothing changed.
    if (m_loading || !m_dirty)
        return true;
    // With no product, set or model there is no file to write to, so the edit is dropped and the
    // save counts as done.
    if (m_product.isEmpty() || m_current.isEmpty() || !m_model) {
        m_dirty = false;
        return true;
    }
    const QString path = tableFile(m_current);
    QString reason;
    int code = 0;
    if (!m_model->saveFile(path, &reason, &code)) {
        // The table stays marked unsaved, so the next save tries again and closing warns.
        m_saveFailures.report(this, path, Utils::Fs::writeFailedText(path, reason, code));
        return false;
    }
    // On success any earlier failure notice for the file is forgotten.
    m_saveFailures.clear(path);
    m_dirty = false;
    // For extras groups the group info is written after the table. A failure there sets m_dirty
    // again, so the result tells whether both were written.
    if (m_kind == Kind::ExtrasGroups) {
        writeGroupInfo();
        return !m_dirty;
    }
    // For range sets the notes go into the product's ini file. A failure marks the panel unsaved
    // even though the table itself was written.
    ProductIni notes(Catalogue::current().productIniFile(m_product));
    notes.setNotes(m_current, m_notes->toPlainText());
    if (notes.sync(&reason)) {
        m_saveFailures.clear(notes.fileName());
    } else {
        m_saveFailures.report(this, notes.fileName(), Utils::Fs::writeFailedText(notes.fileName(), reason, 0));
        m_dirty = true;
    }
    return !m_dirty;
}

void TableSetPanel::writeGroupInfo()
{
    // Writes the required and multiple choices and the instructions to the product's group index
    // file. A failure is reported and marks the panel unsaved, so the next save tries again.
    if (m_product.isEmpty() || m_current.isEmpty())
        return;
    CatalogueActions::GroupInfo info;
    info.required = m_required->isChecked();
    info.multiple = m_multiple->isChecked();
    info.notes = m_instructions->text();
    QString reason;
    const QString file = Catalogue::current().groupIndexFile(m_product);
    if (CatalogueActions(Catalogue::current()).setGroupInfo(m_product, m_current, info, &reason)) {
        m_saveFailures.clear(file);
    } else {
        m_saveFailures.report(this, file, Utils::Fs::writeFailedText(file, reason, 0));
        m_dirty = true;
    }
}

void TableSetPanel::onDataChanged(int row, int column, const QVariant &oldValue, const QVariant &newValue)
{
    // Each cell edit becomes an undo step on the shared stack, tied to this panel through
    // m_undoOwner.
    if (m_kind == Kind::RangeSets)
        m_undoStack->push(
            new SupplierChangeCommand(m_undoOwner, m_view, row, column, oldValue.toString(), newValue.toString()));
    else
        // A change of pricing type also empties the cost beside it, in the same undo step.
        m_undoStack->push(extrasEditCommand(m_undoOwner, m_view, row, column, oldValue, newValue));
}

void TableSetPanel::onAddClicked()
{
    // A set belongs to a product, so none can be created without one.
    if (m_product.isEmpty()) {
        error(tr("You must first import or add a product."));
        return;
    }
    const Texts texts = textsFor(m_kind);
    QString name;
    if (!askItemName(this, texts.newTitle, texts.newLabel, &name))
        return;
    const Catalogue catalogue = Catalogue::current();
    // Only range sets check that the product's folder still exists.
    if (m_kind == Kind::RangeSets && !QFileInfo(catalogue.productPath(m_product)).isDir()) {
        error(tr("Cannot find product ") + m_product + tr("\nPlease try re-selecting the product"));
        return;
    }
    // The shown set is saved before the new table is created and shown.
    emit saveRequested();
    const QString file = tableFile(name);
    // Creates the table's folder, if missing, before the file is written.
    QDir().mkpath(QFileInfo(file).absolutePath());
    QString reason;
    if (!CatalogueActions(catalogue).createTable(file, headingRow(), &reason)) {
        error(texts.createFailed);
        return;
    }
    // Reloads the list and selects the new set by name.
    fillSets(name);
}

void TableSetPanel::onEditClicked()
{
    if (m_current.isEmpty())
        return;
    // Unsaved edits are written under the old name before the rename.
    emit saveRequested();
    const Texts texts = textsFor(m_kind);
    QString name = m_current;
    // Cancelling or keeping the same name does nothing.
    if (!askItemName(this, texts.renameTitle, texts.renameLabel, &name) || name == m_current)
        return;
    const CatalogueActions actions(Catalogue::current());
    QString reason;
    if (m_kind == Kind::RangeSets) {
        if (!actions.renameRangeSet(m_product, m_current, name, &reason)) {
            qWarning() << "Failed to rename" << m_current << reason;
            error(tr("Failed to rename") + QStringLiteral(" %1").arg(m_current) + tr(" to")
                + QStringLiteral(" %1").arg(name));
            return;
        }
    } else if (!actions.renameExtrasGroup(m_product, m_current, name, &reason)) {
        qWarning() << "Failed to rename Extras Group" << m_current << reason;
        error(tr("Failed to rename Extras Group"));
        return;
    }
    // Cleared so the save asked for by showSet writes nothing under the old name, which no longer
    // exists.
    m_current.clear();
    fillSets(name);
}

void TableSetPanel::onRemoveClicked()
{
    if (m_current.isEmpty())
        return;
    if (Interaction::question(this, tr("Confirm"), textsFor(m_kind).removeQuestion.arg(m_current),
            Interaction::Yes | Interaction::No, Interaction::No)
        != Interaction::Yes)
        return;
    const CatalogueActions actions(Catalogue::current());
    QString reason;
    if (m_kind == Kind::RangeSets) {
        if (!actions.removeRangeSet(m_product, m_current, &reason)) {
            error(tr("Failed to delete file: %1\n").arg(tableFile(m_current)));
            return;
        }
    } else if (!actions.removeExtrasGroup(m_product, m_current, &reason)) {
        error(tr("Failed to delete file: ") + m_current);
        return;
    }
    // With m_dirty and m_current cleared, the save that fillSets asks for cannot write the removed
    // table back. The whole stack passed in is cleared, not only this table's steps.
    m_dirty = false;
    m_current.clear();
    m_undoStack->clear();
    fillSets();
}

namespace {
// The smallest row among the selected cells, or -1 when nothing is selected or the view has no
// selection model: cells in rows 3, 1 and 2 give 1.
int firstSelectedRow(QAbstractItemView *view)
{
    if (!view->selectionModel())
        return -1;
    int first = -1;
    const QModelIndexList indexes = view->selectionModel()->selectedIndexes();
    for (const QModelIndex &index : indexes)
        if (first < 0 || index.row() < first)
            first = index.row();
    return first;
}
} // namespace

void TableSetPanel::pushRowCommand(int operation, int row)
{
    // Range sets and extras groups tag their row steps differently. The operation arrives as an
    // int and is cast back.
    const UndoTable table = m_kind == Kind::RangeSets ? UndoTable::RangeSetRows : UndoTable::ExtrasGroupRows;
    m_undoStack->push(
        new TableRowCommand(table, m_undoOwner, m_view, static_cast<TableRowCommand::Operation>(operation), row));
}

void TableSetPanel::insertRow(bool duplicate)
{
    if (!m_model)
        return;
    const int selected = firstSelectedRow(m_view);
    if (duplicate && selected < 0) {
        error(textsFor(m_kind).duplicateWithoutRow);
        return;
    }
    // With nothing selected, a plain insert uses row 0; a duplicate needs a selection. The current
    // cell then moves to row + 1, so a selection at row 3 leaves row 4 current.
    const int row = qMax(0, selected);
    pushRowCommand(int(duplicate ? TableRowCommand::Operation::Duplicate : TableRowCommand::Operation::Insert), row);
    m_view->setCurrentIndex(m_model->index(row + 1, 0));
}

void TableSetPanel::deleteRow()
{
    if (!m_model)
        return;
    const int row = firstSelectedRow(m_view);
    if (row < 0) {
        error(tr("Please select a row to delete."));
        return;
    }
    // The row count is compared before and after pushing, since pushing runs the step. An
    // unchanged count means the delete did not happen.
    const int rows = m_model->rowCount();
    pushRowCommand(int(TableRowCommand::Operation::Delete), row);
    if (m_model->rowCount() == rows) {
        const QString text = textsFor(m_kind).deleteFailed;
        error(m_kind == Kind::RangeSets ? text.arg(row) : text);
        return;
    }
    // The selection stays at the same row, or moves to the new last row: deleting row 4 of five
    // selects row 3.
    m_view->setCurrentIndex(m_model->index(qMin(row, m_model->rowCount() - 1), 0));
}

void TableSetPanel::appendRow()
{
    if (!m_model)
        return;
    // Appends after the last row, whether or not one is selected.
    pushRowCommand(int(TableRowCommand::Operation::Append), m_model->rowCount());
}

QString TableSetPanel::copyText() const
{
    return m_model ? m_model->toCsv(true) : QString();
}

void TableSetPanel::paste(const ClipboardText::Table &table)
{
    // Pasting needs a chosen set, as the paste replaces that table.
    if (m_current.isEmpty() || !m_model) {
        error(textsFor(m_kind).pasteWithoutTable);
        return;
    }
    QString text;
    if (m_kind == Kind::RangeSets) {
        QString errorText;
        // Range sets: any error text from the conversion cancels the paste with a message.
        text = RangeColumns::rangesTextFromPaste(ClipboardText::textTable(table), &errorText);
        if (!errorText.isEmpty()) {
            Interaction::information(this, tr("Ulvo"), errorText);
            return;
        }
    } else {
        const ClipboardText::ExtrasPaste paste
            = ClipboardText::extrasGroup(table, CatalogueOptions::ediEnabled(Utils::Workspace::cfgFolder()));
        // Extras groups: a refused paste shows the message the clipboard parser prepared and
        // changes nothing.
        if (paste.kind == ClipboardText::ExtrasPaste::Refused) {
            Interaction::Message message;
            message.kind = paste.errorKind;
            message.title = paste.errorTitle;
            message.text = paste.errorText;
            Interaction::instance()->message(this, message);
            return;
        }
        text = paste.csv;
        if (paste.kind == ClipboardText::ExtrasPaste::PriceTables) {
            // Each named row becomes an extras price table, replacing one of the same name; an
            // extra is priced from each table that could be written.
            QStringList created;
            for (const ClipboardText::ExtrasPriceTable &priceTable : paste.priceTables) {
                if (m_priceTablesForm && m_priceTablesForm->createPriceTable(priceTable.name, true, priceTable.csv))
                    created << priceTable.name;
            }
            // If no price table could be written, nothing is pasted. Otherwise the group text is
            // rebuilt from the created tables only.
            if (created.isEmpty())
                return;
            text = paste.textFor(created);
        }
        // Data the parser dropped is reported, but the rest is still pasted.
        if (paste.droppedData)
            Interaction::information(this, tr("Error"), ClipboardText::invalidDataWarning());
    }
    // The old CSV is kept in the undo step so the whole paste can be undone at once.
    const QString old = m_model->toCsv(true);
    if (m_kind == Kind::RangeSets)
        m_undoStack->push(new ProductPasteCommand(m_undoOwner, m_view, old, text));
    else
        m_undoStack->push(new ExtrasPasteCommand(m_undoOwner, m_view, old, text));
    sizeColumns();
}

void TableSetPanel::dropAll()
{
    // Nothing of the tables shown until now is written or shown again, and nothing asks the
    // window to save on the way: the workspace under them has changed.
    const QSignalBlocker blocker(this);
    // The blocker also silences the saveRequested and currentSetChanged that fillSets sends
    // through showSet.
    m_dirty = false;
    m_product.clear();
    m_current.clear();
    m_saveFailures = SaveFailureNotice();
    if (auto *extras = qobject_cast<ExtrasItemDelegate *>(m_delegate))
        extras->setPriceTablesFolder(QString());
    // With the product cleared, fillSets empties the list and shows no set.
    fillSets();
}

ProductTableModel *TableSetPanel::model() const
{
    return m_model;
}
