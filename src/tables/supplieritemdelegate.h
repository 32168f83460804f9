#pragma once

#include "tables/basedelegate.h"

#include <QPointer>

class QTableView;

// The cell editor of the supplier ranges table. The column heading decides the editor (see
// rangecolumns.h): a drop-down list for pattern direction and turnable columns, a line of text
// otherwise. A size limit outside 0 to 9999.99 is dropped without a message and the cell keeps
// its value; 0 empties the cell. Edits are reported as text through modelDataChanged(row,
// column, old text, new text) and never written by the delegate.
class SupplierItemDelegate : public BaseDelegate
{
    Q_OBJECT

public:
    // parent defaults to the view.
    explicit SupplierItemDelegate(QTableView *view, QObject *parent = nullptr);

    // The ranges view the delegate serves.
    QTableView *view() const { return m_view; }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    QPointer<QTableView> m_view;
};
