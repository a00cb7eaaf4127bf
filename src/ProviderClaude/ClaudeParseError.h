#pragma once

#include "UsageCore/Error.h"

namespace ProviderClaude {

// A Claude usage answer that cannot be read at all.
class ClaudeParseError : public UsageCore::Error {
public:
    enum class Kind { notJSONObject };

    explicit ClaudeParseError(Kind kind = Kind::notJSONObject) : m_kind(kind) {}
    static ClaudeParseError notJSONObject() { return ClaudeParseError(Kind::notJSONObject); }

    Kind kind() const { return m_kind; }
    // "Claude usage response was not a JSON object."
    QString description() const override;

    bool operator==(const ClaudeParseError &other) const { return m_kind == other.m_kind; }

private:
    Kind m_kind;
};

} // namespace ProviderClaude
