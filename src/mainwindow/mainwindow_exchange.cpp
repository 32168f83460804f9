// Catalogue files: export, import, drag and drop and files handed over by a second launch.
#include "mainwindow/mainwindow.h"
#include "mainwindow/mainwindow_form.h"

#include "app/interaction.h"

#include <QAction>
#include <QDebug>
#include <QDragEnterEvent>
#include <QDropEvent>

void MainWindow::setupExchange()
{
    // Export and import are not connected yet: their actions stay disabled.
}

bool MainWindow::exportCatalogue()
{
    // Catalogue export is not part of this version: no backup can be made, so the caller
    // must not go on with anything that needed one.
    Interaction::information(this, tr("Ulvo"),
                             tr("Catalogue export is not available in this version, so no backup can be made "
                                "here.\nYour catalogue has not been cleared."));
    return false;
}

void MainWindow::onExportData()
{
}

void MainWindow::onImportData()
{
}

void MainWindow::openUlzFile(const QString &path)
{
    qDebug() << "openUlzFile" << path;
    emit ulzFileOpened(path);
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    QMainWindow::dragEnterEvent(event);
}

void MainWindow::dropEvent(QDropEvent *event)
{
    QMainWindow::dropEvent(event);
}
