/*
 * Checks the title, body and id that AlertMessage::make produces from an alert event. init fills a
 * fresh store with four accounts and one snapshot, and make looks up account and metric names
 * there. Each data row pairs an event and a clock style with the three expected strings, all
 * judged at the same fixed instant, noon UTC on 1 March 2025. The last test compares two alerts of
 * one metric with each other instead of with fixed text.
 */
#include "AppUI/Notifications/AlertMessage.h"

#include "UsageCore/Iso8601.h"
#include "UsageCore/UsageSnapshot.h"
#include "UsageEngine/AlertEvent.h"
#include "UsageEngine/UsageStore.h"

#include <QTest>

using AppUI::AlertMessage;
using UsageCore::AccountID;
using UsageCore::ClockStyle;
using UsageCore::MetricID;
using UsageCore::ProviderID;
using UsageEngine::Account;
using UsageEngine::AlertEvent;

// addColumn and QFETCH carry row values by their metatype, so types of our own used as columns are
// declared here.
Q_DECLARE_METATYPE(UsageEngine::AlertEvent)
Q_DECLARE_METATYPE(UsageCore::ClockStyle)

namespace {

const AccountID claudeId(QStringLiteral("0b8e9c52-7a1d-4e0f-9d3c-111111111111"));
const AccountID codexId(QStringLiteral("5f2d7a90-3c4b-4a8e-b1f6-222222222222"));
const AccountID consoleId(QStringLiteral("9a6c3e14-8b2f-4d7a-a5e0-333333333333"));
// Left out of the store in init, so events for it show what is written when the account can't be
// found.
const AccountID goneId(QStringLiteral("c4e1f8a2-6d3b-4f9c-8e7a-444444444444"));
// Contains the bar that also separates the parts of a message id.
const AccountID barredId(QStringLiteral("a|b"));

// Dereferences the parse result unchecked, so the text has to be a valid ISO 8601 time; callers
// pass literals only.
UsageCore::Timestamp at(const char *iso)
{
    return *UsageCore::Iso8601::parse(QString::fromLatin1(iso));
}

Account account(const AccountID &id, ProviderID provider, const QString &label, std::optional<QString> nickname)
{
    return Account(id, provider, label, std::move(nickname), false, Auth::CredentialOrigin::app, std::nullopt,
                   at("2025-01-01T00:00:00Z"));
}

// Without a displayName the metric's title has to come from its identifier.
UsageCore::MetricReading reading(const MetricID &metric, double percent, std::optional<QString> displayName)
{
    UsageCore::UsageWindow window;
    window.usedPercent = percent;
    return UsageCore::MetricReading{metric, UsageCore::MetricValue(window), std::move(displayName),
                                    UsageCore::SourceID(QStringLiteral("claude.oauth")),
                                    at("2025-03-01T12:00:00Z"), false};
}

} // namespace

class TestAlertMessage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_store = std::make_unique<UsageEngine::UsageStore>(UsageEngine::AccountList{
            account(claudeId, ProviderID::claude, QStringLiteral("ada@example.com"), QStringLiteral("  Work\t")),
            account(codexId, ProviderID::codex, QStringLiteral("ada@example.org"), QStringLiteral(" \t ")),
            account(consoleId, ProviderID::console, QStringLiteral("Acme Org"), std::nullopt),
            account(barredId, ProviderID::claude, QStringLiteral("Bars"), std::nullopt),
        });
        // Only the first Claude account gets a snapshot. Its session reading has no name of its
        // own while the other two do, which gives the rows below both sources of a metric name.
        m_store->record(UsageCore::UsageSnapshot(
            claudeId, ProviderID::claude, std::nullopt,
            {reading(MetricID::claudeSession(), 80, std::nullopt),
             reading(MetricID(QStringLiteral("claude.limit:design_tools")), 91, QStringLiteral("Design tools")),
             reading(MetricID(QStringLiteral("claude.weekly.model:opus")), 76, QStringLiteral("Opus 4.1"))},
            at("2025-03-01T12:00:00Z")));
    }
    void cleanup() { m_store.reset(); }

    void make_data()
    {
        QTest::addColumn<AlertEvent>("event");
        QTest::addColumn<ClockStyle>("clock");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("id");

        const auto now = at("2025-03-01T12:00:00Z");
        const MetricID session = MetricID::claudeSession();
        const MetricID design(QStringLiteral("claude.limit:design_tools"));
        const MetricID opus(QStringLiteral("claude.weekly.model:opus"));
        const MetricID sonnet(QStringLiteral("claude.weekly.model:sonnet"));
        const QString claudeRaw = claudeId.rawValue;

        // The title carries the threshold that was passed, the body the actual use: 75 and 80.4
        // give "passed 75%" and "at 80%". The reset lies 7500 s ahead, hence 2h 5m, and 12:00 plus
        // that is 14:05 in UTC.
        QTest::newRow("threshold, reset later today")
            << AlertEvent::threshold(claudeId, session, 75, 80.4, now + 2 * 3600 + 5 * 60)
            << ClockStyle::twentyFourHour << "Claude 5-hour passed 75%"
            << "Claude · Work is at 80%. Resets in 2h 5m (14:05)."
            << "threshold|" + claudeRaw + "|claude.session";
        // A narrow no-break space (U+202F) stands before PM, so an ordinary space there would fail
        // the comparison.
        QTest::newRow("threshold, 12-hour clock")
            << AlertEvent::threshold(claudeId, session, 90, 92, now + 2 * 3600 + 5 * 60)
            << ClockStyle::twelveHour << "Claude 5-hour passed 90%"
            << "Claude · Work is at 92%. Resets in 2h 5m (2:05\u202fPM)."
            << "threshold|" + claudeRaw + "|claude.session";
        // The percentage is cut, not rounded: 99.6 reads 99%, so the text doesn't claim a full
        // window too early.
        QTest::newRow("threshold, no reset time")
            << AlertEvent::threshold(claudeId, session, 95, 99.6, std::nullopt) << ClockStyle::twentyFourHour
            << "Claude 5-hour passed 95%" << "Claude · Work is at 99%."
            << "threshold|" + claudeRaw + "|claude.session";
        // With no time left the reset sentence is dropped altogether, and the next row expects the
        // same for a reset one second ago.
        QTest::newRow("threshold, reset now")
            << AlertEvent::threshold(claudeId, session, 95, 96, now) << ClockStyle::twentyFourHour
            << "Claude 5-hour passed 95%" << "Claude · Work is at 96%."
            << "threshold|" + claudeRaw + "|claude.session";
        QTest::newRow("threshold, reset passed")
            << AlertEvent::threshold(claudeId, session, 95, 96, now - 1) << ClockStyle::twentyFourHour
            << "Claude 5-hour passed 95%" << "Claude · Work is at 96%."
            << "threshold|" + claudeRaw + "|claude.session";
        QTest::newRow("threshold, reading's own name")
            << AlertEvent::threshold(claudeId, design, 90, 91, std::nullopt) << ClockStyle::system
            << "Claude · Design tools passed 90%" << "Claude · Work is at 91%."
            << "threshold|" + claudeRaw + "|claude.limit:design_tools";
        // The snapshot holds no Sonnet reading, so the name is built from the identifier's last
        // part. The Opus row further down has a reading and shows its name, Opus 4.1, instead.
        QTest::newRow("threshold, no reading: the identifier's name")
            << AlertEvent::threshold(claudeId, sonnet, 75, 75, std::nullopt) << ClockStyle::system
            << "Claude weekly · Sonnet passed 75%" << "Claude · Work is at 75%."
            << "threshold|" + claudeRaw + "|claude.weekly.model:sonnet";
        // Metric and account are named separately: the metric is called Codex, but its account is
        // shown as ChatGPT.
        QTest::newRow("threshold, no snapshot, ChatGPT account")
            << AlertEvent::threshold(codexId, MetricID::codexWeekly(), 75, 77, std::nullopt) << ClockStyle::system
            << "Codex weekly passed 75%" << "ChatGPT · ada@example.org is at 77%."
            << "threshold|" + codexId.rawValue + "|codex.weekly";
        // The account part is empty here, which leaves the body starting with a space. The
        // metric's name doesn't depend on the account, so the title stays complete.
        QTest::newRow("threshold, account gone")
            << AlertEvent::threshold(goneId, session, 75, 77, std::nullopt) << ClockStyle::system
            << "Claude 5-hour passed 75%" << " is at 77%." << "threshold|" + goneId.rawValue + "|claude.session";
        QTest::newRow("reset") << AlertEvent::reset(claudeId, opus) << ClockStyle::system
                               << "Claude weekly · Opus 4.1 has reset" << "Claude · Work has a fresh window."
                               << "reset|" + claudeRaw + "|claude.weekly.model:opus";
        QTest::newRow("reset, Claude API account")
            << AlertEvent::reset(consoleId, MetricID::consoleSpend()) << ClockStyle::system << "API spend has reset"
            << "Claude API · Acme Org has a fresh window." << "reset|" + consoleId.rawValue + "|console.spend";
        QTest::newRow("sign in again")
            << AlertEvent::needsReauth(codexId, QStringLiteral("Your session expired. Sign in again."))
            << ClockStyle::system << "Sign in to ChatGPT again"
            << "ChatGPT · ada@example.org: Your session expired. Sign in again." << "reauth|" + codexId.rawValue;
        QTest::newRow("sign in again, account gone")
            << AlertEvent::needsReauth(goneId, QStringLiteral("Refresh token revoked")) << ClockStyle::system
            << "Sign in to your account again" << ": Refresh token revoked" << "reauth|" + goneId.rawValue;
        // The parts are joined as they are, so a|b and x|y give reset|a|b|x|y. Splitting such an
        // id at the bars can't tell where the account ends.
        QTest::newRow("identifiers are not escaped")
            << AlertEvent::reset(barredId, MetricID(QStringLiteral("x|y"))) << ClockStyle::system
            << "x|y has reset" << "Claude · Bars has a fresh window." << "reset|a|b|x|y";
        // Chained QString::arg calls would replace the %1 and %2 that come with the reason, so it
        // must be inserted in a way that leaves them as text.
        QTest::newRow("placeholders in names stay text")
            << AlertEvent::needsReauth(barredId, QStringLiteral("%1 %2 failed")) << ClockStyle::system
            << "Sign in to Claude again" << "Claude · Bars: %1 %2 failed" << "reauth|a|b";
    }
    void make()
    {
        QFETCH(AlertEvent, event);
        QFETCH(ClockStyle, clock);
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(QString, id);
        const AlertMessage message = AlertMessage::make(event, *m_store, clock, at("2025-03-01T12:00:00Z"));
        QCOMPARE(message.title, title);
        QCOMPARE(message.body, body);
        QCOMPARE(message.id, id);
        QCOMPARE(message, (AlertMessage{title, body, id}));
    }

    // The threshold isn't part of the id, so the 75% and 90% alerts share one and the later can
    // take the earlier one's place. A reset has an id of its own and doesn't replace them.
    void laterAlertsOfOneMetricShareTheirId()
    {
        const auto now = at("2025-03-01T12:00:00Z");
        const MetricID session = MetricID::claudeSession();
        const AlertMessage first =
            AlertMessage::make(AlertEvent::threshold(claudeId, session, 75, 76, std::nullopt), *m_store,
                               ClockStyle::system, now);
        const AlertMessage second =
            AlertMessage::make(AlertEvent::threshold(claudeId, session, 90, 91, now + 60), *m_store,
                               ClockStyle::system, now);
        QCOMPARE(first.id, second.id);
        QVERIFY(first.title != second.title);
        QVERIFY(first.id != AlertMessage::resetId(claudeId, session));
    }

private:
    std::unique_ptr<UsageEngine::UsageStore> m_store;
};

QTEST_GUILESS_MAIN(TestAlertMessage)
#include "tst_AlertMessage.moc"
