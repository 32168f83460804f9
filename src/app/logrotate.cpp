#include "app/logrotate.h"

#include "app/qtcompat.h"
#include "app/utils.h"
#include "app/workspace.h"

#include <QDateTime>
#include <QDebug>
#include <QSettings>

#include <cstdlib>

namespace {
LogRotate *s_log = nullptr;
QtMessageHandler s_previousHandler = nullptr;

void messageHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // A message raised while a line is being written (the file system complaining about the
    // log file itself) must not recurse into the log.
    static bool writing = false;
    const QString line = LogRotate::formatLine(type, message);
    if (!line.isEmpty() && s_log && !writing) {
        writing = true;
        QTextStream &out = s_log->stream(0);
        if (out.device() && out.device()->isOpen())
            out << line << Qt::endl;
        writing = false;
    }
    if (type == QtFatalMsg)
        std::abort();
}
} // namespace

LogRotate::LogRotate(quint64 maximumSize, const QString &folder, const QString &prefix, int fileCount)
    : m_maximumSize(maximumSize)
    , m_fileCount(fileCount > 0 ? fileCount : 1)
    , m_prefix(prefix)
    , m_folder(folder)
{
    QtCompat::setUtf8(m_stream);
    m_file.setFileName(fileNameFor(storedNumber()));
    // The log names paths, accounts and failures: it is for its owner's eyes only.
    Utils::Fs::ensureOwnerOnlyFile(m_file.fileName());
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        qDebug() << "LogRotate::stream" << m_file.errorString();
    m_stream.setDevice(&m_file);
}

LogRotate::~LogRotate()
{
    if (s_log == this)
        installMessageHandler(nullptr);
    m_stream.flush();
    m_stream.setDevice(nullptr);
    m_file.close();
}

QString LogRotate::fileNameFor(int number) const
{
    return QStringLiteral("%1/%2%3.txt").arg(m_folder, m_prefix).arg(number);
}

int LogRotate::storedNumber() const
{
    return Utils::Workspace::appSettings().value(m_prefix, 1).toInt();
}

QTextStream &LogRotate::stream(qint64 extra)
{
    m_stream.flush();
    if (quint64(m_file.size() + extra) <= m_maximumSize)
        return m_stream;

    m_file.close();
    const int n = storedNumber();
    const int next = ((n + 1 + m_fileCount) % m_fileCount) + 1;
    Utils::Workspace::appSettings().setValue(m_prefix, next);
    m_file.setFileName(fileNameFor(next));
    Utils::Fs::ensureOwnerOnlyFile(m_file.fileName());
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        qDebug() << "LogRotate::stream" << m_file.errorString();
    m_stream.setDevice(&m_file);
    return m_stream;
}

QString LogRotate::formatLine(QtMsgType type, const QString &message)
{
    if (message.startsWith(QLatin1String("QMetaProperty::read")))
        return QString();
    QString part;
    switch (type) {
    case QtDebugMsg:
        part = QStringLiteral(" Debug: %1");
        break;
    case QtInfoMsg:
        part = QStringLiteral(" Info: %1");
        break;
    case QtWarningMsg:
        part = QStringLiteral(" Warning: %1");
        break;
    case QtCriticalMsg:
        part = QStringLiteral(" Critical: %1");
        break;
    case QtFatalMsg:
        part = QStringLiteral(" Fatal: %1");
        break;
    }
    return QDateTime::currentDateTime().toString(QStringLiteral("dd/MM hh:mm:ss.zzz")) + part.arg(message);
}

void LogRotate::installMessageHandler(LogRotate *log)
{
    if (log) {
        s_log = log;
        QtMessageHandler previous = qInstallMessageHandler(messageHandler);
        if (previous != messageHandler)
            s_previousHandler = previous;
    } else {
        s_log = nullptr;
        qInstallMessageHandler(s_previousHandler);
        s_previousHandler = nullptr;
    }
}
