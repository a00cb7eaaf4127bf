/*
 * Builds accounts, picks the name to show for them, and converts them to and from JSON. Reading is
 * strict about identity and forgiving about the rest, so one damaged optional field doesn't lose
 * the account. Hashing covers the same fields that equality compares, so equal accounts hash
 * alike.
 */
#include "UsageEngine/Account.h"

#include "UsageCore/DecodingError.h"
#include "UsageCore/EncodingError.h"
#include "UsageEngine/ProviderText.h"


namespace UsageEngine {

Account::Account(UsageCore::AccountID id, UsageCore::ProviderID provider, QString label,
                 std::optional<QString> nickname, bool isPaused, Auth::CredentialOrigin origin,
                 std::optional<QString> externalID, UsageCore::Timestamp createdAt)
    : id(std::move(id)), provider(provider), label(std::move(label)), nickname(std::move(nickname)),
      isPaused(isPaused), origin(origin), externalID(std::move(externalID)), createdAt(createdAt)
{
}

QString Account::displayName() const
{
    if (nickname) {
        // A nickname of only spaces and tabs trims to nothing and falls through to the label.
        const QString trimmed = ProviderText::trimSpacesAndTabs(*nickname);
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return label;
}

QJsonObject Account::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), id.toJson());
    o.insert(QStringLiteral("provider"), provider.toJson());
    o.insert(QStringLiteral("label"), label);
    if (nickname)
        o.insert(QStringLiteral("nickname"), *nickname);
    o.insert(QStringLiteral("isPaused"), isPaused);
    o.insert(QStringLiteral("origin"), Auth::toJson(origin));
    if (externalID)
        o.insert(QStringLiteral("externalID"), *externalID);
    const auto date = UsageCore::Iso8601::format(createdAt);
    // Throwing here discards the half-built object, so the caller never receives an account
    // without its date.
    if (!date)
        throw UsageCore::EncodingError(QStringLiteral("createdAt cannot be written as a date"));
    o.insert(QStringLiteral("createdAt"), *date);
    return o;
}

Account Account::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        throw UsageCore::DecodingError(QStringLiteral("An account is not an object"));
    const QJsonObject o = value.toObject();
    // Checked by hand because toString() on a missing or non-string value would quietly give an
    // empty id.
    const QJsonValue idValue = o.value(QStringLiteral("id"));
    if (!idValue.isString())
        throw UsageCore::DecodingError(QStringLiteral("An account has no readable \"id\""));
    Account a;
    a.id = UsageCore::AccountID(idValue.toString());
    a.provider = UsageCore::ProviderID::fromJson(o.value(QStringLiteral("provider")));

    const QJsonValue label = o.value(QStringLiteral("label"));
    // The fallback is the provider's display name, so the provider must be decoded before the
    // label.
    a.label = label.isString() ? label.toString() : a.provider.displayName();
    const QJsonValue nickname = o.value(QStringLiteral("nickname"));
    if (nickname.isString())
        a.nickname = nickname.toString();
    const QJsonValue paused = o.value(QStringLiteral("isPaused"));
    // Only a JSON true pauses the account; a number such as 1 or the string "true" leaves it
    // active.
    a.isPaused = paused.isBool() && paused.toBool();
    const QJsonValue origin = o.value(QStringLiteral("origin"));
    // Both a missing origin and a string that names no known origin become app.
    a.origin = origin.isString() ? Auth::credentialOriginFromRaw(origin.toString()).value_or(Auth::CredentialOrigin::app)
                                 : Auth::CredentialOrigin::app;
    const QJsonValue external = o.value(QStringLiteral("externalID"));
    if (external.isString())
        a.externalID = external.toString();
    const QJsonValue created = o.value(QStringLiteral("createdAt"));
    // Set first, so that a missing, non-string or unparsable date all leave the same default.
    a.createdAt = UsageCore::Iso8601::distantPast;
    if (created.isString()) {
        if (const auto t = UsageCore::Iso8601::parse(created.toString()))
            a.createdAt = *t;
    }
    return a;
}

size_t qHash(const Account &a, size_t seed) noexcept
{
    // has_value() is hashed too, which separates a missing nickname from an empty one. For
    // externalID those two cases share a hash, which is harmless, since equality still tells them
    // apart.
    return qHashMulti(seed, a.id, a.provider, a.label, a.nickname.value_or(QString()), a.nickname.has_value(),
                      a.isPaused, a.origin, a.externalID.value_or(QString()), a.createdAt);
}

} // namespace UsageEngine
