#include "tables/supplieritemdelegate.h"

#include "storage/csvfile.h"
#include "tables/celleditors.h"
#include "tables/rangecolumns.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableView>

namespace {
QString headingOf(const QModelIndex &index)
{
    return index.model() ? index.model()->headerData(index.column(), Qt::Horizontal).toString() : QString();
}
} // namespace

SupplierItemDelegate::SupplierItemDelegate(QTableView *view, QObject *parent)
    : BaseDelegate(parent ? parent : view)
    , m_view(view)
{ }

QWidget *SupplierItemDelegate::createEditor(
    QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const QStringList choices = RangeColumns::choices(headingOf(index));
    if (!choices.isEmpty())
        return CellEditors::choiceEditor(parent, choices, const_cast<SupplierItemDelegate *>(this));
    return new QLineEdit(parent);
}

void SupplierItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QString text = index.data(Qt::DisplayRole).toString();
    if (auto *box = qobject_cast<QComboBox *>(editor))
        CellEditors::setChoice(box, text);
    else if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setText(text);
}

void SupplierItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const
{
    QString newText;
    if (auto *box = qobject_cast<QComboBox *>(editor)) {
        newText = box->currentText();
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        if (RangeColumns::isSizeColumn(headingOf(index))) {
            if (!RangeColumns::sizeFromEntry(line->text(), &newText))
                return;
        } else {
            newText = line->text();
        }
    } else {
        return;
    }
    reportEdit(index, index.data(Qt::DisplayRole).toString(), CsvFile::storableValue(newText));
}
