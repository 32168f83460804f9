#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

// Keeps one instance of the program per user and workspace. The first instance (the primary)
// holds a lock file and listens on a local socket, both in a folder that belongs to the user
// alone; a later launch on the same workspace (a secondary) finds the lock taken, forwards one
// message (its command-line argument) to the primary over the socket and exits. Where the lock
// and the socket live, and whose they are, come from the operating system, never from the
// environment: a start with other temporary folders or another user name in its variables still
// finds the running window.
class SingleApplication : public QObject
{
    Q_OBJECT
public:
    enum Option : unsigned {
        User = 1,
        System = 2,
        SecondaryNotification = 4,
        ExcludeAppVersion = 8,
        ExcludeAppPath = 16,
    };
    using Options = unsigned;

    enum ConnectionType : char { NewInstance = 'N', SecondaryInstance = 'S', Reconnect = 'R' };

    // workspace: the folder whose files this instance edits (any spelling of it). May end the
    // process with exit status 0 when another instance is primary and secondaries are not
    // allowed. When the instance folder cannot be used safely, the object is neither primary nor
    // secondary and error() says why.
    SingleApplication(
        const QString &workspace, bool allowSecondary, Options options, int timeout, QObject *parent = nullptr);
    ~SingleApplication() override;

    bool isPrimary() const { return m_server != nullptr; }
    bool isSecondary() const { return m_server == nullptr && m_error.isEmpty(); }
    QString error() const { return m_error; }
    unsigned instanceId() const { return m_instanceNumber; }
    QString blockServerName() const { return m_blockServerName; }
    // Where the primary listens.
    QString serverName() const { return m_socketName; }

    // Whether a primary of this user runs on another workspace. Files that every instance of the
    // user shares (the temporary folder, the export folder) may then be in use by it.
    bool otherWorkspacesOpen() const;

    // Sends bytes to the primary (secondaries only); true when they were flushed.
    bool sendMessage(const QByteArray &message, int timeout = 100);

    // The name shared by every instance of one user on one workspace (and version, unless
    // excluded).
    static QString blockServerName(Options options, const QString &workspace);
    static QString blockServerName(Options options, const QString &user, const QString &workspace);
    // The user the process runs as, from the operating system.
    static QString userName();

    // The folder of the user's locks and sockets: on POSIX systems "ulvo-setup-" and the user id
    // in the system's temporary folder "/tmp" (the same for every start of the user, whatever
    // TMPDIR says), made private to the user; on Windows the user's local application data.
    // Empty, with the reason in error, when it cannot be used safely.
    static QString instanceFolder(QString *error = nullptr);
    // Makes sure folder is a folder (not a link) that belongs to the user the process runs as,
    // creating it if need be, and that only that user may enter it. False, with the reason, when
    // it is something else or belongs to someone else; such a folder is left as it is.
    static bool makePrivateFolder(const QString &folder, QString *error = nullptr);
    // The lock file and the local socket of one workspace (the socket a full path on POSIX
    // systems, a pipe name on Windows).
    static QString lockFileName(const QString &folder, const QString &blockServerName);
    static QString socketName(const QString &folder, const QString &blockServerName);

    // The initialisation message a client sends first.
    static QByteArray initMessage(const QString &blockServerName, char connectionType, quint32 instanceNumber);
    // The checksum text closing an initialisation message.
    static QByteArray checksumText(const QByteArray &data);

    // Largest message the primary keeps from one connection; longer input drops the connection.
    static constexpr qint64 maximumMessageSize = 1 << 20;

signals:
    void instanceStarted();
    void receivedMessage(unsigned instanceId, const QByteArray &message);

private:
    void startPrimary();
    quint32 nextSecondaryNumber();
    bool connectToPrimary(int timeout, char connectionType);
    void onNewConnection();
    void readInitMessage(QLocalSocket *socket);

    QString m_blockServerName;
    QString m_folder;
    QString m_socketName;
    QString m_lockFileName;
    QString m_error;
    Options m_options;
    int m_timeout;
    unsigned m_instanceNumber = 0;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    QLocalSocket *m_socket = nullptr;
};
