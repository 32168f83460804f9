#include "s3rverprocess.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QStandardPaths>

S3rverProcess::S3rverProcess(const QString &bucket, const QByteArray &accessKeyId, const QByteArray &secretKey)
    : m_bucket(bucket)
    , m_accessKeyId(accessKeyId)
    , m_secretKey(secretKey)
{ }

S3rverProcess::~S3rverProcess()
{
    stop();
}

QString S3rverProcess::packageFolder()
{
    return QStringLiteral(ULVO_SOURCE_DIR "/tests/cloud/s3rver");
}

bool S3rverProcess::start(QString *error)
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty()) {
        *error = QStringLiteral("node is not installed: the cloud tests need Node.js and s3rver");
        return false;
    }
    if (!QFileInfo::exists(packageFolder() + QStringLiteral("/node_modules/s3rver/package.json"))) {
        *error = QStringLiteral("s3rver is not installed: run \"npm ci --prefix tests/cloud/s3rver\" in the source "
                                "folder before the cloud tests");
        return false;
    }
    if (!m_data.isValid()) {
        *error = QStringLiteral("cannot create the server's data folder");
        return false;
    }

    m_process.setProgram(node);
    m_process.setArguments({ QStringLiteral("--openssl-legacy-provider"),
        packageFolder() + QStringLiteral("/server.js"), QStringLiteral("--directory"), m_data.path(),
        QStringLiteral("--bucket"), m_bucket, QStringLiteral("--access-key-id"), QString::fromLatin1(m_accessKeyId),
        QStringLiteral("--secret-key"), QString::fromLatin1(m_secretKey), QStringLiteral("--address"),
        QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QString::number(m_port) });
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start();
    if (!m_process.waitForStarted(10000)) {
        *error = QStringLiteral("cannot start node: ") + m_process.errorString();
        return false;
    }
    QByteArray output;
    QDeadlineTimer deadline(30000);
    while (!output.contains('\n') && !deadline.hasExpired() && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(200);
        output += m_process.readAllStandardOutput();
    }
    const QList<QByteArray> words = output.trimmed().split(' ');
    if (words.size() != 2 || words.at(0) != "listening") {
        *error = QStringLiteral("s3rver did not start: ")
            + QString::fromLocal8Bit(output + m_process.readAllStandardError());
        stop();
        return false;
    }
    m_port = words.at(1).toInt();
    return true;
}

void S3rverProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}
