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

// Whether the answer's body (not compressed) is shorter than its
// Content-Length.
bool isShortOfItsLength(QNetworkReply *reply, const QByteArray &verb, const HTTPResponse &response)
{
    if (verb == "HEAD" || response.status == 204 || response.status == 304 || response.status < 200)
        return false;
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity")
        return false;
    bool ok = false;
    const qint64 expected = reply->rawHeader("Content-Length").trimmed().toLongLong(&ok);
    return ok && response.body.size() < expected;
}

} // namespace

URLSessionHTTPClient::URLSessionHTTPClient(double timeout, NetworkLog *log, QObject *parent)
    : QObject(parent), m_timeout(timeout), m_log(log)
{
}

QNetworkAccessManager *URLSessionHTTPClient::manager() const
{
    if (!m_manager) {
        m_manager = new QNetworkAccessManager(const_cast<URLSessionHTTPClient *>(this));
        m_manager->setCookieJar(new NoCookieJar(m_manager));
        m_manager->setCache(nullptr);
        m_manager->setAutoDeleteReplies(false);
    }
    return m_manager;
}

URLSessionHTTPClient::~URLSessionHTTPClient() = default;

void URLSessionHTTPClient::cancelAll()
{
    if (!m_manager)
        return;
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
    const QByteArray verb = request.method.isEmpty() ? QByteArray("GET") : request.method;
    // A plain GET or HEAD goes to Qt as it is: HTTP lets a client send such
    // a request again on a fresh connection, and Qt follows every redirect
    // of it (only to the same origin when it carries credentials).
    if (request.body.isEmpty() && (verb == "GET" || verb == "HEAD")) {
        const auto policy = carriesCredentials(request) ? QNetworkRequest::SameOriginRedirectPolicy
                                                        : QNetworkRequest::NoLessSafeRedirectPolicy;
        co_return co_await exchange(std::move(request), policy);
    }
    // Anything else goes out at most once per hop: Qt would have to send
    // the body again to follow a 307 or 308 itself, so the redirects are
    // followed here, each with a body of its own, and only to the same
    // origin (such a request carries credentials in its body).
    HTTPRequest current = std::move(request);
    for (int hop = 0;; ++hop) {
        QPointer<URLSessionHTTPClient> self(this);
        HTTPResponse response = co_await exchange(current, QNetworkRequest::ManualRedirectPolicy);
        if (!self)
            throw HTTPError::transport(Tr::tr("cancelled"), -999);
        const auto next = redirectTarget(current, response);
        if (!next || hop >= maxRedirects)
            co_return response;
        current = *next;
    }
}

std::optional<HTTPRequest> URLSessionHTTPClient::redirectTarget(const HTTPRequest &request, const HTTPResponse &response)
{
    const int status = response.status;
    if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308)
        return std::nullopt;
    const auto location = response.header(QStringLiteral("Location"));
    if (!location || location->isEmpty())
        return std::nullopt;
    const QUrl target = request.url.resolved(QUrl(*location));
    // A refused redirect arrives as the 3xx answer it is.
    if (!target.isValid() || target.scheme() != request.url.scheme() || target.host() != request.url.host()
        || target.port(defaultPort(target.scheme())) != request.url.port(defaultPort(request.url.scheme())))
        return std::nullopt;
    HTTPRequest next = request;
    next.url = target;
    const QByteArray verb = request.method.isEmpty() ? QByteArray("GET") : request.method;
    // 307 and 308 keep the method and the body; the others, as every
    // browser does, ask for the new place with a GET (a HEAD stays a HEAD).
    if (status != 307 && status != 308 && verb != "HEAD") {
        next.method = "GET";
        next.body.clear();
        next.headers.removeIf([](const std::pair<QByteArray, QByteArray> &header) {
            return header.first.compare("Content-Type", Qt::CaseInsensitive) == 0
                || header.first.compare("Content-Length", Qt::CaseInsensitive) == 0;
        });
    }
    return next;
}

int URLSessionHTTPClient::defaultPort(const QString &scheme)
{
    return scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1;
}

QCoro::Task<HTTPResponse> URLSessionHTTPClient::exchange(HTTPRequest request,
                                                          QNetworkRequest::RedirectPolicy redirectPolicy)
{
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
    qreq.setAttribute(QNetworkRequest::RedirectPolicyAttribute, redirectPolicy);

    const QByteArray verb = request.method.isEmpty() ? QByteArray("GET") : request.method;
    QNetworkReply *reply = nullptr;
    if (request.body.isEmpty() && verb == "GET") {
        reply = manager()->get(qreq);
    } else if (request.body.isEmpty() && verb == "HEAD") {
        reply = manager()->head(qreq);
    } else {
        // A body that cannot be rewound: Qt cannot send it a second time
        // when its connection drops.
        auto *body = new OneShotBody(request.body);
        reply = manager()->sendCustomRequest(qreq, verb, body);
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
    // Qt rewinds the body of every request answered with 307 or 308, even
    // when it leaves the redirect to us; the one-shot body refuses, and the
    // whole answer is there all the same.
    const int statusCode = statusAttribute.toInt();
    const bool redirectNotRewound =
        reply->error() == QNetworkReply::ContentReSendError && (statusCode == 307 || statusCode == 308);
    if (statusAttribute.isValid() && (!cutOff(reply->error()) || redirectNotRewound)) {
        HTTPResponse response;
        response.status = statusAttribute.toInt();
        for (const auto &[name, value] : reply->rawHeaderPairs())
            response.headers.append({QString::fromLatin1(name), QString::fromUtf8(value)});
        response.body = reply->readAll();
        // Qt may end a plain GET whose connection closed in the middle of
        // the body as if it were whole: a body shorter than it said is a
        // lost connection.
        if (isShortOfItsLength(reply, verb, response)) {
            throw fail(-1005, Tr::tr("The network connection was lost."));
        }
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
