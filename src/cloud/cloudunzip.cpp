#include "cloud/cloudstore.h"

#include "app/temporarynames.h"
#include "app/utils.h"
#include "exchange/ziputils.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {
// The translation context of the cloud store's texts.
struct CloudUnzipText
{
    Q_DECLARE_TR_FUNCTIONS(CloudStore)
};

QString invalidDataText(const QString &detail)
{
    return CloudUnzipText::tr("Invalid data from the cloud: %1\n").arg(detail);
}

bool failed(const QString &text)
{
    Utils::setLastError(text);
    return false;
}

// The words of a failed extraction. Paths inside the folder being filled are named by their
// place in the destination.
QString extractionErrorText(const ZipExtraction &result, const QString &staging, const QString &destination)
{
    QString path = result.path;
    if (path.startsWith(staging))
        path = destination + path.mid(staging.size());
    switch (result.status) {
    case ZipExtraction::FolderFailed:
        qCritical() << "Failed to mkpath: " << path;
        return CloudUnzipText::tr("Failed to create local data: ") + path;
    case ZipExtraction::OpenFailed:
        qCritical() << "Failed to open: " << path;
        return CloudUnzipText::tr("Failed to open local data folder") + path;
    case ZipExtraction::WriteFailed:
        qCritical() << "Failed to write to: " << path;
        return CloudUnzipText::tr("Failed to write to local data folder") + path;
    case ZipExtraction::DamagedEntry:
        qWarning() << "Failed to open compressed file" << path << result.zipError;
        return invalidDataText(result.zipError != 0 ? QString::number(result.zipError) : path);
    case ZipExtraction::Cancelled:
        return CloudUnzipText::tr("Unpacking the cloud data was cancelled.");
    case ZipExtraction::UnsafeEntry:
    case ZipExtraction::Unreadable:
    case ZipExtraction::BeyondLimits:
    case ZipExtraction::TooManyEntries:
    case ZipExtraction::SameFile:
    case ZipExtraction::Done:
        break;
    }
    return invalidDataText(QString::number(result.zipError));
}

// Puts the new folder in the place of the destination: the old folder is moved aside, the new
// one moved in, and only then is the old one removed. If the new one cannot be moved in, the old
// one goes back.
bool swapInto(QTemporaryDir &fresh, const QString &destination)
{
    const QFileInfo info(destination);
    if (!info.exists()) {
        if (!QDir().rename(fresh.path(), destination))
            return failed(CloudUnzipText::tr("Failed to create local data: ") + destination);
        fresh.setAutoRemove(false);
        return true;
    }
    // The new folder takes the old one's permissions (a temporary folder is private).
    QFile::setPermissions(fresh.path(), info.permissions());
    QTemporaryDir old(Utils::TemporaryNames::oldFolderTemplate(destination));
    if (!old.isValid() || !QDir().rmdir(old.path()) || !QDir().rename(destination, old.path()))
        return failed(CloudUnzipText::tr("Failed to create local data: ") + destination);
    if (!QDir().rename(fresh.path(), destination)) {
        QDir().rename(old.path(), destination);
        old.setAutoRemove(false);
        return failed(CloudUnzipText::tr("Failed to create local data: ") + destination);
    }
    fresh.setAutoRemove(false);
    if (!old.remove())
        qWarning() << "Failed to removeDir" << old.path();
    return true;
}
} // namespace

namespace Utils::Cloud {

bool unzipCloudData(const QString &zipPath, const QString &destination, const ZipProgress &progress, int maxEntries)
{
    qInfo() << "destDir: " << destination;
    const QString destDir = QDir::cleanPath(QDir::fromNativeSeparators(destination));
    if (destination.trimmed().isEmpty() || QDir(destDir).isRoot()) {
        // Replacing "everything in" an empty path would replace the working folder.
        qCritical() << "unzipCloudData: refused destination" << destination;
        return failed(CloudUnzipText::tr("Failed to create local data: ") + destination);
    }

    // Names, sizes and limits are checked before anything is written.
    const ZipContents contents = ZipUtils::inspect(zipPath, maxEntries);
    switch (contents.status) {
    case ZipContents::Ok:
        break;
    case ZipContents::Unreadable:
        return failed(invalidDataText(QString::number(contents.zipError)));
    case ZipContents::UnsafeEntry:
        qWarning() << "unzipCloudData: entry outside the destination refused:" << contents.refusedName;
        return failed(invalidDataText(contents.refusedName));
    case ZipContents::BeyondLimits:
        return failed(invalidDataText(CloudUnzipText::tr("it claims %1 MB").arg(contents.claimed / (1024 * 1024))));
    case ZipContents::TooManyEntries:
    case ZipContents::SameFile:
        return failed(invalidDataText(ZipUtils::refusalText(contents)));
    }
    for (int i = 0; i < contents.names.size(); ++i) {
        if (contents.sizes.at(i) < 4 && !contents.names.at(i).endsWith(QLatin1Char('/')))
            qWarning() << "Invalid file" << contents.names.at(i) << "size= " << contents.sizes.at(i);
    }

    // Everything is unpacked and checked in a new folder beside the destination, which takes
    // the destination's place only when complete: until then the old folder stays as it was.
    const QString parent = QFileInfo(destDir).absolutePath();
    if (!QDir().mkpath(parent)) {
        qCritical() << "Failed to mkpath: " << parent;
        return failed(CloudUnzipText::tr("Failed to create local data: ") + parent);
    }
    QTemporaryDir fresh(Utils::TemporaryNames::newFolderTemplate(destDir));
    if (!fresh.isValid()) {
        qCritical() << "Failed to mkpath: " << fresh.path();
        return failed(CloudUnzipText::tr("Failed to create local data: ") + destDir);
    }
    const ZipExtraction result = ZipUtils::extract(zipPath, contents, fresh.path(), progress);
    if (result.status != ZipExtraction::Done)
        return failed(extractionErrorText(result, fresh.path(), destDir));
    for (const QString &path : result.written)
        qInfo() << "Write " << destDir + path.mid(fresh.path().size());
    return swapInto(fresh, destDir);
}

} // namespace Utils::Cloud
