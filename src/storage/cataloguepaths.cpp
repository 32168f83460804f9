/*
 * Maps between the "Products/…" paths the multi-table tools show and the disk. list() walks the
 * product folder once and returns folders, then ".csv" files. toAbsolute() checks a path's steps,
 * then compares its real location (symbolic links resolved) with the real product folder, and
 * returns nothing that lies outside it. A Resolver caches the real location of each folder, so one
 * instance serves a whole operation; the free toAbsolute() builds a new one for each call.
 */
#include "storage/cataloguepaths.h"

#include "app/utils.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>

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
    // The trailing slash makes path.mid(base.size()) start at the entry's own name: base
    // "/data/p/" and entry "/data/p/Blinds/a.csv" give "Products/Blinds/a.csv".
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
    return Resolver(productFolder).toAbsolute(path, errorText);
}

Resolver::Resolver(const QString &productFolder)
    : m_base(
        productFolder.isEmpty() ? QString() : Utils::Fs::withTrailingSlash(QDir::fromNativeSeparators(productFolder)))
{
    // Resolved once; when the product folder cannot be resolved, this stays empty and every later
    // toAbsolute() refuses.
    m_realBase = m_base.isEmpty() ? QString() : realLocation(m_base);
}

QString Resolver::realFolder(const QString &folder)
{
    // Keyed by the unresolved folder path; a folder that could not be resolved is cached as empty,
    // so it is not tried again.
    const auto it = m_realFolders.constFind(folder);
    if (it != m_realFolders.cend())
        return *it;
    const QString real = realLocation(folder);
    m_realFolders.insert(folder, real);
    return real;
}

QString Resolver::realLocation(const QString &path)
{
    QString existing = QDir::cleanPath(path);
    QString rest;
    // Walks up to the deepest existing entry and gathers the removed steps in rest. With only
    // "/a/b" existing, "/a/b/new/x.csv" gives existing "/a/b" and rest "/new/x.csv".
    while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
        const int slash = existing.lastIndexOf(QLatin1Char('/'));
        // No slash, or only the leading one, means even the topmost step does not exist, so there
        // is no real location.
        if (slash <= 0)
            return QString();
        rest = existing.mid(slash) + rest;
        existing.truncate(slash);
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    return canonical.isEmpty() ? QString() : canonical + rest;
}

QString Resolver::toAbsolute(const QString &path, QString *errorText)
{
    auto refuse = [&](const QString &reason) {
        if (errorText)
            *errorText = reason;
        return QString();
    };
    if (m_base.isEmpty())
        return refuse(tr("No catalogue folder"));
    QStringList parts = path.split(QLatin1Char('/'));
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast(); // a folder's trailing "/"
    if (parts.isEmpty() || parts.first() != root())
        return refuse(tr("%1 is not a path in the catalogue").arg(path));
    parts.removeFirst();
    for (const QString &step : qAsConst(parts)) {
        // Rejected before the disk is touched, because such steps could climb out of the base or
        // name another drive.
        if (step.isEmpty() || step == QLatin1String(".") || step == QLatin1String("..")
            || step.contains(QLatin1Char('\\')) || step.contains(QLatin1Char(':')))
            return refuse(tr("%1 is not a path in the catalogue").arg(path));
    }
    QString absolute = m_base + parts.join(QLatin1Char('/'));

    // A file that is no symbolic link lies where its folder really lies.
    const QFileInfo info(absolute);
    QString real;
    // A plain file takes its folder's cached real location plus its own name, so many files in one
    // folder cost one lookup. Links, folders and missing entries are resolved whole, so a link's
    // target is what gets compared.
    if (!parts.isEmpty() && info.isFile() && !info.isSymLink()) {
        const QString folder = realFolder(info.absolutePath());
        real = folder.isEmpty() ? QString() : folder + QLatin1Char('/') + info.fileName();
    } else {
        real = realLocation(absolute);
    }
    // The base is compared with a trailing slash, so a sibling such as "/data/products2" does not
    // pass for "/data/products".
    if (m_realBase.isEmpty() || real.isEmpty()
        || (real != m_realBase && !real.startsWith(Utils::Fs::withTrailingSlash(m_realBase))))
        return refuse(tr("%1 lies outside the catalogue").arg(path));
    // The returned path keeps the unresolved base. A folder path gets its slash back; the bare
    // root already ends in one through m_base.
    if (path.endsWith(QLatin1Char('/')) && !parts.isEmpty())
        absolute += QLatin1Char('/');
    return absolute;
}

} // namespace CataloguePaths
