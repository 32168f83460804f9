// Copy and paste of the shown table between the main window and spreadsheets.
#include "mainwindow/mainwindow.h"
#include "mainwindow/mainwindow_form.h"

#include "app/interaction.h"
#include "mainwindow/pricespanel.h"
#include "mainwindow/tablesetpanel.h"
#include "tables/clipboardtext.h"
#include "tables/extraspricetablesform.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTabWidget>

namespace {
constexpr int PricesTab = 0;
constexpr int RangesTab = 1;
constexpr int ExtrasTab = 2;
constexpr int ExtrasGroupsPage = 0;
constexpr int ExtrasPriceTablesPage = 1;
} // namespace

void MainWindow::setupClipboard()
{
    QAction *copy = ui->action("actionCopy");
    QAction *paste = ui->action("actionPaste");
    connect(copy, &QAction::triggered, this, &MainWindow::onActionCopy);
    connect(paste, &QAction::triggered, this, &MainWindow::onActionPaste);
    copy->setEnabled(true);
    // Paste is offered while the clipboard holds a table.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &MainWindow::onClipboardChanged);
    onClipboardChanged();
}

void MainWindow::onActionCopy(bool)
{
    QString csv;
    switch (ui->tabWidget_top->currentIndex()) {
    case PricesTab:
        csv = ui->prices->copyText();
        break;
    case RangesTab:
        csv = ui->ranges->copyText();
        break;
    case ExtrasTab:
        if (ui->tabWidget_Extras->currentIndex() == ExtrasPriceTablesPage) {
            ui->extrasPriceTablesForm->copyPriceTable();
            return;
        }
        if (ui->tabWidget_Extras->currentIndex() != ExtrasGroupsPage)
            return;
        csv = ui->extras->copyText();
        break;
    default:
        return;
    }
    const QString text = ClipboardText::tabText(csv);
    if (text.isEmpty())
        return;
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setMimeData(ClipboardText::mimeData(text));
}

void MainWindow::onActionPaste(bool)
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    if (!ClipboardText::holdsTable(data)) {
        Interaction::information(this, tr("Ulvo"), tr("The clipboard data is not in the correct format.\n\n +"));
        return;
    }
    const ClipboardText::Table table = ClipboardText::readTable(ClipboardText::text(data));
    switch (ui->tabWidget_top->currentIndex()) {
    case PricesTab:
        ui->prices->paste(table);
        break;
    case RangesTab:
        ui->ranges->paste(table);
        break;
    case ExtrasTab:
        if (ui->tabWidget_Extras->currentIndex() == ExtrasGroupsPage)
            ui->extras->paste(table);
        else if (ui->tabWidget_Extras->currentIndex() == ExtrasPriceTablesPage)
            ui->extrasPriceTablesForm->pastePriceTable();
        break;
    default:
        break;
    }
    sizeColumns();
}

void MainWindow::onClipboardChanged()
{
    ui->action("actionPaste")->setEnabled(ClipboardText::holdsTable(QApplication::clipboard()->mimeData()));
}
