#pragma once

#include "UsageCore/ClockStyle.h"
#include "UsageCore/Timestamp.h"
#include "UsageEngine/AlertSettings.h"
#include "UsageEngine/PopoverLayout.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>

namespace Persistence {
class JSONFileStore;
}

namespace UsageEngine {

// The user's general choices, kept in "settings.json".
class AppSettings {
public:
    static constexpr UsageCore::Duration minimumRefreshInterval = 30;
    // Anything longer is stored as a day, so the interval always fits a
    // timer and the settings always save.
    static constexpr UsageCore::Duration maximumRefreshInterval = 86400;
    static constexpr UsageCore::Duration defaultRefreshInterval = 300;

    // 300 s, the system clock style, the default alert settings, cards.
    AppSettings() = default;
    AppSettings(UsageCore::Duration refreshInterval, UsageCore::ClockStyle clockStyle, AlertSettings alerts,
                PopoverLayout popoverLayout);

    // The refresh engine's timer interval in seconds, from 30 to 86,400.
    UsageCore::Duration refreshInterval() const { return m_refreshInterval; }
    // Stores the value raised to 30 and capped at 86,400; not a number gives 30.
    void setRefreshInterval(UsageCore::Duration seconds);

    UsageCore::ClockStyle clockStyle = UsageCore::ClockStyle::system;
    AlertSettings alerts;
    PopoverLayout popoverLayout = PopoverLayout::cards;

    // The intervals offered to the user: 1, 2, 5, 10, 15 and 30 minutes.
    static QList<UsageCore::Duration> refreshChoices();

    // "refreshInterval", "clockStyle", "alerts", "popoverLayout".
    QJsonObject toJson() const;

    // Lenient, key by key: a missing, null, wrong or unreadable key takes its
    // default. Throws DecodingError only when the value is not an object.
    static AppSettings fromJson(const QJsonValue &value);

    // The settings kept in the store; the defaults when there is no file.
    // A file that cannot be read or decoded is kept aside as
    // "<name>.corrupt-<stamp>" (so saving the defaults never destroys it)
    // and the defaults apply. Never throws.
    static AppSettings load(const Persistence::JSONFileStore &store, UsageCore::Timestamp now);

    friend bool operator==(const AppSettings &, const AppSettings &) = default;

private:
    static UsageCore::Duration clampedInterval(UsageCore::Duration seconds);

    UsageCore::Duration m_refreshInterval = defaultRefreshInterval;
};

} // namespace UsageEngine
