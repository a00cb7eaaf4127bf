#pragma once

#include "UsageCore/ProviderID.h"
#include "UsageCore/Timestamp.h"
#include "UsageEngine/Account.h"

#include <QString>

namespace TestAccounts {

// An account as a sign-in would have made it at `createdAt`.
inline UsageEngine::Account account(UsageCore::ProviderID provider, const QString &id, const QString &label,
                                    UsageCore::Timestamp createdAt)
{
    UsageEngine::Account account;
    account.id = UsageCore::AccountID(id);
    account.provider = provider;
    account.label = label;
    account.createdAt = createdAt;
    return account;
}

} // namespace TestAccounts
