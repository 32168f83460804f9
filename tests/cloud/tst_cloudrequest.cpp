// Building and reading S3 requests without a server: the string to sign, the signed address,
// the headers of each verb, the listing reader, the keyed hash and the address removal.

#include "testmain.h"
#include "testworkspace.h"

#include "app/workspace.h"
#include "cloud/hmacsha.h"
#include "cloud/qamazonconnection.h"

#include <QNetworkRequest>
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

void TestCloudRequest::stringToSign_data()
{
    QTest::addColumn<CloudParameters>("parameters");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("service") << params({ { "verb", "GET" } }) << QByteArray("GET\n\n\n99\n/");
    QTest::newRow("bucket listing") << params({ { "verb", "GET" }, { "bucket", "b" }, { "prefix", "a/" },
        { "delimiter", "/" } }) << QByteArray("GET\n\n\n99\n/b/");
    QTest::newRow("key with folders") << params(
        { { "verb", "HEAD" }, { "bucket", "b" }, { "filename", "me@x.com/uids/7" } })
                                      << QByteArray("HEAD\n\n\n99\n/b/me@x.com/uids/7");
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
                                  << QByteArray("https://b.s3.amazonaws.com/me@x.com/a.zip");
    QTest::newRow("bucket only") << CloudEndpoint() << params({ { "verb", "GET" }, { "bucket", "b" } })
                                 << QByteArray("https://b.s3.amazonaws.com/");
    QTest::newRow("path style") << pathStyle
                                << params({ { "verb", "GET" }, { "bucket", "b" }, { "filename", "me@x.com/a.zip" } })
                                << QByteArray("http://127.0.0.1:9000/b/me@x.com/a.zip");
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

    // Values that could redirect requests somewhere unintended are ignored.
    settings.setValue(QStringLiteral("cloudScheme"), QStringLiteral("file"));
    settings.setValue(QStringLiteral("cloudHost"), QStringLiteral("evil.example/x?"));
    settings.setValue(QStringLiteral("cloudPort"), 70000);
    endpoint = CloudEndpoint::fromSettings(settings);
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
