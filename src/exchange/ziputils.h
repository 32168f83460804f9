#pragma once

#include <QString>
#include <QStringList>

class QuaZip;
struct QuaZipFileInfo64;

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
    // Adds one file to an archive open for writing under the given entry name.
    static bool compressFile(QuaZip *zip, const QString &source, const QString &entryName);

    // Unpacks the archive into the target folder. Returns the absolute paths written (folder
    // entries keep their trailing "/"), in archive order. On any failure, including an entry
    // whose name is not safe, the files written so far are removed (folders stay) and the list
    // is empty.
    static QStringList extractFolder(const QString &archive, const QString &target);
    // Unpacks one entry (empty name: the current one) to the destination path; a destination
    // ending in "/" makes a folder. A failed extraction removes the file it was writing.
    static bool extractFile(QuaZip *zip, const QString &entryName, const QString &destination);
    // Removes the files in list order, stopping at the first that cannot be removed.
    static bool removeFiles(const QStringList &files);

    // True when an entry of this name, joined to a target folder, stays inside that folder: not
    // empty, relative (no leading "/", no drive letter), no "\" and no component made only of
    // dots and blanks that holds "..".
    static bool isSafeEntryName(const QString &name);
    // True when the entry may be unpacked: its name is safe and it is not a symbolic link.
    static bool isSafeEntry(const QuaZipFileInfo64 &info);
};

namespace Utils::Zip {
// Packs a folder recursively into an archive (see ZipUtils::compressFolder). On failure sets
// the error text and returns false.
bool zipFolder(const QString &folder, const QString &archive, const QStringList &exclusions, QString *error);
} // namespace Utils::Zip
