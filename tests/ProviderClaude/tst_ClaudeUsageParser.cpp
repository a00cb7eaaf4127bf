/*
 * Feeds JSON bodies to ClaudeUsageParser and checks the snapshot it builds, the error it throws
 * and the one-line text it gives of a body's shape. The helpers parse() and only() fix account,
 * time and source, so the body alone decides the result. Table tests splice one JSON value or
 * object into a small body and compare a single outcome. A member of the wrong kind is passed
 * over, while a body that is not an object throws ClaudeParseError. shapeDescription() still
 * answers with text where parse() throws.
 */
#include "ProviderClaude/ClaudeParseError.h"
#include "ProviderClaude/ClaudeUsageParser.h"
#include "SnapshotText.h"
#include "TestEnvironment.h"

#include <QJsonDocument>
#include <QTest>

#include <cmath>

using namespace ProviderClaude;
using namespace UsageCore;

namespace {

const AccountID account(QStringLiteral("acc"));
constexpr Timestamp now = 1767000000;

UsageSnapshot parse(const QByteArray &body)
{
    return ClaudeUsageParser::parse(body, account, now, ClaudeUsageParser::source());
}

// Gives the reading for one metric, or nothing if the snapshot has none. A ClaudeParseError from
// parse() passes through.
std::optional<MetricReading> only(const QByteArray &body, const MetricID &metric)
{
    return parse(body)[metric];
}

} // namespace

class TestClaudeUsageParser : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fixtures_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("full answer") << "Providers/claude-usage.json" << "ProviderClaude/full.expected";
        QTest::newRow("limits and classification") << "ProviderClaude/limits.json" << "ProviderClaude/limits.expected";
        QTest::newRow("older keys") << "ProviderClaude/legacy.json" << "ProviderClaude/legacy.expected";
    }
    void fixtures()
    {
        QFETCH(QString, body);
        QFETCH(QString, expected);
        const UsageSnapshot s = parse(TestEnvironment::readFixture(body));
        // The whole snapshot is compared as text with a stored file, so a change in a reading's
        // text form means changing the .expected files too.
        QCOMPARE(SnapshotText::lines(s), QString::fromUtf8(TestEnvironment::readFixture(expected)));
        QCOMPARE(s.provider, ProviderID::claude);
        QCOMPARE(s.account, account);
        QCOMPARE(s.fetchedAt, now);
        // The parser leaves the plan unset even for a full answer; it has to come from somewhere
        // other than the usage body.
        QVERIFY(!s.plan);
        for (const MetricReading &r : s.readings) {
            QCOMPARE(r.source, SourceID(QStringLiteral("claude.oauthUsage")));
            QCOMPARE(r.fetchedAt, now);
            QVERIFY(!r.isStale);
        }
    }

    void notAnObject_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not json") << QByteArray("hello");
        QTest::newRow("array") << QByteArray("[]");
        QTest::newRow("number") << QByteArray("5");
        QTest::newRow("null") << QByteArray("null");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("truncated") << QByteArray("{\"limits\": [");
        // An array is refused anyway; what counts here is that 100,000 levels end in an ordinary
        // error and not in an exhausted stack.
        QTest::newRow("deep nesting") << (QByteArray(100000, '[') + QByteArray(100000, ']'));
        // The outermost value is an object, so only the depth can make this one fail:
        // QJsonDocument stops at a nesting limit far below 50,000.
        QTest::newRow("deep object") << (QByteArray("{\"a\":").repeated(50000) + "1" + QByteArray(50000, '}'));
    }
    void notAnObject()
    {
        QFETCH(QByteArray, body);
        QVERIFY_THROWS_EXCEPTION(ClaudeParseError, parse(body));
        QCOMPARE(ClaudeUsageParser::shapeDescription(body), QStringLiteral("not a JSON object"));
        QCOMPARE(ClaudeParseError::notJSONObject().description(),
                 QStringLiteral("Claude usage response was not a JSON object."));
    }

    void emptyObjectHasNoReadings()
    {
        const UsageSnapshot s = parse("{}");
        QVERIFY(s.readings.isEmpty());
        QVERIFY(!s.plan);
        QCOMPARE(s.provider, ProviderID::claude);
    }

    void resetTimes_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<double>("expected"); // NaN: no reset time
        // NaN marks "none" in a column of doubles. It is unequal even to itself, so resetTimes()
        // must ask std::isnan() and cannot compare.
        const double none = std::nan("");
        // A number above 10^12 is taken as milliseconds: 1767225600000 / 1000 = 1767225600.
        QTest::newRow("milliseconds") << QByteArray("1767225600000") << 1767225600.0;
        QTest::newRow("seconds") << QByteArray("1767225600") << 1767225600.0;
        QTest::newRow("seconds as text") << QByteArray("\"1767225600\"") << 1767225600.0;
        // The doubled backslash leaves a JSON escape in the body, so the decoded text ends in a
        // tab. Spaces and tabs around the digits are dropped.
        QTest::newRow("text with spaces") << QByteArray("\" 1767225600\\t\"") << 1767225600.0;
        // The limit is exclusive: 10^12 itself stays in seconds, lies beyond the year 9999 and is
        // therefore dropped.
        QTest::newRow("exactly 10^12 is seconds") << QByteArray("1000000000000") << none; // year 33658
        QTest::newRow("zero") << QByteArray("0") << none;
        QTest::newRow("negative") << QByteArray("-5") << none;
        QTest::newRow("zero text") << QByteArray("\"0\"") << none;
        QTest::newRow("iso") << QByteArray("\"2026-01-01T00:00:00Z\"") << 1767225600.0;
        QTest::newRow("iso fraction") << QByteArray("\"2026-01-01T00:00:00.250Z\"") << 1767225600.25;
        // 01:00 at an offset of +01:00 is midnight UTC, the same moment as in the "iso" row.
        QTest::newRow("iso offset") << QByteArray("\"2026-01-01T01:00:00+01:00\"") << 1767225600.0;
        QTest::newRow("words") << QByteArray("\"soon\"") << none;
        QTest::newRow("boolean") << QByteArray("true") << none;
        QTest::newRow("infinity text") << QByteArray("\"inf\"") << none;
        QTest::newRow("nan text") << QByteArray("\"nan\"") << none;
        QTest::newRow("huge") << QByteArray("1e300") << none;
        // Divided by 1000 this is 253402300800, one second after the last accepted time in the
        // next row.
        QTest::newRow("past 9999 in ms") << QByteArray("253402300800000") << none;
        // Below 10^12, so read as seconds, and the end of the accepted range is inclusive.
        QTest::newRow("last second of 9999") << QByteArray("253402300799") << 253402300799.0;
        QTest::newRow("object") << QByteArray("{}") << none;
    }
    void resetTimes()
    {
        QFETCH(QByteArray, value);
        QFETCH(double, expected);
        // The value goes into the body as raw JSON, which is why text rows bring their own quotes.
        const auto r = only("{\"five_hour\": {\"utilization\": 5, \"resets_at\": " + value + "}}",
                            MetricID::claudeSession());
        QVERIFY(r); // the window is kept without a reset time
        const auto reset = r->value.windowIf()->resetsAt;
        if (std::isnan(expected))
            QVERIFY(!reset);
        else
            QCOMPARE(reset, std::optional<double>(expected));
    }

    void percents_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<double>("expected"); // NaN: entry skipped
        // As in resetTimes_data(), NaN means "none", but here the whole reading is missing and not
        // just one field of it.
        const double none = std::nan("");
        QTest::newRow("number") << QByteArray("42") << 42.0;
        QTest::newRow("text") << QByteArray("\"42.5\"") << 42.5;
        QTest::newRow("text with spaces") << QByteArray("\" 42 \"") << 42.0;
        // The text has to be a number from end to end; a trailing sign is not cut off. Money
        // amounts are read more loosely, see "1250 credits" in extraUsage_data().
        QTest::newRow("percent sign") << QByteArray("\"42%\"") << none;
        // Spaces around the number are dropped, a line feed is not.
        QTest::newRow("line feed") << QByteArray("\"42\\n\"") << none;
        QTest::newRow("true") << QByteArray("true") << none;
        // Percents are not clamped to 0..100, so users of a reading must expect values outside
        // that range.
        QTest::newRow("above 100 kept") << QByteArray("130") << 130.0;
        QTest::newRow("negative kept") << QByteArray("-3") << -3.0;
        QTest::newRow("infinite text") << QByteArray("\"inf\"") << none;
        QTest::newRow("nan text") << QByteArray("\"nan\"") << none;
        // 1e999 is beyond the range of a double and gives no finite number. The next row, 1e308,
        // still fits and is kept as it is.
        QTest::newRow("overflowing text") << QByteArray("\"1e999\"") << none;
        QTest::newRow("huge number") << QByteArray("1e308") << 1e308;
        QTest::newRow("null") << QByteArray("null") << none;
    }
    void percents()
    {
        QFETCH(QByteArray, value);
        QFETCH(double, expected);
        const auto r = only("{\"limits\": [{\"kind\": \"session\", \"percent\": " + value + "}]}", MetricID::claudeSession());
        if (std::isnan(expected))
            QVERIFY(!r);
        else
            QCOMPARE(r->value.windowIf()->usedPercent, expected);
    }

    // The two shapes prefer different names: a limit entry looks for "percent" first, a window
    // object for "utilization". The second name is read only if the first is absent, so a null
    // under the first leaves no reading even with 30 under the second.
    void presentMembersHideTheirStandIns()
    {
        // A present "percent" (even null) hides "utilization" in a limit entry.
        QVERIFY(!only("{\"limits\": [{\"kind\": \"session\", \"percent\": null, \"utilization\": 30}]}", MetricID::claudeSession()));
        // A present "utilization" (even null) hides "percent" in a window object.
        QVERIFY(!only("{\"five_hour\": {\"utilization\": null, \"percent\": 30}}", MetricID::claudeSession()));
        // "utilization" is absent here, not null, so "percent" may stand in and gives 30.
        QCOMPARE(only("{\"five_hour\": {\"percent\": 30}}", MetricID::claudeSession())->value.windowIf()->usedPercent, 30.0);
    }

    // Whether "limits" counts as present decides if the per-model keys are read at all, so an
    // empty list and a damaged list have opposite effects.
    void limitListPresence()
    {
        // An empty list counts as present: older per-model keys are not read.
        QVERIFY(!only("{\"limits\": [], \"seven_day_opus\": {\"utilization\": 5}}", MetricID::claudeOpusWeekly()));
        // A list holding a non-object counts as absent: no entry is read.
        const UsageSnapshot s = parse("{\"limits\": [{\"kind\": \"session\", \"percent\": 1}, null], \"seven_day_opus\": {\"utilization\": 5}}");
        // The valid session entry in front of the null is lost too, because the list is accepted
        // or refused as a whole.
        QVERIFY(!s[MetricID::claudeSession()]);
        // With the list refused, "seven_day_opus" is read again, and its display name comes from
        // the key.
        QCOMPARE(s[MetricID::claudeOpusWeekly()]->displayName, std::optional<QString>(QStringLiteral("Opus")));
        // "seven_day" fills the weekly window when "limits" has none.
        const auto weekly = only("{\"limits\": [{\"kind\": \"session\", \"percent\": 1}], \"seven_day\": {\"utilization\": 3}}",
                                 MetricID::claudeWeekly());
        // 604800 seconds are 7 days of 86400.
        QCOMPARE(weekly->value.windowIf()->duration, std::optional<double>(604800));
        QVERIFY(!weekly->displayName);
    }

    void groupLengths_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("metric");
        QTest::addColumn<double>("duration"); // NaN: none
        // The kind "session" outranks the group "weekly": the length is 5 hours, 5 * 3600 = 18000.
        QTest::newRow("session with group weekly") << QByteArray("\"kind\":\"session\",\"group\":\"weekly\"") << "claude.session" << 18000.0;
        // For other kinds the group decides, and its beginning is enough: "weekly_x" gives 7 days.
        QTest::newRow("other kind, group weekly_x") << QByteArray("\"kind\":\"x\",\"group\":\"weekly_x\"") << "claude.limit:x" << 604800.0;
        // A group that begins with neither "session" nor "weekly" leaves the length unset; the
        // entry is still classified.
        QTest::newRow("other kind, group daily") << QByteArray("\"kind\":\"x\",\"group\":\"daily\"") << "claude.limit:x" << std::nan("");
        // The number 5 is no usable group, so the kind takes its place; "session_burst" begins
        // with "session" and gives 18000.
        QTest::newRow("group not text: the kind") << QByteArray("\"kind\":\"session_burst\",\"group\":5") << "claude.limit:session_burst" << 18000.0;
        QTest::newRow("group upper-case") << QByteArray("\"kind\":\"x\",\"group\":\"SESSION\"") << "claude.limit:x" << 18000.0;
    }
    void groupLengths()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QString, metric);
        QFETCH(double, duration);
        // classify() is called directly, so the entries need no percent, which a reading from
        // parse() would require.
        const auto c = ClaudeUsageParser::classify(QJsonDocument::fromJson("{" + entry + "}").object());
        QVERIFY(c);
        QCOMPARE(c->metric.rawValue, metric);
        if (std::isnan(duration))
            QVERIFY(!c->duration);
        else
            QCOMPARE(c->duration, std::optional<double>(duration));
    }

    void extraUsage_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<QString>("expected"); // empty: no reading
        // Amounts come in the smallest unit and are divided by 10^decimal_places: 1250 / 100 =
        // 12.5 and 5000 / 100 = 50, which leaves 37.5. The currency is turned to upper case.
        QTest::newRow("example") << QByteArray("{\"currency\":\"usd\",\"decimal_places\":2,\"used_credits\":1250,\"monthly_limit\":5000,\"is_enabled\":true}")
                                 << "claude.extra money used=12.5 limit=50 remaining=37.5 currency=USD enabled=true";
        // Being switched off is worth a reading without any amount. The next row shows that being
        // switched on is not.
        QTest::newRow("switched off") << QByteArray("{\"is_enabled\":false}")
                                      << "claude.extra money used=- limit=- remaining=- currency=USD enabled=false";
        QTest::newRow("only enabled") << QByteArray("{\"is_enabled\":true}") << "";
        QTest::newRow("empty") << QByteArray("{}") << "";
        QTest::newRow("not an object") << QByteArray("5") << "";
        // Without a currency USD is assumed, and with it two decimal places. Remaining needs a
        // limit, so it stays unset.
        QTest::newRow("used only") << QByteArray("{\"used_credits\":1250}")
                                   << "claude.extra money used=12.5 limit=- remaining=- currency=USD enabled=-";
        // No decimal_places, so the currency decides: yen have no smaller unit, and 1250 stays
        // 1250.
        QTest::newRow("yen digits") << QByteArray("{\"used_credits\":1250,\"currency\":\"jpy\"}")
                                    << "claude.extra money used=1250 limit=- remaining=- currency=JPY enabled=-";
        // A count outside the accepted range is ignored, not clamped, and the two digits of USD
        // apply.
        QTest::newRow("decimal places 9 ignored") << QByteArray("{\"used_credits\":1250,\"decimal_places\":9}")
                                                  << "claude.extra money used=12.5 limit=- remaining=- currency=USD enabled=-";
        QTest::newRow("decimal places negative ignored") << QByteArray("{\"used_credits\":1250,\"decimal_places\":-1}")
                                                         << "claude.extra money used=12.5 limit=- remaining=- currency=USD enabled=-";
        // true counts as the number 1 here, so 1250 / 10 = 125. As an amount true is refused, see
        // the last row.
        QTest::newRow("decimal places true is 1") << QByteArray("{\"used_credits\":1250,\"decimal_places\":true}")
                                                  << "claude.extra money used=125 limit=- remaining=- currency=USD enabled=-";
        // The fraction is cut off, not rounded: 3 places give 1250 / 1000 = 1.25, where 4 would
        // give 0.125.
        QTest::newRow("decimal places 3.9 is 3") << QByteArray("{\"used_credits\":1250,\"decimal_places\":3.9}")
                                                 << "claude.extra money used=1.25 limit=- remaining=- currency=USD enabled=-";
        QTest::newRow("text amount") << QByteArray("{\"used_credits\":\" 1250 \"}")
                                     << "claude.extra money used=12.5 limit=- remaining=- currency=USD enabled=-";
        // Only the leading number of an amount text is read; the words after it do no harm.
        QTest::newRow("text amount with trailing words") << QByteArray("{\"used_credits\":\"1250 credits\"}")
                                                         << "claude.extra money used=12.5 limit=- remaining=- currency=USD enabled=-";
        // 50 - 60 would be -10; remaining stops at 0 while used keeps its full 60.
        QTest::newRow("remaining not below 0") << QByteArray("{\"used_credits\":6000,\"monthly_limit\":5000}")
                                               << "claude.extra money used=60 limit=50 remaining=0 currency=USD enabled=-";
        // A null limit reads like an absent one, so there is no remaining amount either.
        QTest::newRow("null limit") << QByteArray("{\"used_credits\":100,\"monthly_limit\":null,\"is_enabled\":true}")
                                    << "claude.extra money used=1 limit=- remaining=- currency=USD enabled=true";
        QTest::newRow("empty currency") << QByteArray("{\"used_credits\":100,\"currency\":\"\"}")
                                        << "claude.extra money used=1 limit=- remaining=- currency=USD enabled=-";
        // The amount is too large to use and is dropped. What is left equals the "only enabled"
        // row, so there is no reading.
        QTest::newRow("huge amount") << QByteArray("{\"used_credits\":1e300,\"is_enabled\":true}") << "";
        // The unreadable amount is dropped as above, but enabled=false is enough to keep the
        // reading.
        QTest::newRow("amount as words") << QByteArray("{\"used_credits\":\"lots\",\"is_enabled\":false}")
                                         << "claude.extra money used=- limit=- remaining=- currency=USD enabled=false";
        QTest::newRow("boolean amount") << QByteArray("{\"used_credits\":true}") << "";
    }
    void extraUsage()
    {
        QFETCH(QByteArray, extra);
        QFETCH(QString, expected);
        const UsageSnapshot s = parse("{\"extra_usage\": " + extra + "}");
        // SnapshotText::lines() ends each reading with a line feed and gives an empty text when
        // there are no readings.
        QCOMPARE(SnapshotText::lines(s), expected.isEmpty() ? QString() : expected + u'\n');
    }

    void shapeExample()
    {
        const QByteArray body = "{\n            \"extra_usage\": {\"currency\": \"usd\", \"decimal_places\": 2, \"is_enabled\": true, \"monthly_limit\": 5000, \"used_credits\": 1250},\n            \"five_hour\": {\"utilization\": 42.9},\n            \"limits\": [\n                {\"kind\": \"session\", \"group\": \"session\", \"percent\": 42.9},\n                {\"kind\": \"weekly_scoped\", \"group\": \"weekly\", \"scope\": {\"model\": {\"display_name\": \"Opus\"}}, \"percent\": 10}\n            ],\n            \"seven_day\": {\"utilization\": 17}\n        }";
        // Keys come out sorted. A limit entry is written kind/group/scope=percent with "-" for no
        // scope, and percents lose their fraction (42.9 becomes 42). For extra_usage the text
        // tells that a limit is set and which keys exist, but not the amounts.
        QCOMPARE(ClaudeUsageParser::shapeDescription(body),
                 QStringLiteral("keys=[\"extra_usage\", \"five_hour\", \"limits\", \"seven_day\"]"
                                " limits=[\"session/session/-=42\", \"weekly_scoped/weekly/model:Opus=10\"]"
                                " windows=[\"five_hour=42\", \"seven_day=17\"]"
                                " extra=object(enabled=on limit=set keys=[\"currency\", \"decimal_places\", \"is_enabled\", \"monthly_limit\", \"used_credits\"])"));
    }

    void shapeParts_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing") << QByteArray("{}") << "keys=[] limits=absent windows=[] extra=absent";
        QTest::newRow("extra null") << QByteArray("{\"extra_usage\":null}") << "keys=[\"extra_usage\"] limits=absent windows=[] extra=null";
        // A number under "extra_usage" is reported as absent although its key is listed; only null
        // is told apart.
        QTest::newRow("extra number") << QByteArray("{\"extra_usage\":5}") << "keys=[\"extra_usage\"] limits=absent windows=[] extra=absent";
        QTest::newRow("extra off, null limit") << QByteArray("{\"extra_usage\":{\"is_enabled\":false,\"monthly_limit\":null}}")
                                               << "keys=[\"extra_usage\"] limits=absent windows=[] extra=object(enabled=off limit=null keys=[\"is_enabled\", \"monthly_limit\"])";
        // "?" marks an object without a percent and "null" a null member. "seven_dayz" shows that
        // keys beginning with "seven_day" count as windows. -2.7 is cut towards zero and gives -2.
        QTest::newRow("windows") << QByteArray("{\"seven_day_opus\":null,\"five_hour\":{\"x\":1},\"seven_dayz\":{\"utilization\":-2.7}}")
                                 << "keys=[\"five_hour\", \"seven_day_opus\", \"seven_dayz\"] limits=absent windows=[\"five_hour=?\", \"seven_day_opus=null\", \"seven_dayz=-2\"] extra=absent";
        // "?" stands for a kind or group that is missing or not text. The unreadable "percent"
        // hides "utilization" here as it does in parse(), so the value is "-" and not 3.
        QTest::newRow("unreadable limit fields") << QByteArray("{\"limits\":[{\"kind\":5,\"scope\":{\"surface\":{\"display_name\":\"Code\"}},\"percent\":\"x\",\"utilization\":3}]}")
                                                 << "keys=[\"limits\"] limits=[\"?/?/surface:Code=-\"] windows=[] extra=absent";
        // 1e300 and 1e30 fit no integer type, so "-" is written instead of converting them, which
        // would be undefined in C++.
        QTest::newRow("huge percents have no whole part") << QByteArray("{\"limits\":[{\"kind\":\"a\",\"percent\":1e300}],\"five_hour\":{\"utilization\":\"1e30\"}}")
                                                         << "keys=[\"five_hour\", \"limits\"] limits=[\"a/?/-=-\"] windows=[\"five_hour=-\"] extra=absent";
        QTest::newRow("quotes and controls escaped") << QByteArray("{\"a\\\"b\\\\c\\nd\\te\\u0001\":1}")
                                                     << "keys=[\"a\\\"b\\\\c\\nd\\te\\u{1}\"] limits=absent windows=[] extra=absent";
    }
    void shapeParts()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QCOMPARE(ClaudeUsageParser::shapeDescription(body), expected);
    }

    // The parser must get through such bodies with either a ClaudeParseError or an ordinary
    // snapshot, never a crash.
    void hostileAnswers()
    {
        // Megabytes of junk, wrong kinds everywhere, numbers beyond every range.
        QByteArray junk(4 * 1024 * 1024, 'x');
        QVERIFY_THROWS_EXCEPTION(ClaudeParseError, parse(junk));
        // Valid JSON with wrong kinds in each place: an object for the list, an array and a text
        // for windows, an array for the extra usage. That is no error, just a snapshot without
        // readings.
        const QByteArray wrongKinds = "{\"limits\": {\"kind\": \"session\"}, \"five_hour\": [1], \"seven_day\": \"17\",\n            \"extra_usage\": [], \"seven_day_opus\": {\"utilization\": {\"a\": 1}, \"resets_at\": [1]}}";
        QVERIFY(parse(wrongKinds).readings.isEmpty());
        QVERIFY(!ClaudeUsageParser::shapeDescription(wrongKinds).isEmpty());
        QByteArray many = "{\"limits\": [";
        // i % 500 yields the kinds k0 to k499, each 40 times.
        for (int i = 0; i < 20000; ++i)
            many += QByteArray(i ? "," : "") + "{\"kind\": \"k" + QByteArray::number(i % 500) + "\", \"percent\": 1e308, \"resets_at\": 1e308}";
        many += "]}";
        const UsageSnapshot s = parse(many);
        // Entries with the same metric end up as one reading, so 20,000 entries give 500.
        QCOMPARE(s.readings.size(), 500);
        // The percent 1e308 is finite and kept, while the same number as a reset time lies far
        // past the year 9999 and is dropped.
        for (const MetricReading &r : s.readings)
            QVERIFY(!r.value.windowIf()->resetsAt);
    }

    void nonModelKeysAndSlugs()
    {
        QCOMPARE(ClaudeUsageParser::nonModelWeeklyKeys().size(), 4);
        QVERIFY(ClaudeUsageParser::nonModelWeeklyKeys().contains(QStringLiteral("overage_included")));
        // These digits scale amounts that come without a usable decimal_places: 1250 is 12.5 in
        // USD but 1250 in JPY.
        QCOMPARE(ClaudeUsageParser::currencyDigits(QStringLiteral("USD")), 2);
        QCOMPARE(ClaudeUsageParser::currencyDigits(QStringLiteral("JPY")), 0);
        QCOMPARE(ClaudeUsageParser::currencyDigits(QStringLiteral("EUR")), 2);
    }
};

QTEST_GUILESS_MAIN(TestClaudeUsageParser)
#include "tst_ClaudeUsageParser.moc"
