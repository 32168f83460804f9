// Building and reading S3 requests without a server: the string to sign, the signed address,
// the headers of each verb, the listing reader, the keyed hash and the address removal; both
// signature versions compared with an independent signer (botocore) and with the published
// example of a version 4 presigned address.

#include "testmain.h"
#include "testworkspace.h"

#include "app/workspace.h"
#include "cloud/hmacsha.h"
#include "cloud/qamazonconnection.h"
#include "cloud/signaturev4.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QProcess>
#include <QStandardPaths>
#include <QUrlQuery>

Q_DECLARE_METATYPE(CloudEndpoint)

namespace {
qint64 s_fixedMs = 0;
qint64 fixedClock()
{
    return s_fixedMs;
}

CloudParameters params(std::initializer_list<std::pair<const char *, const char *>> items)
{
    CloudParameters p;
    for (const auto &item : items)
        p.insert(QString::fromUtf8(item.first), QString::fromUtf8(item.second));
    return p;
}

// The name=value items of an encoded query, as they stand.
QMap<QByteArray, QByteArray> encodedItems(const QByteArray &query)
{
    QMap<QByteArray, QByteArray> items;
    for (const QByteArray &item : query.split('&')) {
        const int at = item.indexOf('=');
        items.insert(item.left(at), at < 0 ? QByteArray() : item.mid(at + 1));
    }
    return items;
}

// Runs the independent signer (tests/cloud/presign.py, botocore) on a job; one address per
// request.
QList<QByteArray> referenceAddresses(const QJsonObject &job, QString *error)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) {
        *error = QStringLiteral("python3 is missing");
        return {};
    }
    QProcess process;
    process.start(python, { QStringLiteral(ULVO_SOURCE_DIR "/tests/cloud/presign.py") });
    process.write(QJsonDocument(job).toJson());
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        *error = QStringLiteral("the reference signer failed (it needs botocore, Debian package python3-boto3): ")
            + QString::fromLocal8Bit(process.readAllStandardError());
        return {};
    }
    return process.readAllStandardOutput().trimmed().split('\n');
}

QStringList queryNames(const QUrl &url)
{
    QStringList names;
    const auto items = QUrlQuery(url).queryItems();
    for (const auto &item : items)
        names.append(item.first);
    return names;
}
} // namespace

class TestCloudRequest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { QAmazonConnection::setClock(nullptr); }

    void hmacRfc2202_data();
    void hmacRfc2202();
    void hmacSha256();
    void awsQueryStringExample();
    void signatureV4Example();
    void matchesIndependentSigner_data();
    void matchesIndependentSigner();
    void stringToSign_data();
    void stringToSign();
    void expiresIs200SecondsAhead();
    void signatureEscapes();
    void addresses_data();
    void addresses();
    void headersByVerb();
    void listingQuery();
    void endpointSettings();
    void readListing();
    void brokenListing_data();
    void brokenListing();
    void removeAddress_data();
    void removeAddress();
};

void TestCloudRequest::hmacRfc2202_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("digest");
    QTest::newRow("1") << QByteArray(20, '\x0b') << QByteArray("Hi There")
                       << QByteArray("b617318655057264e28bc0b6fb378c8ef146be00");
    QTest::newRow("2") << QByteArray("Jefe") << QByteArray("what do ya want for nothing?")
                       << QByteArray("effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
    QTest::newRow("3") << QByteArray(20, '\xaa') << QByteArray(50, '\xdd')
                       << QByteArray("125d7342b9ac11cd91a39af48aa17b4f63f175d3");
    QTest::newRow("4") << QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10111213141516171819")
                       << QByteArray(50, '\xcd') << QByteArray("4c9007f4026250c6bc8414f9bf50c86c2d7235da");
    QTest::newRow("5") << QByteArray(20, '\x0c') << QByteArray("Test With Truncation")
                       << QByteArray("4c1a03424b55e07fe7f27be1d58bb9324a9a5a04");
    QTest::newRow("6 long key") << QByteArray(80, '\xaa')
                                << QByteArray("Test Using Larger Than Block-Size Key - Hash Key First")
                                << QByteArray("aa4ae5e15272d00e95705637ce8a3b55ed402112");
    QTest::newRow("7 long key and data") << QByteArray(
        80, '\xaa') << QByteArray("Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data")
                                         << QByteArray("e8e99d0f45237d786d6bbaa7965c7808bbff1a91");
}

void TestCloudRequest::hmacRfc2202()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, digest);
    QCOMPARE(QByteArray::fromBase64(HmacSHA::hash(0, data, key).toLatin1()).toHex(), digest);
}

void TestCloudRequest::hmacSha256()
{
    // RFC 4231 test case 2: any algorithm other than 0 selects SHA-256.
    QCOMPARE(QByteArray::fromBase64(HmacSHA::hash(1, "what do ya want for nothing?", "Jefe").toLatin1()).toHex(),
        QByteArray("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"));
}

void TestCloudRequest::awsQueryStringExample()
{
    // The worked example of query-string authentication in the S3 REST documentation.
    s_fixedMs = (1141889120LL - 200) * 1000 + 999;
    QAmazonConnection::setClock(&fixedClock);
    QAmazonConnection connection(
        "44CF9590006BF252F707", "OtxrzxIsfpFjA7SwPzILwy8Bw21TLhquhboDYROV", CloudEndpoint(), 5000);
    const CloudParameters p = params({ { "verb", "GET" }, { "bucket", "quotes" }, { "filename", "nelson" } });
    QCOMPARE(QAmazonConnection::stringToSign(p, "1141889120"), QByteArray("GET\n\n\n1141889120\n/quotes/nelson"));

    const QNetworkRequest request = connection.createRequest(p);
    const QByteArray url = request.url().toEncoded();
    QCOMPARE(url,
        QByteArray("https://quotes.s3.amazonaws.com/nelson?AWSAccessKeyId=44CF9590006BF252F707"
                   "&Signature=vjbyPxybdZaNmGa%2ByT272YEAiv4%3D&Expires=1141889120"));
}

void TestCloudRequest::signatureV4Example()
{
    // The example of a presigned GET in the S3 documentation of signature version 4.
    SignatureV4::Request request;
    request.verb = "GET";
    request.host = "examplebucket.s3.amazonaws.com";
    request.path = "/test.txt";
    const SignatureV4 signer("AKIAIOSFODNN7EXAMPLE", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", "us-east-1");
    const SignatureV4::Pairs items
        = signer.authentication(request, QDateTime(QDate(2013, 5, 24), QTime(0, 0), Qt::UTC), 86400);
    QByteArray query;
    for (const auto &item : items)
        query += (query.isEmpty() ? "" : "&") + item.first + '=' + item.second;
    QCOMPARE(query,
        QByteArray(
            "X-Amz-Algorithm=AWS4-HMAC-SHA256&X-Amz-Credential=AKIAIOSFODNN7EXAMPLE%2F20130524%2Fus-east-1%2Fs3%2F"
            "aws4_request&X-Amz-Date=20130524T000000Z&X-Amz-Expires=86400&X-Amz-SignedHeaders=host&X-Amz-"
            "Signature=aeeed9bbccd4d02ee5c0109b86d86835f995330da4c265957d157751f604d404"));
    const QByteArray canonical = SignatureV4::canonicalRequest(request, items.mid(0, items.size() - 1));
    QCOMPARE(QCryptographicHash::hash(canonical, QCryptographicHash::Sha256).toHex(),
        QByteArray("3bfa292879f6447bbcda7001decf97f4a54dc650c8942174ae0a9121cf58ad04"));
}

void TestCloudRequest::matchesIndependentSigner_data()
{
    QTest::addColumn<CloudEndpoint>("endpoint");
    CloudEndpoint endpoint;
    QTest::newRow("v2 virtual host") << endpoint;
    endpoint.signature = CloudEndpoint::Signature::V4;
    QTest::newRow("v4 virtual host") << endpoint;
    endpoint.region = QStringLiteral("eu-west-2");
    endpoint.host = QStringLiteral("s3.eu-west-2.amazonaws.com");
    QTest::newRow("v4 other region") << endpoint;
    CloudEndpoint local;
    local.scheme = QStringLiteral("http");
    local.host = QStringLiteral("127.0.0.1");
    local.port = 9000;
    local.pathStyle = true;
    QTest::newRow("v2 path style") << local;
    local.signature = CloudEndpoint::Signature::V4;
    QTest::newRow("v4 path style") << local;
}

void TestCloudRequest::matchesIndependentSigner()
{
    QFETCH(CloudEndpoint, endpoint);
    const qint64 time = 1700000000;
    s_fixedMs = time * 1000 + 999;
    QAmazonConnection::setClock(&fixedClock);
    const QByteArray keyId = "AKIDULVOTEST0000";
    const QByteArray secret = "ulvo/Secret+Key=0123456789abcdef";
    QAmazonConnection connection(keyId, secret, endpoint, 5000);

    // Keys with blanks, "+", "%", "?", "#", sub-delimiters and letters outside ASCII.
    const QStringList keys { QStringLiteral("retailer@example.com/V3UlvoData.zip"), QStringLiteral("a b/c+d%e?f#g"),
        QStringLiteral("caf\u00e9/Stra\u00dfe \u00fc.csv"), QStringLiteral("!'()*,;=:$&~_.-"),
        QStringLiteral("\u00e9mile+shop@ex\u00e4mple.com/uids/7") };
    const QString bucket = QStringLiteral("ulvo-test");
    QJsonArray requests;
    QList<CloudParameters> ours;
    const auto add = [&](const char *operation, const QJsonObject &extra, const CloudParameters &parameters) {
        QJsonObject params = extra;
        params.insert(QStringLiteral("Bucket"), bucket);
        requests.append(QJsonObject {
            { QStringLiteral("operation"), QString::fromLatin1(operation) }, { QStringLiteral("params"), params } });
        CloudParameters p = parameters;
        p.insert(QStringLiteral("bucket"), bucket);
        ours.append(p);
    };
    for (const QString &key : keys) {
        const QJsonObject k { { QStringLiteral("Key"), key } };
        add("get_object", k,
            { { QStringLiteral("verb"), QStringLiteral("GET") }, { QStringLiteral("filename"), key } });
        add("head_object", k,
            { { QStringLiteral("verb"), QStringLiteral("HEAD") }, { QStringLiteral("filename"), key } });
        add("delete_object", k,
            { { QStringLiteral("verb"), QStringLiteral("DELETE") }, { QStringLiteral("filename"), key } });
        add("put_object", k,
            { { QStringLiteral("verb"), QStringLiteral("PUT") }, { QStringLiteral("filename"), key } });
    }
    add("put_object",
        { { QStringLiteral("Key"), keys.at(2) }, { QStringLiteral("ACL"), QStringLiteral("public-read") },
            { QStringLiteral("ContentType"), QStringLiteral("image/png") },
            { QStringLiteral("Tagging"), QStringLiteral("kind=logo&v=2") } },
        { { QStringLiteral("verb"), QStringLiteral("PUT") }, { QStringLiteral("filename"), keys.at(2) },
            { QStringLiteral("x-amz-acl"), QStringLiteral("public-read") },
            { QStringLiteral("Content-Type"), QStringLiteral("image/png") },
            { QStringLiteral("x-amz-tagging"), QStringLiteral("kind=logo&v=2") } });
    // (A bucket's own address differs in the path style, where the reference leaves out the
    // closing "/".)
    if (!endpoint.pathStyle)
        add("list_objects_v2",
            { { QStringLiteral("Prefix"), keys.at(4).left(keys.at(4).lastIndexOf(QLatin1Char('/')) + 1) },
                { QStringLiteral("Delimiter"), QStringLiteral("/") },
                { QStringLiteral("ContinuationToken"), QStringLiteral("1a+b/c==") } },
            { { QStringLiteral("verb"), QStringLiteral("GET") },
                { QStringLiteral("prefix"), keys.at(4).left(keys.at(4).lastIndexOf(QLatin1Char('/')) + 1) },
                { QStringLiteral("delimiter"), QStringLiteral("/") },
                { QStringLiteral("continuation-token"), QStringLiteral("1a+b/c==") } });

    const bool v4 = endpoint.signature == CloudEndpoint::Signature::V4;
    QString endpointUrl = endpoint.scheme + QStringLiteral("://") + endpoint.host;
    if (endpoint.port > 0)
        endpointUrl += QLatin1Char(':') + QString::number(endpoint.port);
    const QJsonObject job { { QStringLiteral("time"), time }, { QStringLiteral("expires"), 200 },
        { QStringLiteral("accessKeyId"), QString::fromLatin1(keyId) },
        { QStringLiteral("secretKey"), QString::fromLatin1(secret) }, { QStringLiteral("endpoint"), endpointUrl },
        { QStringLiteral("region"), endpoint.region },
        { QStringLiteral("signature"), v4 ? QStringLiteral("s3v4") : QStringLiteral("s3") },
        { QStringLiteral("addressing"), endpoint.pathStyle ? QStringLiteral("path") : QStringLiteral("virtual") },
        { QStringLiteral("requests"), requests } };
    QString error;
    const QList<QByteArray> reference = referenceAddresses(job, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(reference.size(), ours.size());

    for (int i = 0; i < ours.size(); ++i) {
        const QNetworkRequest request = connection.createRequest(ours.at(i));
        const QByteArray mine = request.url().toEncoded();
        const QByteArray &theirs = reference.at(i);
        const QByteArray context = mine + "\n" + theirs;
        // The same address, byte for byte, up to the query.
        QCOMPARE(mine.left(mine.indexOf('?')), theirs.left(theirs.indexOf('?')));
        QMap<QByteArray, QByteArray> theirItems = encodedItems(theirs.mid(theirs.indexOf('?') + 1));
        const QMap<QByteArray, QByteArray> myItems = encodedItems(mine.mid(mine.indexOf('?') + 1));
        // Headers that the reference moves into the query travel as headers here.
        for (const QByteArray &name : theirItems.keys()) {
            if (name.startsWith("x-amz-") || name == "content-type") {
                QVERIFY2(request.rawHeader(name) == QByteArray::fromPercentEncoding(theirItems.take(name)),
                    context.constData());
            }
        }
        QVERIFY2(myItems == theirItems, context.constData());
    }
}

void TestCloudRequest::stringToSign_data()
{
    QTest::addColumn<CloudParameters>("parameters");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("service") << params({ { "verb", "GET" } }) << QByteArray("GET\n\n\n99\n/");
    QTest::newRow("bucket listing") << params({ { "verb", "GET" }, { "bucket", "b" }, { "prefix", "a/" },
        { "delimiter", "/" } }) << QByteArray("GET\n\n\n99\n/b/");
    QTest::newRow("key with folders") << params(
        { { "verb", "HEAD" }, { "bucket", "b" }, { "filename", "me@x.com/uids/7" } })
                                      << QByteArray("HEAD\n\n\n99\n/b/me%40x.com/uids/7");
    // The resource is the path exactly as it is sent.
    QTest::newRow("key encoded as sent") << params(
        { { "verb", "GET" }, { "bucket", "b" }, { "filename", "a b+c%\xc3\xa9?#~/d" } })
                                         << QByteArray("GET\n\n\n99\n/b/a%20b%2Bc%25%C3%A9%3F%23~/d");
    QTest::newRow("public read") << params(
        { { "verb", "PUT" }, { "bucket", "b" }, { "filename", "k" }, { "x-amz-acl", "public-read" } })
                                 << QByteArray("PUT\n\n\n99\nx-amz-acl:public-read\n/b/k");
    QTest::newRow("headers sorted, content type")
        << params({ { "verb", "PUT" }, { "bucket", "b" }, { "filename", "logo0.png" }, { "x-amz-tagging", "a=1" },
               { "Content-Type", "image/png" }, { "x-amz-acl", "public-read" }, { "X-Amz-Other", "not signed" } })
        << QByteArray("PUT\n\nimage/png\n99\nx-amz-acl:public-read\nx-amz-tagging:a=1\n/b/logo0.png");
    QTest::newRow("delete") << params({ { "verb", "DELETE" }, { "bucket", "b" }, { "filename", "k" } })
                            << QByteArray("DELETE\n\n\n99\n/b/k");
}

void TestCloudRequest::stringToSign()
{
    QFETCH(CloudParameters, parameters);
    QFETCH(QByteArray, expected);
    QCOMPARE(QAmazonConnection::stringToSign(parameters, "99"), expected);
}

void TestCloudRequest::expiresIs200SecondsAhead()
{
    s_fixedMs = 1700000000999;
    QAmazonConnection::setClock(&fixedClock);
    QAmazonConnection connection("id", "secret", CloudEndpoint(), 5000);
    const QNetworkRequest request = connection.createRequest(params({ { "verb", "GET" }, { "bucket", "b" } }));
    QCOMPARE(QUrlQuery(request.url()).queryItemValue(QStringLiteral("Expires")), QStringLiteral("1700000200"));
}

void TestCloudRequest::signatureEscapes()
{
    // Find an expiry whose signature has both "+" and "/": both must reach the server escaped.
    QAmazonConnection connection("id", "secret", CloudEndpoint(), 5000);
    const CloudParameters p = params({ { "verb", "GET" }, { "bucket", "b" }, { "filename", "k" } });
    qint64 expires = 1700000000;
    QString signature;
    for (; expires < 1700010000; ++expires) {
        signature = HmacSHA::hash(0, QAmazonConnection::stringToSign(p, QByteArray::number(expires)), "secret");
        if (signature.contains(QLatin1Char('+')) && signature.contains(QLatin1Char('/')))
            break;
    }
    QVERIFY(signature.contains(QLatin1Char('+')) && signature.contains(QLatin1Char('/')));
    s_fixedMs = (expires - 200) * 1000;
    QAmazonConnection::setClock(&fixedClock);
    const QByteArray url = connection.createRequest(p).url().toEncoded();
    QByteArray escaped = signature.toLatin1();
    escaped.replace('+', "%2B").replace('/', "%2F").replace('=', "%3D");
    QVERIFY2(url.contains("Signature=" + escaped + '&'), url.constData());
}

void TestCloudRequest::addresses_data()
{
    QTest::addColumn<CloudEndpoint>("endpoint");
    QTest::addColumn<CloudParameters>("parameters");
    QTest::addColumn<QByteArray>("address");
    CloudEndpoint pathStyle;
    pathStyle.scheme = QStringLiteral("http");
    pathStyle.host = QStringLiteral("127.0.0.1");
    pathStyle.port = 9000;
    pathStyle.pathStyle = true;
    QTest::newRow("service") << CloudEndpoint() << params({ { "verb", "GET" } })
                             << QByteArray("https://s3.amazonaws.com/");
    QTest::newRow("virtual host") << CloudEndpoint()
                                  << params({ { "verb", "GET" }, { "bucket", "b" }, { "filename", "me@x.com/a.zip" } })
                                  << QByteArray("https://b.s3.amazonaws.com/me%40x.com/a.zip");
    QTest::newRow("bucket only") << CloudEndpoint() << params({ { "verb", "GET" }, { "bucket", "b" } })
                                 << QByteArray("https://b.s3.amazonaws.com/");
    QTest::newRow("path style") << pathStyle
                                << params({ { "verb", "GET" }, { "bucket", "b" }, { "filename", "me@x.com/a.zip" } })
                                << QByteArray("http://127.0.0.1:9000/b/me%40x.com/a.zip");
    QTest::newRow("path style bucket") << pathStyle << params({ { "verb", "GET" }, { "bucket", "b" } })
                                       << QByteArray("http://127.0.0.1:9000/b/");
    QTest::newRow("key is literal") << CloudEndpoint()
                                    << params({ { "verb", "GET" }, { "bucket", "b" }, { "filename", "a?b#c%41" } })
                                    << QByteArray("https://b.s3.amazonaws.com/a%3Fb%23c%2541");
}

void TestCloudRequest::addresses()
{
    QFETCH(CloudEndpoint, endpoint);
    QFETCH(CloudParameters, parameters);
    QFETCH(QByteArray, address);
    QAmazonConnection connection("id", "secret", endpoint, 5000);
    QUrl url = connection.createRequest(parameters).url();
    QCOMPARE(queryNames(url).first(), QStringLiteral("AWSAccessKeyId"));
    url.setQuery(QString());
    QCOMPARE(url.toEncoded(), address);
}

void TestCloudRequest::headersByVerb()
{
    QAmazonConnection connection("id", "secret", CloudEndpoint(), 5000);
    const CloudParameters put = params({ { "verb", "PUT" }, { "bucket", "b" }, { "filename", "k" },
        { "x-amz-acl", "public-read" }, { "x-amz-tagging", "t=1" }, { "Content-Type", "image/png" } });
    const QNetworkRequest putRequest = connection.createRequest(put);
    QCOMPARE(putRequest.rawHeaderList(), (QList<QByteArray> { "x-amz-acl", "x-amz-tagging", "Content-Type" }));
    QCOMPARE(putRequest.rawHeader("x-amz-acl"), QByteArray("public-read"));
    QCOMPARE(putRequest.rawHeader("Content-Type"), QByteArray("image/png"));
    QCOMPARE(queryNames(putRequest.url()),
        (QStringList { QStringLiteral("AWSAccessKeyId"), QStringLiteral("Signature"), QStringLiteral("Expires") }));

    CloudParameters get = put;
    get.insert(QStringLiteral("verb"), QStringLiteral("GET"));
    get.insert(QStringLiteral("If-None-Match"), QStringLiteral("\"etag\""));
    get.insert(QStringLiteral("ifModifiedSince"), QStringLiteral("Wed, 21 Oct 2015 07:28:00 GMT"));
    const QNetworkRequest getRequest = connection.createRequest(get);
    QCOMPARE(getRequest.rawHeaderList(), (QList<QByteArray> { "If-None-Match", "If-Modified-Since" }));
    QCOMPARE(getRequest.rawHeader("If-Modified-Since"), QByteArray("Wed, 21 Oct 2015 07:28:00 GMT"));

    for (const char *verb : { "HEAD", "DELETE" }) {
        get.insert(QStringLiteral("verb"), QString::fromLatin1(verb));
        QVERIFY(connection.createRequest(get).rawHeaderList().isEmpty());
    }
}

void TestCloudRequest::listingQuery()
{
    QAmazonConnection connection("id", "secret", CloudEndpoint(), 5000);
    CloudParameters p = params({ { "verb", "GET" }, { "bucket", "b" }, { "prefix", "john+shop@x.com/uids/" },
        { "continuation-token", "1a+b/c==" } });
    const QUrl url = connection.createRequest(p).url();
    QCOMPARE(queryNames(url),
        (QStringList { QStringLiteral("AWSAccessKeyId"), QStringLiteral("Signature"), QStringLiteral("list-type"),
            QStringLiteral("prefix"), QStringLiteral("delimiter"), QStringLiteral("continuation-token"),
            QStringLiteral("Expires") }));
    const QByteArray encoded = url.toEncoded();
    QVERIFY2(encoded.contains("&list-type=2&"), encoded.constData());
    QVERIFY2(encoded.contains("&prefix=john%2Bshop%40x.com%2Fuids%2F&delimiter=&"), encoded.constData());
    QVERIFY2(encoded.contains("&continuation-token=1a%2Bb%2Fc%3D%3D&"), encoded.constData());
    // Listing parameters are not signed.
    QCOMPARE(QAmazonConnection::stringToSign(p, "1"), QByteArray("GET\n\n\n1\n/b/"));
}

void TestCloudRequest::endpointSettings()
{
    TestWorkspace workspace;
    QVERIFY(workspace.isValid());
    QSettings &settings = Utils::Workspace::appSettings();
    CloudEndpoint endpoint = CloudEndpoint::fromSettings(settings);
    QCOMPARE(endpoint.scheme, QStringLiteral("https"));
    QCOMPARE(endpoint.host, QStringLiteral("s3.amazonaws.com"));
    QCOMPARE(endpoint.port, -1);
    QVERIFY(!endpoint.pathStyle);

    settings.setValue(QStringLiteral("cloudScheme"), QStringLiteral("HTTP"));
    settings.setValue(QStringLiteral("cloudHost"), QStringLiteral("minio.shop.lan"));
    settings.setValue(QStringLiteral("cloudPort"), 9000);
    settings.setValue(QStringLiteral("cloudPathStyle"), true);
    endpoint = CloudEndpoint::fromSettings(settings);
    QCOMPARE(endpoint.scheme, QStringLiteral("http"));
    QCOMPARE(endpoint.host, QStringLiteral("minio.shop.lan"));
    QCOMPARE(endpoint.port, 9000);
    QVERIFY(endpoint.pathStyle);

    QCOMPARE(endpoint.signature, CloudEndpoint::Signature::V2);
    QCOMPARE(endpoint.region, QStringLiteral("us-east-1"));
    settings.setValue(QStringLiteral("cloudSignature"), QStringLiteral("V4"));
    settings.setValue(QStringLiteral("cloudRegion"), QStringLiteral("eu-central-1"));
    endpoint = CloudEndpoint::fromSettings(settings);
    QCOMPARE(endpoint.signature, CloudEndpoint::Signature::V4);
    QCOMPARE(endpoint.region, QStringLiteral("eu-central-1"));

    // Values that could redirect requests somewhere unintended are ignored.
    settings.setValue(QStringLiteral("cloudScheme"), QStringLiteral("file"));
    settings.setValue(QStringLiteral("cloudHost"), QStringLiteral("evil.example/x?"));
    settings.setValue(QStringLiteral("cloudPort"), 70000);
    settings.setValue(QStringLiteral("cloudSignature"), QStringLiteral("v3"));
    settings.setValue(QStringLiteral("cloudRegion"), QStringLiteral("eu/../x"));
    endpoint = CloudEndpoint::fromSettings(settings);
    QCOMPARE(endpoint.signature, CloudEndpoint::Signature::V2);
    QCOMPARE(endpoint.region, QStringLiteral("us-east-1"));
    QCOMPARE(endpoint.scheme, QStringLiteral("https"));
    QCOMPARE(endpoint.host, QStringLiteral("s3.amazonaws.com"));
    QCOMPARE(endpoint.port, -1);
}

void TestCloudRequest::readListing()
{
    const QByteArray firstPage
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ListBucketResult "
          "xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\">"
          "<Name>b</Name><Prefix>a/</Prefix><NextContinuationToken>tok+1/=</NextContinuationToken><KeyCount>2</"
          "KeyCount>"
          "<MaxKeys>2</MaxKeys><Delimiter>/</Delimiter><IsTruncated>true</IsTruncated>"
          "<Contents><Key>a/1.zip</Key><Size>3</Size></Contents><Contents><Key>a/2 &amp; 3.zip</Key></Contents>"
          "<CommonPrefixes><Prefix>a/deeper/</Prefix></CommonPrefixes>"
          "<NextContinuationToken>late</NextContinuationToken></ListBucketResult>";
    QStringList keys { QStringLiteral("earlier") };
    QString token;
    QVERIFY(QAmazonConnection::readListing(firstPage, &keys, &token));
    QCOMPARE(
        keys, (QStringList { QStringLiteral("earlier"), QStringLiteral("a/1.zip"), QStringLiteral("a/2 & 3.zip") }));
    QCOMPARE(token, QStringLiteral("tok+1/="));

    const QByteArray lastPage = "<ListBucketResult><IsTruncated>false</IsTruncated><Contents><Key>a/3</Key></Contents>"
                                "</ListBucketResult>";
    keys.clear();
    QVERIFY(!QAmazonConnection::readListing(lastPage, &keys, &token));
    QCOMPARE(keys, QStringList { QStringLiteral("a/3") });

    // A body that is not a listing (or an empty one) is an empty last page.
    keys.clear();
    QVERIFY(
        !QAmazonConnection::readListing("<ListBucketResult><KeyCount>0</KeyCount></ListBucketResult>", &keys, &token));
    QVERIFY(!QAmazonConnection::readListing("<Error><Code>NoSuchBucket</Code></Error>", &keys, &token));
    QVERIFY(keys.isEmpty());
}

void TestCloudRequest::brokenListing_data()
{
    QTest::addColumn<QByteArray>("body");
    const QByteArray page = "<ListBucketResult><NextContinuationToken>t</NextContinuationToken>"
                            "<Contents><Key>a/1</Key></Contents><Contents><Key>a/2</Key></Contents>"
                            "</ListBucketResult>";
    QTest::newRow("cut short") << page.left(page.indexOf("<Contents><Key>a/2"));
    QTest::newRow("cut short in a key") << page.left(page.indexOf("a/2") + 1);
    QTest::newRow("garbled") << QByteArray(page).replace("</Key></Contents><Contents>", "</Key><Contents>");
    QTest::newRow("not XML") << QByteArray("Contents: a/1, a/2");
}

void TestCloudRequest::brokenListing()
{
    // A listing that does not parse is never taken for a shorter one.
    QFETCH(QByteArray, body);
    QStringList keys { QStringLiteral("earlier") };
    QString token = QStringLiteral("before");
    QString error;
    QVERIFY(!QAmazonConnection::readListing(body, &keys, &token, &error));
    QVERIFY2(error.startsWith(QLatin1String("The list of cloud files could not be read: ")), qPrintable(error));
    QCOMPARE(keys, QStringList { QStringLiteral("earlier") });
    QCOMPARE(token, QStringLiteral("before"));
}

void TestCloudRequest::removeAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("refused transfer") << QStringLiteral(
        "Error transferring https://b.s3.amazonaws.com/k?AWSAccessKeyId=ID&Signature=ab%2Bc%3D&Expires=1 "
        "- server replied: Forbidden") << QStringLiteral("Error transferring  - server replied: Forbidden");
    QTest::newRow("no address") << QStringLiteral("Connection refused") << QStringLiteral("Connection refused");
    QTest::newRow("address at the end") << QStringLiteral("Cannot reach http://127.0.0.1:9/b/k?Signature=abc")
                                        << QStringLiteral("Cannot reach");
    QTest::newRow("address only") << QStringLiteral("https://b/k?Signature=abc") << QString();
    QTest::newRow("two addresses") << QStringLiteral(
        "Redirect from http://a/?Signature=1 to https://b/?Signature=2 refused")
                                   << QStringLiteral("Redirect from  to  refused");
}

void TestCloudRequest::removeAddress()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(QAmazonConnection::removeAddress(text), expected);
}

ULVO_TEST_MAIN(TestCloudRequest)
#include "tst_cloudrequest.moc"
