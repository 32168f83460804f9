#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;
class QSharedMemory;

// Keeps one instance of the program per user. The first instance (the primary) owns a named
// shared memory block and a local server; a later launch (a secondary) finds the block,
// forwards one message (its command-line argument) to the primary over a local socket and exits.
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

    // May end the process with exit status 0 when another instance is primary and secondaries
    // are not allowed (or the shared block cannot be reached).
    SingleApplication(bool allowSecondary, Options options, int timeout, QObject *parent = nullptr);
    ~SingleApplication() override;

    bool isPrimary() const { return m_server != nullptr; }
    bool isSecondary() const { return m_server == nullptr; }
    unsigned instanceId() const { return m_instanceNumber; }
    QString blockServerName() const { return m_blockServerName; }

    // Sends bytes to the primary (secondaries only); true when they were flushed.
    bool sendMessage(const QByteArray &message, int timeout = 100);

    // The name shared by every instance of one user (and version, unless excluded).
    static QString blockServerName(Options options);
    static QString blockServerName(Options options, const QString &user);
    // The user-name part of the name.
    static QString userName();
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
    // Whether a primary listens on the block's socket.
    bool primaryListens() const;
    void startPrimary(bool resetCount);
    bool connectToPrimary(int timeout, char connectionType);
    void onNewConnection();
    void readInitMessage(QLocalSocket *socket);

    struct Block
    {
        quint8 primary;
        quint8 padding[3];
        quint32 secondaries;
    };

    QString m_blockServerName;
    Options m_options;
    int m_timeout;
    unsigned m_instanceNumber = 0;
    QSharedMemory *m_memory = nullptr;
    QLocalServer *m_server = nullptr;
    QLocalSocket *m_socket = nullptr;
};
