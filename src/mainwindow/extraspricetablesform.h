#pragma once

#include "mainwindow/productpanel.h"
#include "widgets/savefailurenotice.h"

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

class GridItemDelegate;
class PriceTableModel;
class QAction;
class QComboBox;
class QPushButton;
class QToolButton;
class QUndoStack;
class TableView;
class UndoOwner;

// The "Extras Price Tables" page of the main window's extras tab. An extra priced from a price
// table takes its price from one of these: a width-by-drop grid stored as a CSV file in the
// product's "Extras/Prices/" folder. The page lists the product's tables, adds, renames and
// removes them, and shows the chosen one with the selling prices of the extras group shown in
// the main window (the pricing of that group in the extras price settings, or the product-wide
// extras values).
//
// Cell edits go on the page's own undo stack (the main window's stack is not involved). The
// shown table is written back as base prices when another table is chosen, when the product
// changes, and whenever the main window saves its extras; a table whose write failed stays
// unsaved (and is tried again at the next save) and the user is told.
//
// Names typed for new or renamed tables become file names and are checked before use.
class ExtrasPriceTablesForm : public QWidget, public ProductPanel
{
    Q_OBJECT

public:
    explicit ExtrasPriceTablesForm(QWidget *parent = nullptr);
    ~ExtrasPriceTablesForm() override;

    // The page as the main window sees it.
    void showProduct(const QString &product) override { setProduct(product); }
    bool isDirty() const override { return !m_clean; }
    bool save() override { return savePriceTable(); }
    void dropAll() override;
    bool canCopy() const override { return true; }
    // The selling prices the grid shows.
    QString copyText() const override;
    // Replaces the shown table with a price grid and writes it at once; the edits recorded so far
    // belonged to the table before the paste.
    void paste(const ClipboardText::Table &table) override;
    QUndoStack *ownUndoStack() const override { return m_undoStack; }
    UndoOwner *undoOwner() const override { return m_undoOwner; }

    // Sets the product whose tables are listed (empty: none) and shows its first table. The
    // table shown before is saved first (to its own product's folder).
    void setProduct(const QString &product);
    QString product() const { return m_product; }
    // The product's extras price tables folder ("" without a product), ending in "/".
    QString folder() const { return m_folder; }

    // The extras group shown in the main window, whose pricing the grid shows; re-prices the grid.
    void setExtrasGroup(const QString &group);
    QString extrasGroup() const { return m_extrasGroup; }

    // Fills the table choice with the product's tables, keeping the shown table chosen when it
    // still exists (otherwise the first table is shown).
    void refreshList();

    // Creates a table file holding text (nothing written for empty text). An existing table is
    // replaced only with overwrite (the clipboard's extras grid paste does so); replacing the shown
    // table shows the new content. Refuses, with a message, an empty product, a name that cannot
    // be a file name and, without overwrite, an existing table. Emits changedExtrasPriceTables()
    // and refreshes the list on success.
    bool createPriceTable(const QString &name, bool overwrite, const QString &text);

    // Shows a table of the product; false when it is not shown afterwards.
    bool selectTable(const QString &name);
    // The name of the table shown ("" when none).
    QString shownTable() const { return m_shownName; }
    // True while the shown table has no unsaved edits.
    bool isClean() const { return m_clean; }
    PriceTableModel *priceTableModel() const;
    TableView *tableView() const { return m_table; }
    QUndoStack *undoStack() const { return m_undoStack; }
    QAction *undoAction() const { return m_undoAction; }
    QAction *redoAction() const { return m_redoAction; }

signals:
    // A table was added, renamed or removed.
    void changedExtrasPriceTables();

public slots:
    // Re-reads the pricing of the shown extras group from the extras price settings and shows
    // the grid with it. The main window calls it whenever the extras pricing changes.
    void updateDisplayedExtrasPrices();
    void editPriceTableName();
    void addPriceTable();
    void removePriceTable();
    void onPriceTableSelected(const QString &name);
    void onPricesDataChanged(int row, int column, const QVariant &oldValue, const QVariant &newValue);

    // Writes the shown table when it has unsaved edits. Returns false (after telling the user)
    // when the write failed; the table then stays unsaved.
    bool savePriceTable();

private:
    // Shows a table (none for an empty name) without saving the one shown before.
    void showTable(const QString &name);
    // Drops the shown table without saving it (its file was removed or replaced).
    void forgetShownTable();
    void clearUndoStack();
    void selectInList(const QString &name);
    void updateButtons();

    QString m_product;
    QString m_folder;
    QString m_extrasGroup;
    QString m_shownName;
    QString m_shownFile;
    bool m_clean = true;
    SaveFailureNotice m_saveFailures;

    QUndoStack *m_undoStack;
    UndoOwner *m_undoOwner;
    QAction *m_undoAction;
    QAction *m_redoAction;
    QPointer<PriceTableModel> m_model;
    GridItemDelegate *m_delegate;

    QComboBox *m_tables;
    QPushButton *m_addButton;
    QPushButton *m_removeButton;
    QPushButton *m_editButton;
    QToolButton *m_undoButton;
    QToolButton *m_redoButton;
    TableView *m_table;
};
