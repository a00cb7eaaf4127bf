/*
 * Reads the subscription plan out of a profile answer. plan() takes the "organization" object,
 * picks an identifier and prefers the display name the server sends if isPlanName() accepts it;
 * otherwise displayName() derives one from tier and type. shapeDescription() parses the same body
 * on its own to describe it for the log.
 */
#include "ProviderClaude/ClaudeProfile.h"

#include "UsageEngine/ProviderText.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace ProviderClaude::ClaudeProfile {

namespace {

std::optional<QString> nonEmptyString(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

// Accepts 1 to 40 characters, starting with a letter or digit and ending with one or with "+";
// spaces, dots and hyphens may stand only in between. "Max 20x" and "Pro+" pass, "Pro-" and a lone
// "+" do not.
bool isPlanName(const QString &text)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[\\p{L}\\p{N}](?:[\\p{L}\\p{N} .+\\-]{0,38}[\\p{L}\\p{N}+])?")),
        QRegularExpression::UseUnicodePropertiesOption);
    // anchoredPattern lets "$" match before a final line feed; refuse one.
    if (text.endsWith(u'\n'))
        return false;
    return pattern.match(text).hasMatch();
}

// An empty string is shown as it is, unlike in nonEmptyString(), so the log can tell it from a
// missing value.
QString stringOrDash(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QStringLiteral("-");
}

} // namespace

QUrl defaultURL(const UsageEngine::Deployment &deployment)
{
    return UsageEngine::Deployment::resolve(deployment.claudeAPI, u"api/oauth/profile");
}

std::optional<QString> displayName(const std::optional<QString> &type, const std::optional<QString> &tier)
{
    // The tier is tried first because it carries the multiplier: type "claude_max" with a tier
    // containing "claude_max_20x" gives "Max 20x", not "Max". The pattern is not anchored, so
    // other text may surround it. A tier that does not match falls through to the type.
    if (tier) {
        static const QRegularExpression max(QStringLiteral("claude_max_(\\d+)x"),
                                            QRegularExpression::UseUnicodePropertiesOption);
        const QRegularExpressionMatch m = max.match(*tier);
        if (m.hasMatch())
            return QStringLiteral("Max ") + m.captured(1) + u'x';
    }
    if (!type)
        return std::nullopt;
    if (*type == u"claude_max")
        return QStringLiteral("Max");
    if (*type == u"claude_pro")
        return QStringLiteral("Pro");
    if (*type == u"claude_team")
        return QStringLiteral("Team");
    if (*type == u"claude_enterprise")
        return QStringLiteral("Enterprise");
    return std::nullopt;
}

std::optional<UsageCore::PlanInfo> plan(const QByteArray &body)
{
    const std::optional<QJsonObject> top = UsageEngine::ProviderText::parseObject(body);
    if (!top)
        return std::nullopt;
    const QJsonValue orgValue = top->value(QStringLiteral("organization"));
    if (!orgValue.isObject())
        return std::nullopt;
    const QJsonObject org = orgValue.toObject();
    const std::optional<QString> type = nonEmptyString(org, QStringLiteral("organization_type"));
    const std::optional<QString> tier = nonEmptyString(org, QStringLiteral("rate_limit_tier"));
    if (!type && !tier)
        return std::nullopt;

    UsageCore::PlanInfo info;
    // One of the two is set, as checked above, so neither dereference meets an empty optional.
    info.id = tier ? *tier : *type;
    const QJsonValue name = org.value(QStringLiteral("plan_display_name"));
    // A refused name is replaced by the derived one, which may be none; the plan is then returned
    // with its identifier alone.
    if (name.isString() && isPlanName(name.toString()))
        info.displayName = name.toString();
    else
        info.displayName = displayName(type, tier);
    return info;
}

QString shapeDescription(const QByteArray &body)
{
    const std::optional<QJsonObject> top = UsageEngine::ProviderText::parseObject(body);
    if (!top)
        return QStringLiteral("not a JSON object");
    const QStringList keys = UsageEngine::ProviderText::sortedByCodePoint(top->keys());
    // A missing organization becomes an empty object and is logged as three dashes.
    const QJsonObject org = top->value(QStringLiteral("organization")).toObject();
    return QStringLiteral("keys=") + UsageEngine::ProviderText::quotedList(keys) + QStringLiteral(" type=")
        + stringOrDash(org, QStringLiteral("organization_type")) + QStringLiteral(" tier=")
        + stringOrDash(org, QStringLiteral("rate_limit_tier")) + QStringLiteral(" plan=")
        + stringOrDash(org, QStringLiteral("plan_display_name"));
}

} // namespace ProviderClaude::ClaudeProfile
