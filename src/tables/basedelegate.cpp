#include "tables/basedelegate.h"

#include <QMetaProperty>
#include <QWidget>

BaseDelegate::BaseDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{ }

void BaseDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QByteArray property = editor->metaObject()->userProperty().name();
    if (property.isEmpty()) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    editor->setProperty(property.constData(), index.data(Qt::DisplayRole));
}

void BaseDelegate::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const
{
    const QByteArray property = editor->metaObject()->userProperty().name();
    if (property.isEmpty())
        return;
    reportEdit(index, index.data(Qt::DisplayRole), editor->property(property.constData()));
}

void BaseDelegate::reportEdit(const QModelIndex &index, const QVariant &oldValue, const QVariant &newValue) const
{
    if (!index.isValid())
        return;
    if (oldValue.userType() == newValue.userType() && oldValue == newValue)
        return;
    emit const_cast<BaseDelegate *>(this)->modelDataChanged(index.row(), index.column(), oldValue, newValue);
}
