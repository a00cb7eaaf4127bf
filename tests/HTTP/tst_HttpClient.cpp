// test-timeout: 90
#include "AsyncWait.h"
#include "FakeHttpServer.h"
#include "HTTP/AppUserAgent.h"
#include "HTTP/HTTPError.h"
#include "HTTP/NetworkLog.h"
#include "HTTP/URLSessionHTTPClient.h"

#include <QCoroTask>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <ctime>
#include <limits>

using namespace HTTP;

namespace {

HTTPRequest get(const QUrl &url)
{
    HTTPRequest r;
    r.url = url;
    r.setHeader("User-Agent", AppUserAgent::value().toUtf8());
    return r;
}

HTTPError sendExpectingError(URLSessionHTTPClient &client, HTTPRequest request)
{
    return AsyncWait::error<HTTPError>(client.send(std::move(request)));
}

// Sends `request`, then counts it in `ended`, and in `cancelled` when it
// failed as cancelled.
QCoro::Task<> sendCountingCancels(URLSessionHTTPClient *client, HTTPRequest request, int *ended, int *cancelled)
{
    try {
        co_await client->send(std::move(request));
    } catch (const HTTPError &e) {
        if (e.isCancelled())
            ++*cancelled;
    }
    ++*ended;
}

QString randomToken(QRandomGenerator &rng)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    QString t;
    const int n = 12 + int(rng.bounded(40));
    for (int i = 0; i < n; ++i)
        t += QChar(alphabet[rng.bounded(64)]);
    return t;
}

} // namespace

class TestHTTPClient : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        URLSessionHTTPClient::setLoopbackOnly(true);
        QVERIFY(server.listen());
        QVERIFY(other.listen());
    }

    void systemVersion_data()
    {
        QTest::addColumn<QString>("release");
        QTest::addColumn<QString>("version");
        QTest::newRow("debian") << "6.1.0-18-amd64" << "6.1.0";
        QTest::newRow("two numbers") << "5.10" << "5.10.0";
        QTest::newRow("four numbers") << "1.2.3.4" << "1.2.3";
        QTest::newRow("plus suffix") << "6.8.12+rpt-rpi-v8" << "6.8.12";
        QTest::newRow("garbage") << "unknown" << "0.0.0";
    }
    void systemVersion()
    {
        QFETCH(QString, release);
        QFETCH(QString, version);
        QCOMPARE(AppUserAgent::systemVersion(release), version);
        QCOMPARE(AppUserAgent::value("", release), "Tallybird/dev (Linux " + version + ")");
        QCOMPARE(AppUserAgent::value("1.4.2", release), "Tallybird/1.4.2 (Linux " + version + ")");
    }

    void sendsTheExactUserAgentAndHeaderOrder()
    {
        server.route("GET", "/ua", FakeResponse::json(200, "{}"));
        HTTPRequest r;
        r.url = server.url("/ua");
        r.setHeader("Authorization", "Bearer x");
        r.setHeader("Accept", "application/json");
        r.setHeader("User-Agent", AppUserAgent::value().toUtf8());
        AsyncWait::result(client.send(r));
        const FakeRequest seen = server.requests("/ua").last();
        QCOMPARE(seen.header("User-Agent"), AppUserAgent::value().toUtf8());
        // The build's version: the project's, as this build names no other.
        QVERIFY(QRegularExpression("^Tallybird/" + QRegularExpression::escape(TALLYBIRD_PROJECT_VERSION)
                                   + " \\(Linux \\d+\\.\\d+\\.\\d+\\)$")
                    .match(AppUserAgent::value())
                    .hasMatch());
        QStringList order;
        for (const auto &h : seen.headers) {
            if (h.first == "Authorization" || h.first == "Accept" || h.first == "User-Agent")
                order << QString::fromLatin1(h.first);
        }
        QCOMPARE(order, QStringList({"Authorization", "Accept", "User-Agent"}));
    }

    void returnsEveryStatusAndLogsIt()
    {
        NetworkLog::shared();
        NetworkLog log(10);
        URLSessionHTTPClient logged(20, &log);
        server.route("GET", "/missing", FakeResponse::text(404, "nope"));
        const HTTPResponse response = AsyncWait::result(logged.send(get(server.url("/missing?code=secret"))));
        QCOMPARE(response.status, 404);
        QCOMPARE(response.body, QByteArray("nope"));
        QCOMPARE(response.header(u"content-type"), QString("text/plain; charset=utf-8"));
        const auto entries = log.entries();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].url, server.url("/missing").toString());
        QCOMPARE(entries[0].status, 404);
        QCOMPARE(entries[0].bytes, 4);
        QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ  GET http://127.0.0.1:\\d+/missing  404  \\d+ ms  4 B$")
                    .match(log.text()).hasMatch());
    }

    void timeoutIsNotCancel()
    {
        NetworkLog log(10);
        URLSessionHTTPClient quick(0.3, &log);
        FakeResponse slow = FakeResponse::json(200, "{}");
        slow.delayMs = 3000;
        server.route("GET", "/slow", slow);

        const HTTPError timedOut = sendExpectingError(quick, get(server.url("/slow")));
        QVERIFY(timedOut.isTimeout());
        QCOMPARE(timedOut.urlErrorCode(), -1001);
        QCOMPARE(timedOut.description(), QString("Network error: The request timed out."));
        QVERIFY(timedOut.isTransient());

        CancelToken token;
        HTTPRequest r = get(server.url("/slow"));
        r.cancel = &token;
        QTimer::singleShot(100, &token, &CancelToken::cancel);
        const HTTPError cancelled = sendExpectingError(client, r);
        QVERIFY(cancelled.isCancelled());
        QVERIFY(!cancelled.isTimeout());
        QCOMPARE(cancelled.description(), QString("Network error: cancelled"));

        // A per-request time-out overrides the client's.
        HTTPRequest overridden = get(server.url("/slow"));
        overridden.timeout = 0.2;
        QVERIFY(sendExpectingError(client, overridden).isTimeout());

        QCOMPARE(log.entries().size(), 1);
        QCOMPARE(log.entries()[0].error, QString("URLError -1001"));
        QCOMPARE(log.entries()[0].bytes, 0);
    }

    void progressKeepsASlowDownloadAlive()
    {
        // Each chunk arrives before the inactivity time-out, the whole
        // answer only after several time-outs' worth of time.
        URLSessionHTTPClient quick(1.5, nullptr);
        QTcpServer raw;
        QVERIFY(raw.listen(QHostAddress::LocalHost));
        connect(&raw, &QTcpServer::newConnection, this, [&raw] {
            QTcpSocket *s = raw.nextPendingConnection();
            s->write("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\n");
            for (int i = 1; i <= 5; ++i) {
                QTimer::singleShot(i * 500, s, [s, i] {
                    s->write("x");
                    if (i == 5)
                        s->disconnectFromHost();
                });
            }
        });
        const HTTPResponse response =
            AsyncWait::result(quick.send(get(QUrl(QString("http://127.0.0.1:%1/drip").arg(raw.serverPort())))));
        QCOMPARE(response.body, QByteArray("xxxxx"));
    }

    // An answer that stops after its headers is a failure, never a success
    // with part of the body.
    void answerCutOffAfterItsHeadersFails_data()
    {
        QTest::addColumn<bool>("close");
        QTest::addColumn<double>("timeout");
        QTest::addColumn<int>("code");
        QTest::newRow("stalls") << false << 0.5 << -1001;
        QTest::newRow("closes") << true << 10.0 << -1005;
    }
    void answerCutOffAfterItsHeadersFails()
    {
        QFETCH(bool, close);
        QFETCH(double, timeout);
        QFETCH(int, code);
        URLSessionHTTPClient quick(timeout, nullptr);
        QTcpServer raw;
        QVERIFY(raw.listen(QHostAddress::LocalHost));
        connect(&raw, &QTcpServer::newConnection, this, [&raw, close] {
            QTcpSocket *s = raw.nextPendingConnection();
            s->write("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n{\"a\"");
            if (close)
                QTimer::singleShot(100, s, [s] { s->disconnectFromHost(); });
        });
        const HTTPError e = sendExpectingError(quick, get(QUrl(QString("http://127.0.0.1:%1/cut").arg(raw.serverPort()))));
        QCOMPARE(e.kind(), HTTPError::Kind::transport);
        QCOMPARE(e.urlErrorCode(), code);
    }

    // The owner ends every request in flight before it takes their callers
    // down: each caller has gone on with "cancelled" when cancelAll returns.
    void cancelAllEndsEveryCallerAtOnce()
    {
        FakeResponse silent = FakeResponse::text(200, "late");
        silent.delayMs = 10000;
        server.route("GET", "/silent", silent);
        URLSessionHTTPClient owner(30, nullptr);
        int ended = 0;
        int cancelled = 0;
        auto first = sendCountingCancels(&owner, get(server.url("/silent")), &ended, &cancelled);
        auto second = sendCountingCancels(&owner, get(server.url("/silent")), &ended, &cancelled);
        QTRY_COMPARE(server.requests("/silent").size(), 2);
        QCOMPARE(ended, 0);
        owner.cancelAll();
        QCOMPARE(ended, 2);
        QCOMPARE(cancelled, 2);
    }

    void keepsNoCookies()
    {
        server.route("GET", "/set", FakeResponse{200, {{"Set-Cookie", "session=abc; Path=/"}}, "ok", 0, false});
        server.route("GET", "/next", FakeResponse::text(200, "ok"));
        AsyncWait::result(client.send(get(server.url("/set"))));
        AsyncWait::result(client.send(get(server.url("/next"))));
        QVERIFY(!server.requests("/next").last().hasHeader("Cookie"));
    }

    void noAuthorizationAcrossOrigins()
    {
        other.route("GET", "/landing", FakeResponse::text(200, "landed"));
        server.route("GET", "/away", FakeResponse::redirect(302, other.url("/landing").toEncoded()));
        server.route("GET", "/here", FakeResponse::redirect(302, "/landing-here"));
        server.route("GET", "/landing-here", FakeResponse::text(200, "same"));

        HTTPRequest withAuth = get(server.url("/away"));
        withAuth.setHeader("Authorization", "Bearer secret-token");
        const HTTPResponse refused = AsyncWait::result(client.send(withAuth));
        QCOMPARE(refused.status, 302);
        QVERIFY(other.requests("/landing").isEmpty());

        // Same origin: followed, credentials kept.
        HTTPRequest same = get(server.url("/here"));
        same.setHeader("Authorization", "Bearer secret-token");
        QCOMPARE(AsyncWait::result(client.send(same)).body, QByteArray("same"));
        QCOMPARE(server.requests("/landing-here").last().header("Authorization"), QByteArray("Bearer secret-token"));

        // A request without credentials may follow to another origin.
        const HTTPResponse followed = AsyncWait::result(client.send(get(server.url("/away"))));
        QCOMPARE(followed.body, QByteArray("landed"));
        QVERIFY(!other.requests("/landing").last().hasHeader("Authorization"));
    }

    // A usage GET (it carries a bearer token) redirected to another host,
    // with the page servers send along: the redirect is not followed, the
    // 3xx answer arrives whole, and its error says where it led instead
    // of calling it a lost connection.
    void redirectToAnotherHostSaysSo_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("status");
        for (const QByteArray &method : {QByteArray("GET"), QByteArray("POST")}) {
            for (const int status : {302, 307})
                QTest::addRow("%s %d", method.constData(), status) << method << status;
        }
    }
    void redirectToAnotherHostSaysSo()
    {
        QFETCH(QByteArray, method);
        QFETCH(int, status);
        const QString from = QStringLiteral("/moved-%1-%2").arg(QString::fromLatin1(method)).arg(status);
        const QByteArray page = "<html><head><title>Moved</title></head><body><a href=\"elsewhere\">Moved</a>"
                                "</body></html>\n";
        const QString to = QStringLiteral("/elsewhere-%1-%2").arg(QString::fromLatin1(method)).arg(status);
        const QByteArray location = other.url(to + QStringLiteral("?code=secret-code")).toEncoded();
        server.route(method, from,
                     FakeResponse{status, {{"Location", location}, {"Content-Type", "text/html"}}, page, 0, false});
        other.route(method, to, FakeResponse::json(200, R"({"ok":true})"));

        HTTPRequest r = get(server.url(from));
        r.method = method;
        if (method == "POST")
            r.body = "grant_type=refresh_token&refresh_token=rt-123";
        else
            r.setHeader("Authorization", "Bearer secret-token");
        const HTTPResponse response = AsyncWait::result(client.send(r));
        QCOMPARE(response.status, status);
        QVERIFY(other.requests(to).isEmpty());
        const HTTPError error = HTTPError::from(response);
        QCOMPARE(error.statusCode(), std::optional<int>(status));
        QCOMPARE(error.description(), QStringLiteral("HTTP %1: Redirected to http://127.0.0.1:%2, which Tallybird "
                                                     "doesn't follow.")
                                          .arg(status)
                                          .arg(other.port()));
    }

    void refusesNonLoopbackHosts()
    {
        NetworkLog log(5);
        URLSessionHTTPClient guarded(5, &log);
        const HTTPError e = sendExpectingError(guarded, get(QUrl("https://api.example.com/x")));
        QCOMPARE(e.kind(), HTTPError::Kind::transport);
        QCOMPARE(e.urlErrorCode(), -1003);
        QCOMPARE(log.entries().size(), 1);
    }

    void connectionRefused()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        const HTTPError e = sendExpectingError(client, get(QUrl(QString("http://127.0.0.1:%1/").arg(port))));
        QCOMPARE(e.urlErrorCode(), -1004);
        QCOMPARE(e.description(), QString("Network error: Could not connect to the server."));
    }

    // The client never retries a request with a body: a connection that
    // drops after it went out fails that request, and the server sees it
    // exactly once (a refresh token sent twice may already be spent). A GET
    // may go out once more on a fresh connection, as HTTP allows.
    void droppedConnectionFailsTheOneRequest_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("mostSeen");
        QTest::newRow("token POST") << QByteArray("POST")
                                    << QByteArray(R"({"grant_type":"refresh_token","refresh_token":"r-1"})") << 1;
        QTest::newRow("PUT") << QByteArray("PUT") << QByteArray("x") << 1;
        QTest::newRow("GET") << QByteArray("GET") << QByteArray() << 2;
    }
    void droppedConnectionFailsTheOneRequest()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, body);
        QFETCH(int, mostSeen);
        const QString path = QStringLiteral("/dropped-") + QString::fromLatin1(method);
        FakeResponse drop;
        drop.drop = true;
        server.route(method, path, drop);
        // A kept-alive connection first, so that the dropped request rides on
        // a reused connection as well as on fresh ones.
        server.route("GET", "/warm", FakeResponse::text(200, "ok"));
        AsyncWait::result(client.send(get(server.url("/warm"))));

        HTTPRequest r = get(server.url(path));
        r.method = method;
        r.body = body;
        if (!body.isEmpty())
            r.setHeader("Content-Type", "application/json");
        const HTTPError e = sendExpectingError(client, r);
        QCOMPARE(e.kind(), HTTPError::Kind::transport);
        QCOMPARE(e.urlErrorCode(), -1005);
        QCOMPARE(e.description(), QString("Network error: The network connection was lost."));
        QTest::qWait(300); // a resend would arrive meanwhile
        QVERIFY(server.requests(path).size() >= 1);
        QVERIFY(server.requests(path).size() <= mostSeen);
        QCOMPARE(server.requests(path).first().body, body);
    }

    // Only a request with a body says how long it is; none is sent in chunks.
    void bodyHeadersOnlyWithABody_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentLength");
        QTest::newRow("GET") << QByteArray("GET") << QByteArray() << QByteArray();
        QTest::newRow("HEAD") << QByteArray("HEAD") << QByteArray() << QByteArray();
        QTest::newRow("POST") << QByteArray("POST") << QByteArray("a=1") << QByteArray("3");
    }
    void bodyHeadersOnlyWithABody()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentLength);
        const QString path = QStringLiteral("/length-") + QString::fromLatin1(method);
        server.route(method, path, FakeResponse{204, {}, {}, 0, false});
        HTTPRequest r = get(server.url(path));
        r.method = method;
        r.body = body;
        QCOMPARE(AsyncWait::result(client.send(r)).status, 204);
        const FakeRequest seen = server.requests(path).last();
        QCOMPARE(seen.method, method);
        QCOMPARE(seen.hasHeader("Content-Length"), !contentLength.isEmpty());
        QCOMPARE(seen.header("Content-Length"), contentLength);
        QVERIFY(!seen.hasHeader("Transfer-Encoding"));
        QCOMPARE(seen.body, body);
    }

    // Every redirect status, for a usage GET with a bearer token and a
    // token POST with its body: followed within the origin (a 307 or 308
    // with the same method and body, sent once to each place; the others as
    // a GET), and refused across origins, where the answer is the 3xx and
    // the other origin sees nothing.
    void redirects_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("sameOrigin");
        for (const QByteArray &method : {QByteArray("GET"), QByteArray("POST")}) {
            for (const int status : {301, 302, 303, 307, 308}) {
                for (const bool same : {true, false}) {
                    QTest::addRow("%s %d %s", method.constData(), status, same ? "same origin" : "other origin")
                        << method << status << same;
                }
            }
        }
    }
    void redirects()
    {
        QFETCH(QByteArray, method);
        QFETCH(int, status);
        QFETCH(bool, sameOrigin);
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
        const QString from = QStringLiteral("/moved-") + tag;
        const QString to = QStringLiteral("/landing-") + tag;
        FakeHttpServer &target = sameOrigin ? server : other;
        server.route(method, from, FakeResponse::redirect(status, target.url(to).toEncoded()));
        for (const QByteArray &landingMethod : {QByteArray("GET"), QByteArray("POST")})
            target.route(landingMethod, to, FakeResponse::json(200, R"({"ok":true})"));

        HTTPRequest r = get(server.url(from));
        r.method = method;
        const QByteArray body = "grant_type=refresh_token&refresh_token=rt-123";
        if (method == "POST") {
            r.body = body;
            r.setHeader("Content-Type", "application/x-www-form-urlencoded");
        } else {
            r.setHeader("Authorization", "Bearer secret-token");
        }
        const HTTPResponse response = AsyncWait::result(client.send(r));
        QCOMPARE(server.requests(from).size(), 1);
        if (!sameOrigin) {
            QCOMPARE(response.status, status);
            QVERIFY(target.requests(to).isEmpty());
            return;
        }
        QCOMPARE(response.status, 200);
        QCOMPARE(response.body, QByteArray(R"({"ok":true})"));
        const QList<FakeRequest> landed = target.requests(to);
        QCOMPARE(landed.size(), 1);
        const bool keepsMethod = status == 307 || status == 308 || method == "GET";
        QCOMPARE(landed.first().method, keepsMethod ? method : QByteArray("GET"));
        if (method == "POST") {
            QCOMPARE(landed.first().body, keepsMethod ? body : QByteArray());
            QCOMPARE(landed.first().hasHeader("Content-Type"), keepsMethod);
        } else {
            QCOMPARE(landed.first().header("Authorization"), QByteArray("Bearer secret-token"));
            QVERIFY(!landed.first().hasHeader("Content-Length"));
        }
    }

    void retryAfter_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QVariant>("expected");
        const double now = 1741000000;
        const auto stamp = [](qint64 seconds, const char *zone) -> QString {
            return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString("ddd, dd MMM yyyy HH:mm:ss ") + zone;
        };
        // Every row runs in UTC and again in a zone with daylight saving:
        // an HTTP date never depends on the process's time zone.
        for (const QString &zone : {QStringLiteral("UTC"), QStringLiteral("America/New_York")}) {
            const auto row = [&](const char *label) -> QTestData & {
                return QTest::addRow("%s, TZ=%s", label, qPrintable(zone)) << zone;
            };
            row("seconds") << "Retry-After" << "120" << QVariant(120.0);
            row("spaces") << "Retry-After" << "  30\t" << QVariant(30.0);
            row("negative") << "Retry-After" << "-5" << QVariant(0.0);
            row("fraction") << "Retry-After" << "1.5" << QVariant(1.5);
            row("lower-case name") << "retry-after" << "7" << QVariant(7.0);
            row("date ahead") << "Retry-After" << stamp(qint64(now) + 60, "GMT") << QVariant(60.0);
            row("date ahead, UTC") << "Retry-After" << stamp(qint64(now) + 90, "UTC") << QVariant(90.0);
            row("date ahead, +0000") << "Retry-After" << stamp(qint64(now) + 120, "+0000") << QVariant(120.0);
            row("date ahead, -0500") << "Retry-After" << stamp(qint64(now) + 120, "-0500") << QVariant();
            row("date without zone") << "Retry-After" << stamp(qint64(now) + 120, "").trimmed() << QVariant();
            row("date past") << "Retry-After" << stamp(qint64(now) - 60, "GMT") << QVariant(0.0);
            // 02:30 on that day does not exist on New York's clocks.
            row("date in a daylight-saving gap") << "Retry-After" << "Sun, 09 Mar 2025 02:30:00 GMT" << QVariant(1800.0);
            row("word") << "Retry-After" << "soon" << QVariant();
            row("line break first") << "Retry-After" << "\n5" << QVariant();
            row("empty") << "Retry-After" << "" << QVariant();
            row("infinite") << "Retry-After" << "inf" << QVariant();
            row("nan") << "Retry-After" << "nan" << QVariant();
            row("absurd") << "Retry-After" << "1e300" << QVariant(86400.0);
            row("out of range") << "Retry-After" << "1e999" << QVariant();
            row("far date") << "Retry-After" << "Fri, 31 Dec 9999 23:59:59 GMT" << QVariant(86400.0);
            row("none") << "X-Other" << "5" << QVariant();
        }
    }
    void retryAfter()
    {
        QFETCH(QString, zone);
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(QVariant, expected);
        const QByteArray before = qgetenv("TZ");
        qputenv("TZ", zone.toUtf8());
        ::tzset();
        const auto restore = qScopeGuard([&] {
            qputenv("TZ", before);
            ::tzset();
        });
        // The gap row is read half an hour before its date.
        const double now = value.startsWith(u"Sun, 09 Mar 2025") ? 1741485600 : 1741000000;
        HTTPResponse r{429, {{name, value}}, {}};
        const auto delay = r.retryAfter(now);
        QCOMPARE(delay.has_value(), expected.isValid());
        if (delay) {
            QVERIFY(std::isfinite(*delay));
            QCOMPARE(*delay, expected.toDouble());
        }
    }

    void cloudflare_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("mitigated");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("challenge");
        QTest::newRow("200 mitigated") << 200 << "challenge" << "" << QByteArray() << false;
        QTest::newRow("403 mitigated caps") << 403 << "CHALLENGE" << "" << QByteArray() << true;
        QTest::newRow("503 just a moment") << 503 << "" << "text/html; charset=UTF-8" << QByteArray("<html>Just A Moment...") << true;
        QTest::newRow("marker after 4096") << 503 << "" << "text/html" << QByteArray(4096, ' ') + "just a moment" << false;
        QTest::newRow("json cf-chl") << 403 << "" << "application/json" << QByteArray("{\"cf-chl\":1}") << false;
    }
    void cloudflare()
    {
        QFETCH(int, status);
        QFETCH(QString, mitigated);
        QFETCH(QString, contentType);
        QFETCH(QByteArray, body);
        QFETCH(bool, challenge);
        HTTPResponse r{status, {}, body};
        if (!mitigated.isEmpty())
            r.headers.append({"cf-mitigated", mitigated});
        if (!contentType.isEmpty())
            r.headers.append({"Content-Type", contentType});
        QCOMPARE(r.isCloudflareChallenge(), challenge);
        QCOMPARE(HTTPError::from(r).kind() == HTTPError::Kind::cloudflareChallenge, challenge);
    }

    void errorClassification()
    {
        const HTTPError redacted = HTTPError::from(HTTPResponse{401, {}, R"({"access_token":"abc"})"}, 0);
        QCOMPARE(redacted.description(), QString(R"(HTTP 401: {"access_token":"REDACTED"})"));
        QCOMPARE(HTTPError::from(HTTPResponse{401, {}, {}}, 0).description(), QString("HTTP 401"));
        QCOMPARE(HTTPError::from(HTTPResponse{500, {}, QByteArray(600, 'a')}, 0).bodySnippet().size(), 512);
        QCOMPARE(HTTPError::from(HTTPResponse{429, {{"Retry-After", "9"}}, {}}, 0).retryAfter(), 9.0);
        for (int code : {429, 500, 503, 599})
            QVERIFY(HTTPError::status(code, {}).isTransient());
        for (int code : {404, 401})
            QVERIFY(!HTTPError::status(code, {}).isTransient());
        QVERIFY(!HTTPError::decoding("x").isTransient());
        QVERIFY(!HTTPError::cloudflareChallenge().isTransient());
        QCOMPARE(HTTPError::decoding("x").statusCode(), std::nullopt);
        QCOMPARE(HTTPError::status(418, {}).statusCode(), 418);
        QCOMPARE(HTTPError::decoding("Not an HTTP response").description(), QString("Unexpected response: Not an HTTP response"));
        QCOMPARE(HTTPError::cloudflareChallenge().description(), QString("Blocked by a Cloudflare check"));
        QVERIFY(HTTPError::status(500, "a", 3.0) == HTTPError::status(500, "a", 3.0));
        QVERIFY(!(HTTPError::status(500, "a", 3.0) == HTTPError::status(500, "a")));
    }

    // Generated tokens in URLs, bodies and error texts never reach a log line
    // or an error description.
    void randomSecretsNeverLogged()
    {
        QRandomGenerator rng(20250304);
        NetworkLog log(200);
        URLSessionHTTPClient logged(5, &log);
        server.route("POST", "/token", [](const FakeRequest &r) {
            // Echo the secrets back in an error body, as a broken server might.
            return FakeResponse::json(400, r.body);
        });
        QStringList secrets;
        QStringList texts;
        for (int round = 0; round < 40; ++round) {
            const QString token = randomToken(rng);
            const QString jwt = "eyJ" + randomToken(rng) + "." + randomToken(rng) + "." + randomToken(rng);
            const QString key = "sk-ant-" + randomToken(rng);
            secrets << token << jwt << key;

            HTTPRequest r;
            r.method = "POST";
            r.url = server.url(QString("/token?code=%1&state=%2#%1").arg(token, jwt));
            r.url.setUserInfo("user:" + token);
            r.setHeader("Authorization", ("Bearer " + token).toUtf8());
            const QString field = QStringList{"access_token", "refresh_token", "id_token", "code", "password"}[rng.bounded(5)];
            r.body = QString(R"({"%1":"%2","note":"Bearer %3","key":"%4","jwt":"%5"})").arg(field, token, token, key, jwt).toUtf8();
            const HTTPResponse response = AsyncWait::result(logged.send(r));
            texts << HTTPError::from(response).description();

            HTTPRequest path;
            path.url = server.url("/t/" + jwt + "/x?access_token=" + token);
            AsyncWait::result(logged.send(path));

            // A transport failure whose URL carries the secrets.
            HTTPRequest refused;
            refused.url = QUrl(QString("http://127.0.0.1:1/%1?refresh_token=%2").arg(jwt, token));
            try {
                AsyncWait::result(logged.send(refused));
            } catch (const HTTPError &e) {
                texts << e.description();
            }
        }
        texts << log.text().split('\n');
        QVERIFY(log.entries().size() >= 100);
        for (const QString &text : texts) {
            for (const QString &secret : secrets)
                QVERIFY2(!text.contains(secret), qPrintable(text));
        }
    }

private:
    FakeHttpServer server;
    FakeHttpServer other;
    URLSessionHTTPClient client{20, nullptr};
};

QTEST_GUILESS_MAIN(TestHTTPClient)
#include "tst_HttpClient.moc"
