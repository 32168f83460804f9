#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

class CsvTableModel;
class DoubleSpinBox;
class ExtrasItemDelegate;
class ExtrasPriceTablesForm;
class ExtrasTableModel;
class ExtrasTableView;
class GridItemDelegate;
class PriceTableModel;
class QAbstractItemView;
class ProductMeasuresEtc;
class ProductTableModel;
class ProductTableView;
class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabWidget;
class QTimer;
class QToolBar;
class QUndoStack;
class SupplierItemDelegate;
class TableView;

// The single window of the program. It shows one product of the catalogue at a time in four
// tabs (prices, ranges, extras, measure types), owns the models, delegates and undo stack
// through which the product's tables are edited, saves edited tables back to the catalogue
// folder, and carries the menus, tool bar and shortcuts that start every other function.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    enum DirtyFlag { None = 0, Prices = 1, Ranges = 2, Extras = 4 };

    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Operations used by other parts of the program.
    void reload();
    void onAccountChanged();
    void savePrices();
    void saveRanges();
    void saveExtras();
    void setDefaultHeaders();
    void updateWindowTitle();
    void syncPriceControls();
    void syncExtrasPriceControls();
    void checkForV2Data();

    QString currentProduct() const { return m_currentProduct; }
    QString currentBand() const;
    QString currentRanges() const { return m_currentRanges; }
    QString currentExtrasGroup() const { return m_currentExtrasGroup; }
    int dirty() const { return m_dirty; }
    QUndoStack *undoStack() const { return m_undoStack; }
    QTimer *autoSaveTimer() const { return m_autoSaveTimer; }

    // Process-wide heading rows of new tables (set by setDefaultHeaders).
    static QString rangesHeaderWithPattern();
    static QString rangesHeader();
    static QString extrasHeader();

public slots:
    // Opens a catalogue file (a path, possibly prefixed "file:///") for import.
    void openUlzFile(const QString &path);

    void onActionSave(bool checked = false);
    void onActionQuit(bool checked = false);

    // Products (and the switch between them).
    void onAddProduct();
    void onRemoveProduct();
    void onEditProductClicked();
    void onCbProductsChanged(int index);
    void onExcludeChanged();
    void onExcludeExtrasChanged();
    void onAction_Include_all(bool checked = false);
    void onClearCatalogue();

    // Price tables.
    void onChangedPriceTables();
    void on_btnAddPriceTable_clicked();
    void on_btnRemovePriceTable_clicked();
    void on_btnEditPriceTable_clicked();
    void on_cbPriceTable_currentIndexChanged(const QString &band);
    void on_showOriginal_chk_toggled(bool checked);
    void cbTradeRetailChanged(int index);
    void onSpinboxAllChanged();
    void onSpinboxPriceChanged();
    void onSpinBoxValueChanged(DoubleSpinBox *box, double oldValue, double newValue);
    void onPriceDataChanged(int row, int column, const QVariant &oldValue, const QVariant &newValue);
    void onBtnShowSectionsClicked(bool checked = false);
    void onChangeSectionsClicked(bool checked = false);

    // Range sets.
    void onAddSupplierClicked();
    void onRemoveSupplierClicked();
    void onEditSupplierClicked();
    void onCbSupplierChanged(int index);
    void onSupplierDataChanged(int row, int column, const QVariant &oldValue, const QVariant &newValue);
    void on_rangeInstructions_te_textChanged();
    void onBtnAddRowClicked();
    void onBtnAppendSupplierRowClicked();
    void onBtnDuplicateClicked();
    void onBtnDeleteRowClicked();
    void onTblProductRowSelected();

    // Extras groups.
    void onAddExtraClicked();
    void onRemoveExtraClicked();
    void onEditExtraClicked();
    void onCbExtrastChanged(int index);
    void onCbRange_exChanged(int index);
    void on_rbProductOptions_clicked(bool checked);
    void onExtrasDataChanged(int row, int column, const QVariant &oldValue, const QVariant &newValue);
    void onBtnAddExtrasRowClicked();
    void onBtnAppendExtrasRowClicked();
    void onBtnDuplicateExtrasClicked();
    void onBtnDeleteExtrasRowClicked();
    void onTblExtrasRowSelected();
    void on_requiredOption_chk_stateChanged(int state);
    void on_multipleOption_chk_stateChanged(int state);
    void on_optionInstruction_le_textEdited();
    void cbTradeRetailChanged_Ex(int index);
    void onSpinboxPriceChanged_Ex();
    void onChangedExtrasPriceTables();

    void on_tabWidget_top_currentChanged(int index);
    void on_tabWidget_Extras_currentChanged(int index);

    // Help menu.
    void openSupportPortal();
    void openWebSite();
    void emailSupport();

    // Enables Paste when the clipboard holds a table.
    void onClipboardChanged();

    // Catalogue files: export and import (mainwindow_exchange.cpp).
    void onExportData();
    void onImportData();

    // Clipboard copy and paste of the shown table (mainwindow_clipboard.cpp).
    void onActionCopy(bool checked = false);
    void onActionPaste(bool checked = false);

signals:
    // Emitted with the path of every catalogue file handed to openUlzFile().
    void ulzFileOpened(const QString &path);

protected:
    void closeEvent(QCloseEvent *event) override;
    // Catalogue files dropped on the window are imported (mainwindow_exchange.cpp).
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void setupForm();
    void setupActions();
    void makeConnections();
    // Connects Copy and Paste and follows the clipboard (mainwindow_clipboard.cpp).
    void setupClipboard();
    // Paste rows of cells read from the clipboard into the shown table (mainwindow_clipboard.cpp).
    void pastePrices(const QList<QStringList> &table);
    void pasteRanges(const QList<QStringList> &table);
    void pasteExtras(const QList<QStringList> &table);
    // Connects export and import and accepts dropped catalogue files (mainwindow_exchange.cpp).
    void setupExchange();
    // Runs the export dialog; true when a catalogue file was written (mainwindow_exchange.cpp).
    bool exportCatalogue();
    // Unpacks a catalogue file into the import dialog, runs it, then converts older data and
    // reloads the product lists (mainwindow_exchange.cpp).
    void importCatalogueFile(const QString &path, bool waitCursor);
    void loadVatRate();
    void fillProducts();
    void saveIfDirty();
    void saveAll();
    void markDirty(int flag) { m_dirty |= flag; }
    void showPriceTable(const QString &band);
    void fillRangeSets(const QString &select = QString());
    void fillExtrasGroups(const QString &select = QString());
    void readProductExclusions();
    void applyPanelToModel(bool includeTrade);
    void savePriceSettings();
    void saveExtrasPriceSettings();
    void sizeRangeColumns();
    // Column widths of the shown tables after their columns changed (load, paste, undo).
    void sizeColumns();
    void reattach(QAbstractItemView *view);
    void writeTableFile(const QString &path, ProductTableModel *model, int flag);
    void writeGroupInfo();
    bool askName(const QString &title, const QString &label, QString *name);
    bool checkName(const QString &name);
    void error(const QString &text);
    QString extrasFolder() const;
    int selectedRow(QAbstractItemView *view) const;
    void insertTableRow(QAbstractItemView *view, int flag, bool duplicate);
    void deleteTableRow(QAbstractItemView *view, int flag, bool ranges);

    // Widgets, named as in the window's form.
    struct Form;
    Form *ui;

    QUndoStack *m_undoStack;
    QTimer *m_autoSaveTimer;
    QTimer *m_cloudChangeTimer;
    QAction *m_undoAction;
    QAction *m_redoAction;

    QStringList m_pendingPriceTableDeletes;
    QString m_currentProduct;
    QString m_currentRanges;
    QString m_currentExtrasGroup;
    bool m_rangeOptionsMode = false;
    int m_dirty = None;
    int m_undoIndex = 0;
    bool m_loading = false;
    bool m_closing = false;

    QPointer<PriceTableModel> m_priceModel;
    QPointer<ProductTableModel> m_rangesModel;
    QPointer<ExtrasTableModel> m_extrasModel;
    QPointer<ExtrasItemDelegate> m_extrasDelegate;
};

// Shows and raises the application's first top-level window.
void bringToFront();
