// test-libs: HTTP
#include "AsyncWait.h"
#include "Auth/OAuthClient.h"
#include "Auth/OAuthError.h"
#include "FakeOAuthServer.h"
#include "HTTP/AppUserAgent.h"
#include "HTTP/Redactor.h"
#include "HTTP/URLSessionHTTPClient.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUrlQuery>

using namespace Auth;

// Runs the OAuth client against a fake token server on this machine and checks both the bytes it
// sends and the results or errors it makes of the answers. A test usually queues an answer, builds
// a client from config(), waits for the call, and then looks at the result or at the last recorded
// request. With nothing queued the server gives a default answer. The server and the HTTP client
// are shared by all slots, so an answer left in the queue would reach a later test; request counts
// are therefore compared with an earlier count.
class TestOAuthClient : public QObject {
    Q_OBJECT

    OAuthClientConfig config(OAuthClientConfig::Encoding code, OAuthClientConfig::Encoding refresh) const
    {
        // Needs a listening server, since the token URL is asked from it. The two encodings are
        // separate because code exchange and refresh can each use JSON or a form.
        OAuthClientConfig c;
        // The query is there to be lost: authorizationURL() must put its own parameters in its
        // place.
        c.authorizeURL = QUrl("https://auth.example.com/oauth/authorize?dropped=1");
        c.tokenURL = fake.tokenURL();
        c.clientID = "client-1";
        c.scopes = {"user:profile", "user:inference"};
        c.redirectHost = "localhost";
        c.redirectPath = "/callback";
        c.redirectPorts = {0};
        c.extraAuthorizeParameters = {{"code", "true"}};
        c.codeExchangeEncoding = code;
        c.refreshEncoding = refresh;
        c.tokenHeaders = {{"X-Client", "t"}};
        c.refreshIncludesScope = true;
        return c;
    }
    OAuthClient client(OAuthClientConfig::Encoding code = OAuthClientConfig::Encoding::json,
                       OAuthClientConfig::Encoding refresh = OAuthClientConfig::Encoding::json)
    {
        // The clock stands still at 1741000000, so expiry times can be compared exactly. The
        // client gets a pointer to the shared http member, which outlives the clients made in the
        // tests.
        return OAuthClient(config(code, refresh), &http, [] { return 1741000000.0; });
    }

private Q_SLOTS:
    void initTestCase()
    {
        HTTP::URLSessionHTTPClient::setLoopbackOnly(true);
        // Must succeed before config() is used, because the token URL comes from the running
        // server.
        QVERIFY(fake.listen());
    }

    void authorizationURL()
    {
        const PKCE pkce(QStringLiteral("verifier"));
        // The state holds a plus and a space because these are easily confused: many servers read
        // a bare plus in a query as a space.
        const QUrl url = config(OAuthClientConfig::Encoding::json, OAuthClientConfig::Encoding::json)
                             .authorizationURL("http://localhost:1455/callback", pkce, "st+a te");
        // Kept fully encoded, so that the checks below see the escapes as they would be sent.
        const QString query = url.query(QUrl::FullyEncoded);
        QCOMPARE(url.toString(QUrl::RemoveQuery), QString("https://auth.example.com/oauth/authorize"));
        QStringList names;
        for (const QString &item : query.split('&'))
            names << item.section('=', 0, 0);
        // Order counts as well as presence. The extra parameter "code" from the configuration goes
        // after the fixed ones and before the state.
        QCOMPARE(names, QStringList({"response_type", "client_id", "redirect_uri", "scope", "code_challenge",
                                     "code_challenge_method", "code", "state"}));
        QVERIFY(query.contains("scope=user%3Aprofile%20user%3Ainference"));
        // The plus becomes %2B and the space %20, so both survive decoding, as the round trip
        // further down confirms.
        QVERIFY(query.contains("state=st%2Ba%20te"));
        QVERIFY(query.contains("redirect_uri=http%3A%2F%2Flocalhost%3A1455%2Fcallback"));
        QVERIFY(query.contains("code_challenge=" + pkce.challenge));
        QCOMPARE(QUrlQuery(url).queryItemValue("state", QUrl::FullyDecoded), QString("st+a te"));
        OAuthClientConfig c;
        c.redirectHost = "127.0.0.1";
        c.redirectPath = "/cb";
        // Port 0 is written out like any other number, not left off.
        QCOMPARE(c.redirectURI(0), QString("http://127.0.0.1:0/cb"));
    }

    void codeExchangeBodies()
    {
        // The slash in the verifier shows the difference between the encodings: JSON writes it as
        // \/ and the form as %2F.
        const PKCE pkce(QStringLiteral("v/1"));
        AsyncWait::result(client(OAuthClientConfig::Encoding::json).exchangeCode("c", "http://localhost:5/callback", pkce, "S"));
        FakeRequest json = fake.tokenRequests().last();
        // Compared byte for byte, so the sorted keys and the escaped slashes are part of what is
        // checked.
        QCOMPARE(json.body, QByteArray(R"({"client_id":"client-1","code":"c","code_verifier":"v\/1","grant_type":"authorization_code","redirect_uri":"http:\/\/localhost:5\/callback","state":"S"})"));
        QCOMPARE(json.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(json.header("Accept"), QByteArray("application/json"));
        QCOMPARE(json.header("User-Agent"), HTTP::AppUserAgent::value().toUtf8());
        QCOMPARE(json.header("X-Client"), QByteArray("t"));
        // Collects just the four headers of interest, as the HTTP layer adds others. The
        // configured X-Client must come after the fixed headers and before Content-Type.
        QStringList order;
        for (const auto &h : json.headers) {
            if (QList<QByteArray>{"Accept", "User-Agent", "X-Client", "Content-Type"}.contains(h.first))
                order << QString::fromLatin1(h.first);
        }
        QCOMPARE(order, QStringList({"Accept", "User-Agent", "X-Client", "Content-Type"}));

        AsyncWait::result(client(OAuthClientConfig::Encoding::form).exchangeCode("c d", "http://localhost:5/callback", pkce, "S"));
        const FakeRequest form = fake.tokenRequests().last();
        // The form has its own field order, starting with grant_type, and carries no state
        // although "S" was passed in. The space in "c d" becomes %20, not a plus.
        QCOMPARE(form.body, QByteArray("grant_type=authorization_code&client_id=client-1&code=c%20d&redirect_uri=http%3A%2F%2Flocalhost%3A5%2Fcallback&code_verifier=v%2F1"));
        QCOMPARE(form.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));

        // Without a state the JSON key is left out altogether, not sent as null.
        AsyncWait::result(client(OAuthClientConfig::Encoding::json).exchangeCode("c", "r", pkce, std::nullopt));
        QVERIFY(!fake.tokenRequests().last().body.contains("state"));
    }

    void refreshBodies()
    {
        // The fields are access token, refresh token, ID token, expiry, scopes and the time the
        // set was obtained.
        const TokenSet old{"a", "r-1", "id", 5, {"s"}, 1};
        auto c = client();
        // The scope sent comes from the configuration, not from the "s" in the old set. It is sent
        // because config() turns refreshIncludesScope on.
        AsyncWait::result(c.refresh(old));
        QCOMPARE(fake.tokenRequests().last().body,
                 QByteArray(R"({"client_id":"client-1","grant_type":"refresh_token","refresh_token":"r-1","scope":"user:profile user:inference"})"));
        // Only the refresh encoding is changed to a form here; the code exchange encoding stays
        // JSON.
        auto f = client(OAuthClientConfig::Encoding::json, OAuthClientConfig::Encoding::form);
        AsyncWait::result(f.refresh(old));
        QCOMPARE(fake.tokenRequests().last().body,
                 QByteArray("grant_type=refresh_token&client_id=client-1&refresh_token=r-1&scope=user%3Aprofile%20user%3Ainference"));

        // The answer brings only an access token: the old rest is kept.
        fake.enqueueToken(FakeResponse::json(200, R"({"access_token":"n","expires_in":"60"})"));
        // The refresh token, ID token and scopes come from the old set. The expiry is the fixed
        // clock plus the 60 given as text, 1741000060, and the obtained time is the clock itself.
        const TokenSet merged = AsyncWait::result(c.refresh(old));
        QCOMPARE(merged, (TokenSet{"n", "r-1", "id", 1741000060, {"s"}, 1741000000}));

        // Counted first to prove that a set without a refresh token fails before any request goes
        // out.
        const qsizetype before = fake.tokenRequests().size();
        const OAuthError none = AsyncWait::error<OAuthError>(c.refresh(TokenSet{"a", std::nullopt, std::nullopt, std::nullopt, {}, 0}));
        QCOMPARE(none.kind(), OAuthError::Kind::noRefreshToken);
        QCOMPARE(fake.tokenRequests().size(), before);
    }

    // Each row is an answer to a code exchange and the error it must cause. The kind travels as an
    // int and is cast back for comparison. An empty text means that the description is not checked
    // for that row.
    void endpointErrors_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        const int grant = int(OAuthError::Kind::invalidGrant);
        const int endpoint = int(OAuthError::Kind::tokenEndpoint);
        const int invalid = int(OAuthError::Kind::invalidTokenResponse);
        QTest::newRow("400 text") << 400 << QByteArray(R"({"error":"invalid_grant"})") << grant
                                  << "Your sign-in has expired. Please sign in again.";
        // The error may be a plain string or an object holding the code; both forms are
        // understood.
        QTest::newRow("401 object code") << 401 << QByteArray(R"({"error":{"code":"invalid_grant"}})") << grant << "";
        // The same body under 403 is an ordinary endpoint failure, so invalid_grant alone does not
        // mean an expired sign-in; the status counts too.
        QTest::newRow("403 text") << 403 << QByteArray(R"({"error":"invalid_grant"})") << endpoint
                                  << R"(Token request failed. HTTP 403: {"error":"invalid_grant"})";
        // A code hides the type: "x" is taken and the invalid_grant beside it is not looked at.
        // The next row has a type alone, and there it does count.
        QTest::newRow("code before type") << 400 << QByteArray(R"({"error":{"code":"x","type":"invalid_grant"}})") << endpoint << "";
        QTest::newRow("type") << 400 << QByteArray(R"({"error":{"type":"invalid_grant"}})") << grant << "";
        // With an empty body the text ends after the status, without a colon.
        QTest::newRow("500 empty") << 500 << QByteArray() << endpoint << "Token request failed. HTTP 500";
        QTest::newRow("array") << 200 << QByteArray("[]") << invalid << "Unexpected token response: not a JSON object";
        QTest::newRow("not json") << 200 << QByteArray("<html>") << invalid << "";
        // An empty token is treated like an absent one.
        QTest::newRow("empty access") << 200 << QByteArray(R"({"access_token":"","refresh_token":"r"})") << invalid
                                      << "Unexpected token response: missing access_token";
        // A number is not turned into text, so this token is rejected as well.
        QTest::newRow("number access") << 200 << QByteArray(R"({"access_token":5})") << invalid << "";
        // In a raw string \r\n stays as JSON escapes, so the line break only appears once the
        // client has parsed the body. A token with a line break could end a header line early and
        // start another.
        QTest::newRow("header injection in access")
            << 200 << QByteArray(R"({"access_token":"abc\r\nX-Injected: 1","refresh_token":"r"})") << invalid
            << "Unexpected token response: missing access_token";
        QTest::newRow("space in access") << 200 << QByteArray(R"({"access_token":"a b","refresh_token":"r"})")
                                         << invalid << "Unexpected token response: missing access_token";
        QTest::newRow("tab in access") << 200 << QByteArray(R"({"access_token":"a\tb","refresh_token":"r"})")
                                       << invalid << "";
        QTest::newRow("NUL in access") << 200 << QByteArray(R"({"access_token":"a\u0000b","refresh_token":"r"})")
                                       << invalid << "";
        // 0x7f comes right after the tilde, the last visible ASCII character, so this row tests
        // the upper edge.
        QTest::newRow("DEL in access") << 200 << QByteArray(R"({"access_token":"a\u007fb","refresh_token":"r"})")
                                       << invalid << "";
        QTest::newRow("non-ASCII access") << 200 << QByteArray(R"({"access_token":"caf\u00e9","refresh_token":"r"})")
                                          << invalid << "";
        // A code exchange must bring a refresh token because there is no older one to keep. A
        // refresh may leave it out, as refreshBodies() shows.
        QTest::newRow("no refresh") << 200 << QByteArray(R"({"access_token":"a"})") << int(OAuthError::Kind::noRefreshToken)
                                    << "The provider did not return a refresh token.";
        QTest::newRow("empty refresh") << 200 << QByteArray(R"({"access_token":"a","refresh_token":""})")
                                       << int(OAuthError::Kind::noRefreshToken) << "";
        // Every token of an answer is checked, not the access token alone.
        QTest::newRow("CR LF in refresh") << 200 << QByteArray(R"({"access_token":"a","refresh_token":"rt_1\r\nX: 1"})")
                                          << invalid << "Unexpected token response: unusable refresh_token";
        QTest::newRow("NUL in refresh") << 200 << QByteArray(R"({"access_token":"a","refresh_token":"rt_1\u0000"})")
                                        << invalid << "Unexpected token response: unusable refresh_token";
        QTest::newRow("space in refresh") << 200 << QByteArray(R"({"access_token":"a","refresh_token":"rt 1"})")
                                          << invalid << "Unexpected token response: unusable refresh_token";
        // An ID token is optional, but one that is present has to pass the same check; a single
        // trailing line feed is enough to fail it.
        QTest::newRow("LF in id") << 200 << QByteArray(R"({"access_token":"a","refresh_token":"r","id_token":"i\n"})")
                                  << invalid << "Unexpected token response: unusable id_token";
        // 16385 characters, one more than allowed. refreshWithAnUnusableTokenFails() covers the
        // other side of the limit.
        QTest::newRow("refresh over 16 KiB")
            << 200 << (R"({"access_token":"a","refresh_token":")" + QByteArray(16 * 1024 + 1, 'r') + R"("})") << invalid
            << "Unexpected token response: unusable refresh_token";
        // An access token that is too long gets its own message, unlike one with bad characters,
        // which is reported as missing.
        QTest::newRow("1 MB access")
            << 200 << (R"({"access_token":")" + QByteArray(1000000, 'a') + R"(","refresh_token":"r"})") << invalid
            << "Unexpected token response: access_token too long";
    }

    // A refresh whose answer carries a hostile token fails and hands back
    // nothing to store; an answer with tokens of exactly 16 KiB is taken.
    void refreshWithAnUnusableTokenFails()
    {
        const TokenSet old{"a", "r-1", std::nullopt, std::nullopt, {"s"}, 1};
        auto c = client();
        fake.enqueueToken(FakeResponse::json(200, R"({"access_token":"new","refresh_token":"rt_2\r\nSet-Cookie: x"})"));
        // A missing refresh token would be filled in from the old set, but an unusable one must
        // not be: the call fails and does not quietly go on with "r-1".
        const OAuthError e = AsyncWait::error<OAuthError>(c.refresh(old));
        QCOMPARE(e.kind(), OAuthError::Kind::invalidTokenResponse);
        QCOMPARE(e.description(), QStringLiteral("Unexpected token response: unusable refresh_token"));

        // Both tokens have exactly the permitted length, so a limit check that is off by one would
        // show here.
        const QByteArray longest(TokenSet::maxTokenLength, 't');
        fake.enqueueToken(FakeResponse::json(200, R"({"access_token":")" + longest + R"(","refresh_token":")" + longest + R"("})"));
        const TokenSet fresh = AsyncWait::result(c.refresh(old));
        QCOMPARE(fresh.accessToken.size(), TokenSet::maxTokenLength);
        QCOMPARE(fresh.refreshToken->size(), TokenSet::maxTokenLength);
    }

    // A server that echoes the refresh token it was sent, bare, in its error
    // text: the failure text and the network log never show it.
    void echoedRefreshTokenIsRedacted()
    {
        const QString token = QStringLiteral("rt_Zq81mXk2PvLw9sTyHn4c");
        const TokenSet old{"a", token, std::nullopt, std::nullopt, {"s"}, 1};
        // The code is invalid_request, not invalid_grant, so the error is of the tokenEndpoint
        // kind, whose text quotes the server's body. That is how the token could get into the
        // message.
        fake.enqueueToken(FakeResponse::json(
            400, "{\"error\":\"invalid_request\",\"error_description\":\"refresh token " + token.toUtf8() + " is malformed\"}"));
        auto c = client();
        const OAuthError e = AsyncWait::error<OAuthError>(c.refresh(old));
        QCOMPARE(e.kind(), OAuthError::Kind::tokenEndpoint);
        QVERIFY2(!e.description().contains(token), qPrintable(e.description()));
        // Only the token itself is replaced; the words around it stay readable.
        QVERIFY2(e.description().contains(QStringLiteral("refresh token REDACTED is malformed")), qPrintable(e.description()));
        // No word beside the token marks it as one here, so redaction cannot depend on text such
        // as "refresh token" in front of it.
        QVERIFY(!HTTP::Redactor::redact(QStringLiteral("GET /x/") + token).contains(token));
    }
    // Takes its rows from endpointErrors_data(), which Qt Test finds by name. One answer is queued
    // and one request sent per row, so the queue is empty again for the next.
    void endpointErrors()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, kind);
        QFETCH(QString, text);
        fake.enqueueToken(FakeResponse::json(status, body));
        // The temporary client and PKCE live until the end of the full expression, and the wait
        // happens inside it, so the running call never outlives them.
        const OAuthError e = AsyncWait::error<OAuthError>(client().exchangeCode("c", "r", PKCE(QStringLiteral("v")), "S"));
        QCOMPARE(int(e.kind()), kind);
        if (!text.isEmpty())
            QCOMPARE(e.description(), text);
        // Checked for every row: only an invalid grant or a missing refresh token asks the user to
        // sign in again, while other failures leave the sign-in alone.
        QCOMPARE(e.requiresReauth(), e.kind() == OAuthError::Kind::invalidGrant || e.kind() == OAuthError::Kind::noRefreshToken);
    }

    // An invalid QVariant means that no expiry is expected. That keeps "unknown" apart from any
    // real time, including 0.
    void tokenAnswer_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QVariant>("expiresAt");
        QTest::addColumn<QStringList>("scopes");
        // Must equal the time that tokenAnswer() passes to the parser. An expires_in of 3600 then
        // gives 1741003600.
        const double now = 1741000000;
        // The middle of the three parts is the payload, in base64url without padding as JWTs have
        // it. Its exp lies 9999 seconds after now, so it cannot be mistaken for a time worked out
        // from expires_in.
        const QString jwt = QString("eyJhbGciOiJub25lIn0.") + QString::fromLatin1(QByteArray(R"({"exp":1741009999})").toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)) + ".s";
        QTest::newRow("number") << QByteArray(R"({"access_token":"a","expires_in":3600})") << QVariant(now + 3600) << QStringList();
        QTest::newRow("text") << QByteArray(R"({"access_token":"a","expires_in":"3600"})") << QVariant(now + 3600) << QStringList();
        // Text with a leading space does not count as a number. This access token is no JWT to
        // fall back on, so the expiry stays unknown.
        QTest::newRow("leading space no jwt") << QByteArray(R"({"access_token":"a","expires_in":" 3600"})") << QVariant() << QStringList();
        QTest::newRow("leading space jwt") << (R"({"access_token":")" + jwt.toUtf8() + R"(","expires_in":" 3600"})") << QVariant(1741009999.0) << QStringList();
        // Taken literally, -5 would give 1740999995, a time already past. It is ignored and the
        // exp of the access token is used.
        QTest::newRow("negative uses jwt") << (R"({"access_token":")" + jwt.toUtf8() + R"(","expires_in":-5})") << QVariant(1741009999.0) << QStringList();
        // Some number parsers accept "inf", which would make a token that never expires; here it
        // counts as no expiry.
        QTest::newRow("infinite text") << QByteArray(R"({"access_token":"a","expires_in":"inf"})") << QVariant() << QStringList();
        // The double and the trailing space must not produce empty scopes.
        QTest::newRow("scopes") << QByteArray(R"({"access_token":"a","scope":"x  y "})") << QVariant() << QStringList({"x", "y"});
        // A scope of the wrong type is passed over without failing the answer, unlike an access
        // token of the wrong type.
        QTest::newRow("scope not text") << QByteArray(R"({"access_token":"a","scope":["x"]})") << QVariant() << QStringList();
        // The exclamation mark (0x21) and the tilde (0x7e) are the first and last visible ASCII
        // characters, and both are accepted. The space and DEL rows in endpointErrors_data() sit
        // just outside them.
        QTest::newRow("visible ASCII bounds") << QByteArray(R"({"access_token":"!a~"})") << QVariant() << QStringList();
    }
    void tokenAnswer()
    {
        QFETCH(QByteArray, body);
        QFETCH(QVariant, expiresAt);
        QFETCH(QStringList, scopes);
        // Calls the parser directly, without the server. The parser takes an answer without a
        // refresh token; that demand belongs to the code exchange.
        const TokenSet t = OAuthClient::parseTokenResponse(body, 1741000000);
        // Presence is compared first, so the value is only read when there is one.
        QCOMPARE(t.expiresAt.has_value(), expiresAt.isValid());
        if (t.expiresAt)
            QCOMPARE(*t.expiresAt, expiresAt.toDouble());
        QCOMPARE(t.scopes, scopes);
        QCOMPARE(t.obtainedAt, 1741000000.0);
    }

    void withResponseKeepsTheRawBody()
    {
        // The account object is not part of a token set. The body is handed back byte for byte, so
        // a caller can still read such fields from it.
        const QByteArray body = R"({"access_token":"a","refresh_token":"r","account":{"uuid":"u-1"}})";
        fake.enqueueToken(FakeResponse::json(200, body));
        const TokenResponse r = AsyncWait::result(client().exchangeCodeWithResponse("c", "r", PKCE(QStringLiteral("v")), "S"));
        QCOMPARE(r.body, body);
        QCOMPARE(r.tokens.refreshToken, QString("r"));
    }

    void transportAndCancel()
    {
        FakeResponse slow = FakeResponse::json(200, FakeOAuthServer::defaultTokenBody());
        slow.delayMs = 5000;
        fake.enqueueToken(slow);
        HTTP::CancelToken token;
        // Fires while the answer is still almost five seconds away, so the cancel meets a request
        // in progress. The token is also the timer's context object, so the timer could not fire
        // on a token that is gone.
        QTimer::singleShot(100, &token, &HTTP::CancelToken::cancel);
        const OAuthError cancelled = AsyncWait::error<OAuthError>(client().refresh(TokenSet{"a", "r", {}, {}, {}, 0}, &token));
        QCOMPARE(cancelled.kind(), OAuthError::Kind::cancelled);

        OAuthClientConfig c = config(OAuthClientConfig::Encoding::json, OAuthClientConfig::Encoding::json);
        // Nothing is expected to listen on port 1, so the connection is refused at once. Such a
        // transport failure is reported as a token endpoint error with the network text added,
        // whereas a cancel keeps its own kind.
        c.tokenURL = QUrl("http://127.0.0.1:1/oauth/token");
        const OAuthError refused = AsyncWait::error<OAuthError>(OAuthClient(c, &http).refresh(TokenSet{"a", "r", {}, {}, {}, 0}));
        QCOMPARE(refused.kind(), OAuthError::Kind::tokenEndpoint);
        QCOMPARE(refused.description(), QString("Token request failed. Network error: Could not connect to the server."));
    }

    void descriptions()
    {
        // The provider's explanation comes first and the code follows in brackets. Without an
        // explanation only the code is left.
        QCOMPARE(OAuthError::authorizationFailed("access_denied", "x").description(), QString("Sign-in failed: x (access_denied)"));
        QCOMPARE(OAuthError::authorizationFailed("access_denied", std::nullopt).description(), QString("Sign-in failed (access_denied)"));
        QCOMPARE(OAuthError::portsInUse({1455, 1457}).description(),
                 QString("Sign-in needs local port 1455 or 1457, which is in use. If a `codex login` is waiting in a terminal, finish or cancel it and try again."));
        // With no ports the text simply has a gap where they would be. Only the first 30
        // characters are compared, enough to show that an empty list is handled.
        QCOMPARE(OAuthError::portsInUse({}).description().left(30), QString("Sign-in needs local port , whi"));
        QCOMPARE(OAuthError::timedOut().description(), QString("Sign-in timed out. Please try again."));
        QCOMPARE(OAuthError::cancelled().description(), QString("Sign-in was cancelled."));
        QCOMPARE(OAuthError::missingCode().description(), QString("Sign-in failed: no authorization code was returned."));
        QCOMPARE(OAuthError::refreshNotAllowed().description(), QString("These credentials belong to another app and are read-only here."));
        // Equality looks past the kind at what the error carries: the same status and body are
        // equal, while the port lists 1 and 2 differ although the kind is the same.
        QVERIFY(OAuthError::tokenEndpoint(HTTP::HTTPError::status(500, "a")) == OAuthError::tokenEndpoint(HTTP::HTTPError::status(500, "a")));
        QVERIFY(!(OAuthError::portsInUse({1}) == OAuthError::portsInUse({2})));
    }

private:
    // Declared before http and therefore destroyed after it, so the server is still there while
    // the HTTP client shuts down.
    FakeOAuthServer fake;
    HTTP::URLSessionHTTPClient http{20, nullptr};
};

QTEST_GUILESS_MAIN(TestOAuthClient)
#include "tst_OAuthClient.moc"
