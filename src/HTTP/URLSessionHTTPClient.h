#pragma once

#include "HTTP/HTTPClient.h"
#include "HTTP/NetworkLog.h"
#include "Net/HttpTransport.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

namespace HTTP {

// The HTTP client: one transport of the network module on the GUI thread
// (loaded and made for the first request), no cookies kept or sent, no
// cache, an inactivity time-out restarted on progress, and redirects kept
// to the same origin for requests that carry credentials (an Authorization
// header or a body). A GET or HEAD without a body is
// sent plainly (Qt may send it again on a fresh connection, and follows its
// redirects); a request with a body goes out at most once per hop, and its
// redirects (301/302/303 as a GET, 307/308 with the body) are followed
// here. Records every exchange (every hop followed here) in `log`.
class URLSessionHTTPClient : public QObject, public HTTPClient {
    Q_OBJECT
public:
    // `timeout`: seconds without progress before a request fails (-1001).
    URLSessionHTTPClient(double timeout, NetworkLog *log, QObject *parent = nullptr);
    ~URLSessionHTTPClient() override;

    QCoro::Task<HTTPResponse> send(HTTPRequest request) override;
    // Fails every request in flight as cancelled, now: their callers go on
    // with that error while everything they use still exists. An owner
    // calls it before it takes the callers down.
    void cancelAll();

    double timeout() const { return m_timeout; }
    // Made on first use: a program that sends nothing (no account yet)
    // never loads Qt's network machinery. nullptr when the network module
    // cannot be loaded: every request then fails (transport, -1).
    Net::HttpTransport *transport() const;

    // Test builds switch this on: requests to any host that is not a
    // loopback address or "localhost" fail without touching the network.
    static void setLoopbackOnly(bool on);
    static bool loopbackOnly();

    // How many redirects of a request with a body are followed.
    static constexpr int maxRedirects = 20;
    // Where a redirect answer to `request` leads when it is followed: the
    // same origin only; none for any other answer.
    static std::optional<HTTPRequest> redirectTarget(const HTTPRequest &request, const HTTPResponse &response);

private:
    // One request and its answer, Qt following redirects by the policy.
    QCoro::Task<HTTPResponse> exchange(HTTPRequest request, Net::RedirectPolicy redirectPolicy);
    static int defaultPort(const QString &scheme);

    mutable std::unique_ptr<Net::HttpTransport> m_transport;
    double m_timeout;
    NetworkLog *m_log;
};

} // namespace HTTP
