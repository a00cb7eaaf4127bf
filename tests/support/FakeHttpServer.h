#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <QUrlQuery>
#include <functional>
#include <utility>

class QTcpSocket;

// One request as the fake server received it.
struct FakeRequest {
    QByteArray method;
    QByteArray target;   // as sent on the request line
    QString path;        // percent-decoded
    QUrlQuery query;
    QList<std::pair<QByteArray, QByteArray>> headers; // in order, as sent
    QByteArray body;

    // First header with that name, ignoring case; empty when absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
};

// What the fake server answers. A delay holds the answer back; `drop`
// closes the connection without any answer.
struct FakeResponse {
    int status = 200;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int delayMs = 0;
    bool drop = false;

    static FakeResponse json(int status, const QByteArray &body);
    static FakeResponse text(int status, const QByteArray &body);
    static FakeResponse redirect(int status, const QByteArray &location);
};

// A small HTTP/1.1 server on a loopback port for tests: routes by method and
// path, one-shot answers queued per route ahead of the route's standing
// answer, every request recorded. Each connection carries one exchange and
// is closed after the answer. Unknown routes get 404.
class FakeHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<FakeResponse(const FakeRequest &)>;

    explicit FakeHttpServer(QObject *parent = nullptr);
    ~FakeHttpServer() override;

    // Listens on 127.0.0.1 (port 0: any free port). Returns false on failure.
    bool listen(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const;
    // "http://127.0.0.1:<port>" + path.
    QUrl url(const QString &path) const;

    void route(const QByteArray &method, const QString &path, Handler handler);
    void route(const QByteArray &method, const QString &path, FakeResponse response);
    // Answers the next request of that route once, before its standing answer.
    void enqueue(const QByteArray &method, const QString &path, FakeResponse response);

    QList<FakeRequest> requests() const { return m_requests; }
    QList<FakeRequest> requests(const QString &path) const;
    void clearRequests() { m_requests.clear(); }

Q_SIGNALS:
    void requestReceived(const FakeRequest &request);

private:
    void accept();
    void read(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const FakeRequest &request);
    static QByteArray serialize(const FakeResponse &response);

    QTcpServer m_server;
    QHash<QString, Handler> m_routes;
    QHash<QString, QQueue<FakeResponse>> m_queued;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<FakeRequest> m_requests;
};
