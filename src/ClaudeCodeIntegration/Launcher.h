#pragma once

#include "UsageCore/AccountID.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace ClaudeCodeIntegration {

// One terminal command that runs Claude Code with one account's
// configuration folder. Its identity is the account.
struct Launcher {
    UsageCore::AccountID account;
    // The command name: the script's file name in the bin folder.
    QString command;
    // Absolute path of the Claude Code configuration folder used.
    QString configDirectory;

    const UsageCore::AccountID &id() const { return account; }
    // The folder is exactly <home>/.claude (no normalisation).
    bool usesDefaultDirectory() const;

    // "account", "command", "configDirectory".
    QJsonObject toJson() const;
    // Strict: all three keys present as strings. Throws DecodingError.
    static Launcher fromJson(const QJsonValue &value);

    friend bool operator==(const Launcher &, const Launcher &) = default;
};

} // namespace ClaudeCodeIntegration
