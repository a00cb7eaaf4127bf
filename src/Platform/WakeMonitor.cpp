/*
 * Turns logind's sleep announcement into woke(); nothing is heard until start() has subscribed.
 */
#include "Platform/WakeMonitor.h"

namespace Platform {

LogindWakeMonitor::LogindWakeMonitor(QObject *parent) : LogindWakeMonitor(QDBusConnection::systemBus(), parent) {}

LogindWakeMonitor::LogindWakeMonitor(const QDBusConnection &bus, QObject *parent) : WakeMonitor(parent), m_bus(bus)
{
}

bool LogindWakeMonitor::start()
{
    // The first answer is kept, good or bad: a second connect would deliver each signal twice, and
    // a missing bus is not tried again.
    if (m_started)
        return m_watching;
    m_started = true;
    if (!m_bus.isConnected())
        return false;
    // Subscribed with the service name, so only logind itself is heard.
    m_watching = m_bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                               QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                               this, SLOT(prepareForSleep(bool)));
    return m_watching;
}

void LogindWakeMonitor::prepareForSleep(bool sleeping)
{
    // logind sends true before sleeping and false after waking.
    if (!sleeping)
        Q_EMIT woke();
}

} // namespace Platform
