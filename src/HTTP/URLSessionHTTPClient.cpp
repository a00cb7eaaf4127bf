#include "HTTP/URLSessionHTTPClient.h"

#include "HTTP/HTTPError.h"
#include "HTTP/Redactor.h"
#include "HTTP/Tr.h"
#include "Net/LoopbackHost.h"
#include "Net/NetworkBackendLoader.h"

#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <coroutine>
#include <memory>

namespace HTTP {

namespace {

using Net::TransportError;

std::atomic<bool> s_loopbackOnly{false};

UsageCore::Timestamp wallNow()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

int timerMilliseconds(double seconds)
{
    const double ms = seconds * 1000.0;
    if (!(ms > 0))
        return 0;
    return static_cast<int>(std::min(ms, 2147483647.0));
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

// The first value of a header received (names compared case-insensitively).
QByteArray rawHeader(const Net::TransportAnswer &answer, QByteArrayView name)
{
    for (const auto &[key, value] : answer.headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// One exchange in flight and what ends its wait: its end, no progress for
// its time-out, or its cancel token. The waiter resumes right inside the
// transport's finished call, so that cancelAll() ends every caller before
// it returns.
class ExchangeWait final : public QObject {
    Q_OBJECT
public:
    explicit ExchangeWait(int timeoutMs)
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(timeoutMs);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_timedOut = true;
            abort();
        });
    }

    void begin(std::unique_ptr<Net::TransportExchange> exchange, const QPointer<CancelToken> &cancel)
    {
        m_exchange = std::move(exchange);
        if (cancel)
            m_cancelConnection = connect(cancel.data(), &CancelToken::cancelled, this, [this] { abort(); });
        m_timer.start();
    }

    Net::TransportExchange &exchange() const { return *m_exchange; }
    bool timedOut() const { return m_timedOut; }
    void progressed() { m_timer.start(); }
    void stopTimer() { m_timer.stop(); }

    void finished()
    {
        m_finished = true;
        if (auto waiting = std::exchange(m_waiting, {}))
            waiting.resume();
    }

    // Lets the exchange go; deleted later (this may run inside its signals).
    static void release(ExchangeWait *wait)
    {
        wait->m_timer.stop();
        QObject::disconnect(wait->m_cancelConnection);
        wait->m_exchange.reset();
        wait->deleteLater();
    }

    struct Awaiter {
        ExchangeWait *wait;
        bool await_ready() const noexcept { return wait->m_finished || wait->m_exchange->isFinished(); }
        void await_suspend(std::coroutine_handle<> waiting) noexcept { wait->m_waiting = waiting; }
        void await_resume() const noexcept {}
    };
    Awaiter untilFinished() { return Awaiter{this}; }

private:
    void abort()
    {
        if (m_exchange)
            m_exchange->abort();
    }

    QTimer m_timer;
    std::unique_ptr<Net::TransportExchange> m_exchange;
    QMetaObject::Connection m_cancelConnection;
    std::coroutine_handle<> m_waiting;
    bool m_timedOut = false;
    bool m_finished = false;
};

struct UrlErrorText {
    int code;
    QString message;
};

UrlErrorText mapError(const Net::TransportAnswer &answer, bool timedOut, const QUrl &url, const QString &described)
{
    switch (TransportError(answer.error)) {
    case TransportError::operationCanceled:
        if (timedOut)
            return {-1001, Tr::tr("The request timed out.")};
        return {-999, Tr::tr("cancelled")};
    case TransportError::timeout:
        return {-1001, Tr::tr("The request timed out.")};
    case TransportError::hostNotFound:
        return {-1003, Tr::tr("A server with the specified hostname could not be found.")};
    case TransportError::connectionRefused:
        return {-1004, Tr::tr("Could not connect to the server.")};
    case TransportError::remoteHostClosed:
    case TransportError::contentReSend: // lost after the body went out; never sent again
        return {-1005, Tr::tr("The network connection was lost.")};
    case TransportError::temporaryNetworkFailure:
    case TransportError::networkSessionFailed:
        return {-1009, Tr::tr("The Internet connection appears to be offline.")};
    case TransportError::sslHandshakeFailed:
        return {-1200, Tr::tr("A secure connection to the server could not be made.")};
    default:
        break;
    }
    // Qt's text names the full URL with its query: swap it for the logged form.
    QString text = answer.errorString;
    for (const QString &form : {url.toString(), url.toString(QUrl::FullyEncoded), url.toDisplayString()}) {
        if (!form.isEmpty())
            text.replace(form, described);
    }
    return {answer.error, Redactor::redact(text)};
}

// Whether an answer whose status line arrived ended before its whole body:
// a dropped connection, a time-out or cancel, a proxy fault, or a broken
// framing. Qt's other errors restate the status code or a redirect it did
// not follow, whose answer is whole.
// Whether Qt refused to follow a redirect (to another origin, or one too
// many): the answer is the redirect itself, its page maybe not read.
bool refusedRedirect(int error)
{
    return error == int(TransportError::insecureRedirect) || error == int(TransportError::tooManyRedirects);
}

bool cutOff(int error)
{
    if (refusedRedirect(error))
        return false;
    // A connection lost while the answer came in may end as a resend that
    // the one-shot body refused.
    return (error > int(TransportError::none) && error < int(TransportError::contentAccessDenied))
        || error == int(TransportError::contentReSend) || error == int(TransportError::protocolFailure);
}

// Whether the answer's body (not compressed) is shorter than its
// Content-Length.
bool isShortOfItsLength(const Net::TransportAnswer &answer, const QByteArray &verb, const HTTPResponse &response)
{
    if (verb == "HEAD" || response.status == 204 || response.status == 304 || response.status < 200)
        return false;
    const QByteArray encoding = rawHeader(answer, "Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity")
        return false;
    bool ok = false;
    const qint64 expected = rawHeader(answer, "Content-Length").trimmed().toLongLong(&ok);
    return ok && response.body.size() < expected;
}

} // namespace

URLSessionHTTPClient::URLSessionHTTPClient(double timeout, NetworkLog *log, QObject *parent)
    : QObject(parent), m_timeout(timeout), m_log(log)
{
}

Net::HttpTransport *URLSessionHTTPClient::transport() const
{
    if (!m_transport) {
        if (Net::NetworkBackend *backend = Net::NetworkBackendLoader::backend())
            m_transport = backend->makeHttpTransport();
    }
    return m_transport.get();
}

URLSessionHTTPClient::~URLSessionHTTPClient() = default;

void URLSessionHTTPClient::cancelAll()
{
    if (m_transport)
        m_transport->abortAll();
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
        const auto policy = carriesCredentials(request) ? Net::RedirectPolicy::sameOrigin
                                                        : Net::RedirectPolicy::noLessSafe;
        co_return co_await exchange(std::move(request), policy);
    }
    // Anything else goes out at most once per hop: Qt would have to send
    // the body again to follow a 307 or 308 itself, so the redirects are
    // followed here, each with a body of its own, and only to the same
    // origin (such a request carries credentials in its body).
    HTTPRequest current = std::move(request);
    for (int hop = 0;; ++hop) {
        QPointer<URLSessionHTTPClient> self(this);
        HTTPResponse response = co_await exchange(current, Net::RedirectPolicy::none);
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

QCoro::Task<HTTPResponse> URLSessionHTTPClient::exchange(HTTPRequest request, Net::RedirectPolicy redirectPolicy)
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

    if (s_loopbackOnly && !Net::isLoopbackHost(request.url.host()))
        throw fail(-1003, QStringLiteral("Refused a request to %1: this build only reaches loopback hosts.")
                              .arg(request.url.host()));
    if (request.cancel && request.cancel->isCancelled())
        throw fail(-999, Tr::tr("cancelled"));

    Net::HttpTransport *transport = this->transport();
    if (!transport)
        throw fail(-1, Tr::tr("Tallybird's network module could not be loaded."));

    const QByteArray verb = request.method.isEmpty() ? QByteArray("GET") : request.method;
    const std::unique_ptr<ExchangeWait, void (*)(ExchangeWait *)> wait(
        new ExchangeWait(timerMilliseconds(request.timeout.value_or(m_timeout))), &ExchangeWait::release);
    const QPointer<ExchangeWait> waiting(wait.get());
    Net::ExchangeCallbacks callbacks;
    callbacks.progressed = [waiting] {
        if (waiting)
            waiting->progressed();
    };
    callbacks.finished = [waiting] {
        if (waiting)
            waiting->finished();
    };
    wait->begin(transport->start({request.url, verb, request.headers, request.body, redirectPolicy},
                                 std::move(callbacks)),
                request.cancel);

    co_await wait->untilFinished();
    wait->stopTimer();
    if (!self)
        throw HTTPError::transport(Tr::tr("cancelled"), -999);

    const Net::TransportAnswer answer = wait->exchange().answer();
    // Qt rewinds the body of every request answered with 307 or 308, even
    // when it leaves the redirect to us; the one-shot body refuses, and the
    // whole answer is there all the same.
    const int statusCode = answer.status.value_or(0);
    const bool redirectNotRewound =
        answer.error == int(TransportError::contentReSend) && (statusCode == 307 || statusCode == 308);
    if (answer.status && (!cutOff(answer.error) || redirectNotRewound)) {
        HTTPResponse response;
        response.status = *answer.status;
        for (const auto &[name, value] : answer.headers)
            response.headers.append({QString::fromLatin1(name), QString::fromUtf8(value)});
        response.body = answer.body;
        // Qt may end a plain GET whose connection closed in the middle of
        // the body as if it were whole: a body shorter than it said is a
        // lost connection. A redirect Qt refused to follow (to another
        // host) ends before its page is read, and is no lost connection.
        if (!refusedRedirect(answer.error) && isShortOfItsLength(answer, verb, response)) {
            throw fail(-1005, Tr::tr("The network connection was lost."));
        }
        if (log) {
            log->record({start, method, described, response.status, std::nullopt, wallNow() - start,
                         static_cast<qint64>(response.body.size())});
        }
        co_return response;
    }
    const UrlErrorText mapped = mapError(answer, wait->timedOut(), request.url, described);
    throw fail(mapped.code, mapped.message);
}

} // namespace HTTP

#include "URLSessionHTTPClient.moc"
