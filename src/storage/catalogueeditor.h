#pragma once

#include <QString>
#include <QStringList>

// The file work of the catalogue editor, without widgets: which catalogue paths it lists for
// each kind of table, which of them can be copied (sources) and into which folders
// (destinations), the checks before a copy or move, the copy itself with the settings files
// that belong to the table, the removal of a table with its settings, and what a path names.
//
// Paths are catalogue paths (CataloguePaths): "Products/<product>/Ranges/<set>.csv", folders
// ending in "/". Every path is mapped into the product folder, and refused when it could lead
// outside it, before anything is read, copied or removed.
class CatalogueEditor
{
public:
    // The kind of table worked on; the values are the order of the editor's choice.
    enum class Kind { Ranges, ProductPrices, Extras, ExtrasPrices };

    explicit CatalogueEditor(const QString &productFolder);
    QString productFolder() const { return m_productFolder; }

    // The catalogue listing for a kind:
    //  - Ranges: every path except those holding "/Extras" or "/Prices";
    //  - ProductPrices: every path except those holding "/Ranges" or "/Extras";
    //  - Extras: every path except those holding "/Ranges" or "/Prices" (ignoring case for
    //    these three);
    //  - ExtrasPrices: only paths holding "/Extras" (exact case), and for every listed extras
    //    folder its "Prices" folder, even when it does not exist yet.
    // Files whose name begins with "_" are never listed.
    QStringList paths(Kind kind) const;
    static QStringList filtered(const QStringList &listing, Kind kind);

    // The folder of the kind's tables: "Ranges", "Prices", "Extras" or (extras price tables)
    // "Prices".
    static QString folderName(Kind kind);
    // A source is a table file directly inside a folder of the kind's name; a destination is
    // such a folder.
    static bool isSource(const QString &path, Kind kind);
    static bool isDestination(const QString &path, Kind kind);

    // What a path names.
    struct Item
    {
        enum Type { Product, RangeSet, Band, ExtrasGroup, ExtrasPriceTable, Other } type = Other;
        QString product;
        QString name; // the product, or the table's file name without ".csv"
    };
    static Item itemAt(const QString &path);
    // The path after the item it names was renamed: the step holding the old name gets the new
    // one (a table's file name keeps its ".csv").
    static QString renamedPath(const QString &path, const QString &newName);
    // Names of the catalogue's own folders, which are never renamed.
    static bool isReservedName(const QString &name);

    // Checks of a copy or move of source into the folder destination, before anything is done.
    enum class CopyCheck {
        Ok,
        InvalidSource, // fewer than 2 steps in the source
        InvalidPaths, // fewer than 4 steps in the source or 3 in the destination
        SameFolder, // the same product and kind folder
    };
    static CopyCheck checkCopy(const QString &source, const QString &destination);
    // The first three steps of a path ("Products/<product>/<folder>").
    static QString productFolderPath(const QString &path);

    // The file system path of a catalogue path; empty (reason in errorText) when it could lead
    // outside the product folder.
    QString absolute(const QString &path, QString *errorText = nullptr) const;
    bool exists(const QString &path) const;
    // The catalogue path of the file a copy of source into destination makes.
    static QString copiedPath(const QString &source, const QString &destination);

    // Copies the table file source into the folder destination (created when missing),
    // replacing a file of the same name whole. Afterwards, when the destination folder lacks
    // them and the source folder has them, a price table brings its folder's "setting.ini" (the
    // price settings) and an extras group its folder's "_info.csv" (the group index). False,
    // with the system's reason in errorText, when the table could not be copied.
    bool copy(const QString &source, const QString &destination, QString *errorText = nullptr) const;

    enum class RemoveResult { Removed, Missing, Failed };
    // Removes a table: a price table with its band settings, a range set with its notes, an
    // extras group with its pricing and exclusion keys, any other file on its own.
    RemoveResult remove(const QString &path, QString *errorText = nullptr) const;

private:
    QString m_productFolder;
};
