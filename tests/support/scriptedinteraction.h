#pragma once

#include "app/interaction.h"

#include <QList>
#include <QQueue>
#include <functional>

// Answers message boxes, file choosers, text questions and dialogs from queues, and records
// everything that would have been shown. Unanswered boxes get the fallback answer (the default
// or the "negative" button) so a test never blocks. Installs itself for its lifetime.
class ScriptedInteraction : public Interaction
{
public:
    ScriptedInteraction();
    ~ScriptedInteraction() override;

    // Queues the answer to the next message box.
    void answer(Button button) { m_answers.enqueue(button); }
    // Queues the paths the next file chooser returns (empty: cancelled).
    void chooseFile(const QString &path) { m_files.enqueue(path.isEmpty() ? QStringList() : QStringList { path }); }
    void chooseFiles(const QStringList &paths) { m_files.enqueue(paths); }
    // Queues the next text answer; a null QString means cancelled.
    void typeText(const QString &text) { m_texts.enqueue(text); }
    // Queues a handler for the next modal dialog: it receives the dialog (fill in its widgets)
    // and returns the result code the dialog ends with.
    void handleDialog(const std::function<int(QObject *)> &handler) { m_dialogs.enqueue(handler); }

    const QList<Message> &messages() const { return m_messages; }
    const QList<FileRequest> &fileRequests() const { return m_fileRequests; }
    const QList<TextRequest> &textRequests() const { return m_textRequests; }
    QStringList dialogClasses() const { return m_dialogClasses; }
    // The last message shown, or an empty one.
    Message lastMessage() const { return m_messages.isEmpty() ? Message() : m_messages.last(); }
    // Texts of every message shown, in order.
    QStringList messageTexts() const;
    void clear();

    Button message(QObject *parent, const Message &message) override;
    QStringList chooseFiles(QObject *parent, const FileRequest &request) override;
    bool askText(QObject *parent, const TextRequest &request, QString *answer) override;
    int execDialog(QObject *dialog) override;

private:
    Interaction *m_previous;
    QQueue<Button> m_answers;
    QQueue<QStringList> m_files;
    QQueue<QString> m_texts;
    QQueue<std::function<int(QObject *)>> m_dialogs;
    QList<Message> m_messages;
    QList<FileRequest> m_fileRequests;
    QList<TextRequest> m_textRequests;
    QStringList m_dialogClasses;
};
