#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

class QuaZip;
struct QuaZipFileInfo64;

// What the program agrees to unpack. A catalogue of 2,000 products unpacks to about 126 MB and
// packs to a ninth of that; an archive that claims far more, or whose data would have to grow by
// a factor no catalogue reaches, is refused before anything is written. So is one of far more
// entries than it could hold: each costs a file and a log line however small it is. Catalogue
// import and cloud downloads share these limits; a settings archive is held to fewer entries.
struct ZipLimits
{
    // The most the entries of one archive may claim together (1 GiB).
    static constexpr quint64 MaxTotalSize = 1024ULL * 1024 * 1024;
    // The most the claimed content may exceed the compressed data by, for archives that claim
    // more than RatioFloor (a small archive of repetitive text may compress far better).
    static constexpr quint64 MaxRatio = 100;
    static constexpr quint64 RatioFloor = 16ULL * 1024 * 1024;
    // The most entries (files and folders) a catalogue file may hold: a catalogue of 2,000
    // products holds about 22,000.
    static constexpr int MaxEntries = 100000;
    // The most a settings archive may hold: the Cfg folder has a few dozen files.
    static constexpr int MaxSettingsEntries = 1000;
};

// What an archive holds, read from its central directory without unpacking anything.
struct ZipContents
{
    enum Status {
        Ok,
        Unreadable, // not a zip archive, or its directory is damaged
        UnsafeEntry, // an entry could lead outside the target folder, or is a link
        BeyondLimits, // it claims more than ZipLimits allow
        TooManyEntries, // it holds more entries than allowed (maxEntries)
        SameFile, // two entries would be one file or folder once unpacked (otherName, refusedName)
    };
    Status status = Unreadable;
    int zipError = 0; // the library's error code when unreadable
    int maxEntries = 0; // the number of entries allowed
    QString refusedName; // the entry that made it unsafe, or the later of two entries for one file
    QString otherName; // the earlier of two entries for one file
    QStringList names; // entry names ("\" read as "/"), in archive order
    QVector<quint64> sizes; // the size each entry claims
    quint64 claimed = 0; // together
    quint64 compressed = 0; // the compressed data together
};

// Called while an archive is unpacked with the bytes written so far and the total claimed;
// returning false stops the unpacking.
using ZipProgress = std::function<bool(quint64 written, quint64 total)>;

// The outcome of unpacking an archive.
struct ZipExtraction
{
    enum Status {
        Done,
        Unreadable,
        UnsafeEntry,
        BeyondLimits,
        TooManyEntries,
        SameFile,
        FolderFailed, // a folder could not be created (path)
        OpenFailed, // a file could not be created (path)
        WriteFailed, // a file could not be written (path)
        DamagedEntry, // an entry's data failed to unpack, to match its checksum or its size (path)
        Cancelled, // the progress callback stopped it
    };
    Status status = Unreadable;
    QString path; // the entry name or local path that failed
    int zipError = 0;
    QStringList written; // absolute paths written, in archive order (folders end in "/"), when done
};

// Packs folder trees into zip archives and unpacks them again. Catalogue files, the published
// catalogue and settings archives all go through here.
//
// Archives written here are ordinary zip files: entry names are relative to the packed folder
// with "/" separators; every packed subfolder has a stored entry ending in "/"; files are
// deflated at zlib's default level. Entries come depth first (a folder's entry, its subfolders'
// subtrees, then its files), subfolders and files each in name order ignoring case. Hidden and
// system entries are never packed.
//
// Exclusion lists are matched against the bare name of every folder and file at every depth: a
// folder is skipped with its subtree when its name equals a text exactly; a file is skipped when
// its name equals a text exactly or matches a text holding "*" or "?" as a wildcard pattern.
// Matching is case-sensitive.
//
// Nothing here shows messages: failures come back as false or an empty list.
class ZipUtils
{
public:
    // Packs the folder into a new archive. The archive is written under a temporary name next to
    // it and moved into place only when complete, so on failure an existing file at that path is
    // left as it was and no partial archive remains.
    static bool compressFolder(
        const QString &archive, const QString &folder, bool recursive, const QStringList &exclusions = QStringList());
    // Adds the folder `current` to an archive open for writing, with entry names relative to
    // `root`. The archive's own file is never packed.
    static bool compressSubFolder(QuaZip *zip, const QString &current, const QString &root, bool recursive,
        const QStringList &exclusions = QStringList());
    // Adds only the folder's own entry (no content) to an archive open for writing, named by
    // its path relative to `root`.
    static bool compressFolderEntry(QuaZip *zip, const QString &folder, const QString &root);
    // Adds the files directly inside the folder (not its entry, not its subfolders), named by
    // their paths relative to `root`, with the exclusion rules of compressSubFolder.
    static bool compressFiles(
        QuaZip *zip, const QString &folder, const QString &root, const QStringList &exclusions = QStringList());
    // Adds one file to an archive open for writing under the given entry name.
    static bool compressFile(QuaZip *zip, const QString &source, const QString &entryName);

    // Unpacks the archive into the target folder. Returns the absolute paths written (folder
    // entries keep their trailing "/"), in archive order. On any failure, including an entry
    // whose name is not safe, two entries for one file and an archive beyond the limits, the
    // files written so far are removed (folders stay) and the list is empty.
    static QStringList extractFolder(const QString &archive, const QString &target);

    // Reads the archive's directory: entry names and claimed sizes, checked against the entry
    // name rule, the limits and at most maxEntries entries. No two entries may name one file or
    // folder: not the same name twice (however written), not a file where another entry has a
    // folder, and not names that differ only in letter case (or trailing dots and blanks), which
    // Windows takes for one name; a folder may be named again.
    static ZipContents inspect(const QString &archive, int maxEntries = ZipLimits::MaxEntries);
    // Why inspect() refused the archive's entries, worded for the user: too many of them, or two
    // of them for one file. Empty for any other outcome.
    static QString refusalText(const ZipContents &contents);
    // Unpacks an inspected archive into the target folder, streaming each entry through a small
    // buffer. An entry that yields more than it claimed is stopped the moment it does. On any
    // failure the files written so far are removed (folders stay).
    static ZipExtraction extract(const QString &archive, const ZipContents &contents, const QString &target,
        const ZipProgress &progress = ZipProgress());
    // Unpacks one entry (empty name: the current one) to the destination path; a destination
    // ending in "/" makes a folder. A failed extraction removes the file it was writing.
    static bool extractFile(QuaZip *zip, const QString &entryName, const QString &destination);
    // Removes the files in list order, stopping at the first that cannot be removed.
    static bool removeFiles(const QStringList &files);

    // The entry name with "\" read as a folder separator, as archives of older Windows tools
    // write them.
    static QString entryPath(const QString &name);
    // True when an entry of this name (with "\" read as "/"), joined to a target folder, stays
    // inside that folder: not empty, relative (no leading "/", no drive letter), and no
    // component made only of dots and blanks that holds "..".
    static bool isSafeEntryName(const QString &name);
    // True when the entry may be unpacked: its name is safe and it is not a symbolic link.
    static bool isSafeEntry(const QuaZipFileInfo64 &info);
};

// Writes an archive entry by entry, with entry names chosen by the caller (the published
// catalogue maps a selection of the catalogue's files onto names of its own). Entries are written
// as ZipUtils writes them: folders stored, files deflated at zlib's default level, each with the
// time and permissions of its source. The archive is written under a temporary name beside its
// path and moved into place by commit(); a writer dropped without a commit leaves nothing behind.
class ZipWriter
{
public:
    explicit ZipWriter(const QString &archive);
    ~ZipWriter();
    ZipWriter(const ZipWriter &) = delete;
    ZipWriter &operator=(const ZipWriter &) = delete;

    // Creates the archive's folder when missing and starts the archive.
    bool open();
    // A folder entry (the name ends in "/") taking the folder's time and permissions.
    bool addFolder(const QString &folder, const QString &entryName);
    // A file entry with the file's content, streamed through a small buffer.
    bool addFile(const QString &source, const QString &entryName);
    // Finishes the archive and moves it into place; false (nothing left behind) on any failure.
    bool commit();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

namespace Utils::Zip {
// Packs a folder recursively into an archive (see ZipUtils::compressFolder). On failure sets
// the error text and returns false.
bool zipFolder(const QString &folder, const QString &archive, const QStringList &exclusions, QString *error);
} // namespace Utils::Zip
