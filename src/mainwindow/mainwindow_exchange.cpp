// Catalogue files: export, import, drag and drop and files handed over by a second launch.
#include "mainwindow/mainform.h"
#include "mainwindow/mainwindow.h"

#include "app/interaction.h"
#include "app/workspace.h"
#include "exchange/dlgexportdata.h"
#include "exchange/dlgimportdata.h"

#include <QAction>
#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QSettings>
#include <QTimer>
#include <QUrl>

namespace {
// A drag is taken when the first of its links names a catalogue file (".ulz", any letter case).
bool isCatalogueDrag(const QMimeData *mime)
{
    return mime && mime->hasUrls() && !mime->urls().isEmpty()
        && mime->urls().constFirst().toString().endsWith(QLatin1String(".ulz"), Qt::CaseInsensitive);
}

// Catalogue files smaller than this are not archives that could hold a catalogue.
constexpr qint64 MinimumCatalogueFileSize = 100;
} // namespace

void MainWindow::setupExchange()
{
    connect(ui->actionExport_Data, &QAction::triggered, this, &MainWindow::onExportData);
    connect(ui->actionImport_Data, &QAction::triggered, this, &MainWindow::onImportData);
    setAcceptDrops(true);
}

bool MainWindow::exportCatalogue()
{
    DlgExportData dialog(this);
    Interaction::exec(&dialog);
    return dialog.exported();
}

void MainWindow::onExportData()
{
    // The file holds what is on disk: unsaved edits of the shown product are written first.
    onActionSave();
    exportCatalogue();
}

void MainWindow::onImportData()
{
    onActionSave();
    QSettings &settings = Utils::Workspace::appSettings();
    const QString folder
        = settings.value(QStringLiteral("importDir"), settings.value(QStringLiteral("exportDir")).toString())
              .toString();
    const QString file = Interaction::openFileName(
        this, tr("Select UlvoData Import File"), folder, tr("ulvo catalogue (*.ulz);; All files (*.*)"));
    if (file.isEmpty())
        return;
    settings.setValue(QStringLiteral("importDir"), QFileInfo(file).absolutePath());
    importCatalogueFile(file, true);
}

void MainWindow::importCatalogueFile(
    const QString &path, bool waitCursor, const std::function<void(DlgImportData &)> &prepare)
{
    if (waitCursor) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QCoreApplication::processEvents();
    }
    bool settingsImported = false;
    {
        DlgImportData dialog(this, QDir::toNativeSeparators(path));
        if (waitCursor)
            QApplication::restoreOverrideCursor();
        if (prepare)
            prepare(dialog);
        Interaction::exec(&dialog);
        settingsImported = dialog.settingsImported();
    }
    // Imported tables may be in the older layout; the shown product may have been replaced.
    checkForV2Data();
    // Imported settings may bring another VAT rate or order-transfer columns.
    if (settingsImported) {
        loadVatRate();
        setDefaultHeaders();
    }
    reload();
}

void MainWindow::openUlzFile(const QString &path)
{
    qDebug() << "openUlzFile" << path;

    QString file = path;
    if (file.startsWith(QLatin1String("file:///"))) {
        file.remove(0, 8);
        // "file:///C:/..." names a drive path; elsewhere the third "/" begins the path itself.
        if (!QFileInfo(file).isAbsolute())
            file.prepend(QLatin1Char('/'));
    }
    Utils::Workspace::appSettings().remove(QStringLiteral("imp"));
    const QFileInfo info(file);
    if (!info.exists()) {
        qCritical().noquote() << file << "does not exist";
        return;
    }
    if (info.size() < MinimumCatalogueFileSize) {
        qCritical().noquote() << "Invalid ulz file, too small" << file;
        return;
    }
    // Unsaved edits are written before the import may replace the files they belong to.
    onActionSave();
    importCatalogueFile(file, true);
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (isCatalogueDrag(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    if (!isCatalogueDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    const QString path = event->mimeData()->urls().constFirst().toLocalFile();
    if (path.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The import runs once the drop is over, so the program the file was dragged from is not
    // held while the import dialog is open.
    QTimer::singleShot(0, this, [this, path] {
        onActionSave();
        importCatalogueFile(path, false);
    });
}
