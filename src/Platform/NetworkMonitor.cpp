#include "Platform/NetworkMonitor.h"

#include <QFileInfo>
#include <QNetworkInformation>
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

bool QtNetworkMonitor::start()
{
    if (m_started)
        return m_available;
    m_started = true;
    // Every backend reads the network's state from services on the system
    // bus; without one they only load libraries and report nothing.
    if (!systemBusExists())
        return false;
    // The default backend may fail without a system bus.
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)
        && !QNetworkInformation::loadBackendByName(QStringLiteral("glib")))
        return false;
    QNetworkInformation *info = QNetworkInformation::instance();
    if (!info)
        return false;
    m_available = true;
    connect(info, &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability r) { deliver(static_cast<int>(r)); });
    // The current state, once, after the caller has connected.
    QTimer::singleShot(0, this, [this] {
        if (QNetworkInformation *current = QNetworkInformation::instance())
            deliver(static_cast<int>(current->reachability()));
    });
    return true;
}

void QtNetworkMonitor::deliver(int reachability)
{
    switch (static_cast<QNetworkInformation::Reachability>(reachability)) {
    case QNetworkInformation::Reachability::Online:
    case QNetworkInformation::Reachability::Site:
        Q_EMIT pathChanged(true);
        break;
    case QNetworkInformation::Reachability::Disconnected:
    case QNetworkInformation::Reachability::Local:
        Q_EMIT pathChanged(false);
        break;
    case QNetworkInformation::Reachability::Unknown:
        break;
    }
}

} // namespace Platform
