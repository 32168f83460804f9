// The users' cloud records: their format, and the synchronisation of a users list with them
// against a local S3 server.

#include "testmain.h"
#include "testworkspace.h"

#include "cloudfixture.h"

#include "cloud/accountusers.h"

#include <QRegularExpression>

#include <memory>

using namespace AccountUsers;

namespace {
// A registration time as the mobile app writes it.
const QString Registered = QStringLiteral("1765600000000");

// Writes a record the way the mobile app does when a device registers.
bool writeRecord(const QString &id, const QByteArray &plain)
{
    QString error;
    return Utils::Cloud::uploadEncrypted(plain, recordName(id), &error);
}

QByteArray readRecord(const QString &id)
{
    const Download download = downloadRecord(id);
    return download.outcome == Download::Found ? download.record
                                               : QByteArray("<" + QByteArray::number(download.outcome) + ">");
}

bool exists(const QString &name)
{
    QString error;
    QDateTime modified;
    return Utils::Cloud::cloudFileModified(name, &error, &modified);
}

bool put(const QString &name)
{
    QString error;
    return Utils::Cloud::uploadData("data", name, &error);
}
} // namespace

class TestAccountUsers : public QObject
{
    Q_OBJECT

public:
    TestAccountUsers()
        : m_server(CloudFixture::bucket(), CloudFixture::accessKeyId(), CloudFixture::secretKey())
    { }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void parseRecords_data();
    void parseRecords();
    void registrationShown();
    void duplicates_data();
    void duplicates();
    void userNames_data();
    void userNames();

    void usersLifeCycle();
    void missingRecordWrittenUnregistered();
    void unreadableRecordLeftAlone();
    void emptyListFilledFromCloud();
    void duplicateWritesNothing();
    void storeStopped();
    void cancelled();
    void nameThatWouldSplitTheRecord();

private:
    S3rverProcess m_server;
    std::unique_ptr<TestWorkspace> m_workspace;
};

void TestAccountUsers::initTestCase()
{
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
}

void TestAccountUsers::init()
{
    // Each test has an account of its own, so the users of one never meet another's.
    static int count = 0;
    TestWorkspace::Options options;
    options.account = QStringLiteral("retailer%1@example.com").arg(++count);
    m_workspace = std::make_unique<TestWorkspace>(options);
    QVERIFY(m_workspace->isValid());
    CloudFixture::configureCloud(m_server.port());
}

void TestAccountUsers::cleanup()
{
    m_workspace.reset();
}

void TestAccountUsers::parseRecords_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("registration");

    QTest::newRow("registered") << QByteArray("2:Ann Lee:1765600000000") << true << "2"_s
                                << "Ann Lee"_s << Registered;
    QTest::newRow("empty registration") << QByteArray("0:Ann:") << true << "0"_s
                                        << "Ann"_s << QString();
    QTest::newRow("two fields: unregistered") << QByteArray("1:Bob") << true << "1"_s
                                              << "Bob"_s << QString();
    QTest::newRow("one field: ignored") << QByteArray("1") << false << QString() << QString() << QString();
    QTest::newRow("empty: ignored") << QByteArray() << false << QString() << QString() << QString();
}

void TestAccountUsers::parseRecords()
{
    QFETCH(QByteArray, plain);
    QFETCH(bool, valid);
    Record record;
    QCOMPARE(parseRecord(plain, &record), valid);
    if (!valid)
        return;
    QTEST(record.index, "index");
    QTEST(record.name, "name");
    QTEST(record.registration, "registration");
    // What the program writes reads back the same.
    QCOMPARE(formatRecord(record.index.toInt(), record.name, record.registration).split(':').size(), 3);
}

void TestAccountUsers::registrationShown()
{
    QCOMPARE(registrationText(QString()), "Unregistered"_s);
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(Registered.toLongLong()).toLocalTime();
    QCOMPARE(registrationText(Registered), moment.toString("dd MMM yyyy h:m"_s));
    // Minutes and hours without leading zeros, as the format says.
    QVERIFY(registrationText(Registered)
                .contains(QStringLiteral("%1:%2").arg(moment.time().hour()).arg(moment.time().minute())));
    QCOMPARE(registrationText("soon"_s), "soon"_s);
}

void TestAccountUsers::duplicates_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("duplicate");
    QTest::newRow("none") << QStringList { "ab"_s, "abc"_s } << QString();
    QTest::newRow("other case") << QStringList { "AB"_s, "x"_s, "ab"_s } << "ab"_s;
    QTest::newRow("same") << QStringList { "x"_s, "x"_s } << "x"_s;
}

void TestAccountUsers::duplicates()
{
    QFETCH(QStringList, ids);
    QFETCH(QString, duplicate);
    QCOMPARE(duplicateId(ids), duplicate);
    QCOMPARE(containsId(ids, "AbC"_s), ids.contains("abc"_s));
}

void TestAccountUsers::userNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << "Ann Lee"_s << true;
    QTest::newRow("signs") << "Jo-Ann Smith_2 & Co., Ltd."_s << true;
    QTest::newRow("letters of other alphabets") << "Zoë Ørsted"_s << true;
    QTest::newRow("accent written as a combining mark") << "Zoe\u0308"_s << true;
    QTest::newRow("50 characters") << QString(50, QLatin1Char('x')) << true;
    QTest::newRow("51 characters") << QString(51, QLatin1Char('x')) << false;
    QTest::newRow("field separator") << "Ann:1700000000000"_s << false;
    QTest::newRow("other signs") << "Ann/Bob"_s << false;
    QTest::newRow("empty") << QString() << false;
}

// One rule for a user's name wherever it is typed (the new-user dialog and the users table).
void TestAccountUsers::userNames()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(isValidUserName(name), valid);
    // The rule as an editor takes it: what it accepts whole is exactly what is valid.
    const QRegularExpressionMatch match = userNamePattern().match(name);
    QCOMPARE(match.hasMatch() && !name.isEmpty(), valid);
}

// Two users whose IDs begin alike, both registered by their devices, renamed, reordered, and
// one removed: the other keeps every object and its registration.
void TestAccountUsers::usersLifeCycle()
{
    QList<User> users { { "ab"_s, "Ann"_s, QString() }, { "abc"_s, "Bob"_s, QString() } };
    QCOMPARE(synchronise(&users).status, SyncResult::Completed);
    QCOMPARE(readRecord("ab"_s), QByteArray("0:Ann:"));
    QCOMPARE(readRecord("abc"_s), QByteArray("1:Bob:"));

    QVERIFY(writeRecord("ab"_s, "0:Ann:" + Registered.toLatin1()));
    QVERIFY(writeRecord("abc"_s, "1:Bob:1765700000000"));
    for (const QString &name : { "db/ab.db3"_s, "xfer/ab/1.xml"_s, "xfer/ab/2.xml"_s, "db/abc.db3"_s,
             "xfer/abc/1.xml"_s, "xfer/ab/old/3.xml"_s })
        QVERIFY(put(name));

    SyncResult result = synchronise(&users);
    QCOMPARE(result.status, SyncResult::Completed);
    QCOMPARE(users.at(0).registration, Registered);
    QCOMPARE(users.at(1).registration, "1765700000000"_s);

    // Renamed and reordered: both records follow, the devices' registrations kept.
    users[0].name = "Anne"_s;
    users.swapItemsAt(0, 1);
    QCOMPARE(synchronise(&users).status, SyncResult::Completed);
    QCOMPARE(readRecord("abc"_s), QByteArray("0:Bob:1765700000000"));
    QCOMPARE(readRecord("ab"_s), "1:Anne:" + Registered.toLatin1());

    QString error;
    QVERIFY2(removeUser("ab"_s, &error), qPrintable(error));
    QCOMPARE(downloadRecord("ab"_s).outcome, Download::Missing);
    QVERIFY(!exists("db/ab.db3"_s));
    QVERIFY(!exists("xfer/ab/1.xml"_s));
    QVERIFY(!exists("xfer/ab/2.xml"_s));
    // Only the transfers directly inside the folder are the user's.
    QVERIFY(exists("xfer/ab/old/3.xml"_s));
    QCOMPARE(readRecord("abc"_s), QByteArray("0:Bob:1765700000000"));
    QVERIFY(exists("db/abc.db3"_s));
    QVERIFY(exists("xfer/abc/1.xml"_s));

    users.removeAt(1);
    QCOMPARE(synchronise(&users).status, SyncResult::Completed);
    QCOMPARE(users.at(0).registration, "1765700000000"_s);
    QCOMPARE(readRecord("abc"_s), QByteArray("0:Bob:1765700000000"));
}

void TestAccountUsers::missingRecordWrittenUnregistered()
{
    QList<User> users { { "kl"_s, "Kim"_s, Registered }, { "mo"_s, QString(), QString() } };
    QCOMPARE(synchronise(&users).status, SyncResult::Completed);
    QCOMPARE(readRecord("kl"_s), QByteArray("0:Kim:"));
    QCOMPARE(users.at(0).registration, QString());
    // A row without a name is not written.
    QCOMPARE(downloadRecord("mo"_s).outcome, Download::Missing);
}

void TestAccountUsers::unreadableRecordLeftAlone()
{
    QString error;
    QVERIFY(Utils::Cloud::uploadData("bm90IGEgcmVjb3Jk", recordName("zz"_s), &error));
    QList<User> users { { "zz"_s, "Zoe"_s, QString() }, { "yy"_s, "Yan"_s, QString() } };
    const SyncResult result = synchronise(&users);
    QCOMPARE(result.status, SyncResult::Completed);
    QCOMPARE(result.warning.count("\"zz\""_s), 1);
    QCOMPARE(downloadRecord("zz"_s).outcome, Download::Unreadable);
    QByteArray raw;
    QCOMPARE(Utils::Cloud::readCloudFile(recordName("zz"_s), &raw, &error), 0);
    QCOMPARE(raw, QByteArray("bm90IGEgcmVjb3Jk"));
    // The others are synchronised all the same.
    QCOMPARE(readRecord("yy"_s), QByteArray("1:Yan:"));
}

void TestAccountUsers::emptyListFilledFromCloud()
{
    QVERIFY(writeRecord("b2"_s, "0:Second:" + Registered.toLatin1()));
    QVERIFY(writeRecord("a1"_s, "1:First"));
    QVERIFY(writeRecord("c3"_s, "7"));
    QVERIFY(put("uids/broken"_s));

    QList<User> users;
    const SyncResult result = synchronise(&users);
    QCOMPARE(result.status, SyncResult::Completed);
    QVERIFY(result.readFromCloud);
    QVERIFY(result.warning.contains("\"broken\""_s));
    // In the order of the IDs; a record of one field is ignored.
    QCOMPARE(users.size(), 2);
    QCOMPARE(users.at(0).id, "a1"_s);
    QCOMPARE(users.at(0).name, "First"_s);
    QCOMPARE(users.at(0).registration, QString());
    QCOMPARE(users.at(1).id, "b2"_s);
    QCOMPARE(users.at(1).registration, Registered);
}

void TestAccountUsers::duplicateWritesNothing()
{
    QList<User> users { { "ab"_s, "Ann"_s, QString() }, { "AB"_s, "Al"_s, QString() } };
    const SyncResult result = synchronise(&users);
    QCOMPARE(result.status, SyncResult::DuplicateId);
    QCOMPARE(result.duplicateId, "AB"_s);
    QString error;
    QVERIFY(Utils::Cloud::cloudFileList("uids"_s, &error).isEmpty());
}

void TestAccountUsers::storeStopped()
{
    CloudFixture::configureCloud(CloudFixture::closedPort());
    QList<User> users { { "ab"_s, "Ann"_s, QString() } };
    SyncResult result = synchronise(&users);
    QCOMPARE(result.status, SyncResult::Failed);
    QVERIFY(!result.error.isEmpty());

    users.clear();
    result = synchronise(&users);
    QCOMPARE(result.status, SyncResult::Failed);

    QString error;
    QVERIFY(!uploadRecord("ab"_s, 0, "Ann"_s, QString(), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!removeUser("ab"_s, &error));
}

void TestAccountUsers::cancelled()
{
    QList<User> users { { "ab"_s, "Ann"_s, QString() } };
    const SyncResult result = synchronise(&users, [](int step) { return step < 1; });
    QCOMPARE(result.status, SyncResult::Cancelled);
    QCOMPARE(downloadRecord("ab"_s).outcome, Download::Missing);
}

// A name holding the record's field separator would shift the registration into the name's
// place: such a record is never written.
void TestAccountUsers::nameThatWouldSplitTheRecord()
{
    QString error;
    QVERIFY(!uploadRecord("ab"_s, 0, "Ann:1700000000000"_s, QString(), &error));
    QVERIFY2(error.contains("Ann:1700000000000"_s), qPrintable(error));
    QCOMPARE(downloadRecord("ab"_s).outcome, Download::Missing);

    QList<User> users { { "ab"_s, "Ann:1700000000000"_s, QString() } };
    const SyncResult result = synchronise(&users);
    QCOMPARE(result.status, SyncResult::Failed);
    QCOMPARE(downloadRecord("ab"_s).outcome, Download::Missing);
}

ULVO_TEST_MAIN(TestAccountUsers)
#include "tst_accountusers.moc"
