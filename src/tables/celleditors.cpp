#include "tables/celleditors.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QComboBox>
#include <QStyle>

namespace CellEditors {

QComboBox *choiceEditor(QWidget *parent, const QStringList &choices, QAbstractItemDelegate *delegate)
{
    auto *box = new QComboBox(parent);
    box->addItems(choices);
    // The list is as wide as its longest choice, however narrow the column of the cell.
    QAbstractItemView *list = box->view();
    list->setMinimumWidth(
        list->sizeHintForColumn(0) + 2 * list->frameWidth() + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    QObject::connect(box, QOverload<int>::of(&QComboBox::activated), delegate, [box, delegate] {
        emit delegate->commitData(box);
        emit delegate->closeEditor(box);
    });
    return box;
}

void setChoice(QComboBox *box, const QString &text)
{
    int index = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        box->addItem(text);
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
}

} // namespace CellEditors
