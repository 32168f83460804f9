// Copy and paste of the shown table between the main window and spreadsheets.
#include "mainwindow/mainwindow.h"
#include "mainwindow/mainwindow_form.h"

#include "app/interaction.h"
#include "app/workspace.h"
#include "storage/cataloguesettings.h"
#include "tables/clipboardtext.h"
#include "tables/extraspricetablesform.h"
#include "tables/extrastablemodel.h"
#include "tables/pricetablemodel.h"
#include "tables/producttablemodel.h"
#include "tables/rangecolumns.h"
#include "tables/tableviews.h"
#include "tables/undocommands.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTabWidget>
#include <QUndoStack>

namespace {
constexpr int PricesTab = 0;
constexpr int RangesTab = 1;
constexpr int ExtrasTab = 2;
constexpr int ExtrasGroupsPage = 0;
constexpr int ExtrasPriceTablesPage = 1;

void showMessage(QObject *parent, Interaction::Kind kind, const QString &title, const QString &text)
{
    switch (kind) {
    case Interaction::Kind::Critical:
        Interaction::critical(parent, title, text);
        break;
    case Interaction::Kind::Warning:
        Interaction::warning(parent, title, text);
        break;
    default:
        Interaction::information(parent, title, text);
        break;
    }
}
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
        if (!m_priceModel)
            return;
        // What the grid shows: the selling prices.
        csv = m_priceModel->toCsv(false);
        break;
    case RangesTab:
        if (!m_rangesModel)
            return;
        csv = m_rangesModel->toCsv(true);
        break;
    case ExtrasTab:
        if (ui->tabWidget_Extras->currentIndex() == ExtrasPriceTablesPage) {
            ui->extrasPriceTablesForm->copyPriceTable();
            return;
        }
        if (ui->tabWidget_Extras->currentIndex() != ExtrasGroupsPage || !m_extrasModel)
            return;
        csv = m_extrasModel->toCsv(true);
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
        pastePrices(table);
        break;
    case RangesTab:
        pasteRanges(table);
        break;
    case ExtrasTab:
        if (ui->tabWidget_Extras->currentIndex() == ExtrasGroupsPage)
            pasteExtras(table);
        else if (ui->tabWidget_Extras->currentIndex() == ExtrasPriceTablesPage)
            ui->extrasPriceTablesForm->pastePriceTable();
        break;
    default:
        break;
    }
    sizeColumns();
}

void MainWindow::pastePrices(const QList<QStringList> &table)
{
    if (currentBand().isEmpty() || !m_priceModel || m_currentProduct.isEmpty()) {
        Interaction::critical(this, tr("Error"), tr("You must first add a Price Table before pasting values"));
        return;
    }
    const ClipboardText::PriceGridPaste grid = ClipboardText::priceGrid(table);
    // A block without a single price would empty the band; the band is left as it is.
    if (!grid.hasPrices) {
        Interaction::information(this, tr("Ulvo"), tr("The clipboard data is not in the correct format.\n\n"));
        return;
    }
    m_priceModel->parsePriceText(grid.csv, QLatin1Char(','));
    QString warning = m_priceModel->loadWarningText();
    if (warning.isEmpty() && grid.droppedData)
        warning = ClipboardText::invalidDataWarning();
    if (!warning.isEmpty())
        Interaction::information(this, tr("Error"), warning);
    m_priceModel->removeEmptyRowsAndColumns();
    m_priceModel->removeUnlabelledRowsAndColumns();
    // A pasted price table is written at once, like a typed price.
    markDirty(Prices);
    savePrices();
}

void MainWindow::pasteRanges(const QList<QStringList> &table)
{
    if (m_currentRanges.isEmpty() || !m_rangesModel) {
        Interaction::critical(this, tr("Error"), tr("You must first create a Supplier Range before pasting data."));
        return;
    }
    QString error;
    const QString text = RangeColumns::rangesTextFromPaste(ClipboardText::textTable(table), &error);
    if (!error.isEmpty()) {
        Interaction::information(this, tr("Ulvo"), error);
        return;
    }
    const QString old = m_rangesModel->toCsv(true);
    markDirty(Ranges);
    m_undoStack->push(new ProductPasteCommand(ui->tblSupplier, old, text));
    sizeRangeColumns();
}

void MainWindow::pasteExtras(const QList<QStringList> &table)
{
    if (m_currentExtrasGroup.isEmpty() || !m_extrasModel) {
        Interaction::critical(this, tr("Error"), tr("You must first create a new Extras Group before pasting data."));
        return;
    }
    const ClipboardText::ExtrasPaste paste
        = ClipboardText::extrasGroup(table, CatalogueOptions::ediEnabled(Utils::Workspace::cfgFolder()));
    if (paste.kind == ClipboardText::ExtrasPaste::Refused) {
        showMessage(this, paste.errorKind, paste.errorTitle, paste.errorText);
        return;
    }
    QString text = paste.csv;
    if (paste.kind == ClipboardText::ExtrasPaste::PriceTables) {
        // Each named row becomes an extras price table, replacing one of the same name; an extra
        // is priced from each table that could be written.
        QStringList created;
        for (const ClipboardText::ExtrasPriceTable &priceTable : paste.priceTables) {
            if (ui->extrasPriceTablesForm->createPriceTable(priceTable.name, true, priceTable.csv))
                created << priceTable.name;
        }
        if (created.isEmpty())
            return;
        text = paste.textFor(created);
    }
    if (paste.droppedData)
        Interaction::information(this, tr("Error"), ClipboardText::invalidDataWarning());
    const QString old = m_extrasModel->toCsv(true);
    markDirty(Extras);
    m_undoStack->push(new ExtrasPasteCommand(ui->tblExtras, old, text));
}

void MainWindow::onClipboardChanged()
{
    ui->action("actionPaste")->setEnabled(ClipboardText::holdsTable(QApplication::clipboard()->mimeData()));
}
