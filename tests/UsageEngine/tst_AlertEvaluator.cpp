// Alert evaluation: thresholds fire once per window, re-arm after a clear
// fall, resets are announced, sign-in notices are remembered; and the alert
// state's file form.
#include "Persistence/JSONFileStore.h"
#include "TestEnvironment.h"
#include "UsageCore/DecodingError.h"
#include "UsageCore/Json.h"
#include "UsageEngine/AlertEvaluator.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTest>

#include <cmath>
#include <limits>

using namespace UsageCore;
using namespace UsageEngine;

namespace {

const AccountID account(QStringLiteral("6f1c2d3e-0000-4000-8000-000000000001"));
// Differs from account in the last digit alone, so a comparison of less than the whole id would
// mix the two up.
const AccountID other(QStringLiteral("6f1c2d3e-0000-4000-8000-000000000002"));
const double t0 = 1741000000; // 2025-03-03T11:06:40Z
const double week = 7 * 86400;
const double hour = 3600;

// The window length is five hours even for weekly metrics; tests tell windows apart by their reset
// time.
MetricReading windowReading(const MetricID &metric, double percent, std::optional<Timestamp> resetsAt,
                            bool stale = false)
{
    MetricReading reading;
    reading.metric = metric;
    reading.value = UsageWindow{percent, resetsAt, UsageWindow::fiveHours};
    reading.source = SourceID(QStringLiteral("claude.oauthUsage"));
    reading.fetchedAt = t0;
    reading.isStale = stale;
    return reading;
}

// At 95 of 100, this would reach all the default thresholds if money were evaluated, so skipping
// it makes a visible difference.
MetricReading moneyReading(const MetricID &metric)
{
    MetricReading reading;
    reading.metric = metric;
    MoneyAmount money;
    money.used = Decimal(95);
    money.limit = Decimal(100);
    money.currency = QStringLiteral("USD");
    reading.value = money;
    reading.source = SourceID(QStringLiteral("claude.oauthUsage"));
    reading.fetchedAt = t0;
    return reading;
}

UsageSnapshot snapshot(const QList<MetricReading> &readings, Timestamp fetchedAt, const AccountID &id = account)
{
    return UsageSnapshot(id, ProviderID::claude, std::nullopt, readings, fetchedAt);
}

// The usual input of these tests: one session reading for the main account, where only percent,
// reset time and fetch time vary.
UsageSnapshot session(double percent, std::optional<Timestamp> resetsAt, Timestamp fetchedAt)
{
    return snapshot({windowReading(MetricID::claudeSession(), percent, resetsAt)}, fetchedAt);
}

// Sign-in notices are on in whatever this returns; a test that wants them off clears
// notifiesReauth itself.
AlertSettings settings(bool isEnabled = true, bool notifiesReset = true, QList<double> thresholds = {75, 90, 95})
{
    return AlertSettings(isEnabled, thresholds, true, notifiesReset);
}

// Entries of the alert state are filed by account and metric together, so one account can have
// several.
QString sessionKey()
{
    return AlertState::key(account, MetricID::claudeSession());
}

AlertEvent threshold(double threshold, double percent, std::optional<Timestamp> resetsAt,
                     const MetricID &metric = MetricID::claudeSession())
{
    return AlertEvent::threshold(account, metric, threshold, percent, resetsAt);
}

AlertEvent reset(const MetricID &metric = MetricID::claudeSession())
{
    return AlertEvent::reset(account, metric);
}

} // namespace

namespace UsageEngine {
// Lets a failed QCOMPARE print the event instead of only saying that values differ. It sits in the
// namespace of AlertEvent because Qt Test finds it by argument-dependent lookup.
char *toString(const AlertEvent &event)
{
    QString text;
    if (const auto *t = event.thresholdIf())
        text = QStringLiteral("threshold(%1, %2, %3, %4, %5)")
                   .arg(t->account.rawValue, t->metric.rawValue)
                   .arg(t->threshold)
                   .arg(t->usedPercent)
                   .arg(t->resetsAt ? QString::number(*t->resetsAt, 'f', 0) : QStringLiteral("none"));
    else if (const auto *r = event.resetIf())
        text = QStringLiteral("reset(%1, %2)").arg(r->account.rawValue, r->metric.rawValue);
    else if (const auto *n = event.needsReauthIf())
        text = QStringLiteral("needsReauth(%1, %2)").arg(n->account.rawValue, n->message);
    // Returns a newly allocated array, which QCOMPARE frees after printing.
    return QTest::toString(text);
}
} // namespace UsageEngine

Q_DECLARE_METATYPE(QList<double>)

class AlertEvaluatorTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Thresholds 75, 90, 95, alerts and reset notices on, one metric whose
    // window resets at t0 + 5 h until the window starts over.
    void workedExample_data()
    {
        QTest::addColumn<double>("percent");
        QTest::addColumn<double>("resetsAt");
        QTest::addColumn<QList<AlertEvent>>("events");
        QTest::addColumn<QList<double>>("fired");

        // A later reset time marks a new window. The rows up to "91 again" share r1, and the last
        // two use r2.
        const double r1 = t0 + 5 * hour;
        const double r2 = r1 + week;
        // Each row is evaluated after the rows above it.
        QTest::newRow("80: first sight, quiet") << 80.0 << r1 << QList<AlertEvent>{} << QList<double>{75};
        // 75 was marked at first sight in the row before, so 90 is the only threshold newly
        // passed.
        QTest::newRow("92: passes 90") << 92.0 << r1 << QList<AlertEvent>{threshold(90, 92, r1)} << QList<double>{75, 90};
        QTest::newRow("96: passes 95") << 96.0 << r1 << QList<AlertEvent>{threshold(95, 96, r1)} << QList<double>{75, 90, 95};
        // Falling below a threshold is not enough to re-arm it: 86 is 9 points under 95, and 95
        // stays fired.
        QTest::newRow("86: all stay fired") << 86.0 << r1 << QList<AlertEvent>{} << QList<double>{75, 90, 95};
        // 84 is 11 points under 95, which re-arms it, but only 6 under 90, which stays fired.
        QTest::newRow("84: re-arms 95") << 84.0 << r1 << QList<AlertEvent>{} << QList<double>{75, 90};
        // 70 is 20 points under 90 and re-arms it. 75 is just 5 points away and stays fired, so
        // the fall counts as part of the same window.
        QTest::newRow("70, same reset time: re-arms 90") << 70.0 << r1 << QList<AlertEvent>{} << QList<double>{75};
        QTest::newRow("91: 90 fires again") << 91.0 << r1 << QList<AlertEvent>{threshold(90, 91, r1)} << QList<double>{75, 90};
        QTest::newRow("91 again: nothing new") << 91.0 << r1 << QList<AlertEvent>{} << QList<double>{75, 90};
        // The new window clears all marks, however far the percentage fell, and gives one reset
        // event because something had fired.
        QTest::newRow("3, reset a week later: reset") << 3.0 << r2 << QList<AlertEvent>{reset()} << QList<double>{};
        QTest::newRow("76 in the new window: 75 fires") << 76.0 << r2 << QList<AlertEvent>{threshold(75, 76, r2)} << QList<double>{75};
    }

    // Rows have to run in table order, since each one starts from the state the previous one left.
    // A later row picked on its own may fail.
    void workedExample()
    {
        QFETCH(double, percent);
        QFETCH(double, resetsAt);
        QFETCH(QList<AlertEvent>, events);
        QFETCH(QList<double>, fired);
        // The state carries over from one row to the next.
        const auto result = AlertEvaluator::evaluate(session(percent, resetsAt, m_now), settings(), m_state);
        // Ten rows take ten minutes, far short of r1 five hours on. The reset is therefore
        // recognised from the reading's new reset time, not from the clock passing the old one.
        m_now += 60;
        // Stored before the comparisons, because a failed QCOMPARE leaves the function and the
        // next row would then start from an outdated state.
        m_state = result.state;
        QCOMPARE(result.events, events);
        QCOMPARE(m_state.entries.value(sessionKey()).fired, fired);
        QCOMPARE(m_state.entries.value(sessionKey()).usedPercent, percent);
        QCOMPARE(m_state.entries.value(sessionKey()).resetsAt, std::optional(resetsAt));
    }

    void workedExampleInOneRun()
    {
        // The same sequence collected at once: exactly the expected events,
        // in order, and each threshold fires once per arming.
        const double r1 = t0 + 5 * hour;
        const double r2 = r1 + week;
        // A state of its own keeps this run independent of the row-by-row test and of the order
        // the tests run in.
        AlertState state;
        QList<AlertEvent> all;
        double now = t0;
        for (const auto &[percent, resetsAt] : QList<std::pair<double, double>>{
                 {80, r1}, {92, r1}, {96, r1}, {86, r1}, {84, r1}, {70, r1}, {91, r1}, {3, r2}}) {
            auto result = AlertEvaluator::evaluate(session(percent, resetsAt, now), settings(), state);
            state = result.state;
            all += result.events;
            now += 60;
        }
        // Eight readings give four events: 80 is first sight, and 86, 84 and 70 only fall.
        QCOMPARE(all, (QList<AlertEvent>{threshold(90, 92, r1), threshold(95, 96, r1), threshold(90, 91, r1), reset()}));
    }

    // A metric without an entry has its passed thresholds marked but not announced. At 99 all
    // three are marked, so the next reading at that level stays quiet as well.
    void firstSightIsQuiet()
    {
        const auto result = AlertEvaluator::evaluate(session(99, t0 + hour, t0), settings(), AlertState());
        QVERIFY(result.events.isEmpty());
        QCOMPARE(result.state.entries.value(sessionKey()).fired, (QList<double>{75, 90, 95}));
    }

    void staleMoneyAndNonFiniteReadingsAreSkipped()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        AlertState state;
        // The second round starts from the state the first returned, so the silence cannot be put
        // down to first sight alone.
        for (int round = 0; round < 2; ++round) {
            const auto result = AlertEvaluator::evaluate(
                snapshot({windowReading(MetricID::claudeSession(), 99, t0, true), moneyReading(MetricID::claudeExtra()),
                          windowReading(MetricID::claudeWeekly(), nan, t0),
                          windowReading(MetricID::claudeOpusWeekly(), inf, t0)},
                         t0),
                settings(), state);
            QVERIFY(result.events.isEmpty());
            QVERIFY(result.state.entries.isEmpty());
            state = result.state;
        }
        // A metric already known is left as it was by a non-finite reading,
        // and the state still saves.
        state = AlertEvaluator::evaluate(session(50, t0 + hour, t0), settings(), state).state;
        const auto result = AlertEvaluator::evaluate(session(nan, t0 + hour, t0 + 60), settings(), state);
        // NaN does not equal even itself, so this comparison would fail if the reading had been
        // stored.
        QCOMPARE(result.state, state);
        QVERIFY(!Json::pretty(result.state.toJson()).isEmpty());
    }

    void unwritableResetTimeCountsAsNone()
    {
        const double farFuture = 1e15; // beyond the year 9999
        // The first reading creates the entry, so that the second can raise an event.
        auto result = AlertEvaluator::evaluate(session(50, farFuture, t0), settings(), AlertState());
        QCOMPARE(result.state.entries.value(sessionKey()).resetsAt, std::nullopt);
        // Both readings count as having no reset time, so no new window is seen and the rise from
        // 50 to 80 passes 75. The event carries no reset time either, in agreement with the state.
        result = AlertEvaluator::evaluate(session(80, farFuture, t0 + 60), settings(), result.state);
        QCOMPARE(result.events, (QList<AlertEvent>{threshold(75, 80, std::nullopt)}));
        QVERIFY(!Json::pretty(result.state.toJson()).isEmpty());
    }

    // Only the highest threshold newly passed is announced. From 50 to 96 that is 95, while 75 and
    // 90 are marked silently and will not follow later.
    void jumpPastSeveralThresholdsGivesOneEvent()
    {
        auto result = AlertEvaluator::evaluate(session(50, t0 + hour, t0), settings(), AlertState());
        result = AlertEvaluator::evaluate(session(96, t0 + hour, t0 + 60), settings(), result.state);
        QCOMPARE(result.events, (QList<AlertEvent>{threshold(95, 96, t0 + hour)}));
        QCOMPARE(result.state.entries.value(sessionKey()).fired, (QList<double>{75, 90, 95}));
    }

    // Turning alerts off silences events but not bookkeeping. Without the marks, switching alerts
    // on at 93 would announce thresholds passed long before.
    void alertsOffStillMarkThresholds()
    {
        auto result = AlertEvaluator::evaluate(session(50, t0 + hour, t0), settings(false), AlertState());
        result = AlertEvaluator::evaluate(session(92, t0 + hour, t0 + 60), settings(false), result.state);
        QVERIFY(result.events.isEmpty());
        QCOMPARE(result.state.entries.value(sessionKey()).fired, (QList<double>{75, 90}));
        // Switched on while still above 90: nothing to announce.
        result = AlertEvaluator::evaluate(session(93, t0 + hour, t0 + 120), settings(true), result.state);
        QVERIFY(result.events.isEmpty());
    }

    // 40 is under the lowest threshold, so nothing was marked in the old window and its end is not
    // worth an event.
    void resetWithNothingFiredIsQuiet()
    {
        auto result = AlertEvaluator::evaluate(session(40, t0 + hour, t0), settings(), AlertState());
        result = AlertEvaluator::evaluate(session(5, t0 + hour + week, t0 + 2 * hour), settings(), result.state);
        QVERIFY(result.events.isEmpty());
    }

    // The switch affects the event only: marks are still cleared, so thresholds can fire again in
    // the new window.
    void resetNoticesOffGiveNoResetEvent()
    {
        auto result = AlertEvaluator::evaluate(session(96, t0 + hour, t0), settings(true, false), AlertState());
        result = AlertEvaluator::evaluate(session(5, t0 + hour + week, t0 + 2 * hour), settings(true, false), result.state);
        QVERIFY(result.events.isEmpty());
        QVERIFY(result.state.entries.value(sessionKey()).fired.isEmpty());
    }

    // The reset is handled before the thresholds. It clears the marks left by 100, after which 75
    // counts as newly passed in the same call. Reaching a threshold exactly is enough: 75 fires at
    // 75.
    void resetThenThresholdInOneCall()
    {
        auto result = AlertEvaluator::evaluate(session(100, t0 + hour, t0), settings(), AlertState());
        QCOMPARE(result.state.entries.value(sessionKey()).fired, (QList<double>{75, 90, 95}));
        result = AlertEvaluator::evaluate(session(75, t0 + hour + week, t0 + 2 * hour), settings(), result.state);
        QCOMPARE(result.events, (QList<AlertEvent>{reset(), threshold(75, 75, t0 + hour + week)}));
        QCOMPARE(result.state.entries.value(sessionKey()).fired, (QList<double>{75}));
    }

    // With no thresholds nothing is ever marked, so even the new window in the last call gives no
    // reset event, although reset notices are on.
    void emptyThresholdsNeverAlert()
    {
        auto result = AlertEvaluator::evaluate(session(50, t0 + hour, t0), settings(true, true, {}), AlertState());
        result = AlertEvaluator::evaluate(session(100, t0 + hour, t0 + 60), settings(true, true, {}), result.state);
        result = AlertEvaluator::evaluate(session(0, t0 + hour + week, t0 + 2 * hour), settings(true, true, {}), result.state);
        QVERIFY(result.events.isEmpty());
    }

    // The weekly reading is given first, yet the session event comes first: events follow the
    // snapshot's display order.
    void readingsAreWalkedInDisplayOrder()
    {
        const MetricID weekly = MetricID::claudeWeekly();
        // Hides the helper function session() for the rest of this test, hence the direct calls to
        // snapshot().
        const MetricID session = MetricID::claudeSession();
        // Starts both metrics at 10 percent, so the next call is not first sight for either of
        // them.
        AlertState state = AlertEvaluator::evaluate(
                               snapshot({windowReading(weekly, 10, t0 + week), windowReading(session, 10, t0 + hour)}, t0),
                               settings(), AlertState())
                               .state;
        const auto result = AlertEvaluator::evaluate(
            snapshot({windowReading(weekly, 80, t0 + week), windowReading(session, 91, t0 + hour)}, t0 + 60), settings(),
            state);
        QCOMPARE(result.events, (QList<AlertEvent>{threshold(90, 91, t0 + hour, session), threshold(75, 80, t0 + week, weekly)}));
    }

    // A metric absent from one snapshot keeps its entry. If it were dropped, the metric would
    // count as first sight on its return and a threshold passed in between would go unannounced.
    void entriesOfMissingMetricsStay()
    {
        AlertState state = AlertEvaluator::evaluate(session(50, t0 + hour, t0), settings(), AlertState()).state;
        state = AlertEvaluator::evaluate(snapshot({}, t0 + 60), settings(), state).state;
        QVERIFY(state.entries.contains(sessionKey()));
    }

    // The account stays in reauthNotified after the first notice, which silences repeats until a
    // snapshot of that same account arrives.
    void reauthIsToldOnceUntilAGoodSnapshot()
    {
        const AlertEvent notice = AlertEvent::needsReauth(account, QStringLiteral("Sign in again."));
        auto result = AlertEvaluator::reauth(account, QStringLiteral("Sign in again."), settings(), AlertState());
        QCOMPARE(result.events, QList<AlertEvent>{notice});
        QCOMPARE(result.state.reauthNotified, QStringList{account.rawValue});
        result = AlertEvaluator::reauth(account, QStringLiteral("Sign in again."), settings(), result.state);
        QVERIFY(result.events.isEmpty());
        // A snapshot of another account changes nothing.
        AlertState state = AlertEvaluator::evaluate(snapshot({}, t0, other), settings(), result.state).state;
        QCOMPARE(state.reauthNotified, QStringList{account.rawValue});
        // The snapshot has no readings and still clears the mark: that one arrived at all is what
        // counts.
        state = AlertEvaluator::evaluate(snapshot({}, t0), settings(), state).state;
        QVERIFY(state.reauthNotified.isEmpty());
        result = AlertEvaluator::reauth(account, QStringLiteral("Sign in again."), settings(), state);
        QCOMPARE(result.events, QList<AlertEvent>{notice});
    }

    // As with thresholds, the notice is remembered even when it is not shown, so switching notices
    // on later does not bring up an old one.
    void reauthNoticesOffStillRemember()
    {
        AlertSettings quiet = settings(false);
        quiet.notifiesReauth = false;
        auto result = AlertEvaluator::reauth(account, QStringLiteral("x"), quiet, AlertState());
        QVERIFY(result.events.isEmpty());
        QCOMPARE(result.state.reauthNotified, QStringList{account.rawValue});
        // Alerts off play no part in sign-in notices.
        result = AlertEvaluator::reauth(other, QStringLiteral("y"), settings(false), result.state);
        QCOMPARE(result.events, QList<AlertEvent>{AlertEvent::needsReauth(other, QStringLiteral("y"))});
        // Accounts are added at the end, so the list keeps the order in which they were notified.
        QCOMPARE(result.state.reauthNotified, (QStringList{account.rawValue, other.rawValue}));
    }

    // Pruning keeps the entries and sign-in marks of the listed accounts. An entry's account is
    // the text before "|", or the whole key if there is none.
    void pruned()
    {
        AlertState state;
        state.entries.insert(AlertState::key(account, MetricID::claudeSession()), {10, std::nullopt, {}});
        state.entries.insert(AlertState::key(other, MetricID::claudeSession()), {20, std::nullopt, {}});
        state.entries.insert(account.rawValue, {30, std::nullopt, {}}); // no "|"
        // Begins with the account's id but belongs to another one. It has to go, which shows that
        // ids are compared whole and not as prefixes.
        state.entries.insert(account.rawValue + "x|claude.session", {40, std::nullopt, {}});
        state.reauthNotified = QStringList{other.rawValue, account.rawValue};

        // An empty account list clears everything, including the key without a separator.
        QCOMPARE(AlertEvaluator::pruned(state, {}), AlertState());
        const AlertState kept = AlertEvaluator::pruned(state, {account});
        QCOMPARE(kept.entries.keys(), (QStringList{account.rawValue, AlertState::key(account, MetricID::claudeSession())}));
        QCOMPARE(kept.reauthNotified, QStringList{account.rawValue});
        // With both accounts listed, only the entry with the longer id is lost. The sign-in list
        // must also keep its order, because the comparison depends on it.
        AlertState both = state;
        both.entries.remove(account.rawValue + "x|claude.session");
        QCOMPARE(AlertEvaluator::pruned(state, {account, other}), both);
    }

    // The order of reauthNotified counts in equality, so code that rebuilds the list has to
    // preserve it.
    void stateEquality()
    {
        AlertState a;
        a.reauthNotified = QStringList{account.rawValue, other.rawValue};
        AlertState b;
        b.reauthNotified = QStringList{other.rawValue, account.rawValue};
        QVERIFY(!(a == b));
    }

    void stateFile()
    {
        AlertState state;
        // One entry with a reset time and fired thresholds, one with neither, so the file shows
        // both forms.
        state.entries.insert(AlertState::key(account, MetricID::claudeSession()), {92.5, t0 + 5 * hour, {75, 90}});
        state.entries.insert(AlertState::key(account, MetricID::claudeWeekly()), {3, std::nullopt, {}});
        state.reauthNotified = QStringList{other.rawValue};
        const Persistence::JSONFileStore store(QDir(TestEnvironment::root()).filePath("alert-state.json"), 1);
        store.save(state);
        QFile file(store.path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Compared byte for byte with the fixture: a change in member order, spacing or number
        // format fails here even if the file would still load.
        QCOMPARE(file.readAll(), TestEnvironment::readFixture("UsageEngine/alert-state.json"));
        // An entry without a reset time has no "resetsAt" and reads back equal.
        QVERIFY(!state.entries.value(AlertState::key(account, MetricID::claudeWeekly())).toJson().contains("resetsAt"));
        // Reading back must give the same state, including the half point of 92.5 and the missing
        // reset time.
        QCOMPARE(AlertState::load(store, t0), state);
    }

    // Each row spoils one thing in otherwise valid data, so a failure points at one check. "a|b"
    // will do as a key because decoding does not require a real account id.
    void stateDecodingIsStrict_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("no reauthNotified") << QByteArray(R"({"entries": {}})");
        QTest::newRow("no entries") << QByteArray(R"({"reauthNotified": []})");
        QTest::newRow("entry without usedPercent") << QByteArray(R"({"entries": {"a|b": {"fired": []}}, "reauthNotified": []})");
        QTest::newRow("entry without fired") << QByteArray(R"({"entries": {"a|b": {"usedPercent": 5}}, "reauthNotified": []})");
        // The text "75" is not converted to a number; the whole state is refused.
        QTest::newRow("fired holds text") << QByteArray(R"({"entries": {"a|b": {"usedPercent": 5, "fired": ["75"]}}, "reauthNotified": []})");
        // A reset time may be missing or null, but if text is given it has to be a valid date.
        QTest::newRow("bad date") << QByteArray(R"({"entries": {"a|b": {"usedPercent": 5, "fired": [], "resetsAt": "tomorrow"}}, "reauthNotified": []})");
        QTest::newRow("reauthNotified holds a number") << QByteArray(R"({"entries": {}, "reauthNotified": [1]})");
    }

    // Checks each row twice: decoding the value directly throws, while loading it from a file
    // turns the same failure into an empty state.
    void stateDecodingIsStrict()
    {
        QFETCH(QByteArray, data);
        const QJsonValue value = QJsonDocument::fromJson(data).object();
        QVERIFY_THROWS_EXCEPTION(DecodingError, AlertState::fromJson(value));

        // As a file: the application starts from an empty state and the file
        // is kept aside.
        const QString folder = QDir(TestEnvironment::root()).filePath(QString::fromLatin1(QTest::currentDataTag()));
        // Each row has its own folder. The name of the kept file depends only on the time, which
        // is t0 for all rows, so they would otherwise meet in one place.
        QVERIFY(QDir().mkpath(folder));
        const Persistence::JSONFileStore store(folder + "/alert-state.json", 1);
        QFile file(store.path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Wraps the row in a valid outer object, so that what fails is the state inside it and not
        // the file's frame.
        const QByteArray content = "{\"version\": 1, \"data\": " + data + "}";
        file.write(content);
        // Closing writes out what QFile still buffers; load would otherwise find an incomplete
        // file.
        file.close();
        QCOMPARE(AlertState::load(store, t0), AlertState());
        // The suffix is the time passed to load, written in UTC without separators: t0 becomes
        // 20250303T110640Z.
        QFile kept(folder + "/alert-state.json.corrupt-20250303T110640Z");
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The kept file must hold the original bytes, so nothing is lost when the application
        // starts over with an empty state.
        QCOMPARE(kept.readAll(), content);
    }

    // Null reads like a missing reset time, and the unknown member "other" is ignored. Strictness
    // covers the members that are known, not additional ones.
    void stateDecodingAcceptsNullResetTime()
    {
        const QJsonValue value = QJsonDocument::fromJson(
                                     R"({"entries": {"a|b": {"usedPercent": 5, "fired": [75], "resetsAt": null}}, "reauthNotified": ["a"], "other": 1})")
                                     .object();
        AlertState expected;
        expected.entries.insert("a|b", {5, std::nullopt, {75}});
        expected.reauthNotified = QStringList{"a"};
        QCOMPARE(AlertState::fromJson(value), expected);
    }

private:
    // Qt Test runs all the slots on one object, so this survives from row to row. Only
    // workedExample uses it; the other tests keep a local state.
    AlertState m_state;
    // Fetch time of the next row of workedExample, in seconds.
    double m_now = t0;
};

QTEST_GUILESS_MAIN(AlertEvaluatorTest)
#include "tst_AlertEvaluator.moc"
