#include "tables/tableviews.h"

#include <QDebug>
#include <QHeaderView>
#include <QMenu>

namespace {
// The first row of the newly selected cells, or -1 when nothing was added to the selection.
int firstSelectedRow(const QItemSelection &selected)
{
    return selected.isEmpty() ? -1 : selected.first().top();
}
} // namespace

TableView::TableView(QWidget *parent)
    : QTableView(parent)
{
    setEditTriggers(
        QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
}

void TableView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QTableView::selectionChanged(selected, deselected);
    const int row = firstSelectedRow(selected);
    if (row >= 0)
        emit rowSelected(row);
}

ProductTableView::ProductTableView(QWidget *parent)
    : QTableView(parent)
{ }

void ProductTableView::setMenu(QMenu *menu)
{
    m_menu = menu;
    QHeaderView *header = verticalHeader();
    disconnect(header, &QWidget::customContextMenuRequested, this, &ProductTableView::customMenuRequested);
    header->setContextMenuPolicy(menu ? Qt::CustomContextMenu : Qt::DefaultContextMenu);
    if (menu)
        connect(header, &QWidget::customContextMenuRequested, this, &ProductTableView::customMenuRequested);
}

void ProductTableView::customMenuRequested(const QPoint &position)
{
    const int row = verticalHeader()->logicalIndexAt(position);
    qDebug() << "Right clicked on row: " << row;
    if (m_menu)
        m_menu->popup(verticalHeader()->viewport()->mapToGlobal(position));
}

void ProductTableView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QTableView::selectionChanged(selected, deselected);
    const int row = firstSelectedRow(selected);
    if (row >= 0)
        emit rowSelected(row);
}

ExtrasTableView::ExtrasTableView(QWidget *parent)
    : QTableView(parent)
{ }

void ExtrasTableView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QTableView::selectionChanged(selected, deselected);
    const int row = firstSelectedRow(selected);
    if (row >= 0)
        emit rowSelected(row);
}
