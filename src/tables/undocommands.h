#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUndoCommand>
#include <QVariant>

class DoubleSpinBox;
class QAbstractItemModel;
class QUndoStack;
class CsvTableModel;
class QTableView;

// Undo steps of the table editors. A cell editor only reports an edit; the owner pushes one of
// these commands and pushing runs redo(), which writes the value. Commands never merge.
//
// A command keeps the view it was made for and acts on the model the view holds when it runs,
// but only while that is still the table it was made for: the same model object, with its rows
// and columns where they were (see CsvTableModel::structureRevision). When the view shows
// another table, or rows or columns were added or removed outside the undo history, the
// command does nothing and marks itself obsolete, so the undo stack drops it.
//
// Cell commands write the typed value through the model's set data the first time; undo and
// later redos put back the exact stored values of before and after, so a round trip restores
// the table bit for bit (a typed price is turned into a base price only once).

// The table an undo step edits. It is the command's id(), so the owner of the stack can tell what
// an undone or redone step changed without looking at its class. Commands never merge:
// QUndoCommand::mergeWith() keeps refusing.
enum class UndoTable {
    PriceCell = 1,
    RangeSetCell,
    ExtrasGroupCell,
    ExtrasPriceTableCell,
    RangeSetPaste,
    ExtrasGroupPaste,
    PricingBox,
    RangeSetRows,
    ExtrasGroupRows,
};
Q_DECLARE_METATYPE(UndoTable)

// The page an undo step belongs to. A step asks its owner to show the page before it changes
// anything, and tells it afterwards which table it changed, on undo and on redo alike, so the
// page marks that table unsaved and the next save writes exactly what the grid shows. Steps know
// nothing else of the window: not its tabs, not its other pages.
class UndoOwner : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    void reveal() { emit revealRequested(); }
    void changed(UndoTable table) { emit tableChanged(table); }

signals:
    // Show the page (and its table) the step is about to change.
    void revealRequested();
    // A step changed a table of the page.
    void tableChanged(UndoTable table);
};

// The table a command was made for and the state of one of its cells.
class UndoTarget
{
public:
    UndoTarget() = default;
    // Remembers the view's model as it is now.
    void record(QTableView *view);
    // The view's model while it is the recorded table in the recorded shape; null otherwise.
    QAbstractItemModel *model(QTableView *view) const;
    quint64 revision() const { return m_revision; }
    void setRevision(quint64 revision) { m_revision = revision; }

private:
    QPointer<QAbstractItemModel> m_model;
    quint64 m_revision = 0;
};

// The shared work of the cell commands: select the cell, then write.
class CellEdit
{
public:
    CellEdit(QTableView *view, int row, int column);
    // Whether the view still shows the table the edit was made for.
    bool isCurrent(QTableView *view) const { return m_target.model(view) != nullptr; }
    // Writes the new value (redo) or the old one (undo). False when the command can no longer
    // act (then it should become obsolete).
    bool apply(QTableView *view, bool redo, const QVariant &oldValue, const QVariant &newValue);

private:
    UndoTarget m_target;
    int m_row;
    int m_column;
    QVariant m_oldStored;
    QVariant m_newStored;
    bool m_done = false;
};

// Adds note to the text of every cell edit on the stack that names what it edits (has a text) but
// can no longer act because its table is not shown any more, and refreshes the undo and redo
// texts, so the Edit menu says that undoing it will not bring it back.
void markStepsOfHiddenTables(QUndoStack *stack, const QString &note);

// One cell edit of a table view. Its owner shows the page first, so an undone or redone edit is
// always seen.
class CellChangeCommand : public QUndoCommand
{
public:
    CellChangeCommand(UndoTable table, UndoOwner *owner, QTableView *view, int row, int column,
        const QVariant &oldValue, const QVariant &newValue);
    ~CellChangeCommand() override;
    int id() const override { return static_cast<int>(m_table); }
    // Whether the view still shows the table the edit was made for (else undo and redo drop it).
    bool canAct() const;
    void undo() override;
    void redo() override;

private:
    void apply(bool redo);

    UndoTable m_table;
    QPointer<UndoOwner> m_owner;
    QPointer<QTableView> m_view;
    QVariant m_oldValue;
    QVariant m_newValue;
    CellEdit m_edit;
};

// A price cell edit in the price table view; the values are selling prices.
class ChangeCommand : public CellChangeCommand
{
public:
    ChangeCommand(UndoOwner *owner, QTableView *view, int row, int column, float oldValue, float newValue)
        : CellChangeCommand(UndoTable::PriceCell, owner, view, row, column, QVariant(oldValue), QVariant(newValue))
    { }
};

// A cell edit in a range set's table.
class SupplierChangeCommand : public CellChangeCommand
{
public:
    SupplierChangeCommand(
        UndoOwner *owner, QTableView *view, int row, int column, const QString &oldText, const QString &newText)
        : CellChangeCommand(UndoTable::RangeSetCell, owner, view, row, column, oldText, newText)
    { }
};

// A cell edit in an extras group's table.
class ExtraChangeCommand : public CellChangeCommand
{
public:
    ExtraChangeCommand(
        UndoOwner *owner, QTableView *view, int row, int column, const QVariant &oldValue, const QVariant &newValue)
        : CellChangeCommand(UndoTable::ExtrasGroupCell, owner, view, row, column, oldValue, newValue)
    { }
};

// A cell edit in an extras price table (on the extras price tables form's own stack).
class ExtrasPriceTableChangeCommand : public CellChangeCommand
{
public:
    ExtrasPriceTableChangeCommand(
        UndoOwner *owner, QTableView *view, int row, int column, float oldValue, float newValue)
        : CellChangeCommand(
            UndoTable::ExtrasPriceTableCell, owner, view, row, column, QVariant(oldValue), QVariant(newValue))
    { }
};

// A change of an extras pricing method that also empties the cost after it (a cost means
// something else under another method): one undo step that brings both back.
class ExtraMethodChangeCommand : public ExtraChangeCommand
{
public:
    ExtraMethodChangeCommand(UndoOwner *owner, QTableView *view, int row, int column, const QVariant &oldValue,
        const QVariant &newValue, int costColumn, const QVariant &oldCost);
    ~ExtraMethodChangeCommand() override;
    void undo() override;
    void redo() override;

private:
    ExtraChangeCommand m_clearCost;
};

// The undo step of an edit reported by the extras delegate (pushing it performs it). A change of
// a pricing method also empties the cost after it, in the same step (ExtraMethodChangeCommand);
// a change of letter case only, or an empty cost, is a plain ExtraChangeCommand.
QUndoCommand *extrasEditCommand(
    UndoOwner *owner, QTableView *view, int row, int column, const QVariant &oldValue, const QVariant &newValue);

// A change of a pricing spin box. Undo and redo set the box without it reporting a new change;
// its ordinary value-changed signal still fires, so the prices follow.
class SpinBoxCommand : public QUndoCommand
{
public:
    SpinBoxCommand(UndoOwner *owner, DoubleSpinBox *spinBox, double oldValue, double newValue);
    ~SpinBoxCommand() override;
    int id() const override { return static_cast<int>(UndoTable::PricingBox); }
    void undo() override;
    void redo() override;

private:
    void apply(double value);

    QPointer<UndoOwner> m_owner;
    QPointer<DoubleSpinBox> m_spinBox;
    double m_oldValue;
    double m_newValue;
    QString m_contextKey;
};

// Replaces a whole text table (a paste) from CSV text; undo puts the old text back. The column
// widths the user set stay as they were.
class TablePasteCommand : public QUndoCommand
{
public:
    TablePasteCommand(
        UndoTable table, UndoOwner *owner, QTableView *view, const QString &oldCsv, const QString &newCsv);
    ~TablePasteCommand() override;
    int id() const override { return static_cast<int>(m_table); }
    void undo() override;
    void redo() override;

protected:
    // The first redo: changes the table (a paste parses the new text). False when it cannot.
    virtual bool firstRedo(CsvTableModel *model);
    void setNewCsv(const QString &csv) { m_newCsv = csv; }

private:
    bool apply(const QString &csv, bool redo);

    UndoTable m_table;
    QPointer<UndoOwner> m_owner;
    QPointer<QTableView> m_view;
    QString m_oldCsv;
    QString m_newCsv;
    UndoTarget m_target;
    quint64 m_revisionBefore = 0;
    quint64 m_revisionAfter = 0;
    bool m_done = false;
};

// A row button of a range set or extras group table (insert, duplicate, delete or add a row):
// one undo step that puts the table back as it was, so the cell edits made before it still undo.
class TableRowCommand : public TablePasteCommand
{
public:
    enum class Operation { Insert, Duplicate, Delete, Append };

    // table is UndoTable::RangeSetRows or UndoTable::ExtrasGroupRows.
    TableRowCommand(UndoTable table, UndoOwner *owner, QTableView *view, Operation operation, int row);

protected:
    bool firstRedo(CsvTableModel *model) override;

private:
    Operation m_operation;
    int m_row;
};

// A paste into a range set's table.
class ProductPasteCommand : public TablePasteCommand
{
public:
    ProductPasteCommand(UndoOwner *owner, QTableView *view, const QString &oldCsv, const QString &newCsv)
        : TablePasteCommand(UndoTable::RangeSetPaste, owner, view, oldCsv, newCsv)
    { }
};

// A paste into an extras group's table.
class ExtrasPasteCommand : public TablePasteCommand
{
public:
    ExtrasPasteCommand(UndoOwner *owner, QTableView *view, const QString &oldCsv, const QString &newCsv)
        : TablePasteCommand(UndoTable::ExtrasGroupPaste, owner, view, oldCsv, newCsv)
    { }
};
