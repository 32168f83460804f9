#pragma once

#include <QPointer>
#include <QString>
#include <QUndoCommand>
#include <QVariant>

class DoubleSpinBox;
class QAbstractItemModel;
class QTabWidget;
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

// A price cell edit in the price table view; the values are selling prices.
class ChangeCommand : public QUndoCommand
{
public:
    ChangeCommand(QTableView *view, int row, int column, float oldValue, float newValue);
    ~ChangeCommand() override;
    void undo() override;
    void redo() override;

private:
    int m_row;
    int m_column;
    float m_oldValue;
    float m_newValue;
    QPointer<QTableView> m_view;
    CellEdit m_edit;
};

// A change of a pricing spin box. Undo and redo set the box without it reporting a new change;
// its ordinary value-changed signal still fires, so the prices follow.
class SpinBoxCommand : public QUndoCommand
{
public:
    SpinBoxCommand(DoubleSpinBox *spinBox, double oldValue, double newValue);
    ~SpinBoxCommand() override;
    void undo() override;
    void redo() override;

private:
    void apply(double value);

    QPointer<DoubleSpinBox> m_spinBox;
    double m_oldValue;
    double m_newValue;
    QString m_contextKey;
};

// A cell edit in the supplier ranges view; shows the ranges tab (1) first.
class SupplierChangeCommand : public QUndoCommand
{
public:
    SupplierChangeCommand(
        QTabWidget *tabWidget, QTableView *view, int row, int column, const QString &oldText, const QString &newText);
    ~SupplierChangeCommand() override;
    void undo() override;
    void redo() override;

private:
    void apply(bool redo);

    QPointer<QTableView> m_view;
    QPointer<QTabWidget> m_tabWidget;
    int m_row;
    int m_column;
    QString m_oldText;
    QString m_newText;
    CellEdit m_edit;
};

// A cell edit in the extras group view; shows the extras tab (2) first.
class ExtraChangeCommand : public QUndoCommand
{
public:
    ExtraChangeCommand(QTabWidget *tabWidget, QTableView *view, int row, int column, const QVariant &oldValue,
        const QVariant &newValue);
    ~ExtraChangeCommand() override;
    void undo() override;
    void redo() override;

private:
    void apply(bool redo);

    QVariant m_oldValue;
    QVariant m_newValue;
    int m_row;
    int m_column;
    QPointer<QTableView> m_view;
    QPointer<QTabWidget> m_tabWidget;
    CellEdit m_edit;
};

// A cell edit in an extras price table (on the extras price tables form's own stack).
class ExtrasPriceTableChangeCommand : public QUndoCommand
{
public:
    ExtrasPriceTableChangeCommand(QTableView *view, int row, int column, float oldValue, float newValue);
    ~ExtrasPriceTableChangeCommand() override;
    void undo() override;
    void redo() override;

private:
    QPointer<QTableView> m_view;
    int m_row;
    int m_column;
    float m_oldValue;
    float m_newValue;
    CellEdit m_edit;
};

// Replaces a whole text table (a paste) from CSV text; undo puts the old text back.
class TablePaste
{
public:
    explicit TablePaste(QTableView *view);
    bool apply(QTableView *view, const QString &csv, bool redo);

private:
    UndoTarget m_target;
    quint64 m_revisionBefore = 0;
    quint64 m_revisionAfter = 0;
    bool m_done = false;
};

// A paste into the supplier ranges view.
class ProductPasteCommand : public QUndoCommand
{
public:
    ProductPasteCommand(QTableView *view, const QString &oldCsv, const QString &newCsv);
    ~ProductPasteCommand() override;
    void undo() override;
    void redo() override;

private:
    QPointer<QTableView> m_view;
    QString m_oldCsv;
    QString m_newCsv;
    TablePaste m_paste;
};

// A paste into the extras group view.
class ExtrasPasteCommand : public QUndoCommand
{
public:
    ExtrasPasteCommand(QTableView *view, const QString &oldCsv, const QString &newCsv);
    ~ExtrasPasteCommand() override;
    void undo() override;
    void redo() override;

private:
    QPointer<QTableView> m_view;
    QString m_oldCsv;
    QString m_newCsv;
    TablePaste m_paste;
};
