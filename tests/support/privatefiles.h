#pragma once

// Checks of the files that must be readable by their owner only, made under the file creation
// mask of a usual installation (022: new files readable by everyone), so a test shows what the
// program itself sets and not what the test machine happens to allow.

#include <QFileDevice>
#include <QFileInfo>
#include <QString>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace TestSupport {

// Whether the group or others have any permission on the file or folder.
inline bool othersCanReach(const QString &path)
{
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    return (QFileInfo(path).permissions() & others) != 0;
}

// Opens a file or folder to everyone (as an older version or another program left it).
inline bool openToOthers(const QString &path)
{
    QFileDevice::Permissions permissions
        = QFileInfo(path).permissions() | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (QFileInfo(path).isDir())
        permissions |= QFileDevice::ExeGroup | QFileDevice::ExeOther;
    return QFile::setPermissions(path, permissions);
}

// The file creation mask 022 for the life of the object (and of the processes started meanwhile).
class SharedUmask
{
public:
#ifdef Q_OS_UNIX
    SharedUmask()
        : m_previous(::umask(022))
    { }
    ~SharedUmask()
    {
        ::umask(m_previous);
    }
#else
    SharedUmask() = default;
#endif
    SharedUmask(const SharedUmask &) = delete;
    SharedUmask &operator=(const SharedUmask &) = delete;

private:
#ifdef Q_OS_UNIX
    mode_t m_previous;
#endif
};

} // namespace TestSupport

// Owner-only permissions exist on POSIX systems only; on Windows the user's profile keeps files
// private and the program changes nothing.
#ifdef Q_OS_UNIX
#define ULVO_SKIP_WITHOUT_POSIX_PERMISSIONS()                                                                          \
    do {                                                                                                               \
    } while (false)
#else
#define ULVO_SKIP_WITHOUT_POSIX_PERMISSIONS() QSKIP("file permissions are POSIX only")
#endif
