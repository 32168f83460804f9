// Publish history: the copies of the last product uploads, compared with the catalogue or
// restored through the import dialog.
#include "mainwindow/mainwindow.h"

#include "app/interaction.h"
#include "app/workspace.h"
#include "exchange/dlgpublishhistory.h"

void MainWindow::onPublishHistory()
{
    // A comparison reads the catalogue files: unsaved edits are written first.
    onActionSave();
    QString restore;
    {
        DlgPublishHistory dialog(Utils::Workspace::dataFolder(), Utils::Workspace::productFolder(), this);
        if (Interaction::exec(&dialog) == QDialog::Accepted)
            restore = dialog.restorePath();
    }
    if (!restore.isEmpty())
        importCatalogueFile(restore, true);
}
