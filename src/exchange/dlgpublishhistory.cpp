#include "exchange/dlgpublishhistory.h"

#include "app/interaction.h"
#include "app/windowgeometry.h"
#include "widgets/formhelpers.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using FormHelpers::named;

namespace {
const QString kGeometryGroup = QStringLiteral("historydlg");
// Longest list of names a comparison shows under one heading.
constexpr int ListedNames = 10;

enum Column { PublishedColumn, SizeColumn, ProductsColumn, StateColumn };

struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

QString listed(const QStringList &names)
{
    QStringList lines;
    for (int i = 0; i < names.size() && i < ListedNames; ++i)
        lines << QStringLiteral("    ") + names.at(i);
    if (names.size() > ListedNames)
        lines << QStringLiteral("    ") + DlgPublishHistory::tr("... and %1 more").arg(names.size() - ListedNames);
    return lines.join(QLatin1Char('\n'));
}
} // namespace

DlgPublishHistory::DlgPublishHistory(const QString &accountFolder, const QString &productFolder, QWidget *parent)
    : QDialog(parent)
    , m_history(accountFolder)
    , m_productFolder(productFolder)
    , lblFolder(named(new QLabel(this), "lblFolder"))
    , historyList(named(new QTreeWidget(this), "historyList"))
    , btnCompare(FormHelpers::button(this, "btnCompare", tr("Compare with Catalogue..."),
          tr("What has changed in the catalogue since this upload")))
    , btnRestore(FormHelpers::button(
          this, "btnRestore", tr("Restore..."), tr("Choose items of this upload to bring back with the import")))
    , btnClose(FormHelpers::button(this, "btnClose", tr("Close")))
{
    setObjectName(QStringLiteral("DlgPublishHistory"));
    setWindowTitle(tr("Publish History"));
    lblFolder->setWordWrap(true);
    lblFolder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblFolder->setText(tr("Copies of the last product uploads from this computer (up to %1), newest first, kept in %2")
                           .arg(PublishHistory::Kept)
                           .arg(QDir::toNativeSeparators(m_history.folder())));
    historyList->setColumnCount(4);
    historyList->setHeaderLabels({ tr("Published"), tr("Size"), tr("Products"), tr("State") });
    historyList->setRootIsDecorated(false);
    historyList->setSelectionMode(QAbstractItemView::SingleSelection);
    historyList->header()->setStretchLastSection(true);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnCompare);
    buttons->addWidget(btnRestore);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblFolder);
    layout->addWidget(historyList, 1);
    layout->addLayout(buttons);

    connect(btnCompare, &QPushButton::clicked, this, &DlgPublishHistory::on_btnCompare_clicked);
    connect(btnRestore, &QPushButton::clicked, this, &DlgPublishHistory::on_btnRestore_clicked);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(historyList, &QTreeWidget::currentItemChanged, this, &DlgPublishHistory::updateButtons);
    Utils::Window::restoreGeometry(this, kGeometryGroup, QSize(620, 400));
    refresh();
}

DlgPublishHistory::~DlgPublishHistory()
{
    Utils::Window::saveGeometry(this, kGeometryGroup);
}

void DlgPublishHistory::refresh()
{
    {
        const WaitCursor wait;
        m_entries = m_history.entries();
    }
    historyList->clear();
    const QLocale locale;
    for (const PublishHistory::Entry &entry : qAsConst(m_entries)) {
        auto *item = new QTreeWidgetItem(historyList);
        item->setText(PublishedColumn, locale.toString(entry.published, QLocale::ShortFormat));
        item->setText(SizeColumn, locale.formattedDataSize(entry.size));
        item->setTextAlignment(SizeColumn, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(ProductsColumn, entry.products < 0 ? QStringLiteral("?") : QString::number(entry.products));
        item->setTextAlignment(ProductsColumn, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(StateColumn, entry.damaged ? tr("Damaged") : tr("OK"));
        item->setToolTip(StateColumn, entry.problem);
        if (entry.damaged) {
            for (int column = 0; column < historyList->columnCount(); ++column)
                item->setForeground(column, QColor(160, 0, 0));
        }
    }
    for (int column = 0; column < StateColumn; ++column)
        historyList->resizeColumnToContents(column);
    if (historyList->topLevelItemCount() > 0)
        historyList->setCurrentItem(historyList->topLevelItem(0));
    updateButtons();
}

const PublishHistory::Entry *DlgPublishHistory::chosen() const
{
    const int row = historyList->indexOfTopLevelItem(historyList->currentItem());
    if (row < 0 || row >= m_entries.size() || m_entries.at(row).damaged)
        return nullptr;
    return &m_entries.at(row);
}

void DlgPublishHistory::updateButtons()
{
    const bool usable = chosen() != nullptr;
    btnCompare->setEnabled(usable);
    btnRestore->setEnabled(usable);
}

QString DlgPublishHistory::comparisonText(const PublishHistory::Comparison &comparison)
{
    if (comparison.same())
        return tr("The catalogue is the same as this upload.");
    QStringList parts;
    auto add = [&parts](const QString &heading, const QStringList &names) {
        if (!names.isEmpty())
            parts << heading.arg(names.size()) + QLatin1Char('\n') + listed(names);
    };
    add(tr("Products added since (%1):"), comparison.productsAdded);
    add(tr("Products removed since (%1):"), comparison.productsRemoved);
    add(tr("Products changed (%1):"), comparison.productsChanged);
    add(tr("Tables added (%1):"), comparison.tablesAdded);
    add(tr("Tables removed (%1):"), comparison.tablesRemoved);
    QStringList changed;
    for (const PublishHistory::TableChange &table : comparison.tablesChanged)
        changed << (table.cells == 1 ? tr("%1: 1 cell").arg(table.path)
                                     : tr("%1: %2 cells").arg(table.path, QString::number(table.cells)));
    if (!changed.isEmpty())
        parts << tr("Tables changed (%1, %2 in all):")
                     .arg(QString::number(changed.size()),
                         comparison.cellsChanged() == 1 ? tr("1 cell") : tr("%1 cells").arg(comparison.cellsChanged()))
                + QLatin1Char('\n') + listed(changed);
    add(tr("Settings and notes changed (%1):"), comparison.settingsChanged);
    return tr("Since this upload:") + QStringLiteral("\n\n") + parts.join(QStringLiteral("\n\n"));
}

void DlgPublishHistory::on_btnCompare_clicked()
{
    const PublishHistory::Entry *entry = chosen();
    if (!entry)
        return;
    PublishHistory::Comparison comparison;
    {
        const WaitCursor wait;
        comparison = PublishHistory::compare(entry->path, PublishHistory::catalogueFiles(m_productFolder));
    }
    if (!comparison.ok) {
        Interaction::critical(this, tr("Publish History"),
            tr("This upload's copy is damaged and cannot be compared:\n%1").arg(comparison.errorText));
        refresh();
        return;
    }
    Interaction::information(this, tr("Publish History"), comparisonText(comparison));
}

void DlgPublishHistory::on_btnRestore_clicked()
{
    const PublishHistory::Entry *entry = chosen();
    if (!entry)
        return;
    QString problem;
    bool whole = false;
    {
        const WaitCursor wait;
        whole = PublishHistory::verify(entry->path, &problem);
    }
    if (!whole) {
        Interaction::critical(
            this, tr("Publish History"), tr("This upload's copy is damaged and cannot be restored:\n%1").arg(problem));
        refresh();
        return;
    }
    m_restorePath = entry->path;
    accept();
}
