#pragma once

// The local S3 server of a test and the application settings that point the cloud store at it.

#include "s3rverprocess.h"

#include "app/workspace.h"
#include "cloud/cloudstore.h"

#include <QSettings>
#include <QTcpServer>

namespace CloudFixture {

inline QString bucket()
{
    return QStringLiteral("ulvo-test");
}
inline QByteArray accessKeyId()
{
    return "ULVOTESTKEY0000001";
}
inline QByteArray secretKey()
{
    return "ulvoTest/Secret+Key=0123456789abcdefABCDEF";
}

// The security text an installation provides: the bucket is written with "." where the
// program uses "-".
inline QString securityText()
{
    return QString::fromLatin1(Utils::Cloud::encryptData("ulvo.test," + accessKeyId() + ',' + secretKey()).toBase64());
}

// Points the cloud store of the open workspace at a server on 127.0.0.1.
inline void configureCloud(int port)
{
    QSettings &settings = Utils::Workspace::appSettings();
    settings.setValue(QStringLiteral("cloudScheme"), QStringLiteral("http"));
    settings.setValue(QStringLiteral("cloudHost"), QStringLiteral("127.0.0.1"));
    settings.setValue(QStringLiteral("cloudPort"), port);
    settings.setValue(QStringLiteral("cloudPathStyle"), true);
    settings.setValue(QStringLiteral("timeout"), 5000);
    settings.setValue(QStringLiteral("cloudSecurityData"), securityText());
}

// A port on 127.0.0.1 where nothing listens: the store stopped.
inline int closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    const int port = server.serverPort();
    server.close();
    return port;
}

} // namespace CloudFixture
