/*
 * Turns Qt's process-wide network information into a watch object: start() loads a backend and
 * connects the callback to its change signal, current() asks for the present state, and
 * destruction breaks the connection. The signal reports changes only, so a caller that needs the
 * starting state has to read current().
 */
#include "Net/Module/QtReachabilityWatch.h"

#include <QNetworkInformation>

namespace Net {

// The casts below go through int, so both enums must keep equal values; a change in either stops
// the build here instead of passing on a wrong state.
static_assert(int(Reachability::unknown) == int(QNetworkInformation::Reachability::Unknown));
static_assert(int(Reachability::disconnected) == int(QNetworkInformation::Reachability::Disconnected));
static_assert(int(Reachability::local) == int(QNetworkInformation::Reachability::Local));
static_assert(int(Reachability::site) == int(QNetworkInformation::Reachability::Site));
static_assert(int(Reachability::online) == int(QNetworkInformation::Reachability::Online));

std::unique_ptr<ReachabilityWatch> QtReachabilityWatch::start(std::function<void(Reachability)> changed)
{
    // The default backend may fail without a system bus.
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)
        && !QNetworkInformation::loadBackendByName(QStringLiteral("glib")))
        return nullptr;
    QNetworkInformation *info = QNetworkInformation::instance();
    if (!info)
        return nullptr;
    std::unique_ptr<QtReachabilityWatch> watch(new QtReachabilityWatch);
    watch->m_connection = QObject::connect(info, &QNetworkInformation::reachabilityChanged, info,
                                           [changed = std::move(changed)](QNetworkInformation::Reachability r) {
                                               // The call runs on a local copy, so the function
                                               // object outlives it even if the callback deletes
                                               // the watch and with it the connection.
                                               const auto copy = changed;
                                               copy(Reachability(int(r)));
                                           });
    return watch;
}

QtReachabilityWatch::~QtReachabilityWatch()
{
    QObject::disconnect(m_connection);
}

Reachability QtReachabilityWatch::current() const
{
    const QNetworkInformation *info = QNetworkInformation::instance();
    return info ? Reachability(int(info->reachability())) : Reachability::unknown;
}

} // namespace Net
