#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace Net {

// One accepted TCP connection. Deleting it aborts it; its callbacks are not
// called after that (a callback may delete it).
class LoopbackConnection {
public:
    struct Callbacks {
        std::function<void()> readyRead;
        std::function<void()> disconnected;
        std::function<void()> errorOccurred;
    };

    virtual ~LoopbackConnection() = default;
    virtual void setCallbacks(Callbacks callbacks) = 0;
    // Whether the peer's address is a loopback one.
    virtual bool peerIsLoopback() const = 0;
    virtual qint64 bytesAvailable() const = 0;
    virtual QByteArray read(qint64 maxSize) = 0;
    // Queues `bytes`, then closes once they went out.
    virtual void writeAndClose(const QByteArray &bytes) = 0;
};

// A listening TCP socket on 127.0.0.1 or ::1. Deleting it stops listening;
// connections already handed out live on.
class LoopbackListener {
public:
    enum class Failure { none, addressInUse, accessDenied, other };
    using ConnectionHandler = std::function<void(std::unique_ptr<LoopbackConnection>)>;

    virtual ~LoopbackListener() = default;
    virtual quint16 port() const = 0;
    virtual bool isListening() const = 0;
};

// The outcome of opening a listener: the listener, or why not.
struct ListenResult {
    std::unique_ptr<LoopbackListener> listener;
    LoopbackListener::Failure failure = LoopbackListener::Failure::none;
    QString errorString;
};

} // namespace Net
