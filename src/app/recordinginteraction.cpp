#include "app/recordinginteraction.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
QString kindText(Interaction::Kind kind)
{
    switch (kind) {
    case Interaction::Kind::Information:
        return QStringLiteral("information");
    case Interaction::Kind::Warning:
        return QStringLiteral("warning");
    case Interaction::Kind::Critical:
        return QStringLiteral("critical");
    case Interaction::Kind::Question:
        return QStringLiteral("question");
    }
    return QString();
}
} // namespace

RecordingInteraction::RecordingInteraction(const QString &path)
    : m_path(path)
{ }

void RecordingInteraction::append(const QJsonObject &record)
{
    QFile file(m_path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n');
}

Interaction::Button RecordingInteraction::message(QObject *, const Message &message)
{
    const Button answer = fallbackAnswer(message);
    append({ { QStringLiteral("type"), kindText(message.kind) }, { QStringLiteral("title"), message.title },
        { QStringLiteral("text"), message.text }, { QStringLiteral("answer"), double(answer) } });
    return answer;
}

QStringList RecordingInteraction::chooseFiles(QObject *, const FileRequest &request)
{
    append({ { QStringLiteral("type"), QStringLiteral("file") }, { QStringLiteral("title"), request.caption } });
    return {};
}

bool RecordingInteraction::askText(QObject *, const TextRequest &request, QString *)
{
    append({ { QStringLiteral("type"), QStringLiteral("text") }, { QStringLiteral("title"), request.title },
        { QStringLiteral("text"), request.label } });
    return false;
}

int RecordingInteraction::execDialog(QObject *dialog)
{
    append({ { QStringLiteral("type"), QStringLiteral("dialog") },
        { QStringLiteral("title"), QString::fromLatin1(dialog->metaObject()->className()) } });
    return 0;
}
