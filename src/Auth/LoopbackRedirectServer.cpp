/*
 * Receives a sign-in redirect over HTTP on loopback and turns it into one recorded outcome for a
 * coroutine to await. start() binds the listeners; accepted connections are held in a map keyed by
 * their raw pointer, and bytes pass from read() through handle() and respond() to send(). finish()
 * is the one place that records an outcome, whether it comes from a request, the timer or a
 * cancel, and the first one stays. Requests that carry no valid answer get a reply but leave the
 * wait running. The listeners stay open after an outcome until stop() or destruction.
 */
#include "Auth/LoopbackRedirectServer.h"

#include "Auth/FormEncoding.h"
#include "Auth/Tr.h"

#include "Net/NetworkBackendLoader.h"

#include <QCoroSignal>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace Auth {

QString LoopbackListenError::description() const
{
    // The reason goes in last, so a "%1" inside its text is not taken for a placeholder.
    return Tr::tr("Couldn't listen on local port %1: %2").arg(m_port).arg(m_reason);
}

LoopbackRedirectServer::LoopbackRedirectServer(QString path, QString expectedState,
                                               Platform::ContinuousTimerFactory timers)
    : m_path(std::move(path)), m_expectedState(std::move(expectedState)),
      m_timers(timers ? std::move(timers) : Platform::realContinuousTimers())
{
}

LoopbackRedirectServer::~LoopbackRedirectServer()
{
    // Left to member order, m_connections would be destroyed before the listeners whose callback
    // adds to it; stop() takes the listeners down first.
    stop();
}

std::unique_ptr<LoopbackRedirectServer> LoopbackRedirectServer::start(QList<quint16> ports, QString path,
                                                                      QString expectedState, QString redirectHost,
                                                                      Platform::ContinuousTimerFactory timers)
{
    // The constructor is private, so std::make_unique could not reach it.
    std::unique_ptr<LoopbackRedirectServer> server(
        new LoopbackRedirectServer(std::move(path), std::move(expectedState), std::move(timers)));
    const bool withIPv6 = redirectHost.compare(u"localhost", Qt::CaseInsensitive) == 0;
    if (!server->bind(ports, withIPv6))
        throw OAuthError::portsInUse(ports);
    return server;
}

// Returns true with the listeners and m_port set, or false when the list runs out, which an empty
// list does at once. Members are assigned only after both families are settled, so a failed
// attempt leaves none behind.
bool LoopbackRedirectServer::bind(QList<quint16> ports, bool withIPv6)
{
    Net::NetworkBackend *backend = Net::NetworkBackendLoader::backend();
    if (!backend)
        throw LoopbackListenError(ports.value(0), Tr::tr("Tallybird's network module could not be loaded."));
    // Listeners go before this object does, and take their calls with them.
    const auto onConnection = [this](std::unique_ptr<Net::LoopbackConnection> link) { accept(std::move(link)); };
    for (const quint16 requested : ports) {
        // Port 0 lets the system choose, so another attempt can get another number. With {0}, IPv4
        // might be given 50123; if ::1 has 50123 taken, the next attempt asks afresh, up to three
        // times. A fixed port would only give the same clash, so it gets one attempt.
        const int attempts = (withIPv6 && requested == 0) ? 3 : 1;
        for (int attempt = 0; attempt < attempts; ++attempt) {
            Net::ListenResult v4 = backend->listen(false, requested, onConnection);
            if (!v4.listener) {
                if (v4.failure == Net::LoopbackListener::Failure::addressInUse
                    || v4.failure == Net::LoopbackListener::Failure::accessDenied)
                    break; // next port
                throw LoopbackListenError(requested, v4.errorString);
            }
            const quint16 bound = v4.listener->port();
            std::unique_ptr<Net::LoopbackListener> v6;
            if (withIPv6) {
                // Asks for the port IPv4 was actually given, not the requested one, since the
                // redirect address can name only one port for both families.
                Net::ListenResult result = backend->listen(true, bound, onConnection);
                if (!result.listener && result.failure == Net::LoopbackListener::Failure::addressInUse) {
                    // ::1 has this port taken: give both up and try again.
                    continue;
                }
                // Without it, no IPv6 here: IPv4 serves alone.
                v6 = std::move(result.listener);
            }
            m_v4 = std::move(v4.listener);
            m_v6 = std::move(v6);
            m_port = bound;
            return true;
        }
    }
    return false;
}

bool LoopbackRedirectServer::isListening() const
{
    return m_v4 && m_v4->isListening();
}

void LoopbackRedirectServer::stop()
{
    // Listeners go first so that no new connection comes in while the open ones are cleared.
    m_v4.reset();
    m_v6.reset();
    // The map is emptied before the links are destroyed, so a callback that runs meanwhile finds
    // no entry and drop() does nothing.
    auto connections = std::move(m_connections);
    m_connections.clear();
    for (auto &[link, connection] : connections) {
        connection.deadline->stop();
        connection.deadline->deleteLater();
    }
    // Each connection is aborted as it goes.
    connections.clear();
}

void LoopbackRedirectServer::accept(std::unique_ptr<Net::LoopbackConnection> link)
{
    // Refused ones are aborted as they go.
    if (static_cast<int>(m_connections.size()) >= maxConnections || !link->peerIsLoopback())
        return;
    Net::LoopbackConnection *raw = link.get();
    Connection connection;
    connection.link = std::move(link);
    connection.deadline = new QTimer(this);
    connection.deadline->setSingleShot(true);
    // The lambdas hold the raw pointer only as a key: read() and drop() look it up before using
    // it, so a connection already gone is ignored.
    connect(connection.deadline, &QTimer::timeout, this, [this, raw] { drop(raw); });
    connection.deadline->start(headDeadlineMs);
    m_connections.emplace(raw, std::move(connection));
    raw->setCallbacks({[this, raw] { read(raw); }, [this, raw] { drop(raw); },
                       [this, raw] {
                           // An answered connection is left in place here so that its reply can
                           // still go out; its restarted deadline bounds how long that takes.
                           if (auto it = m_connections.find(raw); it != m_connections.end() && !it->second.answered)
                               drop(raw);
                       }});
    // Bytes that came in before the callbacks were set may not be announced again, so they are
    // read now.
    if (raw->bytesAvailable() > 0)
        read(raw);
}

void LoopbackRedirectServer::drop(Net::LoopbackConnection *link)
{
    // Taking the entry out before its link is destroyed makes a second drop() for the same link
    // harmless. The timer goes by deleteLater() because this may be running inside its own timeout
    // signal.
    auto node = m_connections.extract(link);
    if (node.empty())
        return;
    node.mapped().deadline->stop();
    node.mapped().deadline->deleteLater();
    // The connection is aborted as the node goes.
}

void LoopbackRedirectServer::send(Net::LoopbackConnection *link, const QByteArray &bytes)
{
    auto it = m_connections.find(link);
    if (it == m_connections.end())
        return;
    it->second.answered = true;
    // The answer goes out, then the connection closes; a peer that never
    // reads it is cut off at the same deadline as a slow head.
    it->second.deadline->start(headDeadlineMs);
    // Last on purpose: should writing lead to a callback that drops the connection, no code here
    // uses the entry afterwards.
    link->writeAndClose(bytes);
}

void LoopbackRedirectServer::read(Net::LoopbackConnection *link)
{
    auto it = m_connections.find(link);
    if (it == m_connections.end() || it->second.answered)
        return;
    Connection &connection = it->second;
    while (link->bytesAvailable() > 0) {
        connection.buffer += link->read(readChunk);
        // Counts everything received, including bytes after the head. Four full chunks make 16,384
        // and still pass; one more byte gets the 431, even if the blank line is among them. No
        // outcome is recorded, so the wait goes on.
        if (connection.buffer.size() > maxHeadBytes) {
            send(link, respond("431 Request Header Fields Too Large", std::nullopt));
            return;
        }
        // The blank line may be split between two reads, so the whole buffer is searched, not just
        // the new chunk.
        const qsizetype end = connection.buffer.indexOf("\r\n\r\n");
        if (end < 0)
            continue;
        const QString head = QString::fromUtf8(connection.buffer.left(end));
        const Answer answer = handle(head, m_path, m_expectedState, m_outcome.has_value());
        // The reply is handed over before finish(), so the browser gets its page whatever the
        // waiter does next.
        send(link, respond(answer.status, answer.body));
        if (answer.outcome)
            finish(*answer.outcome);
        return;
    }
}

void LoopbackRedirectServer::finish(Outcome outcome)
{
    if (m_outcome)
        return;
    m_outcome = std::move(outcome);
    // Resume the waiter from the event loop, never from inside a socket or
    // timer callback that may be unwinding through this object.
    QMetaObject::invokeMethod(this, &LoopbackRedirectServer::outcomeRecorded, Qt::QueuedConnection);
}

QCoro::Task<QString> LoopbackRedirectServer::waitForCode(UsageCore::Duration timeout,
                                                        QPointer<HTTP::CancelToken> cancel)
{
    Q_ASSERT(QThread::currentThread() == thread());
    QPointer<LoopbackRedirectServer> self(this);
    std::unique_ptr<Platform::ContinuousTimer> timer;
    // An outcome recorded before the wait began is returned at once, without a timer; its signal
    // may already have passed.
    if (!m_outcome) {
        if (cancel && cancel->isCancelled()) {
            finish(OAuthError::cancelled());
        } else {
            timer = m_timers();
            connect(timer.get(), &Platform::ContinuousTimer::timeout, this,
                    [this] { finish(OAuthError::timedOut()); });
            if (cancel)
                connect(cancel.data(), &HTTP::CancelToken::cancelled, this,
                        [this] { finish(OAuthError::cancelled()); });
            timer->start(timeout);
            co_await qCoro(this, &LoopbackRedirectServer::outcomeRecorded);
            // The server may have been destroyed during the suspension, so this check must come
            // before any member is touched.
            if (!self)
                throw OAuthError::cancelled();
            timer->stop();
            if (cancel)
                cancel->disconnect(this);
        }
    }
    // Set on every path here, since finish() stores the outcome before it queues the signal. It is
    // not cleared, so a later wait gets the same result.
    if (const QString *code = std::get_if<QString>(&*m_outcome))
        co_return *code;
    throw std::get<OAuthError>(*m_outcome);
}

// No outcome means the request is not this sign-in's answer, and the wait continues. State is
// checked before anything else, so a page that doesn't know it can't end the sign-in, not even
// with "error=access_denied". With the right state, an error wins over a code, and an absent or
// empty code becomes missingCode().
std::optional<LoopbackRedirectServer::Outcome> LoopbackRedirectServer::evaluate(const QHash<QString, QString> &query,
                                                                               const QString &expectedState)
{
    if (query.isEmpty())
        return std::nullopt;
    const auto state = query.constFind(QStringLiteral("state"));
    if (state == query.constEnd() || *state != expectedState)
        return std::nullopt;
    if (const auto error = query.constFind(QStringLiteral("error")); error != query.constEnd()) {
        std::optional<QString> description;
        if (const auto d = query.constFind(QStringLiteral("error_description")); d != query.constEnd())
            description = *d;
        return Outcome(OAuthError::authorizationFailed(*error, description));
    }
    if (const auto code = query.constFind(QStringLiteral("code")); code != query.constEnd() && !code->isEmpty())
        return Outcome(*code);
    return Outcome(OAuthError::missingCode());
}

LoopbackRedirectServer::Answer LoopbackRedirectServer::handle(const QString &head, const QString &path,
                                                              const QString &expectedState, bool hasOutcome)
{
    const QStringList lines = head.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const QStringList parts = lines.value(0).split(u' ', Qt::SkipEmptyParts);
    if (parts.size() < 2 || parts[0] != u"GET")
        return {"400 Bad Request", std::nullopt, std::nullopt};
    // The request target is only a path and query; the prefix makes it a full URL that QUrl can
    // split.
    const QUrl url(QStringLiteral("http://127.0.0.1") + parts[1], QUrl::StrictMode);
    if (!url.isValid())
        return {"400 Bad Request", std::nullopt, std::nullopt};
    // Checked before hasOutcome, so a browser's request for, say, /favicon.ico gets 404 and not
    // the "already handled" page. Decoding makes "/call%62ack" match "/callback".
    if (url.path(QUrl::FullyDecoded) != path)
        return {"404 Not Found", std::nullopt, std::nullopt};
    const QString closeTab = Tr::tr(" You can close this tab.");
    if (hasOutcome) {
        return {"410 Gone",
                page(Tr::tr("Already handled"), Tr::tr("This sign-in link was already used. You can close this tab.")),
                std::nullopt};
    }
    // The provider adds its parameters form-encoded ("+" is a space).
    QHash<QString, QString> query;
    // The query is taken still encoded, so "code=a%26b" stays one parameter instead of being split
    // at the "&".
    const auto items = FormEncoding::decode(url.query(QUrl::FullyEncoded));
    for (const auto &[name, value] : items) {
        // The first of repeated parameters counts: "code=a&code=b" gives "a".
        if (!query.contains(name))
            query.insert(name, value);
    }
    const auto outcome = evaluate(query, expectedState);
    if (!outcome) {
        return {"400 Bad Request",
                page(Tr::tr("Sign-in failed"),
                     Tr::tr("Sign-in failed: the browser response did not match this request.") + closeTab),
                std::nullopt};
    }
    if (const QString *code = std::get_if<QString>(&*outcome)) {
        Q_UNUSED(code);
        return {"200 OK",
                page(Tr::tr("Signed in"),
                     Tr::tr("You're signed in to Tallybird. You can close this tab and return to the menu bar.")),
                outcome};
    }
    return {"400 Bad Request", page(Tr::tr("Sign-in failed"), std::get<OAuthError>(*outcome).description() + closeTab),
            outcome};
}

QByteArray LoopbackRedirectServer::respond(const QByteArray &status, const std::optional<QString> &body)
{
    // Content-Length counts UTF-8 bytes, not characters: the "·" in the page title takes two.
    // Without a body it is 0 and no content type is sent.
    const QByteArray bytes = body ? body->toUtf8() : QByteArray();
    QByteArray out = "HTTP/1.1 " + status + "\r\nConnection: close\r\nCache-Control: no-store\r\n";
    out += "Content-Length: " + QByteArray::number(bytes.size()) + "\r\n";
    if (body)
        out += "Content-Type: text/html; charset=utf-8\r\n";
    out += "\r\n";
    out += bytes;
    return out;
}

QString LoopbackRedirectServer::page(const QString &title, const QString &message)
{
    auto escape = [](QString text) {
        // "&" must go first; done last, it would turn the "&lt;" made from "<" into "&amp;lt;".
        text.replace(u'&', QStringLiteral("&amp;"));
        text.replace(u'<', QStringLiteral("&lt;"));
        text.replace(u'>', QStringLiteral("&gt;"));
        return text;
    };
    return QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>Tallybird \u00B7 ")
        + escape(title)
        + QStringLiteral("</title>\n<style>body{font:16px -apple-system,system-ui,sans-serif;display:grid;"
                         "place-items:center;height:90vh;\nmargin:0;color:#1d1d1f;background:#f5f5f7}@media("
                         "prefers-color-scheme:dark){body{color:#f5f5f7;\nbackground:#1d1d1f}}main{max-width:28rem;"
                         "text-align:center}h1{font-size:1.4rem}</style></head>\n<body><main><h1>")
        + escape(title) + QStringLiteral("</h1><p>") + escape(message) + QStringLiteral("</p></main></body></html>");
}

} // namespace Auth
