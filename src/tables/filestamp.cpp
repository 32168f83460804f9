#include "tables/filestamp.h"

#include "storage/cataloguesettings.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#endif

FileStamp FileStamp::of(const QString &path)
{
    return of(QFile::encodeName(path));
}

FileStamp FileStamp::of(const QByteArray &encodedPath)
{
    FileStamp stamp;
    stamp.m_changeCount = CatalogueIni::changeCount();
    if (encodedPath.isEmpty())
        return stamp;
#ifdef Q_OS_LINUX
    // A plain stat: a few hundred nanoseconds with nanosecond times, where QFileInfo spends
    // microseconds turning the time into local time.
    struct stat status;
    if (::stat(encodedPath.constData(), &status) != 0)
        return stamp;
    stamp.m_exists = true;
    stamp.m_modified = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    stamp.m_size = status.st_size;
    stamp.m_identity = quint64(status.st_ino) ^ (quint64(status.st_dev) << 32);
#else
    const QFileInfo info(QFile::decodeName(encodedPath));
    if (!info.exists())
        return stamp;
    stamp.m_exists = true;
    stamp.m_modified = info.lastModified().toMSecsSinceEpoch();
    stamp.m_size = info.size();
#endif
    return stamp;
}

bool FileStamp::operator==(const FileStamp &other) const
{
    return m_exists == other.m_exists && m_modified == other.m_modified && m_size == other.m_size
        && m_identity == other.m_identity && m_changeCount == other.m_changeCount;
}
