#include "storage/cataloguepaths.h"

#include "app/utils.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("CataloguePaths", text);
}

void sortIgnoringCase(QStringList &paths)
{
    std::sort(paths.begin(), paths.end(),
        [](const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
}

// The real location of a path as far as it exists: the deepest existing folder above it (or the
// path itself) with symbolic links resolved, followed by the steps that do not exist yet.
QString realLocation(const QString &path)
{
    QString existing = QDir::cleanPath(path);
    QString rest;
    while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
        const int slash = existing.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            return QString();
        rest = existing.mid(slash) + rest;
        existing.truncate(slash);
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    return canonical.isEmpty() ? QString() : canonical + rest;
}
} // namespace

namespace CataloguePaths {

QString root()
{
    return QStringLiteral("Products");
}

QStringList list(const QString &productFolder)
{
    if (productFolder.isEmpty())
        return {};
    const QString base = Utils::Fs::withTrailingSlash(QDir::fromNativeSeparators(productFolder));
    const QString prefix = root() + QLatin1Char('/');
    QStringList folders;
    QStringList files;
    QDirIterator it(base, QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = prefix + path.mid(base.size());
        const QFileInfo info = it.fileInfo();
        if (info.isDir())
            folders << relative + QLatin1Char('/');
        else if (info.fileName().endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
            files << relative;
    }
    sortIgnoringCase(folders);
    sortIgnoringCase(files);
    return folders + files;
}

QStringList steps(const QString &path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

QString toAbsolute(const QString &productFolder, const QString &path, QString *errorText)
{
    auto refuse = [&](const QString &reason) {
        if (errorText)
            *errorText = reason;
        return QString();
    };
    if (productFolder.isEmpty())
        return refuse(tr("No catalogue folder"));
    QStringList parts = path.split(QLatin1Char('/'));
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast(); // a folder's trailing "/"
    if (parts.isEmpty() || parts.first() != root())
        return refuse(tr("%1 is not a path in the catalogue").arg(path));
    parts.removeFirst();
    for (const QString &step : qAsConst(parts)) {
        if (step.isEmpty() || step == QLatin1String(".") || step == QLatin1String("..")
            || step.contains(QLatin1Char('\\')) || step.contains(QLatin1Char(':')))
            return refuse(tr("%1 is not a path in the catalogue").arg(path));
    }
    const QString base = Utils::Fs::withTrailingSlash(QDir::fromNativeSeparators(productFolder));
    QString absolute = base + parts.join(QLatin1Char('/'));
    if (path.endsWith(QLatin1Char('/')) && !parts.isEmpty())
        absolute += QLatin1Char('/');

    const QString realBase = realLocation(base);
    const QString real = realLocation(absolute);
    if (realBase.isEmpty() || real.isEmpty()
        || (real != realBase && !real.startsWith(Utils::Fs::withTrailingSlash(realBase))))
        return refuse(tr("%1 lies outside the catalogue").arg(path));
    return absolute;
}

} // namespace CataloguePaths
