#include "tables/griditemdelegate.h"

#include <QDoubleSpinBox>

#include <limits>

GridItemDelegate::GridItemDelegate(QObject *parent)
    : BaseDelegate(parent)
{ }

QWidget *GridItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *editor = new QDoubleSpinBox(parent);
    editor->setMinimum(-double(std::numeric_limits<float>::max()));
    editor->setMaximum(double(std::numeric_limits<float>::max()));
    return editor;
}

void GridItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *box = qobject_cast<QDoubleSpinBox *>(editor))
        box->setValue(double(index.data(Qt::DisplayRole).toFloat()));
}

void GridItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const
{
    auto *box = qobject_cast<QDoubleSpinBox *>(editor);
    if (!box)
        return;
    box->interpretText();
    const float newValue = float(box->value());
    const float oldValue = index.data(Qt::DisplayRole).toFloat();
    reportEdit(index, QVariant(oldValue), QVariant(newValue));
}

void GridItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.model())
        BaseDelegate::paint(painter, option, index);
}

QString GridItemDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (ok && value.isValid() && !(value.userType() == QMetaType::QString && value.toString().isEmpty()))
        return QString::number(number, 'f', 2);
    return BaseDelegate::displayText(value, locale);
}

void GridItemDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    BaseDelegate::initStyleOption(option, index);
    option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
}
