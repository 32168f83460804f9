// Extraction of an archive held in memory: whatever the bytes, nothing is written outside the
// target folder, a failed extraction leaves no file behind, and memory stays bounded (the run's
// -malloc_limit_mb catches an entry read whole).
#include "exchange/ziputils.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace {
QStringList entriesBelow(const QString &folder)
{
    QStringList found;
    QDirIterator it(
        folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir sandbox;
    if (!sandbox.isValid())
        std::abort();
    const QString archive = sandbox.path() + QStringLiteral("/in.zip");
    const QString target = sandbox.path() + QStringLiteral("/target");
    {
        QFile file(archive);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
            std::abort();
    }
    const ZipContents contents = ZipUtils::inspect(archive);
    const ZipExtraction result = ZipUtils::extract(archive, contents, target);

    for (const QString &path : entriesBelow(sandbox.path())) {
        if (path != archive && path != target && !path.startsWith(target + QLatin1Char('/')))
            std::abort();
    }
    if (result.status != ZipExtraction::Done) {
        for (const QString &path : entriesBelow(target)) {
            if (!QFileInfo(path).isDir())
                std::abort();
        }
    }
    QDir(target).removeRecursively();
    return 0;
}
