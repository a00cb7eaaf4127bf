/*
 * Turns a Claude usage answer into a snapshot of metric readings. parse() goes through three
 * sources in order: the "limits" list, sorted by classify(); the top-level windows, read by
 * legacyWindow(); and "extra_usage", turned into money by extraUsage(). Their readings go through
 * add(), which keeps the first one for a metric, so the order of the sources is also their
 * precedence. A body that is no JSON object makes parse() throw, while an unusable part is left
 * out. shapeDescription() uses the same helpers to describe a body for the log.
 */
#include "ProviderClaude/ClaudeUsageParser.h"

#include "ProviderClaude/ClaudeParseError.h"
#include "UsageCore/Iso8601.h"
#include "UsageCore/MetricReading.h"
#include "UsageCore/MoneyAmount.h"
#include "UsageCore/NumberText.h"
#include "UsageEngine/ProviderText.h"

#include <QJsonArray>
#include <QList>
#include <QStringList>

#include <unicode/ucurr.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cmath>

using namespace UsageCore;
namespace PT = UsageEngine::ProviderText;

namespace ProviderClaude::ClaudeUsageParser {

namespace {

// Both are in seconds: 5 × 3600 for "five_hour" and 7 × 86400 for "seven_day".
constexpr Duration sessionLength = 18000;
constexpr Duration weeklyLength = 604800;

// "limits" when it is an array of objects (also an empty one).
std::optional<QJsonArray> limitList(const QJsonObject &top)
{
    return PT::arrayOfObjects(top.value(QStringLiteral("limits")));
}

std::optional<QString> scopeName(const QJsonObject &entry, const QString &member)
{
    const QJsonValue scope = entry.value(QStringLiteral("scope"));
    if (!scope.isObject())
        return std::nullopt;
    return displayName(scope.toObject().value(member));
}

QStringList sortedKeys(const QJsonObject &object)
{
    return PT::sortedByCodePoint(object.keys());
}

// A later reading for a metric already present is dropped, so the order of calls decides which
// source wins. A usable "session" entry in "limits", for instance, keeps "five_hour" from adding a
// second session reading.
void add(QList<MetricReading> &readings, MetricReading reading)
{
    for (const MetricReading &existing : std::as_const(readings)) {
        if (existing.metric == reading.metric)
            return;
    }
    readings.append(std::move(reading));
}

// The fetch time is the `now` handed in by the caller; no clock is read here, so all readings of
// one parse() carry the same time.
MetricReading windowReading(const MetricID &metric, UsageWindow window, std::optional<QString> name,
                            const SourceID &source, Timestamp now)
{
    MetricReading r;
    r.metric = metric;
    r.value = MetricValue(std::move(window));
    r.displayName = std::move(name);
    r.source = source;
    r.fetchedAt = now;
    r.isStale = false;
    return r;
}

// Gives nothing when neither amount can be read, with one exception: an explicit "is_enabled":
// false still gives an amount without figures, so that "switched off" is not lost.
std::optional<MoneyAmount> extraUsage(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject extra = value.toObject();

    const QJsonValue currencyValue = extra.value(QStringLiteral("currency"));
    // Upper case lets "eur" and "EUR" count as the same code in the lookup of digits and in the
    // result.
    QString currency = currencyValue.isString() ? currencyValue.toString().toUpper() : QString();
    if (currency.isEmpty())
        currency = QStringLiteral("USD");

    std::optional<int> decimalPlaces;
    const QJsonValue places = extra.value(QStringLiteral("decimal_places"));
    std::optional<double> placesNumber;
    if (places.isBool())
        placesNumber = places.toBool() ? 1.0 : 0.0;
    else if (places.isDouble())
        placesNumber = places.toDouble();
    // A fraction is cut, so 2.9 counts as 2. A value outside 0 to 6 is ignored, and minorUnits()
    // then uses the currency's own number of digits. The range check comes before the cast because
    // converting a double that does not fit an int is undefined.
    if (placesNumber && std::isfinite(*placesNumber)) {
        const double whole = std::trunc(*placesNumber);
        if (whole >= 0 && whole <= 6)
            decimalPlaces = static_cast<int>(whole);
    }

    const std::optional<Decimal> used = minorUnits(extra.value(QStringLiteral("used_credits")), currency, decimalPlaces);
    const std::optional<Decimal> limit = minorUnits(extra.value(QStringLiteral("monthly_limit")), currency, decimalPlaces);
    const QJsonValue enabledValue = extra.value(QStringLiteral("is_enabled"));
    const std::optional<bool> isEnabled = enabledValue.isBool() ? std::optional<bool>(enabledValue.toBool()) : std::nullopt;

    MoneyAmount money;
    money.currency = currency;
    money.isEnabled = isEnabled;
    if (!used && !limit) {
        // An optional without a value does not equal false, so an unknown state falls through to
        // nullopt.
        if (isEnabled == false)
            return money;
        return std::nullopt;
    }
    money.used = used;
    money.limit = limit;
    // What remains is known only when both amounts are, and it stops at zero: 12.50 used of 10.00
    // leaves 0, not -2.50.
    if (used && limit) {
        const Decimal remaining = *limit - *used;
        money.remaining = remaining.isNegative() ? Decimal(0) : remaining;
    }
    return money;
}

// Writes one entry as kind/group/qualifier=percent, the qualifier being the model if there is one,
// else the surface, as in classify(). An entry that classify() would refuse is still described,
// with "?" for a missing kind or group.
QString limitShape(const QJsonObject &entry)
{
    const QJsonValue kind = entry.value(QStringLiteral("kind"));
    const QJsonValue group = entry.value(QStringLiteral("group"));
    QString qualifier = QStringLiteral("-");
    if (const auto model = scopeName(entry, QStringLiteral("model")))
        qualifier = QStringLiteral("model:") + *model;
    else if (const auto surface = scopeName(entry, QStringLiteral("surface")))
        qualifier = QStringLiteral("surface:") + *surface;
    return (kind.isString() ? kind.toString() : QStringLiteral("?")) + u'/'
        + (group.isString() ? group.toString() : QStringLiteral("?")) + u'/' + qualifier + u'='
        + PT::truncatedText(PT::finiteNumber(entry.value(QStringLiteral("percent"))));
}

// Tells a missing key, null and an object apart; a value of another type reads as "absent" too.
// For the limit, "set" says only that something other than null is there, so the amount stays out
// of the log.
QString extraShape(const QJsonObject &top)
{
    const auto found = top.constFind(QStringLiteral("extra_usage"));
    if (found == top.constEnd())
        return QStringLiteral("absent");
    if (found->isNull())
        return QStringLiteral("null");
    if (!found->isObject())
        return QStringLiteral("absent");
    const QJsonObject extra = found->toObject();
    const QJsonValue enabled = extra.value(QStringLiteral("is_enabled"));
    const QString enabledText = enabled.isBool() ? (enabled.toBool() ? QStringLiteral("on") : QStringLiteral("off"))
                                                 : QStringLiteral("?");
    QString limitText = QStringLiteral("absent");
    const auto limit = extra.constFind(QStringLiteral("monthly_limit"));
    if (limit != extra.constEnd())
        limitText = limit->isNull() ? QStringLiteral("null") : QStringLiteral("set");
    return QStringLiteral("object(enabled=") + enabledText + QStringLiteral(" limit=") + limitText
        + QStringLiteral(" keys=") + PT::quotedList(sortedKeys(extra)) + u')';
}

} // namespace

SourceID source()
{
    return SourceID(QStringLiteral("claude.oauthUsage"));
}

// Endings of "seven_day_" keys that parse() must not take for model names: without this set,
// "seven_day_cowork" would become the weekly limit of a model called "cowork".
const QSet<QString> &nonModelWeeklyKeys()
{
    static const QSet<QString> keys{QStringLiteral("oauth_apps"), QStringLiteral("cowork"),
                                    QStringLiteral("omelette"), QStringLiteral("overage_included")};
    return keys;
}

// A name of nothing but spaces and tabs counts as none, so classify() does not build a metric from
// a blank qualifier.
std::optional<QString> displayName(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonValue name = value.toObject().value(QStringLiteral("display_name"));
    if (!name.isString())
        return std::nullopt;
    QString trimmed = PT::trimSpacesAndTabs(name.toString());
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// Reads a time given as a number, as a number in a string, or as ISO 8601 text. Null, a boolean,
// zero, a negative number and a time at or past the end of year 9999 all give nullopt.
std::optional<Timestamp> date(const QJsonValue &value)
{
    std::optional<double> number;
    if (value.isDouble()) {
        number = value.toDouble();
    } else if (value.isString()) {
        const QString trimmed = PT::trimSpacesAndTabs(value.toString());
        // A string that reads as a number joins the path of JSON numbers below, with its test for
        // milliseconds; other text is tried as ISO 8601.
        if (const std::optional<double> n = NumberText::parseCDouble(trimmed)) {
            number = n;
        } else {
            const std::optional<Timestamp> t = Iso8601::parseProvider(trimmed);
            if (!t || *t >= PT::endOfYear9999)
                return std::nullopt;
            return t;
        }
    }
    if (!number || !std::isfinite(*number) || *number <= 0)
        return std::nullopt;
    // Numbers above 1e12 are taken as milliseconds: 1700000000000 becomes 1700000000, while
    // 1700000000 stays as it is. The upper bound is checked after this step, so both forms are
    // judged in seconds.
    const Timestamp t = *number > 1e12 ? *number / 1000.0 : *number;
    if (t >= PT::endOfYear9999)
        return std::nullopt;
    return t;
}

int currencyDigits(const QString &currency)
{
    // ICU expects a three-letter ISO 4217 code, so other lengths are not passed on. They get 2
    // digits, as does a code for which ICU reports a failure.
    if (currency.size() != 3)
        return 2;
    UErrorCode status = U_ZERO_ERROR;
    const std::u16string code = currency.toStdU16String();
    const int32_t digits = ucurr_getDefaultFractionDigits(reinterpret_cast<const UChar *>(code.c_str()), &status);
    if (U_FAILURE(status) || digits < 0)
        return 2;
    return digits;
}

std::optional<Decimal> minorUnits(const QJsonValue &value, const QString &currency, std::optional<int> decimalPlaces)
{
    std::optional<Decimal> amount;
    if (value.isString())
        amount = PT::leadingDecimal(PT::trimSpacesAndTabs(value.toString()));
    else if (value.isDouble())
        amount = Decimal::fromDouble(value.toDouble());
    if (!amount)
        return std::nullopt;
    // The count sent with the answer wins over the currency's own. An amount of 1250 is 12.50 in
    // USD with 2 digits, 1250 in JPY with 0, and 1.250 when three decimal places are given.
    const int digits = decimalPlaces.value_or(currencyDigits(currency));
    return *amount * Decimal(1, -digits);
}

// Decides which metric an entry of "limits" feeds, under what name and with what window length.
// The tests run from the known kinds to the general case, so their order matters. Kind and group
// are compared in lower case, while model and surface names keep theirs.
std::optional<Classification> classify(const QJsonObject &entry)
{
    const QJsonValue kindValue = entry.value(QStringLiteral("kind"));
    if (!kindValue.isString() || kindValue.toString().isEmpty())
        return std::nullopt;
    const QString kind = kindValue.toString().toLower();
    const std::optional<QString> model = scopeName(entry, QStringLiteral("model"));
    const std::optional<QString> surface = scopeName(entry, QStringLiteral("surface"));

    const QJsonValue groupValue = entry.value(QStringLiteral("group"));
    // Without a group the kind stands in for it, so a kind starting with "weekly" still gets the
    // seven-day length. A group of neither sort leaves the length unset.
    const QString group = groupValue.isString() ? groupValue.toString().toLower() : kind;
    std::optional<Duration> groupLength;
    if (group.startsWith(QStringLiteral("session")))
        groupLength = sessionLength;
    else if (group.startsWith(QStringLiteral("weekly")))
        groupLength = weeklyLength;

    // A session limit with a scope is not the overall session: with the surface "Chat" it goes on
    // to the qualified case below and becomes the limit "session Chat".
    if (kind == u"session" && !model && !surface)
        return Classification{MetricID::claudeSession(), std::nullopt, sessionLength};
    if (kind == u"weekly_all")
        return Classification{MetricID::claudeWeekly(), std::nullopt, weeklyLength};
    if (kind == u"weekly_scoped") {
        // The model goes before the surface when an entry has both.
        if (model)
            return Classification{MetricID::claudeWeeklyModel(*model), model, weeklyLength};
        if (surface)
            return Classification{MetricID::claudeLimit(*surface), surface, weeklyLength};
        // Without a scope name there is nothing to tell this limit from others of its kind, so the
        // entry is dropped.
        return std::nullopt;
    }
    // The identifier joins kind and qualifier, so two kinds of limit on the same model stay apart;
    // the display name is the qualifier alone.
    if (const std::optional<QString> qualifier = model ? model : surface)
        return Classification{MetricID::claudeLimit(QString(kind + u' ' + *qualifier)), qualifier, groupLength};
    QString name = kind;
    // Only the display name loses its underscores: "monthly_all" stays the identifier and is shown
    // from "monthly all".
    name.replace(u'_', u' ');
    return Classification{MetricID::claudeLimit(kind), PT::capitalized(name), groupLength};
}

std::optional<UsageWindow> legacyWindow(const QJsonValue &value, Duration duration)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    // "utilization" is chosen by its presence, not its value: if it is there but unreadable, the
    // window is dropped and "percent" is not tried. A bad "resets_at" does not drop the window.
    const QString key = object.contains(QStringLiteral("utilization")) ? QStringLiteral("utilization")
                                                                         : QStringLiteral("percent");
    const std::optional<double> percent = PT::finiteNumber(object.value(key));
    if (!percent)
        return std::nullopt;
    return UsageWindow{*percent, date(object.value(QStringLiteral("resets_at"))), duration};
}

UsageSnapshot parse(const QByteArray &body, const AccountID &account, Timestamp now, const SourceID &sourceID)
{
    const std::optional<QJsonObject> parsed = PT::parseObject(body);
    if (!parsed)
        throw ClaudeParseError::notJSONObject();
    const QJsonObject &top = *parsed;

    QList<MetricReading> readings;

    const std::optional<QJsonArray> limits = limitList(top);
    if (limits) {
        for (const QJsonValue &element : *limits) {
            const QJsonObject entry = element.toObject();
            const std::optional<Classification> c = classify(entry);
            if (!c)
                continue;
            // Here "percent" goes first and "utilization" is the fallback, the reverse of
            // legacyWindow().
            const QString key = entry.contains(QStringLiteral("percent")) ? QStringLiteral("percent")
                                                                          : QStringLiteral("utilization");
            const std::optional<double> percent = PT::finiteNumber(entry.value(key));
            // Zero percent is a value and is kept. An entry skipped here adds no reading, so a
            // top-level window below can still supply the same metric.
            if (!percent)
                continue;
            UsageWindow window{*percent, date(entry.value(QStringLiteral("resets_at"))), c->duration};
            add(readings, windowReading(c->metric, std::move(window), c->displayName, sourceID, now));
        }
    }

    // These two are read even when "limits" is there: they fill in the session or the week if the
    // list had no usable entry for it, and otherwise add() drops them.
    if (auto w = legacyWindow(top.value(QStringLiteral("five_hour")), sessionLength))
        add(readings, windowReading(MetricID::claudeSession(), std::move(*w), std::nullopt, sourceID, now));
    if (auto w = legacyWindow(top.value(QStringLiteral("seven_day")), weeklyLength))
        add(readings, windowReading(MetricID::claudeWeekly(), std::move(*w), std::nullopt, sourceID, now));

    // An empty "limits" list also counts as present and turns this loop off; it runs only when
    // there is no such list.
    if (!limits) {
        const QString prefix = QStringLiteral("seven_day_");
        for (const QString &key : sortedKeys(top)) {
            if (!key.startsWith(prefix))
                continue;
            // "seven_day_opus" gives the suffix "opus", which names the metric and, capitalized,
            // the reading. Plain "seven_day" lacks the last underscore of the prefix and is not
            // matched here.
            const QString suffix = key.mid(prefix.size());
            if (nonModelWeeklyKeys().contains(suffix))
                continue;
            if (auto w = legacyWindow(top.value(key), weeklyLength)) {
                add(readings, windowReading(MetricID::claudeWeeklyModel(suffix), std::move(*w),
                                            PT::capitalized(suffix), sourceID, now));
            }
        }
    }

    if (std::optional<MoneyAmount> money = extraUsage(top.value(QStringLiteral("extra_usage")))) {
        MetricReading r;
        r.metric = MetricID::claudeExtra();
        r.value = MetricValue(std::move(*money));
        r.source = sourceID;
        r.fetchedAt = now;
        add(readings, std::move(r));
    }

    // An object with nothing usable in it still gives a snapshot, one without readings; only a
    // body that is no object is an error.
    return UsageSnapshot(account, ProviderID::claude, std::nullopt, readings, now);
}

QString shapeDescription(const QByteArray &body)
{
    const std::optional<QJsonObject> parsed = PT::parseObject(body);
    if (!parsed)
        return QStringLiteral("not a JSON object");
    const QJsonObject &top = *parsed;
    const QStringList keys = sortedKeys(top);

    QString limitsText = QStringLiteral("absent");
    if (const std::optional<QJsonArray> limits = limitList(top)) {
        QStringList items;
        for (const QJsonValue &element : *limits)
            items += limitShape(element.toObject());
        limitsText = PT::quotedList(items);
    }

    QStringList windows;
    for (const QString &key : keys) {
        // This takes in the weekly keys that parse() passes over, so the log also shows windows
        // that led to no reading.
        if (key != u"five_hour" && !key.startsWith(QStringLiteral("seven_day")))
            continue;
        const QJsonValue value = top.value(key);
        // The text is "null" for null, the percentage for a readable window and "?" for the rest.
        // The duration of 0 handed to legacyWindow() has no effect, as only usedPercent is used.
        QString text;
        if (value.isNull()) {
            text = QStringLiteral("null");
        } else if (const auto window = legacyWindow(value, 0)) {
            text = PT::truncatedText(window->usedPercent);
        } else {
            text = QStringLiteral("?");
        }
        windows += key + u'=' + text;
    }

    return QStringLiteral("keys=") + PT::quotedList(keys) + QStringLiteral(" limits=") + limitsText
        + QStringLiteral(" windows=") + PT::quotedList(windows) + QStringLiteral(" extra=") + extraShape(top);
}

} // namespace ProviderClaude::ClaudeUsageParser
