#pragma once

#include <QHash>
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

// Trees of catalogue paths (CataloguePaths: "Products/<product>/...", folders ending in "/"),
// as the price adjuster and the catalogue editor show them: one item per path step, items
// shared between paths with the same beginning, a table file shown by its name without ".csv",
// folders and files with the file system's icons. Every item carries its path in PathRole of
// column 0 and, when the tree has a second column, as the text of column 1.
class CatalogueTree
{
public:
    static constexpr int PathRole = 0x0100; // Qt::UserRole

    explicit CatalogueTree(QTreeWidget *tree);

    // Adds the items of a path that are still missing and returns the item of its last step.
    // When lastIsFolder is false the last step is a leaf, even if its path has no ".csv".
    QTreeWidgetItem *add(const QString &path, bool lastIsFolder);
    QTreeWidgetItem *item(const QString &path) const { return m_items.value(path); }

    // One item for a path under parent (at the top without one): enabled and selectable.
    static QTreeWidgetItem *makeItem(QTreeWidget *tree, QTreeWidgetItem *parent, const QString &path, bool folder);
    static QString path(const QTreeWidgetItem *item);
    static void setPath(QTreeWidgetItem *item, const QString &path);
    // The name an item shows for a path.
    static QString displayName(const QString &path);
    // The first item of a tree with that path, or null.
    static QTreeWidgetItem *find(QTreeWidget *tree, const QString &path);

private:
    QTreeWidget *m_tree;
    QHash<QString, QTreeWidgetItem *> m_items;
};
