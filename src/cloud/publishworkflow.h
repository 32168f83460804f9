#pragma once

#include "cloud/publishing.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The publishing workflows: the product upload (which ends with the settings upload), the
// settings upload, the downloads of a catalogue file and of the settings, and one pass of the
// cloud change check. Each runs its steps in a fixed order, reports how far it is, looks at a
// cancel callback at fixed checkpoints and returns what happened; none of them talks to the user.
// The questions before a workflow ("Upload data?", "Download ...?") and the saving of unsaved
// edits are the caller's, asked before the call; a decision needed in the middle (the catalogue
// check before packing) is a callback.
namespace Publishing {

// How far a workflow is: step of total, with the label to show (empty: the label stays). Step 0
// opens a stage: the caller shows a new progress box with the label and the range 0 to total
// (a product upload has two stages: the catalogue, then the settings).
using Progress = std::function<void(int step, int total, const QString &label)>;
// Asked at each checkpoint; true stops the workflow there (status Cancelled).
using Cancel = std::function<bool()>;
// The local time of the times a workflow records and of the change check's working hours.
using Clock = std::function<QDateTime()>;

// The stages' ranges.
constexpr int CatalogueUploadSteps = 10;
constexpr int SettingsUploadSteps = 4;
constexpr int DownloadSteps = 2;

struct Outcome
{
    enum class Status { Done, Cancelled, Failed };
    Status status = Status::Done;
    // Failed: the title and text of the critical message the user sees.
    QString errorTitle;
    QString errorText;
    // What was done, whatever the status.
    QStringList uploaded; // cloud names written, in order
    QList<Data> recorded; // last upload or download times written
    bool historyKept = false; // a publish-history copy of the catalogue archive was kept
    QDateTime cloudTime; // downloads: the cloud object's modification time (when asked for)
    bool settingsChanged = false; // settings download: files of the Cfg folder were replaced
    QStringList notReplaced; // settings download: Cfg files that could not be replaced

    bool done() const { return status == Status::Done; }
};

// --- Uploads ---

struct UploadOptions
{
    QString productFolder;
    QString cfgFolder;
    QString dataFolder; // the account folder: the publish history lives there
    Clock clock; // unset: the local time
    // The check of the catalogue before it is packed (after the first checkpoint); false stops
    // the upload as a cancel does. Unset: nothing is checked.
    std::function<bool()> confirmCatalogue;

    // The open account's folders.
    static UploadOptions current();
};

// The product upload, in this order: "V3Only" is recorded; checkpoint; the catalogue check;
// the catalogue archive is packed product by product (a checkpoint after each product), leaving
// out what is excluded; it is uploaded as "V3UlvoData.zip" and the catalogue's last upload time
// recorded; a publish-history copy is kept (a copy that cannot be kept is logged and fails
// nothing); the older app's catalogue ("unsupportedV3data.ulz" of the Cfg folder) is uploaded
// as "UlvoData.zip" when present; then the settings upload runs. A failure stops everything
// after it: objects uploaded before it stay in the cloud, and a time is recorded only for an
// archive that reached the cloud.
Outcome uploadCatalogue(const UploadOptions &options, const Progress &progress, const Cancel &cancel);

// The settings upload: the Cfg folder is copied, the copy packed without templates, catalogue
// files and installer updates (checkpoints after the copy and after packing), uploaded as
// "UlvoCfg.zip", the settings' last upload time recorded, and the program version uploaded as
// "setupver.txt" (a failure of that last upload is only logged).
Outcome uploadSettings(const UploadOptions &options, const Progress &progress, const Cancel &cancel);

// --- Downloads ---

struct CatalogueDownload
{
    QString name; // cloud name
    QString account; // empty: the open account

    static CatalogueDownload productData(); // "V3UlvoData.zip" of the open account
    static CatalogueDownload exampleData(); // "ExampleData.ulz" of the shared space "0_cfg"
    // A name beginning with "example" (any letter case) is the shared example catalogue: it is
    // fetched without its time and imported as it is.
    bool isExample() const;
    // The open account's own catalogue archive: once imported, its cloud time is this computer's
    // last catalogue sync, so the change check does not offer it again.
    bool recordsSync() const;
};

// Hands a downloaded catalogue file (and its cloud time, invalid for the example) to the import.
using ImportFile = std::function<void(const QString &file, const QDateTime &cloudTime)>;

// Downloads a catalogue file into a temporary file (removed afterwards), hands it to the import
// and then, for the account's catalogue archive, records its cloud time. Steps: 0 the download
// begins, 1 the file is here (checkpoint), 2 imported.
Outcome downloadCatalogue(
    const CatalogueDownload &options, const ImportFile &import, const Progress &progress, const Cancel &cancel);

// Downloads "UlvoCfg.zip" and replaces the files of the Cfg folder by those of the archive
// (replaceSettings). Its cloud time is recorded only when every file was replaced, so a failure
// leaves the newer cloud settings on offer. Steps: 0 the download begins, 1 the archive is here
// (checkpoint), 2 the settings replaced.
Outcome downloadSettings(const QString &cfgFolder, const Progress &progress, const Cancel &cancel);

// --- Cloud change check ---

struct ChangeCheck
{
    Clock clock; // unset: the local time
    // The cloud holds newer data than this computer's last upload or download: the caller offers
    // it (asks, and downloads on Yes). The pass goes on once it returns.
    std::function<void(Data data, const QString &notice)> offer;
};

struct ChangeCheckResult
{
    QList<Data> offered; // in the order offered: the catalogue, then the settings
    QStringList errors; // cloud queries that failed (logged; the pass goes on)
    int nextInterval = 0; // milliseconds to the next pass, from the time the pass ended
};

// One pass: for the catalogue, then the settings, each with a recorded last upload or download:
// the cloud object's time is read and, when it is more than the tolerance later, offered with
// the notice. A failed query skips that half. The next interval follows the time at the end.
ChangeCheckResult checkForChanges(const ChangeCheck &check);

} // namespace Publishing
