// Start-up, the redraw timer, the store observation and the refresh
// triggers that do not come from a click.
#include "root/CompositionRoot.h"
#include "root/WhileAlive.h"

#include "flows/AutoStartDriver.h"

#include "AppUI/Notifications/Notifier.h"
#include "AppUI/Popover/PopoverController.h"
#include "Auth/CredentialBroker.h"
#include "Auth/KeyringNotice.h"
#include "Auth/WalletWatch.h"
#include "Platform/Gui/DesktopAppearance.h"
#include "Platform/Gui/StatusItem.h"
#include "UsageCore/Log.h"
#include "UsageEngine/StatusPage.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QGuiApplication>
#include <QScreen>

namespace App {

using UsageEngine::RefreshEngine;

namespace {

QCoro::Task<void> refreshStatusPages(QPointer<UsageEngine::ServiceStatusMonitor> monitor,
                                     QSet<UsageEngine::StatusPage> pages, bool force)
{
    if (!monitor)
        co_return;
    try {
        co_await monitor->refresh(pages, force);
    } catch (const std::exception &error) {
        qCWarning(UsageCore::lcApp).noquote()
            << QStringLiteral("Refreshing the status pages failed: %1").arg(QString::fromUtf8(error.what()));
    }
}

} // namespace

void CompositionRoot::start()
{
    Q_ASSERT(!m_started);
    if (m_started)
        return;
    m_started = true;

    // 1.–3. The status menu opens on a context click (or Ctrl-click); a
    // primary click opens or closes the popover under the clicked item.
    m_statusItems->setMenu(m_menu);
    m_statusItems->setSecondaryMenu(m_menu);
    m_statusItems->setOnPrimaryClick(whileAlive(this, [](CompositionRoot &root, Platform::StatusItem *item) {
        root.m_popover->trayClicked(item ? item->anchor() : std::nullopt);
    }));
    // "Show Usage" in the panel's menu: the popover where this item was
    // last clicked, else at the primary screen's top-right corner (hosts
    // that open the menu on a left click never say where the item is).
    m_statusItems->setOnShowRequest(whileAlive(this, [](CompositionRoot &root, Platform::StatusItem *item) {
        std::optional<QRect> anchor = item ? item->anchor() : std::nullopt;
        if (!anchor) {
            if (const QScreen *screen = QGuiApplication::primaryScreen())
                anchor = QRect(screen->geometry().topRight(), QSize(1, 1));
        }
        root.m_popover->show(anchor);
    }));
    const QPointer<UsageEngine::UsageStore> store(m_store);
    m_statusItems->setNeedsSignIn([store](const UsageCore::AccountID &account) {
        return store && store->states().value(account).kind == UsageEngine::AccountState::Kind::needsReauth;
    });

    // 4. Accounts reach the broker, then the engine starts, after start()
    // has returned.
    QTimer::singleShot(0, this, &CompositionRoot::registerAccountsAndStartEngine);

    // 5. The generated Claude Code scripts brought up to date.
    refreshGeneratedScripts();

    // The desktop's light or dark style, asked of the settings portal now
    // and followed from then on; the items draw in it.
    connect(m_appearance, &Platform::DesktopAppearance::appearanceChanged, this, [this] {
        const bool dark = m_appearance->appearance() == Platform::Appearance::dark;
        const auto scheme = m_appearance->portal().scheme();
        const bool fromPortal = scheme && *scheme != Platform::ColorSchemePortal::Scheme::noPreference;
        qCInfo(UsageCore::lcApp).noquote()
            << QStringLiteral("Appearance: %1 (from the %2)")
                   .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"),
                        fromPortal ? QStringLiteral("desktop's colour scheme") : QStringLiteral("application palette"));
    });
    m_appearance->start();

    // 6.–8. Observe the store, draw once, write the status-line cache.
    observeStore();
    render();
    writeStatuslineCache();
    // Without any panel to hold the items the window is the way in; the
    // items show by themselves once a panel appears.
    if (!m_statusBar->hasHost()) {
        qCWarning(UsageCore::lcApp).noquote()
            << QStringLiteral("No tray host found: Tallybird has no panel icon; its window opens instead.");
        m_popover->detach();
    }

    // Samples the history could not write show like failed saves.
    connect(m_history.get(), &UsageEngine::HistoryStore::writeFailureChanged, this, [this](const QString &reason) {
        m_historyFailure = reason;
        showSaveProblems();
    });

    // 9. The redraw timer.
    m_redrawTimer = new QTimer(this);
    m_redrawTimer->setInterval(m_configuration.redrawIntervalMs);
    connect(m_redrawTimer, &QTimer::timeout, this, &CompositionRoot::redrawTick);
    m_redrawTimer->start();

    // 10.–11. Wake and network triggers.
    connect(m_wakeMonitor, &Platform::WakeMonitor::woke, this,
            [this] { startRefresh(RefreshEngine::Trigger::wake()); });
    if (!m_wakeMonitor->start())
        qCInfo(UsageCore::lcApp).noquote() << QStringLiteral("No system bus; waking from sleep will not refresh");
    // The network is watched once a pass with an account has ended: nothing
    // it tells matters before (with no account there is nothing to
    // refresh), and its backend, like the rest of the network code, is
    // costly to load.
    connect(m_networkMonitor, &Platform::NetworkMonitor::pathChanged, this, &CompositionRoot::networkChanged);
    // The keyring answering again after keeping fetches waiting (its
    // password typed at last): those accounts are fetched at once.
    connect(Auth::KeyringNotice::instance(), &Auth::KeyringNotice::answeredAgain, m_engine,
            &RefreshEngine::keyringAnswered);
    // KDE's wallet opening is such an answer too, also when nothing of ours
    // still waits for it.
    Auth::WalletWatch::start(QDBusConnection::sessionBus());
    m_networkMonitorStart =
        connect(m_engine, &RefreshEngine::passesFinished, this, &CompositionRoot::startNetworkMonitor);

    // 12. Global hot keys.
    registerShortcuts();

    // 13. The former hook integration's endpoint file goes; errors ignored.
    QFile::remove(QDir(m_dataFolder).filePath(QStringLiteral("hook-endpoint.txt")));

    // 14. The notifier asks whether it may show notifications.
    m_notifier->start();
    // 15. The first-run setup window.
    showSetupIfNeeded();

    // 16. History compaction on the history's own thread.
    m_history->compact(now());
}

void CompositionRoot::registerAccountsAndStartEngine()
{
    for (const auto &account : m_store->accounts())
        m_broker->registerAccount(account.id, account.provider, account.origin);
    m_engine->start();
}

void CompositionRoot::redrawTick()
{
    // Saves that failed are tried again on every tick until they land.
    retrySaves();
    render();
    // Hosts may show the tray menu without asking first: its ages and
    // countdowns must not wait for the next store change.
    refreshMenuAhead();
    writeStatuslineCache();
    m_autoStart->checkSchedule();
}

void CompositionRoot::observeStore()
{
    const auto changed = [this] {
        // Coalesced: a burst of changes leads to one redraw after it.
        if (m_storeChangePending)
            return;
        m_storeChangePending = true;
        QTimer::singleShot(0, this, &CompositionRoot::storeChanged);
    };
    connect(m_store, &UsageEngine::UsageStore::accountsChanged, this, changed);
    connect(m_store, &UsageEngine::UsageStore::snapshotsChanged, this, changed);
    connect(m_store, &UsageEngine::UsageStore::statesChanged, this, changed);
}

void CompositionRoot::storeChanged()
{
    m_storeChangePending = false;
    refreshMenuAhead();
    render();
    writeStatuslineCache();
    refreshServiceStatus(false);
}

void CompositionRoot::refreshServiceStatus(bool force)
{
    QSet<UsageEngine::StatusPage> pages;
    for (const auto &account : m_store->accounts())
        pages.insert(UsageEngine::StatusPage::forProvider(account.provider));
    if (pages.isEmpty())
        return;
    refreshStatusPages(QPointer<UsageEngine::ServiceStatusMonitor>(m_statusMonitor), pages, force);
}

void CompositionRoot::startNetworkMonitor()
{
    if (m_store->accounts().isEmpty())
        return;
    disconnect(m_networkMonitorStart);
    if (!m_networkMonitor->start())
        qCInfo(UsageCore::lcApp).noquote() << QStringLiteral("No network information; a returning network will not refresh");
}

void CompositionRoot::networkChanged(bool satisfied)
{
    if (!satisfied) {
        m_networkWasDown = true;
        return;
    }
    if (!m_networkWasDown)
        return;
    m_networkWasDown = false;
    qCInfo(UsageCore::lcApp).noquote() << QStringLiteral("Network is back; refreshing");
    startRefresh(RefreshEngine::Trigger::network());
}

} // namespace App
