// test-timeout: 90
#include "AsyncWait.h"
#include "Auth/LoopbackRedirectServer.h"
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTimer>
#include <unistd.h>
#include <QTcpSocket>
#include <QTest>

using namespace Auth;

namespace {

// Sends raw bytes and reads the whole answer until the server closes.
QByteArray exchange(quint16 port, const QByteArray &bytes, QHostAddress host = QHostAddress::LocalHost)
{
    QTcpSocket socket;
    socket.connectToHost(host, port);
    // A marker text is returned because QVERIFY cannot stand in a function that returns a value:
    // on failure it leaves with a plain return.
    if (!socket.waitForConnected(3000))
        return "NO CONNECTION";
    socket.write(bytes);
    QByteArray answer;
    QElapsedTimer clock;
    clock.start();
    // The server shares this thread, so each turn first runs its events and then waits up to 20 ms
    // for bytes; a blocking read alone would keep it from answering. After 15 s the loop gives up
    // on a server that does not close and returns what has come so far.
    while (socket.state() == QAbstractSocket::ConnectedState && clock.elapsed() < 15000) {
        QCoreApplication::processEvents();
        socket.waitForReadyRead(20);
        answer += socket.readAll();
    }
    // Bytes that arrive together with the close are still in the socket's buffer once the loop has
    // ended.
    answer += socket.readAll();
    return answer;
}

QByteArray statusLine(const QByteArray &answer)
{
    // Without a line break the index is -1 and the result is empty, so a failed connection matches
    // none of the expected status lines.
    return answer.left(answer.indexOf("\r\n"));
}

QByteArray get(const QByteArray &target)
{
    // The empty line at the end completes the request head; without it the server would go on
    // reading.
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

// Drives the event loop for a while (the server lives on this thread).
void pump(int ms)
{
    QElapsedTimer t;
    t.start();
    // The 10 ms limit applies to one round of events, so the whole call may run slightly past the
    // requested time.
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

// The first tests call the server's static functions with plain text, which covers parsing, state
// checks and page text without a socket. The later ones start real servers on loopback ports and
// talk to them through sockets. Server and clients share one thread, so a test must run the event
// loop before it can expect the server to accept, answer or close.
class TestLoopbackServer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void evaluate_data()
    {
        QTest::addColumn<QString>("query");
        // The outcome is written as text: "none" for no result, "code:" and the code, "missing"
        // for a missing-code error, or "error:" with the error code and its description, where "-"
        // means there is no description.
        QTest::addColumn<QString>("outcome");
        QTest::newRow("code") << "code=abc&state=S" << "code:abc";
        // A wrong or absent state gives no result rather than an error, so a stray request cannot
        // end the sign-in that is still waiting.
        QTest::newRow("wrong state") << "code=abc&state=T" << "none";
        QTest::newRow("no state") << "code=abc" << "none";
        QTest::newRow("empty") << "" << "none";
        QTest::newRow("error") << "state=S&error=access_denied" << "error:access_denied:-";
        QTest::newRow("error description") << "state=S&error=access_denied&error_description=x" << "error:access_denied:x";
        QTest::newRow("error beats code") << "state=S&error=e&code=c" << "error:e:-";
        // An empty code counts as missing, just like no code at all, but is an error only because
        // the state matches.
        QTest::newRow("empty code") << "state=S&code=" << "missing";
        QTest::newRow("state only") << "state=S" << "missing";
    }
    void evaluate()
    {
        QFETCH(QString, query);
        QFETCH(QString, outcome);
        QHash<QString, QString> items;
        // Skipping empty parts turns an empty query into an empty table. The second section takes
        // everything after the first equals sign, so "code=" gives an empty value. Nothing is
        // decoded here: evaluate is handed finished names and values.
        for (const QString &pair : query.split('&', Qt::SkipEmptyParts))
            items.insert(pair.section('=', 0, 0), pair.section('=', 1));
        const auto result = LoopbackRedirectServer::evaluate(items, "S");
        QString seen = "none";
        if (result) {
            if (auto code = std::get_if<QString>(&*result))
                seen = "code:" + *code;
            else {
                const OAuthError &e = std::get<OAuthError>(*result);
                seen = e.kind() == OAuthError::Kind::missingCode
                    ? QString("missing")
                    : "error:" + e.code() + ":" + e.errorDescription().value_or("-");
            }
        }
        QCOMPARE(seen, outcome);
    }

    void handle_data()
    {
        QTest::addColumn<QString>("head");
        QTest::addColumn<bool>("hasOutcome");
        QTest::addColumn<QByteArray>("status");
        // An empty result means the request must leave the outcome unset, "!" means it must carry
        // an OAuthError, and other text is the expected code.
        QTest::addColumn<QString>("result");
        QTest::newRow("ok") << "GET /callback?code=abc&state=S HTTP/1.1\r\nHost: x" << false << QByteArray("200 OK") << "abc";
        QTest::newRow("percent") << "GET /callback?code=a%2Fb&state=S HTTP/1.1" << false << QByteArray("200 OK") << "a/b";
        // A plus sign becomes a space before the percent codes are decoded. In the other order,
        // "a%2Bb" in the next row would end as "a b" instead of "a+b".
        QTest::newRow("plus is a space") << "GET /callback?code=a+b&state=S HTTP/1.1" << false << QByteArray("200 OK") << "a b";
        QTest::newRow("encoded plus") << "GET /callback?code=a%2Bb&state=S HTTP/1.1" << false << QByteArray("200 OK") << "a+b";
        // The query is split into pairs before decoding, so an encoded "&" or "=" stays inside the
        // value and starts no new parameter.
        QTest::newRow("encoded ampersand") << "GET /callback?code=a%26b%3Dc&state=S HTTP/1.1" << false << QByteArray("200 OK") << "a&b=c";
        QTest::newRow("first code wins") << "GET /callback?state=S&code=a&code=b HTTP/1.1" << false << QByteArray("200 OK") << "a";
        // Leading blank lines, a doubled space and a missing HTTP version are all tolerated.
        QTest::newRow("leading blank lines") << "\r\n\r\nGET  /callback?code=x&state=S" << false << QByteArray("200 OK") << "x";
        QTest::newRow("post") << "POST /callback?code=abc&state=S HTTP/1.1" << false << QByteArray("400 Bad Request") << "";
        QTest::newRow("one part") << "GET" << false << QByteArray("400 Bad Request") << "";
        // Browsers ask for this icon on their own, so the request must be turned away without
        // ending the sign-in.
        QTest::newRow("favicon") << "GET /favicon.ico HTTP/1.1" << false << QByteArray("404 Not Found") << "";
        QTest::newRow("wrong state") << "GET /callback?code=abc&state=T HTTP/1.1" << false << QByteArray("400 Bad Request") << "";
        // The same request that succeeds in the first row is refused once an outcome exists, and
        // brings no second one.
        QTest::newRow("after outcome") << "GET /callback?code=abc&state=S HTTP/1.1" << true << QByteArray("410 Gone") << "";
        // The status is the same as for a wrong state, but here the state matches, so the refusal
        // does become the outcome.
        QTest::newRow("error") << "GET /callback?state=S&error=access_denied HTTP/1.1" << false << QByteArray("400 Bad Request") << "!";
        QTest::newRow("bad target") << "GET /callback%zz?code=a&state=S HTTP/1.1" << false << QByteArray("400 Bad Request") << "";
    }
    void handle()
    {
        QFETCH(QString, head);
        QFETCH(bool, hasOutcome);
        QFETCH(QByteArray, status);
        QFETCH(QString, result);
        const auto answer = LoopbackRedirectServer::handle(head, "/callback", "S", hasOutcome);
        QCOMPARE(answer.status, status);
        if (result.isEmpty())
            QVERIFY(!answer.outcome);
        else if (result == "!")
            QVERIFY(answer.outcome && std::holds_alternative<OAuthError>(*answer.outcome));
        else
            QCOMPARE(std::get<QString>(*answer.outcome), result);
    }

    // The redirect's parameters are form-encoded: the error text reads as the
    // browser shows it, and the page still escapes it.
    void errorDescriptionIsFormDecoded_data()
    {
        QTest::addColumn<QString>("encoded");
        QTest::addColumn<QString>("description");
        // The text the page must contain: the decoded description, escaped for HTML, with the
        // error code in brackets.
        QTest::addColumn<QString>("shown");
        QTest::newRow("plus signs") << "The+user+denied+access" << "The user denied access"
                                    << "Sign-in failed: The user denied access (access_denied)";
        QTest::newRow("percent space") << "The%20user" << "The user" << "Sign-in failed: The user (access_denied)";
        QTest::newRow("encoded plus") << "1%2B1" << "1+1" << "Sign-in failed: 1+1 (access_denied)";
        // Decoding comes first and escaping second: "%3Cb%3E" becomes "<b>" in the stored error
        // and "&lt;b&gt;" on the page.
        QTest::newRow("markup") << "%3Cb%3Eno%3C%2Fb%3E+%26+bye" << "<b>no</b> & bye"
                                << "Sign-in failed: &lt;b&gt;no&lt;/b&gt; &amp; bye (access_denied)";
        // The three encoded bytes E2 80 93 form one character, the dash U+2013, so they must be
        // joined before they are read as UTF-8.
        QTest::newRow("UTF-8") << "abgelehnt+%E2%80%93+Nutzer" << "abgelehnt \u2013 Nutzer"
                               << "Sign-in failed: abgelehnt \u2013 Nutzer (access_denied)";
    }
    void errorDescriptionIsFormDecoded()
    {
        QFETCH(QString, encoded);
        QFETCH(QString, description);
        QFETCH(QString, shown);
        const auto answer = LoopbackRedirectServer::handle(
            "GET /callback?state=S&error=access_denied&error_description=" + encoded + " HTTP/1.1", "/callback", "S",
            false);
        QCOMPARE(answer.status, QByteArray("400 Bad Request"));
        QVERIFY(answer.outcome && std::holds_alternative<OAuthError>(*answer.outcome));
        // The error object keeps the unescaped text; escaping belongs to the page alone.
        QCOMPARE(std::get<OAuthError>(*answer.outcome).errorDescription(), std::optional<QString>(description));
        QVERIFY2(answer.body && answer.body->contains(shown), qPrintable(answer.body.value_or(QString())));
    }

    // The answers are byte-exact.
    void goldenAnswers_data()
    {
        QTest::addColumn<QString>("head");
        QTest::addColumn<bool>("hasOutcome");
        QTest::addColumn<QString>("fixture");
        QTest::newRow("signed in") << "GET /callback?code=abc&state=S HTTP/1.1" << false << "answer-signed-in.http";
        QTest::newRow("mismatch") << "GET /callback?code=abc&state=T HTTP/1.1" << false << "answer-mismatch.http";
        QTest::newRow("denied") << "GET /callback?state=S&error=access_denied&error_description=a%26b%3Cc%3E HTTP/1.1" << false << "answer-denied.http";
        QTest::newRow("gone") << "GET /callback?code=abc&state=S HTTP/1.1" << true << "answer-gone.http";
        QTest::newRow("post") << "POST /callback HTTP/1.1" << false << "answer-bad-request.http";
    }
    void goldenAnswers()
    {
        QFETCH(QString, head);
        QFETCH(bool, hasOutcome);
        QFETCH(QString, fixture);
        const auto answer = LoopbackRedirectServer::handle(head, "/callback", "S", hasOutcome);
        // The headers are compared along with the body, so a change to the wording, the header
        // order or a line ending also needs a new fixture.
        QCOMPARE(LoopbackRedirectServer::respond(answer.status, answer.body), TestEnvironment::readFixture("Auth/" + fixture));
    }

    void pageEscapesAndCountsBytes()
    {
        const QString page = LoopbackRedirectServer::page("a&b", "1<2>0 \"q\"");
        QVERIFY(page.contains("<title>Tallybird \u00B7 a&amp;b</title>"));
        // The quotes stay as they are: this text stands between tags and not in an attribute,
        // where they would need escaping.
        QVERIFY(page.contains("<h1>a&amp;b</h1><p>1&lt;2&gt;0 \"q\"</p>"));
        const QByteArray bytes = LoopbackRedirectServer::respond("200 OK", page);
        // The length must count UTF-8 bytes, not characters; a browser given too small a number
        // would cut the page short.
        const QByteArray length = QByteArray("Content-Length: ") + QByteArray::number(page.toUtf8().size()) + QByteArray("\r\n");
        QVERIFY(bytes.contains(length));
        // Proves that the check above can tell the two counts apart: the middle dot in the title
        // is one character but two bytes.
        QVERIFY(page.toUtf8().size() > page.size());
    }

    void portsInUse()
    {
        QTcpServer a, b;
        QVERIFY(a.listen(QHostAddress::LocalHost));
        QVERIFY(b.listen(QHostAddress::LocalHost));
        // Both listeners stay open to the end of the test, so neither port can be bound below.
        const QList<quint16> taken{a.serverPort(), b.serverPort()};
        try {
            LoopbackRedirectServer::start(taken, "/cb", "S");
            QFAIL("bound a port in use");
        } catch (const OAuthError &e) {
            QCOMPARE(e.kind(), OAuthError::Kind::portsInUse);
            // The error names the ports that were tried, in the order given.
            QCOMPARE(e.ports(), taken);
        }
        // An empty list leaves nothing to try and ends in the same error type.
        QVERIFY_THROWS_EXCEPTION(OAuthError, LoopbackRedirectServer::start({}, "/cb", "S"));

        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        // The probe lets the system pick a port and then releases it, which gives a number that
        // can be bound again.
        const quint16 free = probe.serverPort();
        probe.close();
        const auto server = LoopbackRedirectServer::start({a.serverPort(), free}, "/cb", "S");
        // The first port is taken, so the server must move on to the second instead of failing.
        QCOMPARE(server->port(), free);
        // Privileged ports are skipped like ports in use when not permitted.
        if (geteuid() != 0) {
            const auto second = LoopbackRedirectServer::start({80, 0}, "/cb", "S");
            // Port 0 lets the system choose, so the server must report the number it really got.
            QVERIFY(second->port() != 0 && second->port() != 80);
        }
    }

    void bindsLoopbackOnly()
    {
        const auto server = LoopbackRedirectServer::start({0}, "/cb", "S");
        QVERIFY(server->port() != 0);
        QVERIFY(server->isListening());
        // Without a host name the server listens on IPv4 alone; the "localhost" server below may
        // add IPv6, since browsers can resolve that name to either address.
        QVERIFY(!server->hasIPv6());
        // Not reachable through a non-loopback address of this machine.
        for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
            if (address.isLoopback() || address.protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            QTcpSocket s;
            s.connectToHost(address, server->port());
            QVERIFY(!s.waitForConnected(500));
        }
        const auto v6 = LoopbackRedirectServer::start({0}, "/cb", "S", "localhost");
        QCOMPARE(statusLine(exchange(v6->port(), get("/nope"))), QByteArray("HTTP/1.1 404 Not Found"));
        // A machine may have no IPv6 loopback, so its answer is checked just where that listener
        // exists.
        if (v6->hasIPv6())
            QCOMPARE(statusLine(exchange(v6->port(), get("/nope"), QHostAddress::LocalHostIPv6)), QByteArray("HTTP/1.1 404 Not Found"));
    }

    void answersOverTheWire()
    {
        const auto server = LoopbackRedirectServer::start({0}, "/cb", "S");
        const quint16 port = server->port();
        // Neither this request nor the next settles the sign-in: the same server still accepts the
        // right redirect further down.
        QCOMPARE(statusLine(exchange(port, get("/other"))), QByteArray("HTTP/1.1 404 Not Found"));
        QCOMPARE(statusLine(exchange(port, get("/cb?code=x&state=T"))), QByteArray("HTTP/1.1 400 Bad Request"));

        // Exactly 16,384 bytes without a blank line: still reading; one more: 431.
        {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, port);
            QVERIFY(s.waitForConnected(2000));
            s.write(QByteArray(16384, 'a'));
            pump(300);
            QCOMPARE(s.state(), QAbstractSocket::ConnectedState);
            // No bytes yet and an open connection together show that the limit itself is still
            // allowed.
            QVERIFY(s.bytesAvailable() == 0);
            s.write("b");
            QByteArray answer;
            // Up to 100 turns of about 30 ms give the answer some 3 s to arrive, while pump lets
            // the server read and write.
            for (int i = 0; i < 100 && !answer.contains("\r\n\r\n"); ++i) {
                pump(20);
                s.waitForReadyRead(10);
                answer += s.readAll();
            }
            QCOMPARE(answer, QByteArray("HTTP/1.1 431 Request Header Fields Too Large\r\nConnection: close\r\n"
                                        "Cache-Control: no-store\r\nContent-Length: 0\r\n\r\n"));
        }
        // A head split over several writes.
        {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, port);
            QVERIFY(s.waitForConnected(2000));
            s.write("GET /cb?code=abc&state=S HT");
            pump(100);
            // The first cut falls inside "HTTP" and this one inside the closing blank line, so the
            // server has to look for the end of the head in all it has gathered, not in the latest
            // piece.
            s.write("TP/1.1\r\nHost: x\r\n\r");
            pump(100);
            s.write("\n");
            QByteArray answer;
            for (int i = 0; i < 100 && !answer.contains("</html>"); ++i) {
                pump(20);
                s.waitForReadyRead(10);
                answer += s.readAll();
            }
            QCOMPARE(statusLine(answer), QByteArray("HTTP/1.1 200 OK"));
        }
        // The redirect was answered before anyone waited; its code is kept and handed to this
        // later wait.
        QCOMPARE(AsyncWait::result(server->waitForCode(5)), QString("abc"));
        QCOMPARE(statusLine(exchange(port, get("/cb?code=again&state=S"))), QByteArray("HTTP/1.1 410 Gone"));
        server->stop();
        QTcpSocket after;
        after.connectToHost(QHostAddress::LocalHost, port);
        // Stopping closes the listening socket too, so new connections are refused.
        QVERIFY(!after.waitForConnected(1000));
    }

    // Idle and trickling clients neither block the sign-in nor keep it alive.
    void slowClientsDoNotBlock()
    {
        const auto server = LoopbackRedirectServer::start({0}, "/cb", "S");
        const quint16 port = server->port();
        QList<QTcpSocket *> idle;
        for (int i = 0; i < 40; ++i) {
            auto *s = new QTcpSocket(this);
            s->connectToHost(QHostAddress::LocalHost, port);
            idle.append(s);
        }
        QTcpSocket trickle;
        trickle.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(trickle.waitForConnected(2000));
        QTimer drip;
        // One byte a second keeps the connection active without completing a head, unlike the idle
        // sockets, which send nothing.
        connect(&drip, &QTimer::timeout, &trickle, [&trickle] { trickle.write("G"); });
        drip.start(1000);
        pump(300);
        QVERIFY(server->openConnections() <= LoopbackRedirectServer::maxConnections);
        // Free a slot, then the real browser arrives while the others hang on.
        for (int i = 0; i < 8; ++i)
            idle[i]->abort();
        pump(200);
        // The wait below holds up this function until it has a result, so the browser is started
        // by a timer that fires inside the wait's event loop. Its socket deletes itself when the
        // server closes the connection.
        QTimer::singleShot(200, this, [port] {
            QTcpSocket *s = new QTcpSocket();
            s->connectToHost(QHostAddress::LocalHost, port);
            QObject::connect(s, &QTcpSocket::connected, s, [s] { s->write(get("/cb?code=fast&state=S")); });
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        });
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(AsyncWait::result(server->waitForCode(30)), QString("fast"));
        // Far below the 30 s allowed, and also below the 9 s that silent clients are given at
        // least, so the code cannot have been held up until they were dropped.
        QVERIFY(clock.elapsed() < 5000);

        // A wait with only idle clients still times out on time.
        const auto lonely = LoopbackRedirectServer::start({0}, "/cb", "S");
        QTcpSocket silent;
        silent.connectToHost(QHostAddress::LocalHost, lonely->port());
        clock.restart();
        // The client connects but sends nothing; that must not stretch the half-second wait.
        const OAuthError e = AsyncWait::error<OAuthError>(lonely->waitForCode(0.5));
        QCOMPARE(e.kind(), OAuthError::Kind::timedOut);
        QVERIFY(clock.elapsed() < 3000);
        qDeleteAll(idle);
    }

    void headDeadlineClosesSilentClients()
    {
        const auto server = LoopbackRedirectServer::start({0}, "/cb", "S");
        QTcpSocket silent;
        silent.connectToHost(QHostAddress::LocalHost, server->port());
        QVERIFY(silent.waitForConnected(2000));
        // The connection succeeds in the system's queue before the server has seen it; running
        // events lets the server accept and count it.
        pump(200);
        QCOMPARE(server->openConnections(), 1);
        QElapsedTimer clock;
        clock.start();
        while (silent.state() == QAbstractSocket::ConnectedState && clock.elapsed() < 14000) {
            pump(50);
        }
        // The clock starts about 200 ms after the connection, so it reads a little less than the
        // server's own count. With the loop's limit, the close must come between about 9 and 14 s.
        QVERIFY(clock.elapsed() >= 9000);
        QCOMPARE(silent.state(), QAbstractSocket::UnconnectedState);
        // A silent client is dropped without an answer, not even an error status.
        QCOMPARE(silent.readAll(), QByteArray());
        QCOMPARE(server->openConnections(), 0);
    }

    void cancelAndEarlyOutcome()
    {
        const auto server = LoopbackRedirectServer::start({0}, "/cb", "S");
        HTTP::CancelToken token;
        // The timer fires inside the wait and ends it after about 100 ms instead of 30 s.
        QTimer::singleShot(100, &token, &HTTP::CancelToken::cancel);
        QCOMPARE(AsyncWait::error<OAuthError>(server->waitForCode(30, &token)).kind(), OAuthError::Kind::cancelled);
        // Cancelling counts as an outcome: the server still listens, but a redirect that comes
        // later is told the sign-in is over.
        QCOMPARE(statusLine(exchange(server->port(), get("/cb?code=late&state=S"))), QByteArray("HTTP/1.1 410 Gone"));

        const auto early = LoopbackRedirectServer::start({0}, "/cb", "S");
        QCOMPARE(statusLine(exchange(early->port(), get("/cb?state=S&error=access_denied"))), QByteArray("HTTP/1.1 400 Bad Request"));
        // The refusal came before the wait began, so the wait ends at once with the stored error.
        const OAuthError denied = AsyncWait::error<OAuthError>(early->waitForCode(30));
        // The redirect had no description, so the error must hold none rather than an empty text.
        QCOMPARE(denied, OAuthError::authorizationFailed("access_denied", std::nullopt));
    }
};

QTEST_GUILESS_MAIN(TestLoopbackServer)
#include "tst_LoopbackServer.moc"
