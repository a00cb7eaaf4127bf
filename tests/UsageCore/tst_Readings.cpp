// Usage windows, money amounts, metric values and readings: derived numbers
// and JSON forms.
#include "UsageCore/DecodingError.h"
#include "UsageCore/EncodingError.h"
#include "UsageCore/Json.h"
#include "UsageCore/MetricDescriptor.h"
#include "UsageCore/MetricReading.h"
#include "UsageCore/MetricValue.h"
#include "UsageCore/MoneyAmount.h"
#include "UsageCore/UsageWindow.h"

#include <QJsonDocument>
#include <QTest>

#include <cmath>
#include <limits>

using namespace UsageCore;

// QTest stores data cells by meta-type, so this lets addColumn and QFETCH carry
// std::optional<double>. Rows can then state an absent result as an ordinary cell.
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

// NaN is unequal to itself, so results that should be NaN are checked with std::isnan rather than
// against this constant.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
// A whole second, so the ISO text expected in the encoding rows needs no fraction.
constexpr Timestamp t0 = 1741000000; // 2025-03-03T11:06:40Z

// Aborts the whole run on malformed JSON or a top level that is not an object. Without that, a
// typo in a literal would hand an empty object to fromJson, and a row that expects a decoding
// failure would pass for the wrong reason.
QJsonObject parseObject(const QString &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        qFatal("bad test JSON: %s", qPrintable(json));
    return doc.object();
}

// The optional is dereferenced without a check, so pass only literals that Decimal::fromString
// accepts.
Decimal dec(const char *text)
{
    return *Decimal::fromString(QString::fromLatin1(text));
}

} // namespace

// Qt Test runs the private slots as test functions and pairs a slot with the one of the same name
// plus _data, running it once per row. A new table therefore needs exactly that name, and its
// column names must match the QFETCH variables.
class ReadingsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The clamped percent stays within 0 to 100, and the remaining percent is what is left of
    // that. So 120 used gives 100 and 0, not 100 and -20, and -5 used gives 0 and 100, not 105.
    void windowPercents_data()
    {
        QTest::addColumn<double>("used");
        QTest::addColumn<double>("clamped");
        QTest::addColumn<double>("remaining");
        QTest::newRow("over 100") << 120.0 << 100.0 << 0.0;
        QTest::newRow("negative") << -5.0 << 0.0 << 100.0;
        QTest::newRow("zero") << 0.0 << 0.0 << 100.0;
        QTest::newRow("exactly 100") << 100.0 << 100.0 << 0.0;
        QTest::newRow("inside") << 37.5 << 37.5 << 62.5;
        // Infinity clamps like any oversized value, so the remaining part is a finite 0.
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 100.0 << 0.0;
    }

    void windowPercents()
    {
        QFETCH(double, used);
        QFETCH(double, clamped);
        QFETCH(double, remaining);
        const UsageWindow window{used, std::nullopt, std::nullopt};
        QCOMPARE(window.clampedUsedPercent(), clamped);
        QCOMPARE(window.remainingPercent(), remaining);
        // Ties the two methods together: the remaining percent must follow from the clamped value,
        // not from the raw one.
        QCOMPARE(window.remainingPercent(), 100 - window.clampedUsedPercent());
    }

    // NaN must survive both calculations. If clamping turned it into 0 or 100, an unknown percent
    // would look like a real reading of an unused or a full window.
    void windowNaNPassesThrough()
    {
        const UsageWindow window{notANumber, std::nullopt, std::nullopt};
        QVERIFY(std::isnan(window.clampedUsedPercent()));
        QVERIFY(std::isnan(window.remainingPercent()));
    }

    // An absent reset stays absent, while a reset that is present always gives a number that is
    // zero or more. A reset 60 seconds in the past gives 0 rather than -60.
    void timeUntilReset_data()
    {
        QTest::addColumn<std::optional<double>>("resetsAt");
        QTest::addColumn<std::optional<double>>("expected");
        QTest::newRow("no reset") << std::optional<double>() << std::optional<double>();
        QTest::newRow("a minute ago") << std::optional<double>(t0 - 60) << std::optional<double>(0);
        QTest::newRow("now") << std::optional<double>(t0) << std::optional<double>(0);
        // Fractions of a second are kept: the result is 90.5, not 90.
        QTest::newRow("in 90 s") << std::optional<double>(t0 + 90.5) << std::optional<double>(90.5);
        // Unlike the percents, a NaN reset does not pass through. It counts as due now and gives a
        // present 0, not an absent value.
        QTest::newRow("not a number") << std::optional<double>(notANumber) << std::optional<double>(0);
    }

    void timeUntilReset()
    {
        QFETCH(std::optional<double>, resetsAt);
        QFETCH(std::optional<double>, expected);
        // The 50 percent and the five-hour duration are fillers; the expected time depends on
        // resetsAt and the time passed in alone.
        const UsageWindow window{50, resetsAt, UsageWindow::fiveHours};
        QCOMPARE(window.timeUntilReset(t0), expected);
    }

    // Durations are in seconds: 5 * 3600 = 18000 and 7 * 86400 = 604800.
    void windowConstants()
    {
        QCOMPARE(UsageWindow::fiveHours, 18000.0);
        QCOMPARE(UsageWindow::sevenDays, 604800.0);
    }

    // The percent is used / limit * 100, and it is absent when either amount is missing or the
    // limit is zero or below. It is not clamped: 25 of 20 gives 125, and -5 of 10 gives -50.
    void moneyUsedPercent_data()
    {
        QTest::addColumn<QString>("used");  // empty: absent
        QTest::addColumn<QString>("limit"); // empty: absent
        QTest::addColumn<std::optional<double>>("percent");
        QTest::newRow("zero limit") << "5" << "0" << std::optional<double>();
        QTest::newRow("negative limit") << "5" << "-10" << std::optional<double>();
        QTest::newRow("over the limit") << "25" << "20" << std::optional<double>(125);
        // The literal has more digits than a double holds, so it stands for the double nearest to
        // a third of 100. QCOMPARE compares optionals with ==, without the tolerance it has for
        // plain doubles, so the result must match exactly.
        QTest::newRow("a third") << "1" << "3" << std::optional<double>(33.33333333333333333333333333333333);
        QTest::newRow("no limit") << "1" << "" << std::optional<double>();
        QTest::newRow("no used") << "" << "3" << std::optional<double>();
        QTest::newRow("negative used") << "-5" << "10" << std::optional<double>(-50);
        // 12.40 / 50 = 0.248, which must come out as the same double as the literal 24.8.
        QTest::newRow("exact cents") << "12.40" << "50" << std::optional<double>(24.8);
    }

    void moneyUsedPercent()
    {
        QFETCH(QString, used);
        QFETCH(QString, limit);
        QFETCH(std::optional<double>, percent);
        MoneyAmount amount;
        amount.currency = QStringLiteral("USD");
        if (!used.isEmpty())
            amount.used = Decimal::fromString(used);
        if (!limit.isEmpty())
            amount.limit = Decimal::fromString(limit);
        amount.remaining = dec("1000"); // plays no part
        QCOMPARE(amount.usedPercent(), percent);
        // The wrapper has to give the same answer as the amount it holds, including the absent
        // cases.
        QCOMPARE(MetricValue(amount).usedPercent(), percent);
    }

    // An amount is off only when isEnabled is explicitly false and there is nothing to show. An
    // absent flag does not count as off, and a remaining amount keeps a disabled one from being
    // off.
    void isOffWithoutAmounts_data()
    {
        QTest::addColumn<int>("enabled"); // -1 absent, 0 false, 1 true
        QTest::addColumn<bool>("withRemaining");
        QTest::addColumn<bool>("off");
        QTest::newRow("absent, no amounts") << -1 << false << false;
        QTest::newRow("false with remaining") << 0 << true << false;
        QTest::newRow("false, no amounts") << 0 << false << true;
        QTest::newRow("true, no amounts") << 1 << false << false;
    }

    void isOffWithoutAmounts()
    {
        QFETCH(int, enabled);
        QFETCH(bool, withRemaining);
        QFETCH(bool, off);
        MoneyAmount amount;
        amount.currency = QStringLiteral("USD");
        // The column is an int because the flag has three states: -1 leaves isEnabled unset, 0
        // stores false and 1 stores true.
        if (enabled >= 0)
            amount.isEnabled = enabled == 1;
        if (withRemaining)
            amount.remaining = dec("3");
        QCOMPARE(amount.isOffWithoutAmounts(), off);
    }

    // Equality goes by numeric value, so 10 and 10.00 match although they are written with
    // different scales. The currency still counts, as the change to credits shows.
    void moneyEqualityIgnoresScale()
    {
        MoneyAmount a{std::nullopt, dec("10"), std::nullopt, QStringLiteral("USD"), std::nullopt};
        MoneyAmount b{std::nullopt, dec("10.00"), std::nullopt, QStringLiteral("USD"), std::nullopt};
        QCOMPARE(a, b);
        b.currency = MoneyAmount::credits();
        QVERIFY(a != b);
        QCOMPARE(MoneyAmount::credits(), QStringLiteral("credits"));
        // And from JSON numbers written either way.
        const MoneyAmount c = MoneyAmount::fromJson(parseObject(R"({"limit":10,"currency":"USD"})"));
        const MoneyAmount d = MoneyAmount::fromJson(parseObject(R"({"limit":10.00,"currency":"USD"})"));
        QCOMPARE(c, d);
        // The decoded amount also equals the one built in code, so members missing from the JSON
        // must decode as absent rather than as zero or false.
        QCOMPARE(c, a);
    }

    void metricValueAccessors()
    {
        const UsageWindow window{120, t0, UsageWindow::sevenDays};
        const MetricValue w(window);
        QCOMPARE(w.kind(), MetricValue::Kind::window);
        QCOMPARE(w.usedPercent(), std::optional<double>(120)); // not clamped
        QCOMPARE(w.window(), std::optional<UsageWindow>(window));
        // Asking for the other kind returns nullopt instead of failing, so callers can probe a
        // value without looking at kind() first.
        QCOMPARE(w.money(), std::nullopt);

        const MoneyAmount money{dec("1"), dec("4"), std::nullopt, QStringLiteral("EUR"), true};
        const MetricValue m(money);
        QCOMPARE(m.kind(), MetricValue::Kind::money);
        QCOMPARE(m.usedPercent(), std::optional<double>(25));
        QCOMPARE(m.money(), std::optional<MoneyAmount>(money));
        QCOMPARE(m.window(), std::nullopt);
        // Values of different kinds are never equal, whatever percent they report.
        QVERIFY(!(w == m));
    }

    // The expected bytes list their keys alphabetically because QJsonObject keeps keys sorted; a
    // new member must be placed accordingly. Optional members without a value are left out, not
    // written as null.
    void encoding_data()
    {
        QTest::addColumn<MetricReading>("reading");
        QTest::addColumn<QByteArray>("json");

        // 8040 seconds are 2 h 14 min, so a reset counted from 11:06:40 is written as 13:20:40.
        const MetricReading window{MetricID::claudeSession(), UsageWindow{37, t0 + 8040, UsageWindow::fiveHours},
                                   std::nullopt, SourceID::sample(), t0, false};
        QTest::newRow("window") << window
            << QByteArray(R"({"fetchedAt":"2025-03-03T11:06:40Z","isStale":false,"metric":"claude.session",)"
                          R"("source":"sample","value":{"kind":"window","window":{"duration":18000,)"
                          R"("resetsAt":"2025-03-03T13:20:40Z","usedPercent":37}}})");

        // Has a display name but neither reset nor duration, so the window object shrinks to
        // usedPercent.
        const MetricReading bare{MetricID(QStringLiteral("claude.weekly.model:opus")), UsageWindow{41.5, std::nullopt, std::nullopt},
                                 QStringLiteral("Opus"), SourceID(QStringLiteral("claude.oauthUsage")), t0, true};
        QTest::newRow("window without optionals") << bare
            << QByteArray(R"({"displayName":"Opus","fetchedAt":"2025-03-03T11:06:40Z","isStale":true,)"
                          R"("metric":"claude.weekly.model:opus","source":"claude.oauthUsage",)"
                          R"("value":{"kind":"window","window":{"usedPercent":41.5}}})");

        // The scale is not kept in JSON: 12.40 is written as 12.4. The false flag is written,
        // since false and absent mean different things.
        const MetricReading money{MetricID::claudeExtra(),
                                  MoneyAmount{dec("12.40"), dec("50"), dec("37.6"), QStringLiteral("USD"), false},
                                  std::nullopt, SourceID::sample(), t0, false};
        QTest::newRow("money") << money
            << QByteArray(R"({"fetchedAt":"2025-03-03T11:06:40Z","isStale":false,"metric":"claude.extra",)"
                          R"("source":"sample","value":{"kind":"money","money":{"currency":"USD","isEnabled":false,)"
                          R"("limit":50,"remaining":37.6,"used":12.4}}})");

        const MetricReading credits{MetricID::codexCredits(),
                                    MoneyAmount{std::nullopt, std::nullopt, dec("120"), MoneyAmount::credits(), std::nullopt},
                                    std::nullopt, SourceID::sample(), t0, false};
        QTest::newRow("credits") << credits
            << QByteArray(R"({"fetchedAt":"2025-03-03T11:06:40Z","isStale":false,"metric":"codex.credits",)"
                          R"("source":"sample","value":{"kind":"money","money":{"currency":"credits","remaining":120}}})");
    }

    // Checks the exact bytes, then decodes twice: from the object in memory and from the parsed
    // text. The second pass catches values that survive in memory but change when written as text.
    void encoding()
    {
        QFETCH(MetricReading, reading);
        QFETCH(QByteArray, json);
        const QJsonObject object = reading.toJson();
        QCOMPARE(Json::compact(object), json);
        QCOMPARE(MetricReading::fromJson(object), reading);
        // Read back from the bytes as well.
        QCOMPARE(MetricReading::fromJson(QJsonDocument::fromJson(json).object()), reading);
    }

    // JSON has no NaN or infinity, and the date form has a four-digit year. Encoding must throw
    // for such values instead of writing something that cannot be read back.
    void unwritableValues_data()
    {
        QTest::addColumn<MetricReading>("reading");
        const MetricReading base{MetricID::claudeSession(), UsageWindow{1, std::nullopt, std::nullopt},
                                 std::nullopt, SourceID::sample(), t0, false};
        MetricReading r = base;
        r.value = UsageWindow{notANumber, std::nullopt, std::nullopt};
        QTest::newRow("NaN percent") << r;
        r.value = UsageWindow{1, std::nullopt, std::numeric_limits<double>::infinity()};
        QTest::newRow("infinite duration") << r;
        // 400000000000 seconds are more than 12,000 years after 1970, well past year 9999.
        r.value = UsageWindow{1, 400000000000.0, std::nullopt};
        QTest::newRow("reset after year 9999") << r;
        // Back to the valid reading first, so that the next row is broken in one place only and
        // cannot throw because of the previous value.
        r = base;
        r.fetchedAt = notANumber;
        QTest::newRow("fetched at NaN") << r;
        r = base;
        r.value = MoneyAmount{Decimal::nan(), std::nullopt, std::nullopt, QStringLiteral("USD"), std::nullopt};
        QTest::newRow("NaN decimal") << r;
    }

    void unwritableValues()
    {
        QFETCH(MetricReading, reading);
        QVERIFY_THROWS_EXCEPTION(EncodingError, reading.toJson());
    }

    // The rows are all valid JSON; what varies is whether the members have the presence and type
    // that fromJson demands.
    void decodingFailures_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("ok");
        const QString w = R"("value":{"kind":"window","window":{"usedPercent":5}})";
        // Leaves out isStale and has no outer commas or braces, so rows add those themselves and
        // can vary isStale.
        const QString rest = R"("metric":"claude.session","source":"s","fetchedAt":"2025-03-03T11:06:40Z")";
        // The + operator binds tighter than <<, so the pieces join into one string before it
        // enters the json column.
        QTest::newRow("complete") << "{" + w + "," + rest + R"(,"isStale":false})" << true;
        QTest::newRow("no displayName, null displayName")
            << "{" + w + "," + rest + R"(,"isStale":false,"displayName":null})" << true;
        QTest::newRow("no isStale") << "{" + w + "," + rest + "}" << false;
        // No conversion between types: 0 is not accepted as false.
        QTest::newRow("isStale as number") << "{" + w + "," + rest + R"(,"isStale":0})" << false;
        QTest::newRow("empty metric")
            << R"({"value":{"kind":"window","window":{"usedPercent":5}},"metric":"","source":"s","fetchedAt":"2025-03-03T11:06:40Z","isStale":false})"
            << false;
        QTest::newRow("no source")
            << R"({"value":{"kind":"window","window":{"usedPercent":5}},"metric":"m.x","fetchedAt":"2025-03-03T11:06:40Z","isStale":false})"
            << false;
        QTest::newRow("fetchedAt not ISO")
            << R"({"value":{"kind":"window","window":{"usedPercent":5}},"metric":"m.x","source":"s","fetchedAt":1741000000,"isStale":false})"
            << false;
        // The kind decides which member is read, so a window kind needs a window member even if a
        // money member is there.
        QTest::newRow("kind window carrying money")
            << R"({"value":{"kind":"window","money":{"currency":"USD"}},)" + rest + R"(,"isStale":false})" << false;
        QTest::newRow("kind percent")
            << R"({"value":{"kind":"percent","window":{"usedPercent":5}},)" + rest + R"(,"isStale":false})" << false;
        QTest::newRow("no kind") << R"({"value":{"window":{"usedPercent":5}},)" + rest + R"(,"isStale":false})" << false;
        // With kind money the window member is not looked at, so its wrong type does no harm. The
        // row also shows that currency alone is enough for a money value.
        QTest::newRow("other member ignored")
            << R"({"value":{"kind":"money","money":{"currency":"USD"},"window":7},)" + rest + R"(,"isStale":false})" << true;
        QTest::newRow("window without usedPercent")
            << R"({"value":{"kind":"window","window":{"duration":5}},)" + rest + R"(,"isStale":false})" << false;
        QTest::newRow("usedPercent as text")
            << R"({"value":{"kind":"window","window":{"usedPercent":"5"}},)" + rest + R"(,"isStale":false})" << false;
        // An explicit null counts as absent for optional members, although encoding never writes
        // one.
        QTest::newRow("null optionals")
            << R"({"value":{"kind":"window","window":{"usedPercent":5,"resetsAt":null,"duration":null}},)" + rest
                   + R"(,"isStale":false})"
            << true;
        QTest::newRow("money without currency")
            << R"({"value":{"kind":"money","money":{"used":1}},)" + rest + R"(,"isStale":false})" << false;
        QTest::newRow("money amount as text")
            << R"({"value":{"kind":"money","money":{"used":"1","currency":"USD"}},)" + rest + R"(,"isStale":false})"
            << false;
        QTest::newRow("isEnabled as number")
            << R"({"value":{"kind":"money","money":{"isEnabled":1,"currency":"USD"}},)" + rest + R"(,"isStale":false})"
            << false;
        QTest::newRow("value not an object") << R"({"value":5,)" + rest + R"(,"isStale":false})" << false;
        // Times are accepted in whole seconds only, the same form that encoding writes.
        QTest::newRow("resetsAt with fraction")
            << R"({"value":{"kind":"window","window":{"usedPercent":5,"resetsAt":"2025-03-03T11:06:40.5Z"}},)" + rest
                   + R"(,"isStale":false})"
            << false;
    }

    void decodingFailures()
    {
        QFETCH(QString, json);
        QFETCH(bool, ok);
        const QJsonObject object = parseObject(json);
        if (ok) {
            const MetricReading reading = MetricReading::fromJson(object);
            // None of the accepted rows gives a display name. A new accepted row that does would
            // need its own expectation here.
            QCOMPARE(reading.displayName, std::nullopt);
        } else {
            QVERIFY_THROWS_EXCEPTION(DecodingError, MetricReading::fromJson(object));
        }
    }

    // A reading is identified by its metric, and its display name is handed on to the descriptor,
    // where it becomes the short label of this metric.
    void readingIdentityAndDescriptor()
    {
        const MetricReading reading{MetricID(QStringLiteral("claude.limit:x")), UsageWindow{},
                                    QStringLiteral("Design"), SourceID::sample(), t0, false};
        QCOMPARE(reading.id(), reading.metric);
        const MetricDescriptor d = reading.descriptor();
        QCOMPARE(d, MetricDescriptor::describe(reading.metric, QStringLiteral("Design")));
        QCOMPARE(d.shortLabel, QStringLiteral("Design"));
    }
};

// Supplies main() with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(ReadingsTest)
#include "tst_Readings.moc"
