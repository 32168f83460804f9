#include "exchange/leftovers.h"

#include "app/workspace.h"
#include "exchange/catalogueexport.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {
// QTemporaryDir replaces "XXXXXX" by six letters and digits.
const QString kImportPrefix = QStringLiteral("ulvo-import-");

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

QString importFolderTemplate()
{
    return QDir::tempPath() + QLatin1Char('/') + kImportPrefix + QStringLiteral("XXXXXX");
}

bool isLeftoverName(const QString &name, bool folder)
{
    // Utils::Fs::PendingFile: "." + target name + "." + a base-36 number + ".part"; only archive
    // targets, the files written that way.
    static const QRegularExpression pending(
        QStringLiteral("^\\..+\\.(ulz|zip)\\.[0-9a-z]{1,7}\\.part$"), QRegularExpression::CaseInsensitiveOption);
    // The import's unpacked copy.
    static const QRegularExpression import(QStringLiteral("^ulvo-import-[A-Za-z0-9]{6}$"));
    // A folder replaced by cloud data: the new copy filled beside it and the old one moved aside.
    static const QRegularExpression swap(QStringLiteral("^\\..+\\.(new|old)-[A-Za-z0-9]{6}$"));
    if (folder)
        return import.match(name).hasMatch() || swap.match(name).hasMatch();
    return pending.match(name).hasMatch();
}

QStringList removeIn(const QStringList &folders)
{
    QStringList removed;
    QSet<QString> seen;
    for (const QString &folder : folders) {
        const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
        if (folder.isEmpty() || seen.contains(clean) || !QFileInfo(clean).isDir())
            continue;
        seen.insert(clean);
        const QFileInfoList entries
            = QDir(clean).entryInfoList(QDir::Dirs | QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo &entry : entries) {
            if (entry.isSymLink() || !ownedByThisUser(entry))
                continue;
            const bool folderEntry = entry.isDir();
            if (!isLeftoverName(entry.fileName(), folderEntry))
                continue;
            const QString path = entry.absoluteFilePath();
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
    static const QRegularExpression tableCopy(
        QStringLiteral("^.+\\.csv\\.[A-Za-z0-9]{6}$"), QRegularExpression::CaseInsensitiveOption);
    QStringList removed;
    const QDir product(productPath);
    for (const QString &sub : { QStringLiteral("Prices"), QStringLiteral("Ranges"), QStringLiteral("Extras"),
             QStringLiteral("Extras/Prices") }) {
        const QDir folder(product.filePath(sub));
        const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QFileInfo &entry : entries) {
            if (entry.isSymLink() || !ownedByThisUser(entry) || !tableCopy.match(entry.fileName()).hasMatch())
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
