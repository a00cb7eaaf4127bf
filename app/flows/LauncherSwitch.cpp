/*
 * Moves claude-auto to another account when AutoSwitch::choose() names one, and tells the user.
 * switchIfNeeded() reads the launcher settings, has the accounts judged by their peak usage in the
 * store, and makes the change through setActiveLauncher(). It returns true only when that change
 * went through.
 */
#include "flows/LauncherSwitch.h"

#include "AppUI/Notifications/AlertMessage.h"
#include "AppUI/Notifications/Notifier.h"
#include "ClaudeCodeIntegration/AutoSwitch.h"
#include "Tr.h"
#include "UsageCore/Log.h"
#include "UsageEngine/UsageStore.h"

#include <QCoreApplication>

namespace App {

using UsageCore::AccountID;

AppUI::AlertMessage LauncherSwitch::message(const QString &previousName, const QString &newName)
{
    AppUI::AlertMessage message;
    message.title = Tr::tr("claude-auto switched to %1").arg(newName);
    // Both names go in with one arg() call, so a "%2" within the first name isn't taken for a
    // placeholder.
    message.body = Tr::tr("%1 reached 100%. New claude-auto sessions use %2.")
                       .arg(previousName, newName);
    message.id = QStringLiteral("autoswitch");
    return message;
}

bool LauncherSwitch::switchIfNeeded()
{
    const ClaudeCodeIntegration::LauncherSettings settings = m_services.launchers();
    // With fewer than two launchers there is no other account to go to.
    if (!settings.autoSwitch || settings.launchers.size() < 2)
        return false;
    QList<AccountID> candidates;
    for (const auto &launcher : settings.launchers)
        candidates.append(launcher.account);
    const UsageEngine::UsageStore &store = *m_services.store;
    const std::optional<AccountID> chosen = ClaudeCodeIntegration::AutoSwitch::choose(
        settings.activeAccount, candidates,
        [&store](const AccountID &account) { return ClaudeCodeIntegration::AutoSwitch::peakUsage(account, store); });
    if (!chosen)
        return false;

    // Either account may be missing from the store, and no active one may be set; the texts below
    // then stand in for the name.
    const auto previous = settings.activeAccount ? store.account(*settings.activeAccount) : std::nullopt;
    const auto next = store.account(*chosen);
    const QString previousName =
        previous ? previous->displayName() : Tr::tr("The active account");
    const QString newName = next ? next->displayName() : Tr::tr("another account");

    // A switch that did not go through is not announced: claude-auto still
    // runs the exhausted account, and the launcher settings show why.
    if (!m_services.setActiveLauncher(*chosen)) {
        qCWarning(UsageCore::lcApp).noquote() << QStringLiteral("Auto-switching claude-auto failed");
        return false;
    }
    qCInfo(UsageCore::lcApp).noquote() << QStringLiteral("Auto-switched claude-auto to another account");
    // Without a notifier the switch still counts, only unannounced.
    if (m_services.notifier)
        m_services.notifier->post(message(previousName, newName), m_services.sound());
    return true;
}

} // namespace App
