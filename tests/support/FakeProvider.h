#pragma once

#include "FakeHttpServer.h"
#include "UsageEngine/Deployment.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <optional>

// A loopback stand-in for both providers: the Claude and OpenAI OAuth
// endpoints, Claude usage and profile, Codex usage and both status pages,
// each under a path prefix named after the public host it plays
// ("/api.anthropic.com/api/oauth/usage"). deployment() points the
// application's hosts at it. Every endpoint answers from a small fixture in
// tests/fixtures/Providers until a test sets another standing answer or
// queues one-shot answers (status, body, delay, Retry-After).
class FakeProvider : public QObject {
    Q_OBJECT
public:
    enum class Endpoint {
        claudeAuthorize,
        claudeToken,
        claudeUsage,
        claudeProfile,
        openAIAuthorize,
        openAIToken,
        codexUsage,
        claudeStatus,
        openAIStatus,
    };

    explicit FakeProvider(QObject *parent = nullptr);

    // Listens on 127.0.0.1 at any free port.
    bool listen();
    // Every host of the application pointed at this server.
    UsageEngine::Deployment deployment() const;
    FakeHttpServer &server() { return m_http; }

    // The request path of an endpoint, prefix included.
    static QString path(Endpoint endpoint);
    QUrl url(Endpoint endpoint) const { return m_http.url(path(endpoint)); }

    // The standing answer (the fixture's until changed).
    void set(Endpoint endpoint, FakeResponse response);
    // One-shot answers, used in order before the standing one.
    void enqueue(Endpoint endpoint, FakeResponse response);
    QList<FakeRequest> requests(Endpoint endpoint) const { return m_http.requests(path(endpoint)); }
    void clearRequests() { m_http.clearRequests(); }

    // A JSON answer; `retryAfter` adds a Retry-After header, `delayMs` holds
    // the answer back.
    static FakeResponse answer(int status, const QByteArray &body, int delayMs = 0,
                               std::optional<QByteArray> retryAfter = std::nullopt);
    // A JSON answer whose body is tests/fixtures/Providers/<name>.
    static FakeResponse fixture(const QString &name, int status = 200, int delayMs = 0);

    // An unsigned JWT ("e30.<claims>.sig") carrying the claims.
    static QString jwt(const QJsonObject &claims);
    // The tokens the OpenAI token endpoint answers with by default: an
    // identity token naming "ada@example.com", ChatGPT account "acct-123"
    // and plan "plus", and an access token carrying the same auth claim.
    static QJsonObject openAIClaims(const QString &accountID = QStringLiteral("acct-123"));
    static QByteArray openAITokenBody(const QString &accountID = QStringLiteral("acct-123"));
    // The Claude token answer: tokens plus "account" and "organization".
    static QByteArray claudeTokenBody();

private:
    static FakeResponse authorize(const FakeRequest &request);

    FakeHttpServer m_http;
};
