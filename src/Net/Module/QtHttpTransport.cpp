/*
 * Turns each request into one QNetworkReply and wraps it in an exchange that reports the reply's
 * signals through callbacks. start() builds the Qt request with cache and cookies switched off,
 * chooses the send call by verb and body, and gives the reply to a QtExchange, which reads status,
 * headers, body and error from it in answer(). The replies are children of the manager, which is
 * how abortAll() finds them. An exchange that outlives the transport is left with a null reply
 * pointer and answers as canceled.
 */
#include "Net/Module/QtHttpTransport.h"

#include "Net/Module/OneShotBody.h"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace Net {

namespace {

// Compared at compile time because answer() passes Qt's number on by a plain cast: a value that
// differs stops the build.
static_assert(int(TransportError::connectionRefused) == QNetworkReply::ConnectionRefusedError);
static_assert(int(TransportError::remoteHostClosed) == QNetworkReply::RemoteHostClosedError);
static_assert(int(TransportError::hostNotFound) == QNetworkReply::HostNotFoundError);
static_assert(int(TransportError::timeout) == QNetworkReply::TimeoutError);
static_assert(int(TransportError::operationCanceled) == QNetworkReply::OperationCanceledError);
static_assert(int(TransportError::sslHandshakeFailed) == QNetworkReply::SslHandshakeFailedError);
static_assert(int(TransportError::temporaryNetworkFailure) == QNetworkReply::TemporaryNetworkFailureError);
static_assert(int(TransportError::networkSessionFailed) == QNetworkReply::NetworkSessionFailedError);
static_assert(int(TransportError::tooManyRedirects) == QNetworkReply::TooManyRedirectsError);
static_assert(int(TransportError::insecureRedirect) == QNetworkReply::InsecureRedirectError);
static_assert(int(TransportError::contentAccessDenied) == QNetworkReply::ContentAccessDenied);
static_assert(int(TransportError::contentReSend) == QNetworkReply::ContentReSendError);
static_assert(int(TransportError::protocolFailure) == QNetworkReply::ProtocolFailure);

// A jar that keeps nothing and hands out nothing.
class NoCookieJar final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

QNetworkRequest::RedirectPolicy qtPolicy(RedirectPolicy policy)
{
    switch (policy) {
    case RedirectPolicy::sameOrigin:
        return QNetworkRequest::SameOriginRedirectPolicy;
    case RedirectPolicy::noLessSafe:
        return QNetworkRequest::NoLessSafeRedirectPolicy;
    case RedirectPolicy::none:
        break;
    }
    // With the manual policy a 302, for example, comes back as the answer itself, its Location
    // header among the others.
    return QNetworkRequest::ManualRedirectPolicy;
}

// Calls a copy of `callback`, so that the call may delete what holds it.
void call(const std::function<void()> &callback)
{
    if (!callback)
        return;
    const std::function<void()> copy = callback;
    copy();
}

class QtExchange final : public TransportExchange {
public:
    QtExchange(QNetworkReply *reply, const ExchangeCallbacks &callbacks) : m_reply(reply)
    {
        const auto progressed = [f = callbacks.progressed] { call(f); };
        // The handles are kept so that the destructor can cut the callbacks off while the reply
        // itself lives on for a moment.
        m_connections = {
            QObject::connect(reply, &QNetworkReply::downloadProgress, reply, progressed),
            QObject::connect(reply, &QNetworkReply::uploadProgress, reply, progressed),
            QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, progressed),
            QObject::connect(reply, &QNetworkReply::finished, reply, [f = callbacks.finished] { call(f); }),
        };
    }

    ~QtExchange() override
    {
        // Cut first: the reply is only deleted later, and no signal it sends until then may reach
        // the callbacks.
        for (const auto &connection : m_connections)
            QObject::disconnect(connection);
        // Deleted later: this may run inside one of the reply's signals.
        if (m_reply)
            m_reply->deleteLater();
    }

    void abort() override
    {
        // Qt emits finished inside this call, and the callback may delete this exchange, so no
        // member may be touched afterwards.
        if (m_reply)
            m_reply->abort();
    }

    // A reply that is gone counts as finished, so nobody waits for a signal that cannot come any
    // more.
    bool isFinished() const override { return !m_reply || m_reply->isFinished(); }

    TransportAnswer answer() override
    {
        TransportAnswer answer;
        if (!m_reply) {
            answer.error = int(TransportError::operationCanceled);
            return answer;
        }
        // The attribute is invalid when no status line arrived, as after a refused connection; the
        // status then stays empty instead of becoming 0.
        if (const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute); status.isValid())
            answer.status = status.toInt();
        answer.headers = m_reply->rawHeaderPairs();
        // Reading empties the reply, so a second answer() has the same status and headers but no
        // body.
        answer.body = m_reply->readAll();
        answer.error = int(m_reply->error());
        answer.errorString = m_reply->errorString();
        return answer;
    }

private:
    QPointer<QNetworkReply> m_reply;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace

QtHttpTransport::QtHttpTransport() : m_manager(std::make_unique<QNetworkAccessManager>())
{
    m_manager->setCookieJar(new NoCookieJar(m_manager.get()));
    m_manager->setCache(nullptr);
    // With automatic deletion a reply would go soon after its finished signal, and an answer()
    // called later would find nothing to read.
    m_manager->setAutoDeleteReplies(false);
}

QtHttpTransport::~QtHttpTransport() = default;

std::unique_ptr<TransportExchange> QtHttpTransport::start(const TransportRequest &request, ExchangeCallbacks callbacks)
{
    QNetworkRequest qreq(request.url);
    // setRawHeader() keeps one value per name: when a name is listed twice, the later value
    // replaces the earlier one.
    for (const auto &[name, value] : request.headers)
        qreq.setRawHeader(name, value);
    qreq.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    qreq.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Manual makes Qt leave the cookie jar aside; a Cookie header set by the caller above still
    // goes out as it is.
    qreq.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    qreq.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    qreq.setAttribute(QNetworkRequest::RedirectPolicyAttribute, qtPolicy(request.redirects));

    // The verb is compared as written: "get" in small letters would take the custom path below,
    // not the plain GET.
    const QByteArray verb = request.verb.isEmpty() ? QByteArray("GET") : request.verb;
    QNetworkReply *reply = nullptr;
    if (request.body.isEmpty() && verb == "GET") {
        reply = m_manager->get(qreq);
    } else if (request.body.isEmpty() && verb == "HEAD") {
        reply = m_manager->head(qreq);
    } else {
        // A body that cannot be rewound: Qt cannot send it a second time
        // when its connection drops.
        auto *body = new OneShotBody(request.body);
        // A POST with an empty body comes here too, and OneShotBody refuses to rewind that one as
        // well.
        reply = m_manager->sendCustomRequest(qreq, verb, body);
        // The body must live as long as Qt may read from it, so the reply owns it and takes it
        // along when deleted.
        body->setParent(reply);
    }
    return std::make_unique<QtExchange>(reply, callbacks);
}

void QtHttpTransport::abortAll()
{
    const auto replies = m_manager->findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly);
    for (const QPointer<QNetworkReply> reply : replies) {
        // Finished replies stay children of the manager until their exchanges let them go; they
        // are passed over here.
        if (reply && reply->isRunning())
            reply->abort();
    }
}

} // namespace Net
