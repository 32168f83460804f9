#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <filesystem>

class QIODevice;

// The helpers of the Utils namespace are grouped by topic: files here, the workspace and its
// settings stores in workspace.h, window geometry in windowgeometry.h, the cloud operations in
// cloud/cloudstore.h and packing a folder in exchange/ziputils.h.
namespace Utils {

// Text of the last failure of a helper that reports through it (copyFolder(), zipFolder(),
// unzipCloudData()).
QString lastError();
void setLastError(const QString &error);

} // namespace Utils

// Files: copying, atomic saving, native paths, listing.
namespace Utils::Fs {

// Copies a folder tree. Sub-folders named "logs" are skipped at every level. With overwrite,
// existing files are replaced; without it an existing destination file fails the copy.
bool copyFolder(const QString &source, const QString &destination, bool overwrite);
// Copies a file into a folder (created when missing), replacing a file of the same name.
bool copyFileToFolder(const QString &file, const QString &folder);
// Replaces the destination with a copy of the source.
bool replaceFile(const QString &source, const QString &destination);

// The one way the program saves a file: the content goes to a temporary file beside it, which
// is flushed to the disk and renamed over the old file only when everything was written
// (QSaveFile), so a crash, a full disk or a failed write leaves the old file whole. The folder
// must exist. On failure returns false with the reason in errorText and the file error number
// (QFileDevice::FileError) in errorCode.
bool saveToFile(const QString &path, const QByteArray &data, QString *errorText = nullptr, int *errorCode = nullptr);
// The same with the content read from an open device to its end, block by block (a copy).
bool saveToFile(const QString &path, QIODevice &source, QString *errorText = nullptr, int *errorCode = nullptr);
// Copies a file with saveToFile (the destination is replaced only by a complete copy) and gives
// the copy the source's permissions, readable and writable by the owner. The permissions are
// the copy's from its first byte, so a private file is never copied where others could read it.
bool copyFileAtomic(const QString &source, const QString &destination, QString *errorText = nullptr);

// The file system's own form of a path, for std::filesystem.
std::filesystem::path nativePath(const QString &path);
// Moves a file over another in one step: the old file is replaced whole, never removed first,
// and keeps its permissions. False, with the reason, when the move fails (for example across
// file systems).
bool renameOver(const QString &from, const QString &to, QString *errorText = nullptr);

// Writes what the file holds to the disk itself (past the system's caches), so that it
// survives a power cut; false when the file is not open or the system refuses.
bool syncToDisk(QFileDevice &file);

// A new file written beside a target and moved over it in one step when complete, so the target
// is never seen half-written and a failure leaves it as it was. The file has a hidden name of its
// own ("." + target name + random part + ".part"), created exclusively; it is removed unless
// committed.
class PendingFile
{
public:
    explicit PendingFile(const QString &target);
    ~PendingFile();
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;

    // Creates and opens the file for writing (with any extra open flags).
    bool open(QIODevice::OpenMode extraFlags = QIODevice::NotOpen);
    QFile &file() { return m_file; }
    QString path() const { return m_file.fileName(); }
    // Flushes the file to the disk, closes it and moves it over the target; false (the target
    // untouched) when writing, syncing or moving failed.
    bool commit(QString *errorText = nullptr);

private:
    QString m_target;
    QFile m_file;
    bool m_committed = false;
};

// The standard text of a failed write.
QString writeFailedText(const QString &path, const QString &reason, int errorCode);

// Reads a text file whole.
QString readTextFile(const QString &path, bool *ok = nullptr);
// Replaces every occurrence of before by after in a text file, rewriting it whole. False (with
// the reason in errorText) when the file is missing or could not be written.
bool replaceInFile(const QString &path, const QString &before, const QString &after, QString *errorText = nullptr);

// Base names of the files of a folder that match the filters, by name ignoring case.
QStringList listBaseNames(const QString &folder, const QStringList &nameFilters);
// Names of the entries of a folder that pass the filter, by name ignoring case.
QStringList listEntries(const QString &folder, QDir::Filters filter);

// Appends "/" when missing (folder paths of the program end in "/").
QString withTrailingSlash(const QString &path);

// --- Owner-only files ---
//
// What holds secrets (the application settings with the cloud credentials, an account's
// order-transfer settings, the logs, the local cloud store) is readable by its owner only on
// POSIX systems: files 0600, folders 0700, whatever the file creation mask. On Windows the
// user's profile and the registry keep these private already: there the helpers change nothing
// and succeed.

// Takes every permission of the group and of others from an existing file or folder; the
// owner's stay as they are.
bool makeOwnerOnly(const QString &path);
// Creates a folder with its missing parents and makes it owner-only (an existing one too). The
// parents keep the permissions they are made with.
bool makeOwnerOnlyFolder(const QString &path);
// Makes sure a file exists and is owner-only: a missing one is created empty and owner-only
// from the start (its folder must exist), an existing one is tightened. Writers that keep the
// permissions of the file they replace (saveToFile, and with it QSettings) then never put the
// content where others can read it.
bool ensureOwnerOnlyFile(const QString &path);
// The repair at start-up: makes owner-only each existing file or folder of the list that others
// can reach, and returns those.
QStringList repairOwnerOnly(const QStringList &paths);

// A folder of this run's own inside the temporary folder, owner-only, made at the first call
// and removed when the program ends: files written there cannot be read, replaced or redirected
// through a link by other users of a shared temporary folder. Empty when it cannot be made.
QString runTemporaryFolder();

} // namespace Utils::Fs
