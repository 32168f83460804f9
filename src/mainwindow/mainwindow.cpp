/*
 * Runs the main window: it connects the form's actions, buttons and pages, and keeps every page in
 * ui->panels showing the product chosen in the product box, whose name is held in
 * m_currentProduct. Edits are written by asking each page to save: on Save, on a timer, on a tab
 * change, before another product is shown and before closing. While m_loading is set, saving does
 * nothing, so filling the window in the constructor writes nothing back. Undo and Redo follow the
 * page on screen through the form's undo group. Creating, renaming, removing, excluding and
 * clearing products go through Catalogue and CatalogueActions; after each, the product list is
 * refilled and a product is shown again.
 */
#include "mainwindow/mainwindow.h"
#include "mainwindow/mainform.h"

#include "app/interaction.h"
#include "app/utils.h"
#include "app/windowgeometry.h"
#include "app/workspace.h"
#include "exchange/leftovers.h"
#include "mainwindow/extraspricetablesform.h"
#include "mainwindow/pricespanel.h"
#include "mainwindow/productmeasuresetc.h"
#include "mainwindow/productpanel.h"
#include "mainwindow/tablesetpanel.h"
#include "pricing/olderformatcheck.h"
#include "pricing/pricingrule.h"
#include "storage/catalogue.h"
#include "storage/catalogueactions.h"
#include "storage/cataloguesettings.h"
#include "tables/undocommands.h"
#include "widgets/inputdialogs.h"
#include "widgets/savefailurenotice.h"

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
#include <QFontMetrics>
#include <QIcon>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QUndoGroup>
#include <QUndoStack>
#include <QUrl>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {
const QString supportEmail = QStringLiteral("support@varnex.co.uk");
const QString supportPortal = QStringLiteral("https://support.varnex.co.uk");
const QString webSite = QStringLiteral("https://www.varnex.co.uk");

// Makes the box wide enough for its longest name. Qt would measure every name for that, which
// takes milliseconds on a catalogue of thousands of products; only the names longest in
// characters are measured (the widest name is among them unless names differ wildly in their
// letters), and the box makes room for that width.
void fitToLongestNames(QComboBox *box, const QStringList &names)
{
    // Only the 64 names with the most characters are measured. A list shorter than that is
    // measured in full.
    constexpr int measured = 64;
    std::vector<int> order(size_t(names.size()));
    std::iota(order.begin(), order.end(), 0);
    const auto longest = order.begin() + std::min<qsizetype>(measured, qsizetype(order.size()));
    // Sorts indexes rather than the names, so that only the first part of the range ends up
    // ordered by length, longest first. For example, with names of 10, 40 and 25 characters and a
    // limit of 2, the indexes of the 40 and 25 character names come first, and only those two
    // names are measured.
    std::partial_sort(order.begin(), longest, order.end(),
        [&names](int a, int b) { return names.at(a).size() > names.at(b).size(); });
    const QFontMetrics metrics(box->font());
    int widest = 0;
    for (auto it = order.begin(); it != longest; ++it)
        widest = std::max(widest, metrics.horizontalAdvance(names.at(*it)));
    // The width of 'X' is the unit for the box's contents length. It is at least 1, so the
    // division below can never be by zero.
    const int characterWidth = std::max(1, metrics.horizontalAdvance(QLatin1Char('X')));
    // Rounds up: a widest name of 250 pixels with an X of 9 pixels gives (250 + 8) / 9 = 28
    // characters. An empty list gives 0.
    box->setMinimumContentsLength((widest + characterWidth - 1) / characterWidth);
}

// Reads an account setting as a yes/no flag. The value is lower-cased first, so "TRUE", "Yes" and
// "1" all count as true. Any other text, or a missing key, counts as false.
bool accountFlag(const char *key)
{
    const QString value = Utils::Workspace::accountSettings().value(QLatin1String(key)).toString().toLower();
    return value == QLatin1String("true") || value == QLatin1String("yes") || value == QLatin1String("1");
}
} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new MainForm)
{
    // The images are compiled into the GUI library; make sure they are registered.
    Q_INIT_RESOURCE(resources);
    setObjectName(QStringLiteral("MainWindow"));
    setWindowIcon(QIcon(QStringLiteral(":/images/ulvo.png")));

    // The undo stack and the background check are created before ui->build, because build hands
    // the stack to every page.
    m_undoStack = new QUndoStack(this);
    m_olderFormat = new OlderFormatCheck(this);
    // The window may already show a product the conversion rewrites: what was changed there is
    // written first, and the product is read again afterwards.
    connect(m_olderFormat, &OlderFormatCheck::aboutToConvert, this, &MainWindow::saveAll);
    connect(m_olderFormat, &OlderFormatCheck::converted, this, &MainWindow::reload);
    // The background check starts only when an account is set up.
    if (!Utils::Workspace::account().isEmpty())
        m_olderFormat->startInBackground(Catalogue::current().productFolder());

    m_autoSaveTimer = new QTimer(this);
    m_autoSaveTimer->setObjectName(QStringLiteral("autoSaveTimer"));
    m_cloudChangeTimer = new QTimer(this);
    m_cloudChangeTimer->setObjectName(QStringLiteral("cloudChangeTimer"));

    ui->build(this, m_undoStack);
    setDefaultHeaders();
    // From here until the first product is shown, saveAll returns at once, so filling the box and
    // showing the first product write nothing back.
    m_loading = true;

    // The form's own size is the first-start default, so that a new user sees every panel.
    Utils::Window::restoreGeometry(this, QString(), QSize(1056, 739));
    loadVatRate();
    qInfo() << "Utils::dataFolder;" << Utils::Workspace::dataFolder();
    fillProducts();

    connectActions();
    connectPanels();
    setupExchange();
    setupPublish();
    // Only a set-up account looks for a newer version at start-up.
    if (!Utils::Workspace::account().isEmpty())
        QTimer::singleShot(1000, this, &MainWindow::checkForUpdate);

    // Account settings decide whether the ranges and extras pages let the user exclude items.
    ui->ranges->setExclusionOffered(accountFlag("excluderanges_b"));
    ui->extras->setExclusionOffered(accountFlag("excludeextras_b"));
    ui->tabWidget_top->setCurrentIndex(0);
    ui->tabWidget_Extras->setCurrentIndex(0);

    // qMax turns the -1 of an empty list into 0. The item text at 0 is then empty, so the pages
    // are told there is no product.
    onCbProductsChanged(qMax(0, ui->cbProducts->currentIndex()));
    m_loading = false;
    setupSettings();

    QSettings &settings = Utils::Workspace::appSettings();
    // Every start forces V3-only in the application settings, removes V2Only, and sets the two
    // hidden actions to match.
    settings.setValue(QStringLiteral("V3Only"), true);
    settings.remove(QStringLiteral("V2Only"));
    ui->actionUpload_V2_data_only->setChecked(false);
    ui->actionUpload_V3_data_only->setChecked(true);

    updateWindowTitle();

    connect(m_autoSaveTimer, &QTimer::timeout, this, [this] {
        // A failure the user has been told of is retried without telling again.
        const SaveFailureNotice::Quiet quiet;
        onActionSave();
    });
    // The first automatic save comes after 20 seconds. onActionSave, which the timeout also calls,
    // then changes the interval to 5 seconds for every save after that.
    m_autoSaveTimer->start(20000);
}

MainWindow::~MainWindow()
{
    // The background check stops while the window is still whole, and then the geometry is stored
    // for the next start.
    m_olderFormat->stop();
    Utils::Window::saveMainWindowGeometry(this);
}

void MainWindow::connectActions()
{
    // Actions whose slots take no arguments are wired from this table of pointers to member
    // functions. The remaining actions are connected one by one, three of them to slots that take
    // the triggered bool.
    const struct
    {
        QAction *action;
        void (MainWindow::*slot)();
    } entries[] = {
        { ui->actionClear_Catalogue, &MainWindow::onClearCatalogue },
        { ui->actionQuote_editor, &MainWindow::onActionQuote_editor },
        { ui->actionPriceAdjuster, &MainWindow::onPriceAdjuster },
        { ui->actionCatalogue_Editor, &MainWindow::onCatalogueEditor },
        { ui->actionCheck_Catalogue, &MainWindow::onCheckCatalogue },
        { ui->actionPublishHistory, &MainWindow::onPublishHistory },
        { ui->actionAbout, &MainWindow::onActionAbout },
    };
    for (const auto &entry : entries)
        connect(entry.action, &QAction::triggered, this, entry.slot);
    connect(ui->actionSave, &QAction::triggered, this, &MainWindow::onActionSave);
    connect(ui->actionQuit, &QAction::triggered, this, &MainWindow::onActionQuit);
    connect(ui->action_Include_all, &QAction::triggered, this, &MainWindow::onAction_Include_all);
    connect(ui->actionCopy, &QAction::triggered, this, &MainWindow::onActionCopy);
    connect(ui->actionPaste, &QAction::triggered, this, &MainWindow::onActionPaste);
    connect(ui->actionUlvo_Support_Portal, &QAction::triggered, this,
        [] { QDesktopServices::openUrl(QUrl(supportPortal)); });
    connect(ui->actionOpen_website, &QAction::triggered, this, [] { QDesktopServices::openUrl(QUrl(webSite)); });
    connect(ui->actionSend_email_to_Ulvo_Support, &QAction::triggered, this,
        [] { QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + supportEmail)); });
    // Paste is offered while the clipboard holds a table.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &MainWindow::onClipboardChanged);
    // Called once so that Paste starts in the right state for whatever the clipboard already
    // holds.
    onClipboardChanged();

    // fillProducts and reload block this signal while they change the box, so only other index
    // changes reach onCbProductsChanged.
    connect(ui->cbProducts, qOverload<int>(&QComboBox::currentIndexChanged), this, &MainWindow::onCbProductsChanged);
    connect(ui->addProduct, &QPushButton::clicked, this, &MainWindow::onAddProduct);
    connect(ui->removeProduct, &QPushButton::clicked, this, &MainWindow::onRemoveProduct);
    connect(ui->btnEditProduct, &QPushButton::clicked, this, &MainWindow::onEditProductClicked);
    // Connected to clicked rather than toggled, so only the user's click writes the setting. The
    // setChecked call in readProductExclusions never reaches onExcludeChanged.
    connect(ui->excludeProduct_chk, &QCheckBox::clicked, this, &MainWindow::onExcludeChanged);
}

void MainWindow::connectPanels()
{
    // A page asking to save leads to saveIfDirty, which asks every page to save.
    connect(ui->prices, &PricesPanel::saveRequested, this, &MainWindow::saveIfDirty);
    for (TableSetPanel *panel : { ui->ranges, ui->extras })
        connect(panel, &TableSetPanel::saveRequested, this, &MainWindow::saveIfDirty);
    for (ProductPanel *panel : qAsConst(ui->panels)) {
        // An undone or redone step is always seen: its page comes on screen first.
        if (UndoOwner *owner = panel->undoOwner()) {
            // Pages are listed as ProductPanel, so a cross-cast is needed to find the QWidget that
            // showPanel brings on screen.
            auto *page = dynamic_cast<QWidget *>(panel);
            connect(owner, &UndoOwner::revealRequested, this, [this, page] { showPanel(page); });
        }
    }
    // When the extras panel switches to another group, the price tables form shows that group.
    // Pricing changes refresh the extras prices the form displays.
    connect(ui->extras, &TableSetPanel::currentSetChanged, ui->extrasPriceTablesForm,
        &ExtrasPriceTablesForm::setExtrasGroup);
    connect(ui->extras, &TableSetPanel::pricingChanged, ui->extrasPriceTablesForm,
        &ExtrasPriceTablesForm::updateDisplayedExtrasPrices);
    // Extras groups may name extras price tables: their editors offer the current list.
    connect(ui->extrasPriceTablesForm, &ExtrasPriceTablesForm::changedExtrasPriceTables, ui->extras,
        &TableSetPanel::refreshView);

    for (QTabWidget *tabs : { ui->tabWidget_top, ui->tabWidget_Extras }) {
        // The same handler serves both the top tabs and the inner tabs. In order, it switches the
        // undo group to the new page's stack, saves everything, and enables Copy only when the
        // page shown is a ProductPanel that can copy.
        connect(tabs, &QTabWidget::currentChanged, this, [this] {
            followShownPage();
            onActionSave();
            ProductPanel *shown = shownPanel();
            ui->actionCopy->setEnabled(shown && shown->canCopy());
        });
    }
}

ProductPanel *MainWindow::shownPanel() const
{
    // The extras tab is only a container, so the page the user sees is the current page of its
    // inner tabs. A page that is not a ProductPanel yields null.
    QWidget *page = ui->tabWidget_top->currentWidget();
    if (page == ui->extrasTab)
        page = ui->tabWidget_Extras->currentWidget();
    return dynamic_cast<ProductPanel *>(page);
}

void MainWindow::showPanel(QWidget *page)
{
    // A page inside the extras tabs can only be seen once the extras tab is on top, so the outer
    // tab is switched before the inner one.
    if (ui->tabWidget_Extras->indexOf(page) >= 0) {
        ui->tabWidget_top->setCurrentWidget(ui->extrasTab);
        ui->tabWidget_Extras->setCurrentWidget(page);
    } else {
        ui->tabWidget_top->setCurrentWidget(page);
    }
}

void MainWindow::followShownPage()
{
    ProductPanel *shown = shownPanel();
    QUndoStack *own = shown ? shown->ownUndoStack() : nullptr;
    // A page without its own stack, or no page at all, uses the window's stack.
    ui->undoGroup->setActiveStack(own ? own : m_undoStack);
}

void MainWindow::sizeColumns()
{
    for (ProductPanel *panel : qAsConst(ui->panels))
        panel->sizeColumns();
}

// --- Account, title and headings ---

void MainWindow::checkForV2Data()
{
    // Runs the check on the current account's product folder. Any conversion comes back through
    // the aboutToConvert and converted connections made in the constructor.
    m_olderFormat->runNow(Catalogue::current().productFolder());
}

void MainWindow::loadVatRate()
{
    QString problem;
    Pricing::setVatRate(Pricing::readVatRate(Utils::Workspace::cfgFolder(), &problem));
    // Told once per run and text: the rate is read again after imports and account changes.
    static QString told;
    if (!problem.isEmpty() && problem != told) {
        told = problem;
        qWarning().noquote() << problem;
        // While the window is hidden, as it is during the constructor, the warning is shown
        // without a parent.
        Interaction::warning(isVisible() ? this : nullptr, tr("Ulvo"), problem);
    }
    // The prices and extras pages show the text for the rate that has just been set.
    const QString text = Pricing::vatCheckBoxText(Pricing::vatRate());
    ui->prices->setVatText(text);
    ui->extras->setVatText(text);
}

void MainWindow::updateWindowTitle()
{
    // The account actually opened: another one is opened when the configured one is missing.
    QString accountName = Utils::Workspace::accountName();
    // One account name is left out of the title, which leaves the part before the brackets empty.
    // The title reads application name, account name, then the account in brackets.
    if (accountName == QLatin1String("UlvoData"))
        accountName.clear();
    setWindowTitle(QStringLiteral("%1 V3 - %2 (%3)")
                       .arg(QCoreApplication::applicationName(), accountName, Utils::Workspace::account()));
}

void MainWindow::setDefaultHeaders()
{
    // The code columns on the ranges and extras pages follow the EDI option in the account's
    // settings folder.
    const bool codes = CatalogueOptions::ediEnabled(Utils::Workspace::cfgFolder());
    ui->ranges->setCodeColumns(codes);
    ui->extras->setCodeColumns(codes);
}

bool MainWindow::saveBeforeAccountChange()
{
    // Returns true only when every page, the extras price tables form included, is clean after
    // saving. Otherwise the user is warned and the caller keeps the old account.
    saveAll();
    if (dirty() == None && !ui->extrasPriceTablesForm->isDirty())
        return true;
    Interaction::warning(this, tr("Ulvo"),
        tr("Some of your changes to %1 could not be saved, so the account was not switched.\nMake the files "
           "writable and save, then switch again.")
            .arg(m_currentProduct));
    return false;
}

void MainWindow::onAccountChanged()
{
    // Nothing of the account shown until now may be edited or written into the new one: every
    // page forgets its models and files, and no undo step of the old tables survives.
    m_olderFormat->stop();
    for (ProductPanel *panel : qAsConst(ui->panels))
        panel->dropAll();
    m_undoStack->clear();
    // With the pages empty and the name cleared, showing the first product below leaves nothing of
    // the old account to save.
    m_currentProduct.clear();
    checkForV2Data();
    loadVatRate();
    updateWindowTitle();
    setDefaultHeaders();
    readExtrasExclusionOffered();
    fillProducts();
    // Index 0 when the new account has products, -1 when it has none. The explicit call that
    // follows shows the product even when the index did not change and no signal fired.
    ui->cbProducts->setCurrentIndex(ui->cbProducts->count() > 0 ? 0 : -1);
    onCbProductsChanged(ui->cbProducts->currentIndex());
}

void MainWindow::reload()
{
    // The index is remembered before the list is refilled.
    const int index = ui->cbProducts->currentIndex();
    fillProducts();
    // What is shown may have been replaced on disk: edits not yet written are dropped.
    for (ProductPanel *panel : qAsConst(ui->panels))
        panel->dropAll();
    // Events already queued are handled before the product is shown again.
    QCoreApplication::processEvents();
    // Clamps the old index into the new list: index 7 with 5 products gives 4, and index -1 or an
    // empty list gives 0.
    const int target = qBound(0, index, qMax(0, ui->cbProducts->count() - 1));
    onCbProductsChanged(target);
    // The box is set under a blocker because onCbProductsChanged has already run for the target.
    const QSignalBlocker blocker(ui->cbProducts);
    ui->cbProducts->setCurrentIndex(target);
}

void MainWindow::fillProducts()
{
    // Blocked so that clear and addItems don't show intermediate products through
    // onCbProductsChanged; the caller picks the product to show.
    const QSignalBlocker blocker(ui->cbProducts);
    const QStringList products = Catalogue::current().products();
    ui->cbProducts->clear();
    ui->cbProducts->addItems(products);
    fitToLongestNames(ui->cbProducts, products);
}

// --- Saving ---

void MainWindow::error(const QString &text)
{
    Interaction::critical(this, tr("Error"), text);
}

int MainWindow::dirty() const
{
    // Returns bit flags. For example, unsaved prices and an unsaved extras price table give Prices
    // | Extras, and all pages clean give None. Extras covers both the groups panel and the price
    // tables form.
    return (ui->prices->isDirty() ? Prices : None) | (ui->ranges->isDirty() ? Ranges : None)
        | (ui->extras->isDirty() || ui->extrasPriceTablesForm->isDirty() ? Extras : None);
}

void MainWindow::saveAll()
{
    // Set during the constructor, so the first product shown is not written back.
    if (m_loading)
        return;
    for (ProductPanel *panel : qAsConst(ui->panels))
        panel->save();
}

void MainWindow::saveIfDirty()
{
    saveAll();
}

void MainWindow::onActionSave(bool)
{
    saveAll();
    // After the first save, whether explicit or timed, automatic saves come every 5 seconds
    // instead of 20.
    m_autoSaveTimer->setInterval(5000);
}

void MainWindow::onActionQuit(bool)
{
    close();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    saveAll();
    // After saveAll, only what could not be written is still dirty. The question defaults to No.
    if (dirty() != None) {
        // Something could not be written (the user has been told why): closing now would lose it.
        const auto answer = Interaction::question(this, tr("Ulvo"),
            tr("Some of your changes could not be saved.\nClose and lose them?"), Interaction::Yes | Interaction::No,
            Interaction::No);
        if (answer != Interaction::Yes) {
            // Ignoring the event keeps the window open, and the automatic save keeps running.
            event->ignore();
            return;
        }
    }
    // The timer stops so that no timed save runs while the window closes.
    m_autoSaveTimer->stop();
    event->accept();
}

// --- Products ---

void MainWindow::onCbProductsChanged(int index)
{
    // Saves while m_currentProduct still names the previous product, before the pages switch.
    saveIfDirty();
    // itemText of -1 or an index out of range is empty. That means no product: the pages are shown
    // empty and the product buttons are disabled.
    m_currentProduct = ui->cbProducts->itemText(index);
    const bool hasProduct = !m_currentProduct.isEmpty();
    // Leftovers are removed only when there is a real product path.
    if (hasProduct)
        Utils::Leftovers::removeInProduct(Catalogue::current().productPath(m_currentProduct));
    for (ProductPanel *panel : qAsConst(ui->panels))
        panel->showProduct(m_currentProduct);
    readProductExclusions();
    for (QWidget *w :
        std::initializer_list<QWidget *> { ui->removeProduct, ui->btnEditProduct, ui->excludeProduct_chk })
        w->setEnabled(hasProduct);
}

void MainWindow::showProduct(const QString &name)
{
    fillProducts();
    // findText gives -1 for a name that is not in the list, which leads to no product being shown.
    ui->cbProducts->setCurrentIndex(ui->cbProducts->findText(name));
    onCbProductsChanged(ui->cbProducts->currentIndex());
}

void MainWindow::onAddProduct()
{
    saveIfDirty();
    DlgNewProduct dialog(this);
    // A cancelled dialog does nothing.
    if (Interaction::exec(&dialog) != QDialog::Accepted)
        return;
    const QString name = dialog.name();
    if (name.isEmpty() || !checkItemName(this, name))
        return;
    QString reason;
    // There are three outcomes. Exists and Failed report the problem and stop; only Created goes
    // on to show the new product.
    switch (CatalogueActions(Catalogue::current()).createProduct(name, &reason)) {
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
    showProduct(name);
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
    // A cancelled dialog or an unchanged name ends here without touching the catalogue.
    if (!askItemName(this, tr("Rename Product"), tr("Edit the Product name"), &name) || name == m_currentProduct)
        return;
    QString reason;
    if (!CatalogueActions(Catalogue::current()).renameProduct(m_currentProduct, name, &reason)) {
        qWarning() << "Failed to rename product" << m_currentProduct << reason;
        error(tr("Failed to rename product"));
        return;
    }
    showProduct(name);
}

void MainWindow::onRemoveProduct()
{
    if (m_currentProduct.isEmpty())
        return;
    // The question defaults to No.
    if (Interaction::question(this, tr("Confirm"), tr("Do you want to remove the product: %1?").arg(m_currentProduct),
            Interaction::Yes | Interaction::No, Interaction::No)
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
    // After the folder is gone, the pages drop their models and the name is cleared, so the save
    // in onCbProductsChanged has nothing of the removed product to write.
    for (ProductPanel *panel : qAsConst(ui->panels))
        panel->dropAll();
    m_currentProduct.clear();
    fillProducts();
    // Removing index 3 of 5 leaves 4 products, and target 3 is the product that followed. Removing
    // the last one, at index 4, gives min(4, 3) = 3. Removing the only product gives 0 on an empty
    // box, whose empty item text means no product.
    const int target = oldIndex == 0 ? 0 : qMin(oldIndex, ui->cbProducts->count() - 1);
    ui->cbProducts->setCurrentIndex(target);
    onCbProductsChanged(ui->cbProducts->currentIndex());
}

void MainWindow::readProductExclusions()
{
    const bool hasProduct = !m_currentProduct.isEmpty();
    const bool excluded
        = hasProduct && PriceSettings(Catalogue::current().priceSettingsFile(m_currentProduct)).excludeProduct();
    {
        // setChecked runs under a blocker, and the scope ends the blocker before the pages are
        // updated.
        const QSignalBlocker blocker(ui->excludeProduct_chk);
        ui->excludeProduct_chk->setChecked(excluded);
    }
    // Prices and ranges re-read their own exclusions, and then all three pages are told whether
    // the whole product is excluded.
    ui->prices->readExclusion();
    ui->ranges->readExclusion();
    ui->prices->setProductExcluded(excluded);
    ui->ranges->setProductExcluded(excluded);
    ui->extras->setProductExcluded(excluded);
}

void MainWindow::onExcludeChanged()
{
    if (m_currentProduct.isEmpty())
        return;
    PriceSettings settings(Catalogue::current().priceSettingsFile(m_currentProduct));
    const bool excluded = ui->excludeProduct_chk->isChecked();
    settings.setExcludeProduct(excluded);
    QString reason;
    // A failed write is reported, but the pages still follow the check box.
    if (!settings.sync(&reason))
        error(Utils::Fs::writeFailedText(settings.fileName(), reason, 0));
    ui->prices->setProductExcluded(excluded);
    ui->ranges->setProductExcluded(excluded);
    ui->extras->setProductExcluded(excluded);
}

void MainWindow::onAction_Include_all(bool)
{
    if (Interaction::question(this, tr("Ulvo"),
            tr("This uncheck all \"Exclude Product\" checkboxes.\n(All Products will be include in "
               "the next upload)\n\nDo you want to continue?"),
            Interaction::Yes | Interaction::No)
        != Interaction::Yes)
        return;
    // readProductExclusions refreshes only the product check box, prices and ranges, so the extras
    // page re-reads its exclusions separately.
    Catalogue::current().includeAll();
    readProductExclusions();
    ui->extras->readExclusion();
}

void MainWindow::onClearCatalogue()
{
    if (Interaction::question(this, tr("Ulvo"), tr("Do you want to make a backup before clearing your catalogue?"),
            Interaction::Yes | Interaction::No)
        == Interaction::Yes) {
        // Saves first, so the backup includes edits that were not yet written.
        saveIfDirty();
        // Without the backup the user asked for, nothing is cleared.
        if (!exportCatalogue())
            return;
    }
    // The question defaults to No.
    if (Interaction::question(this, tr("Ulvo"), tr("Clear your catalogue?\nThis will delete all your catalogue data."),
            Interaction::Yes | Interaction::No, Interaction::No)
        != Interaction::Yes)
        return;
    // The pages let go of the catalogue's files before the folder is deleted.
    for (ProductPanel *panel : qAsConst(ui->panels))
        panel->dropAll();
    const QString folder = Catalogue::current().productFolder();
    // Removal is tried only on a folder that exists. A failure is reported, and the rest of the
    // steps still run.
    if (!folder.isEmpty() && QFileInfo(folder).isDir() && !QDir(folder).removeRecursively())
        Interaction::warning(this, tr("Ulvo"),
            tr("Failed to successfuly clear your catalogue.\nFiles may be open in another program "
               "or permissions problem"));
    // Recreates the product folder, so the catalogue is left with an empty one.
    QDir().mkpath(folder);
    fillProducts();
    // After clearing, the box is usually empty, which selects -1.
    ui->cbProducts->setCurrentIndex(ui->cbProducts->count() > 0 ? 0 : -1);
    onCbProductsChanged(ui->cbProducts->currentIndex());
}

// Shows the first top-level QMainWindow it finds, brings it out of minimized state, raises it and
// activates it, then stops. It does nothing when there is no main window.
void bringToFront()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (qobject_cast<QMainWindow *>(window)) {
            window->show();
            // Clears only the minimized bit, so a maximized or full-screen state is kept.
            window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
            window->raise();
            window->activateWindow();
            return;
        }
    }
}
