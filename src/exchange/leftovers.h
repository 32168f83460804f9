#pragma once

#include <QString>
#include <QStringList>

// What a crash or a kill in the middle of an export, an import, an upload, a download or an
// unpacking leaves behind: the program's temporary files and folders, known by the names that
// Utils::TemporaryNames gives them (the half-written archive beside its target, the working
// folders and the downloaded file in the temporary folder, the new or old copy of a folder being
// replaced by cloud data). Only the running single instance removes them, at start-up, before it
// has started anything of its own that makes such names.
namespace Utils::Leftovers {

// Removes the leftovers found directly inside the folders: entries with a temporary's name that
// belong to this user and are not links. Each removal is logged; the paths removed are returned.
QStringList removeIn(const QStringList &folders);

// The same for the folders where the program writes such files: the temporary folder, the
// export folder, the account folder and the folder that holds the catalogue.
QStringList removeAfterInterruptedRuns();

// A table is saved to a temporary copy beside it ("<table>.csv.XXXXXX") that is renamed over it;
// a kill before the rename (where the system cannot make a nameless file) leaves that copy. Removed from a product's
// table folders (prices, ranges, extras, extras prices) when the product is shown: only this instance writes there, and
// a product's few folders cost nothing, where walking the whole catalogue at start-up would.
QStringList removeInProduct(const QString &productPath);

} // namespace Utils::Leftovers
