/*
 * Replays queued answers to the program's message boxes, file choosers, text questions and
 * dialogs, and records each request in the order it came. The constructor installs the object
 * through Interaction::install and keeps the handler that call returned; the destructor reinstalls
 * it, so nested scripted objects are to be destroyed in the reverse order of their creation. Each
 * call records its request before it takes the front of its queue, so a test sees the request even
 * when no answer was queued.
 */
#include "scriptedinteraction.h"

ScriptedInteraction::ScriptedInteraction()
    : m_previous(Interaction::install(this))
{ }

ScriptedInteraction::~ScriptedInteraction()
{
    Interaction::install(m_previous);
}

QStringList ScriptedInteraction::messageTexts() const
{
    QStringList texts;
    for (const Message &m : m_messages)
        texts << m.text;
    return texts;
}

void ScriptedInteraction::clear()
{
    m_answers.clear();
    m_files.clear();
    m_texts.clear();
    m_dialogs.clear();
    m_messages.clear();
    m_fileRequests.clear();
    m_textRequests.clear();
    m_dialogClasses.clear();
}

Interaction::Button ScriptedInteraction::message(QObject *, const Message &message)
{
    m_messages << message;
    if (!m_answers.isEmpty())
        return m_answers.dequeue();
    return fallbackAnswer(message);
}

QStringList ScriptedInteraction::chooseFiles(QObject *, const FileRequest &request)
{
    m_fileRequests << request;
    return m_files.isEmpty() ? QStringList() : m_files.dequeue();
}

bool ScriptedInteraction::askText(QObject *, const TextRequest &request, QString *answer)
{
    m_textRequests << request;
    if (m_texts.isEmpty())
        return false;
    const QString text = m_texts.dequeue();
    // A queued null text stands for a cancelled question, while an empty but non-null text is
    // returned as the answer.
    if (text.isNull())
        return false;
    if (answer)
        *answer = text;
    return true;
}

int ScriptedInteraction::execDialog(QObject *dialog)
{
    m_dialogClasses << QString::fromLatin1(dialog->metaObject()->className());
    // With no handler queued, the dialog is not run and its result is 0.
    if (m_dialogs.isEmpty())
        return 0;
    return m_dialogs.dequeue()(dialog);
}
