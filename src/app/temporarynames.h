#pragma once

#include <QString>
#include <QStringList>

// The names of the temporary files and folders the program makes, in one place. Every place that
// makes one takes its name from here, and the start's clean-up (Utils::Leftovers) knows what a
// killed run leaves from here, so a temporary added here is cleaned up as well.
//
// In the system's temporary folder ("XXXXXX": six random letters or digits):
//   "ulvo-import-XXXXXX"        a catalogue file unpacked for the import
//   "ulvo-publish-XXXXXX"       the working folder of an upload or a settings download: a copy
//                               of the Cfg folder and the archives
//   "ulvo-settings-XXXXXX"      a downloaded settings archive, unpacked and checked
//   "ulvo-download-XXXXXX.ulz"  a downloaded catalogue file on its way to the import
// Beside a folder that cloud data replaces: ".<name>.new-XXXXXX", the new copy being filled,
// and ".<name>.old-XXXXXX", the old one moved aside.
// Beside an archive being written (Utils::Fs::PendingFile): ".<name>.<base-36 number>.part".
// Beside a file being saved whole (QSaveFile, which Qt names for us): "<name>.XXXXXX", and
// "<name>.lock" while a settings file is written (QSettings).
namespace Utils::TemporaryNames {

// Templates for QTemporaryDir and QTemporaryFile.
QString importFolderTemplate();
QString publishFolderTemplate();
QString settingsFolderTemplate();
QString downloadFileTemplate();
// Beside the folder (a path without a trailing "/").
QString newFolderTemplate(const QString &folder);
QString oldFolderTemplate(const QString &folder);

// The path an archive is written to before it is moved over the target, for a random number.
QString pendingFilePath(const QString &target, quint32 random);

// True for the bare name of a folder or a file (`folder` says which) that only the program's
// temporaries have: the names above in the temporary folder, the new and old copies of a folder
// and the archives being written. Save leftovers are not among them (see isSaveLeftover()).
bool isTemporary(const QString &name, bool folder);

// True for the bare name of a file that an interrupted save leaves beside the file it saves:
// the copy being written ("values.cfg.QwErTy") or the lock of a settings file
// ("values.cfg.lock"). Only names of saved files with an extension count, which is what the
// program saves.
bool isSaveLeftover(const QString &name);
// The name of the file a save leftover belongs to ("values.cfg" for "values.cfg.QwErTy").
QString savedFileOf(const QString &leftover);
// The same rule as wildcard patterns, for the exclusion lists of archives.
QStringList saveLeftoverPatterns();

} // namespace Utils::TemporaryNames
