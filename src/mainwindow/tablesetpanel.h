#pragma once

#include "mainwindow/productpanel.h"
#include "tables/clipboardtext.h"
#include "widgets/savefailurenotice.h"

#include <QPointer>
#include <QWidget>

class BaseDelegate;
class ExtrasItemDelegate;
class ExtrasPriceTablesForm;
class PricingControls;
class ProductTableModel;
class QAbstractItemView;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QUndoStack;
class UndoOwner;

// A page of the main window that edits one of a product's sets of text tables: its range sets
// (the "Ranges" tab, files in "Ranges/") or its extras groups (the "Extras Groups" page, files
// in "Extras/"). Both work alike: a choice of the product's tables with buttons to add, rename
// and remove them and a check box that leaves the chosen one out of uploads; the chosen table in
// a grid with row buttons; notes for the surveyors. Extras groups also have their Required and
// Allow Multiple options and a panel of percentages turning their costs into selling prices.
//
// Cell edits, pastes and row buttons are undo steps on the window's stack; each of them, done,
// undone or redone, marks the table unsaved, and edited tables are written when the window saves
// (isDirty/save). A table whose write failed stays unsaved.
class TableSetPanel : public QWidget, public ProductPanel
{
    Q_OBJECT

public:
    enum class Kind { RangeSets, ExtrasGroups };

    TableSetPanel(Kind kind, QUndoStack *undoStack, QWidget *parent);
    ~TableSetPanel() override;

    Kind kind() const { return m_kind; }
    // Shows the tables of a product ("" for none) and its first table.
    void showProduct(const QString &product) override;
    // The name of the chosen range set or extras group ("" when none).
    QString currentSet() const { return m_current; }
    // Shows a table of the product; false when it has none of that name.
    bool selectSet(const QString &name);
    // Asks for a new name of the shown table and renames it.
    void onEditClicked();
    ProductTableModel *model() const;
    QTableView *view() const { return m_view; }

    bool isDirty() const override { return m_dirty; }
    // Writes the shown table and its notes when they have unsaved edits; false when something
    // could not be written (the user was told, the table stays unsaved).
    bool save() override;
    void dropAll() override;
    UndoOwner *undoOwner() const override { return m_undoOwner; }

    // Whether new tables get the order-transfer code column.
    void setCodeColumns(bool codes) { m_codeColumns = codes; }
    // The check box of the shown table follows its stored setting again.
    void readExclusion();
    // A whole product left out of uploads cannot leave out one of its tables.
    void setProductExcluded(bool excluded);
    // Shows or hides the check box that leaves a table out of uploads.
    void setExclusionOffered(bool offered);
    void setVatText(const QString &text);
    // Extras groups: the page whose price tables an extra can be priced from.
    void setPriceTablesForm(ExtrasPriceTablesForm *form) { m_priceTablesForm = form; }
    // The grid is rebuilt (for example after the extras price tables changed).
    void refreshView();
    void sizeColumns() override;

    bool canCopy() const override { return true; }
    // The table as CSV text, for the clipboard.
    QString copyText() const override;
    // Replaces the table with rows pasted from a spreadsheet (one undo step).
    void paste(const ClipboardText::Table &table) override;

signals:
    // The panel is about to show other tables: unsaved edits should be written first.
    void saveRequested();
    // Another range set or extras group is shown.
    void currentSetChanged(const QString &name);
    // The percentages of the shown extras group changed (and were stored).
    void pricingChanged();

private:
    struct Texts;
    static Texts textsFor(Kind kind);
    void buildRangeSetsPage();
    void buildExtrasGroupsPage();
    void buildChoiceRow(QLayout *into);
    QLayout *buildRowButtons();
    void connectWidgets();

    void fillSets(const QString &select = QString());
    void showSet(int index);
    void syncPricingControls();
    void onDataChanged(int row, int column, const QVariant &oldValue, const QVariant &newValue);
    void onAddClicked();
    void onRemoveClicked();
    void onExcludeClicked();
    void onPricingEdited();
    void insertRow(bool duplicate);
    void deleteRow();
    void appendRow();
    // Performs a row button as one undo step (operation: a TableRowCommand::Operation).
    void pushRowCommand(int operation, int row);
    void writeGroupInfo();
    void setDirty(bool dirty) { m_dirty = dirty; }
    QString tableFile(const QString &name) const;
    QString headingRow() const;
    void error(const QString &text);

    const Kind m_kind;
    QUndoStack *m_undoStack;
    UndoOwner *m_undoOwner;
    QPointer<ExtrasPriceTablesForm> m_priceTablesForm;
    QString m_product;
    QString m_current;
    bool m_dirty = false;
    bool m_loading = false;
    bool m_codeColumns = false;
    SaveFailureNotice m_saveFailures;
    QPointer<ProductTableModel> m_model;

    QComboBox *m_sets = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_remove = nullptr;
    QPushButton *m_edit = nullptr;
    QCheckBox *m_exclude = nullptr;
    QTableView *m_view = nullptr;
    BaseDelegate *m_delegate = nullptr;
    QPushButton *m_insertRow = nullptr;
    QPushButton *m_appendRow = nullptr;
    QPushButton *m_duplicateRow = nullptr;
    QPushButton *m_deleteRow = nullptr;
    // Range sets: the notes.
    QPlainTextEdit *m_notes = nullptr;
    // Extras groups: the options, the instructions and the pricing.
    QCheckBox *m_required = nullptr;
    QCheckBox *m_multiple = nullptr;
    QLineEdit *m_instructions = nullptr;
    QLabel *m_pricingTitle = nullptr;
    PricingControls *m_pricing = nullptr;
};
