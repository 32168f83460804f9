// The catalogue check of the main window: "Check Catalogue..." in the Tools menu, the question
// before an upload, and showing the cell of a finding.
#include "mainwindow/mainform.h"
#include "mainwindow/mainwindow.h"

#include "app/interaction.h"
#include "app/workspace.h"
#include "mainwindow/dlgcataloguehealth.h"
#include "mainwindow/extraspricetablesform.h"
#include "mainwindow/pricespanel.h"
#include "mainwindow/tablesetpanel.h"
#include "storage/catalogue.h"
#include "storage/cataloguehealth.h"
#include "tables/tableviews.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDebug>
#include <QSignalBlocker>
#include <QTableView>

namespace {
// Runs the check on the saved files under the wait cursor, then logs the counts of findings,
// products checked and files read. Both the Tools menu dialog and the question before an upload
// use it.
CatalogueHealth::Report checkCatalogue()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const CatalogueHealth::Report report = CatalogueHealth::check(Catalogue::current(), Utils::Workspace::cfgFolder());
    QApplication::restoreOverrideCursor();
    qInfo() << "Catalogue check:" << report.findings.size() << "findings in" << report.productsChecked << "products,"
            << report.filesRead << "files read";
    return report;
}

// Makes a cell (or a whole row or column) of a table view current and visible.
void selectCell(QTableView *view, int row, int column)
{
    // A place without a table leaves the view null, and then nothing is selected.
    if (!view || !view->model())
        return;
    const QAbstractItemModel *model = view->model();
    // Out-of-range indices are skipped, while negative ones choose the kind of selection. For
    // example, row 3 with column -1 selects row 3 and scrolls to (3, 0); both negative only gives
    // the view focus.
    if (row >= model->rowCount() || column >= model->columnCount())
        return;
    if (row >= 0 && column >= 0) {
        const QModelIndex index = model->index(row, column);
        view->setCurrentIndex(index);
        view->scrollTo(index);
    } else if (row >= 0) {
        view->selectRow(row);
        view->scrollTo(model->index(row, 0));
    } else if (column >= 0) {
        view->selectColumn(column);
        view->scrollTo(model->index(0, column));
    }
    view->setFocus();
}
} // namespace

void MainWindow::onCheckCatalogue()
{
    // The check reads the files: unsaved edits are written first.
    onActionSave();
    // One Browse dialog is reused while it exists: a second call only gives it a new report and
    // brings it forward. The dialog deletes itself on close, and the member is tested before each
    // use.
    if (!m_healthDialog) {
        auto *dialog = new DlgCatalogueHealth(DlgCatalogueHealth::Use::Browse, this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &DlgCatalogueHealth::showFinding, this, &MainWindow::showHealthFinding);
        // Check Again saves first, so edits made since the last report are included.
        connect(dialog, &DlgCatalogueHealth::checkAgain, this, [this] {
            onActionSave();
            if (m_healthDialog)
                m_healthDialog->setReport(checkCatalogue());
        });
        m_healthDialog = dialog;
    }
    m_healthDialog->setReport(checkCatalogue());
    m_healthDialog->show();
    m_healthDialog->raise();
    m_healthDialog->activateWindow();
}

// With no findings the upload goes ahead without a dialog. A request to show a finding closes the
// question, and the upload then does not happen even if the dialog was accepted.
bool MainWindow::confirmHealthBeforeUpload()
{
    onActionSave();
    const CatalogueHealth::Report report = checkCatalogue();
    if (report.findings.isEmpty())
        return true;
    DlgCatalogueHealth dialog(DlgCatalogueHealth::Use::BeforeUpload, this);
    dialog.setReport(report);
    HealthFinding shown;
    bool showRequested = false;
    // The finding is only stored here and shown after exec returns, once the modal dialog is gone.
    connect(&dialog, &DlgCatalogueHealth::showFinding, this, [&](const HealthFinding &finding) {
        shown = finding;
        showRequested = true;
    });
    const bool upload = Interaction::exec(&dialog) == QDialog::Accepted;
    if (showRequested)
        showHealthFinding(shown);
    qInfo() << "Catalogue check before upload:" << (upload ? "uploading anyway" : "upload cancelled");
    return upload && !showRequested;
}

void MainWindow::showHealthFinding(const HealthFinding &finding)
{
    using Place = HealthFinding::Place;
    // A finding that names no product has no place in the window.
    if (finding.product.isEmpty())
        return;
    int index = ui->cbProducts->findText(finding.product, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        // The catalogue may have changed on disk since the product list was read.
        fillProducts();
        index = ui->cbProducts->findText(finding.product, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index < 0)
            return;
    }
    // The combo's signals are blocked so that onCbProductsChanged runs exactly once, called
    // directly. It also runs when the combo already shows the product but the window's current
    // product differs.
    if (finding.product != m_currentProduct || ui->cbProducts->currentIndex() != index) {
        {
            const QSignalBlocker blocker(ui->cbProducts);
            ui->cbProducts->setCurrentIndex(index);
        }
        onCbProductsChanged(index);
    }

    QTableView *view = nullptr;
    // When a table can't be selected, the view stays null: the panel is still shown, but no cell
    // is selected. Product, Catalogue and MobileSettings findings only switch the product.
    switch (finding.place) {
    case Place::Band:
        showPanel(ui->prices);
        if (ui->prices->selectBand(finding.table))
            view = ui->prices->view();
        break;
    case Place::PriceSettings:
        showPanel(ui->prices);
        break;
    case Place::RangeSet:
        showPanel(ui->ranges);
        if (ui->ranges->selectSet(finding.table))
            view = ui->ranges->view();
        break;
    case Place::ExtrasGroup:
        showPanel(ui->extras);
        if (ui->extras->selectSet(finding.table))
            view = ui->extras->view();
        break;
    case Place::ExtrasPriceTable:
        showPanel(ui->extrasPriceTablesForm);
        if (ui->extrasPriceTablesForm->selectTable(finding.table))
            view = ui->extrasPriceTablesForm->tableView();
        break;
    case Place::ExtrasSettings:
        showPanel(ui->extras);
        break;
    case Place::Product:
    case Place::Catalogue:
    case Place::MobileSettings:
        break;
    }
    selectCell(view, finding.row, finding.column);
    // The request may come from the health dialog, so the main window is brought to the front.
    raise();
    activateWindow();
}
