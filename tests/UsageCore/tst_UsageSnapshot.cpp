// Usage snapshots: building from readings, display order, JSON form.
#include "UsageCore/DecodingError.h"
#include "UsageCore/Json.h"
#include "UsageCore/UsageSnapshot.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <algorithm>

using namespace UsageCore;

namespace {

// Seconds since the Unix epoch. jsonRoundTrip expects this moment as the text
// 2025-03-03T11:06:40Z, so the two have to change together.
constexpr Timestamp t0 = 1741000000;

// Reset time, source and fetch time are fixed, so two readings built here can differ only in
// metric and percent.
MetricReading windowReading(const QString &metric, double percent)
{
    return MetricReading{MetricID(metric), UsageWindow{percent, t0 + 3600, UsageWindow::fiveHours},
                         std::nullopt, SourceID::sample(), t0, false};
}

// Each reading stands at 10 percent, so snapshots made here differ only by which metrics they hold
// and the order these were given in. An empty list gives a snapshot without readings.
UsageSnapshot snapshotOf(const QStringList &metrics)
{
    QList<MetricReading> readings;
    for (const QString &m : metrics)
        readings.append(windowReading(m, 10));
    return UsageSnapshot(AccountID(QStringLiteral("a1")), ProviderID::claude, std::nullopt, readings, t0);
}

// Reduces the readings to their metric texts, which lets a whole order be compared with one string
// list.
QStringList orderOf(const UsageSnapshot &snapshot)
{
    QStringList out;
    for (const MetricReading &r : snapshot.orderedReadings())
        out << r.metric.rawValue;
    return out;
}

} // namespace

class UsageSnapshotTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Readings are kept by metric, so two with the same metric collapse into one and the later in
    // the list replaces the earlier: 40 then 45 leaves a single reading of 45.
    void laterReadingOfAMetricWins()
    {
        const UsageSnapshot snapshot(AccountID(QStringLiteral("a1")), ProviderID::claude, std::nullopt,
                                     {windowReading(QStringLiteral("claude.session"), 40),
                                      windowReading(QStringLiteral("claude.session"), 45)},
                                     t0);
        QCOMPARE(snapshot.readings.size(), 1);
        QCOMPARE(snapshot[MetricID::claudeSession()]->value.usedPercent(), std::optional<double>(45));
    }

    // The two lookups report a missing metric differently: the index operator gives an empty
    // optional, find gives a null pointer that has to be checked before use.
    void emptySnapshot()
    {
        const UsageSnapshot snapshot = snapshotOf({});
        QVERIFY(snapshot.orderedReadings().isEmpty());
        QCOMPARE(snapshot[MetricID::claudeSession()], std::nullopt);
        QCOMPARE(snapshot.find(MetricID::claudeSession()), nullptr);
    }

    // A metric's base is the text before its colon. Order goes by the rank of the base first, then
    // by the text of the metric.
    void readingOrder_data()
    {
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QStringList>("ordered");
        // Opus and sonnet share the base claude.weekly.model, so their text decides between them.
        // claude.limit has no rank of its own and goes last.
        QTest::newRow("claude") << QStringList{"claude.limit:x", "claude.extra", "claude.weekly.model:sonnet",
                                               "claude.session", "claude.weekly.model:opus", "claude.weekly"}
                                << QStringList{"claude.session", "claude.weekly", "claude.weekly.model:opus",
                                               "claude.weekly.model:sonnet", "claude.extra", "claude.limit:x"};
        QTest::newRow("codex") << QStringList{"codex.credits", "codex.limit:b", "codex.weekly", "codex.limit:a",
                                              "codex.session"}
                               << QStringList{"codex.session", "codex.weekly", "codex.limit:a", "codex.limit:b",
                                              "codex.credits"};
        // console.spend is the last base with a rank. The other two tie behind it, and "acme"
        // sorts before "claude".
        QTest::newRow("unlisted bases rank last by text")
            << QStringList{"claude.limit:z", "acme.quota", "console.spend"}
            << QStringList{"console.spend", "acme.quota", "claude.limit:z"};
        // "codex.limit:" has nothing after the colon but still counts as codex.limit, hence its
        // place between weekly and credits.
        QTest::newRow("empty qualifier ranks with its base")
            << QStringList{"codex.credits", "codex.limit:", "codex.weekly"}
            << QStringList{"codex.weekly", "codex.limit:", "codex.credits"};
        // One metric for each rank, given in exactly the reverse of the expected order, so a base
        // that is missing or swapped in the ranking shows up here.
        QTest::newRow("every listed base")
            << QStringList{"console.spend", "console.credits", "codex.credits", "codex.limit:q", "codex.weekly",
                           "codex.session", "claude.extra", "claude.weekly.model:opus", "claude.weekly",
                           "claude.session"}
            << QStringList{"claude.session", "claude.weekly", "claude.weekly.model:opus", "claude.extra",
                           "codex.session", "codex.weekly", "codex.limit:q", "codex.credits", "console.credits",
                           "console.spend"};
        // The capital C matches no ranked base, so this metric drops behind the real session
        // metric.
        QTest::newRow("base match is exact text")
            << QStringList{"Claude.session", "claude.session"} << QStringList{"claude.session", "Claude.session"};
    }

    void readingOrder()
    {
        QFETCH(QStringList, given);
        QFETCH(QStringList, ordered);
        QCOMPARE(orderOf(snapshotOf(given)), ordered);
        // The order never depends on the order given.
        QStringList reversed = given;
        std::reverse(reversed.begin(), reversed.end());
        QCOMPARE(orderOf(snapshotOf(reversed)), ordered);
    }

    // Ranks count from 0 in the order of the "every listed base" row: console.spend is tenth and
    // gets 9. Anything else, an empty metric included, gets 10.
    void displayRanks()
    {
        QCOMPARE(UsageSnapshot::displayRank(MetricID::claudeSession()), 0);
        QCOMPARE(UsageSnapshot::displayRank(MetricID::claudeOpusWeekly()), 2);
        QCOMPARE(UsageSnapshot::displayRank(MetricID::codexLimit(u"x")), 6);
        QCOMPARE(UsageSnapshot::displayRank(MetricID::consoleSpend()), 9);
        QCOMPARE(UsageSnapshot::displayRank(MetricID::claudeLimit(u"x")), 10);
        QCOMPARE(UsageSnapshot::displayRank(MetricID()), 10);
    }

    // Equality depends on which readings are held and on their contents, as well as on the plan; a
    // single stale flag is enough to make two snapshots differ.
    void equalityIgnoresInsertionOrder()
    {
        const UsageSnapshot a = snapshotOf({"claude.session", "claude.weekly", "claude.extra"});
        const UsageSnapshot b = snapshotOf({"claude.extra", "claude.session", "claude.weekly"});
        QCOMPARE(a, b);
        UsageSnapshot c = b;
        c.readings[MetricID::claudeExtra()].isStale = true;
        QVERIFY(!(a == c));
        UsageSnapshot d = b;
        d.plan = PlanInfo{QStringLiteral("pro"), std::nullopt};
        QVERIFY(!(a == d));
    }

    void jsonRoundTrip()
    {
        UsageSnapshot snapshot = snapshotOf({"claude.session", "claude.weekly.model:opus"});
        snapshot.plan = PlanInfo{QStringLiteral("max_5x"), QStringLiteral("Max 5x")};
        // Swaps the session window for a money value, so that one round trip covers both kinds of
        // value. The empty optionals must come back empty.
        snapshot.readings[MetricID::claudeSession()].value =
            MoneyAmount{*Decimal::fromString(u"1.5"), std::nullopt, std::nullopt, QStringLiteral("USD"), true};
        const QJsonObject json = snapshot.toJson();
        QCOMPARE(json.value("account").toString(), QStringLiteral("a1"));
        QCOMPARE(json.value("provider").toString(), QStringLiteral("claude"));
        QCOMPARE(json.value("fetchedAt").toString(), QStringLiteral("2025-03-03T11:06:40Z"));
        QCOMPARE(json.value("plan").toObject(), (QJsonObject{{"id", "max_5x"}, {"displayName", "Max 5x"}}));
        // QJsonObject returns its keys sorted, so this list does not depend on the order of
        // insertion.
        QCOMPARE(json.value("readings").toObject().keys(),
                 QStringList({"claude.session", "claude.weekly.model:opus"}));
        QCOMPARE(UsageSnapshot::fromJson(json), snapshot);
        // The second round trip goes through text, which also covers what writing and parsing
        // could change, such as number formatting.
        const QByteArray bytes = Json::pretty(json);
        QCOMPARE(UsageSnapshot::fromJson(QJsonDocument::fromJson(bytes).object()), snapshot);

        // An absent display name leaves its member out instead of writing null, and an absent plan
        // does the same below.
        snapshot.plan = PlanInfo{QStringLiteral("free"), std::nullopt};
        QCOMPARE(snapshot.toJson().value("plan").toObject(), (QJsonObject{{"id", "free"}}));
        snapshot.plan.reset();
        QVERIFY(!snapshot.toJson().contains("plan"));
        QCOMPARE(UsageSnapshot::fromJson(snapshot.toJson()), snapshot);
    }

    // Decoding files a reading under its member name and leaves the reading's own metric alone, so
    // the two may disagree.
    void memberNameNeedNotMatchReading()
    {
        QJsonObject json = snapshotOf({"claude.session"}).toJson();
        QJsonObject readings = json.value("readings").toObject();
        // take removes the reading as it returns it, so the old name is gone once the new one is
        // inserted.
        readings.insert("claude.other", readings.take("claude.session"));
        // toObject gave a copy, so the edit has no effect on json until it is put back.
        json.insert("readings", readings);
        const UsageSnapshot decoded = UsageSnapshot::fromJson(json);
        QVERIFY(decoded.find(MetricID(QStringLiteral("claude.other"))));
        QCOMPARE(decoded.find(MetricID(QStringLiteral("claude.other")))->metric, MetricID::claudeSession());
    }

    // Each row edits one complete, valid object. Empty text in "remove" or "key" means that this
    // edit is skipped.
    void decodingFailures_data()
    {
        QTest::addColumn<QString>("remove");  // member to remove
        QTest::addColumn<QString>("key");     // member to set
        QTest::addColumn<QString>("value");   // its JSON value
        QTest::addColumn<bool>("ok");
        QTest::newRow("complete") << "" << "" << "" << true;
        QTest::newRow("no account") << "account" << "" << "" << false;
        QTest::newRow("no provider") << "provider" << "" << "" << false;
        QTest::newRow("no readings") << "readings" << "" << "" << false;
        QTest::newRow("no fetchedAt") << "fetchedAt" << "" << "" << false;
        QTest::newRow("no plan") << "plan" << "" << "" << true;
        // A null plan decodes like a missing one.
        QTest::newRow("null plan") << "" << "plan" << "null" << true;
        QTest::newRow("plan without id") << "" << "plan" << R"({"displayName":"Pro"})" << false;
        QTest::newRow("plan null displayName") << "" << "plan" << R"({"id":"pro","displayName":null})" << true;
        // Provider names are matched with case, so "Claude" is refused although "claude" is
        // accepted.
        QTest::newRow("unknown provider") << "" << "provider" << R"("Claude")" << false;
        QTest::newRow("empty readings") << "" << "readings" << "{}" << true;
        QTest::newRow("readings as array") << "" << "readings" << "[]" << false;
        // The reading is complete; its empty member name alone makes decoding fail.
        QTest::newRow("empty member name")
            << "" << "readings"
            << R"({"":{"metric":"claude.session","value":{"kind":"window","window":{"usedPercent":1}},"source":"s","fetchedAt":"2025-03-03T11:06:40Z","isStale":false}})"
            << false;
        // The second reading has only a metric. The whole snapshot is refused, rather than the bad
        // reading being dropped.
        QTest::newRow("one bad reading")
            << "" << "readings"
            << R"({"claude.session":{"metric":"claude.session","value":{"kind":"window","window":{"usedPercent":1}},"source":"s","fetchedAt":"2025-03-03T11:06:40Z","isStale":false},"claude.weekly":{"metric":"claude.weekly"}})"
            << false;
    }

    void decodingFailures()
    {
        QFETCH(QString, remove);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, ok);
        UsageSnapshot snapshot = snapshotOf({"claude.session"});
        // Without a plan here, the "no plan" row would have nothing to remove.
        snapshot.plan = PlanInfo{QStringLiteral("pro"), std::nullopt};
        QJsonObject json = snapshot.toJson();
        if (!remove.isEmpty())
            json.remove(remove);
        // QJsonDocument parses only an array or object at the top level, so the value is wrapped
        // in brackets and taken out again: null is read as [null].
        if (!key.isEmpty())
            json.insert(key, QJsonDocument::fromJson("[" + value.toUtf8() + "]").array().at(0));
        // A row that should decode needs no check of its own, since an exception would escape the
        // test.
        if (ok)
            UsageSnapshot::fromJson(json);
        else
            QVERIFY_THROWS_EXCEPTION(DecodingError, UsageSnapshot::fromJson(json));
    }
};

QTEST_GUILESS_MAIN(UsageSnapshotTest)
#include "tst_UsageSnapshot.moc"
