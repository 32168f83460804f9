/*
 * Builds a QTreeWidget from slash-separated catalogue paths. Each path step gets one item, and
 * items already made for a shared beginning are reused. add() keys its hash by the path so far,
 * with a trailing slash on folders, so each item's stored path equals its key. makeItem() picks
 * the icon and shown name, and setPath() stores the path in PathRole and, when there is one,
 * column 1. find() scans the whole tree by stored path instead of using the hash.
 */
#include "widgets/cataloguetree.h"

#include "storage/cataloguepaths.h"

#include <QFileIconProvider>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

static_assert(CatalogueTree::PathRole == Qt::UserRole, "paths are user data");

CatalogueTree::CatalogueTree(QTreeWidget *tree)
    : m_tree(tree)
{ }

QTreeWidgetItem *CatalogueTree::add(const QString &path, bool lastIsFolder)
{
    const QStringList steps = CataloguePaths::steps(path);
    QTreeWidgetItem *parent = nullptr;
    QString prefix;
    for (int i = 0; i < steps.size(); ++i) {
        prefix += steps.at(i);
        const bool folder = i < steps.size() - 1 || lastIsFolder;
        // For "Products/Blinds/Prices.csv" the keys are "Products/", "Products/Blinds/" and
        // "Products/Blinds/Prices.csv". The trailing slash keeps a folder and a file of the same
        // name apart.
        const QString key = folder ? prefix + QLatin1Char('/') : prefix;
        QTreeWidgetItem *item = m_items.value(key);
        if (!item) {
            // A leaf whose name lacks ".csv" still gets the folder icon.
            item = makeItem(m_tree, parent, key, folder || !key.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive));
            m_items.insert(key, item);
        }
        parent = item;
        prefix += QLatin1Char('/');
    }
    return parent;
}

QTreeWidgetItem *CatalogueTree::makeItem(QTreeWidget *tree, QTreeWidgetItem *parent, const QString &path, bool folder)
{
    static const QFileIconProvider icons;
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(0, displayName(path));
    item->setIcon(0, icons.icon(folder ? QFileIconProvider::Folder : QFileIconProvider::File));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    setPath(item, path);
    return item;
}

QString CatalogueTree::path(const QTreeWidgetItem *item)
{
    return item ? item->data(0, PathRole).toString() : QString();
}

void CatalogueTree::setPath(QTreeWidgetItem *item, const QString &path)
{
    item->setData(0, PathRole, path);
    if (item->treeWidget() && item->treeWidget()->columnCount() > 1)
        item->setText(1, path);
}

QString CatalogueTree::displayName(const QString &path)
{
    const QStringList steps = CataloguePaths::steps(path);
    QString name = steps.isEmpty() ? QString() : steps.last();
    if (!path.endsWith(QLatin1Char('/')) && name.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

QTreeWidgetItem *CatalogueTree::find(QTreeWidget *tree, const QString &path)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (CatalogueTree::path(*it) == path)
            return *it;
    }
    return nullptr;
}
