#include "pricing/dlgpriceadjuster.h"

#include "app/interaction.h"
#include "app/utils.h"
#include "app/windowgeometry.h"
#include "app/workspace.h"
#include "pricing/dlgpricepreview.h"
#include "pricing/priceadjustment.h"
#include "storage/cataloguepaths.h"
#include "widgets/cataloguetree.h"
#include "widgets/formhelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

using FormHelpers::named;
using PriceAdjustment::Mode;

namespace {
const QString kGeometryGroup = QStringLiteral("pricedlg");
constexpr int ChoosableRole = Qt::UserRole + 1;
// Longest list of files a message shows; the log has them all.
constexpr int ListedFiles = 12;

QDoubleSpinBox *spinBox(QWidget *parent, const char *name, double minimum, double maximum, int decimals, double value,
    const QString &suffix = QString())
{
    auto *box = named(new QDoubleSpinBox(parent), name);
    box->setSuffix(suffix);
    box->setRange(minimum, maximum);
    box->setDecimals(decimals);
    box->setValue(value);
    return box;
}

// The wait cursor for the length of a scope; messages are shown after it has gone.
struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};
} // namespace

DlgPriceAdjuster::DlgPriceAdjuster(QWidget *parent)
    : QDialog(parent)
    , m_productFolder(Utils::Workspace::productFolder())
    , tabWidget(named(new QTabWidget(this), "tabWidget"))
    , treeWidget(named(new QTreeWidget(this), "treeWidget"))
    , close_btn(FormHelpers::button(this, "close_btn", tr("Close")))
    , apply_btn(FormHelpers::button(this, "apply_btn", tr("Apply...")))
{
    setObjectName(QStringLiteral("DlgPriceAdjuster"));
    setWindowTitle(tr("Price Adjuster"));
    buildTradeTab();
    buildRetailTab();
    buildPercentTab();

    treeWidget->setHeaderHidden(true);
    treeWidget->setColumnCount(1);
    auto *treeLabel = new QLabel(
        tr("Select the products to be changed.  Extras price tables and Extras fixed prices will also be adjusted if "
           "selected."),
        this);
    treeLabel->setWordWrap(true);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close_btn);
    buttons->addWidget(apply_btn);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabWidget);
    layout->addWidget(treeLabel);
    layout->addWidget(treeWidget, 1);
    layout->addLayout(buttons);

    connect(close_btn, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply_btn, &QPushButton::clicked, this, &DlgPriceAdjuster::on_apply_btn_clicked);
    connect(tabWidget, &QTabWidget::currentChanged, this, &DlgPriceAdjuster::populate);

    Utils::Window::restoreGeometry(this, kGeometryGroup, QSize(600, 700));
    populate();
}

DlgPriceAdjuster::~DlgPriceAdjuster()
{
    Utils::Window::saveGeometry(this, kGeometryGroup);
}

void DlgPriceAdjuster::buildTradeTab()
{
    auto *page = named(new QWidget(tabWidget), "tradeTab");
    auto *box = new QGroupBox(tr("Trade to Retail"), page);
    chkDiscount = named(new QCheckBox(tr("apply"), box), "chkDiscount");
    sbDiscount = spinBox(box, "sbDiscount", -1000, 1000, 2, 0, QStringLiteral(" %"));
    chkMarkup = named(new QCheckBox(tr("apply"), box), "chkMarkup");
    sbMarkup = spinBox(box, "sbMarkup", -1000, 10000, 1, 100, QStringLiteral(" %"));
    chkVAT = named(new QCheckBox(tr("+ VAT"), box), "chkVAT");
    for (QCheckBox *check : { chkDiscount, chkMarkup, chkVAT })
        check->setChecked(true);
    connect(chkDiscount, &QCheckBox::toggled, sbDiscount, &QWidget::setEnabled);
    connect(chkMarkup, &QCheckBox::toggled, sbMarkup, &QWidget::setEnabled);

    auto *grid = new QGridLayout(box);
    grid->addWidget(new QLabel(tr("Trade Discount"), box), 0, 0);
    grid->addWidget(chkDiscount, 0, 1);
    grid->addWidget(sbDiscount, 0, 2);
    grid->addWidget(new QLabel(tr("Mark-up"), box), 1, 0);
    grid->addWidget(chkMarkup, 1, 1);
    grid->addWidget(sbMarkup, 1, 2);
    grid->addWidget(chkVAT, 2, 0, 1, 3);
    grid->setColumnStretch(3, 1);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(box);
    layout->addStretch();
    tabWidget->addTab(page, tr("Trade Prices"));
}

void DlgPriceAdjuster::buildRetailTab()
{
    auto *page = named(new QWidget(tabWidget), "retailTab");
    auto *note = new QLabel(tr("Due to products having different price bands, retail price band % changes must be "
                               "done for each product on the main screen."),
        page);
    note->setWordWrap(true);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(note);
    layout->addStretch();
    tabWidget->addTab(page, tr("Retail Prices"));
}

void DlgPriceAdjuster::buildPercentTab()
{
    auto *page = named(new QWidget(tabWidget), "percentTab");
    auto *note = new QLabel(tr("This changes the selected base price tables before applying any % adjustments.\ne.g. "
                               "use when applying an annual price increase."),
        page);
    note->setWordWrap(true);
    sbPercent = spinBox(page, "sbPercent", -1000, 10000, 2, 0, QStringLiteral(" %"));
    chkRound = named(new QCheckBox(tr("Round to whole numbers"), page), "chkRound");
    lblMinimum = named(new QLabel(tr("Minimum value to change"), page), "lblMinimum");
    sbMinimum = spinBox(page, "sbMinimum", 1, 999999.99, 2, 20);
    const QString minimumTip = tr("Only applies to values greater than this minimum.");
    lblMinimum->setToolTip(minimumTip);
    sbMinimum->setToolTip(minimumTip);
    lblMinimum->setVisible(false);
    sbMinimum->setVisible(false);
    connect(chkRound, &QCheckBox::toggled, lblMinimum, &QWidget::setVisible);
    connect(chkRound, &QCheckBox::toggled, sbMinimum, &QWidget::setVisible);

    auto *form = new QFormLayout;
    form->addRow(tr("Percent Change"), sbPercent);
    form->addRow(chkRound);
    form->addRow(lblMinimum, sbMinimum);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(note);
    layout->addLayout(form);
    layout->addStretch();
    tabWidget->addTab(page, tr("Base prices % change"));
}

void DlgPriceAdjuster::populate()
{
    chkRound->setChecked(false);
    treeWidget->clear();
    CatalogueTree tree(treeWidget);
    const Mode mode = Mode(tabWidget->currentIndex());
    for (const QString &path : PriceAdjustment::treePaths(CataloguePaths::list(m_productFolder), mode)) {
        const bool foldersOnly = path.endsWith(QLatin1Char('/'));
        QTreeWidgetItem *last = tree.add(path, foldersOnly);
        // New items become checkable, each once; checking a folder checks everything under it.
        for (QTreeWidgetItem *item = last; item && !(item->flags() & Qt::ItemIsUserCheckable); item = item->parent()) {
            Qt::ItemFlags flags = item->flags() | Qt::ItemIsUserCheckable;
            if (item != last || foldersOnly)
                flags |= Qt::ItemIsAutoTristate;
            item->setFlags(flags);
            item->setCheckState(0, Qt::Unchecked);
        }
        if (!foldersOnly)
            last->setData(0, ChoosableRole, true);
    }
    if (QTreeWidgetItem *first = treeWidget->topLevelItem(0))
        first->setExpanded(true);
}

QStringList DlgPriceAdjuster::checkedItems() const
{
    QStringList paths;
    for (QTreeWidgetItemIterator it(treeWidget, QTreeWidgetItemIterator::Checked); *it; ++it) {
        if ((*it)->data(0, ChoosableRole).toBool())
            paths << CatalogueTree::path(*it);
    }
    return paths;
}

bool DlgPriceAdjuster::confirm()
{
    if (Interaction::question(this, tr("Ulvo"), tr("Do you want to make a backup before changing your prices?"),
            Interaction::Yes | Interaction::No)
        == Interaction::Yes) {
        m_backupMade = false;
        emit exportData();
        if (!m_backupMade) {
            Interaction::information(this, tr("Ulvo"), tr("No backup was made, so no prices were changed."));
            return false;
        }
    }
    return Interaction::question(this, tr("Ulvo"),
               tr("Change your selected prices?\nYou will need to import from a backup to undo changes."),
               Interaction::Yes | Interaction::No)
        == Interaction::Yes;
}

void DlgPriceAdjuster::on_apply_btn_clicked()
{
    const QStringList items = checkedItems();
    if (items.isEmpty())
        return;
    const Mode mode = Mode(tabWidget->currentIndex());
    if (mode == Mode::BasePrices && qAbs(sbPercent->value()) < 0.01 && !chkRound->isChecked())
        return;
    if (mode != Mode::BasePrices) {
        if (confirm())
            changePricingMode(items, mode == Mode::Trade);
        return;
    }
    // Base prices: the new prices are worked out and shown first; what is shown is exactly what
    // is written once the user has confirmed.
    const PriceAdjustment::Plan plan = planBasePrices(items);
    if (!showPreview(plan) || !confirm())
        return;
    changeBasePrices(plan);
}

PriceAdjustment::Plan DlgPriceAdjuster::planBasePrices(const QStringList &items) const
{
    PriceAdjustment::PercentChange change;
    change.percent = sbPercent->value();
    change.round = chkRound->isChecked();
    change.minimum = sbMinimum->value();

    const WaitCursor wait;
    QStringList files;
    CataloguePaths::Resolver catalogue(m_productFolder);
    for (const QString &item : items) {
        QString reason;
        const QString file = catalogue.toAbsolute(item, &reason);
        if (file.isEmpty())
            qWarning().noquote() << "priceAdjuster: skipped" << reason;
        else
            files << file;
    }
    return PriceAdjustment::planPercentChange(files, change);
}

bool DlgPriceAdjuster::showPreview(const PriceAdjustment::Plan &plan)
{
    PriceAdjustment::Preview preview = PriceAdjustment::preview(plan.changes);
    for (PriceAdjustment::FilePreview &file : preview.files)
        file.path = shownPath(file.path);
    DlgPricePreview dialog(this);
    dialog.setPreview(preview);
    if (!plan.unreadable.isEmpty())
        dialog.setNote(tr("%1 could not be read completely and will not be changed.")
                           .arg(DlgPricePreview::tables(plan.unreadable.size())));
    return Interaction::exec(&dialog) == QDialog::Accepted;
}

void DlgPriceAdjuster::changeBasePrices(const PriceAdjustment::Plan &plan)
{
    PriceAdjustment::ApplyResult result;
    {
        const WaitCursor wait;
        result = PriceAdjustment::applyPlan(plan.changes);
    }

    if (!plan.unreadable.isEmpty())
        Interaction::warning(this, tr("Ulvo Price Adjuster"),
            tr("These files could not be read completely and were not changed:\n%1").arg(fileList(plan.unreadable)));
    if (result.ok) {
        emit adjusted();
        Interaction::information(this, tr("Ulvo Price Adjuster"), tr("Price Changes Completed!"));
        return;
    }

    QString outcome;
    if (result.stillChanged.isEmpty()) {
        outcome = result.restored.isEmpty()
            ? tr("No prices were changed.")
            : tr("No prices were changed: the %n file(s) already changed were put back as they were.", nullptr,
                result.restored.size());
    } else {
        outcome = tr("These files were changed and could not be put back; restore them from your backup:\n%1")
                      .arg(fileList(result.stillChanged));
        outcome += QStringLiteral("\n\n")
            + tr("These files were not changed:\n%1").arg(fileList(result.restored + result.unchanged));
    }
    Interaction::critical(this, tr("Error"),
        Utils::Fs::writeFailedText(shownPath(result.failedFile), result.errorText, result.errorCode)
            + QStringLiteral("\n\n") + outcome);
    if (!result.stillChanged.isEmpty())
        emit adjusted();
}

void DlgPriceAdjuster::changePricingMode(const QStringList &items, bool trade)
{
    const QList<PriceAdjustment::SettingsTarget> targets = PriceAdjustment::settingsTargets(items);
    QStringList failed;
    {
        const WaitCursor wait;
        PricingModeChange change;
        change.trade = trade;
        if (chkMarkup->isChecked())
            change.markup = sbMarkup->value();
        if (chkDiscount->isChecked())
            change.discount = sbDiscount->value();
        change.applyVat = chkVAT->isChecked();
        failed = PriceAdjustment::applyPricingMode(m_productFolder, targets, change);
    }
    if (failed.size() < targets.size())
        emit adjusted();
    if (!failed.isEmpty()) {
        Interaction::critical(this, tr("Error"), tr("These settings could not be written:\n%1").arg(fileList(failed)));
        return;
    }
    Interaction::information(this, tr("Ulvo Price Adjuster"), tr("Price Changes Completed!"));
}

QString DlgPriceAdjuster::shownPath(const QString &file) const
{
    const QString base = Utils::Fs::withTrailingSlash(m_productFolder);
    if (!file.startsWith(base))
        return file;
    return CataloguePaths::root() + QLatin1Char('/') + file.mid(base.size());
}

QString DlgPriceAdjuster::fileList(const QStringList &files) const
{
    QStringList lines;
    for (const QString &file : files) {
        qInfo().noquote() << "priceAdjuster:" << file;
        if (lines.size() < ListedFiles)
            lines << shownPath(file);
    }
    if (files.size() > ListedFiles)
        lines << tr("... and %n more (listed in the log)", nullptr, files.size() - ListedFiles);
    return lines.join(QLatin1Char('\n'));
}
