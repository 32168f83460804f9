#include "app/workspace.h"

#include "app/inifiles.h"
#include "app/utils.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

#include <memory>

namespace {
struct WorkspaceState
{
    std::unique_ptr<QSettings> appSettings;
    std::unique_ptr<QSettings> accountSettings;
    QString rootFolder;
    QString accountName;
    QString dataFolder;
    QString cfgFolder;
    QString productFolder;
    QString account;
};

WorkspaceState &state()
{
    static WorkspaceState s;
    return s;
}

QString lastFolderName(const QString &path)
{
    QString p = QDir::fromNativeSeparators(path);
    while (p.endsWith(QLatin1Char('/')) && p.size() > 1)
        p.chop(1);
    return QFileInfo(p).fileName();
}

QString parentFolder(const QString &path)
{
    QString p = QDir::fromNativeSeparators(path);
    while (p.endsWith(QLatin1Char('/')) && p.size() > 1)
        p.chop(1);
    return QFileInfo(p).absolutePath();
}

// Creates a folder with its missing parents and returns the folders that did not exist before,
// deepest last, so that a failed start can take them away again.
QStringList makePath(const QString &path)
{
    QStringList created;
    QString p = QDir::cleanPath(path);
    while (!p.isEmpty() && !QFileInfo::exists(p)) {
        created.prepend(p);
        const QString parent = QFileInfo(p).absolutePath();
        if (parent == p)
            break;
        p = parent;
    }
    QDir().mkpath(path);
    return created;
}
} // namespace

namespace Utils::Workspace {

bool openWorkspace(QString *errorText)
{
    WorkspaceState &s = state();
    s.accountSettings.reset();
    s.appSettings = std::make_unique<QSettings>();
    QSettings &settings = *s.appSettings;
    protectSettingsFile(settings);

    QString legacy = settings.value(QStringLiteral("DataFolder")).toString();
    QString accountName = settings.value(QStringLiteral("accountName")).toString();
    if (accountName.isEmpty() && !legacy.isEmpty()) {
        accountName = lastFolderName(legacy);
        settings.setValue(QStringLiteral("accountName"), accountName);
    }

    QString root = settings.value(QStringLiteral("rootFolder")).toString();
    if (root.isEmpty()) {
        root = rootFolderFromSettings(settings);
        if (!legacy.isEmpty()) {
            accountName = lastFolderName(legacy);
        } else {
            legacy = QDir(root).absoluteFilePath(QStringLiteral("UlvoData"));
            accountName = QStringLiteral("UlvoData");
        }
        settings.setValue(QStringLiteral("rootFolder"), root);
        settings.setValue(QStringLiteral("accountName"), accountName);
    }

    if (!root.isEmpty() && legacy.isEmpty()) {
        if (accountName.isEmpty()) {
            legacy = QDir(root).filePath(QStringLiteral("UlvoData"));
            accountName = QStringLiteral("UlvoData");
        } else {
            legacy = QDir(root).filePath(accountName);
        }
    }

    const QString logs = QDir(root).filePath(QStringLiteral("logs"));
    const QStringList createdFolders = makePath(logs);
    Utils::Fs::makeOwnerOnly(logs);

    if (!QFileInfo::exists(legacy)) {
        QDir rootDir(root);
        const QFileInfoList folders
            = rootDir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo &info : folders) {
            qDebug() << "info.filePath()" << info.filePath();
            const QString ini = QDir(info.filePath()).filePath(QStringLiteral("account.ini"));
            if (QFileInfo::exists(ini)) {
                QSettings other(ini, IniFiles::format());
                s.account = other.value(QStringLiteral("account")).toString();
                legacy = info.filePath();
                accountName = info.fileName();
                break;
            }
        }
    }

    s.rootFolder = root;
    s.accountName = accountName;
    s.dataFolder = Utils::Fs::withTrailingSlash(QDir(root).absoluteFilePath(accountName));

    if (QFileInfo(s.dataFolder).isDir()) {
        s.dataFolder = Utils::Fs::withTrailingSlash(s.dataFolder);
        s.cfgFolder = Utils::Fs::withTrailingSlash(QDir(s.dataFolder).absoluteFilePath(QStringLiteral("Cfg")));
        s.accountSettings
            = std::make_unique<QSettings>(s.dataFolder + QStringLiteral("account.ini"), IniFiles::format());
        s.account = s.accountSettings->value(QStringLiteral("account")).toString();
        qDebug() << "account" << s.account;
        qDebug() << "dataFolder" << s.dataFolder;
        qDebug() << "cfgFolder" << s.cfgFolder;
        const QString defaultProducts = QDir(s.dataFolder).absoluteFilePath(QStringLiteral("Products/"));
        if (!s.accountSettings->contains(QStringLiteral("productFolder"))) {
            s.productFolder = Utils::Fs::withTrailingSlash(defaultProducts);
            s.accountSettings->setValue(QStringLiteral("productFolder"), s.productFolder);
            s.accountSettings->sync();
        } else {
            s.productFolder = s.accountSettings->value(QStringLiteral("productFolder"), defaultProducts).toString();
        }
        s.productFolder = Utils::Fs::withTrailingSlash(s.productFolder);
        qDebug() << "productsFolder" << s.productFolder;
        return true;
    }

    // The account folder is missing. Take back the folders this start created, so that a
    // failed start leaves the disk as it found it.
    for (auto it = createdFolders.crbegin(); it != createdFolders.crend(); ++it)
        QDir().rmdir(*it);

    if (errorText) {
        *errorText = QCoreApplication::translate("Workspace", "Unable to open account.\nFolder does not exist: ")
            + s.dataFolder
            + QCoreApplication::translate(
                "Workspace", "\n\n Re-run the installer or selecte a valid folder on re-starting");
    }
    settings.remove(QStringLiteral("DataFolder"));
    settings.remove(QStringLiteral("accountName"));
    settings.remove(QStringLiteral("rootFolder"));
    settings.sync();
    return false;
}

QString rootFolderFromSettings(const QSettings &settings)
{
    const QString root = settings.value(QStringLiteral("rootFolder")).toString();
    if (!root.isEmpty())
        return root;
    const QString legacy = settings.value(QStringLiteral("DataFolder")).toString();
    if (!legacy.isEmpty())
        return parentFolder(legacy);
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QSettings &appSettings()
{
    WorkspaceState &s = state();
    if (!s.appSettings) {
        s.appSettings = std::make_unique<QSettings>();
        protectSettingsFile(*s.appSettings);
    }
    return *s.appSettings;
}

QSettings &accountSettings()
{
    WorkspaceState &s = state();
    if (!s.accountSettings) {
        // Without an open account there is no account.ini to write to; a settings object on a
        // path that is never synced keeps callers safe.
        s.accountSettings
            = std::make_unique<QSettings>(s.dataFolder + QStringLiteral("account.ini"), IniFiles::format());
    }
    return *s.accountSettings;
}

QString rootFolder()
{
    return state().rootFolder;
}
QString accountName()
{
    return state().accountName;
}
QString dataFolder()
{
    return state().dataFolder;
}
QString cfgFolder()
{
    return state().cfgFolder;
}
QString productFolder()
{
    return state().productFolder;
}
QString account()
{
    return state().account;
}
void setAccount(const QString &account)
{
    state().account = account;
}

QString logFolder()
{
    return QDir(state().rootFolder).filePath(QStringLiteral("logs"));
}

QString accountFolder(const QString &accountName, QString *errorText)
{
    const QString ini = QDir(rootFolder()).filePath(accountName + QStringLiteral("/account.ini"));
    if (!QFileInfo::exists(ini)) {
        if (errorText)
            *errorText = QCoreApplication::translate("Workspace", "File does not exist: ") + ini;
        return QString();
    }
    QSettings settings(ini, IniFiles::format());
    const QString products
        = settings.value(QStringLiteral("productFolder"), QFileInfo(ini).absolutePath() + QStringLiteral("/Products/"))
              .toString();
    return Utils::Fs::withTrailingSlash(parentFolder(products));
}

void closeWorkspace()
{
    WorkspaceState &s = state();
    if (s.accountSettings)
        s.accountSettings->sync();
    if (s.appSettings)
        s.appSettings->sync();
    s = WorkspaceState();
}

QString localStoreFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/.localstore");
}

QStringList credentialFiles(const QString &cfgFolder)
{
    return { QDir(cfgFolder).filePath(QStringLiteral("edi.cfg")) };
}

bool protectSettingsFile(const QSettings &settings)
{
#if defined(Q_OS_UNIX)
    const QString path = settings.fileName();
#if defined(Q_OS_DARWIN)
    // The system's preferences service writes the native store itself; a file it made is
    // tightened, never made in its place.
    if (settings.format() == QSettings::NativeFormat)
        return !QFileInfo::exists(path) || Utils::Fs::makeOwnerOnly(path);
#endif
    return !path.isEmpty() && QDir().mkpath(QFileInfo(path).absolutePath()) && Utils::Fs::ensureOwnerOnlyFile(path);
#else
    Q_UNUSED(settings)
    return true;
#endif
}

QStringList repairPrivateFiles()
{
    QStringList paths { appSettings().fileName(), logFolder() };
    const QFileInfoList logs = QDir(logFolder()).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo &log : logs)
        paths.append(log.filePath());
    const QFileInfoList accounts
        = QDir(rootFolder()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &account : accounts)
        paths += credentialFiles(QDir(account.filePath()).filePath(QStringLiteral("Cfg")));
    paths.append(localStoreFolder());
    return Utils::Fs::repairOwnerOnly(paths);
}

bool mergeSettings(const QString &destinationIni, const QString &sourceIni, bool overwrite, QString *errorText)
{
    if (!QFileInfo::exists(sourceIni)) {
        qCritical().noquote() << sourceIni << "does not exist";
        if (errorText)
            *errorText = QCoreApplication::translate("Workspace", "File does not exist: ") + sourceIni;
        return false;
    }
    QSettings source(sourceIni, IniFiles::format());
    QSettings destination(destinationIni, IniFiles::format());
    const QStringList keys = source.allKeys();
    for (const QString &key : keys) {
        // In a group the marker sits on the key's own name: "group/-key" removes "group/key".
        const int slash = key.lastIndexOf(QLatin1Char('/'));
        const QString group = key.left(slash + 1);
        const QString name = key.mid(slash + 1);
        if (name.startsWith(QLatin1Char('-'))) {
            destination.remove(group + name.mid(1));
            continue;
        }
        if (!overwrite && destination.contains(key))
            continue;
        destination.setValue(key, source.value(key));
    }
    destination.sync();
    if (destination.status() != QSettings::NoError) {
        qCritical().noquote() << "Failed to write" << destinationIni;
        if (errorText) {
            *errorText = Utils::Fs::writeFailedText(QDir::toNativeSeparators(destinationIni),
                QCoreApplication::translate("Workspace", "the file could not be written"), int(destination.status()));
        }
        return false;
    }
    return true;
}

QString numberText(double value)
{
    return QString::number(value, 'f', 2);
}

bool isValidEmail(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-zA-Z]+([0-9a-zA-Z]*[-._+])*[0-9a-zA-Z]+@[0-9a-zA-Z]+"
                                                           "([-.][0-9a-zA-Z]+)*([0-9a-zA-Z]*[.])[a-zA-Z]{2,6}$"));
    return pattern.match(text).hasMatch();
}

} // namespace Utils::Workspace
