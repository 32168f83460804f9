// Prepares the default workspace for a new installation: when the application settings lead to
// no account folder, the template account folder (data/UlvoData of the source tree) is copied to
// the folder "UlvoData" of the workspace root. An existing workspace is never touched.
//
// Usage: ulvo-prepare-workspace <template folder>

#include "app/appinfo.h"
#include "app/utils.h"
#include "app/workspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTextStream>

namespace {
bool hasAccount(const QString &root)
{
    const QFileInfoList folders = QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo &folder : folders) {
        if (QFileInfo::exists(QDir(folder.filePath()).filePath(QStringLiteral("account.ini"))))
            return true;
    }
    return false;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    AppInfo::apply();
    QTextStream out(stdout);
    QTextStream err(stderr);

    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2 || !QFileInfo(args.at(1)).isDir()) {
        err << "Usage: ulvo-prepare-workspace <template account folder>\n";
        return 2;
    }
    const QString templateFolder = QFileInfo(args.at(1)).absoluteFilePath();

    QSettings settings;
    const QString root = Utils::Workspace::rootFolderFromSettings(settings);

    const QString accountName = settings.value(QStringLiteral("accountName")).toString();
    if ((!accountName.isEmpty() && QFileInfo(QDir(root).filePath(accountName)).isDir()) || hasAccount(root)) {
        out << "Workspace ready: " << QDir::toNativeSeparators(root) << "\n";
        return 0;
    }

    const QString target = QDir(root).filePath(QStringLiteral("UlvoData"));
    if (QFileInfo::exists(target)) {
        err << "A folder UlvoData without account.ini is in the way: " << QDir::toNativeSeparators(target) << "\n";
        return 1;
    }
    // Copy beside the target and rename it into place, so an interrupted copy is never taken
    // for a workspace.
    const QString staging = QDir(root).filePath(QStringLiteral(".UlvoData.partial"));
    QDir(staging).removeRecursively();
    if (!Utils::Fs::copyFolder(templateFolder, staging, false)) {
        err << "Failed to prepare the workspace: " << Utils::lastError() << "\n";
        QDir(staging).removeRecursively();
        return 1;
    }
    QDir().mkpath(QDir(staging).filePath(QStringLiteral("Products")));
    if (!QDir().rename(staging, target)) {
        err << "Failed to move the workspace into place: " << QDir::toNativeSeparators(target) << "\n";
        QDir(staging).removeRecursively();
        return 1;
    }
    out << "Workspace prepared: " << QDir::toNativeSeparators(target) << "\n";
    return 0;
}
