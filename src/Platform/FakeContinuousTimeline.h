#pragma once

#include "Platform/ContinuousTimer.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <optional>

namespace Platform {

class FakeContinuousTimer;

// A virtual continuous clock for tests: its timers fire only when the test
// moves the timeline forward with advance().
class FakeContinuousTimeline : public QObject {
    Q_OBJECT
public:
    explicit FakeContinuousTimeline(QObject *parent = nullptr);
    ~FakeContinuousTimeline() override;

    // Seconds since the timeline was made.
    double now() const { return m_now; }
    // Moves time forward, firing every timer that falls due on the way, in
    // deadline order; each timeout() runs to completion before the next.
    void advance(double seconds);

    // Hands out timers bound to this timeline.
    ContinuousTimerFactory factory();

    // Timers currently running, and the earliest deadline among them.
    int activeCount() const;
    std::optional<double> nextDeadline() const;
    // The delays that start() was called with, in call order.
    const QList<double> &startedDelays() const { return m_started; }
    void clearStartedDelays() { m_started.clear(); }

private:
    friend class FakeContinuousTimer;
    FakeContinuousTimer *nextDue(double limit) const;

    double m_now = 0;
    QList<QPointer<FakeContinuousTimer>> m_timers;
    QList<double> m_started;
};

class FakeContinuousTimer final : public ContinuousTimer {
    Q_OBJECT
public:
    explicit FakeContinuousTimer(FakeContinuousTimeline *timeline);

    void start(double seconds) override;
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    double deadline() const { return m_deadline; }

private:
    friend class FakeContinuousTimeline;
    QPointer<FakeContinuousTimeline> m_timeline;
    double m_deadline = 0;
    quint64 m_order = 0;
    bool m_active = false;
};

} // namespace Platform
