#pragma once

// A folder of the fuzz run's own for the targets that read files, with the application settings
// kept inside it, so that no input reaches the user's real settings or home folder.

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include <cstdlib>

namespace FuzzSandbox {

inline QString folder()
{
    static QTemporaryDir sandbox;
    static const bool prepared = [] {
        if (!sandbox.isValid())
            std::abort();
        QCoreApplication::setOrganizationName(QStringLiteral("UlvoFuzz"));
        QCoreApplication::setApplicationName(QStringLiteral("UlvoFuzz"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, sandbox.path() + QStringLiteral("/settings"));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, sandbox.path() + QStringLiteral("/settings"));
        return true;
    }();
    Q_UNUSED(prepared)
    return sandbox.path();
}

// Writes bytes to a file, replacing it; aborts when the sandbox cannot be written.
inline void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
}

} // namespace FuzzSandbox
