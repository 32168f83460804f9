/*
 * Runs the product upload, the settings upload, the two downloads and one change-check pass, each
 * as a straight sequence of steps that builds an Outcome and returns early through fail or
 * cancelled at the first problem. Each public function wraps its progress and cancel callbacks in
 * a Run, which reports steps against the current stage's total and answers the checkpoints.
 * Archives are made or received inside temporary folders and files that vanish when they go out of
 * scope. uploadCatalogue ends by calling runSettingsUpload on the same Outcome and Run that
 * uploadSettings uses. Every transfer that reaches its end calls record, writing the last-sync
 * time that checkForChanges later compares with the cloud's.
 */
#include "cloud/publishworkflow.h"

#include "app/temporarynames.h"
#include "app/utils.h"
#include "app/workspace.h"
#include "cloud/cloudstore.h"
#include "exchange/publishhistory.h"
#include "storage/catalogue.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTemporaryFile>

namespace {
// The translation context of the workflows' texts.
struct WorkflowText
{
    // Gives the anonymous helpers a tr() whose translation context is "Publishing", so their texts
    // are looked up under that name.
    Q_DECLARE_TR_FUNCTIONS(Publishing)
};

using Publishing::Outcome;

// A working folder of the program's own in the temporary location, removed with everything in
// it whatever way the workflow ends.
QString workTemplate()
{
    return Utils::TemporaryNames::publishFolderTemplate();
}

// An empty std::function tests false, so an unset clock falls back to the current local time.
QDateTime now(const Publishing::Clock &clock)
{
    return clock ? clock() : QDateTime::currentDateTime();
}

// The callbacks of a run, each optional.
class Run
{
public:
    // Run keeps references, not copies: the callbacks must outlive it, which holds here because
    // each workflow builds its Run from its own parameters.
    Run(const Publishing::Progress &progress, const Publishing::Cancel &cancel)
        : m_progress(progress)
        , m_cancel(cancel)
    { }

    // The total is stored so that the later step calls, which pass only a step number, report
    // against the stage that is open.
    void stage(int total, const QString &label)
    {
        m_total = total;
        step(0, label);
    }
    // The default empty label tells the caller to keep the label already shown.
    void step(int step, const QString &label = QString()) const
    {
        if (m_progress)
            m_progress(step, m_total, label);
    }
    // Without a cancel callback no checkpoint ever stops the workflow.
    bool cancelled() const { return m_cancel && m_cancel(); }

private:
    const Publishing::Progress &m_progress;
    const Publishing::Cancel &m_cancel;
    int m_total = 0;
};

// Returns the same outcome so a workflow can fail and return in one statement; what uploaded and
// recorded already hold stays.
Outcome &fail(Outcome &outcome, const QString &title, const QString &text)
{
    outcome.status = Outcome::Status::Failed;
    outcome.errorTitle = title;
    outcome.errorText = text;
    return outcome;
}

Outcome &cancelled(Outcome &outcome)
{
    outcome.status = Outcome::Status::Cancelled;
    return outcome;
}

// Called only after a transfer succeeded, so recorded lists exactly the times written, in order.
void record(Outcome &outcome, Publishing::Data data, const QDateTime &when)
{
    Publishing::setLastSync(data, when);
    outcome.recorded.append(data);
}

// Uploads a file; on failure the outcome says so in the words of the upload error.
bool upload(Outcome &outcome, const QString &file, const QString &name)
{
    QString error;
    if (!Utils::Cloud::uploadFile(file, name, &error, false)) {
        fail(outcome, WorkflowText::tr("Upload Error"), error);
        return false;
    }
    outcome.uploaded.append(name);
    return true;
}

// The settings upload's steps, adding to an outcome that may already hold the product upload's.
void runSettingsUpload(Outcome &outcome, const Publishing::UploadOptions &options, const Run &progress)
{
    // Settings stage, four steps: 1 copy, 2 pack, 3 upload, 4 version text.
    progress.step(1);
    QTemporaryDir work(workTemplate());
    if (!work.isValid()) {
        fail(outcome, WorkflowText::tr("Ulvo"), WorkflowText::tr("Failed to create a temporary folder"));
        return;
    }
    // The archive is packed from this copy inside work, and the copy disappears with work when the
    // function returns.
    const QString copy = work.filePath(QStringLiteral("Cfg"));
    if (!Utils::Fs::copyFolder(options.cfgFolder, copy, true)) {
        fail(outcome, WorkflowText::tr("Ulvo"),
            WorkflowText::tr("Failed to create temporary files\n") + Utils::lastError());
        return;
    }
    if (progress.cancelled()) {
        cancelled(outcome);
        return;
    }
    progress.step(2);
    const QString archive = work.filePath(Publishing::settingsObject());
    QString error;
    if (!Publishing::packSettings(copy, archive, &error)) {
        fail(outcome, WorkflowText::tr("Compress Error"), error);
        return;
    }
    if (progress.cancelled()) {
        cancelled(outcome);
        return;
    }
    progress.step(3);
    if (!upload(outcome, archive, Publishing::settingsObject()))
        return;
    // The time is written as soon as the archive is in the cloud, so a failing version upload
    // afterwards leaves it recorded.
    record(outcome, Publishing::Data::Settings, now(options.clock));
    progress.step(4);
    if (Utils::Cloud::uploadData(Publishing::versionText(), Publishing::versionObject(), &error))
        outcome.uploaded.append(Publishing::versionObject());
    else
        qWarning() << "setupver.txt not uploaded:" << error;
}

// Reports a download that did not arrive whole: the file's own error when it could not be
// written, else the cloud's.
QString downloadError(const QFileDevice &file, const QString &cloudText)
{
    if (file.error() != QFileDevice::NoError)
        return WorkflowText::tr("Failed to write file\n") + file.errorString();
    return cloudText;
}
} // namespace

namespace Publishing {

UploadOptions UploadOptions::current()
{
    UploadOptions options;
    options.productFolder = Catalogue::current().productFolder();
    options.cfgFolder = Utils::Workspace::cfgFolder();
    options.dataFolder = Utils::Workspace::dataFolder();
    return options;
}

Outcome uploadCatalogue(const UploadOptions &options, const Progress &progress, const Cancel &cancel)
{
    Outcome outcome;
    Run run(progress, cancel);
    // Set before the first checkpoint, so it stays true even when the upload is then cancelled or
    // fails.
    Utils::Workspace::appSettings().setValue(QStringLiteral("V3Only"), true);
    run.stage(CatalogueUploadSteps, WorkflowText::tr("Upload Ulvo V3 Data to cloud..."));
    if (run.cancelled())
        return cancelled(outcome);
    run.step(1, WorkflowText::tr("Uploading V3 Data..."));
    if (options.confirmCatalogue && !options.confirmCatalogue())
        return cancelled(outcome);

    {
        // The inner block ends work's life, removing the catalogue archive's folder before the
        // settings upload creates its own.
        QTemporaryDir work(workTemplate());
        if (!work.isValid())
            return fail(outcome, WorkflowText::tr("Ulvo"), WorkflowText::tr("Failed to create a temporary folder"));
        const QString archive = work.filePath(catalogueObject());
        QString error;
        // The cancel answer is inverted into keepGoing, so a cancel between products ends packing
        // with PackStatus::Cancelled.
        switch (packCatalogue(options.productFolder, archive, &error, [&run] { return !run.cancelled(); })) {
        case PackStatus::Packed:
            break;
        case PackStatus::Cancelled:
            return cancelled(outcome);
        case PackStatus::Failed:
            return fail(outcome, WorkflowText::tr("Compress Error"), error);
        }
        run.step(3);
        // upload has already marked the outcome Failed; returning skips the history copy, the
        // older catalogue and the settings upload.
        if (!upload(outcome, archive, catalogueObject()))
            return outcome;
        // The catalogue time is this computer's clock after the upload, whereas downloads record
        // the cloud's time.
        record(outcome, Data::Catalogue, now(options.clock));
        run.step(4);

        // A copy of what the tablets now receive is kept for the publish history; a copy that
        // cannot be kept is logged and does not fail the upload.
        outcome.historyKept = PublishHistory(options.dataFolder).record(archive);

        const QString olderCatalogue = Utils::Fs::withTrailingSlash(options.cfgFolder) + olderCatalogueFile();
        // A missing older catalogue is skipped; only a failed upload of one that exists stops the
        // workflow before the settings.
        if (QFileInfo(olderCatalogue).isFile() && !upload(outcome, olderCatalogue, olderCatalogueObject()))
            return outcome;
    }

    // A product upload always ends with the settings.
    run.stage(SettingsUploadSteps, WorkflowText::tr("Upload Settings data..."));
    // The same Run goes on: the stage call above has reset its total to SettingsUploadSteps.
    runSettingsUpload(outcome, options, run);
    return outcome;
}

Outcome uploadSettings(const UploadOptions &options, const Progress &progress, const Cancel &cancel)
{
    Outcome outcome;
    Run run(progress, cancel);
    run.stage(SettingsUploadSteps, WorkflowText::tr("Upload Settings data..."));
    runSettingsUpload(outcome, options, run);
    return outcome;
}

CatalogueDownload CatalogueDownload::productData()
{
    CatalogueDownload download;
    download.name = catalogueObject();
    return download;
}

CatalogueDownload CatalogueDownload::exampleData()
{
    CatalogueDownload download;
    download.name = exampleObject();
    download.account = exampleAccount();
    return download;
}

bool CatalogueDownload::isExample() const
{
    // Example: "ExampleData.ulz" matches regardless of letter case, while "V3UlvoData.zip" does
    // not.
    return name.startsWith(QLatin1String("example"), Qt::CaseInsensitive);
}

bool CatalogueDownload::recordsSync() const
{
    // The example catalogue fails both tests (other name and the "0_cfg" account), so its download
    // never touches the catalogue's last sync.
    return name == catalogueObject() && account.isEmpty();
}

Outcome downloadCatalogue(
    const CatalogueDownload &options, const ImportFile &import, const Progress &progress, const Cancel &cancel)
{
    Outcome outcome;
    Run run(progress, cancel);
    // The temporary file is removed when it goes out of scope at return, after import has read it
    // by name.
    QTemporaryFile file(Utils::TemporaryNames::downloadFileTemplate());
    if (!file.open()) {
        return fail(outcome, WorkflowText::tr("Ulvo"),
            WorkflowText::tr("Failed to create file to copy product data\n") + file.errorString());
    }
    run.stage(DownloadSteps, QString());
    QDateTime time;
    QString error;
    // The archive goes to the file as it arrives, never whole into memory.
    const int status = Utils::Cloud::readCloudFile(
        options.name, &file, &error, options.isExample() ? nullptr : &time, options.account);
    run.step(1);
    if (status != 0) {
        return fail(outcome, WorkflowText::tr("Ulvo"),
            downloadError(file, WorkflowText::tr("Download Error\n") + error + QLatin1Char('\n') + options.name));
    }
    // Flushing before close makes a buffered write error show here instead of being lost.
    if (!file.flush())
        return fail(outcome, WorkflowText::tr("Ulvo"), WorkflowText::tr("Failed to write file\n") + file.errorString());
    file.close();
    outcome.cloudTime = time;
    // A cancel here comes after the download but before the import, so nothing is imported and no
    // time is recorded.
    if (run.cancelled())
        return cancelled(outcome);

    if (import)
        import(file.fileName(), time);
    run.step(2);
    if (options.recordsSync())
        record(outcome, Data::Catalogue, time);
    return outcome;
}

Outcome downloadSettings(const QString &cfgFolder, const Progress &progress, const Cancel &cancel)
{
    Outcome outcome;
    Run run(progress, cancel);
    QTemporaryDir work(workTemplate());
    QFile file(work.filePath(settingsObject()));
    // One check covers both: if work is invalid the file cannot open, and errorString says why.
    if (!work.isValid() || !file.open(QIODevice::WriteOnly)) {
        return fail(outcome, WorkflowText::tr("Ulvo"),
            WorkflowText::tr("Failed to create file to copy cfg data\n") + file.errorString());
    }
    run.stage(DownloadSteps, QString());
    QDateTime modified;
    QString error;
    const int status = Utils::Cloud::readCloudFile(settingsObject(), &file, &error, &modified);
    run.step(1);
    // A failed flush also goes through downloadError, which prefers the file's own error over the
    // cloud text.
    if (status != 0 || !file.flush())
        return fail(
            outcome, WorkflowText::tr("Ulvo"), downloadError(file, WorkflowText::tr("Cfg Download Error\n") + error));
    file.close();
    outcome.cloudTime = modified;
    if (run.cancelled())
        return cancelled(outcome);

    // The archive is checked and unpacked whole before any settings file changes; the cloud
    // time is recorded only once the settings were replaced, so a failure leaves the newer cloud
    // settings on offer.
    const SettingsReplacement result = replaceSettings(file.fileName(), cfgFolder);
    // Copied before the switch so the Partial case returns the list with its failure.
    outcome.notReplaced = result.notReplaced;
    switch (result.status) {
    case SettingsReplacement::Refused:
        return fail(outcome, WorkflowText::tr("ulvo"), WorkflowText::tr("Failed to unzip file\n") + result.error);
    // Partial is a failure that still changed settings, and no time is recorded, so the next check
    // offers the cloud settings again.
    case SettingsReplacement::Partial:
        // The replaced ones are in force already.
        outcome.settingsChanged = true;
        qWarning() << "Settings download: not replaced" << result.notReplaced;
        return fail(outcome, WorkflowText::tr("Ulvo"),
            WorkflowText::tr("Failed to copy Cfg data\n") + result.error + QLatin1Char('\n')
                + WorkflowText::tr("These settings files were not replaced:\n%1")
                      .arg(result.notReplaced.join(QLatin1Char('\n'))));
    case SettingsReplacement::Replaced:
        break;
    }
    outcome.settingsChanged = true;
    run.step(2);
    // The cloud's modification time is recorded, so the next check compares the cloud object with
    // its own time.
    record(outcome, Data::Settings, modified);
    return outcome;
}

ChangeCheckResult checkForChanges(const ChangeCheck &check)
{
    ChangeCheckResult result;
    for (const Data data : { Data::Catalogue, Data::Settings }) {
        const QDateTime local = lastSync(data);
        // Data never uploaded or downloaded from this computer has nothing to compare with and is
        // skipped without a cloud query.
        if (!local.isValid())
            continue;
        const bool catalogue = data == Data::Catalogue;
        const QString object = catalogue ? catalogueObject() : settingsObject();
        QDateTime cloud;
        QString error;
        // A failed query is only logged: the next pass asks again, and the other half of this
        // pass still runs.
        if (!Utils::Cloud::cloudFileModified(object, &error, &cloud)) {
            qDebug() << (catalogue ? "checkForS3Change" : "checkForS3Change local, S3") << error;
            result.errors.append(error);
            continue;
        }
        // cloudIsNewer applies the 30-second tolerance: a last sync at 10:00:00 and a cloud time
        // of 10:00:20 are not offered; 10:00:45 is.
        if (!cloudIsNewer(local, cloud))
            continue;
        if (!catalogue)
            qDebug() << "checkForS3Change local, S3" << local << cloud;
        result.offered.append(data);
        // The pass waits for offer to return before querying the next object.
        if (check.offer)
            check.offer(data, changeNotice(data, local, cloud));
    }
    // Measured after the whole pass, offers included: a pass ending at 19:59 gives 5 minutes, one
    // ending at 20:00 gives 50.
    result.nextInterval = nextCheckInterval(now(check.clock).time());
    return result;
}

} // namespace Publishing
