#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace UsageEngine {

// The user's notification choices, kept inside the application settings.
struct AlertSettings {
    // Threshold notifications are on.
    bool isEnabled = true;
    // Percent thresholds, ascending whole numbers from 1 to 100 (see clean()).
    QList<double> thresholds = defaultThresholds();
    // Tell once when an account needs a new sign-in.
    bool notifiesReauth = true;
    // Tell when a limit window resets after a threshold was passed in it.
    bool notifiesReset = false;
    // "default" is the desktop's notification sound, another text names a
    // sound, none is silent.
    std::optional<QString> sound = QStringLiteral("default");

    AlertSettings() = default;
    // Stores clean(thresholds).
    AlertSettings(bool isEnabled, const QList<double> &thresholds, bool notifiesReauth = true,
                  bool notifiesReset = false, std::optional<QString> sound = QStringLiteral("default"));

    // 75, 90, 95.
    static QList<double> defaultThresholds();

    // Keeps the finite values from 1 to 100 (tested before rounding), rounds
    // them half away from zero, drops duplicates and sorts ascending.
    static QList<double> clean(const QList<double> &values);

    // All five keys; a silent choice is written as "sound": null.
    QJsonObject toJson() const;

    // Lenient, key by key: a missing key or one of the wrong kind takes its
    // default; a missing "sound" is "default", a null or non-text one silent.
    // Throws DecodingError only when the value is not an object.
    static AlertSettings fromJson(const QJsonValue &value);

    friend bool operator==(const AlertSettings &, const AlertSettings &) = default;
};

} // namespace UsageEngine
