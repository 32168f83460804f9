#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// The check for a newer release of the program: the publisher keeps a small text file whose
// first line names the latest version ("3.4.4"); the program compares it with its own version
// and, for a newer one, offers the publisher's download page. Both addresses are application
// settings, with defaults on the publisher's site.
namespace VersionCheck {

struct Version
{
    int majorVersion = 0;
    int minorVersion = 0;
    int patch = 0;
};

// This program's version (3.4.3).
Version currentVersion();

// The version named by a version file: its first line (lines end at line feeds) split at "."
// into at least three parts, each a decimal number; a part that is anything else (a sign,
// blanks, a carriage return) reads as 0. No version when there are fewer than three parts.
std::optional<Version> parse(const QByteArray &versionFile);

enum class Offer {
    None, // the same version, an older one, or none could be read
    Patch, // same major and minor version, a newer patch
    Release, // a newer major or minor version (mobile installations must be updated too)
};
Offer offerFor(const std::optional<Version> &published, const Version &current = currentVersion());

// Application settings "updateVersionFileUrl" and "updateDownloadPageUrl", with their defaults.
QUrl versionFileUrl();
QUrl downloadPageUrl();
// Only an https address with a host is ever opened as the download page.
bool isSafeDownloadPage(const QUrl &url);

} // namespace VersionCheck
