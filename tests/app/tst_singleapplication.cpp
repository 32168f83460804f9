#include "app/singleapplication.h"
#include "testmain.h"

#include <QFile>
#include <QLocalSocket>
#include <QSharedMemory>
#include <QSignalSpy>

class TestSingleApplication : public QObject
{
    Q_OBJECT

    QTemporaryDir m_otherTemp;

private slots:
    void checksumText_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("text");
        // CRC-16/X-25 of "123456789" is 0x906E: digits 144 and 110, both above 9.
        QTest::newRow("check value") << QByteArray("123456789") << QByteArray("\xe7\xc5", 2);
        // 0x0000 for the empty input: one digit 0, stored as "0".
        QTest::newRow("empty") << QByteArray() << QByteArray("0");
    }

    void checksumText()
    {
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, text);
        QCOMPARE(qChecksum(data.constData(), uint(data.size())), data.isEmpty() ? quint16(0) : quint16(0x906E));
        QCOMPARE(SingleApplication::checksumText(data), text);
    }

    void initMessageLayout()
    {
        const QByteArray message = SingleApplication::initMessage(QStringLiteral("abc"), 'R', 0x01020304);
        QVERIFY(message.startsWith(QByteArray("abcR\x04\x03\x02\x01", 8)));
        QCOMPARE(message.mid(8), SingleApplication::checksumText(message.left(8)));
    }

    void nameDependsOnUser()
    {
        const SingleApplication::Options options = SingleApplication::User | SingleApplication::ExcludeAppPath;
        const QString alice = SingleApplication::blockServerName(options, QStringLiteral("alice"));
        const QString bob = SingleApplication::blockServerName(options, QStringLiteral("bob"));
        QVERIFY(alice != bob);
        QVERIFY(!alice.contains(QLatin1Char('/')));
        // The user is the account of the process, whatever the environment says.
        const QByteArray saved = qgetenv("USER");
        const QString user = SingleApplication::userName();
        QVERIFY(!user.isEmpty());
        qputenv("USER", "mallory");
        QCOMPARE(SingleApplication::userName(), user);
        qunsetenv("USER");
        qunsetenv("USERNAME");
        QCOMPARE(SingleApplication::userName(), user);
        qputenv("USER", saved);
        // The block belongs to the temporary folder that holds the primary's socket.
        const QByteArray savedTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(m_otherTemp.path()));
        QVERIFY(SingleApplication::blockServerName(options, QStringLiteral("alice")) != alice);
        qputenv("TMPDIR", savedTemp);
        QCOMPARE(SingleApplication::blockServerName(options, QStringLiteral("alice")), alice);
        // Without User mode the user does not matter.
        QCOMPARE(SingleApplication::blockServerName(SingleApplication::ExcludeAppPath),
            SingleApplication::blockServerName(SingleApplication::ExcludeAppPath));
    }

    void primaryServesValidMessagesAndDropsMalformedOnes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        const QString name
            = SingleApplication::blockServerName(SingleApplication::User | SingleApplication::ExcludeAppPath);
        const QByteArray good = SingleApplication::initMessage(name, 'R', 1);
        QByteArray wrongName = good;
        wrongName[0] = char(wrongName.at(0) ^ 1);
        QByteArray wrongType = good;
        wrongType[name.size()] = 'X';
        QByteArray wrongChecksum = good;
        wrongChecksum[wrongChecksum.size() - 1] = char(wrongChecksum.at(wrongChecksum.size() - 1) ^ 1);
        QTest::newRow("valid") << good + QByteArray("/tmp/shop.ulz") << true;
        QTest::newRow("wrong name") << wrongName + QByteArray("/tmp/shop.ulz") << false;
        QTest::newRow("wrong type") << wrongType + QByteArray("/tmp/shop.ulz") << false;
        QTest::newRow("wrong checksum") << wrongChecksum + QByteArray("/tmp/shop.ulz") << false;
        QTest::newRow("truncated") << good.left(name.size() + 3) << false;
        QTest::newRow("oversized") << good + QByteArray(SingleApplication::maximumMessageSize + 10, 'x') << false;
        QTest::newRow("garbage") << QByteArray(5000, '\x01') << false;
    }

    void primaryServesValidMessagesAndDropsMalformedOnes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        SingleApplication primary(true, SingleApplication::User | SingleApplication::ExcludeAppPath, 100);
        QVERIFY(primary.isPrimary());
        QSignalSpy received(&primary, &SingleApplication::receivedMessage);
        QSignalSpy started(&primary, &SingleApplication::instanceStarted);

        {
            QLocalSocket client;
            client.connectToServer(primary.blockServerName());
            QVERIFY(client.waitForConnected(1000));
            client.write(bytes);
            client.flush();
            // Let the primary read while we keep writing the large cases.
            QTRY_VERIFY_WITH_TIMEOUT(
                client.bytesToWrite() == 0 || client.state() != QLocalSocket::ConnectedState, 5000);
            QTest::qWait(50);
            client.disconnectFromServer();
        }
        if (valid) {
            QTRY_COMPARE(received.count(), 1);
            QCOMPARE(received.at(0).at(1).toByteArray(), QByteArray("/tmp/shop.ulz"));
        } else {
            QTest::qWait(200);
            QCOMPARE(received.count(), 0);
        }
        QCOMPARE(started.count(), 0);

        // The primary keeps serving after any of these.
        QLocalSocket next;
        next.connectToServer(primary.blockServerName());
        QVERIFY(next.waitForConnected(1000));
        next.write(SingleApplication::initMessage(primary.blockServerName(), 'N', 2));
        next.flush();
        QTRY_COMPARE(started.count(), 1);
    }

    // A killed primary leaves its block marked as taken; the next start finds no one listening
    // and becomes the primary instead of handing its file to nobody.
    void blockOfAKilledPrimaryIsTakenOver()
    {
        const SingleApplication::Options options = SingleApplication::User | SingleApplication::ExcludeAppPath;
        QSharedMemory left(SingleApplication::blockServerName(options));
        QVERIFY(left.create(8));
        static_cast<quint8 *>(left.data())[0] = 1; // marked as having a primary
        SingleApplication next(true, options, 100);
        QVERIFY(next.isPrimary());
        QLocalSocket client;
        client.connectToServer(next.blockServerName());
        QVERIFY(client.waitForConnected(1000));
    }

    void secondaryForwardsMessage()
    {
        SingleApplication primary(true, SingleApplication::User | SingleApplication::ExcludeAppPath, 100);
        QVERIFY(primary.isPrimary());
        QSignalSpy received(&primary, &SingleApplication::receivedMessage);
        // The second object finds the block with the primary flag set and becomes a secondary.
        auto *secondary = new SingleApplication(true, SingleApplication::User | SingleApplication::ExcludeAppPath, 100);
        QVERIFY(secondary->isSecondary());
        QCOMPARE(secondary->instanceId(), 1u);
        QVERIFY(!primary.sendMessage("ignored"));
        // The primary answers on this thread, so the secondary's write completes once we return
        // to the event loop.
        secondary->sendMessage(QByteArray("file:///tmp/a b.ulz"), 100);
        delete secondary;
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).toUInt(), 1u);
        QCOMPARE(received.at(0).at(1).toByteArray(), QByteArray("file:///tmp/a b.ulz"));
    }
};

ULVO_TEST_MAIN(TestSingleApplication)
#include "tst_singleapplication.moc"
