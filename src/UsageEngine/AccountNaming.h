#pragma once

#include "UsageEngine/Account.h"

#include <QList>
#include <QString>

// Naming an account beside a limit's title where a provider's name alone
// would not tell its accounts apart.
namespace UsageEngine::AccountNaming {

// The longest account name such a text carries, in characters.
inline constexpr qsizetype maxLength = 20;

// The account of `id` in `accounts` when another account there has the
// same provider, else none.
std::optional<Account> toName(const QList<Account> &accounts, const UsageCore::AccountID &id);

// The display name, cut to at most `length` characters with "…" as the
// last when it is longer (never inside a surrogate pair).
QString shortName(const Account &account, qsizetype length = maxLength);

} // namespace UsageEngine::AccountNaming
