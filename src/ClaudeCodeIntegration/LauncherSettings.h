#pragma once

#include "ClaudeCodeIntegration/Launcher.h"
#include "UsageCore/AccountID.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace ClaudeCodeIntegration {

// The launcher commands, the account claude-auto runs and where the
// scripts go.
struct LauncherSettings {
    QList<Launcher> launchers;
    std::optional<UsageCore::AccountID> activeAccount;
    bool autoSwitch = false;
    // Absolute path of the folder the scripts are written into.
    QString binDirectory = defaultBinDirectory();

    // <home>/.local/bin for the running user, without trailing slash.
    static QString defaultBinDirectory();

    // All keys; "activeAccount" only when present.
    QJsonObject toJson() const;
    // Lenient, key by key (see StatuslineOptions::fromJson). One bad
    // launcher empties the whole list. An empty "binDirectory" stays empty.
    static LauncherSettings fromJson(const QJsonValue &value, bool *lossy = nullptr);

    friend bool operator==(const LauncherSettings &, const LauncherSettings &) = default;
};

} // namespace ClaudeCodeIntegration
