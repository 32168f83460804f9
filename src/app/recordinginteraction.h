#pragma once

#include "app/interaction.h"

// For unattended runs (automated checks, scripted roll-outs): nothing is shown; every message
// box, chooser and dialog is appended as one JSON line to a file and answered with its
// fallback answer. Enabled by pointing the environment variable ULVO_UNATTENDED_LOG at a file.
class RecordingInteraction : public Interaction
{
public:
    explicit RecordingInteraction(const QString &path);

    Button message(QObject *parent, const Message &message) override;
    QStringList chooseFiles(QObject *parent, const FileRequest &request) override;
    bool askText(QObject *parent, const TextRequest &request, QString *answer) override;
    int execDialog(QObject *dialog) override;

    static QString environmentVariable() { return QStringLiteral("ULVO_UNATTENDED_LOG"); }

private:
    void append(const QJsonObject &record);
    QString m_path;
};
