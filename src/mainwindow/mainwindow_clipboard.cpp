// Copy and paste of the shown table between the main window and spreadsheets.
#include "mainwindow/mainform.h"
#include "mainwindow/mainwindow.h"

#include "app/interaction.h"
#include "mainwindow/productpanel.h"
#include "tables/clipboardtext.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>

// Copies nothing when no page is shown, the page refuses copying or its text is empty; otherwise
// the clipboard is cleared first, then given the mime data ClipboardText builds from that text.
void MainWindow::onActionCopy(bool)
{
    ProductPanel *shown = shownPanel();
    if (!shown || !shown->canCopy())
        return;
    const QString text = ClipboardText::tabText(shown->copyText());
    if (text.isEmpty())
        return;
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setMimeData(ClipboardText::mimeData(text));
}

// The format message shows even when no page is shown; with a table on the clipboard but no page
// shown, nothing happens. Columns are resized after the paste to fit the new cells.
void MainWindow::onActionPaste(bool)
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    if (!ClipboardText::holdsTable(data)) {
        Interaction::information(this, tr("Ulvo"), tr("The clipboard data is not in the correct format.\n\n +"));
        return;
    }
    if (ProductPanel *shown = shownPanel()) {
        shown->paste(ClipboardText::readTable(ClipboardText::text(data)));
        shown->sizeColumns();
    }
}

void MainWindow::onClipboardChanged()
{
    ui->actionPaste->setEnabled(ClipboardText::holdsTable(QApplication::clipboard()->mimeData()));
}
