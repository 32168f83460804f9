#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// What a settings file looks like on disk right now, cheap enough to take before every price
// computation: whether it exists, its modification time, size and file identity (settings are
// written by renaming a new file over the old one, so every write gives a new identity), and
// how many catalogue settings writes this process has made. Two equal stamps mean the file
// has not changed in between.
class FileStamp
{
public:
    FileStamp() = default;
    static FileStamp of(const QString &path);
    // The same for a path already in the file system's encoding (QFile::encodeName).
    static FileStamp of(const QByteArray &encodedPath);

    bool exists() const { return m_exists; }
    bool operator==(const FileStamp &other) const;
    bool operator!=(const FileStamp &other) const { return !(*this == other); }

private:
    bool m_exists = false;
    qint64 m_modified = 0; // nanoseconds where the system gives them, else milliseconds
    qint64 m_size = 0;
    quint64 m_identity = 0;
    quint64 m_changeCount = 0;
};
