// Publishing: the catalogue and settings uploads, their downloads, the example catalogue and the
// background check for newer data in the cloud. The workflows themselves (their steps, rules and
// failures) are the core's (cloud/publishworkflow.h); this file asks, runs them under a progress
// box or the wait cursor, and shows their outcome.
#include "mainwindow/mainform.h"
#include "mainwindow/mainwindow.h"

#include "app/interaction.h"
#include "app/workspace.h"
#include "cloud/publishing.h"
#include "cloud/publishworkflow.h"
#include "exchange/dlgimportdata.h"

#include <QAction>
#include <QApplication>
#include <QProgressDialog>
#include <QTimer>

#include <memory>

namespace {
// Marks the window busy with the cloud for as long as it lives (the change check's pass waits for
// the next interval).
class BusyFlag
{
public:
    explicit BusyFlag(bool *flag)
        : m_flag(flag)
        , m_was(*flag)
    {
        *flag = true;
    }
    BusyFlag(const BusyFlag &) = delete;
    BusyFlag &operator=(const BusyFlag &) = delete;
    ~BusyFlag() { *m_flag = m_was; }

private:
    bool *m_flag;
    bool m_was;
};

// The window-modal progress box of an upload: a new box for each stage of the workflow (the
// catalogue, then the settings). Its Cancel is looked at only at the workflow's checkpoints.
class UploadProgress
{
public:
    explicit UploadProgress(MainWindow *window)
        : m_window(window)
    { }
    UploadProgress(const UploadProgress &) = delete;
    UploadProgress &operator=(const UploadProgress &) = delete;
    ~UploadProgress() { closeBox(); }

    Publishing::Progress progress()
    {
        return [this](int step, int total, const QString &label) { show(step, total, label); };
    }
    Publishing::Cancel cancel()
    {
        return [this] {
            QCoreApplication::processEvents();
            return m_box && m_box->wasCanceled();
        };
    }

private:
    void show(int step, int total, const QString &label)
    {
        if (step == 0) {
            closeBox();
            m_box = std::make_unique<QProgressDialog>(label, QCoreApplication::translate("MainWindow", "Cancel"), 0,
                total, m_window, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
            m_box->setObjectName(QStringLiteral("uploadProgress"));
            m_box->setWindowTitle(QCoreApplication::translate("MainWindow", "Ulvo"));
            m_box->setWindowModality(Qt::WindowModal);
            // The catalogue's box waits a moment before it shows; the settings' shows at once.
            m_box->setMinimumDuration(total == Publishing::CatalogueUploadSteps ? 5 : 0);
            m_box->setAutoClose(false);
            m_box->setAutoReset(false);
            return;
        }
        if (!m_box)
            return;
        if (!label.isEmpty())
            m_box->setLabelText(label);
        m_box->setValue(step);
    }
    void closeBox()
    {
        if (m_box)
            m_box->close();
        m_box.reset();
    }

    MainWindow *m_window;
    std::unique_ptr<QProgressDialog> m_box;
};

// A download waits for the network under the wait cursor, the window marked busy with the cloud;
// both end once the file is here (or the download fails).
class DownloadWait
{
public:
    explicit DownloadWait(bool *busy)
        : m_busy(busy)
    { }
    DownloadWait(const DownloadWait &) = delete;
    DownloadWait &operator=(const DownloadWait &) = delete;
    ~DownloadWait() { end(); }

    Publishing::Progress progress()
    {
        return [this](int step, int, const QString &) {
            if (step == 0)
                begin();
            else
                end();
        };
    }

private:
    void begin()
    {
        if (m_flag)
            return;
        m_flag = std::make_unique<BusyFlag>(m_busy);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    void end()
    {
        if (!m_flag)
            return;
        QApplication::restoreOverrideCursor();
        m_flag.reset();
    }

    bool *m_busy;
    std::unique_ptr<BusyFlag> m_flag;
};
// Shows the outcome of an upload: a failure as the critical message the workflow worded; a
// cancel says nothing. True when everything reached the cloud.
bool reportUpload(QObject *window, const Publishing::Outcome &outcome)
{
    if (outcome.status == Publishing::Outcome::Status::Failed)
        Interaction::critical(window, outcome.errorTitle, outcome.errorText);
    return outcome.done();
}
} // namespace

void MainWindow::setupPublish()
{
    connect(ui->actionDownloadCfg, &QAction::triggered, this, &MainWindow::onDownloadCfgData);
    connect(ui->actionDownload_Product_Data, &QAction::triggered, this,
        &MainWindow::on_actionDownload_Product_Data_triggered);
    connect(ui->actionDownloadExample, &QAction::triggered, this, &MainWindow::on_actionDownloadExample_triggered);
    connect(ui->actionUpload, &QAction::triggered, this, [this] { onUploadProductData(); });
    connect(ui->actionUploadCfg, &QAction::triggered, this, [this] { onUploadCfgData(); });

    m_cloudChangeTimer->setSingleShot(true);
    connect(m_cloudChangeTimer, &QTimer::timeout, this, &MainWindow::checkForS3Change);
    // Only a set-up account watches the cloud.
    if (!Utils::Workspace::account().isEmpty())
        m_cloudChangeTimer->start(Publishing::FirstCheckDelay);
}

// --- Uploads ---

bool MainWindow::onUploadProductData(bool silent)
{
    if (Utils::Workspace::account().isEmpty()) {
        firstUsage();
        return false;
    }
    if (!silent
        && Interaction::question(this, tr("Upload"), tr("Upload data?"), Interaction::Yes | Interaction::No)
            != Interaction::Yes)
        return false;
    const BusyFlag busy(&m_publishBusy);
    // The cloud gets what is on the screen: unsaved edits are written first. An edit that could
    // not be written (the user has been told why) stops the upload.
    saveIfDirty();
    if (dirty() != None)
        return false;
    Publishing::UploadOptions options = Publishing::UploadOptions::current();
    // A catalogue with problems (a band without prices, a broken grid) is uploaded only when the
    // user says so; a silent upload asks nothing.
    if (!silent)
        options.confirmCatalogue = [this] { return confirmHealthBeforeUpload(); };
    UploadProgress progress(this);
    return reportUpload(this, Publishing::uploadCatalogue(options, progress.progress(), progress.cancel()));
}

bool MainWindow::onUploadCfgData(bool silent)
{
    // Silent only concerns the product upload's confirmation; the settings upload asks nothing.
    Q_UNUSED(silent)
    if (Utils::Workspace::account().isEmpty()) {
        firstUsage();
        return false;
    }
    const BusyFlag busy(&m_publishBusy);
    UploadProgress progress(this);
    return reportUpload(
        this, Publishing::uploadSettings(Publishing::UploadOptions::current(), progress.progress(), progress.cancel()));
}

// --- Downloads ---

bool MainWindow::downloadCatalogueFile(const QString &name, QDateTime *modified, const QString &account)
{
    // The import may replace the shown product's files: unsaved edits are written first.
    onActionSave();
    Publishing::CatalogueDownload download;
    download.name = name;
    download.account = account;
    const bool example = download.isExample();
    const auto import = [this, example](const QString &file, const QDateTime &time) {
        importCatalogueFile(file, false, [example, time](DlgImportData &dialog) {
            if (example) {
                dialog.setWindowTitle(tr("Import Example Data"));
                dialog.setPriceChangesOffered(false);
            } else {
                dialog.setWindowTitle(
                    tr("Import data uploaded ") + time.toLocalTime().toString(QStringLiteral("dd MMM yy h:mm A")));
            }
        });
    };
    DownloadWait wait(&m_publishBusy);
    const Publishing::Outcome outcome = Publishing::downloadCatalogue(download, import, wait.progress(), {});
    if (!outcome.done()) {
        Interaction::critical(this, outcome.errorTitle, outcome.errorText);
        return false;
    }
    if (modified)
        *modified = outcome.cloudTime;
    return true;
}

bool MainWindow::downloadProductData(const QString &question)
{
    if (Interaction::question(this, tr("Ulvo: Product Data"), question, Interaction::Yes | Interaction::No)
        != Interaction::Yes)
        return false;
    return downloadCatalogueFile(Publishing::catalogueObject());
}

void MainWindow::on_actionDownload_Product_Data_triggered()
{
    downloadProductData(tr("Download the last uploaded Product data for the account %1.\n\nAfter downloading you can "
                           "select the product data to copy or overwrite into your local data.\n\nContinue ?")
                            .arg(Utils::Workspace::account()));
}

void MainWindow::on_actionDownloadExample_triggered()
{
    if (Interaction::question(this, tr("Ulvo"),
            tr("Download example product and price data.\n\nYou would normally only do this when first installing "
               "Ulvo for testing.\n After downloading you can select the product data to copy.\n\nContinue ?"),
            Interaction::Yes | Interaction::No)
        != Interaction::Yes)
        return;
    downloadExample();
}

void MainWindow::downloadExample()
{
    const Publishing::CatalogueDownload example = Publishing::CatalogueDownload::exampleData();
    downloadCatalogueFile(example.name, nullptr, example.account);
}

void MainWindow::onDownloadCfgData()
{
    downloadSettings(tr("Download Settings data for the account %1.\n\nYour current Settings will be replaced.\n\nThis "
                        "includes your Mobile Settings, Quote/Invoice and Worksheet changes, logo etc.\n\nContinue ?")
                         .arg(Utils::Workspace::account()));
}

bool MainWindow::downloadSettings(const QString &question)
{
    if (Interaction::question(this, tr("Ulvo: Settings Data"), question, Interaction::Yes | Interaction::No)
        != Interaction::Yes)
        return false;
    DownloadWait wait(&m_publishBusy);
    const Publishing::Outcome outcome
        = Publishing::downloadSettings(Utils::Workspace::cfgFolder(), wait.progress(), {});
    if (!outcome.done())
        Interaction::critical(this, outcome.errorTitle, outcome.errorText);
    // New settings may bring another VAT rate or order-transfer columns.
    if (outcome.settingsChanged) {
        loadVatRate();
        setDefaultHeaders();
    }
    if (!outcome.done())
        return false;
    Interaction::information(this, tr("Ulvo"), tr("Download Setting complete."));
    return true;
}

// --- Cloud change check ---

void MainWindow::checkForS3Change()
{
    int interval = Publishing::nextCheckInterval(QTime::currentTime());
    // An upload or download waiting for the network lets the timer's pass run in between; it
    // comes again at the next interval instead.
    if (!m_publishBusy) {
        const BusyFlag busy(&m_publishBusy);
        Publishing::ChangeCheck check;
        check.offer = [this](Publishing::Data data, const QString &notice) {
            if (data == Publishing::Data::Catalogue)
                downloadProductData(notice);
            else
                downloadSettings(notice);
        };
        interval = Publishing::checkForChanges(check).nextInterval;
    }
    m_cloudChangeTimer->start(interval);
}
