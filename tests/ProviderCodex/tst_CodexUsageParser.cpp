/*
 * Checks how a Codex usage answer in JSON becomes a snapshot, and how its shape is described as
 * one line of text. Most tests come in pairs: a _data() function fills a table, and the function
 * of the same name runs once per row. Rows usually hold JSON fragments, which the test wraps into
 * a whole body and parses for one fixed account and time. It then picks readings out by metric ID
 * and compares them with the row. The tests share no changing state, so they can run singly or in
 * any order.
 */
#include "ProviderCodex/CodexParseError.h"
#include "ProviderCodex/CodexUsageParser.h"
#include "SnapshotText.h"
#include "TestEnvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <cmath>

using namespace ProviderCodex;
using namespace UsageCore;

namespace {

const AccountID account(QStringLiteral("acc"));
// Relative reset times are counted from this fixed value, so "in 5 seconds" is exactly 1767000005.
constexpr Timestamp now = 1767000000;

// Exceptions from the parser pass straight through, which notAnObject() relies on.
UsageSnapshot parse(const QByteArray &body)
{
    return CodexUsageParser::parse(body, account, now);
}

// Both arguments are raw JSON text, so a row can pass a number or a quoted string. window("1",
// "18000") gives {"used_percent": 1, "limit_window_seconds": 18000}, while an empty length leaves
// that key out altogether.
QByteArray window(const QByteArray &percent, const QByteArray &length)
{
    QByteArray w = "{\"used_percent\": " + percent;
    if (!length.isEmpty())
        w += ", \"limit_window_seconds\": " + length;
    return w + "}";
}

} // namespace

class TestCodexUsageParser : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fixtures_data()
    {
        // The body and expected columns hold fixture paths, not contents. The test reads both
        // files itself.
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("planID");
        QTest::addColumn<QString>("planName");
        QTest::newRow("full answer") << "Providers/codex-usage.json" << "ProviderCodex/full.expected" << "plus" << "Plus";
        QTest::newRow("partial answer") << "ProviderCodex/partial.json" << "ProviderCodex/partial.expected"
                                        << "self_serve_business_usage_based" << "Business";
    }
    void fixtures()
    {
        QFETCH(QString, body);
        QFETCH(QString, expected);
        QFETCH(QString, planID);
        QFETCH(QString, planName);
        const UsageSnapshot s = parse(TestEnvironment::readFixture(body));
        QCOMPARE(SnapshotText::lines(s), QString::fromUtf8(TestEnvironment::readFixture(expected)));
        QCOMPARE(s.provider, ProviderID::codex);
        QCOMPARE(s.fetchedAt, now);
        QCOMPARE(s.plan, std::optional<PlanInfo>(PlanInfo{planID, planName}));
        // Every reading must name its source and carry the time passed to the parser, not just the
        // snapshot as a whole.
        for (const MetricReading &r : s.readings) {
            QCOMPARE(r.source, SourceID(QStringLiteral("codex.whamUsage")));
            QCOMPARE(r.fetchedAt, now);
        }
    }

    void notAnObject_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not json") << QByteArray("<html>");
        // Valid JSON is not enough: the top level has to be an object.
        QTest::newRow("array") << QByteArray("[]");
        QTest::newRow("scalar") << QByteArray("\"x\"");
        QTest::newRow("empty") << QByteArray();
        // 200000 opening brackets must end in the same exception as the other rows, not in a stack
        // overflow from recursion.
        QTest::newRow("deep nesting") << (QByteArray(200000, '[') + QByteArray(200000, ']'));
        QTest::newRow("megabytes of junk") << QByteArray(4 * 1024 * 1024, '\x01');
    }
    void notAnObject()
    {
        QFETCH(QByteArray, body);
        QVERIFY_THROWS_EXCEPTION(CodexParseError, parse(body));
        // The shape description does not throw for the body that parse() refuses. It returns a
        // fixed text instead, so it can be used on an answer that failed to parse.
        QCOMPARE(CodexUsageParser::shapeDescription(body), QStringLiteral("not a JSON object"));
        QCOMPARE(CodexParseError::notJSONObject().description(), QStringLiteral("Codex usage response was not a JSON object."));
    }

    // The main windows' placement for the usual shapes.
    void classification_data()
    {
        QTest::addColumn<QByteArray>("primary");   // empty: absent
        QTest::addColumn<QByteArray>("secondary");
        QTest::addColumn<QString>("session");      // "primary", "secondary" or "-"
        QTest::addColumn<QString>("weekly");
        // The percentage serves as a tag: primary windows use 1 and secondary ones 2, so the test
        // can tell where a reading came from. A new row must keep to this.
        const QByteArray five = window("1", "18000"), week = window("2", "604800"), open = window("1", "");
        const QByteArray openB = window("2", "");
        QTest::newRow("5h, 7d") << five << week << "primary" << "secondary";
        // The lengths override the positions here: 604800 seconds is seven days, so the primary
        // window becomes the weekly reading and the 18000-second secondary one the session.
        QTest::newRow("7d, 5h") << window("1", "604800") << window("2", "18000") << "secondary" << "primary";
        QTest::newRow("7d alone") << window("1", "604800") << QByteArray() << "-" << "primary";
        QTest::newRow("7d secondary alone") << QByteArray() << week << "-" << "secondary";
        QTest::newRow("5h alone") << five << QByteArray() << "primary" << "-";
        // Without lengths the position decides: primary is the session, secondary the week.
        QTest::newRow("no lengths") << open << openB << "primary" << "secondary";
        QTest::newRow("none, 7d") << open << week << "primary" << "secondary";
        QTest::newRow("7d, none") << window("1", "604800") << openB << "secondary" << "primary";
        QTest::newRow("5h, 5h") << five << window("2", "18000") << "primary" << "secondary";
        // In these rows the primary window settles the placement. At 604800 seconds it is longer
        // than a day and takes the weekly place, so the secondary window gets the session place
        // although it is just as long.
        QTest::newRow("7d, 7d") << window("1", "604800") << week << "secondary" << "primary";
        QTest::newRow("none alone") << open << QByteArray() << "primary" << "-";
        QTest::newRow("secondary none alone") << QByteArray() << openB << "-" << "secondary";
        // The limit itself still counts as short: 86400 seconds stays a session, and only a longer
        // window moves to weekly.
        QTest::newRow("exactly one day is short") << window("1", "86400") << QByteArray() << "primary" << "-";
        // A length of 0 is treated like a missing one, so the windows keep the places given by
        // their positions.
        QTest::newRow("length 0 is none") << window("1", "0") << week << "primary" << "secondary";
        QTest::newRow("infinite length is none") << window("1", "\"inf\"") << week << "primary" << "secondary";
    }
    void classification()
    {
        QFETCH(QByteArray, primary);
        QFETCH(QByteArray, secondary);
        QFETCH(QString, session);
        QFETCH(QString, weekly);
        QByteArray rateLimit = "{";
        if (!primary.isEmpty())
            rateLimit += "\"primary_window\": " + primary;
        // The comma is added only after a primary window. Without that check, a row with only a
        // secondary window would give invalid JSON, and parse() would throw.
        if (!secondary.isEmpty())
            rateLimit += QByteArray(primary.isEmpty() ? "" : ", ") + "\"secondary_window\": " + secondary;
        rateLimit += "}";
        const UsageSnapshot s = parse("{\"rate_limit\": " + rateLimit + "}");
        // Translates a reading back into the name of the window it came from, or "-" if the metric
        // is missing, so it can be compared with the row's text.
        auto from = [&](const MetricID &metric) {
            const auto r = s[metric];
            if (!r)
                return QStringLiteral("-");
            // Primary windows carry 1 %, secondary ones 2 %.
            return r->value.windowIf()->usedPercent == 1 ? QStringLiteral("primary") : QStringLiteral("secondary");
        };
        QCOMPARE(from(MetricID::codexSession()), session);
        QCOMPARE(from(MetricID::codexWeekly()), weekly);
    }

    void numbers_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<double>("expected"); // NaN: none
        // A double column has no empty value, so NaN stands for "no number expected".
        const double none = std::nan("");
        QTest::newRow("number") << QByteArray("42") << 42.0;
        // Spaces around a number in text are accepted, but the rows below show that a line feed on
        // either side is not.
        QTest::newRow("text with spaces") << QByteArray("\" 42.5 \"") << 42.5;
        QTest::newRow("percent sign") << QByteArray("\"42.5%\"") << none;
        // The doubled backslash leaves \n in the JSON text, which the JSON parser then turns into
        // a real line feed inside the string.
        QTest::newRow("line feed") << QByteArray("\"42.5\\n\"") << none;
        QTest::newRow("leading line feed") << QByteArray("\"\\n42.5\"") << none;
        // Hexadecimal text is read as a number: 0x10 is 16.
        QTest::newRow("hex") << QByteArray("\"0x10\"") << 16.0;
        QTest::newRow("infinity") << QByteArray("\"infinity\"") << none;
        QTest::newRow("nan") << QByteArray("\"nan\"") << none;
        // 1e400 is beyond the range of a double, which ends near 1.8e308. It gives no number
        // instead of infinity.
        QTest::newRow("overflow") << QByteArray("\"1e400\"") << none;
        // A boolean is no number here, although the credits balance does accept true as 1.
        QTest::newRow("true") << QByteArray("true") << none;
        QTest::newRow("null") << QByteArray("null") << none;
        QTest::newRow("empty text") << QByteArray("\"\"") << none;
        QTest::newRow("negative") << QByteArray("-7") << -7.0;
    }
    void numbers()
    {
        QFETCH(QByteArray, value);
        QFETCH(double, expected);
        // The value is wrapped in an array and taken out again, because a bare scalar is not
        // accepted as a whole document by every Qt version.
        const auto r = CodexUsageParser::number(QJsonDocument::fromJson("[" + value + "]").array().at(0));
        // NaN does not equal itself, so this case needs its own branch and cannot go through the
        // comparison below.
        if (std::isnan(expected))
            QVERIFY(!r);
        else
            QCOMPARE(r, std::optional<double>(expected));
    }

    void resetTimes_data()
    {
        QTest::addColumn<QByteArray>("fields");
        QTest::addColumn<double>("expected"); // NaN: none
        const double none = std::nan("");
        QTest::newRow("reset_at") << QByteArray("\"reset_at\": 1767225600") << 1767225600.0;
        QTest::newRow("reset_at wins") << QByteArray("\"reset_at\": 1767225600, \"reset_after_seconds\": 5") << 1767225600.0;
        // A reset_at of zero or less is not taken as a time, so the relative field is used:
        // 1767000000 + 5 = 1767000005.
        QTest::newRow("zero falls back") << QByteArray("\"reset_at\": 0, \"reset_after_seconds\": 5") << now + 5;
        QTest::newRow("negative falls back") << QByteArray("\"reset_at\": -1, \"reset_after_seconds\": 5") << now + 5;
        QTest::newRow("null falls back") << QByteArray("\"reset_at\": null, \"reset_after_seconds\": 5") << now + 5;
        // Unlike reset_at, a relative value of 0 is valid and means the window resets right now.
        // Only values below 0 are dropped.
        QTest::newRow("after 0 is now") << QByteArray("\"reset_after_seconds\": 0") << now;
        QTest::newRow("after below 0") << QByteArray("\"reset_after_seconds\": -1") << none;
        // A time this far out is dropped, whether it is given directly or results from adding the
        // relative seconds to the current time.
        QTest::newRow("past 9999") << QByteArray("\"reset_at\": 1e300") << none;
        QTest::newRow("after past 9999") << QByteArray("\"reset_after_seconds\": 1e300") << none;
        QTest::newRow("after infinite") << QByteArray("\"reset_after_seconds\": \"inf\"") << none;
    }
    void resetTimes()
    {
        QFETCH(QByteArray, fields);
        QFETCH(double, expected);
        // The window has no length and is the primary one, so it lands in the session metric, as
        // the classification rows show.
        const auto r = parse("{\"rate_limit\": {\"primary_window\": {\"used_percent\": 1, " + fields + "}}}")[MetricID::codexSession()];
        // An unusable reset time costs only that field. The reading itself must still be there.
        QVERIFY(r);
        const auto reset = r->value.windowIf()->resetsAt;
        if (std::isnan(expected))
            QVERIFY(!reset);
        else
            QCOMPARE(reset, std::optional<double>(expected));
    }

    void otherMembers()
    {
        // A bad "rate_limit" does not stop the other readings.
        for (const QByteArray &rl : {QByteArray("null"), QByteArray("\"x\""), QByteArray("{}")}) {
            const UsageSnapshot s = parse("{\"rate_limit\": " + rl + ", \"credits\": {\"has_credits\": true, \"balance\": 1}}");
            QVERIFY(!s[MetricID::codexSession()]);
            QVERIFY(!s[MetricID::codexWeekly()]);
            QVERIFY(s[MetricID::codexCredits()]);
        }
        // One null element: no additional limits at all.
        QCOMPARE(parse("{\"additional_rate_limits\": [{\"limit_name\": \"a\", \"rate_limit\": {\"primary_window\": {\"used_percent\": 1}}}, null]}").readings.size(), 0);
        // Same slug: the later entry wins.
        const UsageSnapshot same = parse("{\"additional_rate_limits\": ["
                                         "{\"limit_name\": \"Deep Research\", \"rate_limit\": {\"primary_window\": {\"used_percent\": 1}}},"
                                         "{\"limit_name\": \"deep-RESEARCH!\", \"rate_limit\": {\"primary_window\": {\"used_percent\": 2}}}]}");
        // Both names reduce to the same slug, because case and punctuation do not count. The two
        // entries therefore share one metric ID and leave one reading.
        QCOMPARE(same.readings.size(), 1);
        // The lookup uses a third spelling of the name, while the display name keeps the later
        // entry's text exactly as it was sent.
        QCOMPARE(same[MetricID::codexLimit(u"deep research")]->displayName, std::optional<QString>(QStringLiteral("deep-RESEARCH!")));
        // Highest percent wins: secondary 55 over primary 20.
        const UsageSnapshot best = parse("{\"additional_rate_limits\": [{\"limit_name\": \"x\", \"rate_limit\": "
                                         "{\"primary_window\": {\"used_percent\": 20}, \"secondary_window\": {\"used_percent\": 55}}}]}");
        QCOMPARE(best[MetricID::codexLimit(u"x")]->value.windowIf()->usedPercent, 55.0);
    }

    void credits_data()
    {
        QTest::addColumn<QByteArray>("credits");
        QTest::addColumn<QString>("remaining"); // empty: no reading
        QTest::newRow("text balance") << QByteArray("{\"has_credits\": true, \"balance\": \"150\"}") << "150";
        QTest::newRow("unlimited") << QByteArray("{\"has_credits\": true, \"unlimited\": true, \"balance\": 150}") << "";
        // The number 1 counts as true for this flag, but the next row shows that the text "true"
        // does not, so its balance is still reported.
        QTest::newRow("unlimited 1") << QByteArray("{\"has_credits\": true, \"unlimited\": 1, \"balance\": 150}") << "";
        QTest::newRow("unlimited as text") << QByteArray("{\"has_credits\": true, \"unlimited\": \"true\", \"balance\": 150}") << "150";
        QTest::newRow("no credits") << QByteArray("{\"has_credits\": false, \"balance\": 150}") << "";
        QTest::newRow("has_credits missing") << QByteArray("{\"balance\": 150}") << "";
        // Of the numbers, 1 can stand for true but 2 cannot, so this answer is treated as having
        // no credits.
        QTest::newRow("has_credits 2") << QByteArray("{\"has_credits\": 2, \"balance\": 150}") << "";
        QTest::newRow("balance missing") << QByteArray("{\"has_credits\": true}") << "";
        QTest::newRow("balance letters") << QByteArray("{\"has_credits\": true, \"balance\": \"abc\"}") << "";
        // The balance is read more freely than the values in numbers(): the number is picked out
        // of the text around it, so " 12.5 credits" gives 12.5.
        QTest::newRow("balance with words") << QByteArray("{\"has_credits\": true, \"balance\": \" 12.5 credits\"}") << "12.5";
        QTest::newRow("balance true") << QByteArray("{\"has_credits\": true, \"balance\": true}") << "1";
        // A figure too large for the amount gives no reading at all, not a rounded or cut one.
        QTest::newRow("balance huge") << QByteArray("{\"has_credits\": true, \"balance\": 1e300}") << "";
        // The exponent is worked out, so 1.5e2 is printed in plain digits as 150.
        QTest::newRow("balance exponent text") << QByteArray("{\"has_credits\": true, \"balance\": \"1.5e2\"}") << "150";
        // A balance below zero is kept with its sign and not raised to 0.
        QTest::newRow("balance negative") << QByteArray("{\"has_credits\": true, \"balance\": -4}") << "-4";
    }
    void credits()
    {
        QFETCH(QByteArray, credits);
        QFETCH(QString, remaining);
        const auto r = parse("{\"credits\": " + credits + "}")[MetricID::codexCredits()];
        if (remaining.isEmpty()) {
            QVERIFY(!r);
            // Rows that expect nothing must stop here, as the lines below dereference the reading.
            return;
        }
        QVERIFY(r);
        const MoneyAmount m = *r->value.money();
        QCOMPARE(m.remaining->toString(), remaining);
        QCOMPARE(m.currency, QStringLiteral("credits"));
        // The answer tells only what is left, so the other fields must stay unset and not be
        // filled with zeros.
        QVERIFY(!m.used && !m.limit && !m.isEnabled);
    }

    void plans_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        QTest::newRow("PLUS") << "PLUS" << "Plus";
        QTest::newRow("prolite") << "prolite" << "Pro Lite";
        // Some names cannot be derived from the type, as here and in the next row, so they need an
        // entry of their own.
        QTest::newRow("k12") << "k12" << "Edu";
        QTest::newRow("ent26") << "ent26" << "Enterprise";
        // A type without a name of its own is split at the underscores and each word gets a
        // capital. The next row shows that the remaining letters become small: MEGA_plan gives
        // "Mega Plan".
        QTest::newRow("unlisted") << "super_duper_plan" << "Super Duper Plan";
        QTest::newRow("unlisted capitals") << "MEGA_plan" << "Mega Plan";
        // An empty type still gives a plan, with an empty ID and name. This differs from a
        // plan_type that is not text, which gives none.
        QTest::newRow("empty") << "" << "";
    }
    void plans()
    {
        QFETCH(QString, type);
        QFETCH(QString, name);
        const UsageSnapshot s = parse(QJsonDocument(QJsonObject{{QStringLiteral("plan_type"), type}}).toJson());
        // The ID keeps the type as it was sent, so "PLUS" stays in capitals while the name becomes
        // "Plus".
        QCOMPARE(s.plan, std::optional<PlanInfo>(PlanInfo{type, name}));
        QVERIFY(!parse("{\"plan_type\": 5}").plan);
    }

    void shape_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        // Keys are listed in sorted order, not in the order sent. Figures lose their fraction, so
        // 12.5 appears as 12, and a missing field appears as "-".
        QTest::newRow("example")
            << QByteArray("{\"plan_type\": \"plus\", \"credits\": {}, \"rate_limit\": {\"allowed\": true, \"primary_window\": "
                          "{\"used_percent\": 12.5, \"limit_window_seconds\": 300, \"reset_after_seconds\": 60}}}")
            << "keys=[\"credits\", \"plan_type\", \"rate_limit\"] plan=plus rate_limit=[primary_window{used_percent=12,"
               "limit_window_seconds=300,reset_after_seconds=60,reset_at=-} secondary_window=absent other=[\"allowed\"]] additional=[]";
        // A null window and a missing one are told apart as "null" and "absent". For reset_at only
        // the presence of the key is shown, so even null gives "y". An entry without a name is
        // listed as "?".
        QTest::newRow("nulls and entries")
            << QByteArray("{\"rate_limit\": null, \"additional_rate_limits\": [{\"limit_name\": \"A\", \"rate_limit\": "
                          "{\"primary_window\": null, \"secondary_window\": {\"used_percent\": \"x\", \"reset_at\": null}, \"z_window\": 1}}, {}]}")
            << "keys=[\"additional_rate_limits\", \"rate_limit\"] plan=- rate_limit=null additional=[\"A:[primary_window=null "
               "secondary_window{used_percent=-,limit_window_seconds=-,reset_after_seconds=-,reset_at=y} other=[]]\", \"?:absent\"]";
        // Fractions are cut towards zero, so -2.9 becomes -2. Figures that are too large or not
        // finite are shown as "-", the same as missing ones.
        QTest::newRow("huge figures")
            << QByteArray("{\"rate_limit\": {\"primary_window\": {\"used_percent\": 1e300, \"limit_window_seconds\": -2.9, \"reset_after_seconds\": \"nan\"}}}")
            << "keys=[\"rate_limit\"] plan=- rate_limit=[primary_window{used_percent=-,limit_window_seconds=-2,"
               "reset_after_seconds=-,reset_at=-} secondary_window=absent other=[]] additional=[]";
    }
    void shape()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QCOMPARE(CodexUsageParser::shapeDescription(body), expected);
    }
};

// A single row can be run by giving the test function and row name on the command line, for
// example "classification:7d, 7d".
QTEST_GUILESS_MAIN(TestCodexUsageParser)
#include "tst_CodexUsageParser.moc"
