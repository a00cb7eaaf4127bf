// The root's hooks on every new snapshot and state (history, alerts, the
// claude-auto switch), the Claude Code drivers (scheduled auto-start, the
// scripts brought up to date at start), the global hot keys and the update
// bridge.
#include "root/CompositionRoot.h"

#include "Tr.h"
#include "flows/AutoStartDriver.h"
#include "flows/LauncherSwitch.h"
#include "flows/SnapshotRoad.h"

#include "AppUI/Notifications/Notifier.h"
#include "AppUI/Settings/SettingsModel.h"
#include "ClaudeCodeIntegration/ClaudeSettingsFile.h"
#include "ClaudeCodeIntegration/Launchers.h"
#include "ClaudeCodeIntegration/StatuslineInstaller.h"
#include "Platform/Gui/StatusItem.h"
#include "Platform/Gui/UrlOpener.h"
#include "Shortcuts/HotKeyCenter.h"
#include "Updates/SelfUpdater.h"
#include "UsageCore/Log.h"
#include "UsageEngine/AlertEvaluator.h"

#include <QCoreApplication>
#include <QDir>

namespace App {

using UsageEngine::AlertState;

void CompositionRoot::configureAlerts(const UsageEngine::AccountList &accounts)
{
    // The memory of accounts signed out while the application was not
    // running goes now, and from the file at the next changed commit.
    QSet<UsageCore::AccountID> keeping;
    for (const auto &account : accounts)
        keeping.insert(account.id);
    m_alertState = UsageEngine::AlertEvaluator::pruned(AlertState::load(m_alertStateFile, now()), keeping);

    const QPointer<CompositionRoot> self(this);
    m_launcherSwitch = std::make_unique<LauncherSwitch>(LauncherSwitch::Services{
        m_store, m_notifier,
        [self] { return self ? self->m_claudeCode.launchers : ClaudeCodeIntegration::LauncherSettings(); },
        [self](const UsageCore::AccountID &account) { return self && self->setActiveLauncher(account); },
        [self] { return self ? self->m_settings.alerts.sound : std::nullopt; }});

    SnapshotRoad::Services road;
    road.store = m_store;
    road.history = m_history.get();
    road.notifier = m_notifier;
    road.clock = m_clock;
    road.settings = [self] { return self ? self->m_settings : UsageEngine::AppSettings(); };
    road.alertState = [self] { return self ? self->m_alertState : AlertState(); };
    road.commitState = [self](const AlertState &state) {
        if (self)
            self->commitAlertState(state);
    };
    road.afterClaudeSnapshot = [self] {
        if (self)
            self->m_launcherSwitch->switchIfNeeded();
    };
    road.isPopoverShown = [self] { return self && self->isPopoverShown(); };
    road.firstButton = [self]() -> Platform::StatusItem * { return self ? self->m_statusItems->firstButton() : nullptr; };
    road.togglePopover = [self](Platform::StatusItem *button) {
        if (self)
            self->togglePopover(button);
    };
    road.updater = [self]() -> Updates::AppUpdater * { return self ? self->m_updater.get() : nullptr; };
    m_road = new SnapshotRoad(road, this);

    const QPointer<SnapshotRoad> roadPointer(m_road);
    m_store->onRecord = [roadPointer](const UsageCore::UsageSnapshot &snapshot) {
        if (roadPointer)
            roadPointer->handleSnapshot(snapshot);
    };
    m_store->onStateChange = [roadPointer](const UsageCore::AccountID &account, const UsageEngine::AccountState &state) {
        if (roadPointer)
            roadPointer->stateChanged(account, state);
    };
    m_notifier->onOpen = [roadPointer](const QString &id) {
        if (roadPointer)
            roadPointer->notificationClicked(id);
    };
}

void CompositionRoot::postTestNotification()
{
    m_road->postTestNotification();
}

void CompositionRoot::configureClaudeCodeDrivers()
{
    const QPointer<CompositionRoot> self(this);
    AutoStartDriver::Services services;
    services.store = m_store;
    services.clock = m_clock;
    services.claudeCode = [self] { return self ? self->m_claudeCode : ClaudeCodeIntegration::ClaudeCodeState(); };
    services.changeClaudeCode = [self](const ClaudeCodeIntegration::ClaudeCodeState &state) {
        if (self)
            self->claudeCodeChanged(state);
    };
    services.setAutoStarting = [self](bool running) {
        if (!self)
            return;
        self->m_isAutoStarting = running;
        if (self->m_settingsModel)
            self->m_settingsModel->setAutoStarting(running);
    };
    services.setStatus = [self](const std::optional<QString> &status) {
        if (!self)
            return;
        self->m_autoStartStatus = status;
        if (self->m_settingsModel)
            self->m_settingsModel->setAutoStartStatus(status);
    };
    services.refresh = [self] {
        if (self)
            self->refreshNow();
    };
    m_autoStart = new AutoStartDriver(services, this);
}

void CompositionRoot::runAutoStartNow()
{
    m_autoStart->run(m_claudeCode.autoStart.account, false);
}

QString CompositionRoot::activeLauncherFile() const
{
    return QDir(m_dataFolder).filePath(QStringLiteral("active-claude-config.txt"));
}

bool CompositionRoot::setActiveLauncher(const UsageCore::AccountID &account)
{
    // Through the settings model, so a failure shows in the Claude Code
    // pane; it saves through claudeCodeChanged().
    if (m_settingsModel->setActiveLauncher(account))
        return true;
    qCWarning(UsageCore::lcApp).noquote()
        << QStringLiteral("Rewriting launchers failed: %1").arg(m_settingsModel->claudeCodeError().value_or(QString()));
    return false;
}

void CompositionRoot::setShortcuts(const Shortcuts::ShortcutSettings &shortcuts)
{
    m_shortcuts = shortcuts;
    m_settingsModel->setShortcuts(m_shortcuts);
    try {
        m_shortcutsFile.save(m_shortcuts);
    } catch (const UsageCore::Error &error) {
        qCWarning(UsageCore::lcApp).noquote() << QStringLiteral("Saving shortcuts failed: %1").arg(error.description());
    }
    registerShortcuts();
}

void CompositionRoot::registerShortcuts()
{
    m_hotKeys->unregisterAll();
    QSet<Shortcuts::KeyCombo> rejected;
    const QPointer<CompositionRoot> self(this);
    if (m_shortcuts.togglePopover) {
        const bool held = m_hotKeys->registerHotKey(*m_shortcuts.togglePopover, [self] {
            if (!self)
                return;
            // Without a visible item the key does nothing.
            if (Platform::StatusItem *button = self->m_statusItems->firstButton())
                self->togglePopover(button);
        });
        if (!held)
            rejected.insert(*m_shortcuts.togglePopover);
    }
    if (m_shortcuts.refreshNow && m_shortcuts.refreshNow == m_shortcuts.togglePopover) {
        // The popover's combo again: refused as the second of two, which is
        // no refusal of the desktop's (the Shortcuts pane tells them apart).
        qCInfo(UsageCore::lcShortcuts()).noquote()
            << QStringLiteral("Hotkey %1 not registered (already the popover's shortcut)")
                   .arg(m_shortcuts.refreshNow->displayString());
    } else if (m_shortcuts.refreshNow) {
        const bool held = m_hotKeys->registerHotKey(*m_shortcuts.refreshNow, [self] {
            if (self)
                self->refreshNow();
        });
        if (!held)
            rejected.insert(*m_shortcuts.refreshNow);
    }
    m_rejectedShortcuts = rejected;
    if (m_settingsModel)
        m_settingsModel->setRejectedShortcuts(m_rejectedShortcuts);
}

void CompositionRoot::configureUpdates()
{
    if (!m_updater)
        return;
    m_updater->openUrl = [](const QUrl &url) { return Platform::UrlOpener::open(url); };
    const QPointer<CompositionRoot> self(this);
    m_updater->onUpdateFound = [self](const QString &version) {
        if (!self)
            return;
        AppUI::AlertMessage message;
        message.title = Tr::tr("Tallybird %1 is available").arg(version);
        message.body = Tr::tr("Click to see what's new and install it.");
        message.id = QStringLiteral("update-available");
        self->m_notifier->post(message, std::nullopt);
    };
}

} // namespace App
