#pragma once

#include "UsageCore/Timestamp.h"

#include <QString>

#include <optional>

namespace UsageEngine {

// Where an account's refreshing stands (kept in memory only).
struct AccountState {
    enum class Kind { failed, needsReauth, idle, refreshing, ok };

    Kind kind = Kind::idle;
    // failed and needsReauth: the error's user-facing text.
    QString message;
    // failed: the time before which automatic passes leave the account out.
    std::optional<UsageCore::Timestamp> retryAt;

    static AccountState failed(QString message, std::optional<UsageCore::Timestamp> retryAt)
    {
        return {Kind::failed, std::move(message), retryAt};
    }
    static AccountState needsReauth(QString message) { return {Kind::needsReauth, std::move(message), {}}; }
    static AccountState idle() { return {Kind::idle, {}, {}}; }
    static AccountState refreshing() { return {Kind::refreshing, {}, {}}; }
    static AccountState ok() { return {Kind::ok, {}, {}}; }

    bool isProblem() const { return kind == Kind::failed || kind == Kind::needsReauth; }

    friend bool operator==(const AccountState &, const AccountState &) = default;
};

} // namespace UsageEngine
