/*
 * Turns the Codex usage answer into a snapshot, and separately into a one-line description of its
 * shape. parse() reads the main rate limit through windows(), which extracts the raw windows, and
 * classify(), which decides which is the session and which the weekly one. Additional limits go
 * through windows() too but give one reading each, and credits and plan follow. Only a body that
 * is not a JSON object makes parse() throw its error; members of the wrong type are skipped. There
 * is no shared state: the caller passes in the time, and every reading carries it.
 */
#include "ProviderCodex/CodexUsageParser.h"

#include "ProviderCodex/CodexParseError.h"
#include "UsageCore/MetricReading.h"
#include "UsageCore/MoneyAmount.h"
#include "UsageEngine/ProviderText.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <cmath>

using namespace UsageCore;
namespace PT = UsageEngine::ProviderText;

namespace ProviderCodex::CodexUsageParser {

namespace {

// One day in seconds, and itself still short: a window of 18000 seconds (5 hours) counts as a
// session, one of 604800 (7 days) as weekly.
constexpr Duration shortWindowLimit = 86400;

// A boolean, or the numbers 1 and 0.
std::optional<bool> flag(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool();
    if (value.isDouble()) {
        // Any other number, such as 2, gives none rather than true.
        if (value.toDouble() == 1)
            return true;
        if (value.toDouble() == 0)
            return false;
    }
    return std::nullopt;
}

// Every reading is built here, so all readings of one answer share the same source and fetch time
// and start out as not stale.
MetricReading reading(MetricID metric, MetricValue value, std::optional<QString> name, Timestamp now)
{
    MetricReading r;
    r.metric = std::move(metric);
    r.value = std::move(value);
    r.displayName = std::move(name);
    r.source = source();
    r.fetchedAt = now;
    r.isStale = false;
    return r;
}

// A member of the wrong type is reported as absent, just like a missing one; only an explicit null
// is told apart.
QString windowShape(const QJsonObject &rateLimit, const QString &key)
{
    const auto found = rateLimit.constFind(key);
    if (found == rateLimit.constEnd())
        return key + QStringLiteral("=absent");
    if (found->isNull())
        return key + QStringLiteral("=null");
    if (!found->isObject())
        return key + QStringLiteral("=absent");
    const QJsonObject window = found->toObject();
    QStringList fields;
    for (const QString &field : {QStringLiteral("used_percent"), QStringLiteral("limit_window_seconds"),
                                 QStringLiteral("reset_after_seconds")}) {
        fields += field + u'=' + PT::truncatedText(number(window.value(field)));
    }
    // Only the presence of the reset time is shown, never its value. A null member still counts as
    // present.
    fields += QStringLiteral("reset_at=")
        + (window.contains(QStringLiteral("reset_at")) ? QStringLiteral("y") : QStringLiteral("-"));
    return key + u'{' + fields.join(u',') + u'}';
}

QString rateLimitShape(const QJsonObject &parent, const QString &member)
{
    const auto found = parent.constFind(member);
    if (found == parent.constEnd())
        return QStringLiteral("absent");
    if (found->isNull())
        return QStringLiteral("null");
    if (!found->isObject())
        return QStringLiteral("absent");
    const QJsonObject rateLimit = found->toObject();
    QStringList other;
    // These are names only, without values, and keys ending in "_window" are left out.
    for (const QString &key : rateLimit.keys()) {
        if (!key.endsWith(QStringLiteral("_window")))
            other += key;
    }
    return u'[' + windowShape(rateLimit, QStringLiteral("primary_window")) + u' '
        + windowShape(rateLimit, QStringLiteral("secondary_window")) + QStringLiteral(" other=")
        + PT::quotedList(PT::sortedByCodePoint(other)) + u']';
}

} // namespace

SourceID source()
{
    return SourceID(QStringLiteral("codex.whamUsage"));
}

std::optional<double> number(const QJsonValue &value)
{
    return PT::finiteNumber(value);
}

// Accepts an amount sent as text or as a number. Text is not turned into a double here, which
// could not hold a value like 0.1 exactly. True and false count as 1 and 0; null, missing, arrays
// and objects give none.
std::optional<Decimal> decimal(const QJsonValue &value)
{
    if (value.isString())
        return PT::leadingDecimal(PT::trimSpacesAndTabs(value.toString()));
    if (value.isBool())
        return Decimal(value.toBool() ? 1 : 0);
    if (value.isDouble())
        return Decimal::fromDouble(value.toDouble());
    return std::nullopt;
}

// The lookup ignores case, and several plan types share one label: "EDU_PLUS" and "k12" both give
// "Edu". An unknown type keeps its own wording, so "new_plan" becomes "new plan" before it is
// capitalized.
QString planDisplayName(const QString &planType)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("free"), QStringLiteral("Free")},
        {QStringLiteral("go"), QStringLiteral("Go")},
        {QStringLiteral("plus"), QStringLiteral("Plus")},
        {QStringLiteral("pro"), QStringLiteral("Pro")},
        {QStringLiteral("prolite"), QStringLiteral("Pro Lite")},
        {QStringLiteral("promax"), QStringLiteral("Pro Max")},
        {QStringLiteral("team"), QStringLiteral("Team")},
        {QStringLiteral("business"), QStringLiteral("Business")},
        {QStringLiteral("self_serve_business_prolite"), QStringLiteral("Business")},
        {QStringLiteral("self_serve_business_usage_based"), QStringLiteral("Business")},
        {QStringLiteral("enterprise"), QStringLiteral("Enterprise")},
        {QStringLiteral("ent26"), QStringLiteral("Enterprise")},
        {QStringLiteral("enterprise_cbp_automation"), QStringLiteral("Enterprise")},
        {QStringLiteral("enterprise_cbp_usage_based"), QStringLiteral("Enterprise")},
        {QStringLiteral("edu"), QStringLiteral("Edu")},
        {QStringLiteral("education"), QStringLiteral("Edu")},
        {QStringLiteral("edu_plus"), QStringLiteral("Edu")},
        {QStringLiteral("k12"), QStringLiteral("Edu")},
    };
    const auto found = names.constFind(planType.toLower());
    if (found != names.constEnd())
        return *found;
    QString spaced = planType;
    spaced.replace(u'_', u' ');
    return PT::capitalized(spaced);
}

// Gives at most two windows, the primary one first. A window without a readable "used_percent" is
// dropped, while a missing length or reset time only leaves that field unset. The percentage is
// not clamped, so values above 100 pass through.
QList<RawWindow> windows(const QJsonValue &rateLimit, Timestamp now)
{
    QList<RawWindow> result;
    if (!rateLimit.isObject())
        return result;
    const QJsonObject object = rateLimit.toObject();
    for (const bool primary : {true, false}) {
        const QJsonValue value = object.value(primary ? QStringLiteral("primary_window") : QStringLiteral("secondary_window"));
        if (!value.isObject())
            continue;
        const QJsonObject w = value.toObject();
        const std::optional<double> percent = number(w.value(QStringLiteral("used_percent")));
        if (!percent)
            continue;
        UsageWindow window;
        window.usedPercent = *percent;
        if (const auto length = number(w.value(QStringLiteral("limit_window_seconds"))); length && *length > 0)
            window.duration = *length;
        // The absolute time wins. If it is missing, not above 0 or too late, the relative one is
        // added to the fetch time: 600 at 1800000000 gives 1800000600. A relative 0 is valid and
        // means now.
        if (const auto at = number(w.value(QStringLiteral("reset_at"))); at && *at > 0 && *at < PT::endOfYear9999) {
            window.resetsAt = *at;
        } else if (const auto after = number(w.value(QStringLiteral("reset_after_seconds"))); after && *after >= 0) {
            // A huge offset can make the sum infinite or too late; the window is then kept without
            // a reset time.
            const Timestamp t = now + *after;
            if (std::isfinite(t) && t < PT::endOfYear9999)
                window.resetsAt = t;
        }
        result.append(RawWindow{window, primary});
    }
    return result;
}

// Sorts windows by their length rather than their position, so a lone primary window of 604800
// seconds becomes the weekly one. Position matters only for windows that length could not place.
// Each slot holds one window, and the first that fits takes it.
QList<std::pair<MetricID, UsageWindow>> classify(const QList<RawWindow> &windows)
{
    std::optional<UsageWindow> session;
    std::optional<UsageWindow> weekly;
    QList<RawWindow> deferred;
    for (const RawWindow &w : windows) {
        if (!w.window.duration)
            deferred.append(w);
        else if (*w.window.duration <= shortWindowLimit && !session)
            session = w.window;
        else if (*w.window.duration > shortWindowLimit && !weekly)
            weekly = w.window;
        else
            deferred.append(w);
    }
    // Runs only after every length has been considered, so that a window of unknown length cannot
    // take a slot from one that fits. With a primary of unknown length and a secondary of 18000
    // seconds, the secondary is already the session and the primary becomes weekly. A window is
    // dropped only when both slots are taken.
    for (const RawWindow &w : std::as_const(deferred)) {
        if (w.isPrimary && !session)
            session = w.window;
        else if (!weekly)
            weekly = w.window;
        else if (!session)
            session = w.window;
    }
    QList<std::pair<MetricID, UsageWindow>> result;
    if (session)
        result.append({MetricID::codexSession(), *session});
    if (weekly)
        result.append({MetricID::codexWeekly(), *weekly});
    return result;
}

UsageSnapshot parse(const QByteArray &body, const AccountID &account, Timestamp now)
{
    const std::optional<QJsonObject> parsed = PT::parseObject(body);
    if (!parsed)
        throw CodexParseError::notJSONObject();
    const QJsonObject &top = *parsed;

    QList<MetricReading> readings;
    for (const auto &[metric, window] : classify(windows(top.value(QStringLiteral("rate_limit")), now)))
        readings.append(reading(metric, MetricValue(window), std::nullopt, now));

    if (const std::optional<QJsonArray> additional = PT::arrayOfObjects(top.value(QStringLiteral("additional_rate_limits")))) {
        for (const QJsonValue &element : *additional) {
            const QJsonObject entry = element.toObject();
            const QJsonValue limitName = entry.value(QStringLiteral("limit_name"));
            const QJsonValue feature = entry.value(QStringLiteral("metered_feature"));
            QString name;
            if (limitName.isString())
                name = limitName.toString();
            else if (feature.isString())
                name = feature.toString();
            // The name identifies the metric as well as labelling it, so an entry without one
            // cannot be reported.
            if (name.isEmpty())
                continue;
            const QList<RawWindow> found = windows(entry.value(QStringLiteral("rate_limit")), now);
            if (found.isEmpty())
                continue;
            // An additional limit is shown by its fullest window: with 40 and 75 percent the
            // second wins. On a tie the earlier one stays, because the comparison is strict. The
            // pointer stays valid since the list is not changed afterwards.
            const RawWindow *best = &found.first();
            for (const RawWindow &w : found) {
                if (w.window.usedPercent > best->window.usedPercent)
                    best = &w;
            }
            readings.append(reading(MetricID::codexLimit(name), MetricValue(best->window), name, now));
        }
    }

    const QJsonValue creditsValue = top.value(QStringLiteral("credits"));
    if (creditsValue.isObject()) {
        const QJsonObject credits = creditsValue.toObject();
        // Comparing with true treats an unreadable flag like false. A missing "has_credits"
        // therefore hides the credits, while a missing "unlimited" does not. A balance of 0 is
        // still reported, since only an unreadable one is none.
        const bool hasCredits = flag(credits.value(QStringLiteral("has_credits"))) == true;
        const bool unlimited = flag(credits.value(QStringLiteral("unlimited"))) == true;
        const std::optional<Decimal> balance = decimal(credits.value(QStringLiteral("balance")));
        if (hasCredits && !unlimited && balance) {
            MoneyAmount money;
            money.remaining = balance;
            money.currency = MoneyAmount::credits();
            readings.append(reading(MetricID::codexCredits(), MetricValue(money), std::nullopt, now));
        }
    }

    std::optional<PlanInfo> plan;
    const QJsonValue planType = top.value(QStringLiteral("plan_type"));
    // The plan keeps the raw type next to its display name.
    if (planType.isString())
        plan = PlanInfo{planType.toString(), planDisplayName(planType.toString())};

    // The list of readings may be empty: the body "{}" gives a snapshot without readings or plan,
    // not an error.
    return UsageSnapshot(account, ProviderID::codex, plan, readings, now);
}

// Unlike parse(), this answers a body that is not a JSON object with a fixed text instead of
// throwing. Plan type, limit names and window figures appear as sent or shortened; credits show up
// only as a key name, without the balance.
QString shapeDescription(const QByteArray &body)
{
    const std::optional<QJsonObject> parsed = PT::parseObject(body);
    if (!parsed)
        return QStringLiteral("not a JSON object");
    const QJsonObject &top = *parsed;

    const QJsonValue planType = top.value(QStringLiteral("plan_type"));
    QStringList entries;
    if (const std::optional<QJsonArray> additional = PT::arrayOfObjects(top.value(QStringLiteral("additional_rate_limits")))) {
        for (const QJsonValue &element : *additional) {
            const QJsonObject entry = element.toObject();
            const QJsonValue name = entry.value(QStringLiteral("limit_name"));
            // An entry without a text name is kept as "?", so the list still shows that it was
            // there.
            entries += (name.isString() ? name.toString() : QStringLiteral("?")) + u':'
                + rateLimitShape(entry, QStringLiteral("rate_limit"));
        }
    }
    return QStringLiteral("keys=") + PT::quotedList(PT::sortedByCodePoint(top.keys())) + QStringLiteral(" plan=")
        + (planType.isString() ? planType.toString() : QStringLiteral("-")) + QStringLiteral(" rate_limit=")
        + rateLimitShape(top, QStringLiteral("rate_limit")) + QStringLiteral(" additional=")
        + PT::quotedList(entries);
}

} // namespace ProviderCodex::CodexUsageParser
