// The INI reader and writer of catalogue and account files: any bytes read without harm (a file
// may come from an import or a download, values stored by Qt's serialiser included), and every
// key read is written and read back with a value that writes the same again.
#include "app/inifiles.h"

#include <QBuffer>
#include <QByteArray>

#include <cstdlib>

namespace {
QSettings::SettingsMap read(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QSettings::SettingsMap map;
    if (!IniFiles::read(buffer, map))
        std::abort();
    return map;
}

QByteArray written(const QSettings::SettingsMap &map)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!IniFiles::write(buffer, map))
        std::abort();
    return bytes;
}

// The log line of a value read as its text is not what is looked at here.
void quiet(QtMsgType, const QMessageLogContext &, const QString &) { }
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QSettings::SettingsMap first = read(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    const QByteArray bytes = written(first);
    const QSettings::SettingsMap second = read(bytes);
    if (second.keys() != first.keys() || written(second) != bytes)
        std::abort();
    return 0;
}
