#pragma once

#include "UsageCore/Error.h"
#include "UsageCore/ProviderID.h"

namespace UsageEngine {

// The refresh engine's own failures.
class EngineError : public UsageCore::Error {
public:
    enum class Kind { noSource, unauthorized };

    // The account's provider has no usage source that is turned on.
    static EngineError noSource(UsageCore::ProviderID provider) { return EngineError(Kind::noSource, provider); }
    // The provider answered 401 before and after a token refresh.
    static EngineError unauthorized() { return EngineError(Kind::unauthorized, UsageCore::ProviderID::claude); }

    Kind kind() const { return m_kind; }
    UsageCore::ProviderID provider() const { return m_provider; }
    QString description() const override;

    bool operator==(const EngineError &other) const
    {
        return m_kind == other.m_kind && (m_kind != Kind::noSource || m_provider == other.m_provider);
    }

private:
    EngineError(Kind kind, UsageCore::ProviderID provider) : m_kind(kind), m_provider(provider) {}

    Kind m_kind;
    UsageCore::ProviderID m_provider;
};

} // namespace UsageEngine
