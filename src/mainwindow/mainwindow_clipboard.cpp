// Copy and paste of the shown table between the main window and spreadsheets.
#include "mainwindow/mainwindow.h"
#include "mainwindow/mainwindow_form.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>

void MainWindow::setupClipboard()
{
    // Copy and Paste are not connected yet: they stay disabled.
}

void MainWindow::onActionCopy(bool)
{
}

void MainWindow::onActionPaste(bool)
{
}

void MainWindow::onClipboardChanged()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    const bool table = data
                       && (data->hasFormat(QStringLiteral("Csv"))
                           || (data->hasText() && data->text().contains(QLatin1Char('\t'))));
    ui->action("actionPaste")->setEnabled(table);
}
