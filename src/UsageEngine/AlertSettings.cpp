/*
 * Cleans the notification choices and converts them to and from JSON. Thresholds from the
 * constructor and from a document both go through clean(), so the two paths keep the same
 * ascending, duplicate-free list. Reading picks a fallback for each key separately, so one damaged
 * key does not cost the user the others.
 */
#include "UsageEngine/AlertSettings.h"

#include "UsageCore/DecodingError.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace UsageEngine {

// In the initialiser, `thresholds` inside the parentheses is the parameter, not the member, so
// clean() reads the caller's list.
AlertSettings::AlertSettings(bool isEnabled, const QList<double> &thresholds, bool notifiesReauth,
                             bool notifiesReset, std::optional<QString> sound)
    : isEnabled(isEnabled)
    , thresholds(clean(thresholds))
    , notifiesReauth(notifiesReauth)
    , notifiesReset(notifiesReset)
    , sound(std::move(sound))
{
}

QList<double> AlertSettings::defaultThresholds()
{
    return {75, 90, 95};
}

QList<double> AlertSettings::clean(const QList<double> &values)
{
    QList<double> result;
    for (double value : values) {
        // The range test comes before rounding: 0.6 and 100.4 are dropped.
        if (!std::isfinite(value) || value < 1 || value > 100)
            continue;
        const double rounded = std::round(value);
        // Duplicates are looked for after rounding, since different inputs can meet at the same
        // whole number.
        if (!result.contains(rounded))
            result.append(rounded);
    }
    std::sort(result.begin(), result.end());
    return result;
}

QJsonObject AlertSettings::toJson() const
{
    QJsonArray list;
    for (double threshold : thresholds)
        list.append(threshold);
    QJsonObject object;
    object.insert(QStringLiteral("isEnabled"), isEnabled);
    object.insert(QStringLiteral("thresholds"), list);
    object.insert(QStringLiteral("notifiesReauth"), notifiesReauth);
    object.insert(QStringLiteral("notifiesReset"), notifiesReset);
    // Silence needs an explicit null: leaving the key out would be read back by fromJson() as the
    // default sound.
    object.insert(QStringLiteral("sound"), sound ? QJsonValue(*sound) : QJsonValue(QJsonValue::Null));
    return object;
}

namespace {

bool readBool(const QJsonObject &object, const QString &key, bool fallback)
{
    const QJsonValue value = object.value(key);
    return value.isBool() ? value.toBool() : fallback;
}

// The cleaned list when every element is a number; none otherwise (one bad
// element makes the whole key unreadable).
std::optional<QList<double>> readThresholds(const QJsonValue &value)
{
    // A missing key arrives here as an undefined value, which is no array, and so ends in the
    // default thresholds too.
    if (!value.isArray())
        return std::nullopt;
    QList<double> numbers;
    for (const QJsonValue element : value.toArray()) {
        if (!element.isDouble())
            return std::nullopt;
        numbers.append(element.toDouble());
    }
    // fromJson() assigns the field directly, past the constructor, so the list has to be cleaned
    // here. An empty array, or one whose numbers are all out of range, gives an empty list and not
    // the defaults.
    return AlertSettings::clean(numbers);
}

} // namespace

AlertSettings AlertSettings::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        throw UsageCore::DecodingError(QStringLiteral("Alert settings are not a JSON object"));
    const QJsonObject object = value.toObject();
    AlertSettings settings;
    settings.isEnabled = readBool(object, QStringLiteral("isEnabled"), true);
    settings.thresholds = readThresholds(object.value(QStringLiteral("thresholds"))).value_or(defaultThresholds());
    settings.notifiesReauth = readBool(object, QStringLiteral("notifiesReauth"), true);
    settings.notifiesReset = readBool(object, QStringLiteral("notifiesReset"), false);
    // Only a document written before the key existed gets the default sound;
    // a null (or unreadable) sound stays silent.
    const QJsonValue sound = object.value(QStringLiteral("sound"));
    // The undefined test tells a missing key from a stored null, which must not turn a silent
    // choice back into a sound.
    if (sound.isUndefined())
        settings.sound = QStringLiteral("default");
    else if (sound.isString())
        settings.sound = sound.toString();
    else
        settings.sound = std::nullopt;
    return settings;
}

} // namespace UsageEngine
