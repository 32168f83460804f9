/*
 * Tests SingleApplication, which keeps one primary instance per workspace (and per user in User
 * mode): the first object takes a lock file and listens on a local socket, and a later object
 * connects to it as a secondary and forwards messages. Lock and socket are named by
 * blockServerName from the options, the user and the canonical workspace path, and both sit in
 * instanceFolder, a private folder of the user. A message starts with a header of the name, a type
 * byte, a little-endian 32-bit instance id and a checksum text. The primary emits receivedMessage
 * or instanceStarted for a valid header and drops the client otherwise. The cases cover the header
 * parts, the naming, the folder's permissions, taking over a stale lock and forwarding from
 * another environment.
 */
#include "app/singleapplication.h"
#include "testmain.h"

#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>

using StatBuffer = struct stat;
#endif

// The files of one workspace's instances, removed when a case ends, whatever its outcome.
struct RemovedAtEnd
{
    // The instance folder whose files are removed.
    QString folder;
    // The prefix shared by the lock file and the socket of one workspace.
    QString name;
    ~RemovedAtEnd()
    {
        const QDir dir(folder);
        // QDir::System is included so the socket, which is not a regular file, is matched and
        // removed too.
        for (const QString &file : dir.entryList({ name + QLatin1Char('*') }, QDir::Files | QDir::System))
            QFile::remove(dir.filePath(file));
    }
};

class TestSingleApplication : public QObject
{
    Q_OBJECT

    static constexpr SingleApplication::Options options = SingleApplication::User | SingleApplication::ExcludeAppPath;
    QTemporaryDir m_workspace; // the workspace the instances of these tests keep to one window
    // Serves as a second workspace, as the temporary and runtime folder of another environment,
    // and as the place of a symbolic link.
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
        // Confirms that qChecksum yields the published check value, so the expected text of each
        // row rests on a known checksum.
        QCOMPARE(qChecksum(data.constData(), uint(data.size())), data.isEmpty() ? quint16(0) : quint16(0x906E));
        QCOMPARE(SingleApplication::checksumText(data), text);
    }

    void initMessageLayout()
    {
        // Type 'R' with instance id 0x01020304.
        const QByteArray message = SingleApplication::initMessage(QStringLiteral("abc"), 'R', 0x01020304);
        // The header is the name's bytes, the type byte, then the id with its lowest byte first:
        // 04 03 02 01.
        QVERIFY(message.startsWith(QByteArray("abcR\x04\x03\x02\x01", 8)));
        // The checksum text covers those first eight bytes and closes the header.
        QCOMPARE(message.mid(8), SingleApplication::checksumText(message.left(8)));
    }

    void nameDependsOnUserAndWorkspace()
    {
        const QString workspace = m_workspace.path();
        const QString alice = SingleApplication::blockServerName(options, QStringLiteral("alice"), workspace);
        const QString bob = SingleApplication::blockServerName(options, QStringLiteral("bob"), workspace);
        // Same workspace, different users, different names.
        QVERIFY(alice != bob);
        // Without a slash, the name can be used as a file name inside the instance folder.
        QVERIFY(!alice.contains(QLatin1Char('/')));
        QVERIFY(SingleApplication::blockServerName(options, QStringLiteral("alice"), m_otherTemp.path()) != alice);
        // Every spelling of the workspace is the same workspace.
        const QString link = m_otherTemp.path() + QStringLiteral("/link");
        QVERIFY(QFile::link(workspace, link));
        // A trailing slash, a "/./" and a symbolic link all lead to the same folder, so the name
        // is built from the canonical path.
        for (const QString &spelling : { workspace + QLatin1Char('/'), workspace + QStringLiteral("/./"), link })
            QCOMPARE(SingleApplication::blockServerName(options, QStringLiteral("alice"), spelling), alice);

        // The user is the account of the process, whatever the environment says.
        const QByteArray saved = qgetenv("USER");
        const QString user = SingleApplication::userName();
        QVERIFY(!user.isEmpty());
        // Neither a changed USER nor an unset USER and USERNAME changes the answer.
        qputenv("USER", "mallory");
        QCOMPARE(SingleApplication::userName(), user);
        qunsetenv("USER");
        qunsetenv("USERNAME");
        QCOMPARE(SingleApplication::userName(), user);
        // Restores USER, so later cases see the environment the test started with.
        qputenv("USER", saved);
        // Without User mode the user does not matter.
        QCOMPARE(
            SingleApplication::blockServerName(SingleApplication::ExcludeAppPath, QStringLiteral("alice"), workspace),
            SingleApplication::blockServerName(SingleApplication::ExcludeAppPath, QStringLiteral("bob"), workspace));
    }

    // Every start of the user finds the lock and the socket in the same place, whatever its
    // temporary and runtime folders are, and nobody else may enter that place.
    void instanceFolderIsTheUsersOwn()
    {
#ifndef Q_OS_UNIX
        QSKIP("The folder is the user's profile folder, private already.");
#else
        QString error;
        // On failure the folder is empty and error says why.
        const QString folder = SingleApplication::instanceFolder(&error);
        QVERIFY2(!folder.isEmpty(), qPrintable(error));
        const QString name = SingleApplication::blockServerName(options, m_workspace.path());
        const QString lock = SingleApplication::lockFileName(folder, name);
        const QString socket = SingleApplication::socketName(folder, name);
        // Being outside the temporary folder is what lets a different TMPDIR leave the folder in
        // place, as checked below.
        QVERIFY(!folder.startsWith(QDir::tempPath()));
        StatBuffer status {};
        // lstat rather than stat, so a link standing in for the folder fails the S_ISDIR check.
        QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &status), 0);
        QVERIFY(S_ISDIR(status.st_mode));
        QCOMPARE(status.st_uid, ::getuid());
        // Masking with 07777 takes in the special bits as well, so only read, write and enter for
        // the owner may be set.
        QCOMPARE(status.st_mode & 07777, mode_t(0700));

        const QByteArray savedTemp = qgetenv("TMPDIR");
        const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        // Both variables point at the other folder, and neither the folder nor the name may move.
        qputenv("TMPDIR", QFile::encodeName(m_otherTemp.path()));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_otherTemp.path()));
        const QString again = SingleApplication::instanceFolder();
        const QString nameAgain = SingleApplication::blockServerName(options, m_workspace.path());
        // Restored before the comparisons, since a failing QCOMPARE returns and would leave the
        // environment changed.
        qputenv("TMPDIR", savedTemp);
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
        QCOMPARE(again, folder);
        QCOMPARE(nameAgain, name);
        QCOMPARE(SingleApplication::lockFileName(again, nameAgain), lock);
        QCOMPARE(SingleApplication::socketName(again, nameAgain), socket);
        // The socket's path fits the system's limit.
        QVERIFY(QFile::encodeName(socket).size() < 100);
#endif
    }

#ifdef Q_OS_UNIX
    void makePrivateFolder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("accepted");
        // A missing folder is created, an open one is narrowed, and a link, a file or a folder of
        // another user is refused.
        QTest::newRow("missing") << "missing" << true;
        QTest::newRow("open to others") << "open" << true;
        QTest::newRow("link to a folder") << "link" << false;
        QTest::newRow("file") << "file" << false;
        QTest::newRow("another user's") << "foreign" << false;
    }

    // The folder is made private, or refused and left as it is.
    void makePrivateFolder()
    {
        QFETCH(QString, kind);
        QFETCH(bool, accepted);
        QTemporaryDir parent;
        const QString folder = parent.path() + QStringLiteral("/instances");
        const QString target = parent.path() + QStringLiteral("/target");
        const QByteArray path = QFile::encodeName(folder);
        // The link's destination, made 0755 and checked at the end to show that no row changed it
        // through the link.
        QCOMPARE(::mkdir(QFile::encodeName(target).constData(), 0755), 0);
        if (kind == QLatin1String("open") || kind == QLatin1String("foreign"))
            QCOMPARE(::mkdir(path.constData(), 0755), 0);
        if (kind == QLatin1String("foreign")) {
            // Handing a folder to another user needs root.
            if (::getuid() != 0)
                QSKIP("Only the administrator can give a folder to another user.");
            QCOMPARE(::chown(path.constData(), 65534, 65534), 0);
        }
        if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(target, folder));
        if (kind == QLatin1String("file")) {
            QFile file(folder);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        QString error;
        QCOMPARE(SingleApplication::makePrivateFolder(folder, &error), accepted);
        // An error text appears exactly when the folder is refused.
        QCOMPARE(error.isEmpty(), accepted);
        StatBuffer status {};
        // lstat inspects the link itself in the "link" row, not its destination.
        QCOMPARE(::lstat(path.constData(), &status), 0);
        if (accepted) {
            QVERIFY(S_ISDIR(status.st_mode));
            QCOMPARE(status.st_uid, ::getuid());
            QCOMPARE(status.st_mode & 07777, mode_t(0700));
        } else {
            QVERIFY(error.contains(folder));
            if (kind == QLatin1String("foreign"))
                QCOMPARE(status.st_mode & 07777, mode_t(0755));
        }
        QCOMPARE(::lstat(QFile::encodeName(target).constData(), &status), 0);
        QCOMPARE(status.st_mode & 07777, mode_t(0755));
    }
#endif

    void primaryServesValidMessagesAndDropsMalformedOnes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        // Built from the same name the primary below will use for m_workspace.
        const QString name = SingleApplication::blockServerName(options, m_workspace.path());
        const QByteArray good = SingleApplication::initMessage(name, 'R', 1);
        QByteArray wrongName = good;
        // The lowest bit of the name's first byte is flipped.
        wrongName[0] = char(wrongName.at(0) ^ 1);
        QByteArray wrongType = good;
        // The type byte sits right after the name; 'X' is not a known type.
        wrongType[name.size()] = 'X';
        QByteArray wrongChecksum = good;
        // The last byte of the checksum text is flipped.
        wrongChecksum[wrongChecksum.size() - 1] = char(wrongChecksum.at(wrongChecksum.size() - 1) ^ 1);
        QTest::newRow("valid") << good + QByteArray("/tmp/shop.ulz") << true;
        QTest::newRow("wrong name") << wrongName + QByteArray("/tmp/shop.ulz") << false;
        QTest::newRow("wrong type") << wrongType + QByteArray("/tmp/shop.ulz") << false;
        QTest::newRow("wrong checksum") << wrongChecksum + QByteArray("/tmp/shop.ulz") << false;
        // Name, type and two of the four id bytes: a header cut short.
        QTest::newRow("truncated") << good.left(name.size() + 3) << false;
        // A valid header followed by more payload than maximumMessageSize allows.
        QTest::newRow("oversized") << good + QByteArray(SingleApplication::maximumMessageSize + 10, 'x') << false;
        // 5000 bytes with no header at all.
        QTest::newRow("garbage") << QByteArray(5000, '\x01') << false;
    }

    void primaryServesValidMessagesAndDropsMalformedOnes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        // No other object holds m_workspace at this point, so this one becomes the primary.
        SingleApplication primary(m_workspace.path(), true, options, 100);
        QVERIFY(primary.isPrimary());
        QSignalSpy received(&primary, &SingleApplication::receivedMessage);
        QSignalSpy started(&primary, &SingleApplication::instanceStarted);

        {
            QLocalSocket client;
            client.connectToServer(primary.serverName());
            QVERIFY(client.waitForConnected(1000));
            client.write(bytes);
            client.flush();
            // Let the primary read while we keep writing the large cases.
            QTRY_VERIFY_WITH_TIMEOUT(
                client.bytesToWrite() == 0 || client.state() != QLocalSocket::ConnectedState, 5000);
            if (valid) {
                // Closing the connection ends the message, and the bytes after the header arrive
                // as the signal's second argument.
                client.disconnectFromServer();
                QTRY_COMPARE(received.count(), 1);
                QCOMPARE(received.at(0).at(1).toByteArray(), QByteArray("/tmp/shop.ulz"));
            } else {
                // The primary drops a malformed client without a word; by then it has decided.
                QTRY_COMPARE_WITH_TIMEOUT(client.state(), QLocalSocket::UnconnectedState, 5000);
                QCOMPARE(received.count(), 0);
            }
        }
        // No row, the valid 'R' message included, counts as the start of an instance.
        QCOMPARE(started.count(), 0);

        // The primary keeps serving after any of these.
        QLocalSocket next;
        next.connectToServer(primary.serverName());
        QVERIFY(next.waitForConnected(1000));
        // A header of type 'N' with id 2 announces a new instance and emits instanceStarted.
        next.write(SingleApplication::initMessage(primary.blockServerName(), 'N', 2));
        next.flush();
        QTRY_COMPARE(started.count(), 1);
    }

    // A killed primary leaves its lock file (and its socket) behind; the next start takes over
    // instead of handing its file to nobody. A lock whose holder still runs is never taken over,
    // even when its file cannot be read.
    void lockOfAKilledPrimaryIsTakenOver_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<bool>("primary");
        QTest::newRow("holder ended") << "ended" << true;
        QTest::newRow("empty lock, holder ended") << "empty" << true;
        QTest::newRow("empty lock, holder running") << "running" << false;
    }

    void lockOfAKilledPrimaryIsTakenOver()
    {
        QFETCH(QString, left);
        QFETCH(bool, primary);
        // A workspace of its own keeps its lock and socket names apart from the primary of
        // m_workspace.
        const QTemporaryDir workspace; // of this case alone
        const QString folder = SingleApplication::instanceFolder();
        QVERIFY(!folder.isEmpty());
        const QString name = SingleApplication::blockServerName(options, workspace.path());
        const QString lockFile = SingleApplication::lockFileName(folder, name);
        // Declared early so that the lock file and socket are removed whichever check fails.
        const RemovedAtEnd leftovers { folder, name };
        QFile socket(SingleApplication::socketName(folder, name));
        // A plain file where the socket should be, as a killed primary leaves it behind.
        QVERIFY(socket.open(QIODevice::WriteOnly));
        socket.close();

        // Locks only in the "running" row, where this process is the running holder.
        QLockFile holder(lockFile);
        QFile lock(lockFile);
        if (left == QLatin1String("ended")) {
            // A process that has ended names itself in the lock.
            QProcess ended;
            // Runs this test program with -help, which ends at once, to obtain the pid of a
            // process that has ended.
            ended.start(QCoreApplication::applicationFilePath(), { QStringLiteral("-help") });
            QVERIFY(ended.waitForStarted(10000));
            const qint64 pid = ended.processId();
            QVERIFY(ended.waitForFinished(10000));
            QVERIFY(lock.open(QIODevice::WriteOnly));
            // Written as QLockFile lays out its file, pid, application name and host name one per
            // line, so the pid found is that of an ended process on this host.
            lock.write(
                QByteArray::number(pid) + "\ntst_singleapplication\n" + QSysInfo::machineHostName().toUtf8() + '\n');
            lock.close();
        } else if (left == QLatin1String("empty")) {
            QVERIFY(lock.open(QIODevice::WriteOnly));
            lock.close();
        } else {
            // This process now holds the lock, and emptying the file leaves a held lock that names
            // no holder.
            QVERIFY(holder.tryLock(0));
            QVERIFY(lock.resize(0));
        }

        // Becomes primary only where no running process holds the lock.
        SingleApplication next(workspace.path(), true, options, 100);
        QCOMPARE(next.isPrimary(), primary);
        QCOMPARE(next.isSecondary(), !primary);
        if (primary) {
            QLocalSocket client;
            // After a takeover the new primary listens on the socket name, in place of the file
            // left behind.
            client.connectToServer(next.serverName());
            QVERIFY(client.waitForConnected(1000));
        }
    }

    // A start with other temporary and runtime folders than the running instance's still finds
    // it: the environment does not decide which files a window edits.
    void secondaryForwardsMessage_data()
    {
        QTest::addColumn<bool>("otherEnvironment");
        QTest::newRow("same environment") << false;
        QTest::newRow("other temporary folder") << true;
    }

    void secondaryForwardsMessage()
    {
        QFETCH(bool, otherEnvironment);
        SingleApplication primary(m_workspace.path(), true, options, 100);
        QVERIFY(primary.isPrimary());
        QSignalSpy received(&primary, &SingleApplication::receivedMessage);
        const QByteArray savedTemp = qgetenv("TMPDIR");
        const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        if (otherEnvironment) {
            qputenv("TMPDIR", QFile::encodeName(m_otherTemp.path()));
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_otherTemp.path()));
        }
        // The second object finds the primary and becomes a secondary.
        auto *secondary = new SingleApplication(m_workspace.path(), true, options, 100);
        // Restored right after construction, before the checks that may return early.
        qputenv("TMPDIR", savedTemp);
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
        QVERIFY(secondary->isSecondary());
        // The first secondary of this primary gets id 1.
        QCOMPARE(secondary->instanceId(), 1u);
        // A primary has no primary of its own to send to, so sendMessage reports false.
        QVERIFY(!primary.sendMessage("ignored"));
        // The primary answers on this thread, so the secondary's write completes once we return
        // to the event loop.
        secondary->sendMessage(QByteArray("file:///tmp/a b.ulz"), 100);
        // Deleting the secondary closes its side of the connection; the message is then awaited on
        // the primary.
        delete secondary;
        QTRY_COMPARE(received.count(), 1);
        // Id 1 and the payload unchanged, space included.
        QCOMPARE(received.at(0).at(0).toUInt(), 1u);
        QCOMPARE(received.at(0).at(1).toByteArray(), QByteArray("file:///tmp/a b.ulz"));
    }
};

ULVO_TEST_MAIN(TestSingleApplication)
#include "tst_singleapplication.moc"
