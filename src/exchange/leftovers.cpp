/*
 * Deletes the temporaries that an interrupted run left behind, recognising them by the names
 * TemporaryNames gives and skipping links and entries of other users. removeAfterInterruptedRuns
 * gathers the folders the program writes into and hands them to removeIn, which looks one level
 * deep only. removeInProduct walks a product's four table folders and removes only the copies made
 * while saving a ".csv" table. Each function logs every removal and every failure and returns the
 * paths it removed.
 */
#include "exchange/leftovers.h"

#include "app/temporarynames.h"
#include "app/workspace.h"
#include "exchange/catalogueexport.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {
// On Unix an entry counts as this user's only when its owner id equals the real user id; on other
// systems every entry counts, so only the name and link checks decide there.
bool ownedByThisUser(const QFileInfo &info)
{
#ifdef Q_OS_UNIX
    return info.ownerId() == uint(::getuid());
#else
    Q_UNUSED(info);
    return true;
#endif
}
} // namespace

namespace Utils::Leftovers {

QStringList removeIn(const QStringList &folders)
{
    QStringList removed;
    QSet<QString> seen;
    for (const QString &folder : folders) {
        // Paths are made absolute and cleaned before the duplicate check, so "tmp", "./tmp" and
        // the absolute form of the same folder are walked once.
        const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
        if (folder.isEmpty() || seen.contains(clean) || !QFileInfo(clean).isDir())
            continue;
        seen.insert(clean);
        const QFileInfoList entries
            = QDir(clean).entryInfoList(QDir::Dirs | QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo &entry : entries) {
            // Links are skipped before their names are looked at, so nothing a link leads to is
            // touched.
            if (entry.isSymLink() || !ownedByThisUser(entry))
                continue;
            const bool folderEntry = entry.isDir();
            if (!TemporaryNames::isTemporary(entry.fileName(), folderEntry))
                continue;
            const QString path = entry.absoluteFilePath();
            // Folders go with everything in them; a failed removal is only logged and is not
            // returned.
            const bool ok = folderEntry ? QDir(path).removeRecursively() : QFile::remove(path);
            if (ok) {
                qInfo() << "Removed the leftover of an interrupted run:" << path;
                removed << path;
            } else {
                qWarning() << "Failed to remove the leftover of an interrupted run:" << path;
            }
        }
    }
    return removed;
}

QStringList removeAfterInterruptedRuns()
{
    QStringList folders { QDir::tempPath(), CatalogueExport::exportFolder() };
    const QString data = Utils::Workspace::dataFolder();
    if (!data.isEmpty())
        folders << data;
    const QString products = Utils::Workspace::productFolder();
    if (!products.isEmpty())
        folders << QFileInfo(QDir::cleanPath(products)).absolutePath();
    return removeIn(folders);
}

QStringList removeInProduct(const QString &productPath)
{
    if (productPath.isEmpty())
        return {};
    // Only what saving a table leaves: the settings files beside the tables are saved rarely.
    const auto isTableCopy = [](const QString &name) {
        // A file qualifies only when TemporaryNames takes it for a save leftover and the file it
        // stands for ends in ".csv" in any letter case; leftovers of the settings files are left
        // alone.
        return TemporaryNames::isSaveLeftover(name)
            && TemporaryNames::savedFileOf(name).endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);
    };
    QStringList removed;
    const QDir product(productPath);
    for (const QString &sub : { QStringLiteral("Prices"), QStringLiteral("Ranges"), QStringLiteral("Extras"),
             QStringLiteral("Extras/Prices") }) {
        const QDir folder(product.filePath(sub));
        const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QFileInfo &entry : entries) {
            if (entry.isSymLink() || !ownedByThisUser(entry) || !isTableCopy(entry.fileName()))
                continue;
            const QString path = entry.absoluteFilePath();
            if (QFile::remove(path)) {
                qInfo() << "Removed the leftover of an interrupted save:" << path;
                removed << path;
            } else {
                qWarning() << "Failed to remove the leftover of an interrupted save:" << path;
            }
        }
    }
    return removed;
}

} // namespace Utils::Leftovers
