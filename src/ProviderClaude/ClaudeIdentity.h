#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace ProviderClaude {

// Who signed in, as the Claude token endpoint's answer tells it.
struct ClaudeIdentity {
    std::optional<QString> email;
    std::optional<QString> accountUUID;
    std::optional<QString> organizationUUID;
    std::optional<QString> organizationName;

    // Reads "account"."email_address", "account"."uuid",
    // "organization"."uuid" and "organization"."name"; each only when it is a
    // non-empty string. Never fails: an unreadable body gives nothing.
    static ClaudeIdentity fromTokenResponse(const QByteArray &body);

    // The stable key of the account at the provider: "<account>/<org>", or
    // the account UUID alone; none without an account UUID.
    std::optional<QString> externalID() const;

    bool operator==(const ClaudeIdentity &) const = default;
};

} // namespace ProviderClaude
