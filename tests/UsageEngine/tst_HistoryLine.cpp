// The line form of history samples: the writer's exact bytes, and the fast
// reader agreeing with the full JSON decoder on every line.
#include "SameSample.h"
#include "TestEnvironment.h"

#include "UsageEngine/HistoryLine.h"
#include "UsageEngine/HistoryLineReader.h"
#include "UsageEngine/UsageSample.h"

#include "UsageCore/DecodingError.h"
#include "UsageCore/Json.h"
#include "UsageCore/JsonRead.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <limits>

using namespace UsageEngine;
using UsageCore::AccountID;
using UsageCore::MetricID;

using SameSample::identical;

namespace {

// Holds the line writer and the fast line reader to the general JSON code. Written lines are
// compared with a golden file and with Json::compact, then read back. Lines to be read go both
// through HistoryLineReader and through reference(), the full decoder, and the two must agree on
// acceptance and on value. The reader's fallbackCount() tells whether the fast scan handled a line
// or passed it on, and most slots make a new reader so that this count and the remembered texts
// start afresh.
UsageSample sample(double date, const QString &account, const QString &metric, double percent,
                   std::optional<double> resetsAt = std::nullopt)
{
    return UsageSample{date, AccountID(account), MetricID(metric), percent, resetsAt};
}

// What the full decoder makes of a line (none when it refuses it).
std::optional<UsageSample> reference(const QByteArray &line)
{
    // Only DecodingError means a refused line. Another exception passes through and fails the test
    // instead of being taken for a refusal.
    try {
        return UsageSample::fromJson(UsageCore::JsonRead::parseObject(line));
    } catch (const UsageCore::DecodingError &) {
        return std::nullopt;
    }
}

const QString kAccount = QStringLiteral("6f1c2a4e-93b5-4d7e-8a21-0c5f3e9b7d42");

} // namespace

class HistoryLineTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void linesMatchGoldenFile()
    {
        // The samples cover a missing reset time, fractions of a second, a percent in exponent
        // form, a slash, quotes, non-ASCII text, and negative and very large numbers.
        const QList<UsageSample> samples = {
            sample(1741000000, kAccount, QStringLiteral("claude.session"), 12, 1741010000),
            sample(1741000000, kAccount, QStringLiteral("claude.weekly"), 33.5, 1741500000.5),
            sample(1741000000, kAccount, QStringLiteral("claude.weekly.model:opus"), 0),
            sample(1741000900.25, kAccount, QStringLiteral("claude.session"), 12.000001, 1741010000),
            sample(1741001800, QStringLiteral("Work/Personal"), QStringLiteral("codex.limit:gpt-5"), 1e-05),
            sample(1741002700, QStringLiteral("caf\u00e9 \"x\""), QStringLiteral("codex.weekly"), -3, -1),
            sample(1741003600, kAccount, QStringLiteral("claude.session"), 120.5, 1e16),
        };
        const QByteArray bytes = HistoryLine::lines(samples);
        QCOMPARE(bytes, TestEnvironment::readFixture(QStringLiteral("UsageEngine/history/lines.jsonl")));
    }

    void directWriterMatchesGeneralWriter_data()
    {
        QTest::addColumn<double>("date");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("metric");
        QTest::addColumn<double>("percent");
        // The resetsAt column is a plain double, so this flag says whether there is a reset time
        // at all. Zero cannot say it, being a valid time itself.
        QTest::addColumn<bool>("hasReset");
        QTest::addColumn<double>("resetsAt");

        QTest::newRow("integers") << 1741000000.0 << kAccount << "claude.session" << 40.0 << true << 1741018000.0;
        // 33.333333333333336 needs all 17 significant digits. One digit fewer would read back as a
        // different double.
        QTest::newRow("fractions") << 1741000000.5 << kAccount << "claude.weekly" << 33.333333333333336 << true
                                   << 0.1;
        QTest::newRow("no reset") << 0.0 << kAccount << "codex.session" << 0.0 << false << 0.0;
        // A double cannot hold -9007199254740993, so the literal is already rounded to
        // -9007199254740992 before the writer sees it.
        QTest::newRow("tiny and huge") << 1e-7 << "a" << "m" << 1e+300 << true << -9007199254740993.0;
        QTest::newRow("2^53") << 9007199254740992.0 << "a" << "m" << -0.5 << true << 9007199254740991.0;
        QTest::newRow("negative zero") << -0.0 << "a" << "m" << -0.0 << false << 0.0;
        QTest::newRow("slash") << 1.0 << "a/b" << "m" << 1.0 << false << 0.0;
        QTest::newRow("quote and backslash") << 1.0 << "a\"b\\c" << "m" << 1.0 << false << 0.0;
        QTest::newRow("control") << 1.0 << "a\tb\x01" << "m" << 1.0 << false << 0.0;
        // The last character lies outside the 16-bit range: two code units in the QString, four
        // bytes in the UTF-8 line.
        QTest::newRow("non-ASCII") << 1.0 << kAccount << QStringLiteral("claude.limit:\u00fcber \U0001F600") << 1.0
                                   << false << 0.0;
        QTest::newRow("DEL") << 1.0 << "a\x7f" << "m" << 1.0 << false << 0.0;
    }

    void directWriterMatchesGeneralWriter()
    {
        QFETCH(double, date);
        QFETCH(QString, account);
        QFETCH(QString, metric);
        QFETCH(double, percent);
        QFETCH(bool, hasReset);
        QFETCH(double, resetsAt);
        const UsageSample s = sample(date, account, metric, percent,
                                     hasReset ? std::optional<double>(resetsAt) : std::nullopt);
        QByteArray line;
        QVERIFY(HistoryLine::appendTo(line, s));
        // The direct writer ends the line itself, while the general writer gives only the object,
        // so the line feed is added for the comparison.
        QCOMPARE(line, UsageCore::Json::compact(s.toJson()) + '\n');
        // And it reads back as the same sample.
        HistoryLineReader reader;
        // decode() takes a line without its line feed, hence the last byte is cut off.
        const auto back = reader.decode(QByteArrayView(line).chopped(1));
        QVERIFY(back);
        QVERIFY(back->sample == s);
    }

    void nonFiniteSamplesAreLeftOut()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        // Starting with a byte already in the buffer shows that a refused sample leaves earlier
        // content as it was and adds no half-written line.
        QByteArray out = "x";
        QVERIFY(!HistoryLine::appendTo(out, sample(1, kAccount, QStringLiteral("m"), nan)));
        QVERIFY(!HistoryLine::appendTo(out, sample(1, kAccount, QStringLiteral("m"), 1, inf)));
        QVERIFY(!HistoryLine::appendTo(out, sample(-inf, kAccount, QStringLiteral("m"), 1)));
        QCOMPARE(out, QByteArray("x"));
        const QByteArray lines = HistoryLine::lines({sample(1, kAccount, QStringLiteral("m"), nan),
                                                     sample(2, kAccount, QStringLiteral("m"), 5)});
        // The sample with NaN is dropped and the next one still gets written. The members stand in
        // alphabetical order, and resetsAt is left out altogether when there is none.
        QCOMPARE(lines, QByteArray(R"({"account":"6f1c2a4e-93b5-4d7e-8a21-0c5f3e9b7d42","date":2,"metric":"m","usedPercent":5})"
                                   "\n"));
        QCOMPARE(HistoryLine::lines({}), QByteArray());
    }

    void readerAgreesWithFullDecoder_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("valid");
        // The column valid says whether the full decoder accepts the line, fast whether the scan
        // manages without it. A refused line has fast set to false, because the scan does not
        // refuse by itself but hands the line over.
        QTest::addColumn<bool>("fast");

        const auto row = [](const char *name, const char *line, bool valid, bool fast) {
            QTest::newRow(name) << QByteArray(line) << valid << fast;
        };
        row("canonical", R"({"account":"a","date":1741000000,"metric":"claude.session","resetsAt":1741018000,"usedPercent":42.5})", true, true);
        row("no reset", R"({"account":"a","date":1741000000,"metric":"claude.session","usedPercent":0})", true, true);
        row("exponents", R"({"account":"a","date":1e9,"metric":"m","resetsAt":1.5E+9,"usedPercent":-2.5e-3})", true, true);
        row("empty account", R"({"account":"","date":1,"metric":"m","usedPercent":1})", true, true);
        // An explicit null means no reset time, as if the member were absent, but the scan expects
        // a number there and falls back.
        row("null reset", R"({"account":"a","date":1,"metric":"m","resetsAt":null,"usedPercent":1})", true, false);
        // The scan knows just the writer's own form: its member order and no white space. Anything
        // else is slower but gives the same sample.
        row("other order", R"({"usedPercent":1,"metric":"m","date":1,"account":"a"})", true, false);
        row("white space", R"({ "account" : "a", "date" : 1, "metric" : "m", "usedPercent" : 1 })", true, false);
        row("extra member", R"({"account":"a","date":1,"extra":[1,2],"metric":"m","usedPercent":1})", true, false);
        row("escaped slash", R"({"account":"a\/b","date":1,"metric":"m","usedPercent":1})", true, false);
        row("unicode escape", R"({"account":"\u0041","date":1,"metric":"m","usedPercent":1})", true, false);
        row("raw UTF-8", "{\"account\":\"caf\xc3\xa9\",\"date\":1,\"metric\":\"m\",\"usedPercent\":1}", true, false);
        row("invalid UTF-8", "{\"account\":\"caf\xc3\",\"date\":1,\"metric\":\"m\",\"usedPercent\":1}", false, false);
        row("trailing CR", "{\"account\":\"a\",\"date\":1,\"metric\":\"m\",\"usedPercent\":1}\r", true, false);
        // Negative zero goes to the full decoder in both spellings, so its sign comes out as that
        // decoder makes it.
        row("negative zero", R"({"account":"a","date":-0,"metric":"m","usedPercent":-0})", true, false);
        row("negative zero fraction", R"({"account":"a","date":1,"metric":"m","usedPercent":-0.0})", true, false);
        // Neither number fits a double exactly, and the first is too long for a 64-bit integer.
        // The scan still reads both itself and must round as the full decoder does.
        row("big integer", R"({"account":"a","date":123456789012345678901234567890,"metric":"m","usedPercent":9007199254740993})", true, true);
        row("missing percent", R"({"account":"a","date":1,"metric":"m"})", false, false);
        row("date as text", R"({"account":"a","date":"2025-03-01T14:05:00Z","metric":"m","usedPercent":1})", false, false);
        row("percent as bool", R"({"account":"a","date":1,"metric":"m","usedPercent":true})", false, false);
        row("percent as text", R"({"account":"a","date":1,"metric":"m","usedPercent":"1"})", false, false);
        row("reset as text", R"({"account":"a","date":1,"metric":"m","resetsAt":"x","usedPercent":1})", false, false);
        row("account as number", R"({"account":7,"date":1,"metric":"m","usedPercent":1})", false, false);
        row("empty metric", R"({"account":"a","date":1,"metric":"","usedPercent":1})", false, false);
        row("leading zero", R"({"account":"a","date":01,"metric":"m","usedPercent":1})", false, false);
        row("leading plus", R"({"account":"a","date":+1,"metric":"m","usedPercent":1})", false, false);
        // The JSON reader is lenient about these; the fast scanner leaves them to it.
        row("bare point", R"({"account":"a","date":1.,"metric":"m","usedPercent":1})", true, false);
        row("point first", R"({"account":"a","date":.5,"metric":"m","usedPercent":1})", true, false);
        row("nan", R"({"account":"a","date":1,"metric":"m","usedPercent":nan})", false, false);
        row("infinity", R"({"account":"a","date":1,"metric":"m","usedPercent":Infinity})", false, false);
        row("hex", R"({"account":"a","date":0x10,"metric":"m","usedPercent":1})", false, false);
        row("cut off", "{\"account\":\"a\",\"date\":1,\"metric\":\"m\",\"usedPerc", false, false);
        row("trailing garbage", R"({"account":"a","date":1,"metric":"m","usedPercent":1}x)", false, false);
        row("two objects", R"({"account":"a","date":1,"metric":"m","usedPercent":1}{})", false, false);
        row("array", R"([{"account":"a","date":1,"metric":"m","usedPercent":1}])", false, false);
        row("duplicate key", R"({"account":"a","account":"b","date":1,"metric":"m","usedPercent":1})", true, false);
        row("control in string", "{\"account\":\"a\tb\",\"date\":1,\"metric\":\"m\",\"usedPercent\":1}", true, false);
        row("empty", "", false, false);
        row("garbage", "\x00\xff\xfe", false, false);
    }

    void readerAgreesWithFullDecoder()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, valid);
        QFETCH(bool, fast);

        const auto expected = reference(line);
        QCOMPARE(expected.has_value(), valid);
        HistoryLineReader reader;
        const auto got = reader.decode(line);
        QCOMPARE(got.has_value(), valid);
        // The reader is new for each row, so the count is that of this one line.
        QCOMPARE(reader.fallbackCount(), fast ? 0 : 1);
        if (valid)
            QVERIFY(identical(got->sample, *expected));
    }

    void noBytesAreNoSample()
    {
        HistoryLineReader reader;
        // A null view and an empty view that points at real memory must both count as no sample.
        QVERIFY(!reader.decode(QByteArrayView()));
        QVERIFY(!reader.decode(QByteArrayView("", 0)));
        const char *lf = nullptr;
        // With an empty range there is no line feed to report, so lf must stay null.
        QVERIFY(!reader.readAt(nullptr, nullptr, lf));
        QVERIFY(!lf);
    }

    // Random damage to good lines: whatever the fast scanner accepts, the
    // full decoder accepts too, with the same value.
    void damagedLinesAgreeWithFullDecoder()
    {
        const QList<QByteArray> seeds = {
            R"({"account":"6f1c2a4e-93b5-4d7e-8a21-0c5f3e9b7d42","date":1741000000.25,"metric":"claude.weekly.model:opus","resetsAt":1741600000,"usedPercent":66.66666666666667})",
            R"({"account":"b","date":1e+16,"metric":"codex.session","usedPercent":-1e-05})",
            R"({"account":"c","date":1741000000,"metric":"m","resetsAt":1741018000.125,"usedPercent":42.5})",
            R"({"account":"d","date":0.001,"metric":"m","usedPercent":-3.25})",
        };
        // These characters carry meaning in JSON numbers, strings and structure. Drawing from them
        // keeps many damaged lines close to valid, where the two readers are most likely to
        // differ.
        const QByteArray alphabet = "0123456789.-+eE\"{},:[]\\ aun";
        // The fixed seed repeats the same damage on each run, so a failing line can be reproduced.
        QRandomGenerator rng(20250301);
        int compared = 0;
        for (int round = 0; round < 40000; ++round) {
            QByteArray line = seeds[round % seeds.size()];
            const int edits = 1 + int(rng.bounded(3));
            for (int e = 0; e < edits; ++e) {
                // The position may equal the size, which for insert() means appending. Removing or
                // replacing needs an existing byte, so those cases check it and otherwise leave
                // the line alone.
                const int at = int(rng.bounded(line.size() + 1));
                switch (rng.bounded(3)) {
                case 0:
                    if (at < line.size())
                        line.remove(at, 1);
                    break;
                case 1:
                    line.insert(at, alphabet.at(int(rng.bounded(alphabet.size()))));
                    break;
                default:
                    if (at < line.size())
                        line[at] = alphabet.at(int(rng.bounded(alphabet.size())));
                    break;
                }
            }
            // With a new reader no text remembered from an earlier line can influence the result.
            HistoryLineReader reader;
            const auto got = reader.decode(line);
            const auto expected = reference(line);
            QVERIFY2(got.has_value() == expected.has_value(), line.constData());
            if (got) {
                QVERIFY2(identical(got->sample, *expected), line.constData());
                ++compared;
            }
        }
        // Guards against a loop that passes because nearly all lines were refused by both sides
        // and no values were compared.
        QVERIFY(compared > 100);
    }

    // Every byte that needs the full decoder is noticed wherever it stands.
    void unusualBytesInStringsAreNoticed()
    {
        // Control bytes, DEL, bytes of 0x80 and above, and the backslash. DEL is legal in a JSON
        // string, yet it falls back like the rest.
        const QByteArray bad = QByteArray("\x01\x1f\x7f\x80\xc3\xff\\\t", 8);
        // Trying each position in each length up to 40 would expose a scanner that tests several
        // bytes at once and misses some at the edge of a block or in a short remainder.
        for (int length = 1; length <= 40; ++length) {
            for (int at = 0; at < length; ++at) {
                for (const char b : bad) {
                    QByteArray account(length, 'a');
                    account[at] = b;
                    const QByteArray line = "{\"account\":\"" + account + "\",\"date\":1,\"metric\":\"m\",\"usedPercent\":1}";
                    HistoryLineReader reader;
                    const auto got = reader.decode(line);
                    QCOMPARE(reader.fallbackCount(), 1);
                    const auto expected = reference(line);
                    QCOMPARE(got.has_value(), expected.has_value());
                    if (got)
                        QVERIFY(identical(got->sample, *expected));
                }
            }
        }
        HistoryLineReader reader;
        QVERIFY(reader.decode("{\"account\":\" ~}{0123456789abcdefABCDEF!#$%&'()*+,-./:;<=>?@[]^_`|\",\"date\":1,\"metric\":\"m\",\"usedPercent\":1}"));
        // The counterpart: plain printable characters, including braces, colons and commas inside
        // the string, must not cause a fallback.
        QCOMPARE(reader.fallbackCount(), 0);
    }

    void seriesTextsAreShared()
    {
        HistoryLineReader reader;
        const auto a = reader.decode(R"({"account":"a","date":1,"metric":"m","usedPercent":1})");
        const auto b = reader.decode(R"({"account":"a","date":2,"metric":"n","usedPercent":1})");
        // The other member order sends this line to the full decoder, so the equal indexes below
        // show that both ways share one table of texts.
        const auto c = reader.decode(R"({"metric":"m","account":"a","date":3,"usedPercent":1})");
        QVERIFY(a && b && c);
        QCOMPARE(a->accountIndex, b->accountIndex);
        QCOMPARE(a->accountIndex, c->accountIndex);
        QCOMPARE(a->metricIndex, c->metricIndex);
        QVERIFY(a->metricIndex != b->metricIndex);
        // Equal data pointers mean that both samples hold the same text buffer, not two equal
        // copies.
        QCOMPARE(a->sample.account.rawValue.constData(), c->sample.account.rawValue.constData());
    }

    void manyAccountsStayDistinct()
    {
        HistoryLineReader reader;
        QHash<QString, int> indexOf;
        for (int round = 0; round < 3; ++round) {
            // Among these names some begin with others, such as acct-1 and acct-10, so matching a
            // known text by its first bytes alone would mix accounts up.
            for (int i = 0; i < 100; ++i) {
                const QByteArray name = "acct-" + QByteArray::number(i);
                const QByteArray line = "{\"account\":\"" + name + "\",\"date\":1,\"metric\":\"m\",\"usedPercent\":1}";
                const auto r = reader.decode(line);
                QVERIFY(r);
                QCOMPARE(r->sample.account.rawValue, QString::fromLatin1(name));
                const auto it = indexOf.constFind(r->sample.account.rawValue);
                // The first round stores the index each account got. The two later rounds must get
                // the same one again, however many accounts came in between.
                if (it == indexOf.constEnd())
                    indexOf.insert(r->sample.account.rawValue, r->accountIndex);
                else
                    QCOMPARE(r->accountIndex, it.value());
            }
        }
        QCOMPARE(indexOf.size(), 100);
    }
};

QTEST_GUILESS_MAIN(HistoryLineTest)
#include "tst_HistoryLine.moc"
