// Publishing: the catalogue and settings uploads, their downloads, the example catalogue and the
// background check for newer data in the cloud. What goes into the archives and how downloaded
// settings replace the Cfg folder are rules of the core (cloud/publishing.h); this file asks,
// shows progress and reports.
#include "mainwindow/mainform.h"
#include "mainwindow/mainwindow.h"

#include "app/interaction.h"
#include "app/temporarynames.h"
#include "app/utils.h"
#include "app/workspace.h"
#include "cloud/cloudstore.h"
#include "cloud/publishing.h"
#include "exchange/dlgimportdata.h"
#include "exchange/publishhistory.h"
#include "storage/catalogue.h"

#include <QAction>
#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QSettings>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>

namespace {
// The window-modal progress box of an upload. Its Cancel is honoured only at the upload's
// checkpoints (cancelled()), where the window first tells who listens.
class UploadProgress
{
public:
    UploadProgress(MainWindow *window, const QString &label, int maximum, int showAfterMs)
        : m_window(window)
        , m_box(label, QCoreApplication::translate("MainWindow", "Cancel"), 0, maximum, window,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
    {
        m_box.setObjectName(QStringLiteral("uploadProgress"));
        m_box.setWindowTitle(QCoreApplication::translate("MainWindow", "Ulvo"));
        m_box.setWindowModality(Qt::WindowModal);
        m_box.setMinimumDuration(showAfterMs);
        m_box.setAutoClose(false);
        m_box.setAutoReset(false);
    }
    UploadProgress(const UploadProgress &) = delete;
    UploadProgress &operator=(const UploadProgress &) = delete;
    ~UploadProgress() { m_box.close(); }

    void setValue(int value, const QString &label = QString())
    {
        if (!label.isEmpty())
            m_box.setLabelText(label);
        m_box.setValue(value);
    }

    bool cancelled()
    {
        QCoreApplication::processEvents();
        emit m_window->uploadCheckpoint(&m_box);
        return m_box.wasCanceled();
    }

private:
    MainWindow *m_window;
    QProgressDialog m_box;
};

// A working folder of the program's own in the temporary location, removed with everything in
// it whatever way the operation ends.
QString workTemplate()
{
    return Utils::TemporaryNames::publishFolderTemplate();
}

// Marks the window busy with the cloud for as long as it lives.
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

void MainWindow::setPublishClock(const std::function<QDateTime()> &clock)
{
    m_publishClock = clock;
}

QDateTime MainWindow::publishNow() const
{
    return m_publishClock ? m_publishClock() : QDateTime::currentDateTime();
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
    Utils::Workspace::appSettings().setValue(QStringLiteral("V3Only"), true);

    QString error;
    QString archive;
    {
        UploadProgress progress(this, tr("Upload Ulvo V3 Data to cloud..."), 10, 5);
        // The cloud gets what is on the screen: unsaved edits are written first. An edit that
        // could not be written (the user has been told why) stops the upload.
        saveIfDirty();
        if (dirty() != None)
            return false;
        if (progress.cancelled())
            return false;
        progress.setValue(1, tr("Uploading V3 Data..."));

        // A catalogue with problems (a band without prices, a broken grid) is uploaded only when
        // the user says so; a silent upload asks nothing.
        if (!silent && !confirmHealthBeforeUpload())
            return false;

        QTemporaryDir work(workTemplate());
        if (!work.isValid()) {
            Interaction::critical(this, tr("Ulvo"), tr("Failed to create a temporary folder"));
            return false;
        }
        archive = work.filePath(Publishing::catalogueObject());
        switch (Publishing::packCatalogue(
            Catalogue::current().productFolder(), archive, &error, [&progress] { return !progress.cancelled(); })) {
        case Publishing::PackStatus::Packed:
            break;
        case Publishing::PackStatus::Cancelled:
            return false;
        case Publishing::PackStatus::Failed:
            Interaction::critical(this, tr("Compress Error"), error);
            return false;
        }
        progress.setValue(3);
        if (!Utils::Cloud::uploadFile(archive, Publishing::catalogueObject(), &error, false)) {
            Interaction::critical(this, tr("Upload Error"), error);
            return false;
        }
        Publishing::setLastSync(Publishing::Data::Catalogue, publishNow());
        progress.setValue(4);

        // A copy of what the tablets now receive is kept for the publish history; a copy that
        // cannot be kept is logged and does not fail the upload.
        PublishHistory(Utils::Workspace::dataFolder()).record(archive);

        const QString olderCatalogue = Utils::Workspace::cfgFolder() + Publishing::olderCatalogueFile();
        if (QFileInfo(olderCatalogue).isFile()
            && !Utils::Cloud::uploadFile(olderCatalogue, Publishing::olderCatalogueObject(), &error, false)) {
            Interaction::critical(this, tr("Upload Error"), error);
            return false;
        }
    }
    return onUploadCfgData(silent);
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
    UploadProgress progress(this, tr("Upload Settings data..."), 4, 0);
    progress.setValue(1);

    QTemporaryDir work(workTemplate());
    if (!work.isValid()) {
        Interaction::critical(this, tr("Ulvo"), tr("Failed to create a temporary folder"));
        return false;
    }
    const QString copy = work.filePath(QStringLiteral("Cfg"));
    if (!Utils::Fs::copyFolder(Utils::Workspace::cfgFolder(), copy, true)) {
        Interaction::critical(this, tr("Ulvo"), tr("Failed to create temporary files\n") + Utils::lastError());
        return false;
    }
    if (progress.cancelled())
        return false;
    progress.setValue(2);
    const QString archive = work.filePath(Publishing::settingsObject());
    QString error;
    if (!Publishing::packSettings(copy, archive, &error)) {
        Interaction::critical(this, tr("Compress Error"), error);
        return false;
    }
    if (progress.cancelled())
        return false;
    progress.setValue(3);
    if (!Utils::Cloud::uploadFile(archive, Publishing::settingsObject(), &error, false)) {
        Interaction::critical(this, tr("Upload Error"), error);
        return false;
    }
    Publishing::setLastSync(Publishing::Data::Settings, publishNow());
    progress.setValue(4);
    if (!Utils::Cloud::uploadData(Publishing::versionText(), Publishing::versionObject(), &error))
        qWarning() << "setupver.txt not uploaded:" << error;
    return true;
}

// --- Downloads ---

bool MainWindow::downloadCatalogueFile(const QString &name, QDateTime *modified, const QString &account)
{
    // The import may replace the shown product's files: unsaved edits are written first.
    onActionSave();
    const bool example = name.startsWith(QLatin1String("example"), Qt::CaseInsensitive);
    QTemporaryFile file(Utils::TemporaryNames::downloadFileTemplate());
    if (!file.open()) {
        Interaction::critical(
            this, tr("Ulvo"), tr("Failed to create file to copy product data\n") + file.errorString());
        return false;
    }
    QDateTime time;
    QString error;
    int status = 0;
    {
        const BusyFlag busy(&m_publishBusy);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The archive goes to the file as it arrives, never whole into memory.
        status = Utils::Cloud::readCloudFile(name, &file, &error, example ? nullptr : &time, account);
        QApplication::restoreOverrideCursor();
    }
    if (status != 0) {
        if (file.error() != QFileDevice::NoError)
            Interaction::critical(this, tr("Ulvo"), tr("Failed to write file\n") + file.errorString());
        else
            Interaction::critical(this, tr("Ulvo"), tr("Download Error\n") + error + QLatin1Char('\n') + name);
        return false;
    }
    if (!file.flush()) {
        Interaction::critical(this, tr("Ulvo"), tr("Failed to write file\n") + file.errorString());
        return false;
    }
    file.close();
    if (modified)
        *modified = time;

    importCatalogueFile(file.fileName(), false, [example, time](DlgImportData &dialog) {
        if (example) {
            dialog.setWindowTitle(tr("Import Example Data"));
            dialog.setPriceChangesOffered(false);
        } else {
            dialog.setWindowTitle(
                tr("Import data uploaded ") + time.toLocalTime().toString(QStringLiteral("dd MMM yy h:mm A")));
        }
    });
    return true;
}

bool MainWindow::downloadProductData(const QString &question)
{
    if (Interaction::question(this, tr("Ulvo: Product Data"), question, Interaction::Yes | Interaction::No)
        != Interaction::Yes)
        return false;
    QDateTime modified;
    if (!downloadCatalogueFile(Publishing::catalogueObject(), &modified))
        return false;
    Publishing::setLastSync(Publishing::Data::Catalogue, modified);
    return true;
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
    downloadCatalogueFile(Publishing::exampleObject(), nullptr, Publishing::exampleAccount());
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
    QTemporaryDir work(workTemplate());
    QFile file(work.filePath(Publishing::settingsObject()));
    if (!work.isValid() || !file.open(QIODevice::WriteOnly)) {
        Interaction::critical(this, tr("Ulvo"), tr("Failed to create file to copy cfg data\n") + file.errorString());
        return false;
    }
    QDateTime modified;
    QString error;
    int status = 0;
    {
        const BusyFlag busy(&m_publishBusy);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        status = Utils::Cloud::readCloudFile(Publishing::settingsObject(), &file, &error, &modified);
        QApplication::restoreOverrideCursor();
    }
    if (status != 0 || !file.flush()) {
        if (file.error() != QFileDevice::NoError)
            Interaction::critical(this, tr("Ulvo"), tr("Failed to write file\n") + file.errorString());
        else
            Interaction::critical(this, tr("Ulvo"), tr("Cfg Download Error\n") + error);
        return false;
    }
    file.close();

    // The archive is checked and unpacked whole before any settings file changes; the cloud
    // time is recorded only once the settings were replaced, so a failure leaves the newer cloud
    // settings on offer.
    const Publishing::SettingsReplacement result
        = Publishing::replaceSettings(file.fileName(), Utils::Workspace::cfgFolder());
    switch (result.status) {
    case Publishing::SettingsReplacement::Refused:
        Interaction::critical(this, tr("ulvo"), tr("Failed to unzip file\n") + result.error);
        return false;
    case Publishing::SettingsReplacement::Partial:
        qWarning() << "Settings download: not replaced" << result.notReplaced;
        Interaction::critical(this, tr("Ulvo"),
            tr("Failed to copy Cfg data\n") + result.error + QLatin1Char('\n')
                + tr("These settings files were not replaced:\n%1").arg(result.notReplaced.join(QLatin1Char('\n'))));
        // The replaced ones are in force already.
        loadVatRate();
        setDefaultHeaders();
        return false;
    case Publishing::SettingsReplacement::Replaced:
        break;
    }
    Publishing::setLastSync(Publishing::Data::Settings, modified);
    // New settings may bring another VAT rate or order-transfer columns.
    loadVatRate();
    setDefaultHeaders();
    Interaction::information(this, tr("Ulvo"), tr("Download Setting complete."));
    return true;
}

// --- Cloud change check ---

void MainWindow::checkForS3Change()
{
    // An upload or download waiting for the network lets the timer's pass run in between; it
    // comes again at the next interval instead.
    if (!m_publishBusy) {
        const BusyFlag busy(&m_publishBusy);
        for (const Publishing::Data data : { Publishing::Data::Catalogue, Publishing::Data::Settings }) {
            const QDateTime local = Publishing::lastSync(data);
            if (!local.isValid())
                continue;
            const bool catalogue = data == Publishing::Data::Catalogue;
            const QString object = catalogue ? Publishing::catalogueObject() : Publishing::settingsObject();
            QDateTime cloud;
            QString error;
            // A failed query is only logged: the next pass asks again, and the other half of
            // this pass still runs.
            if (!Utils::Cloud::cloudFileModified(object, &error, &cloud)) {
                qDebug() << (catalogue ? "checkForS3Change" : "checkForS3Change local, S3") << error;
                continue;
            }
            if (!Publishing::cloudIsNewer(local, cloud))
                continue;
            const QString notice = Publishing::changeNotice(data, local, cloud);
            if (catalogue) {
                downloadProductData(notice);
            } else {
                qDebug() << "checkForS3Change local, S3" << local << cloud;
                downloadSettings(notice);
            }
        }
    }
    m_cloudChangeTimer->start(Publishing::nextCheckInterval(publishNow().time()));
}
