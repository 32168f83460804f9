// Publish history: the copies of the last product uploads, compared with the catalogue or
// restored through the import dialog.
#include "mainwindow/mainwindow.h"
#include "mainwindow/mainwindow_form.h"

#include "app/interaction.h"
#include "app/workspace.h"
#include "exchange/dlgpublishhistory.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

void MainWindow::setupHistory()
{
    auto *history = new QAction(tr("Publish History..."), this);
    history->setObjectName(QStringLiteral("actionPublishHistory"));
    history->setToolTip(tr("The last product uploads: compare one with the catalogue or restore it"));
    ui->actions.insert(history->objectName(), history);
    connect(history, &QAction::triggered, this, &MainWindow::onPublishHistory);
    // In the Tools menu, after the upload entries.
    auto *tools = menuBar()->findChild<QMenu *>(QStringLiteral("menuTools"));
    if (!tools)
        return;
    const QList<QAction *> entries = tools->actions();
    const int upload = entries.indexOf(ui->action("actionUploadCfg"));
    tools->insertAction(upload >= 0 ? entries.value(upload + 1) : nullptr, history);
}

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
