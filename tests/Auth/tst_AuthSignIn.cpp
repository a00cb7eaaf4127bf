// test-libs: HTTP
// test-timeout: 90
#include "AsyncWait.h"
#include "Auth/LoopbackRedirectServer.h"
#include "Auth/OAuthSignIn.h"
#include "FakeOAuthServer.h"
#include "HTTP/URLSessionHTTPClient.h"
#include "Platform/FakeContinuousTimeline.h"
#include "TestBrowser.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

using namespace Auth;

namespace {

// Stands in for a browser that visits no page. It finishes at once, which leaves the sign-in
// waiting for a redirect until its timeout or a cancel ends it.
QCoro::Task<void> nothing()
{
    co_return;
}

} // namespace

// Runs complete sign-ins against a local OAuth server. The opener hands the authorize URL to the
// test browser, whose visit ends at the loopback listener of the sign-in, and the code received
// there is exchanged through the HTTP client. Server, browser and client live as long as the test
// object, so queued answers and recorded pages can carry over from one slot to the next.
class TestSignIn : public QObject {
    Q_OBJECT

    OAuthClientConfig config(OAuthClientConfig::Encoding encoding, QList<quint16> ports = {0}) const
    {
        // Port 0, the default, lets the system choose a free one, so slots do not compete for a
        // port. The endpoint URLs come from the fake server, which initTestCase() has started by
        // then.
        OAuthClientConfig c;
        c.authorizeURL = fake.authorizeURL();
        c.tokenURL = fake.tokenURL();
        c.clientID = "client-1";
        c.scopes = {"openid", "profile"};
        c.redirectHost = "localhost";
        c.redirectPath = "/auth/callback";
        c.redirectPorts = ports;
        c.extraAuthorizeParameters = {{"prompt", "login"}};
        c.codeExchangeEncoding = encoding;
        c.refreshEncoding = encoding;
        return c;
    }
    BrowserOpener opener()
    {
        // The second member, true, permits plain http to a loopback address, which the authorize
        // page here needs; onlyHttpsIsOpenedByTheApp() shows the effect of false.
        return {[this](QUrl url) { return browser.open(url); }, true};
    }

private Q_SLOTS:
    void initTestCase()
    {
        HTTP::URLSessionHTTPClient::setLoopbackOnly(true);
        // When this fails, Qt Test runs none of the test slots, so they can rely on a listening
        // server.
        QVERIFY(fake.listen());
    }
    void init()
    {
        // wrongStateThenRight() raises this to 2, so it is set back before each slot. Clearing the
        // requests lets a slot check that no token request was made during its own run.
        browser.visitsPerOpen = 1;
        fake.server().clearRequests();
    }

    void fullSignIn_data()
    {
        QTest::addColumn<int>("encoding");
        QTest::newRow("json") << int(OAuthClientConfig::Encoding::json);
        QTest::newRow("form") << int(OAuthClientConfig::Encoding::form);
    }
    void fullSignIn()
    {
        QFETCH(int, encoding);
        const auto enc = OAuthClientConfig::Encoding(encoding);
        // The clock is fixed, so the expected expiry is exact: 1741000000 plus a lifetime of 3600
        // s gives 1741003600. The last argument is the time limit in seconds.
        const OAuthSignIn signIn(OAuthClient(config(enc), &http, [] { return 1741000000.0; }), 30);
        const TokenResponse result = AsyncWait::result(signIn.runWithResponse(opener()));
        QCOMPARE(result.tokens,
                 (TokenSet{"fake-access", "fake-refresh", std::nullopt, 1741003600, {"read", "write"}, 1741000000}));
        QCOMPARE(result.body, FakeOAuthServer::defaultTokenBody());

        const FakeRequest authorize = fake.authorizeRequests().last();
        QStringList names;
        for (const auto &item : authorize.query.queryItems())
            names << item.first;
        // The list comparison pins the order as well as the names: extra parameters such as prompt
        // come after the standard ones and before state.
        QCOMPARE(names, QStringList({"response_type", "client_id", "redirect_uri", "scope", "code_challenge",
                                     "code_challenge_method", "prompt", "state"}));
        // Checked on the raw target because parsing would hide how the space was encoded; it has
        // to be %20, not a plus.
        QVERIFY(authorize.target.contains("scope=openid%20profile"));
        const QString redirect = authorize.query.queryItemValue("redirect_uri", QUrl::FullyDecoded);
        QVERIFY(redirect.startsWith("http://localhost:"));
        QVERIFY(redirect.endsWith("/auth/callback"));
        const QString state = authorize.query.queryItemValue("state", QUrl::FullyDecoded);
        QCOMPARE(state.size(), 43);
        QCOMPARE(authorize.query.queryItemValue("code_challenge_method"), QString("S256"));

        // The browser saw the "Signed in" page from the loopback listener.
        const TestBrowser::Page landing = browser.pages().last();
        QCOMPARE(landing.status, 200);
        QVERIFY(landing.body.contains("<h1>Signed in</h1>"));

        const FakeRequest token = fake.tokenRequests().last();
        // The two encodings differ in content too: the JSON body repeats the state, the form body
        // leaves it out.
        if (enc == OAuthClientConfig::Encoding::json) {
            const QJsonObject body = QJsonDocument::fromJson(token.body).object();
            QCOMPARE(body.value("state").toString(), state);
            QCOMPARE(body.value("redirect_uri").toString(), redirect);
            QCOMPARE(body.value("code").toString(), QString("test-code"));
            // Hashing the verifier from the token request must give the challenge sent with the
            // authorize request. This proves that both steps used the same PKCE pair.
            QCOMPARE(PKCE(body.value("code_verifier").toString()).challenge,
                     authorize.query.queryItemValue("code_challenge"));
        } else {
            QVERIFY(!token.body.contains("state="));
            QVERIFY(token.body.contains("code=test-code"));
            // The token request has to repeat the redirect address of the authorize request, port
            // included, so the expected text is built from the recorded one.
            const QByteArray encodedRedirect = "redirect_uri=" + QUrl::toPercentEncoding(redirect);
            QVERIFY(token.body.contains(encodedRedirect));
        }
    }

    void runMatchesRunWithResponse()
    {
        // A clock value of 5 shows that obtainedAt comes from the injected clock and not from the
        // system time.
        const OAuthSignIn signIn(OAuthClient(config(OAuthClientConfig::Encoding::json), &http, [] { return 5.0; }), 30);
        const TokenSet tokens = AsyncWait::result(signIn.run(opener()));
        QCOMPARE(tokens.accessToken, QString("fake-access"));
        QCOMPARE(tokens.obtainedAt, 5.0);
    }

    void wrongStateThenRight()
    {
        FakeOAuthServer::Authorize wrong;
        wrong.state = "not-the-state";
        // The queued answer serves the first visit only; the second visit gets the default answer
        // with the right state. A wrong state is refused with a page, but the sign-in goes on
        // listening.
        fake.enqueueAuthorize(wrong);
        browser.visitsPerOpen = 2;
        const OAuthSignIn signIn(OAuthClient(config(OAuthClientConfig::Encoding::json), &http), 30);
        const TokenSet tokens = AsyncWait::result(signIn.run(opener()));
        QCOMPARE(tokens.refreshToken, QString("fake-refresh"));
        const auto pages = browser.pages();
        // Pages are counted from the end because init() does not clear them. The third from the
        // end is the refusal of the first visit; the two after it belong to the second.
        QCOMPARE(pages[pages.size() - 3].status, 400);
        QVERIFY(pages[pages.size() - 3].body.contains("did not match this request."));
        QCOMPARE(pages.last().status, 200);
    }

    void accessDenied()
    {
        FakeOAuthServer::Authorize denied;
        denied.error = "access_denied";
        fake.enqueueAuthorize(denied);
        const OAuthSignIn signIn(OAuthClient(config(OAuthClientConfig::Encoding::json), &http), 30);
        const OAuthError e = AsyncWait::error<OAuthError>(signIn.run(opener()));
        QCOMPARE(e, OAuthError::authorizationFailed("access_denied", std::nullopt));
        QCOMPARE(e.description(), QString("Sign-in failed (access_denied)"));
        // A refusal by the provider ends the sign-in without a code, so there is nothing to
        // exchange.
        QVERIFY(fake.tokenRequests().isEmpty());
    }

    void portsInUse()
    {
        // Both servers stay open until the slot ends and keep the two configured ports taken, so
        // the listener has none left to try.
        QTcpServer a, b;
        QVERIFY(a.listen(QHostAddress::LocalHost));
        QVERIFY(b.listen(QHostAddress::LocalHost));
        const OAuthSignIn signIn(
            OAuthClient(config(OAuthClientConfig::Encoding::form, {a.serverPort(), b.serverPort()}), &http), 30);
        // Taken before the run and compared after it: the ports are claimed before the browser
        // opens, so the user does not see a page whose redirect could not arrive.
        const qsizetype opened = browser.opened().size();
        const OAuthError e = AsyncWait::error<OAuthError>(signIn.run(opener()));
        QCOMPARE(e, OAuthError::portsInUse({a.serverPort(), b.serverPort()}));
        QCOMPARE(e.description(),
                 QString("Sign-in needs local port %1 or %2, which is in use. If a `codex login` is waiting in a "
                         "terminal, finish or cancel it and try again.")
                     .arg(a.serverPort())
                     .arg(b.serverPort()));
        QCOMPARE(browser.opened().size(), opened);
    }

    void timesOutOnTheContinuousClock()
    {
        Platform::FakeContinuousTimeline timeline;
        const OAuthSignIn signIn(OAuthClient(config(OAuthClientConfig::Encoding::json), &http), 300,
                                 timeline.factory());
        QUrl seen;
        BrowserOpener nobody{[&seen](QUrl url) {
                                 seen = url;
                                 return nothing();
                             },
                             true};
        // The 100 ms are real time in which the sign-in can start its delay; then the fake clock
        // jumps the full 300 s and the test need not wait for them.
        QTimer::singleShot(100, &timeline, [&timeline] { timeline.advance(300); });
        const OAuthError e = AsyncWait::error<OAuthError>(signIn.run(nobody));
        QCOMPARE(e.kind(), OAuthError::Kind::timedOut);
        QCOMPARE(e.description(), QString("Sign-in timed out. Please try again."));
        QCOMPARE(timeline.startedDelays(), QList<double>({300.0}));
        // The listener is gone: a late visit finds nothing listening.
        const QString redirect = QUrlQuery(seen).queryItemValue("redirect_uri", QUrl::FullyDecoded);
        QTcpSocket late;
        late.connectToHost(QHostAddress::LocalHost, QUrl(redirect).port());
        QVERIFY(!late.waitForConnected(1000));
    }

    void cancel()
    {
        HTTP::CancelToken token;
        const OAuthSignIn signIn(OAuthClient(config(OAuthClientConfig::Encoding::json), &http), 300);
        BrowserOpener nobody{[](QUrl) { return nothing(); }, true};
        // The limit of 300 s is real time here, so the quick end can come only from the cancel
        // token. The outcome is a kind of its own, apart from a timeout.
        QTimer::singleShot(100, &token, &HTTP::CancelToken::cancel);
        const OAuthError e = AsyncWait::error<OAuthError>(signIn.run(nobody, &token));
        QCOMPARE(e.kind(), OAuthError::Kind::cancelled);
        QCOMPARE(e.description(), QString("Sign-in was cancelled."));
    }

    void noRefreshToken()
    {
        // The answer is a success with an access token, yet the sign-in fails, because a set
        // without a refresh token is not accepted.
        fake.enqueueToken(FakeResponse::json(200, R"({"access_token":"a"})"));
        const OAuthSignIn signIn(OAuthClient(config(OAuthClientConfig::Encoding::form), &http), 30);
        QCOMPARE(AsyncWait::error<OAuthError>(signIn.run(opener())).kind(), OAuthError::Kind::noRefreshToken);
    }

    void onlyHttpsIsOpenedByTheApp()
    {
        BrowserOpener app{[](QUrl) { return nothing(); }, false};
        QVERIFY(app.mayOpen(QUrl("https://auth.example.com/oauth/authorize?x=1")));
        QVERIFY(!app.mayOpen(QUrl("http://127.0.0.1:5/oauth/authorize")));
        QVERIFY(!app.mayOpen(QUrl("file:///etc/passwd")));
        QVERIFY(!app.mayOpen(QUrl("javascript:alert(1)")));
        const OAuthSignIn signIn(OAuthClient(config(OAuthClientConfig::Encoding::form), &http), 30);
        // The sign-in applies the same check to the authorize URL itself: the fake server's
        // address is not https, so the run fails instead of waiting for a redirect.
        const OAuthError e = AsyncWait::error<OAuthError>(signIn.run(app));
        QCOMPARE(e.kind(), OAuthError::Kind::authorizationFailed);
        // Same opener function, other flag: plain http is now allowed for the loopback address but
        // still not for another host.
        BrowserOpener test{app.open, true};
        QVERIFY(test.mayOpen(QUrl("http://127.0.0.1:5/x")));
        QVERIFY(!test.mayOpen(QUrl("http://example.com/x")));
    }

    void twoSignInsShareOneFixedPort()
    {
        // Borrows a free port from the system to learn its number, then closes the probe so that
        // the first listener can bind it.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        // Has to stay in scope: the listener holds the port while the second sign-in tries it.
        // With a single fixed port there is no other to fall back on.
        const auto first = LoopbackRedirectServer::start({port}, "/auth/callback", "S1");
        const OAuthSignIn second(OAuthClient(config(OAuthClientConfig::Encoding::form, {port}), &http), 30);
        QCOMPARE(AsyncWait::error<OAuthError>(second.run(opener())), OAuthError::portsInUse({port}));
    }

private:
    FakeOAuthServer fake;
    TestBrowser browser;
    HTTP::URLSessionHTTPClient http{20, nullptr};
};

QTEST_GUILESS_MAIN(TestSignIn)
#include "tst_AuthSignIn.moc"
