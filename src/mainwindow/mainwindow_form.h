#pragma once

#include "mainwindow/mainwindow.h"

#include <QHash>

// The widgets of the main window, named as in its form.
struct MainWindow::Form
{
    QComboBox *cbProducts = nullptr;
    QPushButton *addProduct = nullptr;
    QPushButton *removeProduct = nullptr;
    QPushButton *btnEditProduct = nullptr;
    QCheckBox *excludeProduct_chk = nullptr;
    QTabWidget *tabWidget_top = nullptr;

    QComboBox *cbPriceTable = nullptr;
    QPushButton *btnAddPriceTable = nullptr;
    QPushButton *btnRemovePriceTable = nullptr;
    QPushButton *btnEditPriceTable = nullptr;
    QCheckBox *excludePriceBands_chk = nullptr;
    QCheckBox *showOriginal_chk = nullptr;
    QWidget *pricingPanel = nullptr;
    QComboBox *cbTradeRetail = nullptr;
    QStackedWidget *stackTradeRetail = nullptr;
    DoubleSpinBox *sbAllBands = nullptr;
    DoubleSpinBox *sbCurrentBand = nullptr;
    QLabel *lblCurrentBand = nullptr;
    DoubleSpinBox *sbMarkup = nullptr;
    DoubleSpinBox *sbDiscount = nullptr;
    QCheckBox *chkVAT = nullptr;
    QPushButton *btnShowSections = nullptr;
    QFrame *gbSections = nullptr;
    QPushButton *btnChangeSections = nullptr;
    DoubleSpinBox *sbSection1 = nullptr;
    DoubleSpinBox *sbSection2 = nullptr;
    DoubleSpinBox *sbSection3 = nullptr;
    TableView *priceTableView = nullptr;

    QComboBox *cbSupplier = nullptr;
    QPushButton *btnAddSupplier = nullptr;
    QPushButton *btnRemoveSupplier = nullptr;
    QPushButton *btnEditSupplier = nullptr;
    QCheckBox *excludeRanges_chk = nullptr;
    QPlainTextEdit *rangeInstructions_te = nullptr;
    ProductTableView *tblSupplier = nullptr;
    QPushButton *btnAddRow = nullptr;
    QPushButton *btnAppendSupplierRow = nullptr;
    QPushButton *btnDuplicate = nullptr;
    QPushButton *btnDeleteRow = nullptr;

    QRadioButton *rbProductOptions = nullptr;
    QRadioButton *rbRangeOptions = nullptr;
    QComboBox *cbRange_ex = nullptr;
    QComboBox *cbTradeRetail_Ex = nullptr;
    QStackedWidget *stackTradeRetail_Ex = nullptr;
    DoubleSpinBox *sbAll_Ex = nullptr;
    DoubleSpinBox *sbMarkup_Ex = nullptr;
    DoubleSpinBox *sbDiscount_Ex = nullptr;
    QCheckBox *chkVAT_Ex = nullptr;
    QLabel *extrasPrice_lbl = nullptr;
    QTabWidget *tabWidget_Extras = nullptr;
    QComboBox *cbExtras = nullptr;
    QPushButton *btnAddExtras = nullptr;
    QPushButton *btnRemoveExtras = nullptr;
    QPushButton *btnEditExtras = nullptr;
    QCheckBox *excludeExtrasGroup_chk = nullptr;
    ExtrasTableView *tblExtras = nullptr;
    QPushButton *btnAddExtrasRow = nullptr;
    QPushButton *btnAppendExtrasRow = nullptr;
    QPushButton *btnDuplicateExtras = nullptr;
    QPushButton *btnDeleteExtrasRow = nullptr;
    QCheckBox *requiredOption_chk = nullptr;
    QCheckBox *multipleOption_chk = nullptr;
    QLineEdit *optionInstruction_le = nullptr;
    ExtrasPriceTablesForm *extrasPriceTablesForm = nullptr;
    ProductMeasuresEtc *measure_form = nullptr;

    QToolBar *mainToolBar = nullptr;
    QHash<QString, QAction *> actions;
    QAction *action(const char *name) const { return actions.value(QLatin1String(name)); }
};
