#include "cloud/emailcheck.h"

#include "app/workspace.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QTimer>

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("EmailCheck", text);
}

constexpr qint64 MaxAnswerSize = 64 * 1024;

// Error texts of the network library name the address asked, which holds the access key.
QString withoutKey(QString text, const QString &key)
{
    if (key.isEmpty())
        return text;
    text.replace(key, QStringLiteral("***"));
    text.replace(QString::fromLatin1(QUrl::toPercentEncoding(key)), QStringLiteral("***"));
    return text;
}

bool flag(const QJsonObject &object, const char *name)
{
    return object.value(QLatin1String(name)).toBool(false);
}
} // namespace

namespace Utils::Email {

Service configuredService()
{
    const QSettings &settings = Utils::Workspace::appSettings();
    Service service;
    service.url = QUrl(settings.value(QStringLiteral("emailCheckUrl")).toString());
    service.key = settings.value(QStringLiteral("emailCheckKey")).toString();
    bool ok = false;
    const int timeout = settings.value(QStringLiteral("emailCheckTimeout")).toInt(&ok);
    if (ok && timeout > 0)
        service.timeoutMs = timeout;
    return service;
}

QUrl requestUrl(const Service &service, const QString &address)
{
    QUrl url = service.url;
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/api/check"));
    const QByteArray query = "access_key=" + QUrl::toPercentEncoding(service.key)
        + "&email=" + QUrl::toPercentEncoding(address) + "&smtp=1";
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

Result checkEmailAddress(const QString &address, QSettings &accountSettings, const Service &service)
{
    Result result;
    if (!accountSettings.value(QStringLiteral("chkEmail_b"), true).toBool())
        return result;
    const QString confirmedKey = QStringLiteral("apichk_") + address;
    if (address == accountSettings.value(QStringLiteral("apichk")).toString() || accountSettings.contains(confirmedKey))
        return result;
    if (!service.isConfigured()) {
        qInfo() << "checkEmailAddress: no e-mail check service is configured";
        return result;
    }

    QNetworkAccessManager manager;
    QNetworkRequest request(requestUrl(service, address));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = manager.get(request);
    result.requestSent = true;

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [reply](qint64 received, qint64) {
        if (received > MaxAnswerSize)
            reply->abort();
    });
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    timer.start(service.timeoutMs);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    timer.stop();

    QString error;
    if (timedOut) {
        error = tr("Failed to check email: ") + tr("no answer from the e-mail check service in time");
        qWarning().noquote() << "checkEmailAddress "
                             << "time-out";
    } else if (reply->error() != QNetworkReply::NoError) {
        const QString libraryText = withoutKey(reply->errorString(), service.key);
        qWarning().noquote() << "checkEmailAddress " << libraryText;
        error = tr("Failed to check email: ")
            + (libraryText.contains(QLatin1String("not found")) ? tr(" No internet connection?") : libraryText);
    } else {
        const QByteArray body = reply->read(MaxAnswerSize);
        if (body.contains("\"success\":false")) {
            qCritical().noquote() << "checkEmailAddress API error" << withoutKey(QString::fromUtf8(body), service.key);
            return result;
        }
        const QJsonDocument document = QJsonDocument::fromJson(body);
        if (!document.isObject()) {
            error = tr("email check response error. Internet error?");
            qCritical().noquote() << error;
        } else {
            const QJsonObject answer = document.object();
            qDebug() << "mailScore=" << answer.value(QStringLiteral("score")).toDouble();
            if (flag(answer, "smtp_check")) {
                accountSettings.setValue(confirmedKey, true);
                accountSettings.sync();
                return result;
            }
            if (!flag(answer, "format_valid"))
                error = tr("Invalid email format");
            else if (!flag(answer, "mx_found"))
                error = tr("Invalid email domain");
            if (!error.isEmpty())
                qWarning().noquote() << " Invalid email:" << error;
        }
    }

    if (!error.isEmpty())
        result.message = error + QLatin1Char('\n') + address;
    accountSettings.remove(confirmedKey);
    accountSettings.sync();
    result.valid = false;
    return result;
}

} // namespace Utils::Email
