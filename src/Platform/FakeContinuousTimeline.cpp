#include "Platform/FakeContinuousTimeline.h"

namespace Platform {

namespace {
quint64 nextOrder = 0;
}

FakeContinuousTimeline::FakeContinuousTimeline(QObject *parent) : QObject(parent) {}

FakeContinuousTimeline::~FakeContinuousTimeline() = default;

ContinuousTimerFactory FakeContinuousTimeline::factory()
{
    QPointer<FakeContinuousTimeline> self(this);
    return [self]() -> std::unique_ptr<ContinuousTimer> {
        Q_ASSERT(self);
        auto timer = std::make_unique<FakeContinuousTimer>(self.data());
        self->m_timers.append(timer.get());
        return timer;
    };
}

FakeContinuousTimer *FakeContinuousTimeline::nextDue(double limit) const
{
    FakeContinuousTimer *best = nullptr;
    for (const auto &t : m_timers) {
        if (!t || !t->m_active || t->m_deadline > limit)
            continue;
        if (!best || t->m_deadline < best->m_deadline
            || (t->m_deadline == best->m_deadline && t->m_order < best->m_order))
            best = t.data();
    }
    return best;
}

void FakeContinuousTimeline::advance(double seconds)
{
    const double target = m_now + ContinuousTimer::clampDelay(seconds);
    while (FakeContinuousTimer *timer = nextDue(target)) {
        m_now = std::max(m_now, timer->m_deadline);
        timer->m_active = false;
        Q_EMIT timer->timeout();
    }
    m_now = target;
    m_timers.removeAll(nullptr);
}

int FakeContinuousTimeline::activeCount() const
{
    int n = 0;
    for (const auto &t : m_timers)
        n += (t && t->m_active) ? 1 : 0;
    return n;
}

std::optional<double> FakeContinuousTimeline::nextDeadline() const
{
    std::optional<double> best;
    for (const auto &t : m_timers) {
        if (t && t->m_active && (!best || t->m_deadline < *best))
            best = t->m_deadline;
    }
    return best;
}

FakeContinuousTimer::FakeContinuousTimer(FakeContinuousTimeline *timeline) : m_timeline(timeline) {}

void FakeContinuousTimer::start(double seconds)
{
    const double delay = clampDelay(seconds);
    if (m_timeline) {
        m_timeline->m_started.append(delay);
        m_deadline = m_timeline->now() + delay;
    }
    m_order = ++nextOrder;
    m_active = true;
}

} // namespace Platform
