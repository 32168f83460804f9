#pragma once

#include <QString>

// The program's identity. It fixes where the application settings live, so it is set before
// anything reads settings.
namespace AppInfo {
inline QString organizationName()
{
    return QStringLiteral("Varnex");
}
inline QString organizationDomain()
{
    return QStringLiteral("varnex.co.uk");
}
inline QString applicationName()
{
    return QStringLiteral("Ulvo Setup");
}
inline QString version()
{
    return QStringLiteral(ULVO_VERSION);
}

// Sets organisation, domain, application name and version on the running application object.
void apply();
} // namespace AppInfo
