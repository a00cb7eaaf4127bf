#pragma once

#include <QObject>

#include <memory>

namespace Net {
class ReachabilityWatch;
}

namespace Platform {

// Tells whether the network can be used: once with the current state after
// start(), then at every change.
class NetworkMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Begins watching; false when no backend can tell (then no signal ever
    // comes; the caller logs that once).
    virtual bool start() = 0;
Q_SIGNALS:
    // Online or site-limited: satisfied; disconnected or local only: not.
    void pathChanged(bool satisfied);
};

// QNetworkInformation reachability (through the network module), loaded by
// feature with "glib" as the fallback, and only when there is a system bus.
// An unknown reachability is ignored.
class QtNetworkMonitor final : public NetworkMonitor {
    Q_OBJECT
public:
    explicit QtNetworkMonitor(QObject *parent = nullptr);
    ~QtNetworkMonitor() override;
    bool start() override;
    // Whether a system bus can be reached: its socket exists (an address
    // that is not a plain socket path counts as reachable).
    static bool systemBusExists();

private:
    void deliver(int reachability);
    std::unique_ptr<Net::ReachabilityWatch> m_watch;
    bool m_started = false;
};

// A network monitor driven by a test.
class FakeNetworkMonitor final : public NetworkMonitor {
    Q_OBJECT
public:
    using NetworkMonitor::NetworkMonitor;
    bool start() override
    {
        m_started = true;
        return true;
    }
    bool isStarted() const { return m_started; }
    void change(bool satisfied) { Q_EMIT pathChanged(satisfied); }

private:
    bool m_started = false;
};

} // namespace Platform
