/*
 * Lists one product's extras price tables, which are CSV files in its folder, and shows the chosen
 * one in a grid priced with the current extras group. It also adds, renames and removes these
 * tables. m_product and m_folder decide what is listed. m_shownName, m_shownFile and m_model
 * describe the table in the grid, and m_clean says whether the grid differs from its file. Cell
 * edits come from the delegate as undo commands on the form's own stack. Each switch of table or
 * product first goes through savePriceTable. showTable and forgetShownTable replace the model and
 * clear the stack, so no command outlives the table it edits.
 */
#include "mainwindow/extraspricetablesform.h"

#include "app/interaction.h"
#include "app/utils.h"
#include "storage/catalogue.h"
#include "storage/cataloguesettings.h"
#include "storage/csvfile.h"
#include "tables/clipboardtext.h"
#include "tables/griditemdelegate.h"
#include "tables/pricegridedits.h"
#include "tables/pricetablemodel.h"
#include "tables/tableviews.h"
#include "tables/undocommands.h"
#include "widgets/inputdialogs.h"
#include "widgets/savefailurenotice.h"

#include <QAction>
#include <QComboBox>
#include <QDebug>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>

namespace {
// The button shows its image; the text stands in while the image is not available.
void setButtonImage(QAbstractButton *button, const QString &image, const QString &fallbackText)
{
    // For a ":/" path, QFile::exists checks the compiled resources.
    if (QFile::exists(image))
        button->setIcon(QIcon(image));
    else
        button->setText(fallbackText);
}

// Shared by table creation and renaming, so both refuse a taken name with the same text.
QString alreadyExistsText()
{
    return ExtrasPriceTablesForm::tr("Extras Price Table already exists. Please enter another name.");
}
} // namespace

ExtrasPriceTablesForm::ExtrasPriceTablesForm(QWidget *parent)
    : QWidget(parent)
    , m_undoStack(new QUndoStack(this))
    , m_undoOwner(new UndoOwner(this))
    , m_delegate(new GridItemDelegate(this))
{
    setObjectName(QStringLiteral("extrasPriceTablesForm"));

    m_undoAction = m_undoStack->createUndoAction(this, QString());
    m_undoAction->setObjectName(QStringLiteral("actionExtrasTableUndo"));
    m_undoAction->setIcon(QIcon(QStringLiteral(":/images/undo.png")));
    m_redoAction = m_undoStack->createRedoAction(this, QString());
    m_redoAction->setObjectName(QStringLiteral("actionExtrasTableRedo"));
    m_redoAction->setIcon(QIcon(QStringLiteral(":/images/redo.png")));
    // Every edit, undo and redo of a cell changes the table: it must be written again.
    connect(m_undoOwner, &UndoOwner::tableChanged, this, [this] { m_clean = false; });

    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    auto *label = new QLabel(tr("Extras Price Table:"), this);
    bar->addWidget(label);

    m_tables = new QComboBox(this);
    m_tables->setObjectName(QStringLiteral("cbExtrasPriceTables"));
    // Keeps the choice wide enough for 24 characters, whatever table names are listed.
    m_tables->setMinimumContentsLength(24);
    m_tables->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    label->setBuddy(m_tables);
    bar->addWidget(m_tables);

    m_addButton = new QPushButton(this);
    m_addButton->setObjectName(QStringLiteral("btnAddExtrasTable"));
    m_addButton->setToolTip(tr("Add Extras Price Table"));
    setButtonImage(m_addButton, QStringLiteral(":/images/add.png"), tr("Add"));
    m_removeButton = new QPushButton(this);
    m_removeButton->setObjectName(QStringLiteral("btnRemoveExtrasTable"));
    m_removeButton->setToolTip(tr("Remove Extras Price Table"));
    setButtonImage(m_removeButton, QStringLiteral(":/images/remove.png"), tr("Remove"));
    m_editButton = new QPushButton(this);
    m_editButton->setObjectName(QStringLiteral("btnEditExtrasTable"));
    m_editButton->setToolTip(tr("Edit Extras Price Table name"));
    setButtonImage(m_editButton, QStringLiteral(":/images/edit.png"), tr("Rename"));
    // None of these buttons becomes the default button when it takes focus, so Enter does not
    // press them.
    for (QPushButton *button : { m_addButton, m_removeButton, m_editButton }) {
        button->setAutoDefault(false);
        bar->addWidget(button);
    }
    bar->addStretch(1);

    m_undoButton = new QToolButton(this);
    m_undoButton->setObjectName(QStringLiteral("btnUndoExtrasTable"));
    m_undoButton->setDefaultAction(m_undoAction);
    m_redoButton = new QToolButton(this);
    m_redoButton->setObjectName(QStringLiteral("btnRedoExtrasTable"));
    m_redoButton->setDefaultAction(m_redoAction);
    // Named in full: they undo the edits of this table only, not those of the main window.
    m_undoAction->setToolTip(tr("Undo the last change of this Extras Price Table"));
    m_redoAction->setToolTip(tr("Redo the last undone change of this Extras Price Table"));
    for (QToolButton *button : { m_undoButton, m_redoButton }) {
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        bar->addWidget(button);
    }
    layout->addLayout(bar);

    m_table = new TableView(this);
    m_table->setObjectName(QStringLiteral("table"));
    m_table->setItemDelegate(m_delegate);
    layout->addWidget(m_table, 1);

    // The delegate reports each typed change with its old and new value; onPricesDataChanged turns
    // it into an undo command.
    connect(m_delegate, &BaseDelegate::modelDataChanged, this, &ExtrasPriceTablesForm::onPricesDataChanged);
    // Fires on every unblocked change of the choice. refreshList and selectInList block it while
    // they set the choice themselves.
    connect(m_tables, &QComboBox::currentTextChanged, this, &ExtrasPriceTablesForm::onPriceTableSelected);
    connect(m_addButton, &QPushButton::clicked, this, &ExtrasPriceTablesForm::addPriceTable);
    connect(m_removeButton, &QPushButton::clicked, this, &ExtrasPriceTablesForm::removePriceTable);
    connect(m_editButton, &QPushButton::clicked, this, &ExtrasPriceTablesForm::editPriceTableName);

    // With no product yet, every button starts disabled.
    updateButtons();
}

ExtrasPriceTablesForm::~ExtrasPriceTablesForm()
{
    // The stack is a child and empties itself when it goes, after this form is half gone.
    m_undoStack->disconnect(this);
}

void ExtrasPriceTablesForm::setProduct(const QString &product)
{
    // The table shown belongs to the product shown until now and goes to that product's file.
    savePriceTable();
    // Drops the old model and undo history before the folder changes, so nothing of the previous
    // product's table can later be written into the new folder.
    forgetShownTable();
    m_product = product;
    // An empty folder marks "no product"; the list, show, rename and remove paths check for it.
    m_folder = product.isEmpty() ? QString() : Catalogue::current().extrasPricesFolder(product);
    refreshList();
}

PriceTableModel *ExtrasPriceTablesForm::priceTableModel() const
{
    return m_model;
}

void ExtrasPriceTablesForm::setExtrasGroup(const QString &group)
{
    m_extrasGroup = group;
    updateDisplayedExtrasPrices();
}

void ExtrasPriceTablesForm::refreshList()
{
    const QStringList names = m_folder.isEmpty() ? QStringList() : Catalogue::tableNames(m_folder);
    {
        // Blocked so that clear and addItems do not call onPriceTableSelected for each passing
        // index, which would save and switch tables many times.
        const QSignalBlocker blocker(m_tables);
        m_tables->clear();
        m_tables->addItems(names);
        const int shown = names.indexOf(m_shownName);
        // The shown table stays chosen if it is still listed. Otherwise the first table is chosen,
        // or none (-1) for an empty list.
        m_tables->setCurrentIndex(shown >= 0 ? shown : (names.isEmpty() ? -1 : 0));
    }
    updateButtons();
    const QString current = m_tables->currentText();
    // Only a real change switches tables. Example: the shown "A" was removed and forgotten, so
    // m_shownName is "" and the list is ["B", "C"]; "B" is chosen and shown. With an empty list,
    // "" equals "" and nothing happens.
    if (current != m_shownName)
        onPriceTableSelected(current);
}

bool ExtrasPriceTablesForm::selectTable(const QString &name)
{
    // A case-sensitive exact match: "band a" does not choose "Band A".
    const int index = m_tables->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        m_tables->setCurrentIndex(index);
    // Choosing the table triggers onPriceTableSelected, which may refuse the switch when saving
    // fails. So success is judged by what is shown, not by the choice.
    return index >= 0 && m_shownName == name;
}

void ExtrasPriceTablesForm::selectInList(const QString &name)
{
    const int index = m_tables->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // Blocked so that putting back the earlier choice does not start another switch. A name that
    // is not listed gives index -1, which clears the choice.
    const QSignalBlocker blocker(m_tables);
    m_tables->setCurrentIndex(index);
}

void ExtrasPriceTablesForm::updateButtons()
{
    // Judged by the choice, not by the model, so rename and remove work on whatever name is
    // chosen.
    const bool hasTable = m_tables->currentIndex() >= 0;
    m_addButton->setEnabled(!m_product.isEmpty());
    m_removeButton->setEnabled(hasTable);
    m_editButton->setEnabled(hasTable);
}

void ExtrasPriceTablesForm::onPriceTableSelected(const QString &name)
{
    // Edits of the table shown so far are written first; when that fails they stay shown (and
    // unsaved) rather than being dropped.
    if (!savePriceTable()) {
        // The choice goes back to the table still in the grid, so the list and the grid agree.
        selectInList(m_shownName);
        updateButtons();
        return;
    }
    showTable(name);
    updateButtons();
}

void ExtrasPriceTablesForm::showTable(const QString &name)
{
    // The old model and its undo commands go before the new table is loaded.
    forgetShownTable();
    if (name.isEmpty() || m_folder.isEmpty())
        return;

    const QString file = Catalogue::tableFile(m_folder, name);
    // The extras tables have no sections: the product name given to the model is not a product
    // with price settings of its own.
    auto *model = new PriceTableModel(this, m_product + QStringLiteral("/Extras/Prices"));
    // An error is shown only when loading failed with a reason and the file exists; a missing file
    // just gives the model as loaded.
    if (!model->loadFile(file) && !model->loadErrorText().isEmpty() && QFileInfo::exists(file))
        Interaction::critical(
            this, tr("Error"), tr("Failed to read file: %1.\nReason: %2.").arg(file, model->loadErrorText()));
    // The view makes a new selection model for each model and does not delete the old one, so it
    // is deleted here unless the view kept the same one.
    QItemSelectionModel *oldSelection = m_table->selectionModel();
    m_table->setModel(model);
    if (oldSelection && oldSelection != m_table->selectionModel())
        oldSelection->deleteLater();
    m_model = model;
    m_shownName = name;
    m_shownFile = file;
    // A table with fewer than 4 columns gets wide 200-pixel columns; otherwise each column is 80
    // pixels wide.
    m_table->horizontalHeader()->setDefaultSectionSize(model->columnCount() < 4 ? 200 : 80);
    updateDisplayedExtrasPrices();
    // Stack clearing and the clean state come last, since the table was just read from its file.
    clearUndoStack();
    m_clean = true;
}

void ExtrasPriceTablesForm::forgetShownTable()
{
    clearUndoStack();
    m_clean = true;
    m_shownName.clear();
    m_shownFile.clear();
    if (m_model) {
        QItemSelectionModel *oldSelection = m_table->selectionModel();
        // The view lets go of the model before the model is scheduled for deletion. m_model is a
        // QPointer, and it is set to null at once so every check below sees no table.
        m_table->setModel(nullptr);
        if (oldSelection)
            oldSelection->deleteLater();
        m_model->deleteLater();
        m_model = nullptr;
    }
}

void ExtrasPriceTablesForm::clearUndoStack()
{
    m_undoStack->clear();
}

void ExtrasPriceTablesForm::updateDisplayedExtrasPrices()
{
    // Without a product there is no settings file to read the pricing from.
    if (!m_model || m_product.isEmpty())
        return;
    // The settings are read from the file on every call, so changes made elsewhere show at the
    // next call.
    const ExtrasPriceSettings settings(Catalogue::current().extrasPriceSettingsFile(m_product));
    m_model->setPricing(settings.groupPricing(m_extrasGroup));
}

void ExtrasPriceTablesForm::onPricesDataChanged(int row, int column, const QVariant &oldValue, const QVariant &newValue)
{
    // Pushing runs the command at once. The index taken before the push tells whether the command
    // stayed on the stack: 5 before and 5 after means the step was refused.
    const int steps = m_undoStack->index();
    m_undoStack->push(
        new ExtrasPriceTableChangeCommand(m_undoOwner, m_table, row, column, oldValue.toFloat(), newValue.toFloat()));
    // A step the model could not take leaves the stack as it was.
    if (m_undoStack->index() == steps) {
        tellTypedPriceRefused(this);
        return;
    }
    // Marked here as well as through tableChanged, so a typed change counts as unsaved either way.
    m_clean = false;
}

bool ExtrasPriceTablesForm::savePriceTable()
{
    // Nothing to write counts as success, so callers switching tables or products go on.
    if (m_clean || !m_model || m_shownFile.isEmpty())
        return true;
    QString reason;
    int code = 0;
    // The table is written in its own encoding. The argument true here and false in copyText
    // separate the written form from the copied one.
    if (!CsvFile::writeText(m_shownFile, m_model->toCsv(true), &reason, &code, m_model->fileEncoding())) {
        qCritical().noquote() << "Failed to save extras price table" << m_shownFile << reason;
        m_saveFailures.report(this, m_shownFile, Utils::Fs::writeFailedText(m_shownFile, reason, code));
        return false;
    }
    // A success clears any earlier failure notice for this file.
    m_saveFailures.clear(m_shownFile);
    m_clean = true;
    return true;
}

bool ExtrasPriceTablesForm::createPriceTable(const QString &name, bool overwrite, const QString &text)
{
    // A name of only spaces is refused without a message.
    if (name.trimmed().isEmpty())
        return false;
    if (m_product.isEmpty()) {
        Interaction::critical(this, tr("Error"), tr("You must first add or import a product."));
        return false;
    }
    QString reason;
    if (!Catalogue::isValidName(name, &reason)) {
        Interaction::critical(
            this, tr("Error"), tr("\"%1\" cannot be used as the name of an Extras Price Table.\n%2").arg(name, reason));
        return false;
    }
    const QString file = Catalogue::tableFile(m_folder, name);
    // An existing file blocks creation unless overwrite is set; the paste path replaces tables
    // this way.
    if (QFileInfo::exists(file) && !overwrite) {
        Interaction::critical(this, tr("Error"), alreadyExistsText());
        return false;
    }
    int code = 0;
    // mkpath creates the product's folder when this is its first table.
    if (!QDir().mkpath(m_folder) || !CsvFile::writeText(file, text, &reason, &code)) {
        qCritical().noquote() << "Failed to create extras price table" << file << reason;
        Interaction::critical(this, tr("Error"), tr("Failed to create Extras Price Table: ") + name);
        return false;
    }
    // The shown table was replaced as a whole: its unsaved edits are superseded by the new content.
    if (name == m_shownName)
        showTable(name);
    // Emitted before refreshList, so listeners hear of the change before the choice moves.
    emit changedExtrasPriceTables();
    refreshList();
    return true;
}

void ExtrasPriceTablesForm::addPriceTable()
{
    if (m_product.isEmpty()) {
        Interaction::critical(this, tr("Error"), tr("You must first add or import a product."));
        return;
    }
    GetInputStringDialog dialog(this, tr("New Extras Price Table"), tr("Name"), QString());
    if (Interaction::exec(&dialog) != QDialog::Accepted)
        return;
    // simplified trims the name and squeezes inner spaces: "  Band   A " becomes "Band A".
    const QString name = dialog.text().simplified();
    if (name.isEmpty() || !createPriceTable(name, false, QString()))
        return;
    // Show the new table, so it can be filled at once.
    const int index = m_tables->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // Choosing it goes through onPriceTableSelected, which first saves the table shown until now.
    if (index >= 0)
        m_tables->setCurrentIndex(index);
}

void ExtrasPriceTablesForm::editPriceTableName()
{
    const QString oldName = m_tables->currentText();
    if (oldName.isEmpty() || m_folder.isEmpty())
        return;
    GetInputStringDialog dialog(this, tr("Edit Name"), tr("Name"), oldName);
    if (Interaction::exec(&dialog) != QDialog::Accepted)
        return;
    const QString newName = dialog.text().simplified();
    if (newName.isEmpty() || newName == oldName)
        return;
    QString reason;
    if (!Catalogue::isValidName(newName, &reason)) {
        Interaction::critical(this, tr("Error"),
            tr("\"%1\" cannot be used as the name of an Extras Price Table.\n%2").arg(newName, reason));
        return;
    }
    const QString oldFile = Catalogue::tableFile(m_folder, oldName);
    const QString newFile = Catalogue::tableFile(m_folder, newName);
    // A change of letter case only names the same file on some systems; that rename is allowed.
    if (QFileInfo::exists(newFile) && oldName.compare(newName, Qt::CaseInsensitive) != 0) {
        Interaction::critical(this, tr("Error"), alreadyExistsText());
        return;
    }
    // No is the default answer, so Enter does not rename.
    if (Interaction::question(this, tr("Confirm"),
            tr("You must also change any usage of this price table in the extras groups for this "
               "product.\nContinue with rename?"),
            Interaction::Yes | Interaction::No, Interaction::No)
        != Interaction::Yes)
        return;
    // Unsaved edits go into the file before it is renamed.
    if (oldName == m_shownName && !savePriceTable())
        return;
    // Qt does not rename over an existing file; the rename fails instead.
    if (!QFile::rename(oldFile, newFile)) {
        qCritical().noquote() << "Failed to rename" << oldFile << "to" << newFile;
        Interaction::critical(this, tr("Error"), tr("Failed to rename Extras Price Table:\n") + oldName);
        return;
    }
    // The shown table keeps its model, undo history and unsaved state; only its name and file
    // follow the rename.
    if (oldName == m_shownName) {
        m_shownName = newName;
        m_shownFile = newFile;
        if (m_model)
            m_model->setFileName(newFile);
    }
    // m_shownName already holds the new name here, so refreshList keeps the renamed table chosen
    // without switching.
    refreshList();
    emit changedExtrasPriceTables();
}

void ExtrasPriceTablesForm::removePriceTable()
{
    const QString name = m_tables->currentText();
    if (name.isEmpty() || m_folder.isEmpty())
        return;
    if (Interaction::question(this, tr("Confirm"),
            tr("Do you want to delete the extras price table: %1?\nYou must also remove any usage "
               "of this price table in the extras groups.")
                .arg(name),
            Interaction::Yes | Interaction::No, Interaction::No)
        != Interaction::Yes)
        return;
    const QString file = Catalogue::tableFile(m_folder, name);
    // Both the file and the list stay as they were when the file cannot be removed.
    if (!QFile::remove(file)) {
        qCritical().noquote() << "Failed to remove" << file;
        Interaction::critical(this, tr("Error"), tr("Failed to remove extras price table:") + QLatin1Char(' ') + name);
        return;
    }
    // The removed table is not written back by the switch to the next one.
    if (name == m_shownName)
        forgetShownTable();
    refreshList();
    emit changedExtrasPriceTables();
}

void ExtrasPriceTablesForm::dropAll()
{
    // Marked clean first, so the savePriceTable inside setProduct writes nothing, and the shown
    // edits are dropped rather than written.
    m_clean = true;
    m_extrasGroup.clear();
    setProduct(QString());
}

QString ExtrasPriceTablesForm::copyText() const
{
    // Without a shown table there is nothing to copy.
    return m_model ? m_model->toCsv(false) : QString();
}

void ExtrasPriceTablesForm::paste(const ClipboardText::Table &table)
{
    // Pasting needs a table that has a file to write to.
    if (!m_model || m_shownFile.isEmpty()) {
        Interaction::critical(
            this, tr("Error"), tr("You must first create an Extras Price Table before pasting data."));
        return;
    }
    // When the paste is refused, the undo stack and the clean state stay as they were.
    if (!pastePriceGrid(this, m_model, table, Interaction::Kind::Critical))
        return;
    // The edits recorded so far belonged to the table before the paste. The pasted table is
    // written at once, like a pasted price table of the main window.
    clearUndoStack();
    // Forces savePriceTable to write, because the pasted values did not come through the undo path
    // that marks the table unsaved.
    m_clean = false;
    // Its result is not checked here: a failed write is reported through m_saveFailures, and the
    // table stays unsaved for the next save.
    savePriceTable();
}
