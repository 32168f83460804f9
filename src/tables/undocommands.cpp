#include "tables/undocommands.h"

#include "tables/csvtablemodel.h"
#include "tables/doublespinbox.h"

#include <QItemSelectionModel>
#include <QTabWidget>
#include <QTableView>

namespace {
constexpr int RangesTab = 1;
constexpr int ExtrasTab = 2;

// Sets the view's model to none and back, so the view rebuilds its rows and columns. The
// selection models the view makes on the way are its own and are dropped with the old model.
void reattach(QTableView *view, QAbstractItemModel *model)
{
    QItemSelectionModel *before = view->selectionModel();
    view->setModel(nullptr);
    QItemSelectionModel *between = view->selectionModel();
    view->setModel(model);
    for (QItemSelectionModel *old : { before, between }) {
        if (old && old != view->selectionModel() && old->parent() == view)
            old->deleteLater();
    }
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

// --- ChangeCommand ---

ChangeCommand::ChangeCommand(QTableView *view, int row, int column, float oldValue, float newValue)
    : QUndoCommand(nullptr)
    , m_row(row)
    , m_column(column)
    , m_oldValue(oldValue)
    , m_newValue(newValue)
    , m_view(view)
    , m_edit(view, row, column)
{ }

ChangeCommand::~ChangeCommand() = default;

void ChangeCommand::undo()
{
    if (!m_edit.apply(m_view, false, QVariant(m_oldValue), QVariant(m_newValue)))
        setObsolete(true);
}

void ChangeCommand::redo()
{
    if (!m_edit.apply(m_view, true, QVariant(m_oldValue), QVariant(m_newValue)))
        setObsolete(true);
}

// --- SpinBoxCommand ---

SpinBoxCommand::SpinBoxCommand(DoubleSpinBox *spinBox, double oldValue, double newValue)
    : QUndoCommand(nullptr)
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
    m_spinBox->setPreviousValue(value);
    m_spinBox->setValue(value);
}

// --- SupplierChangeCommand ---

SupplierChangeCommand::SupplierChangeCommand(
    QTabWidget *tabWidget, QTableView *view, int row, int column, const QString &oldText, const QString &newText)
    : QUndoCommand(nullptr)
    , m_view(view)
    , m_tabWidget(tabWidget)
    , m_row(row)
    , m_column(column)
    , m_oldText(oldText)
    , m_newText(newText)
    , m_edit(view, row, column)
{ }

SupplierChangeCommand::~SupplierChangeCommand() = default;

void SupplierChangeCommand::undo()
{
    apply(false);
}

void SupplierChangeCommand::redo()
{
    apply(true);
}

void SupplierChangeCommand::apply(bool redo)
{
    if (!m_edit.isCurrent(m_view)) {
        setObsolete(true);
        return;
    }
    if (m_tabWidget)
        m_tabWidget->setCurrentIndex(RangesTab);
    if (!m_edit.apply(m_view, redo, m_oldText, m_newText))
        setObsolete(true);
}

// --- ExtraChangeCommand ---

ExtraChangeCommand::ExtraChangeCommand(
    QTabWidget *tabWidget, QTableView *view, int row, int column, const QVariant &oldValue, const QVariant &newValue)
    : QUndoCommand(nullptr)
    , m_oldValue(oldValue)
    , m_newValue(newValue)
    , m_row(row)
    , m_column(column)
    , m_view(view)
    , m_tabWidget(tabWidget)
    , m_edit(view, row, column)
{ }

ExtraChangeCommand::~ExtraChangeCommand() = default;

void ExtraChangeCommand::undo()
{
    apply(false);
}

void ExtraChangeCommand::redo()
{
    apply(true);
}

void ExtraChangeCommand::apply(bool redo)
{
    if (!m_edit.isCurrent(m_view)) {
        setObsolete(true);
        return;
    }
    if (m_tabWidget)
        m_tabWidget->setCurrentIndex(ExtrasTab);
    if (!m_edit.apply(m_view, redo, m_oldValue, m_newValue))
        setObsolete(true);
}

// --- ExtrasPriceTableChangeCommand ---

ExtrasPriceTableChangeCommand::ExtrasPriceTableChangeCommand(
    QTableView *view, int row, int column, float oldValue, float newValue)
    : QUndoCommand(nullptr)
    , m_view(view)
    , m_row(row)
    , m_column(column)
    , m_oldValue(oldValue)
    , m_newValue(newValue)
    , m_edit(view, row, column)
{ }

ExtrasPriceTableChangeCommand::~ExtrasPriceTableChangeCommand() = default;

void ExtrasPriceTableChangeCommand::undo()
{
    if (!m_edit.apply(m_view, false, QVariant(m_oldValue), QVariant(m_newValue)))
        setObsolete(true);
}

void ExtrasPriceTableChangeCommand::redo()
{
    if (!m_edit.apply(m_view, true, QVariant(m_oldValue), QVariant(m_newValue)))
        setObsolete(true);
}

// --- Paste commands ---

TablePaste::TablePaste(QTableView *view)
{
    m_target.record(view);
    m_revisionBefore = m_target.revision();
}

bool TablePaste::apply(QTableView *view, const QString &csv, bool redo)
{
    // Redo expects the table as it was before the paste, undo as the paste left it.
    m_target.setRevision(redo ? m_revisionBefore : m_revisionAfter);
    auto *model = qobject_cast<CsvTableModel *>(m_target.model(view));
    if (!model || (!redo && !m_done))
        return false;
    // Text that does not parse leaves the table empty (no headings, no rows).
    model->parseText(csv, QLatin1Char(','), CsvTableModel::TextTable);
    if (redo && !m_done) {
        m_revisionAfter = model->structureRevision();
        m_done = true;
    } else {
        // The content is the one of that revision again: commands made then apply again.
        model->restoreStructureRevision(redo ? m_revisionAfter : m_revisionBefore);
    }
    reattach(view, model);
    return true;
}

ProductPasteCommand::ProductPasteCommand(QTableView *view, const QString &oldCsv, const QString &newCsv)
    : QUndoCommand(nullptr)
    , m_view(view)
    , m_oldCsv(oldCsv)
    , m_newCsv(newCsv)
    , m_paste(view)
{ }

ProductPasteCommand::~ProductPasteCommand() = default;

void ProductPasteCommand::undo()
{
    if (!m_paste.apply(m_view, m_oldCsv, false))
        setObsolete(true);
}

void ProductPasteCommand::redo()
{
    if (!m_paste.apply(m_view, m_newCsv, true))
        setObsolete(true);
}

ExtrasPasteCommand::ExtrasPasteCommand(QTableView *view, const QString &oldCsv, const QString &newCsv)
    : QUndoCommand(nullptr)
    , m_view(view)
    , m_oldCsv(oldCsv)
    , m_newCsv(newCsv)
    , m_paste(view)
{ }

ExtrasPasteCommand::~ExtrasPasteCommand() = default;

void ExtrasPasteCommand::undo()
{
    if (!m_paste.apply(m_view, m_oldCsv, false))
        setObsolete(true);
}

void ExtrasPasteCommand::redo()
{
    if (!m_paste.apply(m_view, m_newCsv, true))
        setObsolete(true);
}
