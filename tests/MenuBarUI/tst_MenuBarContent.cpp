// Menu-bar content: segments, values, levels, markers, labels and spoken
// texts; the colour rules and the custom hex colour reader.
#include "MenuBarUI/HexColor.h"
#include "MenuBarUI/MenuBarContentBuilder.h"
#include "MenuBarUI/Palette.h"
#include "Platform/Gui/SystemColor.h"
#include "UsageCore/Decimal.h"
#include "UsageCore/MoneyAmount.h"
#include "UsageCore/UsageWindow.h"

#include <QTest>

using namespace MenuBarUI;
using Platform::Appearance;
using Platform::SystemColor;
using UsageCore::AccountID;
using UsageCore::Decimal;
using UsageCore::MetricID;
using UsageCore::MetricReading;
using UsageCore::MetricRef;
using UsageCore::MoneyAmount;
using UsageCore::Pace;
using UsageCore::UsageLevel;
using UsageCore::UsageWindow;

namespace {

// A fixed time in seconds keeps the reset texts and elapsed fractions the same on each run.
constexpr UsageCore::Timestamp now = 1'741'000'000;
const AccountID acc1(QStringLiteral("acc1"));
const AccountID acc2(QStringLiteral("acc2"));

// Builds a window reading whose times are relative to now: resetIn is the number of seconds until
// the reset, negative when it has passed, and duration is the window's length. Leaving either out
// leaves that field unset, which is how the rows without a marker or pace are made.
MetricReading windowReading(const MetricID &metric, double used, std::optional<double> resetIn = std::nullopt,
                            std::optional<double> duration = std::nullopt, bool stale = false)
{
    UsageWindow window;
    window.usedPercent = used;
    if (resetIn)
        window.resetsAt = now + *resetIn;
    window.duration = duration;
    return {metric, window, std::nullopt, UsageCore::SourceID(QStringLiteral("test")), now - 60, stale};
}

// A null pointer stands for an amount that is not known, which the tests keep apart from an amount
// of zero.
std::optional<Decimal> dec(const char *text)
{
    if (!text)
        return std::nullopt;
    return Decimal::fromString(QString::fromLatin1(text));
}

// Amounts come in as text so that a value such as 12.5 reaches Decimal without passing through a
// double. The metric is fixed to the extra usage one, which is why each money row is spoken as
// "Claude extra usage".
MetricReading moneyReading(const char *used, const char *limit, const char *remaining, const QString &currency,
                           std::optional<bool> enabled = std::nullopt, bool stale = false)
{
    MoneyAmount money;
    money.used = dec(used);
    money.limit = dec(limit);
    money.remaining = dec(remaining);
    money.currency = currency;
    money.isEnabled = enabled;
    return {MetricID::claudeExtra(), money, std::nullopt, UsageCore::SourceID(QStringLiteral("test")), now, stale};
}

// The readings of the segment table, by name. A 5-hour window one hour in
// (elapsed fraction 0.2) resets in 4 hours.
std::optional<MetricReading> namedReading(const QString &name)
{
    const MetricID session = MetricID::claudeSession();
    if (name == u"none")
        return std::nullopt;
    if (name == u"42% one hour in")
        return windowReading(session, 42, 14'400, 18'000);
    if (name == u"80% one hour in")
        return windowReading(session, 80, 14'400, 18'000);
    if (name == u"130% one hour in")
        return windowReading(session, 130, 14'400, 18'000);
    if (name == u"-5%")
        return windowReading(session, -5, 14'400, 18'000);
    if (name == u"99.6%")
        return windowReading(session, 99.6, 14'400, 18'000);
    if (name == u"20% one hour in")
        return windowReading(session, 20, 14'400, 18'000);
    // The reset lies 30 seconds in the past, so the elapsed time, 18,030 of 18,000 seconds, is
    // slightly more than the whole window.
    if (name == u"50% reset passed")
        return windowReading(session, 50, -30, 18'000);
    if (name == u"60% no reset")
        return windowReading(session, 60);
    // 90,000 seconds are 25 hours, which gives the text "1d 1h". No duration is passed, so the
    // elapsed share cannot be worked out.
    if (name == u"60% reset but no length")
        return windowReading(session, 60, 90'000);
    if (name == u"75% stale")
        return windowReading(session, 75, 14'400, 18'000, true);
    if (name == u"money used and limit")
        return moneyReading("12.5", "50", nullptr, QStringLiteral("USD"));
    if (name == u"money used over limit")
        return moneyReading("60", "50", nullptr, QStringLiteral("USD"));
    if (name == u"money remaining only")
        return moneyReading(nullptr, nullptr, "7.25", QStringLiteral("USD"));
    if (name == u"money all three")
        return moneyReading("10", "50", "35", QStringLiteral("USD"));
    if (name == u"money off")
        return moneyReading(nullptr, nullptr, nullptr, QStringLiteral("USD"), false);
    if (name == u"money nothing")
        return moneyReading(nullptr, nullptr, nullptr, QStringLiteral("USD"));
    if (name == u"money nothing but enabled")
        return moneyReading(nullptr, nullptr, nullptr, QStringLiteral("USD"), true);
    if (name == u"money off with amount")
        return moneyReading("3", nullptr, nullptr, QStringLiteral("USD"), false);
    if (name == u"credits")
        return moneyReading("1234.6", nullptr, nullptr, QStringLiteral("credits"), std::nullopt, true);
    // A mistyped name ends the program here. Returning no reading instead would let the row run as
    // a "no data" case.
    qFatal("unknown reading %s", qPrintable(name));
    return std::nullopt;
}

constexpr double noValue = -1;
// A visible marker for "no text", so that an absent label or reset text cannot be mistaken for one
// that is present but empty.
const QString noText = QStringLiteral("<none>");

double orNone(std::optional<double> value)
{
    return value.value_or(noValue);
}

// Flattens an optional level to the int its test column holds. The levels count up from 0, as the
// palette rows below rely on, so -1 cannot clash with one.
int levelOrNone(std::optional<UsageLevel> level)
{
    return level ? int(level->value()) : -1;
}

int paceOrNone(std::optional<Pace::Status> pace)
{
    return pace ? int(*pace) : -1;
}

// Makes an item with a fresh id and no extras, so that a test names just the refs, label and style
// it is about. The braces fill the members in their declared order, so a new or moved member of
// MenuBarItem has to be matched here.
MenuBarItem itemWith(QList<MetricRef> refs, LabelMode label = LabelMode::automatic(),
                     MenuBarStyle style = MenuBarStyle::percent)
{
    return {MenuBarItem::newId(), std::move(refs), style, label, false, {}};
}

// A lookup that finds nothing for any ref. Tests of labels, glyphs and prefixes use it because
// these must come out right before any data has arrived.
MenuBarRenderer::ReadingLookup noReadings()
{
    return [](const MetricRef &) { return std::optional<MetricReading>(); };
}

} // namespace

// Drives MenuBarRenderer from a single segment up to whole items, then the hex reader, the palette
// and the system colours. Tables carry enums as ints and colours as text, and the private helpers
// at the end translate between these and the real types.
class MenuBarContentTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The first four columns are inputs: the name of a reading and three display settings. The
    // others are the expected fields of the segment, in the order in which segment() fetches or
    // compares them. Streamed values are matched to columns by position, so a new column needs a
    // value at the same place in each row.
    void segment_data()
    {
        QTest::addColumn<QString>("reading");
        QTest::addColumn<bool>("remaining");
        QTest::addColumn<bool>("showsReset");
        QTest::addColumn<bool>("showsTimeMarker");
        QTest::addColumn<QString>("value");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<int>("level");
        QTest::addColumn<double>("marker");
        QTest::addColumn<int>("pace");
        QTest::addColumn<QString>("reset");
        QTest::addColumn<QString>("spoken");
        QTest::addColumn<bool>("stale");
        QTest::addColumn<bool>("missing");

        // QTest needs the streamed type to match the column type exactly, so the enum values are
        // turned into ints once here.
        const int low = UsageLevel::low, moderate = UsageLevel::moderate, high = UsageLevel::high,
                  critical = UsageLevel::critical;
        const int under = int(Pace::Status::under), onTrack = int(Pace::Status::onTrack),
                  over = int(Pace::Status::over);

        // Without a reading the value is an en dash and the segment counts as missing. Reset and
        // marker are switched on in this row to show that neither appears without data.
        QTest::newRow("no data") << "none" << false << true << true << "\u2013" << noValue << -1 << noValue << -1
                                 << noText << "Claude 5-hour: no data yet" << false << true;
        QTest::newRow("no data, remaining") << "none" << true << true << true << "\u2013" << noValue << -1 << noValue
                                            << -1 << noText << "Claude 5-hour: no data yet" << false << true;
        // 42% used after a fifth of the window is ahead of an even pace, hence "over". The reset
        // text is switched off for the bar, yet the spoken text still mentions it.
        QTest::newRow("percent used") << "42% one hour in" << false << false << true << "42%" << 0.42 << low << 0.2
                                      << over << noText << "Claude 5-hour: 42% used, resets in 4h" << false << false;
        QTest::newRow("percent used with reset") << "42% one hour in" << false << true << true << "42%" << 0.42 << low
                                                 << 0.2 << over << "4h" << "Claude 5-hour: 42% used, resets in 4h"
                                                 << false << false;
        // Remaining mode mirrors what is drawn: 100 - 42 = 58% and a marker at 1 - 0.2 = 0.8. Pace
        // is unchanged, since it compares use with elapsed time whichever way the value is shown.
        QTest::newRow("percent remaining") << "42% one hour in" << true << false << true << "58%" << 0.58 << low
                                           << 0.8 << over << noText << "Claude 5-hour: 58% left, resets in 4h"
                                           << false << false;
        // The level follows the used share in both modes: 20% left is still "high" because 80% is
        // used.
        QTest::newRow("80% remaining") << "80% one hour in" << true << false << true << "20%" << 0.2 << high << 0.8
                                       << over << noText << "Claude 5-hour: 20% left, resets in 4h" << false << false;
        // The text may pass 100% but the fraction stops at 1, so that a bar or ring cannot be
        // drawn beyond its end.
        QTest::newRow("over 100% used") << "130% one hour in" << false << false << true << "130%" << 1.0 << critical
                                        << 0.2 << over << noText << "Claude 5-hour: 130% used, resets in 4h" << false
                                        << false;
        // 100 - 130 would be -30, so both the text and the fraction are held at 0.
        QTest::newRow("over 100% remaining") << "130% one hour in" << true << false << true << "0%" << 0.0 << critical
                                             << 0.8 << over << noText << "Claude 5-hour: 0% left, resets in 4h"
                                             << false << false;
        // A negative reading is shown as 0% used, and as 100% left in the next row, never as less
        // than nothing or more than everything.
        QTest::newRow("negative used") << "-5%" << false << false << true << "0%" << 0.0 << low << 0.2 << under
                                       << noText << "Claude 5-hour: 0% used, resets in 4h" << false << false;
        QTest::newRow("negative remaining") << "-5%" << true << false << true << "100%" << 1.0 << low << 0.8 << under
                                            << noText << "Claude 5-hour: 100% left, resets in 4h" << false << false;
        // Ordinary rounding would turn 99.6 into 100% and claim the limit was reached. The text
        // stays at 99% while the fraction keeps the exact 0.996.
        QTest::newRow("almost full shows 99%") << "99.6%" << false << false << true << "99%" << 0.996 << critical
                                               << 0.2 << over << noText << "Claude 5-hour: 99% used, resets in 4h"
                                               << false << false;
        // 20% used with 0.2 of the window gone is exactly even, the case between "under" and
        // "over".
        QTest::newRow("on track") << "20% one hour in" << false << false << true << "20%" << 0.2 << low << 0.2
                                  << onTrack << noText << "Claude 5-hour: 20% used, resets in 4h" << false << false;
        // Hiding the time marker removes its position only. Pace must survive, as it is a separate
        // field of the segment.
        QTest::newRow("marker off, pace kept") << "20% one hour in" << false << false << false << "20%" << 0.2 << low
                                               << noValue << onTrack << noText
                                               << "Claude 5-hour: 20% used, resets in 4h" << false << false;
        // Elapsed time is capped at the full window, so the marker is 1.0 and not 1.0017. With 50%
        // used at the very end the pace is "under", and the remaining time reads "now" instead of
        // a negative duration.
        QTest::newRow("reset passed") << "50% reset passed" << false << true << true << "50%" << 0.5 << moderate
                                      << 1.0 << under << "now" << "Claude 5-hour: 50% used, resets in now" << false
                                      << false;
        // Without a reset time the elapsed share is unknown, so marker, pace and reset text are
        // all absent and the spoken text ends after the percentage.
        QTest::newRow("no reset time") << "60% no reset" << false << true << true << "60%" << 0.6 << moderate
                                       << noValue << -1 << noText << "Claude 5-hour: 60% used" << false << false;
        // The reset time alone is enough for the reset text, but marker and pace also need the
        // window's length.
        QTest::newRow("no window length") << "60% reset but no length" << false << true << true << "60%" << 0.6
                                          << moderate << noValue << -1 << "1d 1h"
                                          << "Claude 5-hour: 60% used, resets in 1d 1h" << false << false;
        // Staleness sets its own flag and leaves the value, level, pace and spoken text as they
        // would be for a fresh reading.
        QTest::newRow("stale window") << "75% stale" << false << false << true << "75%" << 0.75 << high << 0.2 << over
                                      << noText << "Claude 5-hour: 75% used, resets in 4h" << true << false;

        // Money readings (the extra-usage metric).
        QTest::newRow("money used") << "money used and limit" << false << true << true << "$12.50" << 0.25 << low
                                    << noValue << -1 << noText << "Claude extra usage: $12.50" << false << false;
        // No remaining amount is given, so it is derived: 50 - 12.50 = 37.50, and 37.50 / 50 =
        // 0.75. The level still reflects the 25% that is used.
        QTest::newRow("money remaining from limit") << "money used and limit" << true << true << true << "$37.50"
                                                    << 0.75 << low << noValue << -1 << noText
                                                    << "Claude extra usage: $37.50" << false << false;
        // 60 / 50 = 1.2 is cut to 1.0 for drawing, while the text shows the full amount spent.
        QTest::newRow("money over limit") << "money used over limit" << false << false << true << "$60.00" << 1.0
                                          << critical << noValue << -1 << noText << "Claude extra usage: $60.00"
                                          << false << false;
        // Money left may go negative, 50 - 60 = -10, unlike a window's percentage, which stops at
        // 0%. Only the fraction is held at 0.
        QTest::newRow("money over limit remaining") << "money used over limit" << true << false << true << "-$10.00"
                                                    << 0.0 << critical << noValue << -1 << noText
                                                    << "Claude extra usage: -$10.00" << false << false;
        // Used mode falls back to the remaining amount when it is the only one known. With no
        // limit there is nothing to divide by, so fraction and level are absent.
        QTest::newRow("money remaining only, used mode") << "money remaining only" << false << false << true
                                                         << "$7.25" << noValue << -1 << noValue << -1 << noText
                                                         << "Claude extra usage: $7.25" << false << false;
        // A remaining amount that is given beats the derived one: the text is 35, not 50 - 10 =
        // 40. The fraction still comes from used and limit, 1 - 10 / 50 = 0.8, not from 35 / 50 =
        // 0.7.
        QTest::newRow("money remaining given") << "money all three" << true << false << true << "$35.00" << 0.8 << low
                                               << noValue << -1 << noText << "Claude extra usage: $35.00" << false
                                               << false;
        // Being turned off is an answer in itself, so the segment reads "Off" and is not marked as
        // missing.
        QTest::newRow("money off") << "money off" << false << false << true << "Off" << noValue << -1 << noValue << -1
                                   << noText << "Claude extra usage: turned off" << false << false;
        QTest::newRow("money off, remaining") << "money off" << true << false << true << "Off" << noValue << -1
                                              << noValue << -1 << noText << "Claude extra usage: turned off" << false
                                              << false;
        // A reading exists but holds no amount and no on or off state. It counts as missing, yet
        // it is spoken with the dash and not with "no data yet", which is kept for a missing
        // reading.
        QTest::newRow("money nothing known") << "money nothing" << false << false << true << "\u2013" << noValue << -1
                                             << noValue << -1 << noText << "Claude extra usage: \u2013" << false
                                             << true;
        // Knowing that extra usage is enabled gives no amount to show, so the result is the same
        // as with nothing known.
        QTest::newRow("money enabled, nothing known") << "money nothing but enabled" << true << false << true
                                                      << "\u2013" << noValue << -1 << noValue << -1 << noText
                                                      << "Claude extra usage: \u2013" << false << true;
        // A known amount takes precedence over the off state, so money already spent stays
        // visible.
        QTest::newRow("money off with an amount") << "money off with amount" << false << false << true << "$3.00"
                                                  << noValue << -1 << noValue << -1 << noText
                                                  << "Claude extra usage: $3.00" << false << false;
        // Credits are rounded to whole numbers, grouped by thousands and given a suffix: 1234.6
        // becomes 1,235cr. The stale flag passes through for money readings too.
        QTest::newRow("credits, stale") << "credits" << false << true << true << "1,235cr" << noValue << -1 << noValue
                                        << -1 << noText << "Claude extra usage: 1,235cr" << true << false;
    }

    void segment()
    {
        QFETCH(QString, reading);
        QFETCH(bool, remaining);
        QFETCH(bool, showsReset);
        QFETCH(bool, showsTimeMarker);
        MenuBarAppearance appearance;
        appearance.displayValue =
            remaining ? MenuBarAppearance::DisplayValue::remaining : MenuBarAppearance::DisplayValue::used;
        appearance.showsTimeMarker = showsTimeMarker;
        // The ref takes its metric from the reading, so that money rows are named after extra
        // usage. Rows without a reading have no metric to copy and use the session.
        const std::optional<MetricReading> r = namedReading(reading);
        const MetricRef ref{acc1, r ? r->metric : MetricID::claudeSession()};

        const MenuBarSegment s = MenuBarRenderer::makeSegment(ref, r, true, showsReset, appearance, now);
        QTEST(s.valueText, "value");
        QFETCH(double, fraction);
        // qFuzzyCompare works relative to the size of its arguments and is of no use around zero.
        // Adding 2 moves the possible values, -1 for none up to 1, into the range 1 to 3.
        QVERIFY2(qFuzzyCompare(orNone(s.fraction) + 2, fraction + 2), qPrintable(QString::number(orNone(s.fraction))));
        QTEST(levelOrNone(s.level), "level");
        QFETCH(double, marker);
        QVERIFY2(qFuzzyCompare(orNone(s.timeMarker) + 2, marker + 2), qPrintable(QString::number(orNone(s.timeMarker))));
        QTEST(paceOrNone(s.pace), "pace");
        QTEST(s.resetText.value_or(noText), "reset");
        QTEST(s.accessibilityText, "spoken");
        QTEST(s.isStale, "stale");
        QTEST(s.isMissing, "missing");
        // makeSegment leaves these to content().
        QCOMPARE(s.provider, std::nullopt);
        QCOMPARE(s.account, std::nullopt);
        QVERIFY(!s.showsProviderIcon);
    }

    void labelModes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("labels"); // segment labels joined by "|", "-" for none
        QTest::addColumn<QString>("glyphs"); // 1 where a glyph is drawn

        const int automatic = int(LabelMode::Kind::automatic), none = int(LabelMode::Kind::none),
                  custom = int(LabelMode::Kind::custom);
        const int percent = int(MenuBarStyle::percent), compact = int(MenuBarStyle::compact),
                  bar = int(MenuBarStyle::bar);
        // The items are Claude, Claude, Codex. A glyph appears where the provider differs from the
        // segment before, which gives "101".
        QTest::newRow("auto, percent") << automatic << "" << percent << noText << "5h|Wk|5h" << "101";
        QTest::newRow("auto, bar") << automatic << "" << bar << noText << "5h|Wk|5h" << "101";
        // Compact style drops the segment labels but keeps the glyphs, so the provider can still
        // be told.
        QTest::newRow("auto, compact") << automatic << "" << compact << noText << "-|-|-" << "101";
        QTest::newRow("none") << none << "" << percent << noText << "-|-|-" << "000";
        // A custom label becomes one prefix for the whole item, trimmed at both ends, and replaces
        // the segment labels and glyphs.
        QTest::newRow("custom") << custom << " \tWork  " << percent << "Work" << "-|-|-" << "000";
        // Text made only of spaces, tabs and no-break spaces trims to nothing, which must give no
        // prefix at all and not an empty one.
        QTest::newRow("custom blank") << custom << " \t \u00a0" << percent << noText << "-|-|-" << "000";
        QTest::newRow("custom empty") << custom << "" << percent << noText << "-|-|-" << "000";
        // Trimming covers spaces on a line but not line breaks: the leading space goes and the
        // final "\n" stays.
        QTest::newRow("custom keeps line breaks") << custom << " A\n" << percent << "A\n" << "-|-|-" << "000";
    }

    void labelModes()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(int, style);
        // The text is passed on only for the custom kind, so the other rows build the label mode
        // without any text.
        const LabelMode label{LabelMode::Kind(kind), kind == int(LabelMode::Kind::custom) ? text : QString()};
        const MenuBarItem item = itemWith({{acc1, MetricID::claudeSession()},
                                           {acc1, MetricID::claudeWeekly()},
                                           {acc2, MetricID::codexSession()}},
                                          label, MenuBarStyle(style));
        const MenuBarContent c = MenuBarRenderer::content(item, {}, now, noReadings());
        QTEST(c.prefix.value_or(noText), "prefix");
        QStringList labels;
        QString glyphs;
        for (const MenuBarSegment &s : c.segments) {
            labels.append(s.label.value_or(QStringLiteral("-")));
            glyphs += s.showsProviderIcon ? u'1' : u'0';
        }
        QTEST(labels.join(u'|'), "labels");
        QTEST(glyphs, "glyphs");
    }

    // A glyph marks the start of each run of one provider. The refs go Claude, Claude, Codex,
    // Claude, a metric without provider, Claude, so the glyphs are 1, 0, 1, 1, 0, 1. The last one
    // is drawn again because the metric without a provider breaks the run.
    void providerGlyphsMarkRuns()
    {
        const MenuBarItem item = itemWith({{acc1, MetricID::claudeSession()},
                                           {acc1, MetricID::claudeWeekly()},
                                           {acc2, MetricID::codexWeekly()},
                                           {acc1, MetricID::claudeExtra()},
                                           {acc1, MetricID(QStringLiteral("acme.quota:daily"))},
                                           {acc1, MetricID::claudeOpusWeekly()}});
        MenuBarContent c = MenuBarRenderer::content(item, {}, now, noReadings());
        QString glyphs;
        QStringList labels;
        for (const MenuBarSegment &s : c.segments) {
            glyphs += s.showsProviderIcon ? u'1' : u'0';
            labels.append(*s.label);
            QCOMPARE(s.account, std::optional<AccountID>(s.account));
        }
        QCOMPARE(glyphs, QStringLiteral("101101"));
        // Icon labels with glyphs on (also without a glyph of its own); a
        // metric without a provider keeps its short label.
        QCOMPARE(labels, (QStringList{"5h", "Wk", "Wk", "Extra", "Daily", "Opus"}));
        QCOMPARE(c.segments[4].provider, std::nullopt);
        QCOMPARE(c.segments[2].provider, std::optional<UsageCore::ProviderID>(UsageCore::ProviderID::codex));
        QCOMPARE(c.segments[2].account, std::optional<AccountID>(acc2));

        MenuBarAppearance noIcons;
        // With glyphs off the label itself has to name the provider, so the Codex weekly label
        // grows from "Wk" to "Cx Wk". The Claude labels stay as they were.
        noIcons.showsProviderIcons = false;
        c = MenuBarRenderer::content(item, noIcons, now, noReadings());
        labels.clear();
        for (const MenuBarSegment &s : c.segments) {
            QVERIFY(!s.showsProviderIcon);
            labels.append(*s.label);
        }
        QCOMPARE(labels, (QStringList{"5h", "Wk", "Cx Wk", "Extra", "Daily", "Opus"}));
    }

    void slotLabels_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QString>("label");
        const int automatic = int(LabelMode::Kind::automatic), none = int(LabelMode::Kind::none),
                  custom = int(LabelMode::Kind::custom);
        QTest::newRow("replaces automatic label") << automatic << " Mine\t" << "Mine";
        // A blank slot label is a choice to show no label. It must not fall back to the automatic
        // one.
        QTest::newRow("blank removes the label") << automatic << "  " << noText;
        QTest::newRow("empty removes the label") << automatic << "" << noText;
        // Slot labels refine the automatic labels only. With labels off, or under one custom label
        // for the whole item, they have no effect.
        QTest::newRow("ignored without labels") << none << "Mine" << noText;
        QTest::newRow("ignored under a custom label") << custom << "Mine" << noText;
    }

    void slotLabels()
    {
        QFETCH(int, kind);
        QFETCH(QString, slot);
        const MetricRef weekly{acc1, MetricID::claudeWeekly()};
        MenuBarItem item = itemWith({{acc1, MetricID::claudeSession()}, weekly},
                                    {LabelMode::Kind(kind), kind == int(LabelMode::Kind::custom) ? "P" : ""});
        // The slot label is stored under the full ref, account and metric together, and is set for
        // the second segment only. The first one serves as the control below.
        item.slotLabels.insert(weekly, slot);
        const MenuBarContent c = MenuBarRenderer::content(item, {}, now, noReadings());
        QTEST(c.segments[1].label.value_or(noText), "label");
        // The other segment keeps its own.
        QCOMPARE(c.segments[0].label.has_value(), kind == int(LabelMode::Kind::automatic));
    }

    void lookupCalledOncePerRefInOrder()
    {
        const MetricRef a{acc1, MetricID::claudeSession()}, b{acc2, MetricID::codexWeekly()};
        // The first ref appears twice on purpose. It must be looked up twice and give two
        // segments, so results are neither merged nor reordered.
        const MenuBarItem item = itemWith({a, b, a});
        QList<MetricRef> asked;
        const MenuBarContent c = MenuBarRenderer::content(item, {}, now, [&](const MetricRef &ref) {
            asked.append(ref);
            return ref == b ? std::optional(windowReading(MetricID::codexWeekly(), 10)) : std::nullopt;
        });
        QCOMPARE(asked, (QList<MetricRef>{a, b, a}));
        QCOMPARE(c.segments.size(), 3);
        QCOMPARE(c.segments[1].valueText, QStringLiteral("10%"));
        // This reading has no reset time, so the spoken text stops after "used".
        QCOMPARE(c.segments[1].accessibilityText, QStringLiteral("Codex weekly: 10% used"));
        QVERIFY(c.segments[0].isMissing);
    }

    void readingDisplayNameNamesTheSegment()
    {
        // The id is built from "Daily Tokens" and the display name says "Daily tokens". The
        // difference in case shows that the label and the spoken text both come from the reading's
        // display name.
        const MetricID limit = MetricID::claudeLimit(u"Daily Tokens");
        MetricReading reading = windowReading(limit, 30);
        reading.displayName = QStringLiteral("Daily tokens");
        const MenuBarContent c = MenuBarRenderer::content(itemWith({{acc1, limit}}), {}, now,
                                                          [&](const MetricRef &) { return std::optional(reading); });
        QCOMPARE(*c.segments[0].label, QStringLiteral("Daily tokens"));
        QCOMPARE(c.segments[0].accessibilityText, QStringLiteral("Claude \u00b7 Daily tokens: 30% used"));
    }

    void emptyItemsAndAccessibilityLabels()
    {
        // With neither prefix nor segments the content is empty, and the accessibility label falls
        // back to the application's name so that the item is never silent.
        const MenuBarContent empty = MenuBarRenderer::content(itemWith({}), {}, now, noReadings());
        QVERIFY(empty.isEmpty());
        QCOMPARE(MenuBarRenderer::accessibilityLabel(empty), QStringLiteral("Tallybird"));

        // A custom prefix alone is enough to make the content count as not empty, and it is then
        // the whole spoken label.
        const MenuBarContent prefixOnly =
            MenuBarRenderer::content(itemWith({}, LabelMode::custom(QStringLiteral("Work"))), {}, now, noReadings());
        QVERIFY(!prefixOnly.isEmpty());
        QVERIFY(prefixOnly.segments.isEmpty());
        QCOMPARE(MenuBarRenderer::accessibilityLabel(prefixOnly), QStringLiteral("Work"));

        const MenuBarItem two = itemWith({{acc1, MetricID::claudeSession()}, {acc2, MetricID::codexWeekly()}},
                                         LabelMode::custom(QStringLiteral("Work")));
        const MenuBarContent withPrefix = MenuBarRenderer::content(two, {}, now, [](const MetricRef &ref) {
            return ref.account == acc1 ? std::optional(windowReading(ref.metric, 42, 14'400, 18'000))
                                       : std::nullopt;
        });
        // The prefix is followed by a colon and the segments are joined by semicolons, since the
        // segment texts already contain colons and commas of their own.
        QCOMPARE(MenuBarRenderer::accessibilityLabel(withPrefix),
                 QStringLiteral("Work: Claude 5-hour: 42% used, resets in 4h; Codex weekly: no data yet"));

        MenuBarItem noPrefix = two;
        noPrefix.label = LabelMode::automatic();
        QCOMPARE(MenuBarRenderer::accessibilityLabel(MenuBarRenderer::content(noPrefix, {}, now, noReadings())),
                 QStringLiteral("Claude 5-hour: no data yet; Codex weekly: no data yet"));
    }

    // A ring group holds at most three neighbouring segments of one account. Five of one account
    // split into 3 and 2, and seven into 3, 3 and 1.
    void ringGroups_data()
    {
        QTest::addColumn<QString>("accounts"); // one letter per segment, "-" without account
        QTest::addColumn<QString>("groups");
        QTest::newRow("five of one account") << "AAAAA" << "AAA|AA";
        // Only neighbours are grouped: the last A does not join the first two, because the order
        // of the segments has to be kept.
        QTest::newRow("A A B A") << "AABA" << "AA|B|A";
        QTest::newRow("seven") << "AAAAAAA" << "AAA|AAA|A";
        QTest::newRow("none") << "" << "";
        // Segments without an account count as alike, so they form a group of their own and do not
        // join the A that follows.
        QTest::newRow("without accounts") << "--A" << "--|A";
    }

    void ringGroups()
    {
        QFETCH(QString, accounts);
        QList<MenuBarSegment> segments;
        for (QChar c : accounts) {
            MenuBarSegment s;
            // Each letter becomes an account id and "-" leaves the account unset. The groups are
            // turned back into the same letters below, so a row reads as input and expected split.
            if (c != u'-')
                s.account = AccountID(QString(c));
            segments.append(s);
        }
        QStringList groups;
        for (const QList<MenuBarSegment> &group : MenuBarRenderer::ringGroups(segments)) {
            QString text;
            for (const MenuBarSegment &s : group)
                text += s.account ? s.account->rawValue : QStringLiteral("-");
            groups.append(text);
        }
        QTEST(groups.join(u'|'), "groups");
    }

    // --- Colours -------------------------------------------------------------

    void hexColors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // "#rrggbb", or "-" for none
        QTest::newRow("hash and six digits") << "#3A7BD5" << "#3a7bd5";
        QTest::newRow("six digits alone") << "3a7bd5" << "#3a7bd5";
        QTest::newRow("upper case") << "FFEE00" << "#ffee00";
        QTest::newRow("mixed case") << "#aBcDeF" << "#abcdef";
        QTest::newRow("spaces around") << "  #102030 " << "#102030";
        // Tabs and no-break spaces are trimmed as well as plain spaces, as can be left over from
        // pasted text.
        QTest::newRow("tab and no-break space around") << "\t\u00a0102030\t" << "#102030";
        QTest::newRow("black") << "#000000" << "#000000";
        QTest::newRow("three digits") << "#FFF" << "-";
        // At most one leading hash is removed, so a second one counts as an invalid digit.
        QTest::newRow("two leading hashes") << "##FFFFFF" << "-";
        // Forms with three or eight digits are refused, although QColor itself can read both. Only
        // six digits are accepted.
        QTest::newRow("eight digits") << "#FFFFFFFF" << "-";
        QTest::newRow("seven digits") << "FFFFFFF" << "-";
        QTest::newRow("not hexadecimal") << "#GGGGGG" << "-";
        // This text and "0x1234" are six characters long, and a general number parser would accept
        // them. The reader has to check each character as a hexadecimal digit.
        QTest::newRow("sign") << "+12345" << "-";
        QTest::newRow("inner space") << "#12 456" << "-";
        QTest::newRow("hex prefix") << "0x1234" << "-";
        // QColor knows this name, so the row fails if the text is simply handed to it.
        QTest::newRow("name") << "orange" << "-";
        QTest::newRow("empty") << "" << "-";
        QTest::newRow("hash only") << "#" << "-";
        // Line breaks are not trimmed, which matches the rule for custom labels above.
        QTest::newRow("line break around") << "\n#102030" << "-";
        // These are digits in Unicode but not in ASCII, so a check based on QChar::isDigit would
        // wrongly let them through.
        QTest::newRow("full-width digits") << "\uff11\uff12\uff13\uff14\uff15\uff16" << "-";
    }

    void hexColors()
    {
        QFETCH(QString, text);
        const std::optional<QColor> color = colorFromHex(text);
        // QColor::name() gives "#rrggbb" in lower case, which is why the expected column is in
        // lower case whatever the input.
        QTEST(color ? color->name() : QStringLiteral("-"), "expected");
        if (color) {
            QCOMPARE(color->alphaF(), 1.0f);
            QCOMPARE(color->spec(), QColor::Rgb);
        }
    }

    void paletteFill_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("level"); // -1 for none
        QTest::addColumn<QString>("expected");
        const QStringList levelNames{"low", "moderate", "high", "critical"};
        const QStringList byLevel{"green", "yellow", "orange", "red"};
        // Runs from -1 for no level up to 3 for critical, with four modes each, which makes 20
        // rows. Both name lists are indexed by the level and must keep its order.
        for (int level = -1; level < 4; ++level) {
            const QString name = level < 0 ? QStringLiteral("none") : levelNames[level];
            QTest::addRow("monochrome, %s", qPrintable(name)) << "monochrome" << level << "black";
            // Only this mode looks at the level. Without a level it uses the label colour, since
            // there is nothing to judge yet.
            QTest::addRow("usage level, %s", qPrintable(name))
                << "usageLevel" << level << (level < 0 ? QStringLiteral("label") : byLevel[level]);
            QTest::addRow("custom, %s", qPrintable(name)) << "custom:#3A7BD5" << level << "#3a7bd5";
            // Three digits are not a readable colour here, so the fill falls back to the label
            // colour at each level.
            QTest::addRow("custom unreadable, %s", qPrintable(name)) << "custom:#3A7" << level << "label";
        }
    }

    void paletteFill()
    {
        QFETCH(QString, mode);
        QFETCH(int, level);
        const Palette palette{modeFrom(mode)};
        // UsageLevel has no value for "none", so a negative number becomes an empty optional and
        // is never cast.
        const std::optional<UsageLevel> l =
            level < 0 ? std::nullopt : std::optional(UsageLevel(UsageLevel::Value(level)));
        QTEST(describe(palette.fill(l)), "expected");
    }

    void paletteBaseAndMarker_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("paceColors");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("markers"); // under, on track, over, none
        // Monochrome stays black even with pace colours switched on, because a second colour would
        // break the single-colour look.
        QTest::newRow("monochrome, pace colours") << "monochrome" << true << "black" << "black black black black";
        QTest::newRow("monochrome, no pace colours") << "monochrome" << false << "black" << "black black black black";
        QTest::newRow("usage level, pace colours") << "usageLevel" << true << "label" << "green blue red label";
        QTest::newRow("usage level, no pace colours") << "usageLevel" << false << "label" << "label label label label";
        // The custom colour applies to the fill alone. Base and markers follow the same rules as
        // in usage level mode.
        QTest::newRow("custom, pace colours") << "custom:#3A7BD5" << true << "label" << "green blue red label";
        QTest::newRow("custom, no pace colours") << "custom:#3A7BD5" << false << "label" << "label label label label";
    }

    void paletteBaseAndMarker()
    {
        QFETCH(QString, mode);
        QFETCH(bool, paceColors);
        const Palette palette{modeFrom(mode)};
        QTEST(describe(palette.base()), "base");
        QStringList markers;
        // The order under, on track, over, none must match the words in the markers column, which
        // are joined by single spaces.
        for (std::optional<Pace::Status> pace :
             {std::optional(Pace::Status::under), std::optional(Pace::Status::onTrack),
              std::optional(Pace::Status::over), std::optional<Pace::Status>()})
            markers.append(describe(palette.marker(pace, paceColors)));
        QTEST(markers.join(u' '), "markers");
    }

    void systemColors_data()
    {
        QTest::addColumn<int>("name");
        QTest::addColumn<QString>("light"); // r,g,b,alpha
        QTest::addColumn<QString>("dark");
        using N = SystemColor::Name;
        // The label colour swaps between black and white and keeps an alpha of 0.85 in both. The
        // named hues shift slightly between light and dark, and black stays the same.
        QTest::newRow("label") << int(N::label) << "0,0,0,0.85" << "255,255,255,0.85";
        QTest::newRow("green") << int(N::green) << "52,199,89,1" << "48,209,88,1";
        QTest::newRow("yellow") << int(N::yellow) << "255,204,0,1" << "255,214,10,1";
        QTest::newRow("orange") << int(N::orange) << "255,149,0,1" << "255,159,10,1";
        QTest::newRow("red") << int(N::red) << "255,59,48,1" << "255,69,58,1";
        QTest::newRow("blue") << int(N::blue) << "0,122,255,1" << "10,132,255,1";
        QTest::newRow("black") << int(N::black) << "0,0,0,1" << "0,0,0,1";
    }

    void systemColors()
    {
        QFETCH(int, name);
        const SystemColor color(static_cast<SystemColor::Name>(name));
        QTEST(rgba(color.resolved(Appearance::light)), "light");
        QTEST(rgba(color.resolved(Appearance::dark)), "dark");
        // A fixed colour ignores the appearance and has no name. describe() depends on this to
        // tell it from the named ones.
        const SystemColor fixed = SystemColor::fixed(QColor(1, 2, 3));
        QCOMPARE(fixed.resolved(Appearance::dark), QColor(1, 2, 3));
        QCOMPARE(fixed.name(), std::nullopt);
    }

private:
    // Reads the mode names used in the tables. The seven characters of "custom:" are cut off and
    // the rest is passed on unchecked, so unreadable colours can be tested too. Any other text
    // gives usage level mode, so a misspelt mode raises no error here.
    static ColorMode modeFrom(const QString &text)
    {
        if (text == u"monochrome")
            return ColorMode::monochrome();
        if (text.startsWith(u"custom:"))
            return ColorMode::custom(text.mid(7));
        return ColorMode::usageLevel();
    }

    // Turns a colour into the word used in the tables: its name if it has one, otherwise its hex
    // value. Comparing names shows that the right dynamic colour was chosen, which a comparison of
    // one resolved value could not.
    static QString describe(const SystemColor &color)
    {
        // Indexed by the number of SystemColor::Name, so the order must stay the same as in that
        // enum.
        static const QStringList names{"label", "green", "yellow", "orange", "red", "blue", "black"};
        if (const auto name = color.name())
            return names[int(*name)];
        return color.resolved(Appearance::light).name();
    }

    static QString rgba(const QColor &c)
    {
        // QColor stores alpha with limited precision, so 0.85 can come back slightly off. Rounding
        // to two decimals makes it print as "0.85", and full opacity prints as "1".
        return QStringLiteral("%1,%2,%3,%4").arg(c.red()).arg(c.green()).arg(c.blue()).arg(std::round(c.alphaF() * 100) / 100);
    }
};

// QColor and the content builder are used here without fonts or windows, so the test runs without
// a GUI application or a display.
QTEST_GUILESS_MAIN(MenuBarContentTest)
#include "tst_MenuBarContent.moc"
