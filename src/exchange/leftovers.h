#pragma once

#include <QString>
#include <QStringList>

// What a crash or a kill in the middle of an export, an import or an unpacking leaves behind:
// the half-written archive beside its target (".<name>.<random>.part", of a ".ulz" or ".zip"
// file), the unpacked copy of an imported catalogue file ("ulvo-import-XXXXXX" in the temporary
// folder), and the new or old copy of a folder being replaced by cloud data
// (".<name>.new-XXXXXX", ".<name>.old-XXXXXX"). Only the running single instance removes them,
// at start-up, before it has started anything of its own that makes such names.
namespace Utils::Leftovers {

// The template (QTemporaryDir) of the folder an import unpacks its file into.
QString importFolderTemplate();

// True for a name that only these operations make: a folder when `folder` is set, else a file.
bool isLeftoverName(const QString &name, bool folder);

// Removes the leftovers found directly inside the folders: entries with a leftover name that
// belong to this user and are not links. Each removal is logged; the paths removed are returned.
QStringList removeIn(const QStringList &folders);

// The same for the folders where the program writes such files: the temporary folder, the
// export folder, the account folder and the folder that holds the catalogue.
QStringList removeAfterInterruptedRuns();

// A table is saved to a temporary copy beside it ("<table>.csv.XXXXXX") that is renamed over it;
// a kill before the rename leaves that copy. Removed from a product's table folders (prices,
// ranges, extras, extras prices) when the product is shown: only this instance writes there, and
// a product's few folders cost nothing, where walking the whole catalogue at start-up would.
QStringList removeInProduct(const QString &productPath);

} // namespace Utils::Leftovers
