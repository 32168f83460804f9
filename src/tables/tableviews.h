#pragma once

#include <QPointer>
#include <QTableView>

#include <QMenu>

// The table views of the catalogue grids. Each reports the first selected row whenever the
// selection grows, so the owner can follow the row the user works on.

// The price table and extras price table views: editing starts on a double click, a click on a
// selected cell or the edit key.
class TableView : public QTableView
{
    Q_OBJECT

public:
    explicit TableView(QWidget *parent = nullptr);

signals:
    void rowSelected(int row);

protected:
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
};

// The supplier ranges view. Its owner may give it a menu, which then pops up on a right click on
// a row heading.
class ProductTableView : public QTableView
{
    Q_OBJECT

public:
    explicit ProductTableView(QWidget *parent = nullptr);

    QMenu *menu() const { return m_menu; }
    // Not owned. A null menu turns the row heading menu off.
    void setMenu(QMenu *menu);

signals:
    void rowSelected(int row);

public slots:
    // position is in the coordinates of the vertical header.
    void customMenuRequested(const QPoint &position);

protected:
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;

private:
    QPointer<QMenu> m_menu;
};

// The extras group view.
class ExtrasTableView : public QTableView
{
    Q_OBJECT

public:
    explicit ExtrasTableView(QWidget *parent = nullptr);

signals:
    void rowSelected(int row);

protected:
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
};
