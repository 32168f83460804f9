#pragma once

#include "storage/cataloguesettings.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Price changes to many products at once (the price adjuster), without widgets:
//  - which catalogue items can be chosen for each kind of change;
//  - switching chosen price tables and extras groups to trade pricing (with mark-up, discount
//    and VAT) or to retail pricing, in their price settings;
//  - changing the base prices of chosen price grids and extras groups by a percentage, with
//    optional rounding above a minimum (an annual price increase).
// Base price changes are computed for every file first and then written, each file replaced
// whole; a disk without room for them is found out first, and a failed write puts back the files
// already replaced, so a catalogue is changed completely or not at all.
//
// Paths of the choosable items are catalogue paths (CataloguePaths): "Products/<product>/...".
namespace PriceAdjustment {

// What the change does; the values are the adjuster's tab indexes.
enum class Mode { Trade = 0, Retail = 1, BasePrices = 2 };

// --- Choosable items ---

// The tree of choosable items, from a catalogue listing (CataloguePaths::list): each path is a
// chain of folders ending in a choosable item, or (ending in "/") a chain of folders only.
//  - files below a "Ranges" folder are never offered (ignoring case);
//  - Trade and Retail: extras price tables ("Extras/Prices/") are not offered, and a product's
//    price bands ("Prices/*.csv") are offered as one item, the Prices folder itself (a path
//    ending in "Prices" without "/");
//  - BasePrices: every table file is an item;
//  - table files whose name begins with "_" (the extras group index) are not items, but their
//    folders are still shown.
// Folders of the listing themselves are not entries: only what leads to a table is shown.
QStringList treePaths(const QStringList &listing, Mode mode);

// --- Trade and retail pricing ---

// One settings group to change: a product's "all_bands" in "Prices/setting.ini", or an extras
// group's "xg_<group>" in "Extras/Prices/setting.ini". settingsFile is a catalogue path.
struct SettingsTarget
{
    QString settingsFile;
    QString group;
    bool operator==(const SettingsTarget &other) const
    {
        return settingsFile == other.settingsFile && group == other.group;
    }
};

// The settings groups behind chosen items (choosable items of treePaths, Trade or Retail): a
// Prices folder stands for its product's "all_bands" (once per folder); an extras group file
// for its "xg_" group. Items in any other folder are skipped (logged "Incorrect priceDir").
QList<SettingsTarget> settingsTargets(const QStringList &items);

// Switches every group to trade or retail pricing (PricingModeChange). Catalogue paths are mapped
// into productFolder. Returns the settings files that could not be written (with the reason after
// ": "); every other file was written.
QStringList applyPricingMode(
    const QString &productFolder, const QList<SettingsTarget> &targets, const PricingModeChange &change);

// --- Base price change ---

struct PercentChange
{
    double percent = 0;
    bool round = false; // round new values to whole numbers ...
    double minimum = 20; // ... when they are greater than this
};

// Whether a chosen file is a price grid (path holds "/Prices/"), an extras group table (holds
// "/Extras/"), or neither (ignoring case).
enum class TableKind { PriceGrid, ExtrasTable, Other };
TableKind tableKind(const QString &path);

// The new text of a price grid: every price cell that holds a number becomes
// B x (1 + p/100), rounded when asked (whole number, halves away from zero, only when greater
// than the minimum), written with two decimals. The heading row, the drops (first column),
// empty cells, cells of text and the shape of every row (short or long) stay as they are.
QString changedPriceGrid(const QString &text, const PercentChange &change, bool *changed = nullptr);
// The new text of an extras group table: the costs holding a non-zero number (a cost column
// after a pricing column, not priced from a price table) change by the extras rule: ordinary
// methods x (1 + p/100) without rounding; "percentage" and "inc width" costs keep their value
// and are only rounded like a price. Two decimals; everything else stays as it is.
// For both: a cell whose value does not change keeps its text; changed tells whether any did
// (when none did, the text is returned as it was).
QString changedExtrasTable(const QString &text, const PercentChange &change, bool *changed = nullptr);

// One file's content before and after the change.
struct FileChange
{
    QString path; // absolute
    QByteArray before;
    QByteArray after;
};

// What a percentage change over chosen files will do, computed before anything is written.
struct Plan
{
    QList<FileChange> changes; // files whose content changes
    QStringList unchanged; // read, but no value changes
    QStringList unreadable; // could not be read completely, or not as text: never written
    QStringList otherFiles; // neither price grid nor extras table: skipped
};

// Reads and computes every chosen file (absolute paths). This is the dry run: nothing is
// written; applyPlan writes exactly the plan's new contents.
Plan planPercentChange(const QStringList &files, const PercentChange &change);

// --- Preview ---

// One price cell whose value changes, named by its row and column headings (a drop and a width,
// or an extra and its cost column).
struct CellChange
{
    int row = 0; // 0 is the heading row
    int column = 0;
    QString rowHeading;
    QString columnHeading;
    QString before;
    QString after;
};

// What changes in one file.
struct FilePreview
{
    QString path;
    int cells = 0; // cells whose value changes
    QList<CellChange> samples; // the first of them, in row order
};

// What a list of changes will do, shown before it is applied: how many files and cells change,
// a few changed cells of every file, and the first file's table in full, before and after (the
// two tables have the same rows and columns, heading row first).
struct Preview
{
    int cells = 0;
    QList<FilePreview> files;
    QList<QStringList> firstBefore;
    QList<QStringList> firstAfter;
};

// Compares the old and new content of every changed file cell by cell. The changes are those of
// a plan (the very contents applyPlan writes) or any other before and after texts of tables.
Preview preview(const QList<FileChange> &changes, int samplesPerFile = 3);

// The outcome of writing a plan.
struct ApplyResult
{
    bool ok = true;
    QString failedFile; // the file whose write failed
    QString errorText;
    int errorCode = 0;
    QStringList restored; // replaced, then put back as they were
    QStringList stillChanged; // replaced and could not be put back (restore from the backup)
    QStringList unchanged; // never replaced
};

// Checks that the disk has room for every new file, then replaces each file whole (its new
// content written completely, then moved over the old one). When a file cannot be written, or no
// longer holds the content the plan read, nothing more is replaced and the files already
// replaced are put back with their old content.
ApplyResult applyPlan(const QList<FileChange> &changes);

} // namespace PriceAdjustment
