#pragma once

#include "ClaudeCodeIntegration/AutoStartSettings.h"
#include "UsageCore/Timestamp.h"
#include "UsageCore/UsageWindow.h"

#include <QLocale>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <QCoroTask>

#include <optional>

// Scheduled starts of a Claude 5-hour window: when one is due, whether the
// window is idle, and one short run of the user's `claude`.
namespace ClaudeCodeIntegration::AutoStart {

// A slot is still started up to 30 minutes late.
inline constexpr UsageCore::Duration grace = 1800;
// The limit of one run.
inline constexpr UsageCore::Duration defaultTimeout = 90;

// "Reply with just: OK"
QString prompt();
// The 11 arguments passed to claude.
QStringList arguments();

struct Outcome {
    enum class Kind { failed, started };
    Kind kind = Kind::started;
    // For `failed`: the text shown to the user.
    QString message;

    static Outcome started() { return {Kind::started, {}}; }
    static Outcome failed(QString message) { return {Kind::failed, std::move(message)}; }
    bool isStarted() const { return kind == Kind::started; }

    friend bool operator==(const Outcome &, const Outcome &) = default;
};

// The latest of today's slots that has passed no more than `grace` ago and
// was not served yet (lastRun before it); none when disabled, on a weekend
// day of the locale with weekdaysOnly, or when no slot qualifies. Slots are
// times of day built from hour and minute in the zone.
std::optional<UsageCore::Timestamp> due(const AutoStartSettings &settings, UsageCore::Timestamp now,
                                        const QTimeZone &zone = QTimeZone::systemTimeZone(),
                                        const QLocale &locale = QLocale());

// None without a window; false while a window is running (reset later than
// now and some use); else true.
std::optional<bool> windowIsIdle(const std::optional<UsageCore::UsageWindow> &window, UsageCore::Timestamp now);

// <home>/.local/bin/claude, /opt/homebrew/bin/claude,
// /usr/local/bin/claude, /usr/bin/claude. No search of PATH.
QStringList claudeCandidates();
// The first candidate that is an executable file.
std::optional<QString> findClaude(const QStringList &candidates = claudeCandidates());

// What a run uses of its surroundings (tests replace it).
struct RunEnvironment {
    QStringList candidates = claudeCandidates();
    // Where the run's empty working folder is made.
    QString temporaryRoot;
    // The environment passed on (CLAUDE_CONFIG_DIR is set or removed).
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // How long a terminated claude may take before it is killed.
    UsageCore::Duration killDelay = 5;

    RunEnvironment();
};

// Runs claude once with `arguments()` in a fresh "countwren-autostart-<UUID>"
// folder, stdio on the null device, CLAUDE_CONFIG_DIR set to the folder when
// it is given and not the default one (removed otherwise). At `timeout` the
// process is asked to terminate and killed `killDelay` later. The outcome is
// the first of: exit, failure to start, time-out. The task ends once the
// process has ended and its folder is removed. Never throws.
QCoro::Task<Outcome> run(std::optional<QString> configDirectory, UsageCore::Duration timeout = defaultTimeout,
                         RunEnvironment environment = RunEnvironment());

} // namespace ClaudeCodeIntegration::AutoStart
