// The quote and worksheet documents of the main window: the template editor.
#include "mainwindow/mainwindow.h"
#include "mainwindow/mainwindow_form.h"

#include "app/interaction.h"
#include "documents/dlgtemplateeditor.h"

#include <QAction>

void MainWindow::setupDocuments()
{
    QAction *editor = ui->action("actionQuote_editor");
    connect(editor, &QAction::triggered, this, &MainWindow::onActionQuote_editor);
    editor->setEnabled(true);
}

void MainWindow::onActionQuote_editor()
{
    DlgTemplateEditor dialog(this);
    Interaction::exec(&dialog);
}
