#pragma once

#include <QMap>
#include <QNetworkRequest>
#include <QObject>
#include <QString>

class QNetworkReply;

// Names and values that describe one request to a cloud store ("verb", "bucket", "filename",
// "Content-Type", "x-amz-..." headers, listing parameters). The map keeps its names in ascending
// order, which is the order in which the S3 headers are signed and sent.
using CloudParameters = QMap<QString, QString>;

// The operations every cloud store connection offers. A connection lives for one cloud
// operation: it performs its requests one at a time, each waited for before the call returns.
class QCloudConnection : public QObject
{
    Q_OBJECT
public:
    explicit QCloudConnection(QObject *parent = nullptr);
    ~QCloudConnection() override;

    // Each send returns the reply once it has finished (successfully or not).
    virtual QNetworkReply *sendGet(const QNetworkRequest &request) = 0;
    virtual QNetworkReply *sendPut(const QNetworkRequest &request, const QByteArray &body) = 0;
    virtual QNetworkReply *sendHead(const QNetworkRequest &request) = 0;
    // Builds the signed request that the parameters describe.
    virtual QNetworkRequest createRequest(const CloudParameters &parameters) = 0;

signals:
    void finished();
    // A modification-time query, an upload or a delete got an error reply.
    void cloudError();
};
