#pragma once

#include "storage/catalogue.h"
#include "storage/catalogueeditor.h"

#include <QDateTime>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class DlgCatalogueEditor;
struct MainForm;
class DlgImportData;
class OlderFormatCheck;
class EdiSettingsWidget;
class DlgCatalogueHealth;
struct HealthFinding;
class FileDownloader;
class QTimer;
class ProductPanel;
class QUndoStack;

// The single window of the program. It shows one product of the catalogue at a time in four
// tabs of pages (ProductPanel): prices (PricesPanel), ranges and extras groups (TableSetPanel),
// extras price tables (ExtrasPriceTablesForm) and measure types (ProductMeasuresEtc). The window
// itself keeps the menus, the tool bar and the product row, switches products, asks the pages to
// save (on a timer, on tab and product changes and on closing) and holds the undo stack of the
// main tables; it talks to every page through that one interface.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // The unsaved tables, as bits.
    enum DirtyFlag { None = 0, Prices = 1, Ranges = 2, Extras = 4 };

    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Reads the product lists again and shows the product shown before (or the nearest one).
    void reload();
    // Everything that depends on the account: the pages drop what they showed of the account
    // before (models, files, undo steps), then older data, products, VAT, title, headings.
    void onAccountChanged();
    // Before the workspace under the window changes: writes every unsaved edit. False, after
    // telling the user, when something could not be written (the change must not happen then).
    bool saveBeforeAccountChange();
    // The heading rows of new range sets and extras groups (with or without the code column of
    // order transfer).
    void setDefaultHeaders();
    void updateWindowTitle();
    // Converts catalogue data of the older layout, when the account holds any.
    void checkForV2Data();

    // Order transfer (mainwindow_edi.cpp): the window's tables are written before the settings'
    // code-column update rewrites them, and read again with new headings afterwards.
    void connectEdiSettings(EdiSettingsWidget *widget);
    void onCodeColumnsAdded();

    QString currentProduct() const { return m_currentProduct; }
    int dirty() const;
    QUndoStack *undoStack() const { return m_undoStack; }
    QTimer *autoSaveTimer() const { return m_autoSaveTimer; }

    // --- Publishing: uploads, downloads and the cloud change check (mainwindow_publish.cpp) ---
    // The single-shot timer of the cloud change check; each pass starts it again.
    QTimer *cloudChangeTimer() const { return m_cloudChangeTimer; }
    // Asks the question; on Yes downloads the catalogue archive into the import dialog and
    // records its cloud time as the catalogue's last download.
    bool downloadProductData(const QString &question);
    // Asks the question; on Yes replaces the Cfg folder's files by those of the settings archive
    // and records its cloud time.
    bool downloadSettings(const QString &question);
    // Downloads a catalogue file of the account's space (or of another account's) and opens the
    // import dialog on it; the cloud time goes to `modified`. The account's catalogue archive
    // records its cloud time as the catalogue's last download.
    bool downloadCatalogueFile(const QString &name, QDateTime *modified = nullptr, const QString &account = QString());

public slots:
    // Opens a catalogue file (a path, possibly prefixed "file:///") for import.
    void openUlzFile(const QString &path);

    void onActionSave(bool checked = false);
    void onActionQuit(bool checked = false);

    // Products.
    void onAddProduct();
    void onRemoveProduct();
    void onEditProductClicked();
    void onCbProductsChanged(int index);
    void onExcludeChanged();
    void onAction_Include_all(bool checked = false);
    void onClearCatalogue();

    // Catalogue files: export and import (mainwindow_exchange.cpp).
    void onExportData();
    void onImportData();

    // Clipboard copy and paste of the shown table (mainwindow_clipboard.cpp).
    void onActionCopy(bool checked = false);
    void onActionPaste(bool checked = false);
    // Enables Paste when the clipboard holds a table.
    void onClipboardChanged();

    // Tools and help (mainwindow_tools.cpp): the price adjuster, the catalogue editor (one at a
    // time, beside the window), the about box and the check for a newer version.
    void onPriceAdjuster();
    void onCatalogueEditor();
    void onActionAbout();
    void checkForUpdate();
    void versionFileDownloaded();

    // Publishing (mainwindow_publish.cpp). Both uploads return true when everything reached the
    // cloud; silent leaves out the product upload's confirmation.
    bool onUploadProductData(bool silent = false);
    bool onUploadCfgData(bool silent = false);
    void onDownloadCfgData();
    void on_actionDownload_Product_Data_triggered();
    void on_actionDownloadExample_triggered();
    // One pass of the cloud change check (the timer's slot).
    void checkForS3Change();
    // Quote and worksheet documents (mainwindow_documents.cpp): the template editor.
    void onActionQuote_editor();
    // Catalogue check (mainwindow_health.cpp): "Check Catalogue..." in the Tools menu shows the
    // findings beside the window; before an upload the check runs again and, when it finds
    // anything, asks whether to upload anyway (Cancel is the default). True: go on uploading.
    void onCheckCatalogue();
    bool confirmHealthBeforeUpload();
    // Shows the product, tab, table and cell of a finding.
    void showHealthFinding(const HealthFinding &finding);
    // Publish history (mainwindow_history.cpp): the copies of the last product uploads.
    void onPublishHistory();
    // Settings, accounts and first usage (mainwindow_settings.cpp): the settings dialog opened on
    // a tab, the account step of a new user (Ctrl+Alt+U), a new mobile settings value (Ctrl+N)
    // and the merge of an installation's settings updates at start-up.
    void onActionSettings(int tab = 0);
    void firstUsage();
    void newSettingValue();
    void checkifNewInstall();

protected:
    void closeEvent(QCloseEvent *event) override;
    // Catalogue files dropped on the window are imported (mainwindow_exchange.cpp).
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // Connects every action of the menus to its slot.
    void connectActions();
    // Connects the pages: saving before they show other tables, showing the page an undo step
    // changes, and the links between the extras pages.
    void connectPanels();
    // Connects export and import and accepts dropped catalogue files (mainwindow_exchange.cpp).
    void setupExchange();
    // Connects the settings entries and shortcuts; once the window runs, merges installation
    // updates and, without an account, runs the first usage and the account page
    // (mainwindow_settings.cpp).
    void setupSettings();
    // Shows or hides the exclusion check box of extras groups as the account settings say.
    void readExtrasExclusionOffered();
    // Shows a catalogue item in the window and runs its rename there; returns its name afterwards.
    QString renameCatalogueItem(const CatalogueEditor::Item &item);
    // Runs the export dialog; true when a catalogue file was written (mainwindow_exchange.cpp).
    bool exportCatalogue();
    // Unpacks a catalogue file into the import dialog, runs it, then converts older data and
    // reloads the product lists (mainwindow_exchange.cpp).
    // The dialog can be prepared (title, choices) before it runs.
    void importCatalogueFile(const QString &path, bool waitCursor,
        const std::function<void(DlgImportData &)> &prepare = std::function<void(DlgImportData &)>());
    // Connects the upload and download entries and starts the cloud change check
    // (mainwindow_publish.cpp).
    void setupPublish();
    // Downloads the example catalogue into the import dialog, asking nothing first.
    void downloadExample();

    void loadVatRate();
    void fillProducts();
    void showProduct(const QString &name);
    void readProductExclusions();
    void saveIfDirty();
    void saveAll();
    void sizeColumns();
    // The page on screen (null when the tab shown holds none).
    ProductPanel *shownPanel() const;
    // Brings a page on screen, with the tabs that hold it.
    void showPanel(QWidget *page);
    // Undo and redo follow the page shown: a page may have a stack of its own.
    void followShownPage();
    void error(const QString &text);

    const std::unique_ptr<MainForm> ui;
    QUndoStack *m_undoStack;
    OlderFormatCheck *m_olderFormat;
    QTimer *m_autoSaveTimer;
    QTimer *m_cloudChangeTimer;
    QPointer<DlgCatalogueEditor> m_catalogueEditor;
    // Catalogue check: the findings shown beside the window.
    QPointer<DlgCatalogueHealth> m_healthDialog;
    QPointer<FileDownloader> m_versionDownloader;
    QString m_currentProduct;
    bool m_loading = false;
    // Publishing (mainwindow_publish.cpp): an upload or download waits for the cloud.
    bool m_publishBusy = false;
};

// Shows and raises the application's first top-level window.
void bringToFront();
