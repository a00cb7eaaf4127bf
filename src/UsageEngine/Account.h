#pragma once

#include "Auth/CredentialOrigin.h"
#include "UsageCore/AccountID.h"
#include "UsageCore/Iso8601.h"
#include "UsageCore/ProviderID.h"
#include "UsageCore/Timestamp.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace UsageEngine {

// One signed-in account of one provider, as kept in "accounts.json".
struct Account {
    UsageCore::AccountID id;
    UsageCore::ProviderID provider;
    QString label;
    std::optional<QString> nickname;
    bool isPaused = false;
    Auth::CredentialOrigin origin = Auth::CredentialOrigin::app;
    std::optional<QString> externalID;
    UsageCore::Timestamp createdAt = UsageCore::Iso8601::distantPast;

    Account() = default;
    Account(UsageCore::AccountID id, UsageCore::ProviderID provider, QString label, std::optional<QString> nickname,
            bool isPaused, Auth::CredentialOrigin origin, std::optional<QString> externalID,
            UsageCore::Timestamp createdAt);

    // The nickname without surrounding spaces and tabs when that leaves
    // something, else the label.
    QString displayName() const;

    // Keys are the field names; "nickname" and "externalID" only when
    // present; "createdAt" as an ISO 8601 date (throws EncodingError when
    // the date cannot be written).
    QJsonObject toJson() const;
    // Lenient: only a missing or unreadable "id" or "provider" throws
    // DecodingError; every other bad value takes its default.
    static Account fromJson(const QJsonValue &value);

    friend bool operator==(const Account &, const Account &) = default;
};

size_t qHash(const Account &account, size_t seed = 0) noexcept;

} // namespace UsageEngine
