#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace Platform {

// A single-shot timer that measures on the continuous clock: time spent in
// suspend counts, so a wait of five minutes ends five minutes after it began
// even when the computer slept in between.
class ContinuousTimer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ContinuousTimer() override;

    // Starts (or restarts) the timer: timeout() is emitted once, `seconds`
    // from now. NaN and negative delays count as 0; very long ones are
    // capped at about 68 years.
    virtual void start(double seconds) = 0;
    // Stops the timer; no timeout() follows until the next start().
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

    // The real timer (timerfd on CLOCK_BOOTTIME). Never null.
    static std::unique_ptr<ContinuousTimer> create(QObject *parent = nullptr);

    // Clamps a delay to what start() accepts: NaN or negative → 0.
    static double clampDelay(double seconds);

Q_SIGNALS:
    void timeout();
};

// How services that wait on the continuous clock get their timers; tests
// hand in a fake timeline's factory.
using ContinuousTimerFactory = std::function<std::unique_ptr<ContinuousTimer>()>;

// The factory of real timers.
ContinuousTimerFactory realContinuousTimers();

// timerfd_create(CLOCK_BOOTTIME) watched by a QSocketNotifier on the
// creating thread.
class BoottimeTimer final : public ContinuousTimer {
    Q_OBJECT
public:
    explicit BoottimeTimer(QObject *parent = nullptr);
    ~BoottimeTimer() override;

    void start(double seconds) override;
    void stop() override;
    bool isActive() const override { return m_active; }

private:
    void onReadable();

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    bool m_active = false;
};

} // namespace Platform
