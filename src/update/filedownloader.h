#pragma once

#include <QByteArray>
#include <QObject>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// A one-shot HTTP GET of a small file. The request is issued at construction; downloaded() is
// emitted once when it has finished, whatever the outcome, and downloadedData() then holds the
// body. A body larger than the size limit, or a reply that does not finish within the time
// limit, is abandoned and leaves the data empty, so a failed or hostile download simply reads as
// nothing. Redirects are followed only to addresses at least as safe (never from https to http).
class FileDownloader : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 DefaultSizeLimit = 4096;
    static constexpr int DefaultTimeoutMs = 15000;

    explicit FileDownloader(const QUrl &url, QObject *parent = nullptr, qint64 sizeLimit = DefaultSizeLimit,
        int timeoutMs = DefaultTimeoutMs);
    ~FileDownloader() override;

    QByteArray downloadedData() const { return m_data; }
    bool isFinished() const { return m_finished; }

signals:
    void downloaded();

private slots:
    void fileDownloaded(QNetworkReply *reply);

private:
    void readAvailable();
    void abandon();

    QNetworkAccessManager *m_manager;
    QNetworkReply *m_reply = nullptr;
    QTimer *m_timer;
    QByteArray m_data;
    qint64 m_sizeLimit;
    bool m_abandoned = false;
    bool m_finished = false;
};
