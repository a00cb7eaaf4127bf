#pragma once

namespace Net {

// Qt's QNetworkInformation::Reachability, as the module passes it on.
enum class Reachability : int { unknown = 0, disconnected = 1, local = 2, site = 3, online = 4 };

// Watches whether the network can be reached; deleting it stops the calls.
class ReachabilityWatch {
public:
    virtual ~ReachabilityWatch() = default;
    virtual Reachability current() const = 0;
};

} // namespace Net
