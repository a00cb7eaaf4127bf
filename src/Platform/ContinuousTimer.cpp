#include "Platform/ContinuousTimer.h"

#include <QSocketNotifier>
#include <QTimer>
#include <QtGlobal>

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>

namespace Platform {

namespace {
constexpr double maximumDelay = 2147483647.0; // seconds; fits every time_t
}

ContinuousTimer::~ContinuousTimer() = default;

double ContinuousTimer::clampDelay(double seconds)
{
    if (std::isnan(seconds) || seconds < 0)
        return 0;
    return std::min(seconds, maximumDelay);
}

std::unique_ptr<ContinuousTimer> ContinuousTimer::create(QObject *parent)
{
    return std::make_unique<BoottimeTimer>(parent);
}

ContinuousTimerFactory realContinuousTimers()
{
    return [] { return ContinuousTimer::create(); };
}

BoottimeTimer::BoottimeTimer(QObject *parent) : ContinuousTimer(parent)
{
    m_fd = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd < 0) {
        // Kernels without CLOCK_BOOTTIME timers (older than 3.15); the
        // monotonic clock is the next best thing.
        m_fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    }
    if (m_fd < 0)
        qFatal("timerfd_create failed: errno %d", errno);
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    m_notifier->setEnabled(false);
    connect(m_notifier, &QSocketNotifier::activated, this, &BoottimeTimer::onReadable);
}

BoottimeTimer::~BoottimeTimer()
{
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

void BoottimeTimer::start(double seconds)
{
    const double delay = clampDelay(seconds);
    double whole = 0;
    const double fraction = std::modf(delay, &whole);
    itimerspec spec{};
    spec.it_value.tv_sec = static_cast<time_t>(whole);
    spec.it_value.tv_nsec = static_cast<long>(std::floor(fraction * 1e9));
    if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0)
        spec.it_value.tv_nsec = 1; // an all-zero value would disarm the timer
    if (::timerfd_settime(m_fd, 0, &spec, nullptr) != 0)
        qFatal("timerfd_settime failed: errno %d", errno);
    m_active = true;
    m_notifier->setEnabled(true);
}

void BoottimeTimer::stop()
{
    itimerspec spec{};
    ::timerfd_settime(m_fd, 0, &spec, nullptr);
    std::uint64_t expirations = 0;
    while (::read(m_fd, &expirations, sizeof expirations) < 0 && errno == EINTR) {
    }
    m_active = false;
    m_notifier->setEnabled(false);
}

void BoottimeTimer::onReadable()
{
    std::uint64_t expirations = 0;
    ssize_t n;
    do {
        n = ::read(m_fd, &expirations, sizeof expirations);
    } while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(sizeof expirations))
        return; // spurious wake-up (EAGAIN): keep waiting
    m_active = false;
    m_notifier->setEnabled(false);
    Q_EMIT timeout();
}

} // namespace Platform
