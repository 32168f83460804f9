#pragma once

#include <QString>
#include <QUrl>

class QSettings;

// The check of an order e-mail address with an e-mail validation web service: is the format
// valid, does the domain take mail, does the mailbox answer. A confirmed address is remembered in
// the account settings ("apichk_" + address), so the service is asked once per address. The check
// is advisory: callers store the address whatever it says.
namespace Utils::Email {

// Where the service is: application settings "emailCheckUrl" (the service's address, the check
// is its path "/api/check"), "emailCheckKey" (its access key) and "emailCheckTimeout"
// (milliseconds, 10000). Without an address or a key no request is ever made.
struct Service
{
    QUrl url;
    QString key;
    int timeoutMs = 10000;
    bool isConfigured() const { return url.isValid() && !url.host().isEmpty() && !key.isEmpty(); }
};
Service configuredService();

// The request for an address: the key and the address are percent-encoded in the query.
QUrl requestUrl(const Service &service, const QString &address);

struct Result
{
    bool valid = true;
    // The text to show the user (already followed by a line with the address); empty when
    // nothing should be shown.
    QString message;
    bool requestSent = false;
};

// Checks an address. "chkEmail_b" false in the account settings, an address equal to "apichk"
// or one confirmed before, or no configured service: valid without a request. Otherwise the
// service is asked (waiting in a local event loop, never longer than the service's time-out).
// Network failures and unreadable answers are not valid and come with a message; a refusal by the
// service itself ("success": false) counts as valid; an address whose mailbox the service did not
// confirm is not valid, with a message only for a bad format or domain. The access key never
// reaches the log or the message.
Result checkEmailAddress(const QString &address, QSettings &accountSettings, const Service &service);

} // namespace Utils::Email
