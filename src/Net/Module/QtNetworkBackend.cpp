/*
 * Makes the Qt implementations behind the network interfaces: each factory method passes its
 * arguments to one class, and an exported C function hands out the single backend object.
 */
#include "Net/Module/QtNetworkBackend.h"

#include "Net/Module/QtHttpTransport.h"
#include "Net/Module/QtKeyringJob.h"
#include "Net/Module/QtLoopbackListener.h"
#include "Net/Module/QtReachabilityWatch.h"

namespace Net {

std::unique_ptr<HttpTransport> QtNetworkBackend::makeHttpTransport()
{
    return std::make_unique<QtHttpTransport>();
}

ListenResult QtNetworkBackend::listen(bool ipv6, quint16 port, LoopbackListener::ConnectionHandler onConnection)
{
    return QtLoopbackListener::listen(ipv6, port, std::move(onConnection));
}

std::unique_ptr<KeyringJob> QtNetworkBackend::makeKeyringJob(KeyringJob::Kind kind, const QString &service,
                                                             const QString &key, const QString &text)
{
    return std::make_unique<QtKeyringJob>(kind, service, key, text);
}

std::unique_ptr<ReachabilityWatch> QtNetworkBackend::watchReachability(std::function<void(Reachability)> changed)
{
    return QtReachabilityWatch::start(std::move(changed));
}

} // namespace Net

// C linkage keeps the symbol's name unmangled, so it can be looked up by that name.
extern "C" Q_DECL_EXPORT Net::NetworkBackend *tallybirdNetworkBackend1()
{
    // Made at the first call and shared by later ones; being static, it must not be deleted by
    // callers.
    static Net::QtNetworkBackend backend;
    return &backend;
}
