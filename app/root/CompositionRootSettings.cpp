// The settings model and its two windows: the model's callbacks, the
// settings window opened on a pane and the first-run setup window.
#include "root/CompositionRoot.h"

#include "flows/AutoStartDriver.h"
#include "flows/SignInCoordinator.h"
#include "flows/SignOutCoordinator.h"

#include "AppUI/Notifications/Notifier.h"
#include "AppUI/Popover/PopoverController.h"
#include "AppUI/Settings/SettingsModel.h"
#include "AppUI/Settings/SettingsWindowController.h"
#include "AppUI/Settings/SetupWindowController.h"
#include "Updates/SelfUpdater.h"
#include "ClaudeCodeIntegration/ClaudeSettingsFile.h"
#include "ClaudeCodeIntegration/StatuslineInstaller.h"
#include "UsageCore/Log.h"

#include <QSettings>

namespace App {

namespace {

const QString setupFinishedKey = QStringLiteral("setupFinished");

QSettings userDefaults()
{
    return QSettings(QStringLiteral("brackenfold"), QStringLiteral("Tallybird"));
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
    m_settingsModel = new AppUI::SettingsModel(m_store, m_settings, m_layout, m_shortcuts, services, this);
    m_settingsModel->setClaudeCode(m_claudeCode);
    m_settingsModel->history = m_history.get();
    m_settingsModel->updater = m_updater.get();
    m_settingsWindow = new AppUI::SettingsWindowController(m_settingsModel, {}, {}, this);
    m_setupWindow = new AppUI::SetupWindowController(m_settingsModel, this);
}

void CompositionRoot::configureSettings()
{
    const QPointer<CompositionRoot> self(this);
    AppUI::SettingsModel *model = m_settingsModel;

    model->onSettingsChange = [self](const UsageEngine::AppSettings &settings) {
        if (self) {
            self->applySettings(settings);
            self->refreshMenuAhead();
        }
    };
    model->onLayoutChange = [self](const MenuBarUI::MenuBarLayout &layout) {
        if (self) {
            self->setLayout(layout);
            self->refreshMenuAhead();
        }
    };
    model->onShortcutsChange = [self](const Shortcuts::ShortcutSettings &shortcuts) {
        if (self)
            self->setShortcuts(shortcuts);
    };
    model->onAccountsChange = [self](const UsageEngine::AccountList &accounts) {
        if (self)
            self->updateAccounts(accounts);
    };
    model->onClaudeCodeChange = [self](const ClaudeCodeIntegration::ClaudeCodeState &state) {
        if (self)
            self->claudeCodeChanged(state);
    };

    // Sign-in and sign-out; a sign-in already under way ignores another.
    model->onSignIn = [self](UsageCore::ProviderID provider) {
        if (self)
            self->m_signIn->start(provider);
    };
    model->onSignInAgain = [self](UsageCore::ProviderID provider, const UsageCore::AccountID &account) {
        if (self)
            self->m_signIn->start(provider, account);
    };
    model->onCancelSignIn = [self] {
        if (self)
            self->m_signIn->cancel();
    };
    model->onSignOut = [self](const UsageCore::AccountID &account) {
        if (self)
            self->m_signOut->signOut(account);
    };
    const QPointer<AppUI::SettingsModel> modelPointer(model);
    const QPointer<SignInCoordinator> signIn(m_signIn);
    const auto mirrorSignIn = [modelPointer, signIn] {
        if (!modelPointer || !signIn)
            return;
        modelPointer->setSigningIn(signIn->isSigningIn());
        modelPointer->setSigningInProvider(signIn->signingInProvider());
    };
    connect(m_signIn, &SignInCoordinator::runningChanged, model, mirrorSignIn);
    mirrorSignIn();

    // Notifications.
    model->onTestNotification = [self] {
        if (self)
            self->postTestNotification();
    };
    const QPointer<AppUI::Notifier> notifier(m_notifier);
    model->onRefreshPermission = [notifier] { return readPermission(notifier); };

    // Auto-start on request.
    model->onRunAutoStart = [self] {
        if (self)
            self->runAutoStartNow();
    };

    // Every close of the setup window counts as setup done.
    m_setupWindow->onClose = [] {
        QSettings defaults = userDefaults();
        defaults.setValue(setupFinishedKey, true);
        defaults.sync();
    };
}

void CompositionRoot::showSetupIfNeeded()
{
    if (!m_store->accounts().isEmpty())
        return;
    // A missing value reads as setup never finished.
    if (userDefaults().value(setupFinishedKey, false).toBool())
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
    // With launchers, the model brings the scripts, the active file and
    // the former status-line scripts up to date.
    if (!m_claudeCode.launchers.launchers.isEmpty()) {
        m_settingsModel->refreshGeneratedScripts();
        return;
    }
    // Without any there is no claude-auto to point anywhere: only former
    // status-line scripts still run by Claude Code are rewritten, and a
    // fresh home stays untouched.
    QStringList folders;
    for (const auto &record : m_claudeCode.statuslineInstalls) {
        if (!folders.contains(record.configDirectory))
            folders.append(record.configDirectory);
    }
    const QString defaultFolder = ClaudeCodeIntegration::ClaudeSettingsFile::defaultConfigDirectory();
    if (!folders.contains(defaultFolder))
        folders.append(defaultFolder);
    for (const QString &folder : folders)
        ClaudeCodeIntegration::StatuslineInstaller::refreshLegacyScript(folder, statuslineCachePath());
    m_settingsModel->refreshStatuslineStatus();
}

} // namespace App
