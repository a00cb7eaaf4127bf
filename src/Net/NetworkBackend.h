#pragma once

#include "Net/HttpTransport.h"
#include "Net/KeyringJob.h"
#include "Net/LoopbackListener.h"
#include "Net/ReachabilityWatch.h"

#include <QString>

#include <functional>
#include <memory>

namespace Net {

// What the program asks of the network and keyring module: only what needs
// Qt Network or QtKeychain, with Qt Core types at its edge. Everything is
// made and used on the GUI thread.
class NetworkBackend {
public:
    virtual std::unique_ptr<HttpTransport> makeHttpTransport() = 0;
    // Listens on 127.0.0.1 (`ipv6`: ::1) at `port` (0: any free one).
    virtual ListenResult listen(bool ipv6, quint16 port, LoopbackListener::ConnectionHandler onConnection) = 0;
    // `text`: what a write stores.
    virtual std::unique_ptr<KeyringJob> makeKeyringJob(KeyringJob::Kind kind, const QString &service,
                                                       const QString &key, const QString &text = {}) = 0;
    // Starts Qt's network information (by feature, else the "glib" backend)
    // and calls `changed` at every change; nullptr when no backend loads.
    virtual std::unique_ptr<ReachabilityWatch> watchReachability(std::function<void(Reachability)> changed) = 0;

protected:
    ~NetworkBackend() = default;
};

// The module's entry point: the backend, which lives as long as the process.
using GetNetworkBackend = NetworkBackend *(*)();
inline constexpr char getNetworkBackendSymbol[] = "tallybirdNetworkBackend1";

} // namespace Net
