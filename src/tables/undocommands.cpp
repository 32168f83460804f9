#include "tables/undocommands.h"

#include "tables/csvtablemodel.h"
#include "tables/doublespinbox.h"
#include "tables/extrastablemodel.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>
#include <QUndoStack>

namespace {
void revealOwner(UndoOwner *owner)
{
    if (owner)
        owner->reveal();
}

void tellOwner(UndoOwner *owner, UndoTable table)
{
    if (owner)
        owner->changed(table);
}

// Sets the view's model to none and back, so the view rebuilds its rows and columns, keeping the
// widths of the columns that are still there. The selection models the view makes on the way
// are its own and are dropped with the old model.
void reattach(QTableView *view, QAbstractItemModel *model)
{
    QHeaderView *header = view->horizontalHeader();
    QVector<int> widths;
    for (int c = 0; c < header->count(); ++c)
        widths << header->sectionSize(c);
    QItemSelectionModel *before = view->selectionModel();
    view->setModel(nullptr);
    QItemSelectionModel *between = view->selectionModel();
    view->setModel(model);
    for (QItemSelectionModel *old : { before, between }) {
        if (old && old != view->selectionModel() && old->parent() == view)
            old->deleteLater();
    }
    for (int c = 0; c < qMin(widths.size(), header->count()); ++c)
        header->resizeSection(c, widths.at(c));
}
} // namespace

void UndoTarget::record(QTableView *view)
{
    m_model = view ? view->model() : nullptr;
    if (auto *csv = qobject_cast<CsvTableModel *>(m_model.data()))
        m_revision = csv->structureRevision();
}

QAbstractItemModel *UndoTarget::model(QTableView *view) const
{
    if (!view || !m_model || view->model() != m_model.data())
        return nullptr;
    if (auto *csv = qobject_cast<CsvTableModel *>(m_model.data())) {
        if (csv->structureRevision() != m_revision)
            return nullptr;
    }
    return m_model.data();
}

CellEdit::CellEdit(QTableView *view, int row, int column)
    : m_row(row)
    , m_column(column)
{
    m_target.record(view);
    if (auto *csv = qobject_cast<CsvTableModel *>(m_target.model(view)))
        m_oldStored = csv->cellValue(row, column);
}

bool CellEdit::apply(QTableView *view, bool redo, const QVariant &oldValue, const QVariant &newValue)
{
    QAbstractItemModel *model = m_target.model(view);
    if (!model)
        return false;
    const QModelIndex index = model->index(m_row, m_column);
    if (!index.isValid())
        return false;
    if (QItemSelectionModel *selection = view->selectionModel())
        selection->select(index, QItemSelectionModel::ClearAndSelect);

    auto *csv = qobject_cast<CsvTableModel *>(model);
    if (redo && !m_done) {
        if (!model->setData(index, newValue, Qt::EditRole))
            return false;
        m_done = true;
        if (csv)
            m_newStored = csv->cellValue(m_row, m_column);
        return true;
    }
    if (csv && m_oldStored.isValid() && m_newStored.isValid())
        return csv->restoreCellValue(m_row, m_column, redo ? m_newStored : m_oldStored);
    return model->setData(index, redo ? newValue : oldValue, Qt::EditRole);
}

void markStepsOfHiddenTables(QUndoStack *stack, const QString &note)
{
    if (!stack)
        return;
    bool marked = false;
    for (int i = 0; i < stack->count(); ++i) {
        // The stack hands out its commands read-only; their text is theirs to change.
        auto *command = const_cast<CellChangeCommand *>(dynamic_cast<const CellChangeCommand *>(stack->command(i)));
        if (!command || command->text().isEmpty() || command->canAct() || command->text().endsWith(note))
            continue;
        command->setText(command->text() + note);
        marked = true;
    }
    if (marked) {
        emit stack->undoTextChanged(stack->undoText());
        emit stack->redoTextChanged(stack->redoText());
    }
}

// --- Cell edits ---

CellChangeCommand::CellChangeCommand(UndoTable table, UndoOwner *owner, QTableView *view, int row, int column,
    const QVariant &oldValue, const QVariant &newValue)
    : QUndoCommand(nullptr)
    , m_table(table)
    , m_owner(owner)
    , m_view(view)
    , m_oldValue(oldValue)
    , m_newValue(newValue)
    , m_edit(view, row, column)
{ }

CellChangeCommand::~CellChangeCommand() = default;

bool CellChangeCommand::canAct() const
{
    return m_edit.isCurrent(m_view);
}

void CellChangeCommand::undo()
{
    apply(false);
}

void CellChangeCommand::redo()
{
    apply(true);
}

void CellChangeCommand::apply(bool redo)
{
    if (!m_edit.isCurrent(m_view)) {
        setObsolete(true);
        return;
    }
    revealOwner(m_owner);
    if (m_edit.apply(m_view, redo, m_oldValue, m_newValue))
        tellOwner(m_owner, m_table);
    else
        setObsolete(true);
}

ExtraMethodChangeCommand::ExtraMethodChangeCommand(UndoOwner *owner, QTableView *view, int row, int column,
    const QVariant &oldValue, const QVariant &newValue, int costColumn, const QVariant &oldCost)
    : ExtraChangeCommand(owner, view, row, column, oldValue, newValue)
    , m_clearCost(owner, view, row, costColumn, oldCost, QString())
{ }

ExtraMethodChangeCommand::~ExtraMethodChangeCommand() = default;

void ExtraMethodChangeCommand::redo()
{
    // The cost is emptied first, so the method the user chose ends up as the selected cell.
    m_clearCost.redo();
    ExtraChangeCommand::redo();
    if (m_clearCost.isObsolete())
        setObsolete(true);
}

void ExtraMethodChangeCommand::undo()
{
    ExtraChangeCommand::undo();
    m_clearCost.undo();
    if (m_clearCost.isObsolete())
        setObsolete(true);
}

QUndoCommand *extrasEditCommand(
    UndoOwner *owner, QTableView *view, int row, int column, const QVariant &oldValue, const QVariant &newValue)
{
    auto *model = view ? qobject_cast<ExtrasTableModel *>(view->model()) : nullptr;
    const int costColumn = model ? model->costColumnOf(column) : -1;
    const bool methodChanged = oldValue.toString().compare(newValue.toString(), Qt::CaseInsensitive) != 0;
    if (costColumn < 0 || !methodChanged || model->cellValue(row, costColumn).toString().isEmpty())
        return new ExtraChangeCommand(owner, view, row, column, oldValue, newValue);
    return new ExtraMethodChangeCommand(
        owner, view, row, column, oldValue, newValue, costColumn, model->data(model->index(row, costColumn)));
}

// --- SpinBoxCommand ---

SpinBoxCommand::SpinBoxCommand(UndoOwner *owner, DoubleSpinBox *spinBox, double oldValue, double newValue)
    : QUndoCommand(nullptr)
    , m_owner(owner)
    , m_spinBox(spinBox)
    , m_oldValue(oldValue)
    , m_newValue(newValue)
    , m_contextKey(spinBox ? spinBox->contextKey() : QString())
{ }

SpinBoxCommand::~SpinBoxCommand() = default;

void SpinBoxCommand::undo()
{
    apply(m_oldValue);
}

void SpinBoxCommand::redo()
{
    apply(m_newValue);
}

void SpinBoxCommand::apply(double value)
{
    if (!m_spinBox || m_spinBox->contextKey() != m_contextKey) {
        setObsolete(true);
        return;
    }
    revealOwner(m_owner);
    m_spinBox->setPreviousValue(value);
    m_spinBox->setValue(value);
    tellOwner(m_owner, UndoTable::PricingBox);
}

// --- Paste commands ---

TablePasteCommand::TablePasteCommand(
    UndoTable table, UndoOwner *owner, QTableView *view, const QString &oldCsv, const QString &newCsv)
    : QUndoCommand(nullptr)
    , m_table(table)
    , m_owner(owner)
    , m_view(view)
    , m_oldCsv(oldCsv)
    , m_newCsv(newCsv)
{
    m_target.record(view);
    m_revisionBefore = m_target.revision();
}

TablePasteCommand::~TablePasteCommand() = default;

void TablePasteCommand::undo()
{
    if (!apply(m_oldCsv, false))
        setObsolete(true);
}

void TablePasteCommand::redo()
{
    if (!apply(m_newCsv, true))
        setObsolete(true);
}

bool TablePasteCommand::apply(const QString &csv, bool redo)
{
    // Redo expects the table as it was before the paste, undo as the paste left it.
    m_target.setRevision(redo ? m_revisionBefore : m_revisionAfter);
    auto *model = qobject_cast<CsvTableModel *>(m_target.model(m_view));
    if (!model || (!redo && !m_done))
        return false;
    revealOwner(m_owner);
    if (redo && !m_done) {
        if (!firstRedo(model))
            return false;
        m_revisionAfter = model->structureRevision();
        m_done = true;
    } else {
        // Text that does not parse leaves the table empty (no headings, no rows).
        model->parseText(csv, QLatin1Char(','), CsvTableModel::TextTable);
        // The content is the one of that revision again: commands made then apply again.
        model->restoreStructureRevision(redo ? m_revisionAfter : m_revisionBefore);
    }
    reattach(m_view, model);
    tellOwner(m_owner, m_table);
    return true;
}

bool TablePasteCommand::firstRedo(CsvTableModel *model)
{
    model->parseText(m_newCsv, QLatin1Char(','), CsvTableModel::TextTable);
    return true;
}

// --- Row buttons ---

namespace {
QString tableText(QTableView *view)
{
    auto *model = view ? qobject_cast<CsvTableModel *>(view->model()) : nullptr;
    return model ? model->toCsv(true) : QString();
}
} // namespace

TableRowCommand::TableRowCommand(UndoTable table, UndoOwner *owner, QTableView *view, Operation operation, int row)
    : TablePasteCommand(table, owner, view, tableText(view), QString())
    , m_operation(operation)
    , m_row(row)
{
    switch (operation) {
    case Operation::Insert:
        setText(QCoreApplication::translate("MainWindow", "Insert row"));
        break;
    case Operation::Duplicate:
        setText(QCoreApplication::translate("MainWindow", "Duplicate"));
        break;
    case Operation::Delete:
        setText(QCoreApplication::translate("MainWindow", "Delete row"));
        break;
    case Operation::Append:
        setText(QCoreApplication::translate("MainWindow", "Add row"));
        break;
    }
}

bool TableRowCommand::firstRedo(CsvTableModel *model)
{
    bool done = false;
    switch (m_operation) {
    case Operation::Insert:
        done = model->insertRows(m_row, 1);
        break;
    case Operation::Duplicate:
        done = model->duplicateRow(m_row);
        break;
    case Operation::Delete:
        done = model->removeRows(m_row, 1);
        break;
    case Operation::Append:
        done = model->appendRow();
        break;
    }
    if (done)
        setNewCsv(model->toCsv(true));
    return done;
}
