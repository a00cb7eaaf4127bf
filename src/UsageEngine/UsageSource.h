#pragma once

#include "Auth/TokenSet.h"
#include "UsageCore/ProviderID.h"
#include "UsageCore/SourceID.h"
#include "UsageCore/UsageSnapshot.h"
#include "UsageEngine/Account.h"

#include <QCoroTask>
#include <QString>

namespace UsageEngine {

// A provider's usage fetcher. Implementations are immutable once made; the
// refresh engine runs several fetches of one source at the same time. A
// failure is thrown (HTTP::HTTPError for a rejected answer, so that a 401
// reaches the engine's token retry).
class UsageSource {
public:
    virtual ~UsageSource() = default;

    virtual UsageCore::SourceID id() const = 0;
    virtual UsageCore::ProviderID provider() const = 0;
    // A human name for the source; by default the identifier's text.
    virtual QString displayName() const { return id().rawValue; }
    virtual QCoro::Task<UsageCore::UsageSnapshot> fetch(Account account, Auth::TokenSet tokens) const = 0;
};

} // namespace UsageEngine
