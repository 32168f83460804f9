/*
 * Fetches one URL and keeps at most sizeLimit bytes of its body, read as it arrives. The
 * constructor starts the request and a single-shot timer. A Content-Length above the limit, a body
 * that grows past it, or the timer firing all call abandon(), which empties the data and aborts
 * the reply. fileDownloaded() then clears the data of an abandoned download, marks it finished and
 * emits downloaded().
 */
#include "update/filedownloader.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

FileDownloader::FileDownloader(const QUrl &url, QObject *parent, qint64 sizeLimit, int timeoutMs)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
    , m_timer(new QTimer(this))
    , m_sizeLimit(sizeLimit)
{
    connect(m_manager, &QNetworkAccessManager::finished, this, &FileDownloader::fileDownloaded);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    m_reply = m_manager->get(request);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] {
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > m_sizeLimit)
            abandon();
    });
    connect(m_reply, &QIODevice::readyRead, this, &FileDownloader::readAvailable);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &FileDownloader::abandon);
    m_timer->start(timeoutMs);
}

FileDownloader::~FileDownloader()
{
    // Disconnecting before the abort keeps the reply's and manager's signals from reaching this
    // object while it is being destroyed.
    if (m_reply && !m_finished) {
        m_reply->disconnect(this);
        m_manager->disconnect(this);
        m_reply->abort();
    }
}

void FileDownloader::readAvailable()
{
    if (m_abandoned || !m_reply)
        return;
    // Reads at most one byte more than still fits, so an oversized body is noticed without
    // buffering the rest: with a limit of 4096 and 4000 bytes held, at most 97 are read.
    m_data += m_reply->read(m_sizeLimit + 1 - m_data.size());
    if (m_data.size() > m_sizeLimit)
        abandon();
}

void FileDownloader::abandon()
{
    if (m_abandoned || m_finished)
        return;
    qWarning().noquote() << "Download abandoned (too large or too slow):" << m_reply->url().toString();
    m_abandoned = true;
    m_data.clear();
    m_reply->abort();
}

void FileDownloader::fileDownloaded(QNetworkReply *reply)
{
    if (reply != m_reply)
        return;
    m_timer->stop();
    if (!m_abandoned) {
        m_data += reply->read(m_sizeLimit + 1 - m_data.size());
        // The same one-byte-over rule applies to what is left when the reply ends.
        m_abandoned = m_data.size() > m_sizeLimit;
    }
    if (m_abandoned)
        m_data.clear();
    m_finished = true;
    reply->deleteLater();
    m_reply = nullptr;
    emit downloaded();
}
