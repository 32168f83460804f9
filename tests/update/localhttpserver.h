#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

// A tiny HTTP server on 127.0.0.1 for the tests: every GET is answered with the body set (or not
// at all while silent), then the connection is closed. Nothing ever leaves the machine.
class LocalHttpServer : public QObject
{
public:
    LocalHttpServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
            }
        });
    }

    bool isListening() const { return m_server.isListening(); }
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }

    // The answer to the next requests: status line code and body. sendLength false leaves out
    // the Content-Length header (the body then ends when the connection closes).
    void setReply(const QByteArray &body, int status = 200, bool sendLength = true)
    {
        m_body = body;
        m_status = status;
        m_sendLength = sendLength;
        m_silent = false;
    }
    // Requests are taken but never answered.
    void setSilent() { m_silent = true; }
    int requestCount() const { return m_requests.size(); }
    QStringList requestedPaths() const { return m_requests; }

private:
    void serve(QTcpSocket *socket)
    {
        QByteArray &request = m_pending[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        m_requests << QString::fromLatin1(request.split(' ').value(1));
        m_pending.remove(socket);
        if (m_silent)
            return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(m_status) + " Answer\r\nConnection: close\r\n";
        if (m_sendLength)
            head += "Content-Length: " + QByteArray::number(m_body.size()) + "\r\n";
        socket->write(head + "\r\n" + m_body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_pending;
    QStringList m_requests;
    QByteArray m_body;
    int m_status = 200;
    bool m_sendLength = true;
    bool m_silent = false;
};
