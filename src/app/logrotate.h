#pragma once

#include <QFile>
#include <QString>
#include <QTextStream>

// A text log that switches file when the current one would grow past a size limit. The number
// of the current file is kept in the application settings under the prefix, so it survives
// restarts. Files are named "<folder>/<prefix><number>.txt".
class LogRotate
{
public:
    LogRotate(quint64 maximumSize, const QString &folder, const QString &prefix, int fileCount);
    ~LogRotate();

    LogRotate(const LogRotate &) = delete;
    LogRotate &operator=(const LogRotate &) = delete;

    // The stream to write to, after switching files when the current file plus extra bytes
    // would pass the maximum size.
    QTextStream &stream(qint64 extra = 0);

    QString fileName() const { return m_file.fileName(); }

    // Installs the message handler that writes every message of the process to this log.
    // Null uninstalls it (the previous handler is restored).
    static void installMessageHandler(LogRotate *log);

    // The line the handler writes for a message, without the line end; empty when the message
    // is dropped.
    static QString formatLine(QtMsgType type, const QString &message);

private:
    QString fileNameFor(int number) const;
    int storedNumber() const;

    quint64 m_maximumSize;
    int m_fileCount;
    QString m_prefix;
    QString m_folder;
    QTextStream m_stream;
    QFile m_file;
};
