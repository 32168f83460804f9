#include "tables/sectionitemdelegate.h"

#include <QSpinBox>

SectionItemDelegate::SectionItemDelegate(QObject *parent)
    : QItemDelegate(parent)
{ }

QWidget *SectionItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *editor = new QSpinBox(parent);
    editor->setMinimum(0);
    editor->setMaximum(9999999);
    editor->setSingleStep(100);
    return editor;
}

void SectionItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *box = qobject_cast<QSpinBox *>(editor))
        box->setValue(index.data(Qt::EditRole).toInt());
}

void SectionItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *box = qobject_cast<QSpinBox *>(editor);
    if (!box)
        return;
    box->interpretText();
    model->setData(index, box->value(), Qt::EditRole);
}

void SectionItemDelegate::updateEditorGeometry(
    QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}
