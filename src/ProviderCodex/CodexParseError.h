#pragma once

#include "UsageCore/Error.h"

namespace ProviderCodex {

// A Codex usage answer that cannot be read at all.
class CodexParseError : public UsageCore::Error {
public:
    enum class Kind { notJSONObject };

    explicit CodexParseError(Kind kind = Kind::notJSONObject) : m_kind(kind) {}
    static CodexParseError notJSONObject() { return CodexParseError(Kind::notJSONObject); }

    Kind kind() const { return m_kind; }
    // "Codex usage response was not a JSON object."
    QString description() const override;

    bool operator==(const CodexParseError &other) const { return m_kind == other.m_kind; }

private:
    Kind m_kind;
};

} // namespace ProviderCodex
