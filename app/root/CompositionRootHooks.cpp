// The root's hooks on every new snapshot and state (history, alerts, the
// claude-auto switch), the Claude Code drivers (scheduled auto-start, the
// scripts brought up to date at start), the global hot keys and the update
// bridge.
#include "root/CompositionRoot.h"
#include "root/WhileAlive.h"

#include "Tr.h"
#include "flows/AlertPresenter.h"
#include "flows/AutoStartDriver.h"
#include "flows/LauncherSwitch.h"
#include "flows/SnapshotRoad.h"

#include "AppUI/Notifications/Notifier.h"
#include "AppUI/Popover/PopoverModel.h"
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

// Connects events from the store, notifier, hot keys and updater to the parts that act on them,
// and hands the auto-start driver its access to the root. New snapshots and state changes go from
// the store to the snapshot road, which reads and commits the alert state through the root and
// lets the launcher switch run after a Claude snapshot. Launcher changes pass through the settings
// model, so their errors have one place to show. Each part must be built before the callbacks that
// use it can fire, which sets the order inside the configure methods.
void CompositionRoot::configureAlerts(const UsageEngine::AccountList &accounts)
{
    // The memory of accounts signed out while the application was not
    // running goes now, and from the file at the next changed commit.
    QSet<UsageCore::AccountID> keeping;
    for (const auto &account : accounts)
        keeping.insert(account.id);
    // When nothing can be loaded, the alerts start from a blank state.
    const AlertState loaded =
        m_alertStateFile
            .load<AlertState>(
                now(), [](const QJsonValue &value) { return AlertState::fromJson(value); },
                [](const AlertState &state) { return state.toJson(); })
            .value_or(AlertState());
    // Only memory is pruned here. commitAlertState() compares against this pruned state, so a
    // commit equal to it writes nothing and the file keeps the old entries until something really
    // changes.
    m_alertState = UsageEngine::AlertEvaluator::pruned(loaded, keeping);

    const QPointer<CompositionRoot> self(this);
    // Built before the road, whose Claude snapshot callback dereferences it without a check.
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
    road.commitState = whileAlive(this, &CompositionRoot::commitAlertState);
    road.afterClaudeSnapshot = whileAlive(this, [](CompositionRoot &root) { root.m_launcherSwitch->switchIfNeeded(); });
    road.isPopoverShown = [self] { return self && self->isPopoverShown(); };
    // May be null when there is no item to show the popover under, so users of this callback have
    // to test the result.
    road.firstButton = [self]() -> Platform::StatusItem * { return self ? self->m_statusItems->firstButton() : nullptr; };
    road.togglePopover = whileAlive(this, &CompositionRoot::togglePopover);
    road.selectAccount = whileAlive(this, [](CompositionRoot &root, const UsageCore::AccountID &account) {
        // An account signed out meanwhile leaves the selection alone.
        if (root.m_store->account(account))
            root.m_popoverModel->setSelectedAccount(account);
    });
    road.updater = [self]() -> Updates::AppUpdater * { return self ? self->m_updater.get() : nullptr; };
    m_road = new SnapshotRoad(road, this);

    // The store and notifier callbacks come last, because they are bound to m_road, which has only
    // just been made.
    m_store->onRecord = whileAlive(m_road, &SnapshotRoad::handleSnapshot);
    m_store->onStateChange = whileAlive(m_road, &SnapshotRoad::stateChanged);
    m_notifier->onOpen = whileAlive(m_road, &SnapshotRoad::notificationClicked);
}

void CompositionRoot::postTestNotification()
{
    m_road->postTestNotification();
}

// Gives the auto-start driver its view of the root. The driver changes the Claude Code state only
// through claudeCodeChanged(), so its changes are saved and reach the settings model and the
// status-line cache like any other.
void CompositionRoot::configureClaudeCodeDrivers()
{
    const QPointer<CompositionRoot> self(this);
    AutoStartDriver::Services services;
    services.store = m_store;
    services.clock = m_clock;
    services.claudeCode = [self] { return self ? self->m_claudeCode : ClaudeCodeIntegration::ClaudeCodeState(); };
    services.changeClaudeCode = whileAlive(this, &CompositionRoot::claudeCodeChanged);
    services.setAutoStarting = whileAlive(this, [](CompositionRoot &root, bool running) {
        // The root's field is the lasting copy; the model is updated only if it exists already.
        root.m_isAutoStarting = running;
        if (root.m_settingsModel)
            root.m_settingsModel->setAutoStarting(running);
    });
    services.setStatus = whileAlive(this, [](CompositionRoot &root, const std::optional<QString> &status) {
        root.m_autoStartStatus = status;
        if (root.m_settingsModel)
            root.m_settingsModel->setAutoStartStatus(status);
    });
    services.refresh = whileAlive(this, &CompositionRoot::refreshNow);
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

// Needs the settings model to exist. The result tells the launcher switch whether the change took
// hold; the reason for a failure stays in the model and is also logged.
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
    // Stored first, because registerShortcuts() reads m_shortcuts. A failed save does not stop the
    // registration: saveDocument() logs it and keeps the document waiting, so the new keys work at
    // once.
    m_shortcuts = shortcuts;
    m_settingsModel->setShortcuts(m_shortcuts);
    saveDocument(m_shortcutsFile, m_shortcuts.toJson(), QStringLiteral("shortcuts"));
    registerShortcuts();
}

void CompositionRoot::registerShortcuts()
{
    // Everything is released before registering again, so a combo that was changed or cleared does
    // not stay held, and an unchanged one does not collide with its own earlier registration.
    m_hotKeys->unregisterAll();
    QSet<Shortcuts::KeyCombo> rejected;
    if (m_shortcuts.togglePopover) {
        const bool held = m_hotKeys->registerHotKey(*m_shortcuts.togglePopover, whileAlive(this, [](CompositionRoot &root) {
            // Without a visible item the key does nothing.
            if (Platform::StatusItem *button = root.m_statusItems->firstButton())
                root.togglePopover(button);
        }));
        if (!held)
            rejected.insert(*m_shortcuts.togglePopover);
    }
    // Two unset optionals compare equal, so the first test is needed: without it, having no
    // shortcuts at all would enter this branch and read an empty refreshNow. If both actions share
    // a combo that the desktop refuses, the set holds it once, put there by the popover's
    // registration above.
    if (m_shortcuts.refreshNow && m_shortcuts.refreshNow == m_shortcuts.togglePopover) {
        // The popover's combo again: refused as the second of two, which is
        // no refusal of the desktop's (the Shortcuts pane tells them apart).
        qCInfo(UsageCore::lcShortcuts()).noquote()
            << QStringLiteral("Hotkey %1 not registered (already the popover's shortcut)")
                   .arg(m_shortcuts.refreshNow->displayString());
    } else if (m_shortcuts.refreshNow) {
        const bool held = m_hotKeys->registerHotKey(*m_shortcuts.refreshNow, whileAlive(this, &CompositionRoot::refreshNow));
        if (!held)
            rejected.insert(*m_shortcuts.refreshNow);
    }
    // Replaced as a whole, so refusals from an earlier registration do not linger.
    m_rejectedShortcuts = rejected;
    if (m_settingsModel) {
        m_settingsModel->setShortcutsNeedX11(m_hotKeys->backend().needsX11Session());
        m_settingsModel->setRejectedShortcuts(m_rejectedShortcuts);
    }
}

// Does nothing in a build without an updater, so it must run after m_updater is set. News of an
// update arrives by two routes: onUpdateFound posts a notification, while userCheckFinished
// answers a check the user asked for with a message box.
void CompositionRoot::configureUpdates()
{
    if (!m_updater)
        return;
    m_updater->openUrl = [](const QUrl &url) { return Platform::UrlOpener::open(url); };
    m_updater->onUpdateFound = whileAlive(this, [](CompositionRoot &root, const QString &version) {
        AppUI::AlertMessage message;
        message.title = Tr::tr("Tallybird %1 is available").arg(version);
        message.body = Tr::tr("Click to see what's new and install it.");
        message.id = QStringLiteral("update-available");
        root.m_notifier->post(message, std::nullopt);
    });
    // A check the user started always ends in something to see: the release
    // page of a newer version, or a box saying there is none or what failed.
    connect(m_updater.get(), &Updates::SelfUpdater::userCheckFinished, this,
            [this](Updates::SelfUpdater::Outcome outcome, const QString &error) {
                switch (outcome) {
                case Updates::SelfUpdater::Outcome::updateFound:
                    // No box for this outcome, as the user already gets the release page.
                    return;
                case Updates::SelfUpdater::Outcome::upToDate:
                    m_alerts->inform(Tr::tr("Tallybird is up to date."),
                                     Tr::tr("Version %1 is the newest version.").arg(m_updater->currentVersion()));
                    return;
                case Updates::SelfUpdater::Outcome::failed:
                    m_alerts->warn(Tr::tr("Couldn't check for updates."), error);
                    return;
                }
            });
}

} // namespace App
