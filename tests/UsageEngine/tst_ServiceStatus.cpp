// test-timeout: 60
#include "EngineWait.h"
#include "FakeProvider.h"
#include "LoopbackProviderTest.h"
#include "RecordingHttpClient.h"

#include "HTTP/AppUserAgent.h"
#include "HTTP/HTTPError.h"
#include "HTTP/NetworkLog.h"
#include "HTTP/URLSessionHTTPClient.h"
#include "UsageEngine/ServiceStatusMonitor.h"
#include "UsageEngine/StatusPage.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace UsageEngine;
using Indicator = ServiceStatus::Indicator;
using Endpoint = FakeProvider::Endpoint;

// Runs a real ServiceStatusMonitor over HTTP against a fake provider on the loopback interface.
// Each monitor reads the time through a lambda over `clock`, so a test moves time by adding
// seconds to that field and no test sleeps through a throttle interval.
class TestServiceStatus : public LoopbackProviderTest {
    Q_OBJECT
    UsageCore::Timestamp clock = 1000;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(listen());
    }
    // Qt Test calls this before every test function and every data row. The request counts checked
    // below rely on clearRequests, and the two pages get different answers (none and minor), so a
    // mix-up between them would show.
    void init()
    {
        fake.clearRequests();
        fake.set(Endpoint::claudeStatus, FakeProvider::fixture(QStringLiteral("status-ok.json")));
        fake.set(Endpoint::openAIStatus, FakeProvider::fixture(QStringLiteral("status-minor.json")));
        // Tests add to the clock, and some expect a check time of exactly 1000, so it has to go
        // back here.
        clock = 1000;
    }

    void parse_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("indicator");
        QTest::addColumn<QString>("description");
        // The indicator is matched without regard to case, while the description keeps its outer
        // spaces.
        QTest::newRow("capitals") << QByteArray("{\"status\":{\"indicator\":\"MINOR\",\"description\":\" Some issue \"}}")
                                  << int(Indicator::minor) << " Some issue ";
        // A missing, numeric or unrecognised indicator does not fail the parse: it reads as
        // unknown and the description is still used.
        QTest::newRow("no indicator") << QByteArray("{\"status\":{\"description\":\"x\"}}") << int(Indicator::unknown) << "x";
        QTest::newRow("number") << QByteArray("{\"status\":{\"indicator\":3,\"description\":\"x\"}}") << int(Indicator::unknown) << "x";
        QTest::newRow("unknown text") << QByteArray("{\"status\":{\"indicator\":\"meh\",\"description\":\"x\"}}") << int(Indicator::unknown) << "x";
        // An empty description and one that is not a string both become "Unknown", without
        // touching the indicator.
        QTest::newRow("empty description") << QByteArray("{\"status\":{\"indicator\":\"none\",\"description\":\"\"}}") << int(Indicator::none) << "Unknown";
        QTest::newRow("description not text") << QByteArray("{\"status\":{\"indicator\":\"major\",\"description\":[]}}") << int(Indicator::major) << "Unknown";
    }
    void parse()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, indicator);
        QFETCH(QString, description);
        // The check time is the caller's: the 42 passed in comes back unchanged as checkedAt.
        const ServiceStatus s = StatusPage::parse(body, 42);
        QCOMPARE(int(s.indicator), indicator);
        QCOMPARE(s.description, description);
        QCOMPARE(s.checkedAt, 42.0);
    }

    // A body is rejected when it yields no status object. Text that is not JSON at all gives the
    // same error kind and message as JSON of the wrong shape, so callers cannot tell these cases
    // apart.
    void parseFailures_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("no status") << QByteArray("{\"page\":{}}");
        QTest::newRow("array") << QByteArray("[{\"status\":{}}]");
        QTest::newRow("not json") << QByteArray("<html>");
        QTest::newRow("status not object") << QByteArray("{\"status\":\"ok\"}");
    }
    void parseFailures()
    {
        QFETCH(QByteArray, body);
        try {
            StatusPage::parse(body, 0);
            // Reached only when parse returns normally.
            QFAIL("no error");
        } catch (const HTTP::HTTPError &e) {
            QCOMPARE(e.kind(), HTTP::HTTPError::Kind::decoding);
            QCOMPARE(e.message(), QStringLiteral("status page response has no status object"));
        }
    }

    void indicators()
    {
        // Starts shuffled so that the sort proves the ordering. Unknown ranks above none but below
        // maintenance, so an unreadable indicator counts as worse than a healthy page and milder
        // than any declared trouble.
        QList<Indicator> all{Indicator::critical, Indicator::none, Indicator::major, Indicator::maintenance,
                             Indicator::unknown, Indicator::minor};
        std::sort(all.begin(), all.end());
        QCOMPARE(all, (QList<Indicator>{Indicator::none, Indicator::unknown, Indicator::maintenance, Indicator::minor,
                                        Indicator::major, Indicator::critical}));
        QVERIFY((ServiceStatus{Indicator::none, {}, 0}.isOperational()));
        QVERIFY(!(ServiceStatus{Indicator::maintenance, {}, 0}.isOperational()));
        QVERIFY(Indicator::major >= Indicator::minor && Indicator::unknown <= Indicator::maintenance);
        // Raw values must match exactly. The case folding seen in the "capitals" row belongs to
        // StatusPage::parse, not to this lookup.
        QCOMPARE(ServiceStatus::indicatorFromRawValue("Minor"), std::nullopt);
    }

    void pages()
    {
        // Console and Claude accounts share one page, which is why three providers lead to two
        // pages.
        QCOMPARE(StatusPage::forProvider(UsageCore::ProviderID::console), StatusPage(StatusPage::claude));
        QCOMPARE(StatusPage::forProvider(UsageCore::ProviderID::claude), StatusPage(StatusPage::claude));
        QCOMPARE(StatusPage::forProvider(UsageCore::ProviderID::codex), StatusPage(StatusPage::openAI));
        QCOMPARE(StatusPage(StatusPage::openAI).name(), QStringLiteral("OpenAI"));
        QCOMPARE(StatusPage(StatusPage::claude).apiURL(), QUrl(QStringLiteral("https://status.anthropic.com/api/v2/status.json")));
        QCOMPARE(StatusPage(StatusPage::openAI).pageURL(), QUrl(QStringLiteral("https://status.openai.com")));
        // The lookup is case-sensitive: "openAI" is found, "openai" is not.
        QCOMPARE(StatusPage::fromRawValue(u"openAI"), std::optional<StatusPage>(StatusPage::openAI));
        QCOMPARE(StatusPage::fromRawValue(u"openai"), std::nullopt);
        QCOMPARE(StatusPage::allCases().size(), 2);
    }

    void checksInOrderOneAfterTheOther()
    {
        // The Claude page answers slowly; the OpenAI page is asked only after it.
        fake.enqueue(Endpoint::claudeStatus, FakeProvider::fixture(QStringLiteral("status-ok.json"), 200, 300));
        QList<QString> order;
        // The lambda holds a reference to the local `order`, while the server and this object
        // outlive the test. The disconnect below therefore comes before the comparisons, each of
        // which may leave the function early.
        connect(&fake.server(), &FakeHttpServer::requestReceived, this,
                [&order](const FakeRequest &r) { order += r.path; });
        RecordingHttpClient client(http);
        ServiceStatusMonitor monitor(&client, fake.deployment(), [this] { return clock; });
        QSignalSpy changed(&monitor, &ServiceStatusMonitor::statusesChanged);
        // The pages are passed with OpenAI first, yet Claude is asked first: the order is the
        // monitor's own and not the argument's.
        EngineTest::wait(monitor.refresh({StatusPage::openAI, StatusPage::claude}));
        disconnect(&fake.server(), &FakeHttpServer::requestReceived, this, nullptr);
        QCOMPARE(order, (QList<QString>{FakeProvider::path(Endpoint::claudeStatus), FakeProvider::path(Endpoint::openAIStatus)}));
        // One signal for each page that was read, not one for the whole refresh.
        QCOMPARE(changed.size(), 2);
        QCOMPARE(monitor.statuses().value(StatusPage::claude), (ServiceStatus{Indicator::none, "All Systems Operational", 1000}));
        QCOMPARE(monitor.statuses().value(StatusPage::openAI).indicator, Indicator::minor);
        for (const HTTP::HTTPRequest &r : client.requests()) {
            // Headers are compared as a list, so their order counts as well as their content.
            QCOMPARE(r.timeout, std::optional<double>(60));
            QCOMPARE(r.headers, (QList<std::pair<QByteArray, QByteArray>>{
                                    {"User-Agent", HTTP::AppUserAgent::value().toUtf8()}, {"Accept", "application/json"}}));
        }
    }

    // Trace of the clock: checked at 1000, held back at 1299, forced at 1299, and due again at
    // 1599. The forced check restarts the interval, and a gap of exactly 300 s is already enough.
    void throttleAndForce()
    {
        ServiceStatusMonitor monitor(http, fake.deployment(), [this] { return clock; });
        QCOMPARE(monitor.minimumInterval(), 300.0);
        EngineTest::wait(monitor.refresh({StatusPage::claude}));
        clock += 299;
        EngineTest::wait(monitor.refresh({StatusPage::claude}));
        QCOMPARE(fake.requests(Endpoint::claudeStatus).size(), 1);
        // The second argument skips the interval, so this request goes out although only 299 s
        // have passed.
        EngineTest::wait(monitor.refresh({StatusPage::claude}, true));
        QCOMPARE(fake.requests(Endpoint::claudeStatus).size(), 2);
        clock += 300; // 300 s after the forced check
        EngineTest::wait(monitor.refresh({StatusPage::claude, StatusPage::openAI}));
        QCOMPARE(fake.requests(Endpoint::claudeStatus).size(), 3);
        QCOMPARE(fake.requests(Endpoint::openAIStatus).size(), 1);
        QCOMPARE(monitor.statuses().value(StatusPage::claude).checkedAt, clock);
    }

    void failuresKeepTheOldReadingAndHoldThePageBack()
    {
        ServiceStatusMonitor monitor(http, fake.deployment(), [this] { return clock; });
        EngineTest::wait(monitor.refresh({StatusPage::claude, StatusPage::openAI}));
        const auto before = monitor.statuses();
        // Moves past the interval to 1300; otherwise the refresh below would send nothing and the
        // queued failures would go unused.
        clock += 300;
        fake.enqueue(Endpoint::claudeStatus, FakeProvider::answer(503, "down"));
        // A 200 answer without a status object counts as a failure just like the 503.
        fake.enqueue(Endpoint::openAIStatus, FakeProvider::answer(200, "{\"page\":{}}"));
        // These must be set before the refresh. Qt Test fails the test if an announced message
        // does not arrive, so they also check the log text.
        QTest::ignoreMessage(QtInfoMsg, "Status check for claude failed: HTTP 503: down");
        QTest::ignoreMessage(QtInfoMsg, "Status check for openAI failed: Unexpected response: status page response has no status object");
        EngineTest::wait(monitor.refresh({StatusPage::claude, StatusPage::openAI}));
        // Both failures leave the earlier readings in place, including their check times.
        QCOMPARE(monitor.statuses(), before);
        // The clock is now 1599: 599 s after the last good reading but 299 s after the failed
        // attempt. The count stays at 2, so the interval runs from the last attempt, whether it
        // worked or not.
        clock += 299;
        EngineTest::wait(monitor.refresh({StatusPage::claude, StatusPage::openAI}));
        QCOMPARE(fake.requests(Endpoint::claudeStatus).size(), 2);
        // A page that cannot be reached at all fails on its own.
        ServiceStatusMonitor unreachable(http, UsageEngine::Deployment::underOneServer(QUrl("http://127.0.0.1:1")),
                                         [this] { return clock; });
        // Only the start of the message is matched, leaving the rest of the network error text
        // open.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^Status check for claude failed: Network error"));
        EngineTest::wait(unreachable.refresh({StatusPage::claude}));
        // With no earlier reading to keep, a failed page gets no entry at all, not one marked
        // unknown.
        QVERIFY(unreachable.statuses().isEmpty());
    }
};

// Supplies a QCoreApplication, whose event loop the network calls need, without requiring a
// display.
QTEST_GUILESS_MAIN(TestServiceStatus)
#include "tst_ServiceStatus.moc"
