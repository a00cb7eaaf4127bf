/*
 * Builds the values and the wired-up settings model that settings tests start from. account() and
 * reading() make the parts, snapshot() joins them under the account's id and provider, and ref()
 * names one metric of one account by the same ids. Fixture puts a usage store, a login item, an
 * export panel and a manual clock behind one SettingsModel; a test then drives the model and looks
 * at what the fakes recorded. Accounts, readings, snapshots and the clock share the number
 * 1741000000, so results don't hang on the day of the run.
 */
#pragma once

#include "AppUI/Settings/HistoryExportPanel.h"
#include "AppUI/Settings/SettingsModel.h"
#include "Platform/LoginItem.h"
#include "UsageCore/MetricReading.h"
#include "UsageCore/UsageSnapshot.h"
#include "UsageCore/UsageWindow.h"
#include "UsageEngine/Account.h"
#include "UsageEngine/UsageStore.h"

#include <QDir>
#include <QStandardPaths>
#include <memory>

// Accounts, snapshots and a model with fakes for the settings model tests.
namespace SettingsModelTestData {

inline UsageEngine::Account account(const QString &id, UsageCore::ProviderID provider, const QString &label,
                                    std::optional<QString> nickname = std::nullopt)
{
    return UsageEngine::Account(UsageCore::AccountID(id), provider, label, std::move(nickname), false,
                                Auth::CredentialOrigin::app, std::nullopt, 1741000000);
}

inline UsageCore::MetricReading reading(const QString &metric, double percent, bool stale = false,
                                        std::optional<QString> displayName = std::nullopt)
{
    UsageCore::UsageWindow window;
    window.usedPercent = percent;
    UsageCore::MetricReading r;
    r.metric = UsageCore::MetricID(metric);
    r.value = window;
    r.isStale = stale;
    r.displayName = std::move(displayName);
    r.fetchedAt = 1741000000;
    return r;
}

// Id and provider come from the account itself, so a snapshot can't disagree with the account it
// is made for.
inline UsageCore::UsageSnapshot snapshot(const UsageEngine::Account &account,
                                         const QList<UsageCore::MetricReading> &readings)
{
    return UsageCore::UsageSnapshot(account.id, account.provider, std::nullopt, readings, 1741000000);
}

// Matches only when both strings are the ones given before: ref("a1", "m") names reading("m") in
// the snapshot of account("a1", ...).
inline UsageCore::MetricRef ref(const QString &account, const QString &metric)
{
    return UsageCore::MetricRef{UsageCore::AccountID(account), UsageCore::MetricID(metric)};
}

// Answers the save panel with a set path (none: cancelled) and keeps the alerts.
class FakeExportPanel final : public AppUI::HistoryExportPanel {
public:
    // Never suspends: it records the request and returns a copy of the answer, so the same answer
    // serves later calls until the test sets another.
    QCoro::Task<std::optional<QString>> chooseLocation(QString proposedName, QString suffix) override
    {
        proposedNames.append(proposedName);
        suffixes.append(suffix);
        co_return answer;
    }
    void showFailure(QString message) override { failures.append(message); }

    std::optional<QString> answer;
    QStringList proposedNames;
    QStringList suffixes;
    QStringList failures;
};

// A usage store and a model with a fake login item and export panel (or the
// given one), and the data folder's files in the test's own data folder.
struct Fixture {
    // Declared before the model, which gets a bare pointer to it: members are destroyed in reverse
    // order, so the store outlives the model.
    std::unique_ptr<UsageEngine::UsageStore> store;
    std::shared_ptr<Platform::FakeLoginItem> loginItem = std::make_shared<Platform::FakeLoginItem>();
    std::shared_ptr<FakeExportPanel> exportPanel = std::make_shared<FakeExportPanel>();
    std::shared_ptr<UsageCore::ManualClock> clock = std::make_shared<UsageCore::ManualClock>(1741000000);
    std::unique_ptr<AppUI::SettingsModel> model;

    explicit Fixture(const UsageEngine::AccountList &accounts = {},
                     MenuBarUI::MenuBarLayout layout = MenuBarUI::MenuBarLayout(),
                     Platform::LoginItem::Status loginStatus = Platform::LoginItem::Status::notRegistered,
                     std::shared_ptr<AppUI::HistoryExportPanel> panel = {})
    {
        store = std::make_unique<UsageEngine::UsageStore>(accounts);
        // Set before the model is built, so that the model never meets the fake's default status.
        loginItem->currentStatus = loginStatus;
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                             + QStringLiteral("/Tallybird");
        QDir().mkpath(data);
        AppUI::SettingsModel::Services services;
        services.loginItem = loginItem;
        // When a panel is passed in, the model gets that one and the lists in exportPanel stay
        // empty.
        services.exportPanel = panel ? panel : std::shared_ptr<AppUI::HistoryExportPanel>(exportPanel);
        services.clock = clock;
        services.statuslineCachePath = data + QStringLiteral("/statusline.txt");
        services.activeFilePath = data + QStringLiteral("/active-claude-config.txt");
        model = std::make_unique<AppUI::SettingsModel>(store.get(), UsageEngine::AppSettings(), std::move(layout),
                                                       Shortcuts::ShortcutSettings(), services);
    }
};

} // namespace SettingsModelTestData
