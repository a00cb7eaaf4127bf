#include "root/CompositionRoot.h"
#include "root/WhileAlive.h"

#include "flows/AutoStartDriver.h"
#include "root/Documents.h"
#include "flows/LauncherSwitch.h"
#include "flows/SignInCoordinator.h"
#include "flows/SnapshotRoad.h"
#include "menu/StatusMenu.h"
#include "root/UsageSources.h"
#include "Tr.h"

#include "AppUI/Notifications/Notifier.h"
#include "AppUI/Popover/PopoverController.h"
#include "AppUI/Popover/PopoverModel.h"
#include "AppUI/Settings/SettingsModel.h"
#include "AppUI/Settings/SettingsWindowController.h"
#include "AppUI/Settings/SetupWindowController.h"
#include "Auth/CredentialBroker.h"
#include "Auth/KeychainTokenStore.h"
#include "Auth/MigratingTokenStore.h"
#include "HTTP/URLSessionHTTPClient.h"
#include "Persistence/AppPaths.h"
#include "Persistence/FileError.h"
#include "Platform/FreedesktopNotifications.h"
#include "Platform/Gui/DesktopAppearance.h"
#include "Platform/Gui/TrayStatusBar.h"
#include "Platform/Gui/UrlOpener.h"
#include "Shortcuts/HotKeyCenter.h"
#include "Updates/SelfUpdater.h"
#include "UsageCore/Log.h"
#include "UsageEngine/StatusPage.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QThread>

namespace App {

using MenuBarUI::MenuBarLayout;
using UsageEngine::AccountList;
using UsageEngine::AppSettings;
using UsageEngine::RefreshEngine;

namespace {

// A refresh nobody awaits: the engine never throws, but a task started
// here must not let anything escape into the event loop.
QCoro::Task<void> runRefresh(QPointer<RefreshEngine> engine, RefreshEngine::Trigger trigger)
{
    if (!engine)
        co_return;
    try {
        co_await engine->refresh(trigger);
    } catch (const std::exception &error) {
        qCWarning(UsageCore::lcApp).noquote() << QStringLiteral("A refresh failed: %1").arg(QString::fromUtf8(error.what()));
    }
}

} // namespace

CompositionRoot::CompositionRoot() : CompositionRoot(Configuration{}) {}

CompositionRoot::CompositionRoot(Configuration configuration, QObject *parent)
    : QObject(parent),
      m_configuration(std::move(configuration)),
      m_dataFolder(m_configuration.dataFolder.isEmpty() ? Persistence::AppPaths::supportDirectory()
                                                         : m_configuration.dataFolder),
      m_clock(m_configuration.clock ? m_configuration.clock : std::make_shared<UsageCore::SystemClock>()),
      m_accountsFile(Persistence::JSONFileStore(QDir(m_dataFolder).filePath(QStringLiteral("accounts.json")), documentVersion)),
      m_layoutFile(Persistence::JSONFileStore(QDir(m_dataFolder).filePath(QStringLiteral("menubar-layout.json")), documentVersion)),
      m_settingsFile(Persistence::JSONFileStore(QDir(m_dataFolder).filePath(QStringLiteral("settings.json")), documentVersion)),
      m_shortcutsFile(Persistence::JSONFileStore(QDir(m_dataFolder).filePath(QStringLiteral("shortcuts.json")), documentVersion)),
      m_alertStateFile(Persistence::JSONFileStore(QDir(m_dataFolder).filePath(QStringLiteral("alert-state.json")), documentVersion)),
      m_claudeCodeFile(Persistence::JSONFileStore(
          QDir(m_dataFolder).filePath(ClaudeCodeIntegration::ClaudeCodeStateStore::fileName()),
          ClaudeCodeIntegration::ClaudeCodeStateStore::version))
{
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    const auto clock = m_clock;
    const UsageSources::Now nowFunction = [clock] { return clock->now(); };

    // 1. The one HTTP client.
    m_http = new HTTP::URLSessionHTTPClient(httpTimeout, &HTTP::NetworkLog::shared(), this);

    // 2. The status items; nothing is drawn yet.
    m_statusBar = m_configuration.statusBar;
    if (!m_statusBar)
        m_statusBar = new Platform::TrayStatusBar(this);
    m_appearance = new Platform::DesktopAppearance(QDBusConnection::sessionBus(), m_statusBar, this);
    m_statusItems = new MenuBarUI::StatusItemController(m_statusBar, m_clock.get(), this);

    // 3.–5. The document stores (made above; they touch no file) and the
    // history, which reads nothing until first used.
    m_history = std::make_unique<UsageEngine::HistoryStore>(QDir(m_dataFolder).filePath(QStringLiteral("history.jsonl")),
                                                            historyRetention);

    // 6. The notifier; it asks for permission only at start().
    m_notifier = new AppUI::Notifier(m_configuration.notifications
                                         ? m_configuration.notifications()
                                         : std::make_unique<Platform::FreedesktopNotifications>(),
                                     Platform::Sounds(m_configuration.soundFolder), this);

    // 7. The status menu and the triggers' monitors, not started.
    m_menu = std::make_shared<Platform::MenuModel>();
    m_menu->onAboutToShow = whileAlive(this, &CompositionRoot::buildMenu);
    buildMenu(*m_menu);
    m_networkMonitor = m_configuration.networkMonitor;
    if (!m_networkMonitor)
        m_networkMonitor = new Platform::QtNetworkMonitor(this);
    m_wakeMonitor = m_configuration.wakeMonitor;
    if (!m_wakeMonitor)
        m_wakeMonitor = new Platform::LogindWakeMonitor(this);

    // 8. The accounts.
    const AccountList accounts =
        m_accountsFile.load<AccountList>(now(), Documents::accountsFromJson, Documents::accountsToJson)
            .value_or(AccountList());

    // 9. The credential broker over the keyring.
    std::shared_ptr<Auth::TokenStore> tokens = m_configuration.tokenStore;
    if (!tokens) {
        tokens = std::make_shared<Auth::MigratingTokenStore>(
            std::make_shared<Auth::KeychainTokenStore>(Auth::KeychainTokenStore::defaultService()),
            std::make_shared<Auth::KeychainTokenStore>(Auth::KeychainTokenStore::legacyService()));
    }
    m_broker = new Auth::CredentialBroker(tokens, UsageSources::refreshers(m_http, m_configuration.deployment, nowFunction),
                                          refreshLeeway, nowFunction, this);

    // 10.–11. The store and the engine (not started).
    m_store = new UsageEngine::UsageStore(accounts, this);
    m_engine = new RefreshEngine(m_store, m_broker,
                                 UsageSources::make(m_http, m_configuration.deployment, claudePlanMaxAge, nowFunction),
                                 nowFunction, m_configuration.continuousTimers, this);

    // 12.–14. Layout and settings.
    m_layout = m_layoutFile
                   .load<MenuBarLayout>(
                       now(), [](const QJsonValue &value) { return MenuBarLayout::fromJson(value); },
                       [](const MenuBarLayout &layout) { return layout.toJson(); })
                   .value_or(defaultLayout(accounts));
    m_settings = m_settingsFile
                     .load<AppSettings>(
                         now(), [](const QJsonValue &value) { return AppSettings::fromJson(value); },
                         [](const AppSettings &settings) { return settings.toJson(); })
                     .value_or(AppSettings());
    m_engine->setInterval(m_settings.refreshInterval());

    // 15. Provider status pages.
    m_statusMonitor = new UsageEngine::ServiceStatusMonitor(m_http, m_configuration.deployment, nowFunction, this);

    // 16. The popover model and controller; the popover reads the same
    // wall clock as the rest.
    m_popoverModel = new AppUI::PopoverModel(m_store, m_statusMonitor, this);
    m_popoverModel->setClock(m_clock.get());
    m_popover = new AppUI::PopoverController(m_popoverModel, this);

    // 17.–19. The shortcuts (none set when missing or unreadable), the hot-key
    // center and the update bridge (none in the default build).
    m_shortcuts = m_shortcutsFile
                      .load<Shortcuts::ShortcutSettings>(
                          now(), &Shortcuts::ShortcutSettings::fromJson,
                          [](const Shortcuts::ShortcutSettings &shortcuts) { return shortcuts.toJson(); })
                      .value_or(Shortcuts::ShortcutSettings());
    m_hotKeys = new Shortcuts::HotKeyCenter(
        m_configuration.hotKeys ? m_configuration.hotKeys() : Platform::GlobalHotKeys::make(), this);
    m_updater = m_configuration.updater ? m_configuration.updater(*m_http) : Updates::SelfUpdater::make(*m_http);

    // 20. Claude Code: its state is loaded now; the settings model holds
    // it and calls claudeCodeChanged() after each of its operations.
    m_claudeCode = m_claudeCodeFile.load();

    // The settings model over the documents loaded above, and its windows.
    createSettings();

    // The popover's callbacks, the snapshot road, the Claude Code drivers
    // and the update bridge.
    configurePopover();
    configureAlerts(accounts);
    configureClaudeCodeDrivers();
    configureUpdates();

    // Sign-in, sign-out and the full status menu.
    configureAccounts();

    // The settings model's callbacks, once sign-in and sign-out exist.
    configureSettings();
}

CompositionRoot::~CompositionRoot()
{
    // No new pass starts, a sign-in ends as cancelled (not as a failure to
    // tell the user about), and the requests in flight end as cancelled
    // while the store, the history and the windows their callers reach
    // still exist.
    if (m_engine)
        m_engine->stop();
    if (m_signIn)
        m_signIn->cancel();
    if (m_http)
        m_http->cancelAll();
    // The popover's views read the model and the clock up to their end.
    delete m_popover;
    // The windows read the settings model up to their end.
    delete m_setupWindow;
    delete m_settingsWindow;
}

MenuBarLayout CompositionRoot::defaultLayout(const AccountList &accounts)
{
    MenuBarLayout layout;
    for (const auto &account : accounts)
        layout = layout.adding(MenuBarLayout::defaultRefs(account.provider, account.id));
    // Not saved until edited, so made again at every start: its items get
    // the same ids each time, for panels that keep their choices (hidden,
    // order) by the item's id.
    static const QUuid defaultItems(QStringLiteral("{5d0f3c1e-8a42-4b7e-9c61-2f7a0b9e4d13}"));
    for (qsizetype i = 0; i < layout.items.size(); ++i)
        layout.items[i].id = QUuid::createUuidV5(defaultItems, QStringLiteral("item-%1").arg(i));
    return layout;
}

QString CompositionRoot::statuslineCachePath() const
{
    return QDir(m_dataFolder).filePath(QStringLiteral("statusline.txt"));
}

void CompositionRoot::buildMenu(Platform::MenuModel &menu)
{
    // Nothing before the services it reads exist (configureAccounts()).
    if (m_statusMenu)
        m_statusMenu->build(menu);
}

void CompositionRoot::render()
{
    ++m_renderCount;
    const QPointer<UsageEngine::UsageStore> store(m_store);
    m_statusItems->apply(m_layout, now(), [store](const UsageCore::MetricRef &ref) -> std::optional<UsageCore::MetricReading> {
        if (!store)
            return std::nullopt;
        return store->reading(ref);
    });
}

void CompositionRoot::applySettings(const AppSettings &settings)
{
    m_settings = settings;
    m_engine->setInterval(m_settings.refreshInterval());
    m_popoverModel->setClockStyle(m_settings.clockStyle);
    m_popoverModel->setLayout(m_settings.popoverLayout);
    m_settingsModel->setSettings(m_settings);
    saveDocument(m_settingsFile, m_settings.toJson(), QStringLiteral("settings"));
}

void CompositionRoot::setLayout(const MenuBarLayout &layout)
{
    m_layout = layout;
    if (m_settingsModel)
        m_settingsModel->setLayout(m_layout);
    saveDocument(m_layoutFile, m_layout.toJson(), QStringLiteral("layout"));
    render();
    writeStatuslineCache();
}

void CompositionRoot::updateAccounts(const AccountList &accounts)
{
    bool resumed = false;
    for (const auto &account : accounts) {
        const auto before = m_store->account(account.id);
        if (!account.isPaused && before && before->isPaused) {
            resumed = true;
            break;
        }
    }
    saveAccountsWaiting(accounts);
    m_store->setAccounts(accounts);
    if (resumed)
        startRefresh(RefreshEngine::Trigger::manual());
}

void CompositionRoot::saveDocument(Persistence::DocumentFile &file, const QJsonValue &data, const QString &what)
{
    if (!file.save(data, now()))
        qCWarning(UsageCore::lcApp).noquote() << QStringLiteral("Saving %1 failed: %2").arg(what, file.errorText());
    retrySaves();
}

void CompositionRoot::retrySaves()
{
    const UsageCore::Timestamp at = now();
    for (Persistence::DocumentFile *file : {&m_accountsFile, &m_layoutFile, &m_settingsFile, &m_shortcutsFile,
                                            &m_alertStateFile})
        file->retry(at);
    if (m_claudeCodeWaiting) {
        try {
            m_claudeCodeFile.save(*m_claudeCodeWaiting, at);
            m_claudeCodeWaiting.reset();
            m_claudeCodeFailure.reset();
        } catch (const UsageCore::Error &error) {
            const auto *file = dynamic_cast<const Persistence::FileError *>(&error);
            m_claudeCodeFailure = file && !file->reason().isEmpty() ? file->reason() : error.description();
        }
    }
    if (!m_historyFailure.isEmpty())
        m_history->retryWaiting();
    showSaveProblems();
}

void CompositionRoot::showSaveProblems()
{
    using Saved = AppUI::SettingsModel::SavedDocument;
    const auto line = [](const std::optional<QString> &reason, const QString &format) -> std::optional<QString> {
        if (!reason)
            return std::nullopt;
        return format.arg(*reason);
    };
    const std::optional<QString> history =
        m_historyFailure.isEmpty() ? std::nullopt : std::optional<QString>(m_historyFailure);
    const QList<std::pair<std::optional<Saved>, std::optional<QString>>> problems{
        {Saved::settings, line(m_settingsFile.failure(), Tr::tr("Couldn't save settings: %1"))},
        {Saved::layout, line(m_layoutFile.failure(), Tr::tr("Couldn't save the menu bar layout: %1"))},
        {Saved::accounts, line(m_accountsFile.failure(), Tr::tr("Couldn't save the account list: %1"))},
        {Saved::shortcuts, line(m_shortcutsFile.failure(), Tr::tr("Couldn't save shortcuts: %1"))},
        {std::nullopt, line(m_alertStateFile.failure(), Tr::tr("Couldn't save the alert state: %1"))},
        {std::nullopt, line(m_claudeCodeFailure, Tr::tr("Couldn't save the Claude Code settings: %1"))},
        {Saved::history, line(history, Tr::tr("Couldn't save the usage history: %1"))},
    };
    QStringList lines;
    for (const auto &[document, text] : problems) {
        if (text)
            lines.append(*text);
        if (document && m_settingsModel)
            m_settingsModel->setSaveProblem(*document, text);
    }
    if (m_popoverModel)
        m_popoverModel->setSaveProblems(lines);
}

void CompositionRoot::startRefresh(RefreshEngine::Trigger trigger)
{
    runRefresh(QPointer<RefreshEngine>(m_engine), trigger);
}

void CompositionRoot::refreshNow()
{
    startRefresh(RefreshEngine::Trigger::manual());
}

} // namespace App
