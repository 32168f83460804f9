// The widgets, menus, tool bar and shortcuts of the main window.
#include "mainwindow/mainform.h"

#include "mainwindow/extraspricetablesform.h"
#include "mainwindow/pricespanel.h"
#include "mainwindow/productmeasuresetc.h"
#include "mainwindow/tablesetpanel.h"
#include "widgets/formhelpers.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolBar>
#include <QUndoGroup>
#include <QUndoStack>
#include <QVBoxLayout>

using FormHelpers::button;
using FormHelpers::named;

namespace {
// The texts keep the context they have always been translated in.
QString tr(const char *text)
{
    return QCoreApplication::translate("MainWindow", text);
}
} // namespace

namespace {
// Declared ahead so that build can end by creating the actions once the tool bar and the page list
// exist. The definition follows build.
void buildActions(MainForm *ui, QMainWindow *window, QUndoStack *undoStack);
} // namespace

// Builds in a fixed order: the product row, the top tabs and their pages, the page list, the tool
// bar, and last the actions and menus. The order matters because buildActions reads ui->panels and
// ui->mainToolBar. Every widget is given window or one of its children as parent, so the window
// owns them and the form only keeps pointers.
void MainForm::build(QMainWindow *window, QUndoStack *undoStack)
{
    MainForm *ui = this;
    // The same 1056 by 739 size that MainWindow passes as the first-start default when it restores
    // its geometry. If one changes, the other should change with it.
    window->resize(1056, 739);
    auto *central = named(new QWidget(window), "centralWidget");
    auto *mainLayout = new QVBoxLayout(central);

    // Product row.
    auto *productRow = new QHBoxLayout;
    auto *productLabel = new QLabel(tr("Product:"), central);
    ui->cbProducts = named(new QComboBox(central), "cbProducts");
    // At least 260 pixels wide even when every name is short. fitToLongestNames in MainWindow
    // raises the minimum contents length when names are longer.
    ui->cbProducts->setMinimumWidth(260);
    // As wide as the longest product name, measured once per product list (MainWindow::fillProducts).
    ui->cbProducts->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Makes the label describe the combo box, which is the widget the label hands focus to.
    productLabel->setBuddy(ui->cbProducts);
    ui->addProduct = button(central, "addProduct", tr("Add Product"));
    ui->removeProduct = button(central, "removeProduct", tr("Remove Product"));
    ui->btnEditProduct = button(central, "btnEditProduct", tr("Edit Product name"));
    ui->excludeProduct_chk = named(new QCheckBox(tr("Exclude Product"), central), "excludeProduct_chk");
    ui->excludeProduct_chk->setToolTip(tr("Leave this product out of the next upload."));
    productRow->addWidget(productLabel);
    productRow->addWidget(ui->cbProducts);
    productRow->addWidget(ui->addProduct);
    productRow->addWidget(ui->removeProduct);
    productRow->addWidget(ui->btnEditProduct);
    // The 12 pixels keep the exclusion check box apart from the buttons. The stretch after it
    // packs the whole row to the left.
    productRow->addSpacing(12);
    productRow->addWidget(ui->excludeProduct_chk);
    productRow->addStretch();
    mainLayout->addLayout(productRow);

    ui->tabWidget_top = named(new QTabWidget(central), "tabWidget_top");
    mainLayout->addWidget(ui->tabWidget_top);
    window->setCentralWidget(central);

    // Each page gets the shared undoStack for its edits. The tab widget is the parent only until
    // addTab moves the page into the tab's own stack.
    ui->prices = new PricesPanel(undoStack, ui->tabWidget_top);
    ui->tabWidget_top->addTab(ui->prices, tr("Prices"));
    // Ranges and extras groups use the same panel class, told apart by Kind.
    ui->ranges = new TableSetPanel(TableSetPanel::Kind::RangeSets, undoStack, ui->tabWidget_top);
    ui->tabWidget_top->addTab(ui->ranges, tr("Ranges"));

    // The extras tab holds two pages: the extras groups and the extras price tables. The choice
    // of extras that differ per range is not offered: it stays hidden and off.
    auto *extrasTab = named(new QWidget, "tabExtras");
    ui->extrasTab = extrasTab;
    auto *extrasLayout = new QVBoxLayout(extrasTab);
    auto *optionsRow = new QHBoxLayout;
    auto *sameForAll = named(new QRadioButton(tr("Same for all Ranges"), extrasTab), "rbProductOptions");
    auto *perRange = named(new QRadioButton(tr("Different for each Range"), extrasTab), "rbRangeOptions");
    auto *rangeChoice = named(new QComboBox(extrasTab), "cbRange_ex");
    // The list is spelled out as std::initializer_list<QWidget *> because the three pointers have
    // different types, and a bare braced list could not deduce one element type. Each widget is
    // laid out and then hidden, and nothing here shows it again.
    for (QWidget *hidden : std::initializer_list<QWidget *> { sameForAll, perRange, rangeChoice }) {
        optionsRow->addWidget(hidden);
        hidden->hide();
    }
    // The stretch keeps the hidden row from taking width from anything.
    optionsRow->addStretch();
    extrasLayout->addLayout(optionsRow);
    ui->tabWidget_Extras = named(new QTabWidget(extrasTab), "tabWidget_Extras");
    // Stretch factor 1 gives the inner tabs all the height that the options row leaves.
    extrasLayout->addWidget(ui->tabWidget_Extras, 1);
    // The extras groups panel and the extras price tables form are sibling pages in the inner
    // tabs. setPriceTablesForm below lets the groups panel reach the form on the neighbouring tab.
    ui->extras = new TableSetPanel(TableSetPanel::Kind::ExtrasGroups, undoStack, ui->tabWidget_Extras);
    ui->tabWidget_Extras->addTab(ui->extras, tr("Extras Groups"));
    ui->extrasPriceTablesForm = named(new ExtrasPriceTablesForm(ui->tabWidget_Extras), "extrasPriceTablesForm");
    ui->tabWidget_Extras->addTab(ui->extrasPriceTablesForm, tr("Extras Price Tables"));
    ui->extras->setPriceTablesForm(ui->extrasPriceTablesForm);
    // Added only after its inner pages are built, which makes the top tab order Prices, Ranges,
    // Extras, Measure.
    ui->tabWidget_top->addTab(extrasTab, tr("Extras"));

    ui->measure_form = named(new ProductMeasuresEtc(ui->tabWidget_top), "measure_form");
    ui->tabWidget_top->addTab(ui->measure_form, tr("Measure"));
    // The list must be complete before buildActions runs, because buildActions adds each page's
    // own undo stack to the group. MainWindow walks this list to save, show and drop products. The
    // extras price tables form is listed here although its tab sits inside the extras tab.
    ui->panels = { ui->prices, ui->ranges, ui->extras, ui->extrasPriceTablesForm, ui->measure_form };

    ui->mainToolBar = named(new QToolBar(tr("Tool bar"), window), "mainToolBar");
    // Icons of 24 by 24 pixels with no text keep the bar to one narrow row.
    ui->mainToolBar->setIconSize(QSize(24, 24));
    ui->mainToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    window->addToolBar(Qt::TopToolBarArea, ui->mainToolBar);
    // Comes last, because the actions go onto ui->mainToolBar and the undo group needs ui->panels.
    buildActions(ui, window, undoStack);
}

namespace {
void buildActions(MainForm *ui, QMainWindow *window, QUndoStack *undoStack)
{
    // Creates one action parented to window, so the action lives as long as the window does. An
    // empty tool tip or icon path is simply not set, which leaves Qt's defaults in place. The
    // object names repeat the form's member names.
    auto action = [window](const char *name, const QString &text, const QString &toolTip = QString(),
                      const QString &icon = QString()) {
        auto *a = new QAction(text, window);
        a->setObjectName(QLatin1String(name));
        if (!toolTip.isEmpty())
            a->setToolTip(toolTip);
        if (!icon.isEmpty())
            a->setIcon(QIcon(icon));
        return a;
    };

    // Each chained assignment stores the action in the form and also keeps a local alias, which is
    // used below to place it in the menus and the tool bar.
    QAction *save = ui->actionSave
        = action("actionSave", tr("&Save"), tr("Save Data"), QStringLiteral(":/images/save.png"));
    // Only a few actions get shortcuts: Save Ctrl+S, Copy Ctrl+C, Paste Ctrl+V, the editor Alt+E,
    // Upload Ctrl+U, and Undo and Redo. Every other action is reached through the menus.
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    QAction *exportData = ui->actionExport_Data
        = action("actionExport_Data", tr("Export Catalogue..."), QString(), QStringLiteral(":/images/export.png"));
    QAction *importData = ui->actionImport_Data
        = action("actionImport_Data", tr("Import Catalogue..."), QString(), QStringLiteral(":/images/import.png"));
    // Actions built without an icon path appear only in menus and are never put on the tool bar.
    ui->actionClear_Catalogue = action("actionClear_Catalogue", tr("Clear Catalogue..."));
    ui->action_Include_all
        = action("action_Include_all", tr("&Include all products..."), tr("Include all prices and extras groups"));
    ui->actionQuit = action("actionQuit", tr("&Quit"), tr("Quit application"));

    QAction *copy = ui->actionCopy
        = action("actionCopy", tr("Copy"), tr("Copy displayed data to clipboard"), QStringLiteral(":/images/copy.png"));
    copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    QAction *paste = ui->actionPaste = action(
        "actionPaste", tr("Paste"), tr("Paste data, replacing current view."), QStringLiteral(":/images/paste.png"));
    paste->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));

    QAction *settings = ui->actionSettings = action("actionSettings", tr("Settings"),
        tr("Settings for Ulvo Mobile, your account etc."), QStringLiteral(":/images/settings.png"));
    QAction *editor = ui->actionQuote_editor = action("actionQuote_editor", tr("Quote/Worksheet &editor..."),
        tr("Edit the Quote and Worksheet Template"), QStringLiteral(":/images/editor.png"));
    editor->setShortcut(QKeySequence(Qt::ALT | Qt::Key_E));
    QAction *adjuster = ui->actionPriceAdjuster = action("actionPriceAdjuster", tr("Price Adjuster..."),
        tr("Price changes to multiple products"), QStringLiteral(":/images/priceadjuster.png"));
    QAction *catalogueEditor = ui->actionCatalogue_Editor = action(
        "actionCatalogue_Editor", tr("Catalogue Editor..."), QString(), QStringLiteral(":/images/catalogueeditor.png"));
    ui->actionCheck_Catalogue = action("actionCheck_Catalogue", tr("Check Catalogue..."),
        tr("Look for problems in the catalogue before the tablets receive it"));
    QAction *upload = ui->actionUpload
        = action("actionUpload", tr("Upload Products and Settings"), QString(), QStringLiteral(":/images/upload.png"));
    upload->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    ui->actionUploadCfg = action("actionUploadCfg", tr("Upload Settings Only"));
    ui->actionPublishHistory = action("actionPublishHistory", tr("Publish History..."),
        tr("The last product uploads: compare one with the catalogue or restore it"));
    ui->actionDownloadCfg = action("actionDownloadCfg", tr("Download your last uploaded Settings..."));
    ui->actionDownload_Product_Data
        = action("actionDownload_Product_Data", tr("Download your last uploaded Product Data ..."));
    ui->actionDownloadExample = action("actionDownloadExample", tr("Download example product data..."));
    ui->actionUpload_V3_data_only = action("actionUpload_V3_data_only", tr("Upload V3 data only"));
    ui->actionUpload_V2_data_only = action("actionUpload_V2_data_only", tr("Upload V2 data only"));
    // Both upload-variant actions can be checked but are hidden. MainWindow's constructor checks
    // the V3 one and unchecks the V2 one, so the two carry a state without being offered to the
    // user.
    for (QAction *version : { ui->actionUpload_V3_data_only, ui->actionUpload_V2_data_only }) {
        version->setCheckable(true);
        version->setVisible(false);
    }

    ui->actionAbout = action("actionAbout", tr("&About"));
    ui->actionUlvo_Support_Portal = action("actionUlvo_Support_Portal", tr("Open Ulvo Support Portal"));
    // The text is translated with a %1 placeholder and the site name is filled in afterwards, so
    // translations never contain the address.
    ui->actionOpen_website = action("actionOpen_website", tr("Open %1").arg(QStringLiteral("www.varnex.co.uk")));
    ui->actionSend_email_to_Ulvo_Support
        = action("actionSend_email_to_Ulvo_Support", tr("Send an email to Ulvo Support"));

    // Appends a menu to the window's menu bar, so the menus appear in the order of the calls:
    // File, Edit, Tools, Help. A null entry in the list becomes a separator.
    auto menu = [window](const char *name, const QString &title, const QList<QAction *> &entries) {
        QMenu *m = window->menuBar()->addMenu(title);
        m->setObjectName(QLatin1String(name));
        for (QAction *entry : entries) {
            if (entry)
                m->addAction(entry);
            else
                m->addSeparator();
        }
    };
    menu("menuFile", tr("&File"),
        { save, nullptr, exportData, importData, nullptr, ui->actionClear_Catalogue, nullptr, ui->action_Include_all,
            nullptr, ui->actionQuit });

    // Undo and redo act on the stack of the table the user sees: a page may keep a stack of its
    // own (the extras price tables do).
    ui->undoGroup = new QUndoGroup(window);
    // The window's stack goes in first. Pages whose ownUndoStack returns a stack add it to the
    // group; pages that return null share the window's stack.
    ui->undoGroup->addStack(undoStack);
    for (ProductPanel *panel : qAsConst(ui->panels)) {
        if (QUndoStack *own = panel->ownUndoStack())
            ui->undoGroup->addStack(own);
    }
    // Starts on the window's stack. MainWindow::followShownPage switches the active stack whenever
    // the shown tab changes.
    ui->undoGroup->setActiveStack(undoStack);
    // The group's undo and redo actions follow the active stack: they enable and disable
    // themselves and take the text of the next command. An empty prefix keeps Qt's default "Undo
    // %1" and "Redo %1" wording.
    ui->undoAction = ui->undoGroup->createUndoAction(window, QString());
    ui->undoAction->setObjectName(QStringLiteral("actionUndo"));
    ui->undoAction->setIcon(QIcon(QStringLiteral(":/images/undo.png")));
    ui->undoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    ui->redoAction = ui->undoGroup->createRedoAction(window, QString());
    ui->redoAction->setObjectName(QStringLiteral("actionRedo"));
    ui->redoAction->setIcon(QIcon(QStringLiteral(":/images/redo.png")));
    ui->redoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
    menu("menuEdit", tr("&Edit"), { copy, paste, nullptr, ui->undoAction, ui->redoAction });

    menu("menuTools", tr("&Tools"),
        { settings, editor, adjuster, catalogueEditor, ui->actionCheck_Catalogue, nullptr, upload, ui->actionUploadCfg,
            ui->actionPublishHistory, nullptr, ui->actionDownloadCfg, ui->actionDownload_Product_Data,
            ui->actionDownloadExample, nullptr, ui->actionUpload_V3_data_only, ui->actionUpload_V2_data_only });
    menu("menuHelp", tr("&Help"),
        { ui->actionAbout, nullptr, ui->actionUlvo_Support_Portal, ui->actionOpen_website,
            ui->actionSend_email_to_Ulvo_Support });

    QToolBar *bar = ui->mainToolBar;
    // The separators are cast to QAction * so that the braced list has a single element type. Each
    // null becomes a tool bar separator, grouping save and upload, undo and redo, copy and paste,
    // settings and editor, and then the catalogue tools.
    for (QAction *entry : { save, upload, static_cast<QAction *>(nullptr), ui->undoAction, ui->redoAction,
             static_cast<QAction *>(nullptr), copy, paste, static_cast<QAction *>(nullptr), settings, editor,
             static_cast<QAction *>(nullptr), exportData, importData, adjuster, catalogueEditor }) {
        if (entry)
            bar->addAction(entry);
        else
            bar->addSeparator();
    }
}
} // namespace
