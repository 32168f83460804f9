// The widgets, menus, tool bar and shortcuts of the main window.
#include "mainwindow/mainwindow_form.h"
#include "mainwindow/mainwindow.h"

#include "mainwindow/productmeasuresetc.h"
#include "tables/doublespinbox.h"
#include "tables/extraspricetablesform.h"
#include "tables/tableviews.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QUndoStack>
#include <QVBoxLayout>

namespace {
template <typename T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text, const QString &toolTip = QString())
{
    auto *b = named(new QPushButton(text, parent), name);
    if (!toolTip.isEmpty())
        b->setToolTip(toolTip);
    b->setAutoDefault(false);
    return b;
}

DoubleSpinBox *spinBox(QWidget *parent, const char *name, double minimum, double maximum, int decimals)
{
    auto *box = named(new DoubleSpinBox(parent), name);
    box->setRange(minimum, maximum);
    box->setDecimals(decimals);
    box->setSingleStep(1);
    box->setSuffix(QStringLiteral(" %"));
    box->setKeyboardTracking(false);
    box->setMinimumWidth(100);
    box->setAlignment(Qt::AlignRight);
    return box;
}

} // namespace

void MainWindow::setupForm()
{
    ui = new Form;
    resize(1056, 739);
    auto *central = named(new QWidget(this), "centralWidget");
    auto *mainLayout = new QVBoxLayout(central);

    // Product row.
    auto *productRow = new QHBoxLayout;
    auto *productLabel = new QLabel(tr("Product:"), central);
    ui->cbProducts = named(new QComboBox(central), "cbProducts");
    ui->cbProducts->setMinimumWidth(260);
    ui->cbProducts->setSizeAdjustPolicy(QComboBox::AdjustToContents);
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
    productRow->addSpacing(12);
    productRow->addWidget(ui->excludeProduct_chk);
    productRow->addStretch();
    mainLayout->addLayout(productRow);

    ui->tabWidget_top = named(new QTabWidget(central), "tabWidget_top");
    mainLayout->addWidget(ui->tabWidget_top);
    setCentralWidget(central);

    // --- Prices tab ---
    auto *pricesTab = named(new QWidget, "tabPrices");
    auto *pricesLayout = new QVBoxLayout(pricesTab);
    auto *bandRow = new QHBoxLayout;
    auto *bandLabel = new QLabel(tr("Price table:"), pricesTab);
    ui->cbPriceTable = named(new QComboBox(pricesTab), "cbPriceTable");
    ui->cbPriceTable->setMinimumWidth(200);
    ui->cbPriceTable->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    bandLabel->setBuddy(ui->cbPriceTable);
    ui->btnAddPriceTable = button(pricesTab, "btnAddPriceTable", tr("Add a new price table or band"));
    ui->btnRemovePriceTable = button(pricesTab, "btnRemovePriceTable", tr("Remove price table"));
    ui->btnEditPriceTable = button(pricesTab, "btnEditPriceTable", tr("Edit price table name"));
    ui->excludePriceBands_chk = named(new QCheckBox(tr("Exclude Prices"), pricesTab), "excludePriceBands_chk");
    ui->showOriginal_chk = named(new QCheckBox(tr("Show base prices"), pricesTab), "showOriginal_chk");
    ui->showOriginal_chk->setToolTip(tr("Show the prices before % adjustments and VAT."));
    bandRow->addWidget(bandLabel);
    bandRow->addWidget(ui->cbPriceTable);
    bandRow->addWidget(ui->btnAddPriceTable);
    bandRow->addWidget(ui->btnRemovePriceTable);
    bandRow->addWidget(ui->btnEditPriceTable);
    bandRow->addWidget(ui->excludePriceBands_chk);
    bandRow->addStretch();
    bandRow->addWidget(ui->showOriginal_chk);
    pricesLayout->addLayout(bandRow);

    auto *pricesBody = new QHBoxLayout;
    ui->priceTableView = named(new TableView(pricesTab), "priceTableView");
    pricesBody->addWidget(ui->priceTableView, 1);

    ui->pricingPanel = named(new QWidget(pricesTab), "pricingPanel");
    ui->pricingPanel->setFixedWidth(250);
    auto *panelLayout = new QVBoxLayout(ui->pricingPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    auto *pricingBox = named(new QGroupBox(tr("Selling prices"), ui->pricingPanel), "gbPricing");
    auto *pricingLayout = new QVBoxLayout(pricingBox);
    ui->cbTradeRetail = named(new QComboBox(pricingBox), "cbTradeRetail");
    ui->cbTradeRetail->addItems({ tr("Retail Prices"), tr("Trade to Retail") });
    pricingLayout->addWidget(ui->cbTradeRetail);
    ui->stackTradeRetail = named(new QStackedWidget(pricingBox), "stackTradeRetail");
    auto *retailPage = named(new QWidget, "retailPage");
    auto *retailLayout = new QGridLayout(retailPage);
    retailLayout->setContentsMargins(0, 0, 0, 0);
    ui->sbAllBands = spinBox(retailPage, "sbAllBands", -200, 10000, 2);
    ui->sbCurrentBand = spinBox(retailPage, "sbCurrentBand", -100, 10000, 2);
    ui->lblCurrentBand = named(new QLabel(tr("All in band:"), retailPage), "lblCurrentBand");
    ui->lblCurrentBand->setWordWrap(true);
    retailLayout->addWidget(new QLabel(tr("All Bands"), retailPage), 0, 0);
    retailLayout->addWidget(ui->sbAllBands, 0, 1);
    retailLayout->addWidget(ui->lblCurrentBand, 1, 0);
    retailLayout->addWidget(ui->sbCurrentBand, 1, 1);
    retailLayout->setRowStretch(2, 1);
    auto *tradePage = named(new QWidget, "tradePage");
    auto *tradeLayout = new QGridLayout(tradePage);
    tradeLayout->setContentsMargins(0, 0, 0, 0);
    ui->sbMarkup = spinBox(tradePage, "sbMarkup", 0, 10000, 2);
    ui->sbDiscount = spinBox(tradePage, "sbDiscount", 0, 100, 2);
    ui->chkVAT = named(new QCheckBox(tr("+VAT"), tradePage), "chkVAT");
    tradeLayout->addWidget(new QLabel(tr("Trade Discount"), tradePage), 0, 0);
    tradeLayout->addWidget(ui->sbDiscount, 0, 1);
    tradeLayout->addWidget(new QLabel(tr("Mark-up"), tradePage), 1, 0);
    tradeLayout->addWidget(ui->sbMarkup, 1, 1);
    tradeLayout->addWidget(ui->chkVAT, 2, 0, 1, 2);
    tradeLayout->setRowStretch(3, 1);
    ui->stackTradeRetail->addWidget(retailPage);
    ui->stackTradeRetail->addWidget(tradePage);
    pricingLayout->addWidget(ui->stackTradeRetail);
    auto *pricingNote = new QLabel(
        tr("The prices applied in Ulvo Mobile will be what is currently dispayed on the screen."), pricingBox);
    pricingNote->setWordWrap(true);
    pricingNote->setObjectName(QStringLiteral("lblPricingNote"));
    pricingLayout->addWidget(pricingNote);
    panelLayout->addWidget(pricingBox);

    ui->btnShowSections = button(ui->pricingPanel, "btnShowSections", tr("Show Sections"));
    panelLayout->addWidget(ui->btnShowSections);
    ui->gbSections = named(new QFrame(ui->pricingPanel), "gbSections");
    ui->gbSections->setFrameShape(QFrame::StyledPanel);
    auto *sectionsLayout = new QGridLayout(ui->gbSections);
    ui->sbSection1 = spinBox(ui->gbSections, "sbSection1", -100, 100, 1);
    ui->sbSection2 = spinBox(ui->gbSections, "sbSection2", -100, 100, 1);
    ui->sbSection3 = spinBox(ui->gbSections, "sbSection3", -100, 100, 1);
    sectionsLayout->addWidget(new QLabel(tr("Section 1"), ui->gbSections), 0, 0);
    sectionsLayout->addWidget(ui->sbSection1, 0, 1);
    sectionsLayout->addWidget(new QLabel(tr("Section 2"), ui->gbSections), 1, 0);
    sectionsLayout->addWidget(ui->sbSection2, 1, 1);
    sectionsLayout->addWidget(new QLabel(tr("Section 3"), ui->gbSections), 2, 0);
    sectionsLayout->addWidget(ui->sbSection3, 2, 1);
    ui->btnChangeSections = button(ui->gbSections, "btnChangeSections", tr("Change Sections ..."),
        tr("Change the maximum width and drop for each section."));
    sectionsLayout->addWidget(ui->btnChangeSections, 3, 0, 1, 2);
    panelLayout->addWidget(ui->gbSections);
    panelLayout->addStretch();
    pricesBody->addWidget(ui->pricingPanel);
    pricesLayout->addLayout(pricesBody, 1);
    ui->tabWidget_top->addTab(pricesTab, tr("Prices"));

    // --- Ranges tab ---
    auto *rangesTab = named(new QWidget, "tabRanges");
    auto *rangesLayout = new QVBoxLayout(rangesTab);
    auto *rangesRow = new QHBoxLayout;
    auto *rangesLabel = new QLabel(tr("Ranges:"), rangesTab);
    ui->cbSupplier = named(new QComboBox(rangesTab), "cbSupplier");
    ui->cbSupplier->setMinimumWidth(200);
    ui->cbSupplier->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    rangesLabel->setBuddy(ui->cbSupplier);
    ui->btnAddSupplier = button(rangesTab, "btnAddSupplier", tr("Add ranges"), tr("Add a new set of ranges"));
    ui->btnRemoveSupplier
        = button(rangesTab, "btnRemoveSupplier", tr("Remove ranges"), tr("Remove this set of ranges"));
    ui->btnEditSupplier = button(rangesTab, "btnEditSupplier", tr("Edit ranges name"), tr("Rename this set of ranges"));
    ui->excludeRanges_chk = named(new QCheckBox(tr("Exclude Ranges"), rangesTab), "excludeRanges_chk");
    rangesRow->addWidget(rangesLabel);
    rangesRow->addWidget(ui->cbSupplier);
    rangesRow->addWidget(ui->btnAddSupplier);
    rangesRow->addWidget(ui->btnRemoveSupplier);
    rangesRow->addWidget(ui->btnEditSupplier);
    rangesRow->addWidget(ui->excludeRanges_chk);
    rangesRow->addStretch();
    rangesLayout->addLayout(rangesRow);
    ui->tblSupplier = named(new ProductTableView(rangesTab), "tblSupplier");
    rangesLayout->addWidget(ui->tblSupplier, 1);
    auto *rangeButtons = new QHBoxLayout;
    ui->btnAddRow = button(rangesTab, "btnAddRow", tr("Insert row"));
    ui->btnAppendSupplierRow = button(rangesTab, "btnAppendSupplierRow", tr("Add row"));
    ui->btnDuplicate = button(rangesTab, "btnDuplicate", tr("Duplicate"));
    ui->btnDeleteRow = button(rangesTab, "btnDeleteRow", tr("Delete row"));
    for (QPushButton *b : { ui->btnAddRow, ui->btnAppendSupplierRow, ui->btnDuplicate, ui->btnDeleteRow })
        rangeButtons->addWidget(b);
    rangeButtons->addStretch();
    rangesLayout->addLayout(rangeButtons);
    rangesLayout->addWidget(new QLabel(tr("Notes:"), rangesTab));
    ui->rangeInstructions_te = named(new QPlainTextEdit(rangesTab), "rangeInstructions_te");
    ui->rangeInstructions_te->setPlaceholderText(tr("Instructions or notes that will show in Ulvo Mobile."));
    ui->rangeInstructions_te->setMaximumHeight(70);
    rangesLayout->addWidget(ui->rangeInstructions_te);
    ui->tabWidget_top->addTab(rangesTab, tr("Ranges"));

    // --- Extras tab ---
    auto *extrasTab = named(new QWidget, "tabExtras");
    auto *extrasLayout = new QVBoxLayout(extrasTab);
    auto *optionsRow = new QHBoxLayout;
    ui->rbProductOptions = named(new QRadioButton(tr("Same for all Ranges"), extrasTab), "rbProductOptions");
    ui->rbRangeOptions = named(new QRadioButton(tr("Different for each Range"), extrasTab), "rbRangeOptions");
    ui->cbRange_ex = named(new QComboBox(extrasTab), "cbRange_ex");
    optionsRow->addWidget(ui->rbProductOptions);
    optionsRow->addWidget(ui->rbRangeOptions);
    optionsRow->addWidget(ui->cbRange_ex);
    optionsRow->addStretch();
    extrasLayout->addLayout(optionsRow);
    ui->tabWidget_Extras = named(new QTabWidget(extrasTab), "tabWidget_Extras");
    extrasLayout->addWidget(ui->tabWidget_Extras, 1);

    auto *groupsTab = named(new QWidget, "tabExtrasGroups");
    auto *groupsLayout = new QVBoxLayout(groupsTab);
    auto *groupRow = new QHBoxLayout;
    auto *groupLabel = new QLabel(tr("Extras group:"), groupsTab);
    ui->cbExtras = named(new QComboBox(groupsTab), "cbExtras");
    ui->cbExtras->setMinimumWidth(200);
    ui->cbExtras->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    groupLabel->setBuddy(ui->cbExtras);
    ui->btnAddExtras = button(groupsTab, "btnAddExtras", tr("Add group"), tr("Add a new extras group"));
    ui->btnRemoveExtras = button(groupsTab, "btnRemoveExtras", tr("Remove group"), tr("Remove this extras group"));
    ui->btnEditExtras = button(groupsTab, "btnEditExtras", tr("Edit group name"), tr("Rename this extras group"));
    ui->excludeExtrasGroup_chk = named(new QCheckBox(tr("Exclude Group"), groupsTab), "excludeExtrasGroup_chk");
    groupRow->addWidget(groupLabel);
    groupRow->addWidget(ui->cbExtras);
    groupRow->addWidget(ui->btnAddExtras);
    groupRow->addWidget(ui->btnRemoveExtras);
    groupRow->addWidget(ui->btnEditExtras);
    groupRow->addWidget(ui->excludeExtrasGroup_chk);
    groupRow->addStretch();
    groupsLayout->addLayout(groupRow);

    auto *groupBody = new QHBoxLayout;
    auto *groupTableColumn = new QVBoxLayout;
    ui->tblExtras = named(new ExtrasTableView(groupsTab), "tblExtras");
    groupTableColumn->addWidget(ui->tblExtras, 1);
    auto *extrasButtons = new QHBoxLayout;
    ui->btnAddExtrasRow = button(groupsTab, "btnAddExtrasRow", tr("Insert row"));
    ui->btnAppendExtrasRow = button(groupsTab, "btnAppendExtrasRow", tr("Add row"));
    ui->btnDuplicateExtras = button(groupsTab, "btnDuplicateExtras", tr("Duplicate"));
    ui->btnDeleteExtrasRow = button(groupsTab, "btnDeleteExtrasRow", tr("Delete row"));
    for (QPushButton *b :
        { ui->btnAddExtrasRow, ui->btnAppendExtrasRow, ui->btnDuplicateExtras, ui->btnDeleteExtrasRow })
        extrasButtons->addWidget(b);
    extrasButtons->addStretch();
    ui->requiredOption_chk = named(new QCheckBox(tr("Required"), groupsTab), "requiredOption_chk");
    ui->multipleOption_chk = named(new QCheckBox(tr("Allow Multiple"), groupsTab), "multipleOption_chk");
    extrasButtons->addWidget(ui->requiredOption_chk);
    extrasButtons->addWidget(ui->multipleOption_chk);
    groupTableColumn->addLayout(extrasButtons);
    auto *instructionRow = new QHBoxLayout;
    instructionRow->addWidget(new QLabel(tr("Instructions:"), groupsTab));
    ui->optionInstruction_le = named(new QLineEdit(groupsTab), "optionInstruction_le");
    ui->optionInstruction_le->setPlaceholderText(tr("Instructions for this group that will show in Ulvo Mobile."));
    instructionRow->addWidget(ui->optionInstruction_le, 1);
    groupTableColumn->addLayout(instructionRow);
    groupBody->addLayout(groupTableColumn, 1);

    auto *extrasPanel = named(new QGroupBox(tr("Extras prices"), groupsTab), "gbExtrasPricing");
    extrasPanel->setFixedWidth(250);
    auto *extrasPanelLayout = new QVBoxLayout(extrasPanel);
    ui->extrasPrice_lbl = named(new QLabel(extrasPanel), "extrasPrice_lbl");
    ui->extrasPrice_lbl->setWordWrap(true);
    extrasPanelLayout->addWidget(ui->extrasPrice_lbl);
    ui->cbTradeRetail_Ex = named(new QComboBox(extrasPanel), "cbTradeRetail_Ex");
    ui->cbTradeRetail_Ex->addItems({ tr("Retail Prices"), tr("Trade to Retail") });
    extrasPanelLayout->addWidget(ui->cbTradeRetail_Ex);
    ui->stackTradeRetail_Ex = named(new QStackedWidget(extrasPanel), "stackTradeRetail_Ex");
    auto *retailPageEx = named(new QWidget, "retailPage_Ex");
    auto *retailLayoutEx = new QGridLayout(retailPageEx);
    retailLayoutEx->setContentsMargins(0, 0, 0, 0);
    ui->sbAll_Ex = spinBox(retailPageEx, "sbAll_Ex", -200, 500, 2);
    retailLayoutEx->addWidget(new QLabel(tr("All Extras"), retailPageEx), 0, 0);
    retailLayoutEx->addWidget(ui->sbAll_Ex, 0, 1);
    retailLayoutEx->setRowStretch(1, 1);
    auto *tradePageEx = named(new QWidget, "tradePage_Ex");
    auto *tradeLayoutEx = new QGridLayout(tradePageEx);
    tradeLayoutEx->setContentsMargins(0, 0, 0, 0);
    ui->sbMarkup_Ex = spinBox(tradePageEx, "sbMarkup_Ex", 0, 10000, 2);
    ui->sbDiscount_Ex = spinBox(tradePageEx, "sbDiscount_Ex", 0, 100, 2);
    ui->chkVAT_Ex = named(new QCheckBox(tr("+VAT"), tradePageEx), "chkVAT_Ex");
    tradeLayoutEx->addWidget(new QLabel(tr("Trade Discount"), tradePageEx), 0, 0);
    tradeLayoutEx->addWidget(ui->sbDiscount_Ex, 0, 1);
    tradeLayoutEx->addWidget(new QLabel(tr("Mark-up"), tradePageEx), 1, 0);
    tradeLayoutEx->addWidget(ui->sbMarkup_Ex, 1, 1);
    tradeLayoutEx->addWidget(ui->chkVAT_Ex, 2, 0, 1, 2);
    tradeLayoutEx->setRowStretch(3, 1);
    ui->stackTradeRetail_Ex->addWidget(retailPageEx);
    ui->stackTradeRetail_Ex->addWidget(tradePageEx);
    extrasPanelLayout->addWidget(ui->stackTradeRetail_Ex);
    extrasPanelLayout->addStretch();
    groupBody->addWidget(extrasPanel, 0, Qt::AlignTop);
    groupsLayout->addLayout(groupBody, 1);
    ui->tabWidget_Extras->addTab(groupsTab, tr("Extras Groups"));

    ui->extrasPriceTablesForm = named(new ExtrasPriceTablesForm(ui->tabWidget_Extras), "extrasPriceTablesForm");
    ui->tabWidget_Extras->addTab(ui->extrasPriceTablesForm, tr("Extras Price Tables"));
    ui->tabWidget_top->addTab(extrasTab, tr("Extras"));

    // --- Measure tab ---
    ui->measure_form = named(new ProductMeasuresEtc(ui->tabWidget_top), "measure_form");
    ui->tabWidget_top->addTab(ui->measure_form, tr("Measure"));

    ui->mainToolBar = named(new QToolBar(tr("Tool bar"), this), "mainToolBar");
    ui->mainToolBar->setIconSize(QSize(24, 24));
    ui->mainToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    addToolBar(Qt::TopToolBarArea, ui->mainToolBar);
}

void MainWindow::setupActions()
{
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
    QAction *uploadV3 = action("actionUpload_V3_data_only", tr("Upload V3 data only"));
    QAction *uploadV2 = action("actionUpload_V2_data_only", tr("Upload V2 data only"));
    uploadV3->setCheckable(true);
    uploadV2->setCheckable(true);

    QAction *about = action("actionAbout", tr("&About"));
    QAction *portal = action("actionUlvo_Support_Portal", tr("Open Ulvo Support Portal"));
    QAction *website = action("actionOpen_website", tr("Open %1").arg(QStringLiteral("www.varnex.co.uk")));
    QAction *email = action("actionSend_email_to_Ulvo_Support", tr("Send an email to Ulvo Support"));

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

    m_undoAction = m_undoStack->createUndoAction(this, QString());
    m_undoAction->setObjectName(QStringLiteral("actionUndo"));
    m_undoAction->setIcon(QIcon(QStringLiteral(":/images/undo.png")));
    m_undoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    m_redoAction = m_undoStack->createRedoAction(this, QString());
    m_redoAction->setObjectName(QStringLiteral("actionRedo"));
    m_redoAction->setIcon(QIcon(QStringLiteral(":/images/redo.png")));
    m_redoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));

    QMenu *edit = menuBar()->addMenu(tr("&Edit"));
    edit->setObjectName(QStringLiteral("menuEdit"));
    edit->addAction(copy);
    edit->addAction(paste);
    edit->addSeparator();
    edit->addAction(m_undoAction);
    edit->addAction(m_redoAction);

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

    QToolBar *bar = ui->mainToolBar;
    bar->addAction(save);
    bar->addAction(upload);
    bar->addSeparator();
    bar->addAction(m_undoAction);
    bar->addAction(m_redoAction);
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
