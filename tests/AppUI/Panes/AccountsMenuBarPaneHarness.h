/*
 * Builds accounts, snapshots and a settings model that a pane can run on without the rest of the
 * application. A pane's edit goes to the model, the model calls one of the lambdas set in the
 * Harness constructor, and the lambda appends the report to a list. Account edits are also written
 * back to the store, which closes the loop for a pane that follows it. The other reports are just
 * recorded, so a test plays out their consequences by changing the store itself.
 */
#pragma once

// Shared by the pane tests: a settings model over an in-memory store, with
// every callback recorded and the account and layout callbacks answered the
// way the shell answers them.

#include "AppUI/Settings/SettingsModel.h"
#include "Platform/LoginItem.h"
#include "UsageCore/MetricReading.h"
#include "UsageCore/PlanInfo.h"
#include "UsageCore/UsageSnapshot.h"
#include "UsageCore/UsageWindow.h"
#include "UsageEngine/UsageStore.h"
#include "WidgetLook.h"

#include <QAbstractButton>
#include <QDir>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QWidget>

#include <memory>

namespace PaneHarness {

inline UsageEngine::Account account(const QString &id, UsageCore::ProviderID provider, const QString &label,
                                    std::optional<QString> nickname = std::nullopt, bool paused = false)
{
    return UsageEngine::Account(UsageCore::AccountID(id), provider, label, std::move(nickname), paused,
                                Auth::CredentialOrigin::app, std::nullopt, 0);
}

// Makes one reading per metric, each with a window at 40 percent, so tests can tell readings apart
// by metric but not by value. An empty metric list gives a snapshot that carries just the plan.
inline UsageCore::UsageSnapshot snapshot(const UsageCore::AccountID &id, UsageCore::ProviderID provider,
                                         std::optional<UsageCore::PlanInfo> plan,
                                         const QList<UsageCore::MetricID> &metrics)
{
    QList<UsageCore::MetricReading> readings;
    for (const UsageCore::MetricID &metric : metrics) {
        UsageCore::MetricReading reading;
        reading.metric = metric;
        UsageCore::UsageWindow window;
        window.usedPercent = 40;
        reading.value = window;
        readings.append(reading);
    }
    return UsageCore::UsageSnapshot(id, provider, std::move(plan), readings, 1000);
}

// The callbacks capture this and the model receives the address of store, so a Harness must stay
// where it was built; pass it around through a pointer.
struct Harness {
    // Declared before model so that it is destroyed after it, since members go in reverse order.
    UsageEngine::UsageStore store;
    std::shared_ptr<Platform::FakeLoginItem> loginItem = std::make_shared<Platform::FakeLoginItem>();
    std::unique_ptr<AppUI::SettingsModel> model;

    QList<UsageEngine::AccountList> accountChanges;
    QList<MenuBarUI::MenuBarLayout> layoutChanges;
    QList<UsageEngine::AppSettings> settingsChanges;
    QList<UsageCore::ProviderID> signIns;
    // "Sign In Again…": the provider and the account it renews.
    QList<std::pair<UsageCore::ProviderID, UsageCore::AccountID>> signInsAgain;
    QList<UsageCore::AccountID> signOuts;

    explicit Harness(UsageEngine::AccountList accounts = {}, MenuBarUI::MenuBarLayout layout = {},
                     UsageEngine::AppSettings settings = {})
    {
        // Filled before the callbacks exist, so the starting accounts never show up in
        // accountChanges.
        store.setAccounts(accounts);
        AppUI::SettingsModel::Services services;
        services.loginItem = loginItem;
        services.statuslineCachePath = QDir::tempPath() + QStringLiteral("/statusline.txt");
        services.activeFilePath = QDir::tempPath() + QStringLiteral("/active-claude-config.txt");
        model = std::make_unique<AppUI::SettingsModel>(&store, settings, layout, Shortcuts::ShortcutSettings{},
                                                       services);
        model->onAccountsChange = [this](const UsageEngine::AccountList &list) {
            accountChanges.append(list);
            store.setAccounts(list);
        };
        model->onLayoutChange = [this](const MenuBarUI::MenuBarLayout &layout) { layoutChanges.append(layout); };
        model->onSettingsChange = [this](const UsageEngine::AppSettings &s) { settingsChanges.append(s); };
        model->onSignIn = [this](UsageCore::ProviderID provider) { signIns.append(provider); };
        model->onSignInAgain = [this](UsageCore::ProviderID provider, const UsageCore::AccountID &account) {
            signInsAgain.append({provider, account});
        };
        model->onSignOut = [this](const UsageCore::AccountID &id) { signOuts.append(id); };
    }
};

} // namespace PaneHarness
