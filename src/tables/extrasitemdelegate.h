#pragma once

#include "tables/basedelegate.h"

#include <QString>
#include <QStringList>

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
