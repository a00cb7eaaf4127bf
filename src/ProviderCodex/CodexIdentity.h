#pragma once

#include "Auth/TokenSet.h"

#include <QString>
#include <optional>

namespace ProviderCodex {

// Who the ChatGPT tokens belong to, read from the claims of the identity
// token and then the access token (signatures are not checked: only use
// tokens a token endpoint has just answered with or that we stored).
struct CodexIdentity {
    std::optional<QString> email;
    std::optional<QString> chatGPTAccountID;
    std::optional<QString> planType;

    // Each field from the first token that has it: "email" (or the profile
    // claim's "email"), and the auth claim's "chatgpt_account_id" and
    // "chatgpt_plan_type". The claim names are "https://<apiHost>/profile"
    // and "https://<apiHost>/auth". Never fails.
    static CodexIdentity fromTokens(const Auth::TokenSet &tokens,
                                    const QString &openAIAPIHost = QStringLiteral("api.openai.com"));

    bool operator==(const CodexIdentity &) const = default;
};

} // namespace ProviderCodex
