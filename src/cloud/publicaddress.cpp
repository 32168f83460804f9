#include "cloud/publicaddress.h"

#include "app/workspace.h"
#include "cloud/cloudstore.h"

#include <QUrl>

namespace Utils::Cloud {

QString publicObjectUrl(const CloudEndpoint &endpoint, const QString &bucket, const QString &key)
{
    QUrl url;
    url.setScheme(endpoint.scheme);
    url.setHost(endpoint.pathStyle ? endpoint.host : bucket + QLatin1Char('.') + endpoint.host);
    if (endpoint.port > 0)
        url.setPort(endpoint.port);
    // Encoded as the requests encode keys: only letters, digits, "-", "_", ".", "~" and "/" stand
    // as they are.
    const QString path
        = endpoint.pathStyle ? QLatin1Char('/') + bucket + QLatin1Char('/') + key : QLatin1Char('/') + key;
    url.setPath(QString::fromLatin1(QUrl::toPercentEncoding(path, "/")), QUrl::StrictMode);
    return url.toString(QUrl::FullyEncoded);
}

QString publicAddress(const QString &name, QString *error)
{
    if (error)
        error->clear();
    const QString account = Utils::Workspace::account();
    if (account.isEmpty()) {
        if (error)
            *error = accountMissingText();
        return QString();
    }
    QString bucket;
    QByteArray accessKeyId;
    QByteArray secretKey;
    if (!readSecurityData(&bucket, &accessKeyId, &secretKey, error))
        return QString();
    const CloudEndpoint endpoint = CloudEndpoint::fromSettings(Utils::Workspace::appSettings());
    return publicObjectUrl(endpoint, bucket, account + QLatin1Char('/') + name);
}

} // namespace Utils::Cloud
