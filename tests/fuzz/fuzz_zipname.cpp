// The entry-name rule of archives: a name that is accepted, joined to a target folder, stays
// inside that folder.
#include "exchange/ziputils.h"

#include <QDir>
#include <QString>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString name = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    if (!ZipUtils::isSafeEntryName(name))
        return 0;
    const QString target = QStringLiteral("/base/target");
    const QString joined = QDir::cleanPath(target + QLatin1Char('/') + ZipUtils::entryPath(name));
    if (joined != target && !joined.startsWith(target + QLatin1Char('/')))
        std::abort();
    // Windows drops trailing dots and blanks of a name: no part may turn into "..".
    for (const QString &part : joined.split(QLatin1Char('/'))) {
        QString trimmed = part;
        while (trimmed.endsWith(QLatin1Char('.')) || trimmed.endsWith(QLatin1Char(' ')))
            trimmed.chop(1);
        if (trimmed.isEmpty() && part.count(QLatin1Char('.')) >= 2)
            std::abort();
    }
    return 0;
}
