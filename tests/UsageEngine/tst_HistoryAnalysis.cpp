// History analysis: cutting a series into limit windows, and the CSV and
// JSON exports.
#include "TestEnvironment.h"

#include "UsageEngine/HistoryAnalysis.h"
#include "UsageEngine/UsageSample.h"

#include "UsageCore/EncodingError.h"
#include "UsageCore/JsonRead.h"

#include <QTest>

#include <algorithm>
#include <limits>

using namespace UsageEngine;
using namespace UsageCore;

namespace {

// Checks how usage samples are cut into limit windows and how the same samples come out as CSV and
// JSON. The window slots build short series with at(), and the summaries that windows() returns
// are compared whole or by their number. The export slots decode a fixture with fixtureSamples(),
// name each series through the fixtureNames callback and compare with golden files byte for byte.
// The slots share constants but no changing state, so they can run alone or in any order.
const AccountID kWork(QStringLiteral("6f1c2a4e-93b5-4d7e-8a21-0c5f3e9b7d42"));
const AccountID kHome(QStringLiteral("0b7e4c1d-2f6a-4e83-9d15-7a3c8e2f1b60"));
const MetricID kSession(QStringLiteral("claude.session"));
constexpr Timestamp t0 = 1741000000;

// Puts every sample in the one series kWork/kSession, so that only date, percent and reset time
// can decide where a window ends.
UsageSample at(Timestamp date, double percent, std::optional<Timestamp> resetsAt = std::nullopt)
{
    return UsageSample{date, kWork, kSession, percent, resetsAt};
}

QList<UsageSample> fixtureSamples()
{
    QList<UsageSample> samples;
    const QByteArray bytes = TestEnvironment::readFixture(QStringLiteral("UsageEngine/history/export-input.jsonl"));
    for (const QByteArray &line : bytes.split('\n')) {
        // A final line feed makes split() return an empty last piece, which is no JSON object and
        // would make the decoder throw.
        if (!line.isEmpty())
            samples.append(UsageSample::fromJson(JsonRead::parseObject(line)));
    }
    return samples;
}

// The names hold a comma or double quotes, so the golden CSV also covers quoting. An account other
// than kWork gets the second name, and a metric not listed here is called Session.
HistoryAnalysis::SeriesNames fixtureNames(const MetricRef &ref)
{
    const QString account = ref.account == kWork ? QStringLiteral("Work, Personal") : QStringLiteral("Home \"Max\"");
    QString metric = QStringLiteral("Session");
    if (ref.metric.rawValue == QLatin1String("claude.weekly"))
        metric = QStringLiteral("Weekly");
    else if (ref.metric.rawValue == QLatin1String("codex.limit:gpt-5"))
        metric = QStringLiteral("GPT-5, fast");
    return {account, metric};
}

} // namespace

class HistoryAnalysisTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void emptyAndSingle()
    {
        QVERIFY(HistoryAnalysis::windows({}).isEmpty());
        const auto one = HistoryAnalysis::windows({at(t0, 12, t0 + 100)});
        // A summary lists the first sample's date, the last sample's date, the reset time and the
        // highest percent. With one sample both dates are the same.
        QCOMPARE(one, (QList<UsageWindowSummary>{{t0, t0, t0 + 100, 12}}));
    }

    void fallOfFiftyPointsOpensAWindow()
    {
        const Timestamp reset = t0 + 18000;
        const auto w = HistoryAnalysis::windows(
            {at(t0, 10, reset), at(t0 + 60, 40, reset), at(t0 + 120, 70, reset), at(t0 + 180, 20, reset)});
        // The drop from 70 to 20 is 50 points under an unchanged reset time, so the percent alone
        // closes the first window at t0 + 120.
        QCOMPARE(w, (QList<UsageWindowSummary>{{t0, t0 + 120, reset, 70}, {t0 + 180, t0 + 180, reset, 20}}));
    }

    void fallOfTenPointsDoesNot()
    {
        const Timestamp reset = t0 + 18000;
        const auto w = HistoryAnalysis::windows({at(t0, 10, reset), at(t0 + 60, 40, reset), at(t0 + 120, 30, reset)});
        // The window keeps its peak of 40, not the last reading of 30.
        QCOMPARE(w, (QList<UsageWindowSummary>{{t0, t0 + 120, reset, 40}}));
    }

    void resetTimes()
    {
        const Timestamp reset = t0 + 3600;
        // Wandering by 30 seconds: one window.
        QCOMPARE(HistoryAnalysis::windows({at(t0, 10, reset), at(t0 + 60, 12, reset + 30), at(t0 + 120, 14, reset)})
                     .size(),
                 1);
        // The reset moves by far more than wandering does here, so the cases below turn on two
        // things: whether the percent fell, and whether the new reading is dated at or after the
        // old reset.
        const Timestamp week = 7 * 86400;
        // A week later, percent fell: new window even before the old reset.
        QCOMPARE(HistoryAnalysis::windows({at(t0, 50, reset), at(t0 + 60, 5, reset + week)}).size(), 2);
        // A week later, percent rose, reading before the old reset: same window.
        QCOMPARE(HistoryAnalysis::windows({at(t0, 50, reset), at(t0 + 60, 55, reset + week)}).size(), 1);
        // ... at or after the old reset: new window.
        QCOMPARE(HistoryAnalysis::windows({at(t0, 50, reset), at(reset, 55, reset + week)}).size(), 2);
    }

    void orderDoesNotMatter()
    {
        const Timestamp reset = t0 + 18000;
        QList<UsageSample> samples = {at(t0, 10, reset), at(t0 + 60, 40, reset), at(t0 + 120, 70, reset),
                                      at(t0 + 180, 20, reset)};
        const auto forward = HistoryAnalysis::windows(samples);
        // Read newest first, this series would rise from 20 to 70 and never fall by 50, so equal
        // results show that the dates decide and not the list order.
        std::reverse(samples.begin(), samples.end());
        QCOMPARE(HistoryAnalysis::windows(samples), forward);
    }

    void windowKeepsLastKnownResetTime()
    {
        const auto w = HistoryAnalysis::windows({at(t0, 10, t0 + 100), at(t0 + 60, 20, t0 + 110),
                                                 at(t0 + 120, 30)});
        // The last sample has no reset time and must not erase the known one. Of t0 + 100 and t0 +
        // 110 the later sample's value stays.
        QCOMPARE(w, (QList<UsageWindowSummary>{{t0, t0 + 120, t0 + 110, 30}}));
    }

    void comparesWithTheSampleJustBefore()
    {
        // 80 → 60 → 40: each step falls 20 (no reset), though 80 → 40 is 40.
        QCOMPARE(HistoryAnalysis::windows({at(t0, 80), at(t0 + 1, 60), at(t0 + 2, 40)}).size(), 1);
    }

    void csvMatchesGoldenFile()
    {
        const QString text = HistoryAnalysis::csv(fixtureSamples(), fixtureNames);
        // Comparing UTF-8 bytes also fixes the line ends and the end of the text.
        QCOMPARE(text.toUtf8(), TestEnvironment::readFixture(QStringLiteral("UsageEngine/history/export.csv")));
    }

    void jsonMatchesGoldenFile()
    {
        const QByteArray bytes = HistoryAnalysis::json(fixtureSamples(), fixtureNames);
        QCOMPARE(bytes, TestEnvironment::readFixture(QStringLiteral("UsageEngine/history/export.json")));
    }

    void emptyExports()
    {
        QCOMPARE(HistoryAnalysis::csv({}, fixtureNames), QStringLiteral("date,account,metric,metric_id,used_percent,resets_at\n"));
        // No samples still give a CSV header with its line feed, while the JSON is a bare empty
        // array.
        QCOMPARE(HistoryAnalysis::json({}, fixtureNames), QByteArray("[]"));
    }

    void namerIsCalledOncePerSampleInOrder()
    {
        const QList<UsageSample> samples = fixtureSamples();
        QList<MetricRef> calls;
        // Records each call, so a namer result remembered per series would show up as too few
        // calls when a series repeats.
        const auto names = [&](const MetricRef &ref) {
            calls.append(ref);
            return HistoryAnalysis::SeriesNames{ref.account.rawValue, ref.metric.rawValue};
        };
        HistoryAnalysis::csv(samples, names);
        QCOMPARE(calls.size(), samples.size());
        for (qsizetype i = 0; i < samples.size(); ++i)
            QCOMPARE(calls[i], (MetricRef{samples[i].account, samples[i].metric}));
        // Without this the calls made by csv() would be counted again for json().
        calls.clear();
        HistoryAnalysis::json(samples, names);
        QCOMPARE(calls.size(), samples.size());
    }

    void field_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "Work" << "Work";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("comma") << "Work, Personal" << "\"Work, Personal\"";
        // Each inner quote is doubled and the whole field is then wrapped in quotes. A comma or a
        // line feed also causes wrapping, but a lone carriage return, a semicolon or a tab does
        // not.
        QTest::newRow("quote") << "The \"big\" one" << "\"The \"\"big\"\" one\"";
        QTest::newRow("line feed") << "two\nlines" << "\"two\nlines\"";
        QTest::newRow("line feed at end") << "end\n" << "\"end\n\"";
        QTest::newRow("carriage return only") << "a\rb" << "a\rb";
        QTest::newRow("semicolon and tab") << "a;b\tc" << "a;b\tc";
        QTest::newRow("non-ASCII") << QStringLiteral("Caf\u00e9 \u2013 \u00b7") << QStringLiteral("Caf\u00e9 \u2013 \u00b7");
    }

    void field()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(HistoryAnalysis::field(text), expected);
    }

    void percentText_data()
    {
        QTest::addColumn<double>("percent");
        QTest::addColumn<QString>("expected");
        QTest::newRow("100") << 100.0 << "100";
        QTest::newRow("42.5") << 42.5 << "42.5";
        // Percents keep six significant digits, so 33.333333 becomes 33.3333 and 1234567 turns
        // into 1.23457e+06.
        QTest::newRow("33.333333") << 33.333333 << "33.3333";
        QTest::newRow("66.66666") << 66.66666 << "66.6667";
        QTest::newRow("0") << 0.0 << "0";
        QTest::newRow("tiny") << 0.00001 << "1e-05";
        QTest::newRow("negative") << -5.0 << "-5";
        QTest::newRow("large") << 1234567.0 << "1.23457e+06";
    }

    void percentText()
    {
        QFETCH(double, percent);
        QFETCH(QString, expected);
        const QString text = HistoryAnalysis::csv({at(t0, percent)}, fixtureNames);
        const QString row = text.split(QLatin1Char('\n')).at(1);
        // Counts fields from the right because the account name "Work, Personal" holds a comma of
        // its own. The last field is the empty reset time, so the one before it is the percent.
        QCOMPARE(row.section(QLatin1Char(','), -2, -2), expected);
        QVERIFY(row.endsWith(QLatin1Char(','))); // no reset time
    }

    void percentIgnoresTheLocale()
    {
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        setlocale(LC_NUMERIC, "de_DE.UTF-8");
        const QString text = HistoryAnalysis::csv({at(t0, 42.5)}, fixtureNames);
        // Both locales are put back before the check, because a failing QVERIFY leaves the
        // function at once and later slots would run with the German settings.
        setlocale(LC_NUMERIC, "C");
        QLocale::setDefault(saved);
        QVERIFY(text.contains(QLatin1String(",42.5,")));
    }

    void jsonRefusesNonFinitePercents()
    {
        // JSON has no way to write NaN, so the export throws instead of giving a partial result.
        QVERIFY_THROWS_EXCEPTION(EncodingError,
                                 HistoryAnalysis::json({at(t0, std::numeric_limits<double>::quiet_NaN())}, fixtureNames));
        // The CSV export cannot fail.
        QVERIFY(!HistoryAnalysis::csv({at(t0, std::numeric_limits<double>::infinity())}, fixtureNames).isEmpty());
    }
};

QTEST_GUILESS_MAIN(HistoryAnalysisTest)
#include "tst_HistoryAnalysis.moc"
