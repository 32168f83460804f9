#pragma once

#include "tables/basedelegate.h"
#include "tables/undocommands.h"

#include <QString>
#include <QStringList>

class QTabWidget;
class QTableView;
class QUndoStack;

// The cell editor of an extras group table. By the column heading and the method to the left:
//  - pricing cells: a drop-down list of the pricing methods (ExtrasTableModel::pricingTypes);
//  - costs of the method "Price Table": a drop-down list of the product's extras price tables,
//    listed from their folder (setPriceTablesFolder) each time the editor opens, so it always
//    offers the tables as they are; without any, the user is told to create one first and no
//    editor opens;
//  - other costs: a line accepting digits, ",", "." and "-" (at most 8 characters); an amount
//    outside -99999.99 to 99999.99 is dropped without a message, 0 empties the cell, other
//    amounts are reported with two decimals (a trailing ".00" left off);
//  - other cells (name, code): a line of text.
// Edits are reported through modelDataChanged(row, column, old value, new value) as text and
// never written by the delegate.
class ExtrasItemDelegate : public BaseDelegate
{
    Q_OBJECT

public:
    explicit ExtrasItemDelegate(QObject *parent = nullptr);

    // The folder of the shown product's extras price tables ("<product>/Extras/Prices/"); empty
    // when no product is shown.
    QString priceTablesFolder() const { return m_priceTablesFolder; }
    void setPriceTablesFolder(const QString &folder) { m_priceTablesFolder = folder; }
    // The names offered for "Price Table" costs: the tables in that folder.
    QStringList priceTableNames() const;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    QString m_priceTablesFolder;
};

// A change of an extras pricing method that also empties the cost after it (a cost means
// something else under another method): one undo step that brings both back. It is an
// ExtraChangeCommand for the method cell, so it is recognised like any other extras cell edit.
class ExtraMethodChangeCommand : public ExtraChangeCommand
{
public:
    ExtraMethodChangeCommand(QTabWidget *tabWidget, QTableView *view, int row, int column, const QVariant &oldValue,
        const QVariant &newValue, int costColumn, const QVariant &oldCost);
    ~ExtraMethodChangeCommand() override;
    void undo() override;
    void redo() override;

private:
    ExtraChangeCommand m_clearCost;
};

namespace Utils {

// Records an edit reported by the extras delegate on the undo stack (pushing performs it). A
// change of a pricing method also empties the cost after it, in the same undo step
// (ExtraMethodChangeCommand); a change of letter case only, or an empty cost, pushes a plain
// ExtraChangeCommand.
void pushExtrasEdit(QUndoStack *stack, QTabWidget *tabWidget, QTableView *view, int row, int column,
    const QVariant &oldValue, const QVariant &newValue);

} // namespace Utils
