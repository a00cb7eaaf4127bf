// Sign-in, sign-out and the status menu that offers them.
#include "root/CompositionRoot.h"

#include "flows/AlertPresenter.h"
#include "root/Documents.h"
#include "menu/MenuBarEditor.h"
#include "flows/SignInCoordinator.h"
#include "flows/SignOutCoordinator.h"
#include "menu/StatusMenu.h"
#include "root/WhileAlive.h"

#include "AppUI/Popover/PopoverController.h"
#include "Auth/CredentialBroker.h"
#include "HTTP/URLSessionHTTPClient.h"
#include "Platform/Gui/UrlOpener.h"
#include "Updates/SelfUpdater.h"
#include "UsageCore/Log.h"

#include <QCoreApplication>

namespace App {

namespace {

// Connects sign-in, sign-out and the status menu to the root's services and stores what they
// change. configureAccounts() fills a struct of pointers and callbacks for each of them; the
// callbacks lead back into the root, so layout, settings and alert state are read at the moment of
// the call, not copied at set-up. A changed account list is saved in one of two ways: sign-in gets
// an exception when the save fails, sign-out carries on while the document waits. Changes that the
// menu shows end in refreshMenuAhead(), which touches the tray's menu only when its entries
// differ.
QCoro::Task<void> openInBrowser(std::function<bool(const QUrl &)> open, QUrl url)
{
    // Whether the browser came up is not known; the sign-in waits for the
    // redirect, its time-out or a cancellation either way.
    open(url);
    co_return;
}

} // namespace

// Runs after the HTTP client, broker, store, engine, history and menu have been made, because
// their pointers are copied into the structs here. The updater must exist by now too: whether the
// menu gets an update item is settled once, in this call.
void CompositionRoot::configureAccounts()
{
    // A QPointer turns null when the root's QObject is destroyed; the getters below then return an
    // empty value instead of following a dangling pointer.
    const QPointer<CompositionRoot> self(this);
    // Set before the coordinators are built, since both take the plain pointer while m_alerts
    // keeps the ownership.
    m_alerts = m_configuration.alerts ? m_configuration.alerts : std::make_shared<MessageBoxAlertPresenter>();

    // The desktop's browser takes https pages only; an injected opener (a
    // test's browser) may also be handed a loopback http page.
    const bool injected = bool(m_configuration.openUrl);
    // The explicit std::function around the static opener gives both branches of the conditional
    // one type.
    const std::function<bool(const QUrl &)> open =
        injected ? m_configuration.openUrl : std::function<bool(const QUrl &)>(&Platform::UrlOpener::open);
    Auth::BrowserOpener opener{[open](QUrl url) { return openInBrowser(open, std::move(url)); }, injected};

    const auto layout = [self] { return self ? self->m_layout : MenuBarUI::MenuBarLayout(); };
    const auto setLayout = whileAlive(this, &CompositionRoot::setLayout);
    const auto save = whileAlive(this, &CompositionRoot::saveAccounts);

    SignInCoordinator::Services in;
    in.http = m_http;
    in.deployment = m_configuration.deployment;
    in.broker = m_broker;
    in.store = m_store;
    in.engine = m_engine;
    in.saveAccounts = save;
    in.layout = layout;
    in.setLayout = setLayout;
    in.opener = opener;
    in.alerts = m_alerts.get();
    // Copying the shared pointer lets the time callbacks work without the root and keeps the clock
    // alive as long as they are.
    const auto clock = m_clock;
    in.now = [clock] { return clock->now(); };
    in.timers = m_configuration.continuousTimers;
    m_signIn = new SignInCoordinator(in, this);
    // The menu reads both sign-in flags only while it is being built, so a change of either has to
    // trigger a new build.
    connect(m_signIn, &SignInCoordinator::runningChanged, this, &CompositionRoot::refreshMenuAhead);
    connect(m_signIn, &SignInCoordinator::waitingForKeyringChanged, this, &CompositionRoot::refreshMenuAhead);

    SignOutCoordinator::Services out;
    out.broker = m_broker;
    out.store = m_store;
    out.history = m_history.get();
    out.alertState = [self] { return self ? self->m_alertState : UsageEngine::AlertState(); };
    out.commitAlertState = whileAlive(this, &CompositionRoot::commitAlertState);
    // Unlike sign-in, sign-out is not undone by a failed write: this save returns normally and the
    // list is retried later.
    out.saveAccounts = whileAlive(this, &CompositionRoot::saveAccountsWaiting);
    out.layout = layout;
    out.setLayout = setLayout;
    out.alerts = m_alerts.get();
    m_signOut = new SignOutCoordinator(out, this);

    StatusMenu::Sources sources;
    sources.store = m_store;
    sources.delayUntilNextTick = [self] { return self ? self->m_engine->delayUntilNextTick() : 0.0; };
    sources.settings = [self] { return self ? self->m_settings : UsageEngine::AppSettings(); };
    sources.isSigningIn = [self] { return self && self->m_signIn->isSigningIn(); };
    sources.isWaitingForKeyring = [self] { return self && self->m_signIn->isWaitingForKeyring(); };
    sources.launchers = [self] {
        return self ? self->m_claudeCode.launchers : ClaudeCodeIntegration::LauncherSettings();
    };
    sources.now = [clock] { return clock->now(); };
    // The menu-bar editor is made on first use and lives as long as the root.
    const auto editor = std::make_shared<QPointer<MenuBarEditor>>();
    // The shared QPointer makes every copy of this callback use the same editor. Should the editor
    // be deleted, the pointer reads null and the next call makes another.
    sources.editorMenu = [self, editor, layout]() -> std::shared_ptr<Platform::MenuModel> {
        if (!self)
            return nullptr;
        if (!*editor) {
            *editor = new MenuBarEditor(
                self->m_store, layout,
                whileAlive(self.data(),
                           [](CompositionRoot &root, const MenuBarUI::MenuBarLayout &next) {
                               // The layout goes first, because the menu built next reads it back
                               // from the root.
                               root.setLayout(next);
                               root.refreshMenuAhead();
                           }),
                nullptr, self.data());
        }
        return (*editor)->makeMenu();
    };
    // The update item, only when this build checks for updates.
    if (m_updater) {
        const QPointer<Updates::SelfUpdater> updater(m_updater.get());
        StatusMenu::Updater item;
        item.availableVersion = [updater] { return updater ? updater->availableVersion() : std::nullopt; };
        item.canCheck = [updater] { return updater && updater->canCheckForUpdates(); };
        item.check = [self, updater] {
            if (!self || !updater)
                return;
            self->m_popover->close();
            updater->checkForUpdates();
        };
        sources.updater = item;
    }

    StatusMenu::Actions actions;
    actions.refreshNow = whileAlive(this, &CompositionRoot::refreshNow);
    actions.applySettings = whileAlive(this, [](CompositionRoot &root, const UsageEngine::AppSettings &settings) {
        // Settings are applied before the menu is refreshed, since the menu's source reads
        // m_settings.
        root.applySettings(settings);
        root.refreshMenuAhead();
    });
    actions.signIn = whileAlive(this, [](CompositionRoot &root, UsageCore::ProviderID provider,
                                         std::optional<UsageCore::AccountID> renewing) {
        root.m_signIn->start(provider, std::move(renewing));
    });
    actions.cancelSignIn = whileAlive(this, [](CompositionRoot &root) { root.m_signIn->cancel(); });
    actions.signOut = whileAlive(this, [](CompositionRoot &root, const UsageCore::AccountID &account) {
        root.m_signOut->signOut(account);
    });
    actions.setActiveLauncher = whileAlive(this, [](CompositionRoot &root, const UsageCore::AccountID &account) {
        // The result is not needed: a failure is logged inside, and the menu is compared with the
        // current state either way.
        root.setActiveLauncher(account);
        root.refreshMenuAhead();
    });
    actions.showSetup = whileAlive(this, &CompositionRoot::showSetup);
    actions.showSettings = whileAlive(this, [](CompositionRoot &root) { root.showSettings(); });
    actions.showHistory = whileAlive(this, [](CompositionRoot &root) { root.showSettings(AppUI::SettingsPane::history); });
    actions.showAbout = whileAlive(this, [](CompositionRoot &root) { root.showSettings(AppUI::SettingsPane::about); });
    actions.quit = [] { QCoreApplication::quit(); };
    m_statusMenu = std::make_unique<StatusMenu>(sources, actions);
    // The first fill, once m_statusMenu is in place; later changes go through refreshMenuAhead().
    buildMenu(*m_menu);
}

void CompositionRoot::saveAccounts(const UsageEngine::AccountList &accounts)
{
    // A throw leaves the method here, so showSaveProblems() is skipped and the caller alone deals
    // with the failure.
    m_accountsFile.saveOrThrow(Documents::accountsToJson(accounts), now());
    showSaveProblems();
}

void CompositionRoot::saveAccountsWaiting(const UsageEngine::AccountList &accounts)
{
    saveDocument(m_accountsFile, Documents::accountsToJson(accounts), QStringLiteral("accounts"));
}

void CompositionRoot::commitAlertState(const UsageEngine::AlertState &state)
{
    // An unchanged state costs no write, so callers may commit after every evaluation.
    if (state == m_alertState)
        return;
    // Assigned before saving, so later reads see the new state even when the write fails and has
    // to wait.
    m_alertState = state;
    saveDocument(m_alertStateFile, m_alertState.toJson(), QStringLiteral("alert state"));
}

void CompositionRoot::refreshMenuAhead()
{
    if (!m_started) {
        m_menu->rebuild();
        return;
    }
    // Built aside and compared: unchanged entries leave the menu and every
    // item's copy of it as they are (the redraw timer mostly finds nothing
    // new), and an entry's action that led here is not replaced under it.
    Platform::MenuModel fresh;
    // This second menu serves only for the comparison and is dropped on return; m_menu itself is
    // left alone until a difference is found.
    buildMenu(fresh);
    if (Platform::MenuModel::sameEntries(m_menu->items, fresh.items))
        return;
    // Attaching the menu again refills every item's tray menu.
    m_statusItems->setSecondaryMenu(m_statusItems->secondaryMenu());
}

} // namespace App
