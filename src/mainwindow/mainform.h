#pragma once

#include <QList>

class ExtrasPriceTablesForm;
class PricesPanel;
class ProductMeasuresEtc;
class ProductPanel;
class QAction;
class QCheckBox;
class QMainWindow;
class QUndoGroup;
class QUndoStack;
class QComboBox;
class QPushButton;
class QTabWidget;
class QToolBar;
class QWidget;
class TableSetPanel;

// The form of the main window, as a designer's form would be: it builds the product row, the
// tabs and their pages, the menus, the tool bar and every action, and holds them for the window,
// which connects them. It holds no behaviour of its own.
struct MainForm
{
    // Builds everything into the window. The pages' edits go on undoStack; Undo and Redo act on
    // the stack of the page shown (undoGroup: the window's stack and the pages' own).
    void build(QMainWindow *window, QUndoStack *undoStack);

    QUndoGroup *undoGroup = nullptr;
    QComboBox *cbProducts = nullptr;
    QPushButton *addProduct = nullptr;
    QPushButton *removeProduct = nullptr;
    QPushButton *btnEditProduct = nullptr;
    QCheckBox *excludeProduct_chk = nullptr;
    QTabWidget *tabWidget_top = nullptr;
    // The extras tab: its own tabs hold the extras groups and the extras price tables.
    QWidget *extrasTab = nullptr;
    QTabWidget *tabWidget_Extras = nullptr;

    PricesPanel *prices = nullptr;
    TableSetPanel *ranges = nullptr;
    TableSetPanel *extras = nullptr;
    ExtrasPriceTablesForm *extrasPriceTablesForm = nullptr;
    ProductMeasuresEtc *measure_form = nullptr;
    // Every page that shows the current product, in the order of the tabs.
    QList<ProductPanel *> panels;

    QToolBar *mainToolBar = nullptr;

    // File menu.
    QAction *actionSave = nullptr;
    QAction *actionExport_Data = nullptr;
    QAction *actionImport_Data = nullptr;
    QAction *actionClear_Catalogue = nullptr;
    QAction *action_Include_all = nullptr;
    QAction *actionQuit = nullptr;
    // Edit menu.
    QAction *actionCopy = nullptr;
    QAction *actionPaste = nullptr;
    QAction *undoAction = nullptr;
    QAction *redoAction = nullptr;
    // Tools menu.
    QAction *actionSettings = nullptr;
    QAction *actionQuote_editor = nullptr;
    QAction *actionPriceAdjuster = nullptr;
    QAction *actionCatalogue_Editor = nullptr;
    QAction *actionCheck_Catalogue = nullptr;
    QAction *actionUpload = nullptr;
    QAction *actionUploadCfg = nullptr;
    QAction *actionPublishHistory = nullptr;
    QAction *actionDownloadCfg = nullptr;
    QAction *actionDownload_Product_Data = nullptr;
    QAction *actionDownloadExample = nullptr;
    QAction *actionUpload_V3_data_only = nullptr;
    QAction *actionUpload_V2_data_only = nullptr;
    // Help menu.
    QAction *actionAbout = nullptr;
    QAction *actionUlvo_Support_Portal = nullptr;
    QAction *actionOpen_website = nullptr;
    QAction *actionSend_email_to_Ulvo_Support = nullptr;
};
