#pragma once

#include "HTTP/HTTPClient.h"
#include "HTTP/NetworkLog.h"

#include <QObject>
#include <QPointer>

class QNetworkAccessManager;

namespace HTTP {

// The HTTP client: one QNetworkAccessManager on the GUI thread, no cookies
// kept or sent, no cache, an inactivity time-out restarted on progress, and
// redirects kept to the same origin for requests that carry credentials
// (an Authorization header or a body). Records every exchange in `log`.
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
    QNetworkAccessManager *manager() const { return m_manager; }

    // Test builds switch this on: requests to any host that is not a
    // loopback address or "localhost" fail without touching the network.
    static void setLoopbackOnly(bool on);
    static bool loopbackOnly();

private:
    QNetworkAccessManager *m_manager;
    double m_timeout;
    NetworkLog *m_log;
};

} // namespace HTTP
