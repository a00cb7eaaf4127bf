/*
 * Builds the fixed accounts, usage snapshots and notifier that the tests hand to the code under
 * test. An account is made first; session() takes its id and provider and wraps the single reading
 * from window() in a snapshot. Times are whole seconds counted from `start`, so these values don't
 * depend on the real clock.
 */
#pragma once

#include "AppUI/Notifications/Notifier.h"
#include "Platform/FakeNotifications.h"
#include "Platform/Sounds.h"
#include "TestAccounts.h"
#include "UsageCore/MetricReading.h"
#include "UsageCore/UsageSnapshot.h"
#include "UsageEngine/Account.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>

// Small helpers of the snapshot road, auto-start and launcher switch tests.
namespace RoadTestSupport {

// 2026-01-01T00:00:00Z.
inline constexpr UsageCore::Timestamp start = 1767225600;

inline UsageEngine::Account account(UsageCore::ProviderID provider, const QString &id, const QString &label)
{
    return TestAccounts::account(provider, id, label, start - 86400);
}

// `n` becomes the last digit of the id, so claude(2) gives the same id on each call and tests can
// rebuild an account instead of keeping it. Use one digit: 10 would make the id a character too
// long.
inline UsageEngine::Account claude(int n = 1, const QString &label = QStringLiteral("ada@example.com"))
{
    return account(UsageCore::ProviderID::claude,
                   QStringLiteral("6f1c2a3b-0000-4000-8000-00000000000%1").arg(n), label);
}

// Ends in 9, so it differs from claude(1) to claude(8); claude(9) would have the same id.
inline UsageEngine::Account codex()
{
    return account(UsageCore::ProviderID::codex, QStringLiteral("6f1c2a3b-0000-4000-8000-000000000009"),
                   QStringLiteral("ada@example.com"));
}

inline UsageCore::MetricReading window(const UsageCore::MetricID &metric, double used,
                                       std::optional<UsageCore::Timestamp> resetsAt, UsageCore::Timestamp at)
{
    UsageCore::MetricReading reading;
    reading.metric = metric;
    UsageCore::UsageWindow value;
    value.usedPercent = used;
    value.resetsAt = resetsAt;
    value.duration = UsageCore::UsageWindow::fiveHours;
    reading.value = value;
    reading.source = UsageCore::SourceID(QStringLiteral("oauth"));
    reading.fetchedAt = at;
    return reading;
}

// A snapshot with the account's session window at `used` percent.
inline UsageCore::UsageSnapshot session(const UsageEngine::Account &account, double used, UsageCore::Timestamp at,
                                        std::optional<UsageCore::Timestamp> resetsAt = start + 5 * 3600)
{
    // Every provider other than codex gets the Claude session metric.
    const auto metric = account.provider == UsageCore::ProviderID::codex ? UsageCore::MetricID::codexSession()
                                                                          : UsageCore::MetricID::claudeSession();
    // The reading and the snapshot share `at`. The default reset time is counted from `start`, not
    // from `at`.
    return UsageCore::UsageSnapshot(account.id, account.provider, std::nullopt,
                                    {window(metric, used, resetsAt, at)}, at);
}

// A notifier over a fake desktop service that plays no sound.
struct FakeNotifier {
    Platform::FakeNotifications *fake = nullptr;
    std::unique_ptr<AppUI::Notifier> notifier;

    FakeNotifier()
    {
        auto service = std::make_unique<Platform::FakeNotifications>();
        // Taken before the move below, which leaves `service` empty. The pointer doesn't own the
        // fake.
        fake = service.get();
        notifier = std::make_unique<AppUI::Notifier>(
            std::move(service),
            Platform::Sounds(QDir::tempPath(), QString(), [](const QString &, const QStringList &) { return true; }));
    }
};

} // namespace RoadTestSupport
