#pragma once

#include <QStyledItemDelegate>
#include <QVariant>

// The common base of the cell editors of the catalogue grids. An editor never writes into the
// model: its commit reports the cell, the value the cell showed and the new value through
// modelDataChanged, and the owner records the change as an undo step whose redo performs the
// write. Closing an editor without changing the value reports nothing.
class BaseDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit BaseDelegate(QObject *parent = nullptr);

    // Fills the editor with the value the cell shows.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    // Reports the editor's value (its user property) against the shown value; writes nothing.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

signals:
    void modelDataChanged(int row, int column, const QVariant &oldValue, const QVariant &newValue);

protected:
    // Emits modelDataChanged for the cell unless the value did not change.
    void reportEdit(const QModelIndex &index, const QVariant &oldValue, const QVariant &newValue) const;
};
