#pragma once

#include "UsageCore/Timestamp.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace Auth {

// An account's OAuth credentials. JSON keys are the field names; dates are
// seconds since 1970 (fraction kept); optional fields are written only when
// present.
struct TokenSet {
    QString accessToken;
    std::optional<QString> refreshToken;
    std::optional<QString> idToken;
    std::optional<UsageCore::Timestamp> expiresAt;
    QStringList scopes;
    UsageCore::Timestamp obtainedAt = 0;

    // True when the access token expires within `leeway` seconds of `now`
    // (or has expired); never without an expiry.
    bool needsRefresh(UsageCore::Timestamp now, UsageCore::Duration leeway) const;
    // The set to keep after a refresh: the refreshed one, with the old
    // refresh token, identity token and scopes wherever it brought none.
    TokenSet merging(const TokenSet &refreshed) const;

    // Whether a token can go into an Authorization header as it is: every
    // character visible ASCII (0x21–0x7E). A token with any other byte (a
    // space, a line break) counts as no token at all.
    static bool isSendable(QStringView token);
    // The longest token taken: an answer or a stored set with a longer one
    // is refused (it would go out as a header of that size).
    static constexpr qsizetype maxTokenLength = 16 * 1024;
    // Sendable, not empty and at most maxTokenLength characters.
    static bool isUsable(QStringView token);
    // Adds every token of the set to the values the network log and error
    // texts never show (HTTP::Redactor::remember).
    void rememberForRedaction() const;

    QJsonObject toJson() const;
    // Strict: missing "accessToken", "scopes" or "obtainedAt", a token that
    // is not usable (isUsable), or any value of the wrong kind, throws
    // UsageCore::DecodingError. Unknown keys are ignored.
    static TokenSet fromJson(const QJsonObject &object);

    bool operator==(const TokenSet &) const = default;
};

} // namespace Auth
