#pragma once

#include "tables/basedelegate.h"

// The cell editor of price grids: a number box over the whole single-precision range. The old
// and new values are reported as single-precision numbers (the shown price and the typed one).
class GridItemDelegate : public BaseDelegate
{
    Q_OBJECT

public:
    explicit GridItemDelegate(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    // Paints only cells that belong to a model (a view can ask for a cell after its model
    // shrank and before it is re-attached).
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Prices read as money: always two decimals, aligned on the right.
    QString displayText(const QVariant &value, const QLocale &locale) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};
