/*
 * Builds a throwaway workspace in a temporary folder and points the test process's application
 * settings at it. The constructor runs setUp. setUp clears the settings and creates the account
 * folder with its account.ini. When asked, it also copies the template Cfg folder into that
 * folder. It then writes the root folder and account name into the settings and opens the
 * workspace. The destructor closes the workspace and clears the settings again before the
 * temporary folder goes with the object.
 */
#include "testworkspace.h"
#include "app/inifiles.h"

#include "app/utils.h"
#include "app/workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

TestWorkspace::TestWorkspace()
    : TestWorkspace(Options())
{ }

TestWorkspace::TestWorkspace(const Options &options)
    : m_options(options)
{
    setUp();
}

TestWorkspace::~TestWorkspace()
{
    Utils::Workspace::closeWorkspace();
    clearAppSettings();
}

void TestWorkspace::clearAppSettings()
{
    Utils::Workspace::closeWorkspace();
    QSettings settings;
    settings.clear();
    settings.sync();
}

QString TestWorkspace::templateAccountFolder()
{
    return QStringLiteral(ULVO_SOURCE_DIR "/data/UlvoData");
}

void TestWorkspace::setUp()
{
    // Without a temporary folder m_ok stays false, so isValid reports the failure and no settings
    // are touched.
    if (!m_dir.isValid())
        return;
    clearAppSettings();
    QDir().mkpath(rootFolder());
    if (m_options.createAccount) {
        QDir().mkpath(cfgFolder());
        QDir().mkpath(productFolder());
        QSettings account(accountFolder() + QStringLiteral("account.ini"), IniFiles::format());
        account.setValue(QStringLiteral("account"), m_options.account);
        account.sync();
        // A failed copy returns before the settings are written, which leaves m_ok false.
        if (m_options.defaultCfg
            && !Utils::Fs::copyFolder(templateAccountFolder() + QStringLiteral("/Cfg"), cfgFolder(), true))
            return;
    }
    {
        QSettings settings;
        settings.setValue(QStringLiteral("rootFolder"), rootFolder());
        settings.setValue(QStringLiteral("accountName"), m_options.accountName);
        // The window's version check never leaves the machine: nothing listens on this port.
        settings.setValue(
            QStringLiteral("updateVersionFileUrl"), QStringLiteral("http://127.0.0.1:1/UlvoSetupVersion.txt"));
        settings.sync();
    }
    m_ok = true;
    if (m_options.open)
        m_ok = Utils::Workspace::openWorkspace();
}

QString TestWorkspace::writeFile(const QString &path, const QByteArray &content) const
{
    // A relative path is joined to the account folder, which ends in a slash. For example,
    // "Cfg/a.ini" with the default options becomes <temp>/root/TestAccount/Cfg/a.ini.
    const QString full = QFileInfo(path).isAbsolute() ? path : accountFolder() + path;
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile file(full);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
    return full;
}

QByteArray TestWorkspace::readFile(const QString &path) const
{
    QFile file(QFileInfo(path).isAbsolute() ? path : accountFolder() + path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}
