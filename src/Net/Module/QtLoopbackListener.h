#pragma once

#include "Net/LoopbackListener.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>

class QTcpServer;

namespace Net {

// A QTcpServer on a loopback address; each connection it accepts is handed
// out on its own (the handler owns it from then on).
class QtLoopbackListener final : public LoopbackListener {
public:
    static ListenResult listen(bool ipv6, quint16 port, ConnectionHandler onConnection);
    ~QtLoopbackListener() override;

    quint16 port() const override;
    bool isListening() const override;

private:
    QtLoopbackListener(QTcpServer *server, ConnectionHandler onConnection);

    QPointer<QTcpServer> m_server;
    QMetaObject::Connection m_connection;
};

} // namespace Net
