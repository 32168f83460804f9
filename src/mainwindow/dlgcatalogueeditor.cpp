/*
 * Shows the catalogue twice, filtered to the kind picked by the radio buttons, and runs copies,
 * moves, removals and renames between the two trees through m_editor. Switching the kind calls
 * populate(), which rebuilds both trees through fillTree() and resets the count of checked
 * sources. Source check changes update that count through on_srcTree_itemChanged() and
 * WasCheckedRole, while the destination tree keeps only its current item checked. copyOrMove()
 * validates every source with checkSources() before copying, mirrors each copy in both trees with
 * showCopy(), and for a move deletes the source through removeItem() and takeOut(). Each file
 * action emits aboutToChange() first and adjusted() after any success.
 */
#include "mainwindow/dlgcatalogueeditor.h"

#include "app/interaction.h"
#include "app/windowgeometry.h"
#include "app/workspace.h"
#include "storage/cataloguepaths.h"
#include "widgets/cataloguetree.h"
#include "widgets/formhelpers.h"

#include <QButtonGroup>
#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

using FormHelpers::named;
using Kind = CatalogueEditor::Kind;

namespace {
// Settings group under which the window's geometry is restored in the constructor and saved in the
// destructor.
const QString kGeometryGroup = QStringLiteral("ctlgedt");
// Whether a source item was checked when last seen, so the count follows real changes only.
constexpr int WasCheckedRole = Qt::UserRole + 2;

// A null item counts as not checkable, so the current or previous item of a tree can be passed
// without a check.
bool isCheckable(const QTreeWidgetItem *item)
{
    return item && (item->flags() & Qt::ItemIsUserCheckable);
}

bool isChecked(const QTreeWidgetItem *item)
{
    return isCheckable(item) && item->checkState(0) == Qt::Checked;
}

// Strips only a lower-case ".csv" suffix for the questions shown to the user, e.g. "X/A.csv"
// becomes "X/A"; a name ending in ".CSV" is kept whole.
QString withoutCsv(const QString &path)
{
    return path.endsWith(QLatin1String(".csv")) ? path.chopped(4) : path;
}

// Both trees are built alike: one visible column, no header, and a second column that exists but
// stays hidden.
QTreeWidget *catalogueTree(QWidget *parent, const char *name)
{
    auto *tree = named(new QTreeWidget(parent), name);
    tree->setColumnCount(2);
    tree->setHeaderHidden(true);
    tree->setColumnHidden(1, true);
    return tree;
}
} // namespace

// Qt::Window makes the dialog its own top-level window, and WA_DeleteOnClose deletes it on close,
// which runs the destructor that saves the geometry.
DlgCatalogueEditor::DlgCatalogueEditor(QWidget *parent)
    : QDialog(parent, Qt::Window)
    , m_editor(Utils::Workspace::productFolder())
    , range_rb(named(new QRadioButton(tr("Range"), this), "range_rb"))
    , priceBand_rb(named(new QRadioButton(tr("Product Prices"), this), "priceBand_rb"))
    , extras_rb(named(new QRadioButton(tr("Extras"), this), "extras_rb"))
    , extrasPrices_b(named(new QRadioButton(tr("Extras Prices"), this), "extrasPrices_b"))
    , srcTree(catalogueTree(this, "srcTree"))
    , dstTree(catalogueTree(this, "dstTree"))
    , copy_btn(FormHelpers::button(this, "copy_btn", tr("Copy ⟶")))
    , move_btn(FormHelpers::button(this, "move_btn", tr("Move ⟶")))
    , remove_btn(FormHelpers::button(this, "remove_btn", tr("Remove")))
    , rename_btn(FormHelpers::button(
          this, "rename_btn", tr("Rename"), tr("To Rename, select the Item text (not the checkbox).")))
    , info_lbl(named(new QLabel(this), "info_lbl"))
{
    setObjectName(QStringLiteral("DlgCatalogueEditor"));
    setWindowTitle(tr("Catalogue Editor"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Single selection gives rename exactly one item to act on; checking sources does not depend
    // on the selection.
    srcTree->setSelectionMode(QAbstractItemView::SingleSelection);

    // The button group makes the four kind buttons mutually exclusive.
    auto *kinds = new QButtonGroup(this);
    auto *kindRow = new QHBoxLayout;
    kindRow->addWidget(new QLabel(tr("Select:"), this));
    for (QRadioButton *button : { range_rb, priceBand_rb, extras_rb, extrasPrices_b }) {
        kinds->addButton(button);
        kindRow->addWidget(button);
    }
    kindRow->addStretch();
    // Range is checked before the toggled handlers are connected below, so this does not fill the
    // trees; populate() is called explicitly at the end of the constructor.
    range_rb->setChecked(true);

    auto *buttons = new QVBoxLayout;
    buttons->addStretch();
    for (QPushButton *button : { copy_btn, move_btn, remove_btn, rename_btn })
        buttons->addWidget(button);
    buttons->addStretch();
    auto *trees = new QHBoxLayout;
    trees->addWidget(srcTree, 1);
    trees->addLayout(buttons);
    trees->addWidget(dstTree, 1);

    auto *instructions
        = new QLabel(tr("Click the checkboxes on the source and destination locations then click copy or move."), this);
    instructions->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(kindRow);
    layout->addWidget(instructions);
    layout->addLayout(trees, 1);
    layout->addWidget(info_lbl);

    for (QRadioButton *button : { range_rb, priceBand_rb, extras_rb, extrasPrices_b }) {
        // Changing the kind emits toggled twice, off for the old button and on for the new one;
        // reacting only to "on" rebuilds the trees once.
        connect(button, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                populate();
        });
    }
    connect(copy_btn, &QPushButton::clicked, this, &DlgCatalogueEditor::on_copy_btn_clicked);
    connect(move_btn, &QPushButton::clicked, this, &DlgCatalogueEditor::on_move_btn_clicked);
    connect(remove_btn, &QPushButton::clicked, this, &DlgCatalogueEditor::on_remove_btn_clicked);
    connect(rename_btn, &QPushButton::clicked, this, &DlgCatalogueEditor::on_rename_btn_clicked);
    connect(srcTree, &QTreeWidget::itemChanged, this, &DlgCatalogueEditor::on_srcTree_itemChanged);
    connect(srcTree, &QTreeWidget::itemSelectionChanged, this, &DlgCatalogueEditor::on_srcTree_itemSelectionChanged);
    connect(dstTree, &QTreeWidget::currentItemChanged, this, &DlgCatalogueEditor::on_dstTree_currentItemChanged);
    connect(dstTree, &QTreeWidget::itemClicked, this, &DlgCatalogueEditor::on_dstTree_itemClicked);

    Utils::Window::restoreGeometry(this, kGeometryGroup, QSize(600, 700));
    populate();
}

DlgCatalogueEditor::~DlgCatalogueEditor()
{
    Utils::Window::saveGeometry(this, kGeometryGroup);
}

// Ranges is the fallback whenever none of the other three buttons is checked.
CatalogueEditor::Kind DlgCatalogueEditor::kind() const
{
    if (priceBand_rb->isChecked())
        return Kind::ProductPrices;
    if (extras_rb->isChecked())
        return Kind::Extras;
    if (extrasPrices_b->isChecked())
        return Kind::ExtrasPrices;
    return Kind::Ranges;
}

// Replaces all of the item's flags and resets WasCheckedRole to false, so the recorded state
// matches Unchecked and the source count stays right.
void DlgCatalogueEditor::makeCheckable(QTreeWidgetItem *item)
{
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled
        | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
    item->setData(0, WasCheckedRole, false);
}

void DlgCatalogueEditor::fillTree(QTreeWidget *tree, bool sources)
{
    // Blocking signals keeps clearing and adding items away from on_srcTree_itemChanged, which
    // would otherwise change m_checkedSources while the tree is rebuilt.
    const QSignalBlocker blocker(tree);
    tree->clear();
    CatalogueTree items(tree);
    const Kind shown = kind();
    for (const QString &path : m_editor.paths(shown)) {
        // Paths ending in "/" are added as folders; only paths that CatalogueEditor accepts as a
        // source or destination of the shown kind become checkable.
        QTreeWidgetItem *item = items.add(path, path.endsWith(QLatin1Char('/')));
        if (sources ? CatalogueEditor::isSource(path, shown) : CatalogueEditor::isDestination(path, shown))
            makeCheckable(item);
    }
    // The products are shown at once.
    if (QTreeWidgetItem *top = tree->topLevelItem(0))
        top->setExpanded(true);
}

void DlgCatalogueEditor::populate()
{
    fillTree(srcTree, true);
    fillTree(dstTree, false);
    // Every rebuilt item starts unchecked and its signals were blocked, so the count is reset by
    // hand here.
    m_checkedSources = 0;
    for (QPushButton *button : { copy_btn, move_btn, remove_btn, rename_btn })
        button->setEnabled(false);
    info_lbl->clear();
}

QList<QTreeWidgetItem *> DlgCatalogueEditor::checkedSources() const
{
    QList<QTreeWidgetItem *> items;
    // Walks the whole source tree, parents before their children, so copies and removals run in
    // tree order.
    for (QTreeWidgetItemIterator it(srcTree); *it; ++it) {
        if (isChecked(*it))
            items << *it;
    }
    return items;
}

QTreeWidgetItem *DlgCatalogueEditor::destination() const
{
    // The current item counts only while it is checked; a current folder of the wrong kind yields
    // null, and copyOrMove() then does nothing.
    QTreeWidgetItem *item = dstTree->currentItem();
    return isChecked(item) ? item : nullptr;
}

void DlgCatalogueEditor::updateCopyButtons()
{
    // Copy and Move need at least one checked source and a selected destination item.
    const bool enabled = m_checkedSources != 0 && !dstTree->selectedItems().isEmpty();
    copy_btn->setEnabled(enabled);
    move_btn->setEnabled(enabled);
}

void DlgCatalogueEditor::on_srcTree_itemChanged(QTreeWidgetItem *item, int column)
{
    // itemChanged fires for any data change, text included, so only column 0 of checkable items is
    // handled.
    if (column != 0 || !isCheckable(item))
        return;
    const bool checked = item->checkState(0) == Qt::Checked;
    // Comparing with the recorded state counts real toggles only: checking an item gives Checked
    // against false, adds 1 and records true, while a later text change finds both true and
    // changes nothing.
    if (checked != item->data(0, WasCheckedRole).toBool()) {
        m_checkedSources += checked ? 1 : -1;
        // setData emits itemChanged itself, so signals are blocked to stop this handler from
        // re-entering.
        const QSignalBlocker blocker(srcTree);
        item->setData(0, WasCheckedRole, checked);
    }
    remove_btn->setEnabled(m_checkedSources != 0);
    updateCopyButtons();
    info_lbl->clear();
}

void DlgCatalogueEditor::on_srcTree_itemSelectionChanged()
{
    QTreeWidgetItem *item = srcTree->currentItem();
    // Rename needs a current item that is also selected and whose text is not a reserved name.
    rename_btn->setEnabled(item && item->isSelected() && !CatalogueEditor::isReservedName(item->text(0)));
}

void DlgCatalogueEditor::on_dstTree_currentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous)
{
    // At most one destination is checked: the current one.
    if (isCheckable(previous))
        previous->setCheckState(0, Qt::Unchecked);
    if (isCheckable(current))
        current->setCheckState(0, Qt::Checked);
    updateCopyButtons();
}

void DlgCatalogueEditor::on_dstTree_itemClicked(QTreeWidgetItem *item, int)
{
    // A click on an item left unchecked, either not checkable or unchecked through its box, clears
    // its selection, so updateCopyButtons() sees no destination.
    if (!isChecked(item))
        item->setSelected(false);
    else
        dstTree->setCurrentItem(item);
    updateCopyButtons();
}

void DlgCatalogueEditor::on_copy_btn_clicked()
{
    copyOrMove(false);
}

void DlgCatalogueEditor::on_move_btn_clicked()
{
    copyOrMove(true);
}

// Every source is checked before anything is copied, and the first failure stops everything: first
// the path check, then resolving both paths to files, then whether the source exists.
bool DlgCatalogueEditor::checkSources(
    const QList<QTreeWidgetItem *> &sources, const QString &destination, const QString &action)
{
    const QString title = tr("Copy Data");
    for (QTreeWidgetItem *item : sources) {
        const QString source = CatalogueTree::path(item);
        switch (CatalogueEditor::checkCopy(source, destination)) {
        case CatalogueEditor::CopyCheck::InvalidSource:
            Interaction::information(this, tr("Ulvo"), tr("Invalid src (%1)").arg(source));
            return false;
        case CatalogueEditor::CopyCheck::InvalidPaths:
            Interaction::information(this, title, tr("Invalid src (%1)\nOr Destination (%2)").arg(source, destination));
            return false;
        case CatalogueEditor::CopyCheck::SameFolder:
            Interaction::information(this, title,
                tr("%1 Source and destination path are the same").arg(CatalogueEditor::productFolderPath(destination)));
            return false;
        case CatalogueEditor::CopyCheck::Ok:
            break;
        }
        QString reason;
        if (m_editor.absolute(source, &reason).isEmpty() || m_editor.absolute(destination, &reason).isEmpty()) {
            Interaction::critical(this, title,
                tr("Failed to %1 (%2) to Destination (%3)\nError: %4").arg(action, source, destination, reason));
            return false;
        }
        if (!m_editor.exists(source)) {
            Interaction::information(this, tr("Ulvo"), tr("Does not exist:\n") + source);
            return false;
        }
    }
    return true;
}

void DlgCatalogueEditor::copyOrMove(bool move)
{
    const QString action = move ? tr("Move") : tr("Copy");
    QTreeWidgetItem *target = destination();
    if (!target)
        return;
    const QString folder = CatalogueTree::path(target);
    const QList<QTreeWidgetItem *> sources = checkedSources();
    if (sources.isEmpty() || !checkSources(sources, folder, action))
        return;

    // The question names what is copied from the count and the destination folder: three sources
    // going to a folder named "Extras Prices" give "Ranges", then " Extras", then " Extras
    // Prices".
    QString kindName = sources.size() > 1 ? tr("Ranges") : tr("Range");
    if (folder.contains(QLatin1String("Extras")))
        kindName = tr(" Extras");
    if (folder.contains(QLatin1String("Prices")))
        kindName += tr(" Prices");
    if (Interaction::question(this, action + tr(" Data"),
            tr("%1 : <b>%4 %2</b><br>To: <b>%3</b> ?").arg(action, kindName, folder).arg(sources.size()),
            Interaction::Yes | Interaction::No)
        != Interaction::Yes)
        return;

    // Emitted only once the user has confirmed and before the first file is touched.
    emit aboutToChange();
    bool changed = false;
    for (QTreeWidgetItem *item : sources) {
        const QString source = CatalogueTree::path(item);
        const QString copied = CatalogueEditor::copiedPath(source, folder);
        // A table of the same name in the destination is replaced only when the user says so.
        if (m_editor.exists(copied)
            && Interaction::question(this, action + tr(" Data"),
                   tr("%1 already exists.\nReplace it with %2 ?").arg(withoutCsv(copied), withoutCsv(source)),
                   Interaction::Yes | Interaction::No, Interaction::No)
                != Interaction::Yes)
            continue;
        QString error;
        if (!m_editor.copy(source, folder, &error)) {
            Interaction::information(this, tr("Copy Data"),
                tr("Failed to %1 (%2) to Destination (%3)\nError: %4").arg(action, source, folder, error));
            // A failed copy stops the remaining sources; earlier copies stay and changed keeps its
            // value, so adjusted() is still emitted.
            break;
        }
        changed = true;
        showCopy(source, folder);
        // A move removes the source without asking again; if that removal fails, the copy stays in
        // place.
        if (move)
            removeItem(item, false);
    }
    // The buttons are worked out again because a move may have deleted checked items and lowered
    // the count.
    remove_btn->setEnabled(m_checkedSources != 0);
    updateCopyButtons();
    if (changed)
        emit adjusted();
}

// Adds the copied table under the destination folder in the destination tree, and under the same
// folder in the source tree when that folder is shown there, each only when no item of that path
// exists yet. The new source item is made checkable with signals blocked, so the count is not
// touched.
void DlgCatalogueEditor::showCopy(const QString &source, const QString &folder)
{
    const QString copied = CatalogueEditor::copiedPath(source, folder);
    if (QTreeWidgetItem *target = CatalogueTree::find(dstTree, folder)) {
        target->setExpanded(true);
        if (!CatalogueTree::find(dstTree, copied)) {
            qDebug().noquote() << "newDstItem" << copied;
            CatalogueTree::makeItem(dstTree, target, copied, false);
        }
    }
    qDebug().noquote() << "search for" << folder;
    QTreeWidgetItem *sourceFolder = CatalogueTree::find(srcTree, folder);
    if (sourceFolder && !CatalogueTree::find(srcTree, copied)) {
        qDebug().noquote() << "newSrcItem" << copied;
        const QSignalBlocker blocker(srcTree);
        makeCheckable(CatalogueTree::makeItem(srcTree, sourceFolder, copied, false));
    }
}

// Resolves the path, confirms that the file exists, asks when ask is set, then removes it. Missing
// covers a file that was gone by the time of removal; every outcome other than Removed returns
// false.
bool DlgCatalogueEditor::removeItem(QTreeWidgetItem *item, bool ask)
{
    const QString path = CatalogueTree::path(item);
    QString reason;
    const QString file = m_editor.absolute(path, &reason);
    if (file.isEmpty()) {
        Interaction::critical(this, tr("Ulvo"), tr("Failed to remove %1\n%2").arg(path, reason));
        return false;
    }
    if (!m_editor.exists(path)) {
        Interaction::information(this, tr("Ulvo"), tr("Does not exist:\n") + path);
        return false;
    }
    if (ask
        && Interaction::question(this, tr("Remove Ulvo Data"), tr("Remove:\n%1 ?").arg(withoutCsv(path)),
               Interaction::Yes | Interaction::No)
            != Interaction::Yes)
        return false;
    switch (m_editor.remove(path, &reason)) {
    case CatalogueEditor::RemoveResult::Removed:
        takeOut(path);
        return true;
    case CatalogueEditor::RemoveResult::Missing:
        Interaction::information(this, tr("Ulvo"), tr("Does not exist:\n") + path);
        return false;
    case CatalogueEditor::RemoveResult::Failed:
        Interaction::information(this, tr("Ulvo"), tr("Failed to remove %1\n%2").arg(file, reason));
        return false;
    }
    return false;
}

void DlgCatalogueEditor::takeOut(const QString &path)
{
    for (QTreeWidget *tree : { srcTree, dstTree }) {
        // find() returns one match at a time, so the loop runs until no item of this path is left
        // in either tree. Checked source items lower the count as they are deleted.
        while (QTreeWidgetItem *item = CatalogueTree::find(tree, path)) {
            if (tree == srcTree && item->data(0, WasCheckedRole).toBool())
                --m_checkedSources;
            delete item;
        }
    }
}

void DlgCatalogueEditor::on_remove_btn_clicked()
{
    const QList<QTreeWidgetItem *> items = checkedSources();
    if (items.isEmpty()) {
        info_lbl->setText(tr("<font color='red'>No checked items to remove"));
        return;
    }
    emit aboutToChange();
    bool removed = false;
    // removeItem() comes first in the expression so that every item is tried even after one
    // succeeds; removed stays true once any removal worked.
    for (QTreeWidgetItem *item : items)
        removed = removeItem(item, true) || removed;
    remove_btn->setEnabled(m_checkedSources != 0);
    updateCopyButtons();
    if (removed)
        emit adjusted();
}

void DlgCatalogueEditor::on_rename_btn_clicked()
{
    QTreeWidgetItem *selected = srcTree->currentItem();
    // The button state may lag behind the tree, so the same conditions as
    // on_srcTree_itemSelectionChanged() are checked again.
    if (!selected || !selected->isSelected() || CatalogueEditor::isReservedName(selected->text(0)))
        return;
    const QString path = CatalogueTree::path(selected);
    const CatalogueEditor::Item item = CatalogueEditor::itemAt(path);
    if (item.type == CatalogueEditor::Item::Other || m_editor.absolute(path).isEmpty() || !m_renamer) {
        info_lbl->setText(tr("<font color=red>Invalid path ") + path);
        return;
    }
    // The renamer runs the main window's rename and returns the old name when the rename is
    // declined or fails; then nothing here changes.
    const QString newName = m_renamer(item);
    if (newName.isEmpty() || newName == item.name)
        return;
    const QString newPath = CatalogueEditor::renamedPath(path, newName);
    const bool folder = path.endsWith(QLatin1Char('/'));
    // Only the stored paths in both trees are updated here, and adjusted() is not emitted. When
    // folder "X/A/" becomes "X/B/", its descendant "X/A/t.csv" gets the path "X/B/t.csv", but only
    // the renamed item gets new display text.
    for (QTreeWidget *tree : { srcTree, dstTree }) {
        const QSignalBlocker blocker(tree);
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            const QString itemPath = CatalogueTree::path(*it);
            if (itemPath == path) {
                CatalogueTree::setPath(*it, newPath);
                (*it)->setText(0, CatalogueTree::displayName(newPath));
            } else if (folder && itemPath.startsWith(path)) {
                CatalogueTree::setPath(*it, newPath + itemPath.mid(path.size()));
            }
        }
    }
}
