#include "Net/Module/QtLoopbackListener.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace Net {

namespace {

// Calls a copy of `callback`, so that the call may delete what holds it.
void call(const std::function<void()> &callback)
{
    if (!callback)
        return;
    const std::function<void()> copy = callback;
    copy();
}

// Wraps one accepted socket. Once the socket is gone, reads give nothing and the peer no longer
// counts as loopback.
class QtLoopbackConnection final : public LoopbackConnection {
public:
    explicit QtLoopbackConnection(QTcpSocket *socket) : m_socket(socket) {}

    ~QtLoopbackConnection() override
    {
        // Cut before abort(), which can emit disconnected: a connection being deleted must not
        // call back.
        for (const auto &connection : m_connections)
            QObject::disconnect(connection);
        if (m_socket) {
            m_socket->abort();
            // Deleted later: this may run inside one of the socket's signals.
            m_socket->deleteLater();
        }
    }

    void setCallbacks(Callbacks callbacks) override
    {
        // The new set replaces the old one; without this each event would reach both. Signals sent
        // earlier are not repeated, so data that already arrived shows only in bytesAvailable().
        for (const auto &connection : m_connections)
            QObject::disconnect(connection);
        m_connections.clear();
        if (!m_socket)
            return;
        QTcpSocket *socket = m_socket;
        m_connections = {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [f = callbacks.readyRead] { call(f); }),
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [f = callbacks.disconnected] { call(f); }),
            QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [f = callbacks.errorOccurred] { call(f); }),
        };
    }

    bool peerIsLoopback() const override { return m_socket && m_socket->peerAddress().isLoopback(); }
    qint64 bytesAvailable() const override { return m_socket ? m_socket->bytesAvailable() : 0; }
    QByteArray read(qint64 maxSize) override { return m_socket ? m_socket->read(maxSize) : QByteArray(); }

    void writeAndClose(const QByteArray &bytes) override
    {
        if (!m_socket)
            return;
        QTcpSocket *socket = m_socket;
        socket->write(bytes);
        // May report the disconnection at once, and the handler may then
        // delete this.
        socket->disconnectFromHost();
    }

private:
    QPointer<QTcpSocket> m_socket;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace

ListenResult QtLoopbackListener::listen(bool ipv6, quint16 port, ConnectionHandler onConnection)
{
    auto *server = new QTcpServer;
    // With port 0 the system picks a free port, which port() reports afterwards.
    if (!server->listen(ipv6 ? QHostAddress::LocalHostIPv6 : QHostAddress::LocalHost, port)) {
        ListenResult result;
        switch (server->serverError()) {
        case QAbstractSocket::AddressInUseError:
            result.failure = LoopbackListener::Failure::addressInUse;
            break;
        case QAbstractSocket::SocketAccessError:
            result.failure = LoopbackListener::Failure::accessDenied;
            break;
        default:
            result.failure = LoopbackListener::Failure::other;
            break;
        }
        result.errorString = server->errorString();
        delete server;
        return result;
    }
    ListenResult result;
    // The constructor is private, so std::make_unique could not reach it.
    result.listener.reset(new QtLoopbackListener(server, std::move(onConnection)));
    return result;
}

QtLoopbackListener::QtLoopbackListener(QTcpServer *server, ConnectionHandler onConnection) : m_server(server)
{
    m_connection = QObject::connect(server, &QTcpServer::newConnection, server, [server, onConnection] {
        // A copy: the handler may delete this listener.
        const ConnectionHandler handler = onConnection;
        const QPointer<QTcpServer> alive(server);
        // One signal may stand for several waiting connections, so the queue is emptied. Both
        // conditions are checked again after each handler call, which may have deleted the
        // listener and closed the server.
        while (alive && alive->hasPendingConnections()) {
            // The socket comes as a child of the server and would be deleted with it, hence the
            // change of parent below.
            QTcpSocket *socket = alive->nextPendingConnection();
            if (!socket)
                return;
            // The connection owns its socket from now on.
            socket->setParent(nullptr);
            handler(std::make_unique<QtLoopbackConnection>(socket));
        }
    });
}

QtLoopbackListener::~QtLoopbackListener()
{
    QObject::disconnect(m_connection);
    if (m_server) {
        // Closed here and not by the deferred deletion, so that listening ends at once.
        m_server->close();
        m_server->deleteLater();
    }
}

quint16 QtLoopbackListener::port() const
{
    return m_server ? m_server->serverPort() : 0;
}

bool QtLoopbackListener::isListening() const
{
    return m_server && m_server->isListening();
}

} // namespace Net
