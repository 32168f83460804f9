// The quote and worksheet documents of the main window: the template editor.
#include "mainwindow/mainwindow.h"

#include "app/interaction.h"
#include "documents/dlgtemplateeditor.h"

void MainWindow::onActionQuote_editor()
{
    DlgTemplateEditor dialog(this);
    Interaction::exec(&dialog);
}
