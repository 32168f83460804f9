#pragma once

#include <QItemDelegate>

// The cell editor of the section limits table: whole millimetres from 0 to 9999999 in steps of
// 100, written straight into the table.
class SectionItemDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    explicit SectionItemDelegate(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(
        QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
