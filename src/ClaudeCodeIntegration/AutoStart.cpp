/*
 * Works out when a scheduled start is due, whether the usage window is idle, and carries out one
 * run of the command line tool. due() and windowIsIdle() decide from their arguments alone and
 * start nothing; run() does the work, and does not consult either of them. It finds the program,
 * makes a private folder, prepares the environment and hands all of it to an AutoStartRun, then
 * suspends until that has ended. Its failures come back as an Outcome with a translated text.
 */
#include "ClaudeCodeIntegration/AutoStart.h"

#include "ClaudeCodeIntegration/AutoStartRun.h"
#include "ClaudeCodeIntegration/ClaudeSettingsFile.h"
#include "ClaudeCodeIntegration/Tr.h"
#include "Platform/HomeDir.h"

#include <QCoroSignal>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <sys/stat.h>

namespace ClaudeCodeIntegration::AutoStart {

QString prompt()
{
    return QStringLiteral("Reply with just: OK");
}

QStringList arguments()
{
    return {QStringLiteral("-p"),
            prompt(),
            QStringLiteral("--model"),
            QStringLiteral("haiku"),
            QStringLiteral("--tools"),
            QString(),
            QStringLiteral("--strict-mcp-config"),
            QStringLiteral("--disable-slash-commands"),
            QStringLiteral("--no-session-persistence"),
            QStringLiteral("--settings"),
            QStringLiteral("{\"disableAllHooks\":true}")};
}

std::optional<UsageCore::Timestamp> due(const AutoStartSettings &settings, UsageCore::Timestamp now,
                                        const QTimeZone &zone, const QLocale &locale)
{
    // Converting a NaN or an infinity to an integer below would be undefined.
    if (!settings.isEnabled || !std::isfinite(now))
        return std::nullopt;
    const QDateTime current = QDateTime::fromMSecsSinceEpoch(qint64(std::floor(now * 1000.0)), zone);
    // Slots are built for this date only, so one at 23:50 is no longer found at 00:05, although it
    // is just 15 minutes old.
    const QDate today = current.date();
    if (settings.weekdaysOnly && !locale.weekdays().contains(Qt::DayOfWeek(today.dayOfWeek())))
        return std::nullopt;
    // Sorted as a copy, because the backward walk below relies on ascending order.
    QList<int> times = settings.times;
    std::sort(times.begin(), times.end());
    QList<UsageCore::Timestamp> slots;
    for (int minutes : times) {
        // Minutes of the day run from 0 to 1439 (23:59); 1440 would give hour 24, which is no
        // valid time.
        if (minutes < 0 || minutes >= 1440)
            continue;
        // From hour and minute, so a day with a clock change keeps its times.
        const QDateTime slot(today, QTime(minutes / 60, minutes % 60), zone);
        if (!slot.isValid())
            continue;
        slots.append(double(slot.toMSecsSinceEpoch()) / 1000.0);
    }
    std::optional<UsageCore::Timestamp> candidate;
    // Latest first. With slots at 09:00 and 12:00, 12:10 gives 12:00. At 12:40 that slot is 40
    // minutes old, beyond the grace of 30, and the walk stops there, since earlier slots are older
    // still.
    for (auto it = slots.crbegin(); it != slots.crend(); ++it) {
        if (*it <= now && now - *it <= grace) {
            candidate = *it;
            break;
        }
        if (*it <= now)
            break;
    }
    if (!candidate)
        return std::nullopt;
    // For a 12:00 slot, a last run at 12:05 means it was served, while one at 09:02 leaves it due.
    // A last run at exactly 12:00 counts as served too.
    if (settings.lastRun && *settings.lastRun >= *candidate)
        return std::nullopt;
    return candidate;
}

std::optional<bool> windowIsIdle(const std::optional<UsageCore::UsageWindow> &window, UsageCore::Timestamp now)
{
    if (!window)
        return std::nullopt;
    if (!window->resetsAt)
        return true;
    // A reset time equal to now counts as over, and a later one with 0 percent used still counts
    // as idle.
    if (*window->resetsAt > now && window->usedPercent > 0)
        return false;
    return true;
}

QStringList claudeCandidates()
{
    return {Platform::homeDir() + QStringLiteral("/.local/bin/claude"), QStringLiteral("/opt/homebrew/bin/claude"),
            QStringLiteral("/usr/local/bin/claude"), QStringLiteral("/usr/bin/claude")};
}

std::optional<QString> findClaude(const QStringList &candidates)
{
    // The order of the list is the priority. A symbolic link is judged by its target.
    for (const QString &path : candidates) {
        const QFileInfo info(path);
        if (info.isFile() && info.isExecutable())
            return path;
    }
    return std::nullopt;
}

RunEnvironment::RunEnvironment() : temporaryRoot(QDir::tempPath()) {}

// The parameters are taken by value because the coroutine must own them while it is suspended.
QCoro::Task<Outcome> run(std::optional<QString> configDirectory, UsageCore::Duration timeout,
                         RunEnvironment environment)
{
    const auto program = findClaude(environment.candidates);
    if (!program)
        co_return Outcome::failed(Tr::tr("The claude command wasn't found."));

    // The random name keeps runs at the same time apart. Should it exist after all, mkdir fails
    // and so does the run, without another try.
    const QString folder = QDir(environment.temporaryRoot)
                               .filePath(QStringLiteral("countwren-autostart-")
                                         + QUuid::createUuid().toString(QUuid::WithoutBraces));
    // A plain mkdir: never an existing folder, never a readable one.
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0)
        co_return Outcome::failed(Tr::tr("Couldn't create a temporary folder."));

    QProcessEnvironment env = environment.environment;
    const QString variable = QStringLiteral("CLAUDE_CONFIG_DIR");
    // Removing the variable in the other case also drops a value inherited from the surroundings,
    // which would otherwise point the run at another folder.
    if (configDirectory && *configDirectory != ClaudeSettingsFile::defaultConfigDirectory())
        env.insert(variable, *configDirectory);
    else
        env.remove(variable);

    auto *runner = new AutoStartRun(*program, folder, env, timeout, environment.killDelay);
    QPointer<AutoStartRun> guard(runner);
    runner->start();
    // A run may be over before start() returns. Its signal has then already been sent, and waiting
    // for it would not end.
    if (!runner->hasEnded())
        co_await qCoro(runner, &AutoStartRun::ended);
    // The runner may be gone after the wait; the guard is then null and the run counts as failed.
    const Outcome outcome = guard ? guard->outcome() : Outcome::failed(Tr::tr("Couldn't run claude."));
    // Deleted later, since this code may be resumed from within the runner's own signal.
    if (guard)
        guard->deleteLater();
    co_return outcome;
}

} // namespace ClaudeCodeIntegration::AutoStart
