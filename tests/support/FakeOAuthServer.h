#pragma once

#include "FakeHttpServer.h"

#include <QQueue>
#include <optional>

// A fake authorization server on top of FakeHttpServer: the authorize page
// redirects the browser back to the redirect_uri it was given, and the token
// endpoint answers from a script. Later tests add their own routes (usage,
// profile, status pages) to server().
class FakeOAuthServer : public QObject {
    Q_OBJECT
public:
    // How the authorize endpoint answers one visit.
    struct Authorize {
        QString code = QStringLiteral("test-code");
        std::optional<QString> state;            // none: echo the request's state
        std::optional<QString> error;            // sends error= instead of code=
        std::optional<QString> errorDescription;
        bool omitCode = false;
    };

    static constexpr const char *authorizePath = "/oauth/authorize";
    static constexpr const char *tokenPath = "/oauth/token";

    explicit FakeOAuthServer(QObject *parent = nullptr);

    bool listen() { return m_http.listen(); }
    FakeHttpServer &server() { return m_http; }
    QUrl authorizeURL() const { return m_http.url(QString::fromLatin1(authorizePath)); }
    QUrl tokenURL() const { return m_http.url(QString::fromLatin1(tokenPath)); }

    // Visits use queued behaviours first, then the standing one.
    void enqueueAuthorize(Authorize behaviour) { m_authorizeQueue.enqueue(std::move(behaviour)); }
    void setAuthorize(Authorize behaviour) { m_authorize = std::move(behaviour); }
    // Token answers: queued first, then the standing one (a 200 with tokens).
    void enqueueToken(FakeResponse response) { m_http.enqueue("POST", QString::fromLatin1(tokenPath), std::move(response)); }
    void setToken(FakeResponse response);

    QList<FakeRequest> authorizeRequests() const { return m_http.requests(QString::fromLatin1(authorizePath)); }
    QList<FakeRequest> tokenRequests() const { return m_http.requests(QString::fromLatin1(tokenPath)); }

    // The standing token answer's body.
    static QByteArray defaultTokenBody();

private:
    FakeResponse authorize(const FakeRequest &request);

    FakeHttpServer m_http;
    Authorize m_authorize;
    QQueue<Authorize> m_authorizeQueue;
};
