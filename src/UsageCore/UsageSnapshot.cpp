/*
 * Holds one fetch's readings in a hash keyed by metric and turns them into a display list, or into
 * JSON and back. Lookups go through find(); the index operator copies what it points to. Since a
 * hash has no dependable order, orderedReadings() sorts by displayRank() and then by identifier.
 * toJson() and fromJson() mirror each other, with metric identifiers as the keys of the inner
 * object, and an exception leaves no partial result behind.
 */
#include "UsageCore/UsageSnapshot.h"

#include "UsageCore/DecodingError.h"
#include "UsageCore/EncodingError.h"
#include "UsageCore/Iso8601.h"
#include "UsageCore/JsonRead.h"

#include <algorithm>
#include <array>

namespace UsageCore {

UsageSnapshot::UsageSnapshot(AccountID account, ProviderID provider, std::optional<PlanInfo> plan,
                             const QList<MetricReading> &list, Timestamp fetchedAt)
    : account(std::move(account))
    , provider(provider)
    , plan(std::move(plan))
    , fetchedAt(fetchedAt)
{
    readings.reserve(list.size());
    // insert() replaces an existing entry, which is what lets the later of two readings for one
    // metric win.
    for (const MetricReading &reading : list)
        readings.insert(reading.metric, reading);
}

std::optional<MetricReading> UsageSnapshot::operator[](const MetricID &metric) const
{
    if (const MetricReading *reading = find(metric))
        return *reading;
    return std::nullopt;
}

// The pointer leads into the hash itself, so it must not be kept across a change to readings or
// beyond the snapshot's life.
const MetricReading *UsageSnapshot::find(const MetricID &metric) const
{
    const auto it = readings.constFind(metric);
    return it == readings.cend() ? nullptr : &it.value();
}

int UsageSnapshot::displayRank(const MetricID &metric)
{
    // The position in this array is the rank, so moving an entry changes the display order:
    // "claude.weekly" is 1, "codex.session" is 4.
    static constexpr std::array<std::u16string_view, 10> order = {
        u"claude.session", u"claude.weekly", u"claude.weekly.model", u"claude.extra",
        u"codex.session",  u"codex.weekly",  u"codex.limit",         u"codex.credits",
        u"console.credits", u"console.spend",
    };
    const QString base = metric.base();
    for (size_t i = 0; i < order.size(); ++i) {
        if (QStringView(order[i]) == base)
            return static_cast<int>(i);
    }
    // An unlisted base gets the array's size, one past the last rank, and so sorts after the
    // listed ones.
    return static_cast<int>(order.size());
}

QList<MetricReading> UsageSnapshot::orderedReadings() const
{
    // Sorts pointers beside precomputed ranks, so readings are copied only once, into the result;
    // readings stays unchanged meanwhile, which keeps the pointers valid.
    QList<std::pair<int, const MetricReading *>> ranked;
    ranked.reserve(readings.size());
    for (const MetricReading &reading : readings)
        ranked.append({displayRank(reading.metric), &reading});
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) {
        if (a.first != b.first)
            return a.first < b.first;
        // Metrics sharing a base, and unlisted ones, tie on rank; the identifier settles their
        // order, which would otherwise follow the hash and could vary between runs.
        return a.second->metric.rawValue < b.second->metric.rawValue;
    });
    QList<MetricReading> result;
    result.reserve(ranked.size());
    for (const auto &entry : ranked)
        result.append(*entry.second);
    return result;
}

QJsonObject UsageSnapshot::toJson() const
{
    const auto fetched = Iso8601::format(fetchedAt);
    if (!fetched)
        throw EncodingError(QStringLiteral("The date in \"fetchedAt\" cannot be written"));
    QJsonObject readingsObject;
    for (auto it = readings.cbegin(); it != readings.cend(); ++it)
        readingsObject.insert(it.key().rawValue, it.value().toJson());
    QJsonObject object;
    object.insert(QStringLiteral("account"), account.toJson());
    object.insert(QStringLiteral("provider"), provider.toJson());
    if (plan)
        object.insert(QStringLiteral("plan"), plan->toJson());
    object.insert(QStringLiteral("readings"), readingsObject);
    object.insert(QStringLiteral("fetchedAt"), *fetched);
    return object;
}

UsageSnapshot UsageSnapshot::fromJson(const QJsonValue &value)
{
    const QJsonObject object = JsonRead::object(value);
    UsageSnapshot snapshot;
    snapshot.account = AccountID(JsonRead::string(object, u"account"));
    snapshot.provider = ProviderID::fromJson(JsonRead::string(object, u"provider"));
    if (const auto plan = JsonRead::optionalObject(object, u"plan"))
        snapshot.plan = PlanInfo::fromJson(*plan);
    const QJsonObject readingsObject = JsonRead::objectAt(object, u"readings");
    snapshot.readings.reserve(readingsObject.size());
    // The object's key decides where a reading is stored, whereas the constructor uses the
    // reading's own metric.
    for (auto it = readingsObject.begin(); it != readingsObject.end(); ++it)
        snapshot.readings.insert(MetricID::fromJsonKey(it.key()), MetricReading::fromJson(it.value()));
    snapshot.fetchedAt = JsonRead::isoDate(object, u"fetchedAt");
    return snapshot;
}

} // namespace UsageCore
