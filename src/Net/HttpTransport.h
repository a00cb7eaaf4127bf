#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace Net {

using RawHeaders = QList<std::pair<QByteArray, QByteArray>>;

// Why an exchange ended without a whole answer: the numbers of Qt's
// QNetworkReply::NetworkError, which the module passes on as they are (other
// numbers than these come too).
enum class TransportError : int {
    none = 0,
    connectionRefused = 1,
    remoteHostClosed = 2,
    hostNotFound = 3,
    timeout = 4,
    operationCanceled = 5,
    sslHandshakeFailed = 6,
    temporaryNetworkFailure = 7,
    networkSessionFailed = 8,
    tooManyRedirects = 10,
    insecureRedirect = 11,
    contentAccessDenied = 201,
    contentReSend = 205,
    protocolFailure = 399,
};

// Which redirects the transport follows by itself.
enum class RedirectPolicy { none, sameOrigin, noLessSafe };

// One request as it goes out. A GET or HEAD without a body is sent plainly;
// anything else carries its body as one that cannot be sent twice (a request
// whose connection drops after the body went out fails with contentReSend).
// No cookies are sent or kept and nothing is cached.
struct TransportRequest {
    QUrl url;
    QByteArray verb;
    RawHeaders headers;
    QByteArray body;
    RedirectPolicy redirects = RedirectPolicy::none;
};

// What came back: the status line's code when one arrived, the headers and
// body received, and the transport's error (none, or why it ended).
struct TransportAnswer {
    std::optional<int> status;
    RawHeaders headers;
    QByteArray body;
    int error = 0;
    QString errorString;
};

// One request in flight. Deleting it lets the request go (a running one is
// aborted); its callbacks are not called after that.
class TransportExchange {
public:
    virtual ~TransportExchange() = default;
    // Ends the request now; `finished` is called before this returns.
    virtual void abort() = 0;
    virtual bool isFinished() const = 0;
    // Once finished: the answer (its body is handed out once).
    virtual TransportAnswer answer() = 0;
};

struct ExchangeCallbacks {
    // Bytes went out or came in, or the headers arrived.
    std::function<void()> progressed;
    // The request ended, whatever the outcome; called once, never from
    // inside start().
    std::function<void()> finished;
};

// Sends HTTP requests on the thread it was made on.
class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    virtual std::unique_ptr<TransportExchange> start(const TransportRequest &request, ExchangeCallbacks callbacks) = 0;
    // Aborts every request still running; each one's `finished` is called
    // before this returns.
    virtual void abortAll() = 0;
};

} // namespace Net
