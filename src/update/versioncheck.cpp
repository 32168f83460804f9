/*
 * Turns version strings into numeric triples and compares them to choose an update offer.
 * currentVersion() and parse() both split at dots and read each part with number(), so a malformed
 * part becomes 0 instead of failing. offerFor() then ranks the published triple against the
 * current one. Both addresses come from application settings, with defaults built on the
 * organisation domain.
 */
#include "update/versioncheck.h"

#include "app/appinfo.h"
#include "app/workspace.h"

#include <QList>
#include <QSettings>

namespace VersionCheck {

namespace {
const QString kVersionFileKey = QStringLiteral("updateVersionFileUrl");
const QString kDownloadPageKey = QStringLiteral("updateDownloadPageUrl");

QString defaultVersionFileUrl()
{
    return QStringLiteral("https://www.%1/downloads/UlvoSetupVersion.txt").arg(AppInfo::organizationDomain());
}

QString defaultDownloadPageUrl()
{
    return QStringLiteral("https://www.%1/your-account/downloads").arg(AppInfo::organizationDomain());
}

// A decimal number of digits only; anything else is 0.
int number(const QByteArray &part)
{
    // More than nine digits could overflow an int, so such a part reads as 0: "999999999" is kept,
    // "1234567890" gives 0.
    if (part.isEmpty() || part.size() > 9)
        return 0;
    int value = 0;
    for (const char c : part) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
    }
    return value;
}

QUrl setting(const QString &key, const QString &defaultValue)
{
    return QUrl(Utils::Workspace::appSettings().value(key, defaultValue).toString());
}
} // namespace

Version currentVersion()
{
    const QList<QByteArray> parts = AppInfo::version().toLatin1().split('.');
    return Version { number(parts.value(0)), number(parts.value(1)), number(parts.value(2)) };
}

std::optional<Version> parse(const QByteArray &versionFile)
{
    const int end = versionFile.indexOf('\n');
    // Without a line feed the whole file is the line. "3.4.4\r\n" splits into "3", "4" and "4\r",
    // and the last part reads as 0.
    const QList<QByteArray> parts = versionFile.left(end < 0 ? versionFile.size() : end).split('.');
    if (parts.size() < 3)
        return std::nullopt;
    return Version { number(parts.at(0)), number(parts.at(1)), number(parts.at(2)) };
}

Offer offerFor(const std::optional<Version> &published, const Version &current)
{
    if (!published)
        return Offer::None;
    const Version &v = *published;
    // Against a current 3.4.3: 3.5.0 or 4.0.0 gives Release, 3.4.4 gives Patch, and 3.3.9 or 3.4.3
    // gives None.
    if (v.majorVersion > current.majorVersion
        || (v.majorVersion == current.majorVersion && v.minorVersion > current.minorVersion))
        return Offer::Release;
    if (v.majorVersion == current.majorVersion && v.minorVersion == current.minorVersion && v.patch > current.patch)
        return Offer::Patch;
    return Offer::None;
}

QUrl versionFileUrl()
{
    return setting(kVersionFileKey, defaultVersionFileUrl());
}

QUrl downloadPageUrl()
{
    return setting(kDownloadPageKey, defaultDownloadPageUrl());
}

bool isSafeDownloadPage(const QUrl &url)
{
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

} // namespace VersionCheck
