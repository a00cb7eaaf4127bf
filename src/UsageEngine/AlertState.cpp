/*
 * Stores the alert memory as JSON and restores it, and builds the text keys its entries are filed
 * under. The state converts each entry through Entry's own functions, so a failure in one entry
 * fails the whole document. load() is the forgiving entrance: it turns the absence of a usable
 * document into an empty state.
 */
#include "UsageEngine/AlertState.h"

#include "Persistence/DocumentLoad.h"
#include "Persistence/JSONFileStore.h"
#include "UsageCore/DecodingError.h"
#include "UsageCore/EncodingError.h"
#include "UsageCore/Iso8601.h"
#include "UsageCore/JsonRead.h"

#include <QJsonArray>

namespace UsageEngine {

namespace JsonRead = UsageCore::JsonRead;

QJsonObject AlertState::Entry::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("usedPercent"), usedPercent);
    QJsonArray list;
    for (double threshold : fired)
        list.append(threshold);
    object.insert(QStringLiteral("fired"), list);
    // The key is left out when no reset time is known, and fromJson() reads it as optional to
    // match.
    if (resetsAt) {
        const std::optional<QString> text = UsageCore::Iso8601::format(*resetsAt);
        // Throwing stops the write as a whole; skipping the key instead would make the entry look
        // as if its window had no reset time.
        if (!text)
            throw UsageCore::EncodingError(QStringLiteral("A reset time cannot be written as a date"));
        object.insert(QStringLiteral("resetsAt"), *text);
    }
    return object;
}

AlertState::Entry AlertState::Entry::fromJson(const QJsonValue &value)
{
    const QJsonObject object = JsonRead::object(value);
    Entry entry;
    entry.usedPercent = JsonRead::number(object, u"usedPercent");
    // The thresholds are taken over in stored order, without sorting or removing duplicates.
    for (const QJsonValue element : JsonRead::array(object, u"fired"))
        entry.fired.append(JsonRead::number(element));
    entry.resetsAt = JsonRead::optionalIsoDate(object, u"resetsAt");
    return entry;
}

QString AlertState::key(const UsageCore::AccountID &account, const UsageCore::MetricID &metric)
{
    // The bar separates the two parts for accountOfKey(), so an account's raw value must not
    // contain one. A metric's raw value may.
    return account.rawValue + u'|' + metric.rawValue;
}

QString AlertState::accountOfKey(const QString &key)
{
    // Searching from the left keeps bars in the metric out of the account: "a|b|c" gives "a". A
    // text without a bar is returned whole.
    const qsizetype bar = key.indexOf(u'|');
    return bar < 0 ? key : key.left(bar);
}

QJsonObject AlertState::toJson() const
{
    QJsonObject entryObjects;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        entryObjects.insert(it.key(), it.value().toJson());
    QJsonObject object;
    object.insert(QStringLiteral("entries"), entryObjects);
    object.insert(QStringLiteral("reauthNotified"), QJsonArray::fromStringList(reauthNotified));
    return object;
}

AlertState AlertState::fromJson(const QJsonValue &value)
{
    const QJsonObject object = JsonRead::object(value);
    AlertState state;
    const QJsonObject entryObjects = JsonRead::objectAt(object, u"entries");
    // The map keys are taken as they stand; they are not checked for a bar or for a known account.
    for (auto it = entryObjects.constBegin(); it != entryObjects.constEnd(); ++it)
        state.entries.insert(it.key(), Entry::fromJson(it.value()));
    for (const QJsonValue element : JsonRead::array(object, u"reauthNotified"))
        state.reauthNotified.append(JsonRead::string(element));
    return state;
}

AlertState AlertState::load(const Persistence::JSONFileStore &store, UsageCore::Timestamp now)
{
    // With no state restored, every metric counts as seen for the first time, so its next
    // evaluation records the thresholds already reached without announcing them.
    return Persistence::loadOrKeepUnreadable<AlertState>(store, now).value_or(AlertState());
}

} // namespace UsageEngine
