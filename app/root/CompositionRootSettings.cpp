// The settings model and its two windows: the model's callbacks, the
// settings window opened on a pane and the first-run setup window.
#include "root/CompositionRoot.h"

#include "flows/AutoStartDriver.h"
#include "flows/SignInCoordinator.h"
#include "flows/SignOutCoordinator.h"
#include "root/WhileAlive.h"

#include "AppUI/Notifications/Notifier.h"
#include "AppUI/Popover/PopoverController.h"
#include "AppUI/Settings/SettingsModel.h"
#include "AppUI/Settings/SettingsWindow.h"
#include "AppUI/Settings/SettingsWindowController.h"
#include "AppUI/Settings/SetupWindowController.h"
#include "Auth/WalletOpen.h"
#include "Persistence/UserDefaults.h"
#include "Updates/SelfUpdater.h"

#include <QGuiApplication>

namespace App {

namespace {

const QString setupFinishedKey = QStringLiteral("setupFinished");

// The window a keyring prompt belongs in front of: the set-up or settings
// window the user has in front (the active one, else the one shown, set-up
// first). Only X11 window ids mean something to KDE's wallet daemon.
Auth::WalletOpen::ParentWindow windowInFront(QPointer<AppUI::SetupWindowController> setup,
                                             QPointer<AppUI::SettingsWindowController> settings)
{
    return [setup, settings]() -> quint64 {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return 0;
        QList<QWidget *> shown;
        if (setup && setup->window() && setup->window()->isVisible())
            shown.append(setup->window());
        if (settings && settings->window() && settings->window()->isVisible())
            shown.append(settings->window());
        for (QWidget *window : std::as_const(shown)) {
            if (window->isActiveWindow())
                return window->winId();
        }
        return shown.isEmpty() ? 0 : shown.constFirst()->winId();
    };
}

// The notifications pane's question, answered by the notifier; unknown once
// the notifier is gone.
QCoro::Task<AppUI::Notifier::Permission> readPermission(QPointer<AppUI::Notifier> notifier)
{
    if (!notifier)
        co_return AppUI::Notifier::Permission::unknown;
    co_return co_await notifier->refreshPermission();
}

} // namespace

void CompositionRoot::createSettings()
{
    AppUI::SettingsModel::Services services;
    services.clock = m_clock;
    services.statuslineCachePath = statuslineCachePath();
    services.activeFilePath = activeLauncherFile();
    services.sounds = m_notifier->sounds();
    m_settingsModel = new AppUI::SettingsModel(m_store, m_settings, m_layout, m_shortcuts, services, this);
    m_settingsModel->setClaudeCode(m_claudeCode);
    m_settingsModel->history = m_history.get();
    m_settingsModel->updater = m_updater.get();
    m_settingsWindow = new AppUI::SettingsWindowController(m_settingsModel, {}, {}, this);
    m_setupWindow = new AppUI::SetupWindowController(m_settingsModel, this);
}

void CompositionRoot::configureSettings()
{
    AppUI::SettingsModel *model = m_settingsModel;

    model->onSettingsChange = whileAlive(this, [](CompositionRoot &root, const UsageEngine::AppSettings &settings) {
        root.applySettings(settings);
        root.refreshMenuAhead();
    });
    model->onLayoutChange = whileAlive(this, [](CompositionRoot &root, const MenuBarUI::MenuBarLayout &layout) {
        root.setLayout(layout);
        root.refreshMenuAhead();
    });
    model->onShortcutsChange = whileAlive(this, &CompositionRoot::setShortcuts);
    model->onAccountsChange = whileAlive(this, &CompositionRoot::updateAccounts);
    model->onClaudeCodeChange = whileAlive(this, &CompositionRoot::claudeCodeChanged);

    // Sign-in and sign-out; a sign-in already under way ignores another.
    model->onSignIn = whileAlive(this, [](CompositionRoot &root, UsageCore::ProviderID provider) {
        root.m_signIn->start(provider);
    });
    model->onSignInAgain = whileAlive(this, [](CompositionRoot &root, UsageCore::ProviderID provider,
                                               const UsageCore::AccountID &account) {
        root.m_signIn->start(provider, account);
    });
    model->onCancelSignIn = whileAlive(this, [](CompositionRoot &root) { root.m_signIn->cancel(); });
    model->onSignOut = whileAlive(this, [](CompositionRoot &root, const UsageCore::AccountID &account) {
        root.m_signOut->signOut(account);
    });
    const QPointer<AppUI::SettingsModel> modelPointer(model);
    const QPointer<SignInCoordinator> signIn(m_signIn);
    const auto mirrorSignIn = [modelPointer, signIn] {
        if (!modelPointer || !signIn)
            return;
        modelPointer->setSigningIn(signIn->isSigningIn());
        modelPointer->setSigningInProvider(signIn->signingInProvider());
        modelPointer->setWaitingForKeyring(signIn->isWaitingForKeyring());
    };
    connect(m_signIn, &SignInCoordinator::runningChanged, model, mirrorSignIn);
    connect(m_signIn, &SignInCoordinator::waitingForKeyringChanged, model, mirrorSignIn);
    mirrorSignIn();

    // Notifications.
    model->onTestNotification = whileAlive(this, &CompositionRoot::postTestNotification);
    const QPointer<AppUI::Notifier> notifier(m_notifier);
    model->onRefreshPermission = [notifier] { return readPermission(notifier); };

    // Auto-start on request.
    model->onRunAutoStart = whileAlive(this, &CompositionRoot::runAutoStartNow);

    // Every close of the setup window counts as setup done.
    m_setupWindow->onClose = [] {
        const auto defaults = Persistence::UserDefaults::open();
        defaults->setValue(setupFinishedKey, true);
        defaults->sync();
    };

    // A keyring that asks first while a sign-in waits asks in front of the
    // window the user waits at.
    Auth::WalletOpen::setParentWindow(windowInFront(m_setupWindow, m_settingsWindow));
}

void CompositionRoot::showSetupIfNeeded()
{
    if (!m_store->accounts().isEmpty())
        return;
    // A missing value reads as setup never finished.
    if (Persistence::UserDefaults::open()->value(setupFinishedKey, false).toBool())
        return;
    m_setupWindow->show();
}

void CompositionRoot::showSettings(std::optional<AppUI::SettingsPane> pane)
{
    m_popover->close();
    m_settingsWindow->show(pane);
}

void CompositionRoot::showSetup()
{
    m_popover->close();
    m_setupWindow->show();
}

void CompositionRoot::refreshGeneratedScripts()
{
    // The model brings the former status-line scripts, the launchers, the
    // claude-auto script and the active file up to date; a home with
    // nothing of ours stays untouched.
    m_settingsModel->refreshGeneratedScripts();
}

} // namespace App
