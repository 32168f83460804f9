#pragma once

#include "storage/catalogueeditor.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

// "Catalogue Editor": a window beside the main window in which range sets, price tables
// (bands), extras groups or extras price tables are copied or moved from one product to another,
// removed or renamed. The catalogue is shown twice, filtered to one kind of table: the source
// tree, whose tables are checked, and the destination tree, in which one folder of that kind is
// checked. The file work is CatalogueEditor's; renames run the main window's own renames (so the
// main window shows the renamed item), through the renamer it hands in.
//
// Before changing files the editor emits aboutToChange() (the main window writes unsaved edits);
// after a copy, move or removal it emits adjusted() (the main window reads the catalogue again).
class DlgCatalogueEditor : public QDialog
{
    Q_OBJECT

public:
    // Runs the rename of an item in the main window and returns its name afterwards (the old one
    // when the rename was declined or failed).
    using Renamer = std::function<QString(const CatalogueEditor::Item &item)>;

    explicit DlgCatalogueEditor(QWidget *parent = nullptr);
    ~DlgCatalogueEditor() override;

    void setRenamer(Renamer renamer) { m_renamer = std::move(renamer); }
    CatalogueEditor::Kind kind() const;
    int checkedSourceCount() const { return m_checkedSources; }

signals:
    void aboutToChange();
    void adjusted();

public slots:
    // Builds both trees for the chosen kind.
    void populate();
    void on_copy_btn_clicked();
    void on_move_btn_clicked();
    void on_remove_btn_clicked();
    void on_rename_btn_clicked();
    void on_srcTree_itemChanged(QTreeWidgetItem *item, int column);
    void on_srcTree_itemSelectionChanged();
    void on_dstTree_currentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void on_dstTree_itemClicked(QTreeWidgetItem *item, int column);

private:
    void fillTree(QTreeWidget *tree, bool sources);
    void copyOrMove(bool move);
    // Checks every source before anything is copied; false (after telling the user) to stop.
    bool checkSources(const QList<QTreeWidgetItem *> &sources, const QString &destination, const QString &action);
    void showCopy(const QString &source, const QString &destination);
    // Removes one source table (asking first when ask is set); true when it was removed.
    bool removeItem(QTreeWidgetItem *item, bool ask);
    void takeOut(const QString &path);
    QList<QTreeWidgetItem *> checkedSources() const;
    QTreeWidgetItem *destination() const;
    void updateCopyButtons();
    void makeCheckable(QTreeWidgetItem *item);

    CatalogueEditor m_editor;
    Renamer m_renamer;
    int m_checkedSources = 0;

    QRadioButton *range_rb;
    QRadioButton *priceBand_rb;
    QRadioButton *extras_rb;
    QRadioButton *extrasPrices_b;
    QTreeWidget *srcTree;
    QTreeWidget *dstTree;
    QPushButton *copy_btn;
    QPushButton *move_btn;
    QPushButton *remove_btn;
    QPushButton *rename_btn;
    QLabel *info_lbl;
};
