#include "app/singleapplication.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSharedMemory>
#include <QStandardPaths>
#include <QtEndian>

#include <cstdlib>
#include <vector>

#if defined(Q_OS_WIN)
#include <windows.h>
#elif defined(Q_OS_UNIX)
#include <pwd.h>
#include <unistd.h>
#endif

namespace {
constexpr int blockSize = 8;
const char *const pendingTypeProperty = "ulvoConnectionType";
const char *const pendingIdProperty = "ulvoInstanceId";
const char *const bufferProperty = "ulvoMessage";
} // namespace

QString SingleApplication::userName()
{
    // The account the process runs as, from the operating system: the environment can name
    // anybody, and a second window on the same files must not be one variable away.
    QString name;
#if defined(Q_OS_WIN)
    wchar_t buffer[257];
    DWORD size = 257;
    if (GetUserNameW(buffer, &size) && size > 0)
        name = QString::fromWCharArray(buffer, int(size) - 1);
#elif defined(Q_OS_UNIX)
    long bufferSize = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_t(bufferSize > 0 ? bufferSize : 16384));
    passwd entry {};
    passwd *found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        name = QString::fromLocal8Bit(found->pw_name);
#endif
    if (name.isEmpty())
        name = QStandardPaths::standardLocations(QStandardPaths::HomeLocation).join(QString());
    return name.left(256);
}

QString SingleApplication::blockServerName(Options options)
{
    return blockServerName(options, userName());
}

QString SingleApplication::blockServerName(Options options, const QString &user)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData("SingleApplication", 17);
    hash.addData(QCoreApplication::applicationName().toUtf8());
    hash.addData(QCoreApplication::organizationName().toUtf8());
    hash.addData(QCoreApplication::organizationDomain().toUtf8());
    if (!(options & ExcludeAppVersion))
        hash.addData(QCoreApplication::applicationVersion().toUtf8());
    if (!(options & ExcludeAppPath))
        hash.addData(QCoreApplication::applicationFilePath().toLower().toUtf8());
    if (options & User)
        hash.addData(user.toUtf8());
    // The primary's local socket lives in the temporary folder, so the block belongs to that
    // folder too: an instance that finds the block always finds the socket beside it, and runs
    // with temporary folders of their own (sessions, parallel test runs) keep apart whichever
    // shared memory the system gives.
    hash.addData(QDir::tempPath().toUtf8());
    // 128 bits in 22 characters: the socket's whole path must fit the system's limit of about
    // 107 bytes, also in a deep temporary folder.
    return QString::fromLatin1(
        hash.result().left(16).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QByteArray SingleApplication::checksumText(const QByteArray &data)
{
    quint32 crc = qChecksum(data.constData(), uint(data.size()));
    QByteArray digits;
    do {
        const unsigned d = crc % 256;
        digits.prepend(char(d < 10 ? d + 48 : (d + 87) % 256));
        crc /= 256;
    } while (crc != 0);
    return digits;
}

QByteArray SingleApplication::initMessage(const QString &blockServerName, char connectionType, quint32 instanceNumber)
{
    QByteArray message = blockServerName.toLatin1();
    message.append(connectionType);
    char number[4];
    qToLittleEndian(instanceNumber, number);
    message.append(number, 4);
    message.append(checksumText(message));
    return message;
}

SingleApplication::SingleApplication(bool allowSecondary, Options options, int timeout, QObject *parent)
    : QObject(parent)
    , m_blockServerName(blockServerName(options))
    , m_options(options)
    , m_timeout(timeout)
{
#ifdef Q_OS_UNIX
    // A block left behind by a crashed instance would make every later start a secondary.
    // Attaching and detaching removes it when no live process holds it any more.
    {
        QSharedMemory stale(m_blockServerName);
        if (stale.attach())
            stale.detach();
    }
#endif
    m_memory = new QSharedMemory(m_blockServerName, this);
    if (m_memory->create(blockSize)) {
        startPrimary(true);
        return;
    }
    if (m_memory->attach()) {
        m_memory->lock();
        auto *block = static_cast<Block *>(m_memory->data());
        // A block still marked as having a primary whose socket no one listens on was left by an
        // instance that was killed: this one takes over instead of handing its file to nobody.
        if (!block->primary || !primaryListens()) {
            startPrimary(false);
            m_memory->unlock();
            return;
        }
        if (allowSecondary) {
            block->secondaries += 1;
            m_instanceNumber = block->secondaries;
            if (m_options & SecondaryNotification)
                connectToPrimary(m_timeout, SecondaryInstance);
            m_memory->unlock();
            return;
        }
        m_memory->unlock();
    }
    connectToPrimary(m_timeout, NewInstance);
    std::exit(EXIT_SUCCESS);
}

SingleApplication::~SingleApplication()
{
    if (m_socket) {
        m_socket->close();
        delete m_socket;
        m_socket = nullptr;
    }
    if (m_memory && m_memory->isAttached()) {
        m_memory->lock();
        if (m_server) {
            m_server->close();
            delete m_server;
            m_server = nullptr;
            static_cast<Block *>(m_memory->data())->primary = 0;
        }
        m_memory->unlock();
        m_memory->detach();
    }
}

bool SingleApplication::primaryListens() const
{
    QLocalSocket probe;
    probe.connectToServer(m_blockServerName);
    const bool listening = probe.waitForConnected(m_timeout);
    probe.abort();
    return listening;
}

void SingleApplication::startPrimary(bool resetCount)
{
    QLocalServer::removeServer(m_blockServerName);
    m_server = new QLocalServer();
    m_server->setSocketOptions((m_options & User) ? QLocalServer::UserAccessOption : QLocalServer::WorldAccessOption);
    if (!m_server->listen(m_blockServerName)) {
        // Later starts cannot hand their file to this window; it still runs.
        qWarning().noquote() << "Single instance: cannot listen as" << m_blockServerName << "in" << QDir::tempPath()
                             << "-" << m_server->errorString();
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleApplication::onNewConnection);

    // Called with the block locked when it was attached, unlocked when it was just created.
    const bool lockHere = resetCount;
    if (lockHere)
        m_memory->lock();
    auto *block = static_cast<Block *>(m_memory->data());
    if (resetCount)
        block->secondaries = 0;
    block->primary = 1;
    if (lockHere)
        m_memory->unlock();
    m_instanceNumber = 0;
}

bool SingleApplication::connectToPrimary(int timeout, char connectionType)
{
    if (!m_socket)
        m_socket = new QLocalSocket();
    if (m_socket->state() == QLocalSocket::UnconnectedState) {
        m_socket->connectToServer(m_blockServerName);
    }
    if (m_socket->state() == QLocalSocket::ConnectingState)
        m_socket->waitForConnected(timeout);
    if (m_socket->state() != QLocalSocket::ConnectedState)
        return false;
    m_socket->write(initMessage(m_blockServerName, connectionType, m_instanceNumber));
    m_socket->flush();
    m_socket->waitForBytesWritten(timeout);
    return true;
}

bool SingleApplication::sendMessage(const QByteArray &message, int timeout)
{
    if (isPrimary())
        return false;
    if (!connectToPrimary(timeout, Reconnect))
        return false;
    m_socket->write(message);
    const bool flushed = m_socket->flush();
    m_socket->waitForBytesWritten(timeout);
    return flushed;
}

void SingleApplication::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection())
        readInitMessage(socket);
}

void SingleApplication::readInitMessage(QLocalSocket *socket)
{
    const QByteArray name = m_blockServerName.toLatin1();
    const int headerSize = name.size() + 1 + 4;
    auto drop = [socket] {
        socket->abort();
        socket->deleteLater();
    };

    // The client writes its initialisation message in one piece; give it a short while to arrive.
    QDeadlineTimer deadline(100);
    auto waitFor = [&](qint64 bytes) {
        while (socket->bytesAvailable() < bytes && !deadline.hasExpired()) {
            if (!socket->waitForReadyRead(int(deadline.remainingTime())))
                break;
        }
        return socket->bytesAvailable() >= bytes;
    };

    if (!waitFor(headerSize))
        return drop();
    QByteArray header = socket->read(headerSize);
    if (!header.startsWith(name))
        return drop();
    const char type = header.at(name.size());
    if (type != NewInstance && type != Reconnect && type != SecondaryInstance)
        return drop();
    const quint32 instanceId = qFromLittleEndian<quint32>(header.constData() + name.size() + 1);
    const QByteArray expected = checksumText(header);
    if (!waitFor(expected.size()) || socket->read(expected.size()) != expected)
        return drop();

    // A valid client: collect what it sends until it goes away, then hand the message over whole.
    socket->setProperty(pendingTypeProperty, int(type));
    socket->setProperty(pendingIdProperty, instanceId);
    socket->setProperty(bufferProperty, socket->readAll());

    connect(socket, &QLocalSocket::readyRead, this, [socket] {
        QByteArray buffer = socket->property(bufferProperty).toByteArray();
        buffer += socket->readAll();
        if (buffer.size() > maximumMessageSize) {
            socket->setProperty(bufferProperty, QVariant());
            socket->setProperty(pendingTypeProperty, 0);
            socket->abort();
            return;
        }
        socket->setProperty(bufferProperty, buffer);
    });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
        const char connectionType = char(socket->property(pendingTypeProperty).toInt());
        QByteArray buffer = socket->property(bufferProperty).toByteArray();
        buffer += socket->readAll();
        const unsigned id = socket->property(pendingIdProperty).toUInt();
        socket->deleteLater();
        if (connectionType == Reconnect && buffer.size() <= maximumMessageSize)
            emit receivedMessage(id, buffer);
    });

    if (type == NewInstance || (type == SecondaryInstance && (m_options & SecondaryNotification)))
        emit instanceStarted();
    if (socket->state() != QLocalSocket::ConnectedState) {
        // The client may already be gone, having written everything before we looked.
        if (type == Reconnect) {
            const QByteArray buffer = socket->property(bufferProperty).toByteArray();
            socket->setProperty(pendingTypeProperty, 0);
            socket->deleteLater();
            emit receivedMessage(instanceId, buffer);
        }
    }
}
