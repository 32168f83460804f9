/*
 * Drives checkEmailAddress against a local HTTP server that plays the email check service,
 * checking whether a request was sent, the validity and message returned, and whether a confirmed
 * address is remembered in the account settings under "apichk_" plus the address. init() gives
 * each test function empty settings, a new server and a message handler that gathers every log
 * line. cleanup() then fails the test if any gathered line holds the access key, before the server
 * and settings are released.
 */
#include "app/inifiles.h"
#include "cloud/emailcheck.h"

#include "../update/localhttpserver.h"
#include "testmain.h"

#include <QSettings>
#include <QTemporaryDir>

using Utils::Email::checkEmailAddress;
using Utils::Email::Result;
using Utils::Email::Service;

namespace {
// A fixed key for the test service; the tests look for it in log lines, messages and the request
// path.
const QString key = "0123456789abcdef0123456789abcdef"_s;

QStringList &logLines()
{
    // Function-local static list, kept across test functions and emptied in init().
    static QStringList lines;
    return lines;
}

void collect(QtMsgType, const QMessageLogContext &, const QString &text)
{
    logLines() << text;
}
} // namespace

class TestEmailCheck : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<QSettings> m_account;
    LocalHttpServer *m_server = nullptr;

    // Points the service at the local server with an empty path, so the request path seen by the
    // server is the one checkEmailAddress builds; the time-out defaults to 3000 ms.
    Service service(int timeoutMs = 3000) const
    {
        Service s;
        s.url = m_server->url(QString());
        s.key = key;
        s.timeoutMs = timeoutMs;
        return s;
    }

private slots:
    void init()
    {
        m_account = std::make_unique<QSettings>(m_dir.filePath("account.ini"_s), IniFiles::format());
        // m_dir lives as long as the test object, so the settings file would keep what the
        // previous test function wrote.
        m_account->clear();
        m_server = new LocalHttpServer;
        QVERIFY(m_server->isListening());
        logLines().clear();
        // From here on every log line goes to logLines() instead of the console.
        qInstallMessageHandler(collect);
    }

    void cleanup()
    {
        // The default handler is restored before the lines are checked.
        qInstallMessageHandler(nullptr);
        // The access key never reaches the log.
        for (const QString &line : logLines())
            QVERIFY2(!line.contains(key), qPrintable(line));
        delete m_server;
        m_account.reset();
    }

    void answers_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("remembered");
        // Only a confirmed mailbox gives a valid address that is also remembered.
        QTest::newRow("confirmed") << QByteArray(R"({"success":true,"score":0.9,"format_valid":true,"mx_found":true,)"
                                                 R"("smtp_check":true})")
                                   << 200 << true << QString() << true;
        QTest::newRow("bad format, no domain")
            << QByteArray(R"({"score":0,"format_valid":false,"mx_found":false,"smtp_check":false})") << 200 << false
            << "Invalid email format\nsomeone+tag@example.com"_s << false;
        QTest::newRow("bad domain") << QByteArray(R"({"score":0,"format_valid":true,"mx_found":false})") << 200 << false
                                    << "Invalid email domain\nsomeone+tag@example.com"_s << false;
        // Format and domain fine, mailbox not confirmed: not valid, and nothing to say.
        QTest::newRow("mailbox silent") << QByteArray(R"({"format_valid":true,"mx_found":true,"smtp_check":false})")
                                        << 200 << false << QString() << false;
        // A service that refuses to answer does not block the address: valid, no message, nothing
        // remembered.
        QTest::newRow("service refuses") << QByteArray(R"({"success":false,"error":{"code":101}})") << 200 << true
                                         << QString() << false;
        // A body that is not JSON gives an error message, with the address after a newline.
        QTest::newRow("garbage") << QByteArray("<html>oops</html>") << 200 << false
                                 << "email check response error. Internet error?\nsomeone+tag@example.com"_s << false;
    }

    void answers()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(bool, valid);
        QFETCH(QString, message);
        QFETCH(bool, remembered);
        m_server->setReply(body, status);
        const QString address = "someone+tag@example.com"_s;
        const Result result = checkEmailAddress(address, *m_account, service());
        QVERIFY(result.requestSent);
        QCOMPARE(result.valid, valid);
        QCOMPARE(result.message, message);
        QCOMPARE(m_account->contains("apichk_"_s + address), remembered);
        // The address is percent-encoded in the query: "+" and "@" cannot change its meaning.
        QCOMPARE(m_server->requestCount(), 1);
        QCOMPARE(m_server->requestedPaths().first(),
            "/api/check?access_key="_s + key + "&email=someone%2Btag%40example.com&smtp=1"_s);
    }

    void confirmedAddressIsNotAskedAgain()
    {
        m_server->setReply(R"({"format_valid":true,"mx_found":true,"smtp_check":true})");
        // The first call asks the server and stores the confirmation; the second is answered from
        // the settings.
        QVERIFY(checkEmailAddress("a@example.com"_s, *m_account, service()).valid);
        const Result second = checkEmailAddress("a@example.com"_s, *m_account, service());
        QVERIFY(second.valid);
        QVERIFY(!second.requestSent);
        QCOMPARE(m_server->requestCount(), 1);
        // "apichk" names an address that counts as confirmed.
        m_account->setValue("apichk"_s, "b@example.com"_s);
        QVERIFY(!checkEmailAddress("b@example.com"_s, *m_account, service()).requestSent);
        QCOMPARE(m_server->requestCount(), 1);
    }

    void checkSwitchedOffOrNotConfigured()
    {
        // This reply would mark the address invalid, so a valid result proves it was never used.
        m_server->setReply(R"({"format_valid":false})");
        m_account->setValue("chkEmail_b"_s, false);
        Result result = checkEmailAddress("a@example.com"_s, *m_account, service());
        QVERIFY(result.valid);
        QVERIFY(!result.requestSent);

        m_account->remove("chkEmail_b"_s);
        Service none = service();
        // Without a key the check is treated as not configured, and the address passes.
        none.key.clear();
        result = checkEmailAddress("a@example.com"_s, *m_account, none);
        QVERIFY(result.valid);
        QVERIFY(!result.requestSent);
        // Neither call reached the server.
        QCOMPARE(m_server->requestCount(), 0);
    }

    void serviceDownOrSlow()
    {
        // Slow: the wait ends at the time-out, with a message.
        m_server->setSilent();
        m_account->setValue("apichk_a@example.com"_s, true);
        m_account->remove("apichk_a@example.com"_s);
        Result result = checkEmailAddress("a@example.com"_s, *m_account, service(300));
        QVERIFY(!result.valid);
        QVERIFY2(result.message.startsWith("Failed to check email: "_s), qPrintable(result.message));
        QVERIFY(result.message.endsWith("\na@example.com"_s));

        // Down: nothing listens there.
        Service down = service();
        // Nothing listens on port 1, so the connection itself fails.
        down.url = QUrl("http://127.0.0.1:1"_s);
        result = checkEmailAddress("a@example.com"_s, *m_account, down);
        QVERIFY(!result.valid);
        QVERIFY2(result.message.startsWith("Failed to check email: "_s), qPrintable(result.message));
        QVERIFY(!result.message.contains(key));

        // An error answer names the address asked in the library's text; the key is taken out.
        m_server->setReply("nothing here", 404);
        result = checkEmailAddress("a@example.com"_s, *m_account, service());
        QVERIFY(!result.valid);
        // The request path contains the key, so an error text that quotes the request must not
        // carry it into the message.
        QVERIFY2(!result.message.contains(key), qPrintable(result.message));
    }
};

ULVO_TEST_MAIN(TestEmailCheck)
#include "tst_emailcheck.moc"
