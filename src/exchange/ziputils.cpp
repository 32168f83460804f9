#include "exchange/ziputils.h"

#include "app/utils.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QVector>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>
#include <quazip/unzip.h>
#include <quazip/zip.h>

#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <system_error>

namespace {

// The translation context of the archive texts.
struct ZipText
{
    Q_DECLARE_TR_FUNCTIONS(ZipUtils)
};

// Data is streamed through one buffer of this size per file, in both directions.
constexpr qint64 BlockSize = 4096;

// Deflate settings of file entries: zlib's default level, raw deflate with a 32 KiB window.
constexpr int DeflateWindowBits = -MAX_WBITS;
constexpr int DeflateMemLevel = 8;

// Unix file type bits as zip archives carry them in the high half of the external attributes.
constexpr quint32 UnixTypeMask = 0170000;
constexpr quint32 UnixSymLink = 0120000;

// The names an exclusion list leaves out. Exact texts apply to folders and files; texts holding
// "*" or "?" are wildcard patterns and apply to files only.
class ExclusionRule
{
public:
    explicit ExclusionRule(const QStringList &texts)
    {
        for (const QString &text : texts) {
            m_names.insert(text);
            if (text.contains(QLatin1Char('*')) || text.contains(QLatin1Char('?')))
                m_patterns.append(QRegularExpression(QRegularExpression::wildcardToRegularExpression(text)));
        }
    }

    bool excludesFolder(const QString &name) const { return m_names.contains(name); }

    bool excludesFile(const QString &name) const
    {
        if (m_names.contains(name))
            return true;
        for (const QRegularExpression &pattern : m_patterns) {
            if (pattern.match(name).hasMatch())
                return true;
        }
        return false;
    }

private:
    QSet<QString> m_names;
    QVector<QRegularExpression> m_patterns;
};

bool isOpenForWriting(const QuaZip *zip)
{
    if (!zip)
        return false;
    const QuaZip::Mode mode = zip->getMode();
    return mode == QuaZip::mdCreate || mode == QuaZip::mdAppend || mode == QuaZip::mdAdd;
}

QString absoluteClean(const QString &path)
{
    return QDir::cleanPath(QFileInfo(QDir::fromNativeSeparators(path)).absoluteFilePath());
}

// Unix permission bits of a file or folder, read from its cached status (the "user" flags of
// QFileInfo::permissions() would ask the system once more for each file).
quint32 unixPermissions(const QFileInfo &info)
{
    static const struct
    {
        QFile::Permission flag;
        quint32 bit;
    } bits[] = { { QFile::ReadOwner, 0400 }, { QFile::WriteOwner, 0200 }, { QFile::ExeOwner, 0100 },
        { QFile::ReadGroup, 0040 }, { QFile::WriteGroup, 0020 }, { QFile::ExeGroup, 0010 }, { QFile::ReadOther, 0004 },
        { QFile::WriteOther, 0002 }, { QFile::ExeOther, 0001 } };
    quint32 mode = 0;
    for (const auto &b : bits) {
        if (info.permission(b.flag))
            mode |= b.bit;
    }
    return mode;
}

// Writes archive entries. File entries are deflated here with one zlib stream for the whole
// run, reset for each entry, and handed to the archive as finished deflate data together with
// their CRC and size; so no compressor state is built and torn down per file.
class EntryWriter
{
public:
    explicit EntryWriter(QuaZip *zip)
        : m_zip(zip)
    { }
    ~EntryWriter()
    {
        if (m_deflateReady)
            deflateEnd(&m_stream);
    }
    EntryWriter(const EntryWriter &) = delete;
    EntryWriter &operator=(const EntryWriter &) = delete;

    // A stored entry without data, taking the folder's time and permissions.
    bool writeFolder(const QFileInfo &folder, const QString &entryName)
    {
        if (!openEntry(folder, entryName, 0, 0, false, false))
            return false;
        return zipCloseFileInZip(m_zip->getZipFile()) == ZIP_OK;
    }

    // A deflated entry with the file's content, time and permissions.
    bool writeFile(const QFileInfo &source, const QString &entryName)
    {
        QFile in(source.filePath());
        if (!in.open(QIODevice::ReadOnly))
            return false;
        if (!m_deflateReady) {
            m_deflateReady = deflateInit2(&m_stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, DeflateWindowBits,
                                 DeflateMemLevel, Z_DEFAULT_STRATEGY)
                == Z_OK;
            if (!m_deflateReady)
                return false;
        } else if (deflateReset(&m_stream) != Z_OK) {
            return false;
        }
        // Files of 4 GiB and more need the zip64 extension; all others are written as plain zip.
        const bool zip64 = source.size() >= qint64(0xffffffffu);
        if (!openEntry(source, entryName, Z_DEFLATED, Z_DEFAULT_COMPRESSION, true, zip64))
            return false;

        zipFile handle = m_zip->getZipFile();
        char buffer[BlockSize];
        uLong crc = crc32(0L, Z_NULL, 0);
        quint64 size = 0;
        bool ok = true;
        for (;;) {
            const qint64 n = in.read(buffer, BlockSize);
            if (n < 0) {
                ok = false;
                break;
            }
            crc = crc32(crc, reinterpret_cast<const Bytef *>(buffer), uInt(n));
            size += quint64(n);
            const int flush = n == 0 ? Z_FINISH : Z_NO_FLUSH;
            m_stream.next_in = reinterpret_cast<Bytef *>(buffer);
            m_stream.avail_in = uInt(n);
            do {
                m_stream.next_out = m_out;
                m_stream.avail_out = sizeof m_out;
                if (deflate(&m_stream, flush) == Z_STREAM_ERROR) {
                    ok = false;
                    break;
                }
                const unsigned produced = unsigned(sizeof m_out - m_stream.avail_out);
                if (produced > 0 && zipWriteInFileInZip(handle, m_out, produced) != ZIP_OK) {
                    ok = false;
                    break;
                }
            } while (m_stream.avail_out == 0);
            if (!ok || n == 0)
                break;
        }
        const int closed = zipCloseFileInZipRaw64(handle, size, crc);
        return ok && closed == ZIP_OK;
    }

private:
    bool openEntry(const QFileInfo &source, const QString &entryName, int method, int level, bool raw, bool zip64)
    {
        zip_fileinfo info {};
        // The local time of the last change (the current time when the source is gone), within
        // the years a zip header can hold.
        const QDateTime time = source.exists() ? source.lastModified() : QDateTime::currentDateTime();
        const QDate date = time.date();
        const QTime clock = time.time();
        if (date.year() < 1980) {
            info.tmz_date = { 0, 0, 0, 1, 0, 1980 };
        } else if (date.year() > 2107) {
            info.tmz_date = { 58, 59, 23, 31, 11, 2107 };
        } else {
            info.tmz_date = { uInt(clock.second()), uInt(clock.minute()), uInt(clock.hour()), uInt(date.day()),
                uInt(date.month() - 1), uInt(date.year()) };
        }
        const bool folder = entryName.endsWith(QLatin1Char('/'));
        const quint32 mode = (folder ? 0040000 : 0100000) | (source.exists() ? unixPermissions(source) : 0644);
        info.external_fa = uLong(mode) << 16;

        // Names outside ASCII are stored as UTF-8 and flagged so, which every current zip tool
        // reads; plain ASCII names are stored without the flag, as most tools write them.
        const QByteArray name = entryName.toUtf8();
        zipFile handle = m_zip->getZipFile();
        if (name.size() == entryName.size())
            zipClearFlags(handle, ZIP_ENCODING_UTF8);
        else
            zipSetFlags(handle, ZIP_ENCODING_UTF8);
        const uLong versionMadeBy = (uLong(m_zip->getOsCode()) << 8) | 0x1e;
        return zipOpenNewFileInZip4_64(handle, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, method, level,
                   raw ? 1 : 0, DeflateWindowBits, DeflateMemLevel, Z_DEFAULT_STRATEGY, nullptr, 0, versionMadeBy, 0,
                   zip64 ? 1 : 0)
            == ZIP_OK;
    }

    QuaZip *m_zip;
    z_stream m_stream {};
    bool m_deflateReady = false;
    Bytef m_out[16384];
};

// A write-back buffer between the archive writer and the archive file. The writer goes back to
// each entry's local header after its data to fill in CRC and sizes; with the recent part of
// the archive held here, those small writes and the seeks around them cost no system calls.
class ArchiveBuffer : public QIODevice
{
public:
    explicit ArchiveBuffer(QFileDevice *file)
        : m_file(file)
    { }
    ~ArchiveBuffer() override { close(); }

    bool open(OpenMode mode) override
    {
        m_start = 0;
        m_buffer.clear();
        m_failed = false;
        return m_file->isOpen() && QIODevice::open(mode | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return qMax(m_fileSize, m_start + m_buffer.size()); }
    bool seek(qint64 pos) override
    {
        if (pos < m_start || pos > m_start + m_buffer.size()) {
            if (!writeOut())
                return false;
            m_start = pos;
        }
        return QIODevice::seek(pos);
    }
    void close() override
    {
        if (!isOpen())
            return;
        writeOut();
        QIODevice::close();
    }
    // True when every byte reached the file.
    bool isComplete() const { return !m_failed; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 length) override
    {
        if (m_failed)
            return -1;
        qint64 offset = pos() - m_start;
        if (offset + length > Capacity && !m_buffer.isEmpty()) {
            if (!writeOut())
                return -1;
            m_start = pos();
            offset = 0;
        }
        // Bytes that fall on buffered data overwrite it; the rest extends the buffer.
        const qint64 overlap = qMin(length, qint64(m_buffer.size()) - offset);
        std::copy(data, data + overlap, m_buffer.begin() + offset);
        m_buffer.append(data + overlap, int(length - overlap));
        return length;
    }

private:
    static constexpr qint64 Capacity = 1024 * 1024;

    bool writeOut()
    {
        if (m_buffer.isEmpty())
            return !m_failed;
        if (!m_file->seek(m_start) || m_file->write(m_buffer) != m_buffer.size())
            m_failed = true;
        m_fileSize = qMax(m_fileSize, m_start + m_buffer.size());
        m_start += m_buffer.size();
        m_buffer.clear();
        return !m_failed;
    }

    QFileDevice *m_file;
    QByteArray m_buffer;
    qint64 m_start = 0;
    qint64 m_fileSize = 0;
    bool m_failed = false;
};

bool byNameIgnoringCase(const QFileInfo &a, const QFileInfo &b)
{
    const int c = QString::compare(a.fileName(), b.fileName(), Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a.fileName() < b.fileName();
}

// One packing run: the archive, the exclusion rule and the files that must never be read into
// the archive (the archive itself under its final and its temporary name).
class Packer
{
public:
    Packer(QuaZip *zip, const QStringList &exclusions, const QSet<QString> &ownFiles)
        : m_writer(zip)
        , m_rule(exclusions)
        , m_ownFiles(ownFiles)
    {
        for (const QString &path : ownFiles)
            m_ownNames.insert(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
    }

    // Packs `folder` whose entry name is `prefix` (empty for the packed folder itself, else
    // ending in "/"): its entry, its subfolders' subtrees (when recursive), then its files.
    bool packFolder(const QFileInfo &folder, const QString &prefix, bool recursive)
    {
        if (!packEntry(folder, prefix))
            return false;
        QVector<QFileInfo> folders;
        QVector<QFileInfo> files;
        list(folder, &folders, &files);
        if (recursive) {
            for (const QFileInfo &sub : qAsConst(folders)) {
                const QString name = sub.fileName();
                if (m_rule.excludesFolder(name) || isLoop(folder, sub))
                    continue;
                if (!packFolder(sub, prefix + name + QLatin1Char('/'), true))
                    return false;
            }
        }
        return packFiles(files, prefix);
    }

    // The folder's own entry (none for the packed folder itself, whose prefix is empty).
    bool packEntry(const QFileInfo &folder, const QString &prefix)
    {
        return prefix.isEmpty() || m_writer.writeFolder(folder, prefix);
    }

    // The files directly inside the folder.
    bool packFiles(const QFileInfo &folder, const QString &prefix)
    {
        QVector<QFileInfo> folders;
        QVector<QFileInfo> files;
        list(folder, &folders, &files);
        return packFiles(files, prefix);
    }

private:
    // The subfolders and the files of a folder, each in name order ignoring case.
    static void list(const QFileInfo &folder, QVector<QFileInfo> *folders, QVector<QFileInfo> *files)
    {
        QDirIterator it(folder.filePath(), QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            if (info.isDir())
                folders->append(info);
            else
                files->append(info);
        }
        std::sort(folders->begin(), folders->end(), byNameIgnoringCase);
        std::sort(files->begin(), files->end(), byNameIgnoringCase);
    }

    bool packFiles(const QVector<QFileInfo> &files, const QString &prefix)
    {
        for (const QFileInfo &file : files) {
            const QString name = file.fileName();
            if (m_rule.excludesFile(name) || !file.isFile())
                continue;
            if (m_ownNames.contains(name) && m_ownFiles.contains(QDir::cleanPath(file.absoluteFilePath())))
                continue;
            if (!m_writer.writeFile(file, prefix + name))
                return false;
        }
        return true;
    }

    // A linked folder that leads back to the folder holding it (or further up) would be packed
    // without end; it is left out.
    static bool isLoop(const QFileInfo &parent, const QFileInfo &sub)
    {
        if (!sub.isSymLink())
            return false;
        const QString target = sub.canonicalFilePath();
        const QString here = parent.canonicalFilePath();
        return target.isEmpty() || here == target || here.startsWith(target + QLatin1Char('/'));
    }

    EntryWriter m_writer;
    ExclusionRule m_rule;
    QSet<QString> m_ownFiles;
    QSet<QString> m_ownNames;
};

QSet<QString> ownFilesOf(const QuaZip *zip)
{
    QSet<QString> own;
    if (!zip->getZipName().isEmpty())
        own.insert(absoluteClean(zip->getZipName()));
    if (const auto *device = qobject_cast<const QFileDevice *>(zip->getIoDevice())) {
        if (!device->fileName().isEmpty())
            own.insert(absoluteClean(device->fileName()));
    }
    return own;
}

// The description of the current entry, read from the archive's central directory. (QuaZip's
// own reader also files every name it reads in lookup tables, which grow with the archive.)
bool currentEntry(QuaZip *zip, QuaZipFileInfo64 *info)
{
    unz_file_info64 raw {};
    if (unzGetCurrentFileInfo64(zip->getUnzFile(), &raw, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    QByteArray name(int(raw.size_filename), Qt::Uninitialized);
    if (unzGetCurrentFileInfo64(zip->getUnzFile(), nullptr, name.data(), uLong(name.size()), nullptr, 0, nullptr, 0)
        != UNZ_OK)
        return false;
    info->name = (raw.flag & UNZ_ENCODING_UTF8) ? QString::fromUtf8(name) : zip->getFileNameCodec()->toUnicode(name);
    info->versionCreated = quint16(raw.version);
    info->versionNeeded = quint16(raw.version_needed);
    info->flags = quint16(raw.flag);
    info->method = quint16(raw.compression_method);
    info->crc = quint32(raw.crc);
    info->compressedSize = raw.compressed_size;
    info->uncompressedSize = raw.uncompressed_size;
    info->diskNumberStart = quint16(raw.disk_num_start);
    info->internalAttr = quint16(raw.internal_fa);
    info->externalAttr = quint32(raw.external_fa);
    return true;
}

// Finds two entries that would be one file or folder once unpacked: one name twice (however it is
// written: "a//b", "./a"), a file whose name another entry uses as a folder, or names that differ
// only in letter case or in trailing dots and blanks, which Windows takes for one name (and
// which on Linux would make two product folders where Windows has one). Folder entries may be
// named again, and a folder entry may follow the files inside it.
class OneNameEach
{
public:
    // False when the entry (a name with "/" separators) names a file or folder an earlier entry
    // names too; `earlier` and `later` then get the two spellings, folders with a trailing "/".
    bool add(const QString &entryName, QString *earlier, QString *later)
    {
        const bool folderEntry = entryName.endsWith(QLatin1Char('/'));
        const QString path = QDir::cleanPath(entryName);
        const QStringList parts = path.split(QLatin1Char('/'));
        const QString folder = parts.size() > 1 ? path.left(path.lastIndexOf(QLatin1Char('/'))) : QString();
        int first = 0;
        QString spelled;
        QString key;
        QString folderKey;
        // Entries come folder by folder: the folders above one were looked at with the one before.
        if (!folder.isEmpty() && folder == m_lastFolder) {
            first = parts.size() - 1;
            spelled = m_lastFolder;
            key = folderKey = m_lastFolderKey;
        }
        for (int i = first; i < parts.size(); ++i) {
            if (i > 0) {
                spelled += QLatin1Char('/');
                key += QLatin1Char('/');
            }
            spelled += parts.at(i);
            key += windowsName(parts.at(i));
            if (i == parts.size() - 2)
                folderKey = key;
            const bool isFolder = folderEntry || i + 1 < parts.size();
            const auto seen = m_seen.constFind(key);
            if (seen == m_seen.constEnd()) {
                m_seen.insert(key, { spelled, isFolder });
                continue;
            }
            if (seen->spelling == spelled && seen->folder && isFolder)
                continue;
            *earlier = seen->folder ? seen->spelling + QLatin1Char('/') : seen->spelling;
            *later = isFolder ? spelled + QLatin1Char('/') : spelled;
            return false;
        }
        m_lastFolder = folder;
        m_lastFolderKey = folderKey;
        return true;
    }

private:
    // The name as Windows compares it: trailing dots and blanks dropped, letter case ignored.
    static QString windowsName(const QString &part)
    {
        int end = part.size();
        while (end > 0 && (part.at(end - 1) == QLatin1Char('.') || part.at(end - 1) == QLatin1Char(' ')))
            --end;
        return part.left(end).toCaseFolded();
    }

    struct Seen
    {
        QString spelling;
        bool folder;
    };
    QHash<QString, Seen> m_seen;
    QString m_lastFolder;
    QString m_lastFolderKey;
};

// Reports the bytes written to the progress callback, about every megabyte.
class ProgressMeter
{
public:
    ProgressMeter(const ZipProgress &progress, quint64 total)
        : m_progress(progress)
        , m_total(total)
    { }

    // False when the callback asked to stop.
    bool add(quint64 bytes)
    {
        m_written += bytes;
        if (!m_progress || m_written < m_nextReport)
            return true;
        m_nextReport = m_written + ReportStep;
        return m_progress(m_written, m_total);
    }

private:
    static constexpr quint64 ReportStep = 1024 * 1024;
    const ZipProgress &m_progress;
    quint64 m_total;
    quint64 m_written = 0;
    quint64 m_nextReport = 0;
};

bool failWith(ZipExtraction *result, ZipExtraction::Status status, const QString &path, int zipError = 0)
{
    result->status = status;
    result->path = path;
    result->zipError = zipError;
    return false;
}

// Unpacks the current entry, which claims `claimed` bytes, to the destination (its name already
// checked). `madeFolder` remembers the last folder known to exist, so that a run of files in one
// folder does not ask the file system again for each file. On failure the result says why.
bool extractCurrent(QuaZip *zip, const QuaZipFileInfo64 &info, quint64 claimed, const QString &destination,
    QString *madeFolder, ProgressMeter *meter, ZipExtraction *result)
{
    // A link entry would be unpacked as a plain file holding the link target; an encrypted one
    // cannot be read without a password. Neither comes from this program.
    if ((info.externalAttr >> 16 & UnixTypeMask) == UnixSymLink)
        return failWith(result, ZipExtraction::UnsafeEntry, info.name);
    if (info.flags & 1)
        return failWith(result, ZipExtraction::DamagedEntry, info.name);

    if (destination.endsWith(QLatin1Char('/'))) {
        if (!QDir().mkpath(destination)) {
            qDebug() << "mkpath failed" << destination;
            return failWith(result, ZipExtraction::FolderFailed, destination);
        }
        const QFile::Permissions permissions = info.getPermissions();
        if (permissions != 0) {
            // The owner keeps the right to fill and clean up the folder.
            QFile::setPermissions(destination,
                permissions | QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                    | QFile::WriteUser | QFile::ExeUser);
        }
        return true;
    }

    const QString folder = destination.left(destination.lastIndexOf(QLatin1Char('/')));
    if (!madeFolder || folder != *madeFolder) {
        if (!QDir().mkpath(folder))
            return failWith(result, ZipExtraction::FolderFailed, folder);
        if (madeFolder)
            *madeFolder = folder;
    }

    QuaZipFile in(zip);
    if (!in.open(QIODevice::ReadOnly) || in.getZipError() != UNZ_OK)
        return failWith(result, ZipExtraction::DamagedEntry, info.name, in.getZipError());

    QFile out(destination);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return failWith(result, ZipExtraction::OpenFailed, destination);
    // The size the archive claims is never used to reserve memory: the data goes through one
    // small buffer, and an entry that yields more than it claimed is stopped there.
    char buffer[BlockSize];
    quint64 written = 0;
    bool ok = true;
    for (;;) {
        const qint64 n = in.read(buffer, BlockSize);
        if (n < 0 || (n > 0 && written + quint64(n) > claimed)) {
            ok = failWith(result, ZipExtraction::DamagedEntry, info.name, in.getZipError());
            break;
        }
        if (n == 0)
            break;
        if (out.write(buffer, n) != n) {
            ok = failWith(result, ZipExtraction::WriteFailed, destination);
            break;
        }
        written += quint64(n);
        if (meter && !meter->add(quint64(n))) {
            ok = failWith(result, ZipExtraction::Cancelled, destination);
            break;
        }
    }
    if (ok && (in.getZipError() != UNZ_OK || written != info.uncompressedSize))
        ok = failWith(result, ZipExtraction::DamagedEntry, info.name, in.getZipError());
    out.close();
    in.close();
    // Closing the entry checks its CRC.
    if (ok && in.getZipError() != UNZ_OK)
        ok = failWith(result, ZipExtraction::DamagedEntry, info.name, in.getZipError());
    if (ok && out.error() != QFileDevice::NoError)
        ok = failWith(result, ZipExtraction::WriteFailed, destination);
    if (!ok) {
        out.remove();
        return false;
    }
    const QFile::Permissions permissions = info.getPermissions();
    if (permissions != 0)
        out.setPermissions(permissions | QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    return true;
}

// Removes the files of a failed extraction (each once, however often the archive named it); the
// folders that were made stay.
void removeWritten(const QStringList &written)
{
    QStringList files;
    QSet<QString> seen;
    for (const QString &path : written) {
        if (!path.endsWith(QLatin1Char('/')) && !seen.contains(path)) {
            seen.insert(path);
            files.append(path);
        }
    }
    ZipUtils::removeFiles(files);
}

} // namespace

bool ZipUtils::compressFolder(
    const QString &archive, const QString &folder, bool recursive, const QStringList &exclusions)
{
    const QString archivePath = absoluteClean(archive);
    QDir().mkpath(QFileInfo(archivePath).absolutePath());
    const QFileInfo root(absoluteClean(folder));
    if (!root.isDir())
        return false;

    // The archive is written under a name of its own (which the packing skips) and replaces the
    // final path only when complete.
    Utils::Fs::PendingFile pending(archivePath);
    if (!pending.open(QIODevice::Unbuffered))
        return false;
    ArchiveBuffer buffer(&pending.file());
    bool ok = false;
    {
        QuaZip zip(&buffer);
        if (!zip.open(QuaZip::mdCreate))
            return false;
        Packer packer(&zip, exclusions, { archivePath, absoluteClean(pending.file().fileName()) });
        ok = packer.packFolder(root, QString(), recursive);
        zip.close();
        ok = ok && zip.getZipError() == ZIP_OK;
    }
    buffer.close();
    return ok && buffer.isComplete() && pending.commit();
}

namespace {
// The entry name prefix of `current` inside `root` (empty for the root itself, else ending in
// "/"); false when the archive is not open for writing, the folder is missing or lies outside.
bool folderPrefix(QuaZip *zip, const QString &current, const QString &root, QFileInfo *folder, QString *prefix)
{
    *folder = QFileInfo(absoluteClean(current));
    if (!isOpenForWriting(zip) || !folder->isDir())
        return false;
    prefix->clear();
    if (current != root) {
        *prefix = QDir(absoluteClean(root)).relativeFilePath(folder->filePath());
        // Entry names never climb out of the root folder.
        if (!ZipUtils::isSafeEntryName(*prefix + QLatin1Char('/')))
            return false;
        if (*prefix != QLatin1String("."))
            *prefix += QLatin1Char('/');
        else
            prefix->clear();
    }
    return true;
}
} // namespace

bool ZipUtils::compressSubFolder(
    QuaZip *zip, const QString &current, const QString &root, bool recursive, const QStringList &exclusions)
{
    QFileInfo folder;
    QString prefix;
    if (!folderPrefix(zip, current, root, &folder, &prefix))
        return false;
    Packer packer(zip, exclusions, ownFilesOf(zip));
    return packer.packFolder(folder, prefix, recursive);
}

bool ZipUtils::compressFolderEntry(QuaZip *zip, const QString &folder, const QString &root)
{
    QFileInfo info;
    QString prefix;
    if (!folderPrefix(zip, folder, root, &info, &prefix))
        return false;
    Packer packer(zip, QStringList(), ownFilesOf(zip));
    return packer.packEntry(info, prefix);
}

bool ZipUtils::compressFiles(QuaZip *zip, const QString &folder, const QString &root, const QStringList &exclusions)
{
    QFileInfo info;
    QString prefix;
    if (!folderPrefix(zip, folder, root, &info, &prefix))
        return false;
    Packer packer(zip, exclusions, ownFilesOf(zip));
    return packer.packFiles(info, prefix);
}

bool ZipUtils::compressFile(QuaZip *zip, const QString &source, const QString &entryName)
{
    if (!isOpenForWriting(zip))
        return false;
    EntryWriter writer(zip);
    return writer.writeFile(QFileInfo(source), entryName);
}

QStringList ZipUtils::extractFolder(const QString &archive, const QString &target)
{
    return extract(archive, inspect(archive), target).written;
}

ZipContents ZipUtils::inspect(const QString &archive, int maxEntries)
{
    ZipContents contents;
    contents.maxEntries = maxEntries;
    QuaZip zip(QDir::fromNativeSeparators(archive));
    if (!zip.open(QuaZip::mdUnzip)) {
        contents.zipError = zip.getZipError();
        qDebug() << "zip.open" << contents.zipError;
        return contents;
    }
    OneNameEach oneNameEach;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!currentEntry(&zip, &info))
            return contents;
        if (!isSafeEntry(info)) {
            qDebug() << "unsafe zip entry refused" << info.name;
            contents.status = ZipContents::UnsafeEntry;
            contents.refusedName = info.name;
            return contents;
        }
        // The walk stops at the first entry too many: the directory may list millions.
        if (contents.names.size() >= maxEntries) {
            qWarning() << "Refused archive" << archive << "holding more than" << maxEntries << "entries";
            contents.status = ZipContents::TooManyEntries;
            return contents;
        }
        const QString name = entryPath(info.name);
        if (!oneNameEach.add(name, &contents.otherName, &contents.refusedName)) {
            qWarning() << "Refused archive" << archive << "with two entries for one file:" << contents.otherName
                       << contents.refusedName;
            contents.status = ZipContents::SameFile;
            return contents;
        }
        contents.names.append(name);
        contents.sizes.append(info.uncompressedSize);
        contents.claimed += qMin(info.uncompressedSize, std::numeric_limits<quint64>::max() - contents.claimed);
        contents.compressed += qMin(info.compressedSize, std::numeric_limits<quint64>::max() - contents.compressed);
    }
    // A damaged central directory ends the walk with an error rather than at its end.
    if (zip.getZipError() != UNZ_OK) {
        contents.zipError = zip.getZipError();
        qDebug() << "getZipError" << contents.zipError;
        return contents;
    }
    const bool tooMuch = contents.claimed > ZipLimits::MaxTotalSize;
    const bool absurdRatio = contents.claimed > ZipLimits::RatioFloor
        && contents.claimed / qMax<quint64>(contents.compressed, 1) > ZipLimits::MaxRatio;
    if (tooMuch || absurdRatio) {
        qWarning() << "Refused archive" << archive << "claiming" << contents.claimed << "bytes from"
                   << contents.compressed << "compressed bytes";
        contents.status = ZipContents::BeyondLimits;
        return contents;
    }
    contents.status = ZipContents::Ok;
    return contents;
}

ZipExtraction ZipUtils::extract(
    const QString &archive, const ZipContents &contents, const QString &target, const ZipProgress &progress)
{
    ZipExtraction result;
    switch (contents.status) {
    case ZipContents::Ok:
        break;
    case ZipContents::Unreadable:
        failWith(&result, ZipExtraction::Unreadable, QString(), contents.zipError);
        return result;
    case ZipContents::UnsafeEntry:
        failWith(&result, ZipExtraction::UnsafeEntry, contents.refusedName);
        return result;
    case ZipContents::BeyondLimits:
        failWith(&result, ZipExtraction::BeyondLimits, QString());
        return result;
    case ZipContents::TooManyEntries:
        failWith(&result, ZipExtraction::TooManyEntries, QString());
        return result;
    case ZipContents::SameFile:
        failWith(&result, ZipExtraction::SameFile, contents.refusedName);
        return result;
    }

    QuaZip zip(QDir::fromNativeSeparators(archive));
    if (!zip.open(QuaZip::mdUnzip)) {
        qDebug() << "zip.open" << zip.getZipError();
        failWith(&result, ZipExtraction::Unreadable, QString(), zip.getZipError());
        return result;
    }
    QString base = QDir::cleanPath(QDir::fromNativeSeparators(target));
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');

    QStringList written;
    QString madeFolder;
    ProgressMeter meter(progress, contents.claimed);
    const auto fail = [&]() {
        removeWritten(written);
        return result;
    };
    if (!meter.add(0)) {
        failWith(&result, ZipExtraction::Cancelled, QString());
        return result;
    }
    int index = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile(), ++index) {
        QuaZipFileInfo64 info;
        if (!currentEntry(&zip, &info) || index >= contents.names.size()) {
            failWith(&result, ZipExtraction::Unreadable, QString(), zip.getZipError());
            return fail();
        }
        // The directory read now must be the one that was checked.
        if (entryPath(info.name) != contents.names.at(index) || !isSafeEntry(info)) {
            failWith(&result, ZipExtraction::UnsafeEntry, info.name);
            return fail();
        }
        const QString path = base + contents.names.at(index);
        if (!extractCurrent(&zip, info, contents.sizes.at(index), path, &madeFolder, &meter, &result)) {
            qDebug() << "failed to extract" << path;
            return fail();
        }
        written.append(path);
    }
    if (zip.getZipError() != UNZ_OK || index != contents.names.size()) {
        qDebug() << "getZipError" << zip.getZipError();
        failWith(&result, ZipExtraction::Unreadable, QString(), zip.getZipError());
        return fail();
    }
    zip.close();
    if (zip.getZipError() != UNZ_OK) {
        qDebug() << "getZipError" << zip.getZipError();
        failWith(&result, ZipExtraction::Unreadable, QString(), zip.getZipError());
        return fail();
    }
    result.status = ZipExtraction::Done;
    result.written = written;
    return result;
}

QString ZipUtils::refusalText(const ZipContents &contents)
{
    if (contents.status == ZipContents::TooManyEntries)
        return ZipText::tr("It holds more than %1 files and folders.").arg(contents.maxEntries);
    if (contents.status != ZipContents::SameFile)
        return QString();
    const QString &earlier = contents.otherName;
    const QString &later = contents.refusedName;
    if (earlier == later)
        return ZipText::tr("It holds two entries named %1.").arg(later);
    const QString earlierPath = earlier.endsWith(QLatin1Char('/')) ? earlier.chopped(1) : earlier;
    const QString laterPath = later.endsWith(QLatin1Char('/')) ? later.chopped(1) : later;
    if (earlierPath == laterPath)
        return ZipText::tr("It holds both a file and a folder named %1.").arg(laterPath);
    if (earlierPath.compare(laterPath, Qt::CaseInsensitive) == 0) {
        return ZipText::tr("It holds both %1 and %2, names that differ only in letter case, which Windows takes for "
                           "one file.")
            .arg(earlier, later);
    }
    return ZipText::tr("It holds both %1 and %2, names that Windows takes for one file.").arg(earlier, later);
}

bool ZipUtils::extractFile(QuaZip *zip, const QString &entryName, const QString &destination)
{
    if (!zip || zip->getMode() != QuaZip::mdUnzip)
        return false;
    if (!entryName.isEmpty() && !zip->setCurrentFile(entryName))
        return false;
    QuaZipFileInfo64 info;
    if (!currentEntry(zip, &info))
        return false;
    ZipExtraction result;
    return extractCurrent(
        zip, info, info.uncompressedSize, QDir::fromNativeSeparators(destination), nullptr, nullptr, &result);
}

bool ZipUtils::removeFiles(const QStringList &files)
{
    for (const QString &file : files) {
        if (!QFile::remove(file))
            return false;
    }
    return true;
}

QString ZipUtils::entryPath(const QString &name)
{
    return QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

bool ZipUtils::isSafeEntryName(const QString &entryName)
{
    const QString name = entryPath(entryName);
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QChar(0)))
        return false;
    // "C:..." names a drive on Windows.
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).unicode() < 0x80 && name.at(0).isLetter())
        return false;
    const QStringList parts = name.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        // Windows drops trailing dots and blanks, so "...", ". ." or ".. " may act as "..".
        int dots = 0;
        bool onlyDotsAndBlanks = true;
        for (const QChar c : part) {
            if (c == QLatin1Char('.'))
                ++dots;
            else if (c != QLatin1Char(' ')) {
                onlyDotsAndBlanks = false;
                break;
            }
        }
        if (onlyDotsAndBlanks && dots >= 2)
            return false;
    }
    return true;
}

bool ZipUtils::isSafeEntry(const QuaZipFileInfo64 &info)
{
    return isSafeEntryName(info.name) && (info.externalAttr >> 16 & UnixTypeMask) != UnixSymLink;
}

struct ZipWriter::Private
{
    explicit Private(const QString &path)
        : archive(path)
        , pending(path)
        , buffer(&pending.file())
    { }
    QString archive;
    Utils::Fs::PendingFile pending;
    ArchiveBuffer buffer;
    std::unique_ptr<QuaZip> zip;
    std::unique_ptr<EntryWriter> writer;
    bool ok = true;
};

ZipWriter::ZipWriter(const QString &archive)
    : d(std::make_unique<Private>(absoluteClean(archive)))
{ }

ZipWriter::~ZipWriter()
{
    d->writer.reset();
    if (d->zip && d->zip->isOpen())
        d->zip->close();
}

bool ZipWriter::open()
{
    QDir().mkpath(QFileInfo(d->archive).absolutePath());
    if (!d->pending.open(QIODevice::Unbuffered))
        return d->ok = false;
    d->zip = std::make_unique<QuaZip>(&d->buffer);
    if (!d->zip->open(QuaZip::mdCreate))
        return d->ok = false;
    d->writer = std::make_unique<EntryWriter>(d->zip.get());
    return true;
}

bool ZipWriter::addFolder(const QString &folder, const QString &entryName)
{
    d->ok = d->ok && d->writer && d->writer->writeFolder(QFileInfo(folder), entryName);
    return d->ok;
}

bool ZipWriter::addFile(const QString &source, const QString &entryName)
{
    d->ok = d->ok && d->writer && d->writer->writeFile(QFileInfo(source), entryName);
    return d->ok;
}

bool ZipWriter::commit()
{
    if (!d->zip)
        return false;
    d->writer.reset();
    d->zip->close();
    const bool closed = d->zip->getZipError() == ZIP_OK;
    d->zip.reset();
    d->buffer.close();
    return d->ok && closed && d->buffer.isComplete() && d->pending.commit();
}

namespace Utils::Zip {

bool zipFolder(const QString &folder, const QString &archive, const QStringList &exclusions, QString *error)
{
    if (ZipUtils::compressFolder(archive, folder, true, exclusions))
        return true;
    if (error)
        *error = QCoreApplication::translate("Utils", "Failed to  compress data");
    return false;
}

} // namespace Utils::Zip
