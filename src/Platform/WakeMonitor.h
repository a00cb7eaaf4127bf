#pragma once

#include <QDBusConnection>
#include <QObject>

namespace Platform {

// Tells when the computer woke from sleep.
class WakeMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Begins watching; false when wake signals cannot arrive (the caller
    // logs that once). Calling it again only repeats the answer.
    virtual bool start() = 0;
Q_SIGNALS:
    void woke();
};

// logind's PrepareForSleep(false) on the system bus. Without a system bus
// there are no wake signals.
class LogindWakeMonitor final : public WakeMonitor {
    Q_OBJECT
public:
    // `bus` is the system bus unless a test hands in another one.
    explicit LogindWakeMonitor(QObject *parent = nullptr);
    LogindWakeMonitor(const QDBusConnection &bus, QObject *parent = nullptr);
    bool start() override;
    bool isWatching() const { return m_watching; }

private Q_SLOTS:
    void prepareForSleep(bool sleeping);

private:
    QDBusConnection m_bus;
    bool m_started = false;
    bool m_watching = false;
};

// A wake monitor that signals only when a test says so.
class FakeWakeMonitor final : public WakeMonitor {
    Q_OBJECT
public:
    using WakeMonitor::WakeMonitor;
    bool start() override
    {
        m_started = true;
        return true;
    }
    bool isStarted() const { return m_started; }
    void wake() { Q_EMIT woke(); }

private:
    bool m_started = false;
};

} // namespace Platform
