#include "mainwindow/mainwindow.h"
#include "mainwindow/mainwindow_form.h"

#include "app/interaction.h"
#include "app/utils.h"
#include "app/windowgeometry.h"
#include "app/workspace.h"
#include "dialogs/inputdialogs.h"
#include "mainwindow/productmeasuresetc.h"
#include "pricing/dlgaddpricetable.h"
#include "pricing/dlgsections.h"
#include "pricing/olderformat.h"
#include "pricing/pricingrule.h"
#include "storage/catalogue.h"
#include "storage/catalogueactions.h"
#include "storage/cataloguesettings.h"
#include "storage/csvfile.h"
#include "tables/doublespinbox.h"
#include "tables/extrasitemdelegate.h"
#include "tables/extraspricetablesform.h"
#include "tables/extrastablemodel.h"
#include "tables/griditemdelegate.h"
#include "tables/pricetablemodel.h"
#include "tables/producttablemodel.h"
#include "tables/supplieritemdelegate.h"
#include "tables/tableviews.h"
#include "tables/undocommands.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QUndoStack>
#include <QUrl>

namespace {
QString s_rangesHeaderWithPattern;
QString s_rangesHeader;
QString s_extrasHeader;

const QString supportEmail = QStringLiteral("support@varnex.co.uk");
const QString supportPortal = QStringLiteral("https://support.varnex.co.uk");
const QString webSite = QStringLiteral("https://www.varnex.co.uk");

bool accountFlag(const char *key)
{
    const QString value = Utils::Workspace::accountSettings().value(QLatin1String(key)).toString().toLower();
    return value == QLatin1String("true") || value == QLatin1String("yes") || value == QLatin1String("1");
}

// Blocks a widget's signals for the lifetime of the object.
struct Quiet
{
    explicit Quiet(std::initializer_list<QObject *> objects)
        : m_objects(objects)
    {
        for (QObject *o : m_objects)
            m_states << o->blockSignals(true);
    }
    ~Quiet()
    {
        for (int i = 0; i < m_objects.size(); ++i)
            m_objects.at(i)->blockSignals(m_states.at(i));
    }
    QList<QObject *> m_objects;
    QList<bool> m_states;
};
} // namespace

QString MainWindow::rangesHeaderWithPattern()
{
    return s_rangesHeaderWithPattern;
}
QString MainWindow::rangesHeader()
{
    return s_rangesHeader;
}
QString MainWindow::extrasHeader()
{
    return s_extrasHeader;
}

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    // The images are compiled into the GUI library; make sure they are registered.
    Q_INIT_RESOURCE(resources);
    setObjectName(QStringLiteral("MainWindow"));
    setWindowIcon(QIcon(QStringLiteral(":/images/ulvo.png")));

    m_undoStack = new QUndoStack(this);
    if (!Utils::Workspace::account().isEmpty())
        checkForV2Data();

    m_autoSaveTimer = new QTimer(this);
    m_autoSaveTimer->setObjectName(QStringLiteral("autoSaveTimer"));
    m_cloudChangeTimer = new QTimer(this);
    m_cloudChangeTimer->setObjectName(QStringLiteral("cloudChangeTimer"));

    setupForm();
    setDefaultHeaders();
    m_loading = true;

    // The form's own size is the first-start default, so that a new user sees every panel.
    Utils::Window::restoreGeometry(this, QString(), QSize(1056, 739));
    loadVatRate();
    qInfo() << "Utils::dataFolder;" << Utils::Workspace::dataFolder();

    fillProducts();
    loadVatRate();

    setupActions();
    makeConnections();
    setupClipboard();
    setupExchange();

    m_rangeOptionsMode = false;
    ui->rbProductOptions->hide();
    ui->rbRangeOptions->hide();
    ui->cbRange_ex->hide();
    ui->btnShowSections->hide();
    ui->cbTradeRetail->hide();

    ui->excludeExtrasGroup_chk->setVisible(accountFlag("excludeextras_b"));
    ui->excludePriceBands_chk->hide();
    ui->excludeRanges_chk->setVisible(accountFlag("excluderanges_b"));

    auto *supplierDelegate = new SupplierItemDelegate(ui->tblSupplier, ui->tblSupplier);
    ui->tblSupplier->setItemDelegate(supplierDelegate);
    connect(supplierDelegate, &BaseDelegate::modelDataChanged, this, &MainWindow::onSupplierDataChanged);
    auto *extrasDelegate = new ExtrasItemDelegate(ui->tblExtras);
    m_extrasDelegate = extrasDelegate;
    ui->tblExtras->setItemDelegate(extrasDelegate);
    connect(extrasDelegate, &BaseDelegate::modelDataChanged, this, &MainWindow::onExtrasDataChanged);

    ui->gbSections->hide();
    ui->tabWidget_top->setCurrentIndex(0);
    ui->tabWidget_Extras->setCurrentIndex(0);
    ui->cbTradeRetail->setCurrentIndex(1);
    ui->cbTradeRetail_Ex->setCurrentIndex(1);
    ui->stackTradeRetail->setCurrentIndex(1);
    ui->stackTradeRetail_Ex->setCurrentIndex(1);

    onCbProductsChanged(ui->cbProducts->currentIndex() < 0 ? 0 : ui->cbProducts->currentIndex());
    m_loading = false;

    QSettings &settings = Utils::Workspace::appSettings();
    settings.setValue(QStringLiteral("V3Only"), true);
    settings.remove(QStringLiteral("V2Only"));
    ui->action("actionUpload_V2_data_only")->setChecked(settings.value(QStringLiteral("V2Only"), false).toBool());
    ui->action("actionUpload_V3_data_only")->setChecked(settings.value(QStringLiteral("V3Only"), false).toBool());

    updateWindowTitle();

    connect(m_autoSaveTimer, &QTimer::timeout, this, [this] { onActionSave(); });
    m_autoSaveTimer->start(20000);
}

MainWindow::~MainWindow()
{
    Utils::Window::saveMainWindowGeometry(this);
    delete ui;
}

void MainWindow::makeConnections()
{
    connect(ui->action("actionSave"), &QAction::triggered, this, &MainWindow::onActionSave);
    connect(ui->action("actionQuit"), &QAction::triggered, this, &MainWindow::onActionQuit);
    connect(ui->action("actionClear_Catalogue"), &QAction::triggered, this, &MainWindow::onClearCatalogue);
    connect(ui->action("action_Include_all"), &QAction::triggered, this, &MainWindow::onAction_Include_all);
    connect(ui->action("actionUlvo_Support_Portal"), &QAction::triggered, this, &MainWindow::openSupportPortal);
    connect(ui->action("actionOpen_website"), &QAction::triggered, this, &MainWindow::openWebSite);
    connect(ui->action("actionSend_email_to_Ulvo_Support"), &QAction::triggered, this, &MainWindow::emailSupport);

    connect(
        ui->cbTradeRetail, qOverload<int>(&QComboBox::currentIndexChanged), this, &MainWindow::cbTradeRetailChanged);
    for (DoubleSpinBox *box : { ui->sbDiscount, ui->sbMarkup, ui->sbAllBands })
        connect(box, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &MainWindow::onSpinboxAllChanged);
    connect(ui->chkVAT, &QCheckBox::clicked, this, &MainWindow::onSpinboxAllChanged);
    for (DoubleSpinBox *box : { ui->sbCurrentBand, ui->sbSection1, ui->sbSection2, ui->sbSection3 })
        connect(box, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &MainWindow::onSpinboxPriceChanged);
    // Every pricing box is undoable, the band panel's mark-up included, so that undo treats
    // all percentages alike.
    for (DoubleSpinBox *box : { ui->sbDiscount, ui->sbMarkup, ui->sbAllBands, ui->sbCurrentBand, ui->sbSection1,
             ui->sbSection2, ui->sbSection3, ui->sbDiscount_Ex, ui->sbMarkup_Ex, ui->sbAll_Ex })
        connect(box, &DoubleSpinBox::doubleValueChanged, this, &MainWindow::onSpinBoxValueChanged);
    connect(ui->btnShowSections, &QPushButton::clicked, this, &MainWindow::onBtnShowSectionsClicked);
    connect(ui->btnChangeSections, &QPushButton::clicked, this, &MainWindow::onChangeSectionsClicked);

    connect(ui->cbProducts, qOverload<int>(&QComboBox::currentIndexChanged), this, &MainWindow::onCbProductsChanged);
    connect(ui->cbSupplier, qOverload<int>(&QComboBox::currentIndexChanged), this, &MainWindow::onCbSupplierChanged);
    connect(ui->cbExtras, qOverload<int>(&QComboBox::currentIndexChanged), this, &MainWindow::onCbExtrastChanged);
    connect(ui->cbRange_ex, qOverload<int>(&QComboBox::currentIndexChanged), this, &MainWindow::onCbRange_exChanged);
    connect(ui->cbPriceTable, &QComboBox::currentTextChanged, this, &MainWindow::on_cbPriceTable_currentIndexChanged);
    connect(ui->extrasPriceTablesForm, &ExtrasPriceTablesForm::changedExtrasPriceTables, this,
        &MainWindow::onChangedExtrasPriceTables);
    connect(ui->rbProductOptions, &QRadioButton::toggled, this, &MainWindow::on_rbProductOptions_clicked);
    connect(
        ui->rangeInstructions_te, &QPlainTextEdit::textChanged, this, &MainWindow::on_rangeInstructions_te_textChanged);
    connect(ui->tblSupplier, &ProductTableView::rowSelected, this, &MainWindow::onTblProductRowSelected);
    connect(ui->tblExtras, &ExtrasTableView::rowSelected, this, &MainWindow::onTblExtrasRowSelected);

    connect(ui->addProduct, &QPushButton::clicked, this, &MainWindow::onAddProduct);
    connect(ui->removeProduct, &QPushButton::clicked, this, &MainWindow::onRemoveProduct);
    connect(ui->btnEditProduct, &QPushButton::clicked, this, &MainWindow::onEditProductClicked);
    connect(ui->btnAddPriceTable, &QPushButton::clicked, this, &MainWindow::on_btnAddPriceTable_clicked);
    connect(ui->btnRemovePriceTable, &QPushButton::clicked, this, &MainWindow::on_btnRemovePriceTable_clicked);
    connect(ui->btnEditPriceTable, &QPushButton::clicked, this, &MainWindow::on_btnEditPriceTable_clicked);
    connect(ui->showOriginal_chk, &QCheckBox::toggled, this, &MainWindow::on_showOriginal_chk_toggled);
    connect(ui->btnAddSupplier, &QPushButton::clicked, this, &MainWindow::onAddSupplierClicked);
    connect(ui->btnRemoveSupplier, &QPushButton::clicked, this, &MainWindow::onRemoveSupplierClicked);
    connect(ui->btnEditSupplier, &QPushButton::clicked, this, &MainWindow::onEditSupplierClicked);
    connect(ui->btnAddRow, &QPushButton::clicked, this, &MainWindow::onBtnAddRowClicked);
    connect(ui->btnAppendSupplierRow, &QPushButton::clicked, this, &MainWindow::onBtnAppendSupplierRowClicked);
    connect(ui->btnDuplicate, &QPushButton::clicked, this, &MainWindow::onBtnDuplicateClicked);
    connect(ui->btnDeleteRow, &QPushButton::clicked, this, &MainWindow::onBtnDeleteRowClicked);
    connect(ui->btnAddExtras, &QPushButton::clicked, this, &MainWindow::onAddExtraClicked);
    connect(ui->btnRemoveExtras, &QPushButton::clicked, this, &MainWindow::onRemoveExtraClicked);
    connect(ui->btnEditExtras, &QPushButton::clicked, this, &MainWindow::onEditExtraClicked);
    connect(ui->btnAddExtrasRow, &QPushButton::clicked, this, &MainWindow::onBtnAddExtrasRowClicked);
    connect(ui->btnAppendExtrasRow, &QPushButton::clicked, this, &MainWindow::onBtnAppendExtrasRowClicked);
    connect(ui->btnDuplicateExtras, &QPushButton::clicked, this, &MainWindow::onBtnDuplicateExtrasClicked);
    connect(ui->btnDeleteExtrasRow, &QPushButton::clicked, this, &MainWindow::onBtnDeleteExtrasRowClicked);
    connect(ui->cbTradeRetail_Ex, qOverload<int>(&QComboBox::currentIndexChanged), this,
        &MainWindow::cbTradeRetailChanged_Ex);
    for (DoubleSpinBox *box : { ui->sbAll_Ex, ui->sbMarkup_Ex, ui->sbDiscount_Ex })
        connect(box, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &MainWindow::onSpinboxPriceChanged_Ex);
    connect(ui->chkVAT_Ex, &QCheckBox::clicked, this, &MainWindow::onSpinboxPriceChanged_Ex);
    connect(ui->excludeProduct_chk, &QCheckBox::clicked, this, &MainWindow::onExcludeChanged);
    connect(ui->excludePriceBands_chk, &QCheckBox::clicked, this, &MainWindow::onExcludeChanged);
    connect(ui->excludeRanges_chk, &QCheckBox::clicked, this, &MainWindow::onExcludeChanged);
    connect(ui->excludeExtrasGroup_chk, &QCheckBox::clicked, this, &MainWindow::onExcludeExtrasChanged);
    connect(ui->requiredOption_chk, &QCheckBox::stateChanged, this, &MainWindow::on_requiredOption_chk_stateChanged);
    connect(ui->multipleOption_chk, &QCheckBox::stateChanged, this, &MainWindow::on_multipleOption_chk_stateChanged);
    connect(ui->optionInstruction_le, &QLineEdit::textEdited, this, &MainWindow::on_optionInstruction_le_textEdited);
    connect(ui->tabWidget_top, &QTabWidget::currentChanged, this, &MainWindow::on_tabWidget_top_currentChanged);
    connect(ui->tabWidget_Extras, &QTabWidget::currentChanged, this, &MainWindow::on_tabWidget_Extras_currentChanged);

    // An undone or redone cell edit changes a table like the edit itself did: mark it and, for
    // prices, write it at once.
    connect(m_undoStack, &QUndoStack::indexChanged, this, [this](int index) {
        // Undo lowers the index (the undone command sits at the new index); push and redo raise it.
        const QUndoCommand *command = m_undoStack->command(index < m_undoIndex ? index : index - 1);
        m_undoIndex = index;
        if (!command)
            return;
        if (dynamic_cast<const ProductPasteCommand *>(command) || dynamic_cast<const ExtrasPasteCommand *>(command))
            sizeColumns();
        if (dynamic_cast<const ChangeCommand *>(command)) {
            markDirty(Prices);
            savePrices();
        } else if (dynamic_cast<const SupplierChangeCommand *>(command)
            || dynamic_cast<const ProductPasteCommand *>(command)) {
            markDirty(Ranges);
        } else if (dynamic_cast<const ExtraChangeCommand *>(command)
            || dynamic_cast<const ExtrasPasteCommand *>(command)) {
            markDirty(Extras);
        }
    });
}

// --- Account, title and headings ---

void MainWindow::checkForV2Data()
{
    const Catalogue::V3Scan scan = Catalogue::scanV3Settings(Utils::Workspace::dataFolder());
    if (scan.mask <= 0)
        return;
    qDebug() << "Converting V2 to V3 data. convertMask= " << scan.mask;
    const QList<OlderFormat::Failure> failures = OlderFormat::convert(Catalogue::current()).failures();
    for (const OlderFormat::Failure &failure : failures) {
        if (failure.reason == OlderFormat::Failure::WriteFailed)
            Interaction::critical(
                nullptr, tr("Error"), Utils::Fs::writeFailedText(failure.path, failure.errorText, failure.errorCode));
    }
}

void MainWindow::loadVatRate()
{
    Pricing::loadVatRate(Utils::Workspace::cfgFolder());
    if (ui) {
        ui->chkVAT->setText(Pricing::vatCheckBoxText(Pricing::vatRate()));
        ui->chkVAT_Ex->setText(Pricing::vatCheckBoxText(Pricing::vatRate()));
    }
}

void MainWindow::updateWindowTitle()
{
    QString accountName = Utils::Workspace::appSettings().value(QStringLiteral("accountName")).toString();
    if (accountName == QLatin1String("UlvoData"))
        accountName.clear();
    setWindowTitle(QStringLiteral("%1 V3 - %2 (%3)")
                       .arg(QCoreApplication::applicationName(), accountName, Utils::Workspace::account()));
}

void MainWindow::setDefaultHeaders()
{
    const bool edi = CatalogueOptions::ediEnabled(Utils::Workspace::cfgFolder());
    s_rangesHeaderWithPattern = Catalogue::rangeHeader(edi, true);
    s_rangesHeader = Catalogue::rangeHeader(edi, false);
    s_extrasHeader = Catalogue::extrasGroupHeader(edi);
}

void MainWindow::onAccountChanged()
{
    checkForV2Data();
    fillProducts();
    loadVatRate();
    updateWindowTitle();
    setDefaultHeaders();
}

void MainWindow::reload()
{
    const int index = ui->cbProducts->currentIndex();
    {
        Quiet quiet({ ui->cbProducts });
        fillProducts();
    }
    m_dirty = None;
    QCoreApplication::processEvents();
    const int target = qBound(0, index, qMax(0, ui->cbProducts->count() - 1));
    onCbProductsChanged(target);
    Quiet quiet({ ui->cbProducts });
    ui->cbProducts->setCurrentIndex(target);
}

void MainWindow::fillProducts()
{
    Quiet quiet({ ui->cbProducts });
    ui->cbProducts->clear();
    ui->cbProducts->addItems(Catalogue::current().products());
}

// --- Saving ---

void MainWindow::error(const QString &text)
{
    Interaction::critical(this, tr("Error"), text);
}

void MainWindow::writeTableFile(const QString &path, ProductTableModel *model, int flag)
{
    QString reason;
    int code = 0;
    if (!model->saveFile(path, &reason, &code)) {
        // The table stays marked unsaved, so the next save tries again and closing warns.
        error(Utils::Fs::writeFailedText(path, reason, code));
        return;
    }
    m_dirty &= ~flag;
}

void MainWindow::savePrices()
{
    if (!(m_dirty & Prices))
        return;
    const QString band = currentBand();
    const Catalogue catalogue = Catalogue::current();
    bool saved = true;
    if (!band.isEmpty() && m_priceModel && !m_currentProduct.isEmpty()) {
        const QString file = catalogue.bandFile(m_currentProduct, band);
        QString reason;
        int code = 0;
        if (!m_priceModel->saveFile(file, &reason, &code)) {
            error(Utils::Fs::writeFailedText(file, reason, code));
            saved = false;
        }
    }
    const QStringList deletes = m_pendingPriceTableDeletes;
    m_pendingPriceTableDeletes.clear();
    for (const QString &name : deletes) {
        const QString file = catalogue.bandFile(m_currentProduct, name);
        QFile f(file);
        if (f.exists() && !f.remove()) {
            Interaction::warning(this, tr("Error"), tr("Failed to delete file: ") + file);
            m_pendingPriceTableDeletes << name;
        }
    }
    if (saved)
        m_dirty &= ~Prices;
}

void MainWindow::saveRanges()
{
    if (m_loading || !(m_dirty & Ranges))
        return;
    if (m_currentProduct.isEmpty() || m_currentRanges.isEmpty() || !m_rangesModel) {
        m_dirty &= ~Ranges;
        return;
    }
    const Catalogue catalogue = Catalogue::current();
    writeTableFile(catalogue.rangeFile(m_currentProduct, m_currentRanges), m_rangesModel, Ranges);
    ProductIni notes(catalogue.productIniFile(m_currentProduct));
    notes.setNotes(m_currentRanges, ui->rangeInstructions_te->toPlainText());
    QString reason;
    if (!notes.sync(&reason)) {
        error(Utils::Fs::writeFailedText(notes.fileName(), reason, 0));
        m_dirty |= Ranges;
    }
}

void MainWindow::saveExtras()
{
    ui->extrasPriceTablesForm->savePriceTable();
    if (!(m_dirty & Extras))
        return;
    if (m_currentProduct.isEmpty() || m_currentExtrasGroup.isEmpty() || !m_extrasModel) {
        m_dirty &= ~Extras;
        return;
    }
    writeTableFile(extrasFolder() + m_currentExtrasGroup + QStringLiteral(".csv"), m_extrasModel, Extras);
    writeGroupInfo();
}

void MainWindow::saveAll()
{
    savePrices();
    saveRanges();
    saveExtras();
}

void MainWindow::saveIfDirty()
{
    if (m_dirty != None)
        saveAll();
    else
        ui->extrasPriceTablesForm->savePriceTable();
}

void MainWindow::onActionSave(bool)
{
    saveAll();
    m_autoSaveTimer->setInterval(5000);
}

void MainWindow::onActionQuit(bool)
{
    close();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_dirty != None)
        saveAll();
    if (m_dirty != None) {
        // Something could not be written (the user has been told why): closing now would lose it.
        const auto answer = Interaction::question(this, tr("Ulvo"),
            tr("Some of your changes could not be saved.\nClose and lose them?"), Interaction::Yes | Interaction::No,
            Interaction::No);
        if (answer != Interaction::Yes) {
            event->ignore();
            return;
        }
    }
    m_autoSaveTimer->stop();
    event->accept();
}

void MainWindow::on_tabWidget_top_currentChanged(int index)
{
    onActionSave();
    // The measure types have nothing to copy.
    if (QAction *copy = ui->action("actionCopy"))
        copy->setEnabled(index != 3);
}

void MainWindow::on_tabWidget_Extras_currentChanged(int)
{
    onActionSave();
}

// --- Products ---

void MainWindow::onCbProductsChanged(int index)
{
    saveIfDirty();
    m_currentProduct = ui->cbProducts->itemText(index);
    onChangedPriceTables();
    fillRangeSets();
    fillExtrasGroups();
    readProductExclusions();
    ui->extrasPriceTablesForm->setProduct(m_currentProduct);
    if (m_extrasDelegate)
        m_extrasDelegate->setPriceTablesFolder(
            m_currentProduct.isEmpty() ? QString() : Catalogue::current().extrasPricesFolder(m_currentProduct));
    ui->measure_form->load(m_currentProduct.isEmpty() ? QString() : Catalogue::current().productPath(m_currentProduct));
    const bool hasProduct = !m_currentProduct.isEmpty();
    for (QWidget *w : { static_cast<QWidget *>(ui->removeProduct), static_cast<QWidget *>(ui->btnEditProduct),
             static_cast<QWidget *>(ui->excludeProduct_chk) })
        w->setEnabled(hasProduct);
}

bool MainWindow::checkName(const QString &name)
{
    QString reason;
    if (Catalogue::isValidName(name, &reason))
        return true;
    error(tr("The name \"%1\" cannot be used: %2").arg(name, reason));
    return false;
}

bool MainWindow::askName(const QString &title, const QString &label, QString *name)
{
    GetInputStringDialog dialog(this, title, label, *name);
    if (Interaction::exec(&dialog) != QDialog::Accepted)
        return false;
    *name = dialog.text().simplified();
    return !name->isEmpty() && checkName(*name);
}

void MainWindow::onAddProduct()
{
    saveIfDirty();
    DlgNewProduct dialog(this);
    if (Interaction::exec(&dialog) != QDialog::Accepted)
        return;
    const QString name = dialog.name();
    if (name.isEmpty() || !checkName(name))
        return;
    CatalogueActions actions(Catalogue::current());
    QString reason;
    switch (actions.createProduct(name, &reason)) {
    case CatalogueActions::CreateResult::Exists:
        error(tr("Product name: '%1' already exists. Please enter another name.").arg(name));
        return;
    case CatalogueActions::CreateResult::Failed:
        qWarning() << "Failed to create product" << name << reason;
        error(tr("Failed to create new product folder."));
        return;
    case CatalogueActions::CreateResult::Created:
        break;
    }
    fillProducts();
    ui->rangeInstructions_te->blockSignals(true);
    ui->rangeInstructions_te->clear();
    ui->rangeInstructions_te->blockSignals(false);
    ui->optionInstruction_le->clear();
    ui->extrasPrice_lbl->clear();
    ui->cbProducts->setCurrentIndex(ui->cbProducts->findText(name));
    onCbProductsChanged(ui->cbProducts->currentIndex());
    Interaction::information(this, tr("New Product"),
        tr("Product %1 created\n\nYou must now add the prices, ranges and options/extras for "
           "this product")
            .arg(name));
}

void MainWindow::onEditProductClicked()
{
    if (m_currentProduct.isEmpty())
        return;
    saveIfDirty();
    QString name = m_currentProduct;
    if (!askName(tr("Rename Product"), tr("Edit the Product name"), &name) || name == m_currentProduct)
        return;
    QString reason;
    if (!CatalogueActions(Catalogue::current()).renameProduct(m_currentProduct, name, &reason)) {
        qWarning() << "Failed to rename product" << m_currentProduct << reason;
        error(tr("Failed to rename product"));
        return;
    }
    fillProducts();
    ui->cbProducts->setCurrentIndex(ui->cbProducts->findText(name));
    onCbProductsChanged(ui->cbProducts->currentIndex());
}

void MainWindow::onRemoveProduct()
{
    if (m_currentProduct.isEmpty())
        return;
    if (Interaction::question(this, tr("Confirm"), tr("Do you want to remove the product: %1?").arg(m_currentProduct),
            Interaction::Yes | Interaction::No)
        != Interaction::Yes)
        return;
    const int oldIndex = ui->cbProducts->currentIndex();
    // The forms let go of the product's files before its folder goes.
    ui->extrasPriceTablesForm->setProduct(QString());
    QString reason;
    if (!CatalogueActions(Catalogue::current()).removeProduct(m_currentProduct, &reason)) {
        error(tr("Failed to remove product: ") + reason);
        return;
    }
    m_dirty = None;
    m_currentProduct.clear();
    fillProducts();
    const int target = oldIndex == 0 ? 0 : qMin(oldIndex, ui->cbProducts->count() - 1);
    ui->cbProducts->setCurrentIndex(target);
    onCbProductsChanged(ui->cbProducts->currentIndex());
}

void MainWindow::readProductExclusions()
{
    const bool hasProduct = !m_currentProduct.isEmpty();
    PriceSettings settings(Catalogue::current().priceSettingsFile(m_currentProduct));
    const bool excluded = hasProduct && settings.excludeProduct();
    Quiet quiet({ ui->excludeProduct_chk, ui->excludePriceBands_chk, ui->excludeRanges_chk });
    ui->excludeProduct_chk->setChecked(excluded);
    ui->excludePriceBands_chk->setChecked(hasProduct && settings.excludePriceBands());
    ui->excludeRanges_chk->setChecked(
        hasProduct && !m_currentRanges.isEmpty() && settings.rangeSetExcluded(m_currentRanges));
    ui->excludePriceBands_chk->setEnabled(!excluded);
    ui->excludeRanges_chk->setEnabled(!excluded);
    ui->excludeExtrasGroup_chk->setEnabled(!excluded);
    ui->pricingPanel->setEnabled(!excluded);
}

void MainWindow::onExcludeChanged()
{
    if (m_currentProduct.isEmpty())
        return;
    PriceSettings settings(Catalogue::current().priceSettingsFile(m_currentProduct));
    settings.setExcludeProduct(ui->excludeProduct_chk->isChecked());
    settings.setExcludePriceBands(ui->excludePriceBands_chk->isChecked());
    if (!m_currentRanges.isEmpty())
        settings.setRangeSetExcluded(m_currentRanges, ui->excludeRanges_chk->isChecked());
    QString reason;
    if (!settings.sync(&reason))
        error(Utils::Fs::writeFailedText(settings.fileName(), reason, 0));
    const bool excluded = ui->excludeProduct_chk->isChecked();
    ui->excludePriceBands_chk->setEnabled(!excluded);
    ui->excludeRanges_chk->setEnabled(!excluded);
    ui->excludeExtrasGroup_chk->setEnabled(!excluded);
    ui->pricingPanel->setEnabled(!excluded);
}

void MainWindow::onExcludeExtrasChanged()
{
    if (m_currentProduct.isEmpty() || m_currentExtrasGroup.isEmpty())
        return;
    ExtrasPriceSettings settings(Catalogue::current().extrasPriceSettingsFile(m_currentProduct));
    settings.setGroupExcluded(m_currentExtrasGroup, ui->excludeExtrasGroup_chk->isChecked());
    QString reason;
    if (!settings.sync(&reason))
        error(Utils::Fs::writeFailedText(settings.fileName(), reason, 0));
}

void MainWindow::onAction_Include_all(bool)
{
    if (Interaction::question(this, tr("Ulvo"),
            tr("This uncheck all \"Exclude Product\" checkboxes.\n(All Products will be include in "
               "the next upload)\n\nDo you want to continue?"),
            Interaction::Yes | Interaction::No)
        != Interaction::Yes)
        return;
    Catalogue::current().includeAll();
    readProductExclusions();
    if (!m_currentExtrasGroup.isEmpty()) {
        Quiet quiet({ ui->excludeExtrasGroup_chk });
        ui->excludeExtrasGroup_chk->setChecked(false);
    }
}

void MainWindow::onClearCatalogue()
{
    if (Interaction::question(this, tr("Ulvo"), tr("Do you want to make a backup before clearing your catalogue?"),
            Interaction::Yes | Interaction::No)
        == Interaction::Yes) {
        saveIfDirty();
        // Without the backup the user asked for, nothing is cleared.
        if (!exportCatalogue())
            return;
    }
    if (Interaction::question(this, tr("Ulvo"), tr("Clear your catalogue?\nThis will delete all your catalogue data."),
            Interaction::Yes | Interaction::No)
        != Interaction::Yes)
        return;
    m_dirty = None;
    const QString folder = Catalogue::current().productFolder();
    if (!folder.isEmpty() && QFileInfo(folder).isDir() && !QDir(folder).removeRecursively())
        Interaction::warning(this, tr("Ulvo"),
            tr("Failed to successfuly clear your catalogue.\nFiles may be open in another program "
               "or permissions problem"));
    QDir().mkpath(folder);
    fillProducts();
    ui->cbProducts->setCurrentIndex(ui->cbProducts->count() > 0 ? 0 : -1);
    onCbProductsChanged(ui->cbProducts->currentIndex());
}

// --- Price tables ---

QString MainWindow::currentBand() const
{
    return ui->cbPriceTable->currentText();
}

void MainWindow::onChangedPriceTables()
{
    {
        Quiet quiet({ ui->cbPriceTable });
        ui->cbPriceTable->clear();
        if (!m_currentProduct.isEmpty())
            ui->cbPriceTable->addItems(Catalogue::current().bands(m_currentProduct));
    }
    m_undoStack->clear();
    const bool hasBand = ui->cbPriceTable->count() > 0;
    ui->btnRemovePriceTable->setEnabled(hasBand);
    ui->btnEditPriceTable->setEnabled(hasBand);
    showPriceTable(currentBand());
}

void MainWindow::on_cbPriceTable_currentIndexChanged(const QString &band)
{
    showPriceTable(band);
}

void MainWindow::showPriceTable(const QString &band)
{
    ui->lblCurrentBand->setText(tr("All in ") + band + QLatin1Char(':'));
    PriceTableModel *old = m_priceModel;
    m_priceModel = new PriceTableModel(this, m_currentProduct);
    QAbstractItemDelegate *oldDelegate = ui->priceTableView->itemDelegate();
    ui->priceTableView->setModel(m_priceModel);
    if (old)
        old->deleteLater();
    const QString context = m_currentProduct + QLatin1Char('/') + band;
    for (DoubleSpinBox *box :
        { ui->sbAllBands, ui->sbDiscount, ui->sbMarkup, ui->sbSection1, ui->sbSection2, ui->sbSection3 })
        box->setContextKey(m_currentProduct);
    ui->sbCurrentBand->setContextKey(context);
    if (band.isEmpty() || m_currentProduct.isEmpty()) {
        syncPriceControls();
        return;
    }
    m_priceModel->setRounding(CatalogueOptions::roundBands());
    const bool showBase = ui->showOriginal_chk->isChecked();
    if (!showBase) {
        m_priceModel->setTradeMode(ui->cbTradeRetail->currentIndex() == 1);
        m_priceModel->setAdjustments(ui->sbAllBands->value(), ui->sbDiscount->value(), ui->sbMarkup->value());
        m_priceModel->setBandChange(0);
        m_priceModel->setApplyVat(ui->chkVAT->isChecked());
    }
    const Catalogue catalogue = Catalogue::current();
    m_priceModel->loadFile(catalogue.bandFile(m_currentProduct, band));

    auto *delegate = new GridItemDelegate(ui->priceTableView);
    connect(delegate, &BaseDelegate::modelDataChanged, this, &MainWindow::onPriceDataChanged);
    ui->priceTableView->setItemDelegate(delegate);
    if (oldDelegate && oldDelegate->parent() == ui->priceTableView)
        oldDelegate->deleteLater();
    ui->priceTableView->horizontalHeader()->setDefaultSectionSize(m_priceModel->columnCount() < 4 ? 200 : 80);

    if (!showBase) {
        PriceSettings settings(catalogue.priceSettingsFile(m_currentProduct));
        m_priceModel->setPricing(settings.pricing(band));
        syncPriceControls();
    }
}

void MainWindow::syncPriceControls()
{
    if (!ui->priceTableView->model())
        ui->priceTableView->setModel(m_priceModel = new PriceTableModel(this));
    if (!m_priceModel)
        return;
    const bool wasLoading = m_loading;
    m_loading = true;
    {
        Quiet quiet({ ui->chkVAT, ui->sbAllBands, ui->sbCurrentBand, ui->sbMarkup, ui->sbDiscount });
        const PricingParameters &pricing = m_priceModel->pricing();
        ui->cbTradeRetail->setCurrentIndex(pricing.trade ? 1 : 0);
        ui->sbDiscount->setValueQuietly(pricing.discount);
        ui->sbMarkup->setValueQuietly(pricing.markup);
        ui->chkVAT->setChecked(pricing.applyVat);
        ui->sbAllBands->setValueQuietly(pricing.allBandsChange);
        ui->sbCurrentBand->setValueQuietly(pricing.bandChange);
    }
    m_loading = wasLoading;
}

void MainWindow::on_showOriginal_chk_toggled(bool checked)
{
    ui->pricingPanel->setVisible(!checked);
    showPriceTable(currentBand());
}

void MainWindow::cbTradeRetailChanged(int index)
{
    // The page always follows the choice, also while the controls are being filled.
    ui->stackTradeRetail->setCurrentIndex(index);
    if (m_loading || !m_priceModel)
        return;
    m_priceModel->setPricing({ index == 1, ui->chkVAT->isChecked(), ui->sbDiscount->value(), ui->sbMarkup->value(),
        ui->sbAllBands->value(), ui->sbCurrentBand->value() });
    savePriceSettings();
}

void MainWindow::onSpinboxAllChanged()
{
    if (m_loading || !m_priceModel)
        return;
    m_priceModel->setApplyVat(ui->chkVAT->isChecked());
    m_priceModel->setAdjustments(ui->sbAllBands->value(), ui->sbDiscount->value(), ui->sbMarkup->value());
    savePriceSettings();
}

void MainWindow::onSpinboxPriceChanged()
{
    if (m_loading || !m_priceModel)
        return;
    m_priceModel->setPricing({ ui->cbTradeRetail->currentIndex() == 1, ui->chkVAT->isChecked(), ui->sbDiscount->value(),
        ui->sbMarkup->value(), ui->sbAllBands->value(), ui->sbCurrentBand->value() });
    savePriceSettings();
}

void MainWindow::savePriceSettings()
{
    if (m_currentProduct.isEmpty())
        return;
    PriceSettings settings(Catalogue::current().priceSettingsFile(m_currentProduct));
    PricingParameters values;
    values.trade = ui->cbTradeRetail->currentIndex() == 1;
    values.allBandsChange = ui->sbAllBands->value();
    values.discount = ui->sbDiscount->value();
    values.markup = ui->sbMarkup->value();
    values.applyVat = ui->chkVAT->isChecked();
    values.bandChange = m_priceModel ? m_priceModel->pricing().bandChange : 0;
    settings.savePricing(values, currentBand());
    QString reason;
    if (!settings.sync(&reason))
        error(Utils::Fs::writeFailedText(settings.fileName(), reason, 0));
}

void MainWindow::onSpinBoxValueChanged(DoubleSpinBox *box, double oldValue, double newValue)
{
    if (m_loading)
        return;
    m_undoStack->push(new SpinBoxCommand(box, oldValue, newValue));
}

void MainWindow::onPriceDataChanged(int row, int column, const QVariant &oldValue, const QVariant &newValue)
{
    markDirty(Prices);
    m_undoStack->push(new ChangeCommand(ui->priceTableView, row, column, oldValue.toFloat(), newValue.toFloat()));
    savePrices();
}

void MainWindow::onBtnShowSectionsClicked(bool)
{
    const bool show = !ui->gbSections->isVisible();
    ui->gbSections->setVisible(show);
    ui->btnShowSections->setText(show ? tr("Hide Sections") : tr("Show Sections"));
}

void MainWindow::onChangeSectionsClicked(bool)
{
    if (m_currentProduct.isEmpty())
        return;
    DlgSections dialog(m_currentProduct, this);
    if (Interaction::exec(&dialog) == QDialog::Accepted && m_priceModel)
        emit m_priceModel->dataChanged(m_priceModel->index(0, 0),
            m_priceModel->index(m_priceModel->rowCount() - 1, m_priceModel->columnCount() - 1));
}

void MainWindow::on_btnAddPriceTable_clicked()
{
    if (m_currentProduct.isEmpty()) {
        error(tr("You must first add or import a product."));
        return;
    }
    DlgAddPriceTable dialog(m_currentProduct, this);
    if (Interaction::exec(&dialog) != QDialog::Accepted)
        return;
    onChangedPriceTables();
    const int index = ui->cbPriceTable->findText(dialog.name());
    if (index >= 0)
        ui->cbPriceTable->setCurrentIndex(index);
}

void MainWindow::on_btnRemovePriceTable_clicked()
{
    const QString band = currentBand();
    if (band.isEmpty() || m_currentProduct.isEmpty())
        return;
    if (Interaction::question(this, tr("Confirm"),
            QStringLiteral("%1\"%2\"?").arg(tr("Do you want to remove price table"), band),
            Interaction::Yes | Interaction::No)
        != Interaction::Yes)
        return;
    QString reason;
    if (!CatalogueActions(Catalogue::current()).removeBand(m_currentProduct, band, &reason)) {
        Interaction::warning(this, tr("Error"),
            QStringLiteral("%1%2\n%3")
                .arg(tr("Failed to delete file: "), Catalogue::current().bandFile(m_currentProduct, band), reason));
        // The file goes at the next save if it could not go now.
        m_pendingPriceTableDeletes << band;
    }
    markDirty(Prices);
    m_undoStack->clear();
    ui->cbPriceTable->removeItem(ui->cbPriceTable->currentIndex());
    const bool hasBand = ui->cbPriceTable->count() > 0;
    ui->btnRemovePriceTable->setEnabled(hasBand);
    ui->btnEditPriceTable->setEnabled(hasBand);
}

void MainWindow::on_btnEditPriceTable_clicked()
{
    const QString band = currentBand();
    if (band.isEmpty())
        return;
    saveIfDirty();
    QString name = band;
    if (!askName(tr("Rename Price Table"), tr("Edit the Price Table Name"), &name) || name == band)
        return;
    QString reason;
    if (!CatalogueActions(Catalogue::current()).renameBand(m_currentProduct, band, name, &reason)) {
        qWarning() << "Failed to rename price table" << band << reason;
        error(tr("Failed to rename price table"));
        return;
    }
    onChangedPriceTables();
    ui->cbPriceTable->setCurrentIndex(ui->cbPriceTable->findText(name));
    Interaction::information(this, tr("Price Rename"),
        tr("You must also rename all items using price ") + QLatin1Char('"') + band + QLatin1Char('"') + tr(" to ")
            + QLatin1Char('"') + name + QLatin1Char('"'));
}

// --- Range sets ---

void MainWindow::fillRangeSets(const QString &select)
{
    {
        Quiet quiet({ ui->cbSupplier });
        ui->cbSupplier->clear();
        if (!m_currentProduct.isEmpty())
            ui->cbSupplier->addItems(Catalogue::current().rangeSets(m_currentProduct));
        if (!select.isEmpty())
            ui->cbSupplier->setCurrentIndex(ui->cbSupplier->findText(select));
    }
    onCbSupplierChanged(ui->cbSupplier->currentIndex());
}

void MainWindow::sizeRangeColumns()
{
    QHeaderView *header = ui->tblSupplier->horizontalHeader();
    const int columns = ui->tblSupplier->model() ? ui->tblSupplier->model()->columnCount() : 0;
    for (int c = 0; c < columns; ++c) {
        if (c < 2)
            ui->tblSupplier->resizeColumnToContents(c);
        else
            header->resizeSection(c, c == 2 ? 100 : 150);
    }
}

void MainWindow::sizeColumns()
{
    if (m_priceModel)
        ui->priceTableView->horizontalHeader()->setDefaultSectionSize(m_priceModel->columnCount() < 4 ? 200 : 80);
    sizeRangeColumns();
    if (m_extrasModel && m_extrasModel->columnCount() > 0) {
        ui->tblExtras->resizeColumnToContents(0);
        ui->tblExtras->setColumnWidth(0, qMax(180, ui->tblExtras->columnWidth(0) + 12));
    }
}

void MainWindow::onCbSupplierChanged(int index)
{
    saveIfDirty();
    m_currentRanges = ui->cbSupplier->itemText(index);
    ProductTableModel *old = m_rangesModel;
    m_rangesModel = new ProductTableModel(this);
    if (!m_currentRanges.isEmpty())
        m_rangesModel->loadFile(Catalogue::current().rangeFile(m_currentProduct, m_currentRanges));
    ui->tblSupplier->setModel(m_rangesModel);
    if (old)
        old->deleteLater();
    sizeRangeColumns();
    // The row buttons wait for a selected row.
    for (QPushButton *b : { ui->btnAddRow, ui->btnDeleteRow, ui->btnDuplicate })
        b->setEnabled(false);
    const bool hasRanges = !m_currentRanges.isEmpty();
    for (QPushButton *b : { ui->btnAppendSupplierRow, ui->btnRemoveSupplier, ui->btnEditSupplier })
        b->setEnabled(hasRanges);

    const bool wasLoading = m_loading;
    m_loading = true;
    {
        Quiet quiet({ ui->excludeRanges_chk });
        PriceSettings settings(Catalogue::current().priceSettingsFile(m_currentProduct));
        ui->excludeRanges_chk->setChecked(hasRanges && settings.rangeSetExcluded(m_currentRanges));
    }
    ProductIni notes(Catalogue::current().productIniFile(m_currentProduct));
    ui->rangeInstructions_te->setPlainText(hasRanges ? notes.notes(m_currentRanges) : QString());
    ui->rangeInstructions_te->setEnabled(hasRanges);
    m_loading = wasLoading;
}

void MainWindow::on_rangeInstructions_te_textChanged()
{
    if (!m_loading)
        markDirty(Ranges);
}

void MainWindow::onAddSupplierClicked()
{
    if (m_currentProduct.isEmpty()) {
        error(tr("You must first import or add a product."));
        return;
    }
    QString name;
    if (!askName(tr("New range set"), tr("Enter the name for this set of ranges:"), &name))
        return;
    const Catalogue catalogue = Catalogue::current();
    if (!QFileInfo(catalogue.productPath(m_currentProduct)).isDir()) {
        error(tr("Cannot find product ") + m_currentProduct + tr("\nPlease try re-selecting the product"));
        return;
    }
    saveIfDirty();
    const QString header
        = CatalogueActions::hasPatternColumns(m_currentProduct) ? rangesHeaderWithPattern() : rangesHeader();
    QDir().mkpath(catalogue.rangesFolder(m_currentProduct));
    QString reason;
    if (!CatalogueActions(catalogue).createTable(catalogue.rangeFile(m_currentProduct, name), header, &reason)) {
        error(tr("Failed to  create new file.\nFile exist already or permission denied"));
        return;
    }
    fillRangeSets(name);
}

void MainWindow::onEditSupplierClicked()
{
    if (m_currentRanges.isEmpty())
        return;
    saveIfDirty();
    QString name = m_currentRanges;
    if (!askName(tr("Rename"), tr("Edit name"), &name) || name == m_currentRanges)
        return;
    QString reason;
    if (!CatalogueActions(Catalogue::current()).renameRangeSet(m_currentProduct, m_currentRanges, name, &reason)) {
        qWarning() << "Failed to rename" << m_currentRanges << reason;
        error(tr("Failed to rename") + QStringLiteral(" %1").arg(m_currentRanges) + tr(" to")
            + QStringLiteral(" %1").arg(name));
        return;
    }
    m_currentRanges.clear();
    fillRangeSets(name);
}

void MainWindow::onRemoveSupplierClicked()
{
    if (m_currentRanges.isEmpty())
        return;
    if (Interaction::question(this, tr("Confirm"), tr("Do you want to remove the %1 ranges?").arg(m_currentRanges),
            Interaction::Yes | Interaction::No)
        != Interaction::Yes)
        return;
    const Catalogue catalogue = Catalogue::current();
    QString reason;
    if (!CatalogueActions(catalogue).removeRangeSet(m_currentProduct, m_currentRanges, &reason)) {
        error(tr("Failed to delete file: %1\n").arg(catalogue.rangeFile(m_currentProduct, m_currentRanges)));
        return;
    }
    m_dirty &= ~Ranges;
    m_currentRanges.clear();
    m_undoStack->clear();
    fillRangeSets();
}

void MainWindow::onSupplierDataChanged(int row, int column, const QVariant &oldValue, const QVariant &newValue)
{
    markDirty(Ranges);
    m_undoStack->push(new SupplierChangeCommand(
        ui->tabWidget_top, ui->tblSupplier, row, column, oldValue.toString(), newValue.toString()));
}

int MainWindow::selectedRow(QAbstractItemView *view) const
{
    if (!view->selectionModel())
        return -1;
    const QModelIndexList rows = view->selectionModel()->selectedIndexes();
    int first = -1;
    for (const QModelIndex &index : rows)
        if (first < 0 || index.row() < first)
            first = index.row();
    return first;
}

void MainWindow::reattach(QAbstractItemView *view)
{
    QAbstractItemModel *model = view->model();
    view->setModel(nullptr);
    view->setModel(model);
}

void MainWindow::insertTableRow(QAbstractItemView *view, int flag, bool duplicate)
{
    auto *model = qobject_cast<CsvTableModel *>(view->model());
    if (!model)
        return;
    const int selected = selectedRow(view);
    if (duplicate && selected < 0) {
        error(flag == Ranges ? tr("Please select a row to duplicate") : tr("Please select a row to duplicate."));
        return;
    }
    const int row = qMax(0, selected);
    if (duplicate)
        model->duplicateRow(row);
    else
        model->insertRows(row, 1);
    reattach(view);
    view->setCurrentIndex(model->index(row + 1, 0));
    if (flag == Ranges)
        sizeRangeColumns();
    markDirty(flag);
}

void MainWindow::deleteTableRow(QAbstractItemView *view, int flag, bool ranges)
{
    auto *model = qobject_cast<CsvTableModel *>(view->model());
    if (!model)
        return;
    const int row = selectedRow(view);
    if (row < 0) {
        error(tr("Please select a row to delete."));
        return;
    }
    if (!model->removeRows(row, 1)) {
        error(ranges ? tr("Failed to delete row %1").arg(row) : tr("Failed to delete row"));
        return;
    }
    reattach(view);
    view->setCurrentIndex(model->index(qMin(row, model->rowCount() - 1), 0));
    markDirty(flag);
}

void MainWindow::onBtnAddRowClicked()
{
    insertTableRow(ui->tblSupplier, Ranges, false);
}
void MainWindow::onBtnDuplicateClicked()
{
    insertTableRow(ui->tblSupplier, Ranges, true);
}
void MainWindow::onBtnDeleteRowClicked()
{
    deleteTableRow(ui->tblSupplier, Ranges, true);
}

void MainWindow::onBtnAppendSupplierRowClicked()
{
    if (!m_rangesModel)
        return;
    m_rangesModel->appendRow();
    reattach(ui->tblSupplier);
    markDirty(Ranges);
}

void MainWindow::onTblProductRowSelected()
{
    for (QPushButton *b : { ui->btnAddRow, ui->btnDeleteRow, ui->btnDuplicate })
        b->setEnabled(true);
}

// --- Extras groups ---

QString MainWindow::extrasFolder() const
{
    return Catalogue::current().extrasFolder(m_currentProduct);
}

void MainWindow::fillExtrasGroups(const QString &select)
{
    {
        Quiet quiet({ ui->cbExtras });
        ui->cbExtras->clear();
        if (!m_currentProduct.isEmpty())
            ui->cbExtras->addItems(Catalogue::current().extrasGroups(m_currentProduct));
        if (!select.isEmpty())
            ui->cbExtras->setCurrentIndex(ui->cbExtras->findText(select));
    }
    onCbExtrastChanged(ui->cbExtras->currentIndex());
}

void MainWindow::onCbExtrastChanged(int index)
{
    saveIfDirty();
    m_currentExtrasGroup = ui->cbExtras->itemText(index);
    const bool hasGroup = !m_currentExtrasGroup.isEmpty();
    ExtrasTableModel *old = m_extrasModel;
    m_extrasModel = new ExtrasTableModel(this);
    m_extrasModel->setRounding(CatalogueOptions::roundExtras());
    const Catalogue catalogue = Catalogue::current();
    ExtrasPriceSettings settings(catalogue.extrasPriceSettingsFile(m_currentProduct));
    if (hasGroup) {
        m_extrasModel->loadFile(catalogue.extrasGroupFile(m_currentProduct, m_currentExtrasGroup));
        m_extrasModel->setPricing(settings.groupPricing(m_currentExtrasGroup));
    }
    ui->tblExtras->setModel(m_extrasModel);
    if (old)
        old->deleteLater();
    sizeColumns();
    for (QPushButton *b : { ui->btnAddExtrasRow, ui->btnDeleteExtrasRow, ui->btnDuplicateExtras })
        b->setEnabled(false);
    for (QWidget *w : { static_cast<QWidget *>(ui->btnAppendExtrasRow), static_cast<QWidget *>(ui->btnRemoveExtras),
             static_cast<QWidget *>(ui->btnEditExtras), static_cast<QWidget *>(ui->requiredOption_chk),
             static_cast<QWidget *>(ui->multipleOption_chk), static_cast<QWidget *>(ui->optionInstruction_le) })
        w->setEnabled(hasGroup);

    const bool wasLoading = m_loading;
    m_loading = true;
    {
        const CatalogueActions::GroupInfo info = hasGroup
            ? CatalogueActions(catalogue).groupInfo(m_currentProduct, m_currentExtrasGroup)
            : CatalogueActions::GroupInfo();
        Quiet quiet(
            { ui->requiredOption_chk, ui->multipleOption_chk, ui->optionInstruction_le, ui->excludeExtrasGroup_chk });
        ui->requiredOption_chk->setChecked(info.required);
        ui->multipleOption_chk->setChecked(info.multiple);
        ui->optionInstruction_le->setText(info.notes);
        ui->excludeExtrasGroup_chk->setChecked(hasGroup && settings.groupExcluded(m_currentExtrasGroup));
    }
    ui->extrasPrice_lbl->setText(hasGroup ? m_currentExtrasGroup + tr(" Prices") : QString());
    m_loading = wasLoading;
    for (DoubleSpinBox *box : { ui->sbAll_Ex, ui->sbMarkup_Ex, ui->sbDiscount_Ex })
        box->setContextKey(m_currentProduct + QStringLiteral("/xg_") + m_currentExtrasGroup);
    syncExtrasPriceControls();
    ui->extrasPriceTablesForm->setExtrasGroup(m_currentExtrasGroup);
}

void MainWindow::syncExtrasPriceControls()
{
    if (!ui->tblExtras->model())
        ui->tblExtras->setModel(m_extrasModel = new ExtrasTableModel(this));
    if (!m_extrasModel)
        return;
    const bool wasLoading = m_loading;
    m_loading = true;
    {
        Quiet quiet({ ui->chkVAT_Ex, ui->sbAll_Ex, ui->sbMarkup_Ex, ui->sbDiscount_Ex });
        const PricingParameters &pricing = m_extrasModel->pricing();
        ui->cbTradeRetail_Ex->setCurrentIndex(pricing.trade ? 1 : 0);
        ui->sbDiscount_Ex->setValueQuietly(pricing.discount);
        ui->sbMarkup_Ex->setValueQuietly(pricing.markup);
        ui->chkVAT_Ex->setChecked(pricing.applyVat);
        ui->sbAll_Ex->setValueQuietly(pricing.allBandsChange);
    }
    m_loading = wasLoading;
}

void MainWindow::cbTradeRetailChanged_Ex(int index)
{
    ui->stackTradeRetail_Ex->setCurrentIndex(index);
    onSpinboxPriceChanged_Ex();
}

void MainWindow::onSpinboxPriceChanged_Ex()
{
    if (m_loading || !m_extrasModel || m_currentProduct.isEmpty())
        return;
    PricingParameters values;
    values.trade = ui->cbTradeRetail_Ex->currentIndex() == 1;
    values.allBandsChange = ui->sbAll_Ex->value();
    values.discount = ui->sbDiscount_Ex->value();
    values.markup = ui->sbMarkup_Ex->value();
    values.applyVat = ui->chkVAT_Ex->isChecked();
    m_extrasModel->setPricing(values);
    ExtrasPriceSettings settings(Catalogue::current().extrasPriceSettingsFile(m_currentProduct));
    settings.setGroupPricing(m_currentExtrasGroup, values);
    QString reason;
    if (!settings.sync(&reason))
        error(Utils::Fs::writeFailedText(settings.fileName(), reason, 0));
    ui->extrasPriceTablesForm->updateDisplayedExtrasPrices();
}

void MainWindow::onAddExtraClicked()
{
    if (m_currentProduct.isEmpty()) {
        error(tr("You must first import or add a product."));
        return;
    }
    QString name;
    if (!askName(tr("New Extras Group"), tr("Type a name for your Extras Group:"), &name))
        return;
    saveIfDirty();
    QDir().mkpath(extrasFolder());
    QString reason;
    if (!CatalogueActions(Catalogue::current())
             .createTable(extrasFolder() + name + QStringLiteral(".csv"), extrasHeader(), &reason)) {
        error(tr("Failed to create Extras Group. Group may exist already or permission denied"));
        return;
    }
    fillExtrasGroups(name);
}

void MainWindow::onEditExtraClicked()
{
    if (m_currentExtrasGroup.isEmpty())
        return;
    saveIfDirty();
    QString name = m_currentExtrasGroup;
    if (!askName(tr("Rename Extras"), tr("Edit the Extras Groupname"), &name) || name == m_currentExtrasGroup)
        return;
    QString reason;
    if (!CatalogueActions(Catalogue::current())
             .renameExtrasGroup(m_currentProduct, m_currentExtrasGroup, name, &reason)) {
        qWarning() << "Failed to rename Extras Group" << m_currentExtrasGroup << reason;
        error(tr("Failed to rename Extras Group"));
        return;
    }
    m_currentExtrasGroup.clear();
    fillExtrasGroups(name);
}

void MainWindow::onRemoveExtraClicked()
{
    if (m_currentExtrasGroup.isEmpty())
        return;
    if (Interaction::question(this, tr("Confirm"),
            tr("Do you want to remove the Extras Group: %1?").arg(m_currentExtrasGroup),
            Interaction::Yes | Interaction::No)
        != Interaction::Yes)
        return;
    QString reason;
    if (!CatalogueActions(Catalogue::current()).removeExtrasGroup(m_currentProduct, m_currentExtrasGroup, &reason)) {
        error(tr("Failed to delete file: ") + m_currentExtrasGroup);
        return;
    }
    m_dirty &= ~Extras;
    m_currentExtrasGroup.clear();
    m_undoStack->clear();
    fillExtrasGroups();
}

void MainWindow::onCbRange_exChanged(int)
{
    // Extras that differ per range are not offered: the choice stays hidden and off.
}

void MainWindow::on_rbProductOptions_clicked(bool)
{
    m_rangeOptionsMode = false;
}

void MainWindow::onExtrasDataChanged(int row, int column, const QVariant &oldValue, const QVariant &newValue)
{
    markDirty(Extras);
    // A change of pricing type also empties the cost beside it, in the same undo step.
    Utils::pushExtrasEdit(m_undoStack, ui->tabWidget_top, ui->tblExtras, row, column, oldValue, newValue);
}

void MainWindow::onBtnAddExtrasRowClicked()
{
    insertTableRow(ui->tblExtras, Extras, false);
}
void MainWindow::onBtnDuplicateExtrasClicked()
{
    insertTableRow(ui->tblExtras, Extras, true);
}
void MainWindow::onBtnDeleteExtrasRowClicked()
{
    deleteTableRow(ui->tblExtras, Extras, false);
}

void MainWindow::onBtnAppendExtrasRowClicked()
{
    if (!m_extrasModel)
        return;
    m_extrasModel->appendRow();
    reattach(ui->tblExtras);
    markDirty(Extras);
}

void MainWindow::onTblExtrasRowSelected()
{
    for (QPushButton *b : { ui->btnAddExtrasRow, ui->btnDeleteExtrasRow, ui->btnDuplicateExtras })
        b->setEnabled(true);
}

void MainWindow::writeGroupInfo()
{
    if (m_currentProduct.isEmpty() || m_currentExtrasGroup.isEmpty())
        return;
    CatalogueActions::GroupInfo info;
    info.required = ui->requiredOption_chk->isChecked();
    info.multiple = ui->multipleOption_chk->isChecked();
    info.notes = ui->optionInstruction_le->text();
    QString reason;
    if (!CatalogueActions(Catalogue::current()).setGroupInfo(m_currentProduct, m_currentExtrasGroup, info, &reason)) {
        error(Utils::Fs::writeFailedText(Catalogue::current().groupIndexFile(m_currentProduct), reason, 0));
        m_dirty |= Extras;
    }
}

void MainWindow::on_requiredOption_chk_stateChanged(int)
{
    if (!m_loading)
        writeGroupInfo();
}

void MainWindow::on_multipleOption_chk_stateChanged(int)
{
    if (!m_loading)
        writeGroupInfo();
}

void MainWindow::on_optionInstruction_le_textEdited()
{
    if (!m_loading)
        markDirty(Extras);
}

void MainWindow::onChangedExtrasPriceTables()
{
    // Extras groups may name extras price tables: their editors offer the current list.
    if (m_extrasModel)
        reattach(ui->tblExtras);
}

// --- Catalogue files, help and clipboard ---

void MainWindow::openSupportPortal()
{
    QDesktopServices::openUrl(QUrl(supportPortal));
}

void MainWindow::openWebSite()
{
    QDesktopServices::openUrl(QUrl(webSite));
}

void MainWindow::emailSupport()
{
    QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + supportEmail));
}

void bringToFront()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (qobject_cast<QMainWindow *>(window)) {
            window->show();
            window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
            window->raise();
            window->activateWindow();
            return;
        }
    }
}
