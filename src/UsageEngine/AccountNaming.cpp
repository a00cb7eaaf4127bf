/*
 * Decides whether an account needs naming beside its provider, and shortens its display name to
 * fit.
 */
#include "UsageEngine/AccountNaming.h"

#include <algorithm>

namespace UsageEngine::AccountNaming {

std::optional<Account> toName(const QList<Account> &accounts, const UsageCore::AccountID &id)
{
    const auto found = std::find_if(accounts.begin(), accounts.end(), [&id](const Account &a) { return a.id == id; });
    if (found == accounts.end())
        return std::nullopt;
    // The count includes the found account itself, so 1 means it is alone with its provider.
    const auto sameProvider = std::count_if(accounts.begin(), accounts.end(),
                                            [&found](const Account &a) { return a.provider == found->provider; });
    if (sameProvider <= 1)
        return std::nullopt;
    return *found;
}

QString shortName(const Account &account, qsizetype length)
{
    const QString name = account.displayName();
    if (name.size() <= length || length < 1)
        return name;
    // One place is reserved for the ellipsis: length 20 keeps at most 19 units, or 18 if the 19th
    // would split a surrogate pair.
    qsizetype kept = length - 1;
    if (kept > 0 && name.at(kept - 1).isHighSurrogate())
        --kept;
    return name.left(kept).trimmed() + QStringLiteral("\u2026");
}

} // namespace UsageEngine::AccountNaming
