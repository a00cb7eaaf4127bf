#pragma once

#include "ClaudeCodeIntegration/AutoStart.h"
#include "ClaudeCodeIntegration/ClaudeCodeState.h"
#include "UsageCore/AccountID.h"
#include "UsageCore/Clock.h"
#include "UsageEngine/Account.h"

#include <QCoroTask>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <memory>
#include <optional>

namespace UsageEngine {
class UsageStore;
}

namespace App {

// Starts a Claude 5-hour window at the times the user scheduled: the redraw
// tick asks checkSchedule() whether a time has come, and a run (scheduled,
// or the user's "Start Now") runs claude once with the account's launcher
// folder, reports its outcome and refreshes the usage 5 s after a start.
// GUI thread only.
class AutoStartDriver : public QObject {
    Q_OBJECT
public:
    using Run = std::function<QCoro::Task<ClaudeCodeIntegration::AutoStart::Outcome>(
        std::optional<QString> configDirectory, UsageCore::Duration timeout)>;

    struct Services {
        UsageEngine::UsageStore *store = nullptr;
        std::shared_ptr<const UsageCore::Clock> clock;
        // The Claude Code state in force, and a new one to keep and save.
        std::function<ClaudeCodeIntegration::ClaudeCodeState()> claudeCode;
        std::function<void(const ClaudeCodeIntegration::ClaudeCodeState &)> changeClaudeCode;
        // What the Claude Code pane shows.
        std::function<void(bool)> setAutoStarting;
        std::function<void(const std::optional<QString> &)> setStatus;
        // One manual refresh.
        std::function<void()> refresh;
        // One run of claude; empty: AutoStart::run.
        Run run;
        // The pause between a started run and its refresh.
        int refreshDelayMs = 5000;
        // Where times of day are read and shown.
        QTimeZone zone = QTimeZone::systemTimeZone();
        QLocale locale;
    };

    static constexpr UsageCore::Duration runTimeout = 90;

    explicit AutoStartDriver(Services services, QObject *parent = nullptr);

    // The redraw tick's check: acts once on a scheduled time that has come.
    void checkSchedule();
    // One run for the account (none: the first Claude account); returns at
    // once, the run goes on in a task.
    void run(std::optional<UsageCore::AccountID> account, bool scheduled);

    // True while any run is under way.
    bool isRunning() const { return m_running > 0; }

    // The time alone, in the short style of the locale.
    static QString shortTime(UsageCore::Timestamp at, const QTimeZone &zone, const QLocale &locale);

private:
    static QCoro::Task<void> perform(QPointer<AutoStartDriver> self, Run run, std::optional<QString> folder);
    void finished(const ClaudeCodeIntegration::AutoStart::Outcome &outcome);
    // The configured account while it is still a signed-in Claude account,
    // else the first Claude account.
    std::optional<UsageCore::AccountID> chooseAccount(const std::optional<UsageCore::AccountID> &configured) const;
    QList<UsageEngine::Account> claudeAccounts() const;
    void setStatus(const QString &status);
    UsageCore::Timestamp now() const { return m_services.clock->now(); }

    Services m_services;
    int m_running = 0;
};

} // namespace App
