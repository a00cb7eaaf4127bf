/*
 * Converts the auto-start schedule to and from JSON. Writing is all or nothing, while reading
 * starts from the defaults in the struct and replaces a field only after its value has been
 * converted, so one bad key doesn't disturb the others.
 */
#include "ClaudeCodeIntegration/AutoStartSettings.h"

#include "ClaudeCodeIntegration/LenientRead.h"
#include "UsageCore/EncodingError.h"
#include "UsageCore/Iso8601.h"
#include "UsageCore/JsonRead.h"

#include <QJsonArray>

namespace ClaudeCodeIntegration {

namespace JsonRead = UsageCore::JsonRead;

QJsonObject AutoStartSettings::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("isEnabled"), isEnabled);
    if (account)
        object.insert(QStringLiteral("account"), account->toJson());
    QJsonArray list;
    for (int t : times)
        list.append(t);
    object.insert(QStringLiteral("times"), list);
    object.insert(QStringLiteral("weekdaysOnly"), weekdaysOnly);
    if (lastRun) {
        const auto text = UsageCore::Iso8601::format(*lastRun);
        // Leaving the key out here would read back as "never run", so the whole write fails
        // instead.
        if (!text)
            throw UsageCore::EncodingError(QStringLiteral("The last auto-start time can't be written as a date."));
        object.insert(QStringLiteral("lastRun"), *text);
    }
    return object;
}

AutoStartSettings AutoStartSettings::fromJson(const QJsonValue &value, bool *lossy)
{
    AutoStartSettings settings;
    // Missing and null both mean that nothing was stored and give plain defaults. Any other
    // non-object, such as a string, held something that is now dropped, so it counts as a loss.
    if (!value.isObject()) {
        if (!value.isUndefined() && !value.isNull())
            LenientRead::markLossy(lossy);
        return settings;
    }
    const QJsonObject object = value.toObject();
    LenientRead::key(object, u"isEnabled", lossy, [&](const QJsonValue &v) { settings.isEnabled = JsonRead::boolean(v); });
    LenientRead::key(object, u"account", lossy,
                     [&](const QJsonValue &v) { settings.account = UsageCore::AccountID::fromJson(v); });
    LenientRead::key(object, u"times", lossy, [&](const QJsonValue &v) {
        // Filled apart from the settings, so an element that throws leaves the default list whole.
        // [60, 1500, 480] gives [60, 480], and [1500] gives an empty list, not the default.
        QList<int> list;
        for (const QJsonValue &element : JsonRead::array(v)) {
            const qint64 minutes = JsonRead::integer(element);
            // Out-of-range entries are dropped one by one; that is no loss
            // of anything the schedule could use.
            if (minutes >= 0 && minutes < 1440)
                list.append(int(minutes));
        }
        settings.times = list;
    });
    LenientRead::key(object, u"weekdaysOnly", lossy,
                     [&](const QJsonValue &v) { settings.weekdaysOnly = JsonRead::boolean(v); });
    LenientRead::key(object, u"lastRun", lossy, [&](const QJsonValue &v) { settings.lastRun = JsonRead::isoDate(v); });
    return settings;
}

} // namespace ClaudeCodeIntegration
