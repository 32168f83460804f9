#pragma once

#include "app/interaction.h"

// Shows real message boxes, file choosers and input dialogs.
class WidgetInteraction : public Interaction
{
public:
    Button message(QObject *parent, const Message &message) override;
    QStringList chooseFiles(QObject *parent, const FileRequest &request) override;
    bool askText(QObject *parent, const TextRequest &request, QString *answer) override;
    int execDialog(QObject *dialog) override;
};
