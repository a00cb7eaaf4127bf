/*
 * Declares the concrete class behind the abstract backend. Callers hold only the base type, whose
 * protected destructor keeps them from deleting the object, but they own whatever the unique_ptr
 * factories return.
 */
#pragma once

#include "Net/NetworkBackend.h"

namespace Net {

// The module's backend: Qt Network, QtKeychain and Qt's network information.
class QtNetworkBackend final : public NetworkBackend {
public:
    std::unique_ptr<HttpTransport> makeHttpTransport() override;
    ListenResult listen(bool ipv6, quint16 port, LoopbackListener::ConnectionHandler onConnection) override;
    std::unique_ptr<KeyringJob> makeKeyringJob(KeyringJob::Kind kind, const QString &service, const QString &key,
                                               const QString &text) override;
    std::unique_ptr<ReachabilityWatch> watchReachability(std::function<void(Reachability)> changed) override;
};

} // namespace Net
