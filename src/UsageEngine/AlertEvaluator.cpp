#include "UsageEngine/AlertEvaluator.h"

#include "UsageCore/Iso8601.h"
#include "UsageEngine/WindowReset.h"

#include <algorithm>
#include <cmath>

namespace UsageEngine::AlertEvaluator {

using UsageCore::Timestamp;

namespace {

// A reset time that could not be written to the state file counts as none,
// so the state always saves.
std::optional<Timestamp> storableResetTime(const std::optional<Timestamp> &resetsAt)
{
    if (resetsAt && !UsageCore::Iso8601::format(*resetsAt))
        return std::nullopt;
    return resetsAt;
}

QList<double> reached(const QList<double> &thresholds, double percent)
{
    QList<double> result;
    for (double threshold : thresholds) {
        if (percent >= threshold)
            result.append(threshold);
    }
    return result;
}

void sortUnique(QList<double> &values)
{
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
}

} // namespace

Result evaluate(const UsageCore::UsageSnapshot &snapshot, const AlertSettings &settings, AlertState state)
{
    // A good snapshot ends the memory of a sign-in notice, so a later
    // failure is announced again.
    state.reauthNotified.removeAll(snapshot.account.rawValue);

    QList<AlertEvent> events;
    for (const UsageCore::MetricReading &reading : snapshot.orderedReadings()) {
        if (reading.isStale)
            continue;
        const UsageCore::UsageWindow *window = reading.value.windowIf();
        if (!window)
            continue; // money readings never alert
        const double percent = window->usedPercent;
        if (!std::isfinite(percent))
            continue; // nothing sensible to compare, and it could not be saved
        const std::optional<Timestamp> resetsAt = storableResetTime(window->resetsAt);
        const QString key = AlertState::key(snapshot.account, reading.metric);

        const auto found = state.entries.constFind(key);
        if (found == state.entries.constEnd()) {
            // First sight: remember what is already reached, announce nothing.
            QList<double> fired = reached(settings.thresholds, percent);
            sortUnique(fired);
            state.entries.insert(key, AlertState::Entry{percent, resetsAt, fired});
            continue;
        }

        AlertState::Entry entry = found.value();
        if (WindowReset::happened(entry.usedPercent, entry.resetsAt, percent, resetsAt, snapshot.fetchedAt)) {
            if (settings.notifiesReset && !entry.fired.isEmpty())
                events.append(AlertEvent::reset(snapshot.account, reading.metric));
            entry.fired.clear();
        }

        // Re-arm thresholds the usage fell well below.
        entry.fired.removeIf([percent](double threshold) { return threshold - rearmMargin > percent; });

        QList<double> passed;
        for (double threshold : settings.thresholds) {
            if (percent >= threshold && !entry.fired.contains(threshold))
                passed.append(threshold);
        }
        if (!passed.isEmpty()) {
            // Marked even with alerts off, so switching them on later does
            // not announce a threshold already passed in this window.
            entry.fired.append(passed);
            if (settings.isEnabled) {
                const double highest = *std::max_element(passed.cbegin(), passed.cend());
                events.append(AlertEvent::threshold(snapshot.account, reading.metric, highest, percent, resetsAt));
            }
        }
        sortUnique(entry.fired);

        entry.usedPercent = percent;
        entry.resetsAt = resetsAt;
        state.entries.insert(key, entry);
    }
    return {events, state};
}

Result reauth(const UsageCore::AccountID &account, const QString &message, const AlertSettings &settings,
              AlertState state)
{
    if (state.reauthNotified.contains(account.rawValue))
        return {{}, state};
    state.reauthNotified.append(account.rawValue);
    QList<AlertEvent> events;
    if (settings.notifiesReauth)
        events.append(AlertEvent::needsReauth(account, message));
    return {events, state};
}

AlertState pruned(AlertState state, const QSet<UsageCore::AccountID> &keeping)
{
    QSet<QString> kept;
    for (const UsageCore::AccountID &account : keeping)
        kept.insert(account.rawValue);
    state.entries.removeIf([&kept](const auto &item) { return !kept.contains(AlertState::accountOfKey(item.key())); });
    state.reauthNotified.removeIf([&kept](const QString &account) { return !kept.contains(account); });
    return state;
}

} // namespace UsageEngine::AlertEvaluator
