#include "Platform/NetworkMonitor.h"

#include <QNetworkInformation>
#include <QTimer>

namespace Platform {

bool QtNetworkMonitor::start()
{
    if (m_started)
        return m_available;
    m_started = true;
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
