#pragma once

#include "TestEnvironment.h"
#include "UsageCore/Iso8601.h"
#include "UsageCore/UsageSnapshot.h"
#include "UsageEngine/Account.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

// Snapshots and accounts shared by the popover tests. The fixture holds one
// Claude, one Codex and one Claude API snapshot fetched at fetchedAt().
namespace PopoverTestData {

inline UsageCore::Timestamp fetchedAt()
{
    return *UsageCore::Iso8601::parse(u"2025-03-03T11:06:40Z");
}

inline QList<UsageCore::UsageSnapshot> snapshots()
{
    const QJsonArray array =
        QJsonDocument::fromJson(TestEnvironment::readFixture(QStringLiteral("AppUI/dashboard-snapshots.json"))).array();
    QList<UsageCore::UsageSnapshot> result;
    for (const QJsonValue &value : array)
        result.append(UsageCore::UsageSnapshot::fromJson(value));
    return result;
}

inline UsageCore::UsageSnapshot snapshot(UsageCore::ProviderID provider)
{
    for (const UsageCore::UsageSnapshot &s : snapshots()) {
        if (s.provider == provider)
            return s;
    }
    return {};
}

// The provider's fixture snapshot, moved to another account.
inline UsageCore::UsageSnapshot snapshotFor(const UsageCore::AccountID &account, UsageCore::ProviderID provider)
{
    UsageCore::UsageSnapshot s = snapshot(provider);
    s.account = account;
    return s;
}

inline UsageEngine::Account account(const QString &id, UsageCore::ProviderID provider, const QString &label,
                                    std::optional<QString> nickname = std::nullopt, bool paused = false)
{
    return UsageEngine::Account(UsageCore::AccountID(id), provider, label, std::move(nickname), paused,
                                Auth::CredentialOrigin::app, std::nullopt, 1741000000);
}

} // namespace PopoverTestData
