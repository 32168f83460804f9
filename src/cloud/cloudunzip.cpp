#include "cloud/cloudstore.h"

#include "app/utils.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("CloudStore", text);
}

// The entry name with "/" separators, or an empty text when the name could lead outside the
// destination folder: an absolute path, a drive or stream name, or a ".." step.
QString safeEntryName(const QString &name, const QString &destination)
{
    QString path = name;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char(':'))
        || path.contains(QChar(0)))
        return QString();
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part == QLatin1String(".."))
            return QString();
    }
    const QString target = QDir::cleanPath(destination + QLatin1Char('/') + path);
    if (!target.startsWith(destination + QLatin1Char('/')))
        return QString();
    return path;
}
} // namespace

namespace Utils {

bool unzipCloudData(const QString &zipPath, const QString &destination)
{
    qInfo() << "destDir: " << destination;
    const QString destDir = QDir::cleanPath(QDir::fromNativeSeparators(destination));
    if (destination.trimmed().isEmpty() || QDir(destDir).isRoot()) {
        // Removing "everything in" an empty path would empty the working folder.
        qCritical() << "unzipCloudData: refused destination" << destination;
        setLastError(tr("Failed to create local data: ") + destination);
        return false;
    }

    QuaZip zip(zipPath);
    if (!zip.open(QuaZip::mdUnzip)) {
        setLastError(tr("Invalid data from the cloud: %1\n").arg(zip.getZipError()));
        return false;
    }

    // Every entry is checked before the old content goes: a damaged or hostile archive leaves
    // the destination as it was.
    QStringList names;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        const QString name = zip.getCurrentFileName();
        const QString path = safeEntryName(name, destDir);
        if (path.isEmpty()) {
            qWarning() << "unzipCloudData: entry outside the destination refused:" << name;
            setLastError(tr("Invalid data from the cloud: %1\n").arg(name));
            return false;
        }
        names.append(path);
    }
    if (zip.getZipError() != UNZ_OK) {
        setLastError(tr("Invalid data from the cloud: %1\n").arg(zip.getZipError()));
        return false;
    }

    if (QFileInfo::exists(destDir) && !QDir(destDir).removeRecursively())
        qWarning() << "Failed to removeDir" << destDir;

    bool ok = true;
    int index = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile(), ++index) {
        const QString &name = names.at(index);
        if (name.endsWith(QLatin1Char('/'))) {
            // A folder entry.
            const QString folder = destDir + QLatin1Char('/') + name;
            if (!QDir().mkpath(folder)) {
                qCritical() << "Failed to mkpath: " << folder;
                setLastError(tr("Failed to create local data: ") + folder);
                return false;
            }
            continue;
        }

        QuaZipFile entry(&zip);
        if (!entry.open(QIODevice::ReadOnly)) {
            qWarning() << "Failed to open compressed file" << name;
            setLastError(tr("Invalid data from the cloud: %1\n").arg(entry.getZipError()));
            ok = false;
            continue;
        }
        const QByteArray content = entry.readAll();
        int error = entry.getZipError();
        const bool complete = error == UNZ_OK && content.size() == entry.usize();
        entry.close();
        if (error == UNZ_OK)
            error = entry.getZipError();
        if (!complete || error != UNZ_OK) {
            // The entry's data could not be unpacked or did not match its checksum.
            if (error == UNZ_OK)
                error = UNZ_BADZIPFILE;
            qWarning() << "Failed to open compressed file" << name << error;
            setLastError(tr("Invalid data from the cloud: %1\n").arg(error));
            ok = false;
            continue;
        }
        if (content.size() < 4)
            qWarning() << "Invalid file" << name << "size= " << content.size();

        const QString folderPart = QFileInfo(name).path();
        const QString folder = folderPart == QLatin1String(".") ? destDir : destDir + QLatin1Char('/') + folderPart;
        if (!QDir().mkpath(folder)) {
            qCritical() << "Failed to mkpath: " << folder;
            setLastError(tr("Failed to create local data: ") + folder);
            return false;
        }

        const QString target = destDir + QLatin1Char('/') + name;
        qInfo() << "Write " << target;
        QSaveFile file(target);
        if (!file.open(QIODevice::WriteOnly)) {
            qCritical() << "Failed to open: " << target << file.errorString();
            setLastError(tr("Failed to open local data folder") + target);
            ok = false;
            continue;
        }
        if (file.write(content) != content.size() || !file.commit()) {
            qCritical() << "Failed to write to: " << target << file.errorString();
            file.cancelWriting();
            setLastError(tr("Failed to write to local data folder") + target);
            ok = false;
        }
    }
    return ok;
}

} // namespace Utils
