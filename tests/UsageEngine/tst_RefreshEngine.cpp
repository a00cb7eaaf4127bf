// test-libs: Platform
#include "Auth/OAuthError.h"
#include "Auth/TokenStoreError.h"
#include "EngineTestDoubles.h"
#include "HTTP/HTTPError.h"
#include "UsageCore/UsageFormat.h"
#include "UsageEngine/EngineError.h"
#include "UsageEngine/RefreshEngine.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

using namespace UsageEngine;
using EngineTest::EngineRig;
using Trigger = RefreshEngine::Trigger;
using Kind = AccountState::Kind;

namespace {
// Drives the refresh engine through a rig whose clock and fetches the tests control, so hours of
// timer ticks, backoff and keyring waits run without real waiting. A test adds accounts, scripts
// how their fetches answer, and then asks for a pass or moves time forward. It then reads the
// outcome from fetch counts, account states, backoff entries and the time of the last full pass.
// Order matters: a scripted failure or hold must be in place before the pass it should affect, and
// queued work needs a settle before its results are checked. Times are written as offsets from T,
// the rig's start time.
constexpr double T = EngineRig::t0;

// Returns the error as an exception_ptr because the script stores failures and hands them out
// later, outside any catch block. Leaving out retryAfter gives an error with no server-supplied
// delay, so the engine's own backoff alone decides the retry time.
std::exception_ptr serverError(int code, std::optional<double> retryAfter = std::nullopt)
{
    return std::make_exception_ptr(HTTP::HTTPError::status(code, QString(), retryAfter));
}
} // namespace

// Slots that need an engine build their own rig, so neither time nor account state carries over
// from one to the next. A slot with a matching _data slot runs once per row, again with a new rig
// each time.
class TestRefreshEngine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void constantsAndTriggers()
    {
        // The worked numbers in the other tests rest on these values: ticks at T+300 follow from
        // the default interval, and the 900 in the backoff rows from the cap.
        QCOMPARE(RefreshEngine::defaultInterval, 300.0);
        QCOMPARE(RefreshEngine::minimumInterval, 30.0);
        QCOMPARE(RefreshEngine::maximumBackoff, 900.0);
        // Equality must cover the account as well as the kind. Two sign-in triggers for different
        // accounts ask for different fetches, so treating them as equal could lose one.
        QVERIFY(Trigger::signIn(UsageCore::AccountID(QStringLiteral("a"))) == Trigger::signIn(UsageCore::AccountID(QStringLiteral("a"))));
        QVERIFY(!(Trigger::signIn(UsageCore::AccountID(QStringLiteral("a"))) == Trigger::signIn(UsageCore::AccountID(QStringLiteral("b")))));
        QVERIFY(!(Trigger::manual() == Trigger::wake()));
        EngineRig rig;
        QCOMPARE(rig.engine->interval(), 300.0);
        // The default rig has a Claude source and no console source. The test for a provider
        // without a source depends on this.
        QCOMPARE(rig.engine->sources(UsageCore::ProviderID::claude).size(), 1);
        QCOMPARE(rig.engine->sources(UsageCore::ProviderID::console).size(), 0);
    }

    void intervalRule_data()
    {
        QTest::addColumn<double>("assigned");
        QTest::addColumn<double>("stored");
        // Values under the minimum are raised to 30 rather than rejected, zero and negative ones
        // included.
        QTest::newRow("10") << 10.0 << 30.0;
        QTest::newRow("0") << 0.0 << 30.0;
        QTest::newRow("negative") << -5.0 << 30.0;
        // NaN needs its own row because comparisons with it are false: a clamp that only asks
        // whether the value is below 30 would let it through, and the loop would then compute a
        // NaN delay.
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << 30.0;
        QTest::newRow("45.5") << 45.5 << 45.5;
        // Long intervals are stored as given. The 900 s cap limits the backoff, not the interval.
        QTest::newRow("3600") << 3600.0 << 3600.0;
    }
    void intervalRule()
    {
        QFETCH(double, assigned);
        QFETCH(double, stored);
        EngineRig rig;
        rig.engine->setInterval(assigned);
        QCOMPARE(rig.engine->interval(), stored);
    }

    void timerPassAtStartThenEveryInterval()
    {
        EngineRig rig;
        rig.addAccount(QStringLiteral("a"));
        // With no full pass yet there is nothing to count from, so the first tick is due at once.
        QCOMPARE(rig.engine->delayUntilNextTick(), 0.0);
        rig.engine->start();
        // A second loop would double the fetches, which the call count of 1 just below would show.
        rig.engine->start(); // one loop only
        EngineRig::settle();
        QCOMPARE(rig.script->calls, 1);
        QCOMPARE(rig.engine->lastFullPass(), std::optional<double>(T));
        QCOMPARE(rig.state(QStringLiteral("a")).kind, Kind::ok);
        // A timer pass never shows the account refreshing.
        for (const auto &change : rig.stateChanges)
            QVERIFY(change.second.kind != Kind::refreshing);

        rig.advance(100);
        // The delay is the last full pass plus the interval minus now: T+300 less T+100 leaves
        // 200.
        QCOMPARE(rig.engine->delayUntilNextTick(), 200.0);
        // Stops at T+299, one second short, so that the next step shows the tick landing on T+300
        // and not before.
        rig.advance(199);
        QCOMPARE(rig.script->calls, 1);
        rig.advance(1);
        QCOMPARE(rig.script->calls, 2);
        QCOMPARE(rig.engine->lastFullPass(), std::optional<double>(T + 300));
        rig.advance(300);
        QCOMPARE(rig.script->calls, 3);
        // One pending sleep remains after three ticks. A second loop, or a sleep left behind by an
        // earlier tick, would raise this count.
        QCOMPARE(rig.timeline.activeCount(), 1);
    }

    void manualPassMovesTheNextTickSignInPassDoesNot()
    {
        EngineRig rig;
        rig.addAccount(QStringLiteral("a"));
        rig.engine->start();
        rig.advance(200);
        // A sign-in pass covers chosen accounts only, so it must not count as a full pass. If it
        // did, each sign-in would postpone the refresh of the other accounts. Here the full pass
        // time stays at T although a was fetched at T+200.
        rig.refreshNow(Trigger::signIn(UsageCore::AccountID(QStringLiteral("a"))));
        QCOMPARE(rig.script->calls, 2);
        QCOMPARE(rig.engine->lastFullPass(), std::optional<double>(T));
        rig.advance(100); // T+300: the timer pass
        QCOMPARE(rig.script->calls, 3);
        rig.advance(100); // T+400
        // A manual pass does count as full, so the next tick moves from T+600 to T+700. The 299
        // and 1 second steps below check both sides of that moment.
        rig.refreshNow(Trigger::manual());
        QCOMPARE(rig.script->calls, 4);
        QCOMPARE(rig.engine->delayUntilNextTick(), 300.0);
        rig.advance(299);
        QCOMPARE(rig.script->calls, 4);
        rig.advance(1); // T+700
        QCOMPARE(rig.script->calls, 5);
    }

    void shorterIntervalRunsAtOnceLongerSleepsLonger()
    {
        EngineRig rig;
        rig.addAccount(QStringLiteral("a"));
        rig.engine->start();
        EngineRig::settle();
        rig.advance(100);
        // Counts the sleeps started so far. Assigning the interval already in use must not cancel
        // the running sleep and begin another, so the count has to stay the same.
        const qsizetype sleepsBefore = rig.timeline.startedDelays().size();
        rig.engine->setInterval(300); // same value: nothing restarts
        EngineRig::settle();
        QCOMPARE(rig.timeline.startedDelays().size(), sleepsBefore);
        // The last full pass was at T, 100 seconds ago, which is more than the new 60. The tick is
        // therefore overdue and runs now, at T+100, instead of waiting for the old sleep to end at
        // T+300.
        rig.engine->setInterval(60);
        EngineRig::settle();
        QCOMPARE(rig.script->calls, 2);
        QCOMPARE(rig.engine->lastFullPass(), std::optional<double>(T + 100));

        // Counted from the pass at T+100, the next tick is now T+700. The sleep already running
        // for the 60 second interval must not trigger a pass earlier.
        rig.engine->setInterval(600);
        EngineRig::settle();
        rig.advance(599);
        QCOMPARE(rig.script->calls, 2);
        rig.advance(1);
        QCOMPARE(rig.script->calls, 3);
    }

    void longerIntervalMakesTheLoopSleepUntilItsEnd()
    {
        EngineRig rig;
        rig.addAccount(QStringLiteral("a"));
        rig.engine->start();
        rig.advance(100);
        // The sleep in progress was meant to end at T+300. The step to T+500 crosses that moment,
        // and no fetch may happen there because the new tick time is T+600.
        rig.engine->setInterval(600);
        rig.advance(400); // T+500
        QCOMPARE(rig.script->calls, 1);
        rig.advance(100); // T+600
        QCOMPARE(rig.script->calls, 2);
    }

    void stopEndsTimerPassesOnly()
    {
        EngineRig rig;
        rig.addAccount(QStringLiteral("a"));
        rig.engine->start();
        EngineRig::settle();
        rig.engine->stop();
        QVERIFY(!rig.engine->isRunning());
        rig.advance(1000);
        QCOMPARE(rig.script->calls, 1);
        // Stopping ends the loop but not requests made by hand. This pass runs at T+1000 and
        // becomes the last full pass.
        rig.refreshNow(Trigger::manual());
        QCOMPARE(rig.script->calls, 2);
        rig.advance(100);
        // The delay is worked out from the last full pass even while the loop is stopped: T+1300
        // less T+1100 is 200.
        QCOMPARE(rig.engine->delayUntilNextTick(), 200.0);
        // Starting again picks up that schedule. The engine has a full pass on record, so unlike
        // the first start it does not fetch at once but waits out the remaining 200 seconds.
        rig.engine->start();
        rig.advance(200);
        QCOMPARE(rig.script->calls, 3);
    }

    void triggersDuringAPassGiveExactlyOneMorePass()
    {
        EngineRig rig;
        rig.addAccount(QStringLiteral("a"));
        rig.addAccount(QStringLiteral("b"));
        // b is backing off: a manual pass would fetch it, a network pass not.
        rig.script->failures.insert(QStringLiteral("b"), serverError(500));
        // Fetches both accounts once and leaves b in backoff, so two calls lie behind the baseline
        // taken below.
        rig.refreshNow(Trigger::manual());
        QCOMPARE(rig.state(QStringLiteral("b")).kind, Kind::failed);
        const int before = rig.script->calls;

        // Held fetches stay unanswered, which keeps the pass in flight while further requests
        // arrive.
        rig.script->hold = true;
        auto first = rig.ask(Trigger::manual());
        EngineRig::settle();
        QVERIFY(rig.engine->isPassInFlight());
        // These three requests arrive while the pass is running and must share one re-run. Network
        // is asked last on purpose: the checks below expect the re-run to follow it and so skip b.
        auto m = rig.ask(Trigger::manual());
        auto w = rig.ask(Trigger::wake());
        auto n = rig.ask(Trigger::network());
        EngineRig::settle();
        QCOMPARE(rig.script->calls - before, 2);
        // Nobody is told the work is done while the held pass is open, and that includes the
        // caller who started it.
        QVERIFY(!*m && !*w && !*n && !*first);
        rig.script->releaseAll();
        EngineRig::settle();
        QVERIFY(*first && *m && *w && *n);
        // Two calls belong to the held pass, which fetched a and b, and one to the re-run, which
        // fetched only a. Three separate re-runs would give a higher total.
        QCOMPARE(rig.script->calls - before, 3);
        // The re-run was the network pass: b, backing off, was left out.
        QCOMPARE(rig.fetchesOf(QStringLiteral("a")), 3);
        QCOMPARE(rig.fetchesOf(QStringLiteral("b")), 2);
        QVERIFY(!rig.engine->isPassInFlight());
    }

    void signInAndManualRequestsDuringAPassAreBothServed()
    {
        EngineRig rig;
        rig.addAccount(QStringLiteral("a"));
        rig.refreshNow(Trigger::manual());
        rig.script->hold = true;
        auto first = rig.ask(Trigger::manual());
        EngineRig::settle();
        const auto c = rig.addAccount(QStringLiteral("c"), UsageCore::ProviderID::claude, true); // paused, new
        // Neither request alone would be enough. A manual pass skips c because it is paused, and a
        // sign-in pass for c skips a because a already has a snapshot. The merged re-run must
        // therefore keep the sign-in account next to the manual request.
        auto s = rig.ask(Trigger::signIn(c));
        auto m = rig.ask(Trigger::manual());
        rig.script->releaseAll();
        EngineRig::settle();
        QVERIFY(*first && *s && *m);
        // The re-run fetched the signed-in (paused) account and a.
        QCOMPARE(rig.fetchesOf(QStringLiteral("c")), 1);
        // One fetch each from the opening pass, the held pass and the re-run.
        QCOMPARE(rig.fetchesOf(QStringLiteral("a")), 3);
        QCOMPARE(rig.state(QStringLiteral("c")).kind, Kind::ok);
    }

    void timerTickDuringASignInPassRunsRightAfterIt()
    {
        EngineRig rig;
        const auto a = rig.addAccount(QStringLiteral("a"));
        rig.engine->start();
        rig.advance(290);
        rig.script->hold = true;
        // The sign-in pass starts at T+290 and stays open across the tick due at T+300.
        auto s = rig.ask(Trigger::signIn(a));
        EngineRig::settle();
        rig.advance(20); // T+310: the tick waits for the sign-in pass
        // Still the first timer fetch and the sign-in fetch. The tick at T+300 neither started a
        // pass beside the running one nor was lost.
        QCOMPARE(rig.script->calls, 2);
        rig.script->releaseAll();
        EngineRig::settle();
        QVERIFY(*s);
        QCOMPARE(rig.script->calls, 3);
        // The full pass time is when the delayed tick really ran, T+310, not when it was due, so
        // the next tick is counted from there.
        QCOMPARE(rig.engine->lastFullPass(), std::optional<double>(T + 310));
    }

    void backoffDoublesUpToItsCap_data()
    {
        QTest::addColumn<double>("interval");
        QTest::addColumn<QList<double>>("delays");
        // The delay is the interval doubled for each further failure and cut at 900. From 300 it
        // goes to 600, and the next step would be 1200, so 900 is used from then on.
        QTest::newRow("300") << 300.0 << QList<double>{300, 600, 900, 900};
        // The fifth failure would give 960, just over the cap, which makes it the first delay to
        // be cut.
        QTest::newRow("60") << 60.0 << QList<double>{60, 120, 240, 480, 900, 900};
        // An interval above the cap is cut from the first failure on, so the account is due again
        // before the next tick comes.
        QTest::newRow("1800") << 1800.0 << QList<double>{900, 900};
    }
    void backoffDoublesUpToItsCap()
    {
        QFETCH(double, interval);
        QFETCH(QList<double>, delays);
        EngineRig rig;
        rig.engine->setInterval(interval);
        rig.addAccount(QStringLiteral("a"));
        rig.script->failAll = serverError(503);
        for (int i = 0; i < delays.size(); ++i) {
            rig.refreshNow(Trigger::manual()); // manual ignores the backoff
            const auto b = rig.engine->backoff(UsageCore::AccountID(QStringLiteral("a")));
            QVERIFY(b);
            QCOMPARE(b->failures, i + 1);
            // The delay runs from the current failure, not from the first one. The clock moves 10
            // seconds between rounds, so a retry time based on an earlier round would be off by
            // that much.
            QCOMPARE(b->retryAt - rig.clock.now(), delays[i]);
            const auto state = rig.state(QStringLiteral("a"));
            QCOMPARE(state.kind, Kind::failed);
            // The state carries the same retry time as the backoff entry, so a countdown built
            // from it agrees with when the engine will try again.
            QCOMPARE(state.retryAt, std::optional<double>(b->retryAt));
            QCOMPARE(state.message, QStringLiteral("HTTP 503"));
            rig.advance(10);
        }
        // One success must clear the failure count, not just the retry time. The next failure then
        // starts again at the first delay instead of going on from where the doubling stopped.
        rig.script->failAll = nullptr;
        rig.refreshNow(Trigger::manual());
        QVERIFY(!rig.engine->backoff(UsageCore::AccountID(QStringLiteral("a"))));
        rig.script->failAll = serverError(503);
        rig.refreshNow(Trigger::manual());
        QCOMPARE(rig.engine->backoff(UsageCore::AccountID(QStringLiteral("a")))->retryAt - rig.clock.now(), delays[0]);
    }

    void retryAfterLongerWinsButStaysBounded_data()
    {
        QTest::addColumn<double>("retryAfter");
        QTest::addColumn<double>("delay");
        // A server delay can lengthen the wait but not shorten it: 120 against the engine's own
        // 300 gives 300.
        QTest::newRow("shorter") << 120.0 << 300.0;
        QTest::newRow("equal") << 300.0 << 300.0;
        // The 900 second cap holds only for the engine's own doubling, so a server asking for an
        // hour gets it.
        QTest::newRow("longer") << 3600.0 << 3600.0;
        // The server's delay has a bound of its own, one day, so a huge value cannot park an
        // account for years.
        QTest::newRow("huge") << 1e9 << 86400.0;
        // An infinite value is ignored rather than cut to the bound, which leaves the ordinary
        // 300.
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 300.0;
    }
    void retryAfterLongerWinsButStaysBounded()
    {
        QFETCH(double, retryAfter);
        QFETCH(double, delay);
        EngineRig rig;
        rig.addAccount(QStringLiteral("a"));
        rig.script->failAll = serverError(429, retryAfter);
        rig.refreshNow(Trigger::manual());
        QCOMPARE(rig.engine->backoff(UsageCore::AccountID(QStringLiteral("a")))->retryAt - rig.clock.now(), delay);
    }

    void automaticPassesRespectTheBackoffManualDoesNot_data()
    {
        QTest::addColumn<int>("trigger");
        QTest::addColumn<bool>("fetched");
        QTest::newRow("wake") << int(Trigger::Kind::wake) << false;
        QTest::newRow("network") << int(Trigger::Kind::network) << false;
        QTest::newRow("timer") << int(Trigger::Kind::timer) << false;
        QTest::newRow("manual") << int(Trigger::Kind::manual) << true;
    }
    void automaticPassesRespectTheBackoffManualDoesNot()
    {
        QFETCH(int, trigger);
        QFETCH(bool, fetched);
        EngineRig rig;
        rig.addAccount(QStringLiteral("a"));
        rig.script->failAll = serverError(500);
        // Puts a into backoff at T with its retry at T+300. The script then stops failing, so from
        // here on only the backoff can prevent a successful fetch.
        rig.refreshNow(Trigger::manual());
        rig.script->failAll = nullptr;
        rig.advance(180); // two minutes before the retry time
        const Trigger t{Trigger::Kind(trigger), {}};
        if (t.kind == Trigger::Kind::timer)
            rig.engine->start();
        else
            rig.refreshNow(t);
        EngineRig::settle();
        // One call is the failure that started the backoff. A second appears only in the manual
        // row.
        QCOMPARE(rig.fetchesOf(QStringLiteral("a")), fetched ? 2 : 1);
        // From the retry time on (not strictly later) it is due again.
        rig.advance(120);
        rig.refreshNow(Trigger::wake());
        QCOMPARE(rig.state(QStringLiteral("a")).kind, Kind::ok);
    }

    // The failure is applied when its answer comes, a moment after the pass
    // began; the retry still falls on the tick the countdown names, also
    // when the wall clock reads a little behind the continuous one then.
    void failedAccountIsRetriedWhenItsCountdownEnds_data()
    {
        QTest::addColumn<double>("answerSeconds");
        QTest::addColumn<double>("wallClockBehind");
        QTest::newRow("answer after 50 ms") << 0.05 << 0.0;
        QTest::newRow("answer after 0.9 s") << 0.9 << 0.0;
        // The row that shows what the delay must be counted from. Taken from the late answer, the
        // retry would be at T+320, the tick at T+300 would pass the account over, and it would
        // wait until T+600.
        QTest::newRow("answer at the time-out") << 20.0 << 0.0;
        // At the tick the wall clock reads T+299.5 while the retry time is about T+300. A strict
        // comparison would skip the account for a whole further interval.
        QTest::newRow("wall clock half a second behind") << 0.05 << 0.5;
    }
    void failedAccountIsRetriedWhenItsCountdownEnds()
    {
        QFETCH(double, answerSeconds);
        QFETCH(double, wallClockBehind);
        EngineRig rig;
        rig.addAccount(QStringLiteral("a"));
        rig.script->failAll = serverError(500);
        rig.script->hold = true;
        rig.engine->start();
        EngineRig::settle();
        QCOMPARE(rig.fetchesOf(QStringLiteral("a")), 1);
        // Time passes while the fetch is held, so the failure is applied this long after the pass
        // began.
        rig.advance(answerSeconds);
        rig.script->releaseAll();
        EngineRig::settle();
        rig.script->failAll = nullptr;
        QCOMPARE(rig.state(QStringLiteral("a")).kind, Kind::failed);
        const std::optional<double> retryAt = rig.state(QStringLiteral("a")).retryAt;
        QVERIFY(retryAt);

        // A minute later the popover says "Retrying in 4m".
        rig.advance(60 - answerSeconds);
        QCOMPARE(UsageCore::UsageFormat::countdown(*retryAt - rig.clock.now()), QStringLiteral("4m"));

        // The next tick retries it, within a second of the time shown.
        rig.clock.advance(-wallClockBehind);
        // Reaches 298.5 seconds after the start, where no retry may have happened yet. The 2
        // seconds below then carry it past the tick at 300.
        rig.advance(240 - 1.5);
        QCOMPARE(rig.fetchesOf(QStringLiteral("a")), 1);
        rig.advance(2);
        QCOMPARE(rig.fetchesOf(QStringLiteral("a")), 2);
        QVERIFY(rig.engine->lastFullPass());
        QVERIFY(std::abs(*retryAt - *rig.engine->lastFullPass()) <= 1.0);
        QCOMPARE(rig.state(QStringLiteral("a")).kind, Kind::ok);
    }

    void pausedAndSignInNeedingAccountsAreSkipped()
    {
        EngineRig rig;
        const auto p = rig.addAccount(QStringLiteral("p"), UsageCore::ProviderID::claude, true);
        const auto r = rig.addAccount(QStringLiteral("r"));
        const auto other = rig.addAccount(QStringLiteral("o"));
        // Sets the state directly, so r needs a sign-in without a rejected fetch first.
        rig.store->setState(AccountState::needsReauth(QStringLiteral("x")), r);
        for (const auto &t : {Trigger::manual(), Trigger::wake(), Trigger::network(), Trigger::timer()})
            rig.refreshNow(t);
        QCOMPARE(rig.fetchesOf(QStringLiteral("p")), 0);
        QCOMPARE(rig.fetchesOf(QStringLiteral("r")), 0);
        QVERIFY(rig.fetchesOf(QStringLiteral("o")) > 0);
        // A sign-in pass for another account fetches p, which has no snapshot
        // yet, but not o, which has one.
        const int oBefore = rig.fetchesOf(QStringLiteral("o"));
        // The pass for r must fetch r although its state asks for a sign-in, since the sign-in
        // that would cure it has just taken place.
        rig.refreshNow(Trigger::signIn(r));
        QCOMPARE(rig.fetchesOf(QStringLiteral("r")), 1);
        QCOMPARE(rig.fetchesOf(QStringLiteral("p")), 1);
        QCOMPARE(rig.fetchesOf(QStringLiteral("o")), oBefore);
        // Now p has a snapshot: only the pass for p itself fetches it.
        rig.refreshNow(Trigger::signIn(other));
        QCOMPARE(rig.fetchesOf(QStringLiteral("p")), 1);
        rig.refreshNow(Trigger::signIn(p));
        QCOMPARE(rig.fetchesOf(QStringLiteral("p")), 2);
    }

    void noAccountsStillSetsTheFullPassTime()
    {
        EngineRig rig;
        // A pass with nothing to fetch still has to be recorded. Without a full pass time the next
        // tick would be due at once, again and again, and the loop would never sleep.
        rig.refreshNow(Trigger::manual());
        QCOMPARE(rig.engine->lastFullPass(), std::optional<double>(T));
        QVERIFY(rig.store->states().isEmpty());
    }

    void manualPassShowsRefreshingUntilApplied()
    {
        EngineRig rig;
        rig.addAccount(QStringLiteral("a"));
        // The hold makes the in-between state visible. Without it the pass would be finished by
        // the time the test looks.
        rig.script->hold = true;
        auto done = rig.ask(Trigger::manual());
        EngineRig::settle();
        QCOMPARE(rig.state(QStringLiteral("a")).kind, Kind::refreshing);
        rig.script->releaseAll();
        EngineRig::settle();
        QVERIFY(*done);
        QCOMPARE(rig.state(QStringLiteral("a")).kind, Kind::ok);
    }

    void unauthorizedOnceRefreshesTokensAndRetries()
    {
        EngineRig rig;
        rig.addAccount(QStringLiteral("a"));
        // The stored token is refused, so the engine has to get a new one and repeat the fetch
        // within the same pass. The log lists each call as account and token, which shows the
        // second call using the new token.
        rig.script->rejectedTokens.insert(QStringLiteral("tok-a"));
        rig.refreshNow(Trigger::manual());
        QCOMPARE(rig.refresher->calls, 1);
        QCOMPARE(rig.script->log, (QStringList{"a:tok-a", "a:fresh-1"}));
        QCOMPARE(rig.state(QStringLiteral("a")).kind, Kind::ok);
        // A refusal cured by a new token is no failure, so it must not leave a backoff behind.
        QVERIFY(!rig.engine->backoff(UsageCore::AccountID(QStringLiteral("a"))));
    }

    void unauthorizedTwiceNeedsSignIn()
    {
        EngineRig rig;
        rig.addAccount(QStringLiteral("a"));
        // Refuses the refreshed token too. The engine must stop after one token refresh; otherwise
        // a provider that keeps refusing would trap it in a loop of refreshes and fetches.
        rig.script->rejectedTokens = {QStringLiteral("tok-a"), QStringLiteral("fresh-1")};
        rig.refreshNow(Trigger::manual());
        QCOMPARE(rig.refresher->calls, 1);
        QCOMPARE(rig.script->calls, 2);
        QCOMPARE(rig.state(QStringLiteral("a")),
                 AccountState::needsReauth(QStringLiteral("The provider rejected this sign-in. Please sign in again.")));
        // Waiting cannot cure a refused sign-in, so there is no retry time. The account stays out
        // of passes through its state instead.
        QVERIFY(!rig.engine->backoff(UsageCore::AccountID(QStringLiteral("a"))));
        // Skipped from now on, even by a manual pass, until a sign-in resets it.
        rig.refreshNow(Trigger::manual());
        QCOMPARE(rig.script->calls, 2);
        rig.engine->reset(UsageCore::AccountID(QStringLiteral("a")));
        QCOMPARE(rig.state(QStringLiteral("a")).kind, Kind::idle);
    }

    void unauthorizedWithFailingTokenRefresh_data()
    {
        QTest::addColumn<bool>("invalidGrant");
        QTest::newRow("invalid_grant") << true;
        QTest::newRow("network") << false;
    }
    void unauthorizedWithFailingTokenRefresh()
    {
        QFETCH(bool, invalidGrant);
        EngineRig rig;
        rig.addAccount(QStringLiteral("a"));
        rig.script->rejectedTokens.insert(QStringLiteral("tok-a"));
        // Both rows fail to get a new token, but for different reasons. A refused grant means the
        // user has to act, while a time-out says nothing about the sign-in and must stay an
        // ordinary failure that is retried.
        rig.refresher->error = invalidGrant
            ? std::make_exception_ptr(Auth::OAuthError::invalidGrant())
            : std::make_exception_ptr(Auth::OAuthError::tokenEndpoint(
                  HTTP::HTTPError::transport(QStringLiteral("The request timed out."), -1001)));
        rig.refreshNow(Trigger::manual());
        const auto state = rig.state(QStringLiteral("a"));
        if (invalidGrant) {
            QCOMPARE(state, AccountState::needsReauth(QStringLiteral("Your sign-in has expired. Please sign in again.")));
            QVERIFY(!rig.engine->backoff(UsageCore::AccountID(QStringLiteral("a"))));
        } else {
            QCOMPARE(state.kind, Kind::failed);
            QCOMPARE(rig.engine->backoff(UsageCore::AccountID(QStringLiteral("a")))->failures, 1);
        }
    }

    void failureMarksReadingsStale()
    {
        EngineRig rig;
        const auto a = rig.addAccount(QStringLiteral("a"));
        rig.refreshNow(Trigger::manual());
        QVERIFY(!rig.store->snapshots().value(a).readings.begin()->isStale);
        rig.script->failAll = serverError(500);
        rig.refreshNow(Trigger::manual());
        // The old readings stay in the store after a failure and are marked, so the last known
        // numbers can still be shown as out of date.
        for (const auto &r : rig.store->snapshots().value(a).readings)
            QVERIFY(r.isStale);
    }

    void fallbackSources()
    {
        auto second = std::make_shared<EngineTest::SourceScript>();
        EngineRig rig;
        // Holds a reference to rig, so rig has to outlive the fetches made through second. It
        // does, because rig2 is declared later and destroyed first.
        second->now = [&rig] { return rig.clock.now(); };
        // The list order is the order in which the sources are tried.
        auto rig2 = std::make_unique<EngineRig>(QList<std::shared_ptr<const UsageSource>>{
            std::make_shared<EngineTest::FakeUsageSource>(QStringLiteral("first"), UsageCore::ProviderID::claude, rig.script),
            std::make_shared<EngineTest::FakeUsageSource>(QStringLiteral("second"), UsageCore::ProviderID::claude, second)});
        rig2->script = rig.script;
        const auto a = rig2->addAccount(QStringLiteral("a"));
        rig.script->failAll = std::make_exception_ptr(HTTP::HTTPError::decoding(QStringLiteral("X")));
        rig2->refreshNow(Trigger::manual());
        QCOMPARE(rig2->state(QStringLiteral("a")).kind, Kind::ok);
        // The reading names the source that really answered, so a fallback can be told from a
        // normal fetch.
        QCOMPARE(rig2->store->snapshots().value(a).readings.begin()->source.rawValue, QStringLiteral("second"));

        second->failAll = std::make_exception_ptr(HTTP::HTTPError::decoding(QStringLiteral("Y")));
        rig2->refreshNow(Trigger::manual());
        // When both sources fail, the error of the first is reported, X and not Y.
        QCOMPARE(rig2->state(QStringLiteral("a")).message, QStringLiteral("Unexpected response: X"));

        // A turned-off source is left out: with both off there is no source.
        rig2->engine->setDisabledSources({UsageCore::SourceID(QStringLiteral("first")), UsageCore::SourceID(QStringLiteral("second"))});
        // Adds up the calls to both sources, so an unchanged sum shows that neither was asked.
        const int calls = rig.script->calls + second->calls;
        rig2->refreshNow(Trigger::manual());
        QCOMPARE(rig.script->calls + second->calls, calls);
        QCOMPARE(rig2->state(QStringLiteral("a")).message, QStringLiteral("No Claude usage source is turned on."));
    }

    void providerWithoutSourceFailsWithNoSource()
    {
        EngineRig rig;
        rig.addAccount(QStringLiteral("api"), UsageCore::ProviderID::console);
        rig.refreshNow(Trigger::manual());
        const auto state = rig.state(QStringLiteral("api"));
        QCOMPARE(state.kind, Kind::failed);
        QCOMPARE(state.message, QStringLiteral("No Claude API usage source is turned on."));
        // Having no source counts as a failure with backoff, like a failed fetch, although no
        // fetch took place.
        QCOMPARE(rig.engine->backoff(UsageCore::AccountID(QStringLiteral("api")))->failures, 1);
        QCOMPARE(rig.script->calls, 0);
    }

    void resultsAreAppliedInFinishOrder()
    {
        EngineRig rig;
        rig.addAccount(QStringLiteral("1"));
        rig.addAccount(QStringLiteral("2"));
        rig.addAccount(QStringLiteral("3"));
        rig.script->hold = true;
        auto done = rig.ask(Trigger::manual());
        EngineRig::settle();
        QCOMPARE(rig.script->calls, 3); // all three at once
        // Answers come in an order unlike the one the accounts were added in. Each settle lets one
        // result be applied before the next is released, so a slow account cannot hold back the
        // others.
        for (const char *id : {"3", "1", "2"}) {
            rig.script->release(QString::fromLatin1(id));
            EngineRig::settle();
        }
        QVERIFY(*done);
        QCOMPARE(rig.recorded, (QStringList{"3", "1", "2"}));
    }

    void resultForARemovedAccountIsDropped()
    {
        EngineRig rig;
        const auto a = rig.addAccount(QStringLiteral("a"));
        rig.script->hold = true;
        auto done = rig.ask(Trigger::manual());
        EngineRig::settle();
        // Removes the account while its fetch is still open. The late answer must not bring back a
        // state or a backoff entry for it, yet the request itself still has to finish.
        rig.store->setAccounts({});
        rig.script->releaseAll();
        EngineRig::settle();
        QVERIFY(*done);
        QVERIFY(rig.recorded.isEmpty());
        QVERIFY(!rig.store->states().contains(a));
        QVERIFY(!rig.engine->backoff(a));
    }

    void wallClockSetBackCannotStallRefreshing()
    {
        EngineRig rig;
        rig.addAccount(QStringLiteral("a"));
        rig.engine->start();
        EngineRig::settle();
        rig.script->failAll = serverError(500);
        rig.refreshNow(Trigger::manual()); // backoff 300 s
        rig.script->failAll = nullptr;
        rig.clock.advance(-86400); // the wall clock jumps back a day
        // The sleep is measured on the continuous clock. Measured on the wall clock, which now
        // reads T-86400, the next tick would be more than a day away.
        QCOMPARE(rig.engine->delayUntilNextTick(), 300.0);
        rig.advance(300); // the loop still ticks after one interval
        QCOMPARE(rig.fetchesOf(QStringLiteral("a")), 2); // still backing off: now+300 at most
        // At the first tick the wall clock reads T-86100, and the stored retry at T+300 is cut to
        // T-85800. This step reaches exactly that moment. The shortened time has to be kept, since
        // cutting it afresh at each tick would push the retry ahead for ever.
        rig.advance(300);
        QCOMPARE(rig.fetchesOf(QStringLiteral("a")), 3);
        QCOMPARE(rig.state(QStringLiteral("a")).kind, Kind::ok);
    }

    // Fetches that timed out on the keyring wait without backoff or error;
    // when the keyring answers again a pass of its own fetches exactly
    // those accounts, and leaves the next tick where it was.
    void keyringAnswerFetchesTheAccountsThatWaited()
    {
        EngineRig rig;
        rig.addAccount(QStringLiteral("fine"));
        rig.addAccount(QStringLiteral("broken"));
        rig.script->failures.insert(QStringLiteral("broken"), serverError(500));
        rig.refreshNow(Trigger::manual());
        // Added after the first pass, so this account has never been fetched when the keyring
        // stops answering.
        const auto waiting = rig.addAccount(QStringLiteral("waiting"));
        rig.tokens->failLoads(Auth::TokenStoreError::timedOut());
        rig.advance(10);
        // At T+10 the account broken is still in backoff and left out of this pass. Of the others,
        // only the new account ends up waiting for the keyring.
        rig.refreshNow(Trigger::wake());
        // A keyring time-out says nothing about the account, so it stays idle instead of showing
        // an error.
        QCOMPARE(rig.state(QStringLiteral("waiting")), AccountState::idle());
        QVERIFY(!rig.engine->backoff(waiting));
        QVERIFY(rig.engine->waitsForKeyring(waiting));
        QVERIFY(!rig.engine->waitsForKeyring(UsageCore::AccountID(QStringLiteral("fine"))));
        // These three values are taken before the keyring answers, to show that the pass it starts
        // touches neither the other accounts nor the tick schedule.
        const auto lastFullPass = rig.engine->lastFullPass();
        const int fine = rig.fetchesOf(QStringLiteral("fine"));
        const int broken = rig.fetchesOf(QStringLiteral("broken"));

        rig.tokens->failLoads(std::nullopt);
        rig.advance(5);
        rig.engine->keyringAnswered();
        EngineRig::settle();
        QCOMPARE(rig.fetchesOf(QStringLiteral("waiting")), 1);
        QCOMPARE(rig.state(QStringLiteral("waiting")), AccountState::ok());
        // The last reported change is refreshing although the state now reads ok: a successful
        // result sets the state without a report of its own in this list.
        QCOMPARE(rig.stateChanges.last().first, QStringLiteral("waiting"));
        QCOMPARE(rig.stateChanges.last().second, AccountState::refreshing());
        QCOMPARE(rig.fetchesOf(QStringLiteral("fine")), fine);
        QCOMPARE(rig.fetchesOf(QStringLiteral("broken")), broken);
        QCOMPARE(rig.engine->lastFullPass(), lastFullPass);
        QVERIFY(!rig.engine->isWaitingForKeyring());

        // With nobody waiting, an answer starts no pass.
        QSignalSpy passes(rig.engine.get(), &RefreshEngine::passesFinished);
        rig.engine->keyringAnswered();
        EngineRig::settle();
        QCOMPARE(passes.size(), 0);
    }

    void keyringAnswerDuringAPassRunsAfterIt()
    {
        EngineRig rig;
        rig.addAccount(QStringLiteral("fine"));
        rig.refreshNow(Trigger::manual());
        rig.addAccount(QStringLiteral("waiting"));
        rig.tokens->failLoads(Auth::TokenStoreError::timedOut());
        // The fetch of fine is held and keeps the pass open, while waiting fails earlier, at
        // loading its token, and is noted as waiting.
        rig.script->hold = true;
        auto done = rig.ask(Trigger::manual());
        EngineRig::settle();
        QVERIFY(rig.engine->waitsForKeyring(UsageCore::AccountID(QStringLiteral("waiting"))));
        rig.tokens->failLoads(std::nullopt);
        rig.engine->keyringAnswered();
        EngineRig::settle();
        // The answer came during the pass, so its own pass must neither run beside it nor be
        // forgotten.
        QCOMPARE(rig.fetchesOf(QStringLiteral("waiting")), 0);
        rig.script->releaseAll();
        // The follow-up pass needs more turns of the event loop. The limit of 100 makes a request
        // that never finishes fail the check below instead of hanging the run.
        for (int i = 0; i < 100 && !*done; ++i)
            EngineRig::settle();
        QVERIFY(*done);
        QCOMPARE(rig.fetchesOf(QStringLiteral("waiting")), 1);
        // Once in the opening pass and once in the held one. The follow-up pass left it alone.
        QCOMPARE(rig.fetchesOf(QStringLiteral("fine")), 2);
        QCOMPARE(rig.state(QStringLiteral("waiting")), AccountState::ok());
    }

    void resetForgetsBackoffAndSetsIdle()
    {
        EngineRig rig;
        const auto a = rig.addAccount(QStringLiteral("a"));
        rig.script->failAll = serverError(500);
        rig.refreshNow(Trigger::manual());
        rig.engine->reset(a);
        QVERIFY(!rig.engine->backoff(a));
        QCOMPARE(rig.state(QStringLiteral("a")), AccountState::idle());
        // Resetting an account that is already idle must not report a change, so listeners do not
        // redraw for nothing.
        const auto changes = rig.stateChanges.size();
        rig.engine->reset(a); // idle again: no callback
        QCOMPARE(rig.stateChanges.size(), changes);
    }

    void requiresReauthTable()
    {
        // The answer is true only where a new sign-in is the cure: a refused grant, no refresh
        // token, or a sign-in the provider rejected.
        QVERIFY(RefreshEngine::requiresReauth(std::make_exception_ptr(Auth::OAuthError::invalidGrant())));
        QVERIFY(RefreshEngine::requiresReauth(std::make_exception_ptr(Auth::OAuthError::noRefreshToken())));
        QVERIFY(RefreshEngine::requiresReauth(std::make_exception_ptr(EngineError::unauthorized())));
        QVERIFY(!RefreshEngine::requiresReauth(std::make_exception_ptr(Auth::OAuthError::refreshNotAllowed())));
        QVERIFY(!RefreshEngine::requiresReauth(std::make_exception_ptr(EngineError::noSource(UsageCore::ProviderID::codex))));
        // A bare 401 is not enough, because a refreshed token may still cure it, as in
        // unauthorizedOnceRefreshesTokensAndRetries.
        QVERIFY(!RefreshEngine::requiresReauth(serverError(401)));
    }
};

// Runs the slots with an event loop but no display. The moc include after it is needed because the
// class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestRefreshEngine)
#include "tst_RefreshEngine.moc"
