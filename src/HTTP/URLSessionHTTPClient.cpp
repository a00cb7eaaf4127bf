#include "HTTP/URLSessionHTTPClient.h"

#include "HTTP/HTTPError.h"
#include "HTTP/OneShotBody.h"
#include "HTTP/Redactor.h"
#include "HTTP/Tr.h"

#include <QCoroNetworkReply>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>

namespace HTTP {

namespace {

std::atomic<bool> s_loopbackOnly{false};

UsageCore::Timestamp wallNow()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// A jar that keeps nothing and hands out nothing.
class NoCookieJar final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

int timerMilliseconds(double seconds)
{
    const double ms = seconds * 1000.0;
    if (!(ms > 0))
        return 0;
    return static_cast<int>(std::min(ms, 2147483647.0));
}

bool isLoopbackHost(const QUrl &url)
{
    const QString host = url.host();
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

bool carriesCredentials(const HTTPRequest &request)
{
    if (!request.body.isEmpty())
        return true;
    for (const auto &header : request.headers) {
        if (header.first.compare("Authorization", Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

struct UrlErrorText {
    int code;
    QString message;
};

UrlErrorText mapError(QNetworkReply *reply, bool timedOut, const QUrl &url, const QString &described)
{
    switch (reply->error()) {
    case QNetworkReply::OperationCanceledError:
        if (timedOut)
            return {-1001, Tr::tr("The request timed out.")};
        return {-999, Tr::tr("cancelled")};
    case QNetworkReply::TimeoutError:
        return {-1001, Tr::tr("The request timed out.")};
    case QNetworkReply::HostNotFoundError:
        return {-1003, Tr::tr("A server with the specified hostname could not be found.")};
    case QNetworkReply::ConnectionRefusedError:
        return {-1004, Tr::tr("Could not connect to the server.")};
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ContentReSendError: // lost after the body went out; never sent again
        return {-1005, Tr::tr("The network connection was lost.")};
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return {-1009, Tr::tr("The Internet connection appears to be offline.")};
    case QNetworkReply::SslHandshakeFailedError:
        return {-1200, Tr::tr("A secure connection to the server could not be made.")};
    default:
        break;
    }
    // Qt's text names the full URL with its query: swap it for the logged form.
    QString text = reply->errorString();
    for (const QString &form : {url.toString(), url.toString(QUrl::FullyEncoded), url.toDisplayString()}) {
        if (!form.isEmpty())
            text.replace(form, described);
    }
    return {static_cast<int>(reply->error()), Redactor::redact(text)};
}

// Whether an answer whose status line arrived ended before its whole body:
// a dropped connection, a time-out or cancel, a proxy fault, or a broken
// framing. Qt's other errors restate the status code or a redirect it did
// not follow, whose answer is whole.
bool cutOff(QNetworkReply::NetworkError error)
{
    if (error == QNetworkReply::InsecureRedirectError || error == QNetworkReply::TooManyRedirectsError)
        return false;
    // A connection lost while the answer came in may end as a resend that
    // the one-shot body refused.
    return (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
        || error == QNetworkReply::ContentReSendError || error == QNetworkReply::ProtocolFailure;
}

} // namespace

URLSessionHTTPClient::URLSessionHTTPClient(double timeout, NetworkLog *log, QObject *parent)
    : QObject(parent), m_manager(new QNetworkAccessManager(this)), m_timeout(timeout), m_log(log)
{
    m_manager->setCookieJar(new NoCookieJar(m_manager));
    m_manager->setCache(nullptr);
    m_manager->setAutoDeleteReplies(false);
}

URLSessionHTTPClient::~URLSessionHTTPClient() = default;

void URLSessionHTTPClient::cancelAll()
{
    const auto replies = m_manager->findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly);
    for (const QPointer<QNetworkReply> reply : replies) {
        if (reply && reply->isRunning())
            reply->abort();
    }
}

void URLSessionHTTPClient::setLoopbackOnly(bool on)
{
    s_loopbackOnly = on;
}

bool URLSessionHTTPClient::loopbackOnly()
{
    return s_loopbackOnly;
}

QCoro::Task<HTTPResponse> URLSessionHTTPClient::send(HTTPRequest request)
{
    Q_ASSERT(QThread::currentThread() == thread());
    QPointer<URLSessionHTTPClient> self(this);
    NetworkLog *log = m_log;
    const UsageCore::Timestamp start = wallNow();
    const QString method = request.method.isEmpty() ? QStringLiteral("GET") : QString::fromLatin1(request.method);
    const QString described = NetworkLog::describe(request.url);

    auto fail = [&](int code, const QString &message) {
        if (log) {
            log->record({start, method, described, std::nullopt,
                         QStringLiteral("URLError ") + QString::number(code), wallNow() - start, 0});
        }
        return HTTPError::transport(message, code);
    };

    if (s_loopbackOnly && !isLoopbackHost(request.url))
        throw fail(-1003, QStringLiteral("Refused a request to %1: this build only reaches loopback hosts.")
                              .arg(request.url.host()));
    if (request.cancel && request.cancel->isCancelled())
        throw fail(-999, Tr::tr("cancelled"));

    QNetworkRequest qreq(request.url);
    for (const auto &[name, value] : request.headers)
        qreq.setRawHeader(name, value);
    qreq.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    qreq.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    qreq.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    qreq.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    qreq.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                      carriesCredentials(request) ? QNetworkRequest::SameOriginRedirectPolicy
                                                  : QNetworkRequest::NoLessSafeRedirectPolicy);

    // Every request but HEAD goes out through a body device that cannot be
    // rewound, so that Qt cannot send it a second time when its connection
    // drops (it does so even for a GET). A GET thus says "Content-Length: 0".
    const QByteArray verb = request.method.isEmpty() ? QByteArray("GET") : request.method;
    QNetworkReply *reply = nullptr;
    if (request.body.isEmpty() && verb == "HEAD") {
        reply = m_manager->head(qreq);
    } else {
        auto *body = new OneShotBody(request.body);
        reply = m_manager->sendCustomRequest(qreq, verb, body);
        body->setParent(reply);
    }
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> guard(reply, [](QNetworkReply *r) { r->deleteLater(); });

    auto timedOut = std::make_shared<bool>(false);
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    timer->setInterval(timerMilliseconds(request.timeout.value_or(m_timeout)));
    QObject::connect(timer, &QTimer::timeout, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, timer, qOverload<>(&QTimer::start));
    QObject::connect(reply, &QNetworkReply::uploadProgress, timer, qOverload<>(&QTimer::start));
    QObject::connect(reply, &QNetworkReply::metaDataChanged, timer, qOverload<>(&QTimer::start));
    if (request.cancel)
        QObject::connect(request.cancel.data(), &CancelToken::cancelled, reply, &QNetworkReply::abort);
    timer->start();

    // Resumed right inside the reply's finished signal, so that cancelAll()
    // ends every caller before it returns.
    if (!reply->isFinished())
        co_await reply;
    timer->stop();
    if (!self)
        throw HTTPError::transport(Tr::tr("cancelled"), -999);

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (statusAttribute.isValid() && !cutOff(reply->error())) {
        HTTPResponse response;
        response.status = statusAttribute.toInt();
        for (const auto &[name, value] : reply->rawHeaderPairs())
            response.headers.append({QString::fromLatin1(name), QString::fromUtf8(value)});
        response.body = reply->readAll();
        if (log) {
            log->record({start, method, described, response.status, std::nullopt, wallNow() - start,
                         static_cast<qint64>(response.body.size())});
        }
        co_return response;
    }
    const UrlErrorText mapped = mapError(reply, *timedOut, request.url, described);
    throw fail(mapped.code, mapped.message);
}

} // namespace HTTP
