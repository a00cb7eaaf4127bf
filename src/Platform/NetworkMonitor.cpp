#include "Platform/NetworkMonitor.h"

#include "Net/NetworkBackendLoader.h"

#include <QFileInfo>
#include <QTimer>

namespace Platform {

bool QtNetworkMonitor::systemBusExists()
{
    // Only a plain socket path can be checked without connecting.
    const QString address = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
    if (!address.isEmpty()) {
        const QString prefix = QStringLiteral("unix:path=");
        if (!address.startsWith(prefix))
            return true;
        return QFileInfo::exists(address.mid(prefix.size()).section(u',', 0, 0));
    }
    return QFileInfo::exists(QStringLiteral("/run/dbus/system_bus_socket"))
           || QFileInfo::exists(QStringLiteral("/var/run/dbus/system_bus_socket"));
}

QtNetworkMonitor::QtNetworkMonitor(QObject *parent) : NetworkMonitor(parent) {}

QtNetworkMonitor::~QtNetworkMonitor() = default;

bool QtNetworkMonitor::start()
{
    if (m_started)
        return m_watch != nullptr;
    m_started = true;
    // Every backend reads the network's state from services on the system
    // bus; without one they only load libraries and report nothing.
    if (!systemBusExists())
        return false;
    Net::NetworkBackend *backend = Net::NetworkBackendLoader::backend();
    if (!backend)
        return false;
    m_watch = backend->watchReachability([this](Net::Reachability r) { deliver(static_cast<int>(r)); });
    if (!m_watch)
        return false;
    // The current state, once, after the caller has connected.
    QTimer::singleShot(0, this, [this] { deliver(static_cast<int>(m_watch->current())); });
    return true;
}

void QtNetworkMonitor::deliver(int reachability)
{
    switch (static_cast<Net::Reachability>(reachability)) {
    case Net::Reachability::online:
    case Net::Reachability::site:
        Q_EMIT pathChanged(true);
        break;
    case Net::Reachability::disconnected:
    case Net::Reachability::local:
        Q_EMIT pathChanged(false);
        break;
    case Net::Reachability::unknown:
        break;
    }
}

} // namespace Platform
