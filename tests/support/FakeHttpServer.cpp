/*
 * Serves scripted HTTP answers from the owning thread's event loop, so nothing is accepted or
 * answered while that loop stands still. Bytes from a socket gather in its own buffer until a
 * whole request has arrived; the request is then parsed, recorded, announced by signal and
 * answered. The queued answers and the standing routes share one key of method and decoded path,
 * so the query string plays no part in choosing an answer. Once the answer is written the socket
 * is closed.
 */
#include "FakeHttpServer.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// "GET" and "/a" give "GET /a". The method is matched by exact case, and it holds no space when it
// comes from a split request line, so keys cannot run together.
QString routeKey(const QByteArray &method, const QString &path)
{
    return QString::fromLatin1(method) + u' ' + path;
}

// A status not listed still makes a well-formed status line: 418 goes out as "HTTP/1.1 418
// Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

} // namespace

QByteArray FakeRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// Tells a header that was sent empty from one that was not sent; header() returns an empty value
// for both.
bool FakeRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

FakeResponse FakeResponse::json(int status, const QByteArray &body)
{
    return {status, {{"Content-Type", "application/json"}}, body, 0, false};
}

FakeResponse FakeResponse::text(int status, const QByteArray &body)
{
    return {status, {{"Content-Type", "text/plain; charset=utf-8"}}, body, 0, false};
}

FakeResponse FakeResponse::redirect(int status, const QByteArray &location)
{
    return {status, {{"Location", location}}, {}, 0, false};
}

FakeHttpServer::FakeHttpServer(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &FakeHttpServer::accept);
}

FakeHttpServer::~FakeHttpServer() = default;

bool FakeHttpServer::listen(const QHostAddress &address, quint16 port)
{
    return m_server.listen(address, port);
}

quint16 FakeHttpServer::port() const
{
    return m_server.serverPort();
}

// Needs a successful listen() first, since the port is 0 until then. The path is filled in last,
// so percent escapes in it are not taken for place markers.
QUrl FakeHttpServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

void FakeHttpServer::route(const QByteArray &method, const QString &path, Handler handler)
{
    // Inserting under an existing key replaces the earlier handler, so a test can change a route
    // midway.
    m_routes.insert(routeKey(method, path), std::move(handler));
}

void FakeHttpServer::route(const QByteArray &method, const QString &path, FakeResponse response)
{
    // The response is captured by value, so the route gives the same answer however often it is
    // asked.
    route(method, path, [response](const FakeRequest &) { return response; });
}

void FakeHttpServer::enqueue(const QByteArray &method, const QString &path, FakeResponse response)
{
    m_queued[routeKey(method, path)].enqueue(std::move(response));
}

QList<FakeRequest> FakeHttpServer::requests(const QString &path) const
{
    QList<FakeRequest> out;
    for (const FakeRequest &request : m_requests) {
        if (request.path == path)
            out.append(request);
    }
    return out;
}

void FakeHttpServer::accept()
{
    // One signal may stand for several waiting connections, so the loop takes them until none is
    // left.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        // An entry here means that this connection has not yet delivered its request; read()
        // relies on that.
        m_buffers.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            // The socket is still emitting this signal, so its deletion has to wait for the event
            // loop.
            socket->deleteLater();
        });
    }
}

void FakeHttpServer::read(QTcpSocket *socket)
{
    // Bytes that arrive after the request was taken are ignored, which keeps a connection to one
    // exchange.
    if (!m_buffers.contains(socket))
        return;
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    // Splitting at the line feed leaves a carriage return on each line; trimmed() removes it
    // below.
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    FakeRequest request;
    // value() gives an empty array for a missing part, so a broken request line ends as an unknown
    // route rather than an index error.
    const QList<QByteArray> parts = lines.value(0).trimmed().split(' ');
    request.method = parts.value(0);
    request.target = parts.value(1);
    qsizetype contentLength = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            contentLength = value.toLongLong();
    }
    // With headEnd at 60 and a length of 10, 74 bytes are needed. Until then nothing is kept but
    // the buffer, and the next read parses the head again.
    if (buffer.size() < headEnd + 4 + contentLength)
        return; // the body is still coming
    request.body = buffer.mid(headEnd + 4, contentLength);
    // This ends the life of the `buffer` reference, so the body must be copied out before it.
    m_buffers.remove(socket);
    // The target is only a path and query; a host in front makes it a full URL to parse.
    // "/a%20b?x=1" yields the path "/a b" and the query x=1.
    const QUrl url(QStringLiteral("http://127.0.0.1") + QString::fromLatin1(request.target));
    request.path = url.path(QUrl::FullyDecoded);
    request.query = QUrlQuery(url);
    m_requests.append(request);
    // The answer is looked up only after this signal, so a directly connected slot can still
    // script the answer to this very request.
    Q_EMIT requestReceived(request);
    answer(socket, request);
}

void FakeHttpServer::answer(QTcpSocket *socket, const FakeRequest &request)
{
    const QString key = routeKey(request.method, request.path);
    FakeResponse response;
    if (auto queued = m_queued.find(key); queued != m_queued.end() && !queued->isEmpty())
        response = queued->dequeue();
    else if (auto handler = m_routes.constFind(key); handler != m_routes.constEnd())
        response = (*handler)(request);
    else
        response = FakeResponse::text(404, "no such route");

    // The client may hang up during the delay and the socket be deleted, which this pointer then
    // shows as null.
    QPointer<QTcpSocket> target(socket);
    auto send = [target, response] {
        if (!target)
            return;
        if (response.drop) {
            target->abort();
            return;
        }
        target->write(serialize(response));
        // Closes only after the pending bytes are written, whereas abort() above discards them.
        target->disconnectFromHost();
    };
    if (response.delayMs > 0)
        QTimer::singleShot(response.delayMs, this, send);
    else
        send();
}

QByteArray FakeHttpServer::serialize(const FakeResponse &response)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    bool hasLength = false;
    for (const auto &[name, value] : response.headers) {
        out += name + ": " + value + "\r\n";
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            hasLength = true;
    }
    // A Content-Length given in the response wins, so a script can announce a length that differs
    // from the body.
    if (!hasLength)
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += response.body;
    return out;
}
