// test-env: tray keyring
// test-timeout: 180
// test-lock: codex-redirect-ports
// The whole application under Xvfb with a tray host: the sign-in items of
// the status menu run the browser sign-in against the fake provider, the
// new account's usage shows in the tray after the sign-in pass, its tokens
// are in the keyring and in no file; a picture of the open menu is kept.
#include "root/CompositionRoot.h"
#include "flows/SignInCoordinator.h"

#include "Auth/KeychainTokenStore.h"
#include "EngineWait.h"
#include "FakeProvider.h"
#include "HTTP/URLSessionHTTPClient.h"
#include "MenuBarUI/MenuBarFonts.h"
#include "Platform/Gui/TrayStatusItem.h"
#include "Platform/NetworkMonitor.h"
#include "Platform/WakeMonitor.h"
#include "TestBrowser.h"
#include "TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

using UsageCore::AccountID;
using UsageCore::ProviderID;

namespace {

// Walks the whole test root, hidden files and subdirectories included, and compares raw bytes, so
// a token counts as found wherever it stands in a file as plain text. A file that cannot be opened
// is left out of the result. An empty list is the outcome the token checks want.
QStringList filesContaining(const QByteArray &needle)
{
    QStringList found;
    QDirIterator it(TestEnvironment::root(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
            found.append(path);
    }
    return found;
}

// Goes from the account to its tray icon by way of the layout: the first item with a reference to
// the account gives the id under which the status item is looked up. Returns null when no item
// refers to the account. The cast is unchecked and relies on this application's status items being
// tray items.
Platform::TrayStatusItem *trayItemShowing(App::CompositionRoot &root, const AccountID &account)
{
    for (const auto &item : root.layout().items) {
        for (const auto &ref : item.refs) {
            if (ref.account == account)
                return static_cast<Platform::TrayStatusItem *>(root.statusItems()->statusItem(item.id));
        }
    }
    return nullptr;
}

} // namespace

// Qt Test runs the slots in the order they are declared, and here they share one running
// application. The accounts added by the first two tests are what the later ones build on, so
// moving or removing a test changes what the next one finds.
class TestSignInTray : public QObject {
    Q_OBJECT
    FakeProvider provider;
    TestBrowser browser;
    // The application gets plain pointers to these two monitors, so they are declared before root
    // and outlive it.
    Platform::FakeWakeMonitor wake;
    Platform::FakeNetworkMonitor network;
    std::unique_ptr<App::CompositionRoot> root;

    // Reads through a token store of its own, so the answer comes from the keyring and not from
    // anything the application holds in memory. The account is taken by value because a coroutine
    // keeps its parameters in its frame, while a reference could dangle once it suspends.
    QCoro::Task<std::optional<Auth::TokenSet>> keyringItem(AccountID account)
    {
        Auth::KeychainTokenStore keyring(Auth::KeychainTokenStore::defaultService());
        co_return co_await keyring.load(Auth::CredentialKey::oauthKey(account));
    }

    // Triggers the menu entry's action directly, without a click, and returns the id of the
    // account that this adds. Failures end the process with qFatal, because QVERIFY returns
    // without a value and so cannot be used in a function that returns one.
    AccountID signInThroughTheMenu(const QString &item)
    {
        // The spy is set up before the action runs, so an end that comes early is still counted.
        QSignalSpy ended(root->signIn(), &App::SignInCoordinator::ended);
        root->menu()->rebuild();
        const Platform::MenuItem *entry = root->menu()->find(item);
        if (!entry || !entry->action)
            qFatal("no menu item %s", qPrintable(item));
        const int before = int(root->store()->accounts().size());
        entry->action();
        // The count is looked at first because wait() only reports a signal that arrives during
        // the wait; one already received would otherwise cost the full minute and then fail.
        if (!(ended.size() == 1 || ended.wait(60000)))
            qFatal("the sign-in did not end");
        // Exactly one more account is required, which is what makes the last entry of the list the
        // new one.
        if (root->store()->accounts().size() != before + 1)
            qFatal("no account was added");
        return root->store()->accounts().last().id;
    }

private Q_SLOTS:
    void initTestCase()
    {
        HTTP::URLSessionHTTPClient::setLoopbackOnly(true);
        MenuBarUI::MenuBarFonts::setFamilyOverride(QStringLiteral("DejaVu Sans"));
        QVERIFY(provider.listen());
        // The tray host comes up on its own schedule, so the application is started only once a
        // tray is there.
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
        App::CompositionRoot::Configuration configuration;
        configuration.deployment = provider.deployment();
        // Reports success at once, while the sign-in pages are followed later from the event loop;
        // the sign-in therefore runs on as it would with a separate browser process.
        configuration.openUrl = [this](const QUrl &url) {
            browser.open(url); // runs on by itself
            return true;
        };
        configuration.wakeMonitor = &wake;
        configuration.networkMonitor = &network;
        root = std::make_unique<App::CompositionRoot>(configuration);
        root->start();
    }

    void claudeSignInShowsInTheTray()
    {
        const AccountID id = signInThroughTheMenu(QStringLiteral("Sign In with Claude…"));
        QCOMPARE(browser.opened().size(), 1);
        QCOMPARE(browser.opened()[0].path(), FakeProvider::path(FakeProvider::Endpoint::claudeAuthorize));
        QCOMPARE(root->store()->accounts().last().provider, ProviderID(ProviderID::claude));

        // Its tokens are in the keyring, in no file.
        const auto tokens = EngineTest::wait(keyringItem(id));
        QVERIFY(tokens);
        QCOMPARE(tokens->accessToken, QStringLiteral("claude-access"));
        // The literal is known to be the real token, since the comparison above has just matched
        // it against the keyring.
        QCOMPARE(filesContaining("claude-access"), QStringList());
        QCOMPARE(filesContaining("claude-refresh"), QStringList());

        // The sign-in pass fetched it and the tray shows its usage.
        QVERIFY(root->store()->snapshots().contains(id));
        Platform::TrayStatusItem *item = trayItemShowing(*root, id);
        QVERIFY(item);
        // The tooltip and the icon's place on screen follow the fetched usage with a delay, so
        // both are polled and not checked once.
        QTRY_VERIFY_WITH_TIMEOUT(item->toolTip().contains(QStringLiteral("42%")), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!item->trayIcon()->geometry().isEmpty(), 10000);
        QVERIFY(!root->statusItems()->fallbackItem());
    }

    void codexSignInShowsInTheTray()
    {
        const AccountID id = signInThroughTheMenu(QStringLiteral("Sign In with ChatGPT…"));
        // The browser still remembers the Claude page from the test before, so only the last
        // address belongs to this sign-in.
        QCOMPARE(browser.opened().last().path(), FakeProvider::path(FakeProvider::Endpoint::openAIAuthorize));
        QCOMPARE(root->store()->accounts().last().label, QStringLiteral("ada@example.com"));
        const auto tokens = EngineTest::wait(keyringItem(id));
        QVERIFY(tokens);
        // Searches for the token just read from the keyring, so the check does not depend on a
        // fixed access token.
        QCOMPARE(filesContaining(tokens->accessToken.toUtf8()), QStringList());
        QCOMPARE(filesContaining("openai-refresh"), QStringList());
        Platform::TrayStatusItem *item = trayItemShowing(*root, id);
        QVERIFY(item);
        QTRY_VERIFY_WITH_TIMEOUT(!item->toolTip().isEmpty(), 5000);
    }

    // Signs in to Claude a second time. With the accounts of the two tests above the count is 2
    // before and must be 2 after, not 3.
    void signingInAgainKeepsOneAccount()
    {
        const int before = int(root->store()->accounts().size());
        QSignalSpy ended(root->signIn(), &App::SignInCoordinator::ended);
        root->menu()->rebuild();
        root->menu()->find(QStringLiteral("Sign In with Claude…"))->action();
        QVERIFY(ended.size() == 1 || ended.wait(60000));
        QCOMPARE(int(root->store()->accounts().size()), before);
    }

    // Opens the menu with a real right click on the tray icon, then checks its entries and keeps a
    // picture of it.
    void theOpenMenu()
    {
        const auto &items = root->layout().items;
        QVERIFY(!items.isEmpty());
        auto *tray = static_cast<Platform::TrayStatusItem *>(root->statusItems()->statusItem(items[0].id));
        QVERIFY(tray);
        // The geometry stays empty until the icon has its place in the tray, and without it there
        // is no point to click.
        QTRY_VERIFY_WITH_TIMEOUT(!tray->trayIcon()->geometry().isEmpty(), 10000);
        const QPoint p = tray->trayIcon()->geometry().center();
        // Button 3 is the right mouse button in X11. An exit code of 0 shows that xdotool ran and
        // succeeded.
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"),
                                   {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()),
                                    QStringLiteral("click"), QStringLiteral("3")}),
                 0);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMenu *>(QApplication::activePopupWidget()), 5000);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // Gives the menu time to be painted before the screen is grabbed.
        QTest::qWait(400);
        QStringList titles;
        for (QAction *action : menu->actions())
            titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        // The editor's "Menu Bar" submenu comes first, then "Refresh Now".
        QCOMPARE(titles.mid(0, 2), (QStringList{QStringLiteral("Menu Bar"), QStringLiteral("Refresh Now")}));
        QVERIFY(titles.contains(QStringLiteral("Sign Out")));
        QVERIFY(titles.contains(QStringLiteral("Sign In with Claude…")));
        QCOMPARE(titles.last(), QStringLiteral("Quit Tallybird"));

        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        // Covers the menu and its icon with a margin of 8 pixels; the cut to the screen's bounds
        // below matters because a tray usually sits at an edge.
        const QRect shown = menu->geometry().united(tray->trayIcon()->geometry()).adjusted(-8, -8, 8, 8);
        const QString path = TestEnvironment::outputFolder() + QStringLiteral("/status-menu.png");
        QVERIFY(screen.copy(shown.intersected(screen.rect())).save(path));
        qInfo().noquote() << "Menu picture:" << path;
        menu->close();
    }

    // Ends the application while the provider, browser and monitors it was given still exist.
    void cleanupTestCase() { root.reset(); }
};

// Written out in place of QTEST_MAIN so that closing a window cannot quit the application, and
// with it the event loop, between tests.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    TestSignInTray test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SignInTray.moc"
