#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A local S3-compatible server (s3rver, installed with "npm ci --prefix tests/cloud/s3rver") on
// 127.0.0.1 with a free port, its own data folder, one bucket and one access key. It checks the
// query-string signature and expiry of every request.
class S3rverProcess
{
public:
    S3rverProcess(const QString &bucket, const QByteArray &accessKeyId, const QByteArray &secretKey);
    ~S3rverProcess();

    S3rverProcess(const S3rverProcess &) = delete;
    S3rverProcess &operator=(const S3rverProcess &) = delete;

    // Starts the server and waits until it listens; on failure the error says what is missing.
    bool start(QString *error);
    void stop();
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    int port() const { return m_port; }
    QString bucket() const { return m_bucket; }

    // The folder of the test server's package (package.json, server.js, node_modules).
    static QString packageFolder();

private:
    QString m_bucket;
    QByteArray m_accessKeyId;
    QByteArray m_secretKey;
    QTemporaryDir m_data;
    QProcess m_process;
    int m_port = 0;
};
