// The widgets, menus, tool bar and shortcuts of the main window.
#include "mainwindow/mainwindow_form.h"
#include "mainwindow/mainwindow.h"

#include "mainwindow/pricespanel.h"
#include "mainwindow/productmeasuresetc.h"
#include "mainwindow/tablesetpanel.h"
#include "tables/extraspricetablesform.h"
#include "widgets/formhelpers.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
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

// Builds the window's widgets: a product row above the top tab widget, whose tabs end up as
// Prices, Ranges, Extras, Measure (indices 0 to 3, in the order of the addTab calls). It has to
// run before setupActions, which reads ui->extrasPriceTablesForm's undo stack and fills
// ui->mainToolBar; m_undoStack must already exist, since three of the pages are given it here.
void MainWindow::setupForm()
{
    resize(1056, 739);
    auto *central = named(new QWidget(this), "centralWidget");
    auto *mainLayout = new QVBoxLayout(central);

    // Product row.
    auto *productRow = new QHBoxLayout;
    auto *productLabel = new QLabel(tr("Product:"), central);
    ui->cbProducts = named(new QComboBox(central), "cbProducts");
    ui->cbProducts->setMinimumWidth(260);
    // As wide as the longest product name, measured once per product list (MainWindow::fillProducts).
    ui->cbProducts->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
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
    // A 12-pixel gap sets the exclusion check box apart from the three product buttons, and the
    // final stretch takes the spare width so the row stays packed to the left.
    productRow->addSpacing(12);
    productRow->addWidget(ui->excludeProduct_chk);
    productRow->addStretch();
    mainLayout->addLayout(productRow);

    ui->tabWidget_top = named(new QTabWidget(central), "tabWidget_top");
    mainLayout->addWidget(ui->tabWidget_top);
    setCentralWidget(central);

    // The prices page and both table-set pages record their edits on the window's m_undoStack, so
    // one Undo steps back through changes made on any of them.
    ui->prices = new PricesPanel(m_undoStack, ui->tabWidget_top);
    ui->tabWidget_top->addTab(ui->prices, tr("Prices"));
    // The same TableSetPanel class serves the ranges and the extras groups, told apart only by
    // Kind; each also receives tabWidget_top, even the extras one, whose parent is the inner tab
    // widget.
    ui->ranges = new TableSetPanel(TableSetPanel::Kind::RangeSets, m_undoStack, ui->tabWidget_top, ui->tabWidget_top);
    ui->tabWidget_top->addTab(ui->ranges, tr("Ranges"));

    // The extras tab holds two pages: the extras groups and the extras price tables. The choice
    // of extras that differ per range is not offered: it stays hidden and off.
    auto *extrasTab = named(new QWidget, "tabExtras");
    // The extras tab is a plain widget holding a row of options over an inner tab widget, so this
    // tab has two tabs of its own.
    auto *extrasLayout = new QVBoxLayout(extrasTab);
    auto *optionsRow = new QHBoxLayout;
    auto *sameForAll = named(new QRadioButton(tr("Same for all Ranges"), extrasTab), "rbProductOptions");
    auto *perRange = named(new QRadioButton(tr("Different for each Range"), extrasTab), "rbRangeOptions");
    auto *rangeChoice = named(new QComboBox(extrasTab), "cbRange_ex");
    // The three option widgets are still built, named and laid out, only hidden; the stretch after
    // them keeps the empty row from taking width, and no line of this method shows them again.
    for (QWidget *hidden : std::initializer_list<QWidget *> { sameForAll, perRange, rangeChoice }) {
        optionsRow->addWidget(hidden);
        hidden->hide();
    }
    optionsRow->addStretch();
    extrasLayout->addLayout(optionsRow);
    ui->tabWidget_Extras = named(new QTabWidget(extrasTab), "tabWidget_Extras");
    // Stretch factor 1 gives the inner tab widget all the height left under the options row.
    extrasLayout->addWidget(ui->tabWidget_Extras, 1);
    ui->extras
        = new TableSetPanel(TableSetPanel::Kind::ExtrasGroups, m_undoStack, ui->tabWidget_top, ui->tabWidget_Extras);
    ui->tabWidget_Extras->addTab(ui->extras, tr("Extras Groups"));
    // Unlike the other pages, the extras price tables form is not given m_undoStack: it keeps a
    // stack of its own, which setupActions adds to the undo group.
    ui->extrasPriceTablesForm = named(new ExtrasPriceTablesForm(ui->tabWidget_Extras), "extrasPriceTablesForm");
    ui->tabWidget_Extras->addTab(ui->extrasPriceTablesForm, tr("Extras Price Tables"));
    // Links the extras groups page to the price tables form; both must exist first, which is why
    // this follows the creation of the two pages.
    ui->extras->setPriceTablesForm(ui->extrasPriceTablesForm);
    // The extras tab is added only once its inner pages are ready, which makes it the third tab,
    // between Ranges and Measure.
    ui->tabWidget_top->addTab(extrasTab, tr("Extras"));

    ui->measure_form = named(new ProductMeasuresEtc(ui->tabWidget_top), "measure_form");
    ui->tabWidget_top->addTab(ui->measure_form, tr("Measure"));

    // The tool bar is created empty here and filled in setupActions; with icon-only buttons at 24
    // by 24 pixels, the actions' tool tips are the only text a user sees on it.
    ui->mainToolBar = named(new QToolBar(tr("Tool bar"), this), "mainToolBar");
    ui->mainToolBar->setIconSize(QSize(24, 24));
    ui->mainToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    addToolBar(Qt::TopToolBarArea, ui->mainToolBar);
}

void MainWindow::setupActions()
{
    // Each action made by this helper is owned by the window, carries its name as object name and
    // is stored in ui->actions under that same name, so it can be found later by name. An empty
    // tool tip or icon path leaves that property unset; for example, actionClear_Catalogue gets
    // neither.
    auto action = [this](const char *name, const QString &text, const QString &toolTip = QString(),
                      const QString &icon = QString()) {
        auto *a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        if (!toolTip.isEmpty())
            a->setToolTip(toolTip);
        if (!icon.isEmpty())
            a->setIcon(QIcon(icon));
        ui->actions.insert(QLatin1String(name), a);
        return a;
    };

    QAction *save = action("actionSave", tr("&Save"), tr("Save Data"), QStringLiteral(":/images/save.png"));
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    QAction *exportData
        = action("actionExport_Data", tr("Export Catalogue..."), QString(), QStringLiteral(":/images/export.png"));
    QAction *importData
        = action("actionImport_Data", tr("Import Catalogue..."), QString(), QStringLiteral(":/images/import.png"));
    QAction *clear = action("actionClear_Catalogue", tr("Clear Catalogue..."));
    QAction *includeAll
        = action("action_Include_all", tr("&Include all products..."), tr("Include all prices and extras groups"));
    QAction *quit = action("actionQuit", tr("&Quit"), tr("Quit application"));

    QAction *copy
        = action("actionCopy", tr("Copy"), tr("Copy displayed data to clipboard"), QStringLiteral(":/images/copy.png"));
    copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    QAction *paste = action(
        "actionPaste", tr("Paste"), tr("Paste data, replacing current view."), QStringLiteral(":/images/paste.png"));
    paste->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));

    QAction *settings = action("actionSettings", tr("Settings"), tr("Settings for Ulvo Mobile, your account etc."),
        QStringLiteral(":/images/settings.png"));
    QAction *editor = action("actionQuote_editor", tr("Quote/Worksheet &editor..."),
        tr("Edit the Quote and Worksheet Template"), QStringLiteral(":/images/editor.png"));
    editor->setShortcut(QKeySequence(Qt::ALT | Qt::Key_E));
    QAction *adjuster = action("actionPriceAdjuster", tr("Price Adjuster..."), tr("Price changes to multiple products"),
        QStringLiteral(":/images/priceadjuster.png"));
    QAction *catalogueEditor = action(
        "actionCatalogue_Editor", tr("Catalogue Editor..."), QString(), QStringLiteral(":/images/catalogueeditor.png"));
    QAction *upload
        = action("actionUpload", tr("Upload Products and Settings"), QString(), QStringLiteral(":/images/upload.png"));
    upload->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    QAction *uploadCfg = action("actionUploadCfg", tr("Upload Settings Only"));
    QAction *downloadCfg = action("actionDownloadCfg", tr("Download your last uploaded Settings..."));
    QAction *downloadProducts
        = action("actionDownload_Product_Data", tr("Download your last uploaded Product Data ..."));
    QAction *downloadExample = action("actionDownloadExample", tr("Download example product data..."));
    // The V3 and V2 upload entries are checkable but are hidden right after being placed in the
    // Tools menu, so a user never sees or toggles them.
    QAction *uploadV3 = action("actionUpload_V3_data_only", tr("Upload V3 data only"));
    QAction *uploadV2 = action("actionUpload_V2_data_only", tr("Upload V2 data only"));
    uploadV3->setCheckable(true);
    uploadV2->setCheckable(true);

    QAction *about = action("actionAbout", tr("&About"));
    QAction *portal = action("actionUlvo_Support_Portal", tr("Open Ulvo Support Portal"));
    QAction *website = action("actionOpen_website", tr("Open %1").arg(QStringLiteral("www.varnex.co.uk")));
    QAction *email = action("actionSend_email_to_Ulvo_Support", tr("Send an email to Ulvo Support"));

    // The menus are built in the order File, Edit, Tools, Help, each with an object name, like the
    // actions.
    QMenu *file = menuBar()->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("menuFile"));
    file->addAction(save);
    file->addSeparator();
    file->addAction(exportData);
    file->addAction(importData);
    file->addSeparator();
    file->addAction(clear);
    file->addSeparator();
    file->addAction(includeAll);
    file->addSeparator();
    file->addAction(quit);

    // Undo and redo act on the stack of the table the user sees: the extras price tables page
    // keeps a stack of its own.
    m_undoGroup = new QUndoGroup(this);
    // The group holds two stacks, the window's and the extras price tables form's, and only the
    // active one drives the undo and redo actions; it starts as the window's stack, and
    // followShownPage switches it as pages change.
    m_undoGroup->addStack(m_undoStack);
    m_undoGroup->addStack(ui->extrasPriceTablesForm->undoStack());
    m_undoGroup->setActiveStack(m_undoStack);
    // Actions made by the group enable and disable themselves and update their text as the active
    // stack gains or loses steps, so they need no slot of their own.
    ui->undoAction = m_undoGroup->createUndoAction(this, QString());
    ui->undoAction->setObjectName(QStringLiteral("actionUndo"));
    ui->undoAction->setIcon(QIcon(QStringLiteral(":/images/undo.png")));
    ui->undoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    ui->redoAction = m_undoGroup->createRedoAction(this, QString());
    ui->redoAction->setObjectName(QStringLiteral("actionRedo"));
    ui->redoAction->setIcon(QIcon(QStringLiteral(":/images/redo.png")));
    ui->redoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));

    QMenu *edit = menuBar()->addMenu(tr("&Edit"));
    edit->setObjectName(QStringLiteral("menuEdit"));
    edit->addAction(copy);
    edit->addAction(paste);
    edit->addSeparator();
    edit->addAction(ui->undoAction);
    edit->addAction(ui->redoAction);

    QMenu *tools = menuBar()->addMenu(tr("&Tools"));
    tools->setObjectName(QStringLiteral("menuTools"));
    tools->addAction(settings);
    tools->addAction(editor);
    tools->addAction(adjuster);
    tools->addAction(catalogueEditor);
    tools->addSeparator();
    tools->addAction(upload);
    tools->addAction(uploadCfg);
    tools->addSeparator();
    tools->addAction(downloadCfg);
    tools->addAction(downloadProducts);
    tools->addAction(downloadExample);
    tools->addSeparator();
    tools->addAction(uploadV3);
    tools->addAction(uploadV2);
    uploadV3->setVisible(false);
    uploadV2->setVisible(false);

    QMenu *help = menuBar()->addMenu(tr("&Help"));
    help->setObjectName(QStringLiteral("menuHelp"));
    help->addAction(about);
    help->addSeparator();
    help->addAction(portal);
    help->addAction(website);
    help->addAction(email);

    // The tool bar reuses the very QAction objects of the menus, so enabling or disabling one, as
    // the loop below does, changes the menu entry and the tool bar button together.
    QToolBar *bar = ui->mainToolBar;
    bar->addAction(save);
    bar->addAction(upload);
    bar->addSeparator();
    bar->addAction(ui->undoAction);
    bar->addAction(ui->redoAction);
    bar->addSeparator();
    bar->addAction(copy);
    bar->addAction(paste);
    bar->addSeparator();
    bar->addAction(settings);
    bar->addAction(editor);
    bar->addSeparator();
    bar->addAction(exportData);
    bar->addAction(importData);
    bar->addAction(adjuster);
    bar->addAction(catalogueEditor);

    // The functions behind these entries are not part of this program version yet: they are
    // shown, but cannot be chosen.
    for (QAction *later : { exportData, importData, settings, editor, adjuster, catalogueEditor, upload, uploadCfg,
             downloadCfg, downloadProducts, downloadExample, about, copy, paste })
        later->setEnabled(false);
}
