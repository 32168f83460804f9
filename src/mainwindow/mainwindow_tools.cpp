// Tools and help of the main window: the price adjuster, the catalogue editor, the about box and
// the check for a newer version.
#include "mainwindow/mainform.h"
#include "mainwindow/mainwindow.h"

#include "app/interaction.h"
#include "app/workspace.h"
#include "mainwindow/dlgcatalogueeditor.h"
#include "mainwindow/extraspricetablesform.h"
#include "mainwindow/pricespanel.h"
#include "mainwindow/tablesetpanel.h"
#include "pricing/dlgpriceadjuster.h"
#include "update/filedownloader.h"
#include "update/versioncheck.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QTabWidget>
#include <QTimer>

// Modal. An export request makes a backup through exportCatalogue and tells the dialog whether it
// succeeded; each adjustment reloads the window from the changed files.
void MainWindow::onPriceAdjuster()
{
    // The adjuster works on the files: unsaved edits are written first.
    onActionSave();
    DlgPriceAdjuster dialog(this);
    connect(&dialog, &DlgPriceAdjuster::exportData, this, [this, &dialog] { dialog.setBackupMade(exportCatalogue()); });
    connect(&dialog, &DlgPriceAdjuster::adjusted, this, &MainWindow::reload);
    Interaction::exec(&dialog);
}

// A modeless editor, only one at a time: a previous one is deleted first. Before each change the
// window saves its edits, and after each change it reloads.
void MainWindow::onCatalogueEditor()
{
    delete m_catalogueEditor;
    auto *editor = new DlgCatalogueEditor(this);
    editor->setRenamer([this](const CatalogueEditor::Item &item) { return renameCatalogueItem(item); });
    connect(editor, &DlgCatalogueEditor::aboutToChange, this, [this] { onActionSave(); });
    connect(editor, &DlgCatalogueEditor::adjusted, this, &MainWindow::reload);
    m_catalogueEditor = editor;
    editor->show();
}

// Selects the item's product in the combo with its signals active, so the usual product change
// runs, then starts the rename dialog of the matching panel. Returns the name the panel holds
// afterwards. For example, for RangeSet "Widths" it selects that set, runs onEditClicked and
// returns currentSet(). An unknown product or item, or Other, returns an empty string.
QString MainWindow::renameCatalogueItem(const CatalogueEditor::Item &item)
{
    using Item = CatalogueEditor::Item;
    const int index = ui->cbProducts->findText(item.product, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        return QString();
    ui->cbProducts->setCurrentIndex(index);
    switch (item.type) {
    case Item::Product:
        onEditProductClicked();
        return m_currentProduct;
    case Item::RangeSet:
    case Item::ExtrasGroup: {
        TableSetPanel *panel = item.type == Item::RangeSet ? ui->ranges : ui->extras;
        showPanel(panel);
        if (!panel->selectSet(item.name))
            return QString();
        panel->onEditClicked();
        return panel->currentSet();
    }
    case Item::Band:
        showPanel(ui->prices);
        if (!ui->prices->selectBand(item.name))
            return QString();
        ui->prices->onEditPriceTable();
        return ui->prices->currentBand();
    case Item::ExtrasPriceTable:
        showPanel(ui->extrasPriceTablesForm);
        if (!ui->extrasPriceTablesForm->selectTable(item.name))
            return QString();
        ui->extrasPriceTablesForm->editPriceTableName();
        return ui->extrasPriceTablesForm->shownTable();
    case Item::Other:
        break;
    }
    return QString();
}

void MainWindow::onActionAbout()
{
    const VersionCheck::Version version = VersionCheck::currentVersion();
    const QString name = QCoreApplication::applicationName();
    Interaction::information(this, name,
        name + tr("\nVersion: %1.%2.%3").arg(version.majorVersion).arg(version.minorVersion).arg(version.patch)
            + QStringLiteral("\n\n ") + QCoreApplication::organizationDomain());
    // The About box also starts a version check.
    checkForUpdate();
    // A scheduled check for newer cloud data follows soon.
    if (m_cloudChangeTimer->isActive())
        m_cloudChangeTimer->start(2000);
}

void MainWindow::checkForUpdate()
{
    // The previous downloader is disconnected before deleteLater, so its late downloaded signal
    // never reaches versionFileDownloaded; only the latest request counts.
    if (m_versionDownloader) {
        m_versionDownloader->disconnect(this);
        m_versionDownloader->deleteLater();
    }
    m_versionDownloader = new FileDownloader(VersionCheck::versionFileUrl(), this);
    connect(m_versionDownloader, &FileDownloader::downloaded, this, &MainWindow::versionFileDownloaded);
}

void MainWindow::versionFileDownloaded()
{
    if (!m_versionDownloader)
        return;
    // A failed or unreadable download offers nothing and says nothing.
    QString text;
    // The Release text also asks to update the mobile installations; None returns without a
    // message.
    switch (VersionCheck::offerFor(VersionCheck::parse(m_versionDownloader->downloadedData()))) {
    case VersionCheck::Offer::Release:
        text = tr("A new version of Ulvo Setup is available.\nPlease install this new version to get the latest fixes "
                  "and features.\nYou must also update all your Ulvo Mobile instalations to ensure they operate "
                  "correcty with the new Ulvo Setup.\n\nOpen the install page?");
        break;
    case VersionCheck::Offer::Patch:
        text = tr("A new version of Ulvo Setup is available.\nPlease install this new version to get the latest fixes "
                  "and features.\n\nOpen the install page?");
        break;
    case VersionCheck::Offer::None:
        return;
    }
    if (Interaction::question(this, tr("Ulvo"), text, Interaction::Yes | Interaction::No) != Interaction::Yes)
        return;
    // The page opens only when isSafeDownloadPage accepts it; otherwise a warning is logged and
    // nothing opens.
    const QUrl page = VersionCheck::downloadPageUrl();
    if (!VersionCheck::isSafeDownloadPage(page)) {
        qWarning().noquote() << "The download page is not an https address; not opened:" << page.toString();
        return;
    }
    QDesktopServices::openUrl(page);
}
