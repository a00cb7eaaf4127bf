#include "HTTP/NetworkLog.h"
#include "HTTP/Redactor.h"

#include <QTest>

using namespace HTTP;

class TestRedaction : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rules_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no secret") << "GET /api/oauth/usage 200" << "GET /api/oauth/usage 200";
        QTest::newRow("api key") << "key sk-ant-api03-AbC_d-9 end" << "key REDACTED end";
        QTest::newRow("jwt") << "tok eyJhbGc.eyJzdWIiOjF9.sig-_x rest" << "tok REDACTED rest";
        QTest::newRow("jwt empty parts") << "eyJa.." << "REDACTED";
        QTest::newRow("bearer keeps case and space") << "Authorization: Bearer  abc.DEF~+/=-" << "Authorization: Bearer  REDACTED";
        QTest::newRow("bearer lower") << "bearer\ttok" << "bearer\tREDACTED";
        QTest::newRow("bearer before jwt") << "Bearer eyJhb.x.y" << "Bearer REDACTED";
        QTest::newRow("json fields spaced and not")
            << R"({"access_token" : "a1", "refresh_token":"r2","other":"x"})"
            << R"({"access_token" : "REDACTED", "refresh_token":"REDACTED","other":"x"})";
        QTest::newRow("json empty value") << R"({"code":""})" << R"({"code":"REDACTED"})";
        QTest::newRow("json case and session key") << R"({"SessionKey":"s","session_key":"t","password":"p","api_key":"k"})"
                                                   << R"({"SessionKey":"REDACTED","session_key":"REDACTED","password":"REDACTED","api_key":"REDACTED"})";
        QTest::newRow("query code and state") << "/cb?code=abc&state=xyz&x=1" << "/cb?code=REDACTED&state=REDACTED&x=1";
        QTest::newRow("code at start") << "code=abc&x=1" << "code=REDACTED&x=1";
        QTest::newRow("empty state left") << "?state=&code=c" << "?state=&code=REDACTED";
        QTest::newRow("form body") << "grant_type=refresh_token&refresh_token=rt-1&client_id=c"
                                   << "grant_type=refresh_token&refresh_token=REDACTED&client_id=c";
        QTest::newRow("after white space") << "body id_token=abc next" << "body id_token=REDACTED next";
        QTest::newRow("not mid-word") << "xcode=abc" << "xcode=abc";
        QTest::newRow("start anchor is the text's") << "a\ncode=abc" << "a\ncode=REDACTED";
    }
    void rules()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(Redactor::redact(input), expected);
    }

    void templates_data()
    {
        QTest::addColumn<QString>("templ");
        QTest::addColumn<QString>("expected");
        QTest::newRow("groups") << "$1-$2-$0" << "a-b-ab";
        QTest::newRow("missing group") << "[$7]" << "[]";
        QTest::newRow("dollar other") << "$x$" << "$x$";
    }
    void templates()
    {
        QFETCH(QString, templ);
        QFETCH(QString, expected);
        QCOMPARE(Redactor::expandTemplate(templ, {"ab", "a", "b"}), expected);
    }

    void headers()
    {
        const QList<std::pair<QString, QString>> in{
            {"Authorization", "anything"}, {"set-cookie", "a=b"}, {"X-Api-Key", "k"}, {"X-Other", "Bearer t"}};
        const auto out = Redactor::redactHeaders(in);
        QCOMPARE(out[0], (std::pair<QString, QString>{"Authorization", "REDACTED"}));
        QCOMPARE(out[1].second, QString("REDACTED"));
        QCOMPARE(out[2].second, QString("REDACTED"));
        QCOMPARE(out[3], (std::pair<QString, QString>{"X-Other", "Bearer REDACTED"}));
    }

    void describe_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        QTest::newRow("query fragment credentials") << "https://u:p@api.example.com:8443/v1/x?code=1#frag"
                                                    << "https://api.example.com:8443/v1/x";
        QTest::newRow("jwt in path") << "https://h.example/t/eyJab.cd.ef/x" << "https://h.example/t/REDACTED/x";
        QTest::newRow("empty") << "" << "?";
    }
    void describe()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QCOMPARE(NetworkLog::describe(QUrl(url)), expected);
        QCOMPARE(NetworkLog::describe(std::nullopt), QString("?"));
    }
};

QTEST_GUILESS_MAIN(TestRedaction)
#include "tst_Redaction.moc"
