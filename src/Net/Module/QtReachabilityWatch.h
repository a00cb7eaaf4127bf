#pragma once

#include "Net/ReachabilityWatch.h"

#include <QMetaObject>

#include <functional>
#include <memory>

namespace Net {

// Qt's network information, loaded by feature with "glib" as the fallback.
class QtReachabilityWatch final : public ReachabilityWatch {
public:
    // nullptr when no backend loads.
    static std::unique_ptr<ReachabilityWatch> start(std::function<void(Reachability)> changed);
    ~QtReachabilityWatch() override;

    Reachability current() const override;

private:
    QtReachabilityWatch() = default;
    QMetaObject::Connection m_connection;
};

} // namespace Net
