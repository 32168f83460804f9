#include "app/singleapplication.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>
#include <QtEndian>

#include <cstdlib>
#include <vector>

#if defined(Q_OS_WIN)
#include <windows.h>
#elif defined(Q_OS_UNIX)
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
#if defined(Q_OS_UNIX)
using StatBuffer = struct stat;
#endif

const char *const pendingTypeProperty = "ulvoConnectionType";
const char *const pendingIdProperty = "ulvoInstanceId";
const char *const bufferProperty = "ulvoMessage";

// The count of secondaries started beside the primary, kept next to its lock.
QString countFileName(const QString &lockFile)
{
    return lockFile + QStringLiteral(".count");
}

// Takes the lock at path. A lock file naming a process that has ended is removed by tryLock; one
// it cannot judge (a start killed while writing it leaves it empty) is removed here when no
// process holds it open: the system lets go of a holder's file when the holder ends, however it
// ends. Starts that find such a file take turns, so only one of them takes it over.
bool lockOrTakeOver(QLockFile &lock, const QString &path, int timeout)
{
    if (lock.tryLock(0))
        return true;
    if (lock.error() != QLockFile::LockFailedError)
        return false;
    QLockFile takeover(path + QStringLiteral(".takeover"));
    if (!takeover.tryLock(timeout))
        return false;
    if (lock.tryLock(0))
        return true;
    return lock.error() == QLockFile::LockFailedError && lock.removeStaleLockFile() && lock.tryLock(0);
}

// One spelling for every path of the same folder: links resolved, no trailing separator, and on
// Windows, whose names ignore letter case, in one case.
QString workspaceIdentity(const QString &workspace)
{
    if (workspace.isEmpty())
        return QString();
    const QFileInfo info(workspace);
    QString path = info.canonicalFilePath();
    if (path.isEmpty())
        path = QDir::cleanPath(info.absoluteFilePath());
#ifdef Q_OS_WIN
    path = path.toCaseFolded();
#endif
    return path;
}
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
    const uid_t uid = getuid();
    const long bufferSize = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_t(bufferSize > 0 ? bufferSize : 16384));
    passwd entry {};
    passwd *found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        name = QString::fromLocal8Bit(found->pw_name);
    // A user the password database does not know (a container, say) is still the user id.
    if (name.isEmpty())
        name = QStringLiteral("uid %1").arg(quint64(uid));
#endif
    return name.left(256);
}

QString SingleApplication::blockServerName(Options options, const QString &workspace)
{
    return blockServerName(options, userName(), workspace);
}

QString SingleApplication::blockServerName(Options options, const QString &user, const QString &workspace)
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
    // One instance per workspace: windows on different workspaces never share a file, and one
    // workspace is never edited by two windows.
    const QByteArray place = workspaceIdentity(workspace).toUtf8();
    if (!place.isEmpty()) {
        hash.addData("\n", 1);
        hash.addData(place);
    }
    // 128 bits in 22 characters: the socket's whole path must fit the system's limit of about
    // 107 bytes.
    return QString::fromLatin1(
        hash.result().left(16).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

bool SingleApplication::makePrivateFolder(const QString &folder, QString *error)
{
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
#if defined(Q_OS_UNIX)
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return fail(tr("The folder %1 cannot be made: %2.").arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
    // Opened without following a link, so the checks and the change below concern this folder and
    // nothing a link points at.
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP || errno == ENOTDIR)
            return fail(tr("%1 is not a folder.").arg(folder));
        return fail(
            tr("The folder %1 cannot be opened: %2.").arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
    }
    StatBuffer status {};
    QString problem;
    if (::fstat(fd, &status) != 0)
        problem = tr("The folder %1 cannot be read: %2.").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    else if (status.st_uid != ::getuid())
        problem = tr("The folder %1 belongs to another user.").arg(folder);
    else if ((status.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0)
        problem
            = tr("The folder %1 cannot be made private: %2.").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    ::close(fd);
    if (!problem.isEmpty())
        return fail(problem);
    return true;
#else
    // The user's own profile folders are private to the user already.
    if (!QDir().mkpath(folder))
        return fail(tr("The folder %1 cannot be made.").arg(folder));
    return true;
#endif
}

QString SingleApplication::instanceFolder(QString *error)
{
#if defined(Q_OS_UNIX)
    // Named by the user id, in the system's own temporary folder rather than the one TMPDIR or
    // the session names: every start of the user finds it, and nobody else may enter it.
    const QString folder = QStringLiteral("/tmp/ulvo-setup-%1").arg(quint64(::getuid()));
#else
    const QString folder
        = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/instances");
#endif
    if (!makePrivateFolder(folder, error))
        return QString();
    return folder;
}

QString SingleApplication::lockFileName(const QString &folder, const QString &blockServerName)
{
    return folder + QLatin1Char('/') + blockServerName + QStringLiteral(".lock");
}

QString SingleApplication::socketName(const QString &folder, const QString &blockServerName)
{
#if defined(Q_OS_WIN)
    // Pipes have a name of their own, the same for every start.
    Q_UNUSED(folder)
    return blockServerName;
#else
    return folder + QLatin1Char('/') + blockServerName;
#endif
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

SingleApplication::SingleApplication(
    const QString &workspace, bool allowSecondary, Options options, int timeout, QObject *parent)
    : QObject(parent)
    , m_blockServerName(blockServerName(options, workspace))
    , m_options(options)
    , m_timeout(timeout)
{
    m_folder = instanceFolder(&m_error);
    if (m_folder.isEmpty()) {
        qWarning().noquote() << "Single instance:" << m_error;
        return;
    }
    m_socketName = socketName(m_folder, m_blockServerName);
    m_lockFileName = lockFileName(m_folder, m_blockServerName);
    m_lock = std::make_unique<QLockFile>(m_lockFileName);
    // A running primary may hold its lock for weeks: only a lock whose holder has ended is stale.
    m_lock->setStaleLockTime(0);
    if (lockOrTakeOver(*m_lock, m_lockFileName, m_timeout)) {
        startPrimary();
        return;
    }
    if (m_lock->error() != QLockFile::LockFailedError) {
        m_error = tr("The lock file %1 cannot be made.").arg(QDir::toNativeSeparators(m_lockFileName));
        qWarning().noquote() << "Single instance:" << m_error;
        return;
    }
    if (allowSecondary) {
        m_instanceNumber = nextSecondaryNumber();
        if (m_options & SecondaryNotification)
            connectToPrimary(m_timeout, SecondaryInstance);
        return;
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
    if (m_server) {
        // The socket goes before the lock, so the next primary never meets this one's socket.
        m_server->close();
        delete m_server;
        m_server = nullptr;
        QFile::remove(countFileName(m_lockFileName));
    }
    m_lock.reset();
}

bool SingleApplication::otherWorkspacesOpen() const
{
    if (m_folder.isEmpty())
        return false;
    static const QRegularExpression lockName(QStringLiteral("^[A-Za-z0-9_-]{22}\\.lock$"));
    const QDir folder(m_folder);
    const QString own = QFileInfo(m_lockFileName).fileName();
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        if (name == own || !lockName.match(name).hasMatch())
            continue;
        // Taken only when its holder has ended (and then let go at once, which removes it).
        QLockFile other(folder.filePath(name));
        other.setStaleLockTime(0);
        if (!lockOrTakeOver(other, folder.filePath(name), 0))
            return true;
    }
    return false;
}

void SingleApplication::startPrimary()
{
    // Only the holder of the lock gets here: a socket or count still there is a killed primary's.
    QFile::remove(countFileName(m_lockFileName));
    QLocalServer::removeServer(m_socketName);
    m_server = new QLocalServer();
    m_server->setSocketOptions((m_options & User) ? QLocalServer::UserAccessOption : QLocalServer::WorldAccessOption);
    if (!m_server->listen(m_socketName)) {
        // Later starts cannot hand their file to this window; it still runs.
        qWarning().noquote() << "Single instance: cannot listen as" << m_socketName << "-" << m_server->errorString();
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleApplication::onNewConnection);
    m_instanceNumber = 0;
}

quint32 SingleApplication::nextSecondaryNumber()
{
    const QString countFile = countFileName(m_lockFileName);
    QLockFile guard(countFile + QStringLiteral(".lock"));
    if (!guard.tryLock(m_timeout))
        return 0;
    quint32 count = 0;
    {
        QFile file(countFile);
        if (file.open(QIODevice::ReadOnly))
            count = file.readAll().trimmed().toUInt();
    }
    ++count;
    QSaveFile file(countFile);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QByteArray::number(count));
        file.commit();
    }
    return count;
}

bool SingleApplication::connectToPrimary(int timeout, char connectionType)
{
    if (!m_socket)
        m_socket = new QLocalSocket();
    // The primary takes its lock a moment before it listens: a start in that moment tries again
    // until the time-out.
    const QDeadlineTimer deadline(timeout);
    while (m_socket->state() != QLocalSocket::ConnectedState) {
        if (m_socket->state() == QLocalSocket::UnconnectedState)
            m_socket->connectToServer(m_socketName);
        if (m_socket->state() == QLocalSocket::ConnectingState)
            m_socket->waitForConnected(int(deadline.remainingTime()));
        if (m_socket->state() == QLocalSocket::ConnectedState || deadline.hasExpired())
            break;
        QThread::msleep(10);
    }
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
