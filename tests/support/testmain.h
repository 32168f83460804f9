#pragma once

#include "app/appinfo.h"

#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>

// Texts in tests are written "..."_s: the program is built without conversions from char *.
inline QString operator""_s(const char *text, size_t size)
{
    return QString::fromUtf8(text, int(size));
}

namespace TestSupport {
// Gives the test process a home of its own, so nothing it does reaches the real home folder:
// HOME and the XDG folders point into a temporary folder, and the settings live there too.
inline void isolateProcess(QTemporaryDir &home)
{
    const QByteArray path = home.path().toLocal8Bit();
    qputenv("HOME", path);
    qputenv("XDG_CONFIG_HOME", path + "/config");
    qputenv("XDG_DATA_HOME", path + "/data");
    qputenv("XDG_CACHE_HOME", path + "/cache");
    qputenv("XDG_RUNTIME_DIR", path + "/runtime");
    QDir().mkpath(home.path() + QStringLiteral("/runtime"));
    QFile::setPermissions(home.path() + QStringLiteral("/runtime"),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // A temporary folder of our own keeps what parallel tests unpack and leave behind apart.
    QDir().mkpath(home.path() + QStringLiteral("/tmp"));
    qputenv("TMPDIR", path + "/tmp");
    // No session bus: without one, Qt's accessibility bridge asks D-Bus to start one for the
    // display, which can block a test for good. An address that does not exist fails at once.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + path + "/no-session-bus");
}

inline void configureApplication(QTemporaryDir &home)
{
    AppInfo::apply();
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setDefaultFormat(QSettings::NativeFormat);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path() + QStringLiteral("/settings"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.path() + QStringLiteral("/settings"));
}
} // namespace TestSupport

#define ULVO_TEST_MAIN_IMPL(TestObject, AppClass)                                                                      \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        QTemporaryDir home;                                                                                            \
        if (!home.isValid())                                                                                           \
            return 1;                                                                                                  \
        TestSupport::isolateProcess(home);                                                                             \
        AppClass app(argc, argv);                                                                                      \
        TestSupport::configureApplication(home);                                                                       \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }

// Test main for tests of the core library (no widgets).
#define ULVO_TEST_MAIN(TestObject) ULVO_TEST_MAIN_IMPL(TestObject, QCoreApplication)
// Test main for tests that drive widgets.
#define ULVO_GUI_TEST_MAIN(TestObject) ULVO_TEST_MAIN_IMPL(TestObject, QApplication)
