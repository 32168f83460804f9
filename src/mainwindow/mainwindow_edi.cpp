// Order transfer: the supplier code columns of the catalogue's tables, as the main window sees
// them.

#include "mainwindow/mainwindow.h"

#include "settings/edisettingswidget.h"

#include <QUndoStack>

void MainWindow::connectEdiSettings(EdiSettingsWidget *widget)
{
    // What the window holds is written before the tables are rewritten on disk.
    connect(widget, &EdiSettingsWidget::aboutToAdjust, this, &MainWindow::saveAll);
    connect(widget, &EdiSettingsWidget::adjusted, this, &MainWindow::onCodeColumnsAdded);
}

void MainWindow::onCodeColumnsAdded()
{
    // Steps recorded against the old columns would land in the wrong ones.
    m_undoStack->clear();
    setDefaultHeaders();
    reload();
}
