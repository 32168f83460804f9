#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The catalogue as the tools that work on many tables at once show it (the price adjuster and
// the catalogue editor): every folder and table file below the account's product folder, named
// by a path that begins with "Products/" whatever the product folder is called or wherever it
// lies, with "/" separators; folder paths end in "/". Such a path comes back from a tree item, so
// before a file is read, written, copied or removed it is mapped to the disk by toAbsolute(),
// which refuses anything that could reach outside the product folder.
namespace CataloguePaths {

// The first step of every path: "Products".
QString root();

// Every folder (ending in "/") and every "*.csv" file below the product folder, at any depth,
// as paths beginning "Products/": the folders first, then the files, each in path order
// ignoring case. Hidden entries are not listed; folders reached through symbolic links are
// listed but not entered. Nothing without a product folder.
QStringList list(const QString &productFolder);

// Splits a path into its steps (empty steps dropped).
QStringList steps(const QString &path);

// The file system path of a catalogue path. Empty, with the reason in errorText, when the path
// does not begin with "Products/", holds an empty, "." or ".." step, a backslash or a drive
// letter, or leads (symbolic links followed, as far as the path exists) outside the product
// folder.
QString toAbsolute(const QString &productFolder, const QString &path, QString *errorText = nullptr);

// The same for many paths of one catalogue in one operation: the real location of every folder is
// found once (a catalogue changes nothing about its folders while the operation runs).
class Resolver
{
public:
    explicit Resolver(const QString &productFolder);
    QString toAbsolute(const QString &path, QString *errorText = nullptr);

private:
    // The real location of a path as far as it exists: the deepest existing entry of it with
    // symbolic links resolved, followed by the steps that do not exist yet.
    static QString realLocation(const QString &path);
    QString realFolder(const QString &folder);

    QString m_base;
    QString m_realBase;
    QHash<QString, QString> m_realFolders;
};

} // namespace CataloguePaths
