/*
 * Runs a one-shot timer two ways. The timers from ContinuousTimer::create() run in real time
 * through the Qt event loop, so those tests count timeouts with a signal spy and leave margins
 * around each delay. The timers from a FakeContinuousTimeline run on a clock that the tests move
 * with advance(), so exact times can be compared without waiting. Timers of one timeline share its
 * clock and its record of started delays.
 */
#include "Platform/ContinuousTimer.h"
#include "Platform/FakeContinuousTimeline.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

using namespace Platform;

class TestContinuousTimer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firesOnceAfterTheDelay()
    {
        auto timer = ContinuousTimer::create();
        QSignalSpy spy(timer.get(), &ContinuousTimer::timeout);
        QElapsedTimer elapsed;
        elapsed.start();
        timer->start(0.15);
        QVERIFY(timer->isActive());
        QVERIFY(spy.wait(2000));
        // The limit is 10 ms below the requested 150 ms, so a slightly early wake-up does not fail
        // the test.
        QVERIFY(elapsed.elapsed() >= 140);
        QVERIFY(!timer->isActive());
        // The spy stops waiting at the first timeout. Another 200 ms, longer than the delay
        // itself, would show a timer that repeats.
        QTest::qWait(200);
        QCOMPARE(spy.count(), 1);
    }

    void zeroNegativeAndNanFireAtOnce_data()
    {
        QTest::addColumn<double>("delay");
        QTest::newRow("zero") << 0.0;
        QTest::newRow("negative") << -5.0;
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN();
    }
    void zeroNegativeAndNanFireAtOnce()
    {
        QFETCH(double, delay);
        auto timer = ContinuousTimer::create();
        QSignalSpy spy(timer.get(), &ContinuousTimer::timeout);
        timer->start(delay);
        QVERIFY(spy.wait(500));
    }

    void stopPreventsTheTimeout()
    {
        auto timer = ContinuousTimer::create();
        QSignalSpy spy(timer.get(), &ContinuousTimer::timeout);
        timer->start(0.05);
        timer->stop();
        QVERIFY(!timer->isActive());
        QTest::qWait(200);
        QCOMPARE(spy.count(), 0);
    }

    void restartMovesTheDeadline()
    {
        auto timer = ContinuousTimer::create();
        QSignalSpy spy(timer.get(), &ContinuousTimer::timeout);
        timer->start(0.05);
        timer->start(0.4);
        // 200 ms lies between the replaced deadline (50 ms) and the new one (400 ms), so a count
        // of 0 shows that the first start was dropped.
        QTest::qWait(200);
        QCOMPARE(spy.count(), 0);
        QVERIFY(spy.wait(1000));
        QCOMPARE(spy.count(), 1);
    }

    void hugeDelaysAreAccepted()
    {
        auto timer = ContinuousTimer::create();
        timer->start(std::numeric_limits<double>::infinity());
        QVERIFY(timer->isActive());
        timer->stop();
    }

    void fakeTimelineFiresInDeadlineOrder()
    {
        FakeContinuousTimeline timeline;
        auto factory = timeline.factory();
        auto a = factory();
        auto b = factory();
        QStringList fired;
        connect(a.get(), &ContinuousTimer::timeout, this, [&] { fired << QStringLiteral("a@%1").arg(timeline.now()); });
        connect(b.get(), &ContinuousTimer::timeout, this, [&] { fired << QStringLiteral("b@%1").arg(timeline.now()); });
        a->start(30);
        b->start(10);
        QCOMPARE(timeline.activeCount(), 2);
        QCOMPARE(timeline.nextDeadline(), std::optional<double>(10));
        timeline.advance(5);
        QVERIFY(fired.isEmpty());
        // The clock goes from 5 to 105 in one call, yet each callback sees now() at its own
        // deadline: 10, then 30.
        timeline.advance(100);
        QCOMPARE(fired, (QStringList{"b@10", "a@30"}));
        QCOMPARE(timeline.now(), 105.0);
        QCOMPARE(timeline.activeCount(), 0);
        QCOMPARE(timeline.startedDelays(), (QList<double>{30, 10}));
    }

    void fakeTimerRestartedInsideTimeoutFiresAgainWithinTheSameAdvance()
    {
        FakeContinuousTimeline timeline;
        auto t = timeline.factory()();
        int count = 0;
        connect(t.get(), &ContinuousTimer::timeout, this, [&] {
            if (++count < 3)
                t->start(10);
        });
        t->start(10);
        // The restart counts from the deadline just reached: timeouts fall at 10 and 20 within
        // this advance, and the third at 30 needs 5 more.
        timeline.advance(25);
        QCOMPARE(count, 2);
        timeline.advance(5);
        QCOMPARE(count, 3);
    }
};

QTEST_GUILESS_MAIN(TestContinuousTimer)
#include "tst_ContinuousTimer.moc"
