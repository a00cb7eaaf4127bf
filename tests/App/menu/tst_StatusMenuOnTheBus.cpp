// test-env: dbus
// test-timeout: 120
// The status menu exported over com.canonical.dbusmenu and read by a host
// that keeps what it read by number and patches it from the menu's signals,
// as panel hosts do. While the menu changes its shape (an account needing a
// new sign-in, a sign-in, a sign-out, a custom interval), every number the
// host holds — before it has heard of a change and after — either runs the
// entry the host shows under it or nothing; the host's copy ends equal to
// the model, submenus included.
#include "HostMenu.h"
#include "QtDBusWarnings.h"
#include "menu/MenuBarEditor.h"
#include "menu/StatusMenu.h"

#include "Platform/Gui/DBusMenuExporter.h"
#include "UsageEngine/UsageStore.h"

#include <QApplication>
#include <QDBusConnection>
#include <QScopeGuard>
#include <QTest>

using App::MenuBarEditor;
using App::StatusMenu;
using MenuBarUI::MenuBarLayout;
using Platform::MenuItem;
using Platform::MenuModel;
using UsageCore::AccountID;
using UsageCore::ProviderID;
using UsageEngine::Account;
using UsageEngine::AccountState;
using UsageEngine::AppSettings;

namespace {

constexpr double now = 1741000000;
const QString menuService = QStringLiteral("org.tallybird.TestStatusMenu");
const QString menuPath = QStringLiteral("/MenuBar");

const AccountID work(QStringLiteral("aaaaaaaa-0000-4000-8000-000000000001"));
const AccountID home(QStringLiteral("aaaaaaaa-0000-4000-8000-000000000002"));
const AccountID lab(QStringLiteral("aaaaaaaa-0000-4000-8000-000000000003"));

Account account(const AccountID &id, ProviderID provider, const QString &label)
{
    return Account(id, provider, label, std::nullopt, false, Auth::CredentialOrigin::app, std::nullopt, now);
}

// The model's entries in HostMenu::outline()'s form.
QStringList outline(const MenuModel &model, int depth = 0)
{
    QStringList lines;
    for (const MenuItem &item : model.items) {
        QString line = QString(depth * 2, QLatin1Char(' ')) + (item.isSeparator ? QStringLiteral("-") : item.title);
        if (!item.isSeparator) {
            if (item.submenu)
                line += QStringLiteral(" ▸");
            if (item.checkable || item.check != MenuItem::Check::off)
                line += QStringLiteral(" [checkmark %1]").arg(item.check == MenuItem::Check::on ? 1 : 0);
            if (!item.enabled || item.isHeader)
                line += QStringLiteral(" (disabled)");
        }
        lines.append(line);
        if (item.submenu)
            lines.append(outline(*item.submenu, depth + 1));
    }
    return lines;
}

} // namespace

class TestStatusMenuOnTheBus : public QObject {
    Q_OBJECT
    UsageEngine::UsageStore m_store;
    AppSettings m_settings;
    bool m_signingIn = false;
    MenuBarLayout m_layout;
    MenuBarEditor *m_editor = nullptr;
    std::shared_ptr<MenuModel> m_model;
    Platform::DBusMenuExporter *m_exporter = nullptr;
    // The titles of the entries whose actions ran, as the model had them.
    QStringList m_ran;
    // The sign-ins the menu's actions started: provider, and the account
    // renewed if any.
    QStringList m_signIns;
    // Whether a click runs the entry's own action after recording it.
    bool m_runActions = false;

    // Every action records its entry's title, and runs only when asked:
    // then the sign-in entries record what they would start, and nothing
    // changes what the menu shows.
    void tag(MenuModel &model)
    {
        for (MenuItem &item : model.items) {
            if (item.action) {
                const QString title = item.title;
                item.action = [this, title, run = item.action] {
                    m_ran.append(title);
                    if (m_runActions)
                        run();
                };
            }
            if (item.submenu)
                tag(*item.submenu);
        }
    }

    StatusMenu statusMenu()
    {
        StatusMenu::Sources sources;
        sources.store = &m_store;
        sources.delayUntilNextTick = [] { return 120.0; };
        sources.settings = [this] { return m_settings; };
        sources.isSigningIn = [this] { return m_signingIn; };
        sources.isWaitingForKeyring = [] { return false; };
        sources.launchers = [] { return ClaudeCodeIntegration::LauncherSettings(); };
        const QPointer<MenuBarEditor> editor(m_editor);
        sources.editorMenu = [editor] { return editor ? editor->makeMenu() : nullptr; };
        sources.now = [] { return now; };
        StatusMenu::Actions actions;
        actions.signIn = [this](ProviderID provider, std::optional<AccountID> account) {
            m_signIns.append(provider.rawValue() + (account ? QStringLiteral(" ") + account->rawValue : QString()));
        };
        return StatusMenu(sources, actions);
    }

    void addToLayout(const Account &account)
    {
        m_layout = m_layout.adding(MenuBarLayout::defaultRefs(account.provider, account.id));
    }

    // What a click on each number the host holds ran: nothing, or the
    // entry the host shows there.
    QStringList wrongClicks(HostMenu &host, bool group)
    {
        QStringList wrong;
        for (int id : host.ids()) {
            m_ran.clear();
            if (group) {
                const QList<int> errors = host.clickGroup(id, {});
                if (errors == QList<int>{-1})
                    wrong.append(QStringLiteral("EventGroup failed for %1: %2").arg(id).arg(host.error()));
            } else if (!host.click(id)) {
                wrong.append(QStringLiteral("Event failed for %1: %2").arg(id).arg(host.error()));
            }
            // A click's action runs once the reply has gone out.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            if (m_ran.isEmpty() || m_ran == QStringList{host.title(id)})
                continue;
            wrong.append(QStringLiteral("%1 \"%2\" ran \"%3\"").arg(group ? "EventGroup" : "Event").arg(host.title(id),
                                                                                                    m_ran.join(QLatin1Char('|'))));
        }
        return wrong;
    }

    // The change has been made: the host clicks what it holds before it
    // hears of it, then applies the signals, opens every submenu and clicks
    // again; its copy then equals the model.
    void checkChange(HostMenu &host, const char *what)
    {
        m_exporter->refresh(true);
        QStringList wrong = wrongClicks(host, false);
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("%1, stale: %2").arg(what, wrong.join(QStringLiteral("; ")))));
        QVERIFY2(host.sync(), qPrintable(host.error()));
        for (int id : host.ids()) {
            if (!host.entries().value(id).children.isEmpty()
                || host.entries().value(id).properties.value(QStringLiteral("children-display")) == QStringLiteral("submenu"))
                QVERIFY2(host.open(id), qPrintable(host.error()));
        }
        QCOMPARE(host.outline(), outline(*m_model));
        wrong = wrongClicks(host, false) + wrongClicks(host, true);
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(what, wrong.join(QStringLiteral("; ")))));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QtDBusWarnings::failOnAny();
        QDBusConnection menuBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("menu"));
        QVERIFY(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("host")).isConnected());
        m_editor = new MenuBarEditor(
            &m_store, [this] { return m_layout; }, [](const MenuBarLayout &) {}, nullptr, this);
        m_model = std::make_shared<MenuModel>();
        const StatusMenu menu = statusMenu();
        m_model->onAboutToShow = [this, menu](MenuModel &model) {
            menu.build(model);
            tag(model);
        };
        m_exporter = new Platform::DBusMenuExporter(this);
        m_exporter->setModel(m_model);
        QVERIFY(m_exporter->exportOn(menuBus, menuPath));
        QVERIFY(menuBus.registerService(menuService));
    }

    void init() { QtDBusWarnings::failOnAny(); }

    void cachedNumbersRunWhatTheHostShows()
    {
        const Account claudeWork = account(work, ProviderID::claude, QStringLiteral("work@example.com"));
        const Account codexHome = account(home, ProviderID::codex, QStringLiteral("home@example.com"));
        const Account claudeLab = account(lab, ProviderID::claude, QStringLiteral("lab@example.com"));
        m_store.setAccounts({claudeWork, codexHome});
        m_store.setState(AccountState::ok(), work);
        m_store.setState(AccountState::ok(), home);
        m_store.setLastRefresh(now - 180);
        addToLayout(claudeWork);
        addToLayout(codexHome);
        m_exporter->refresh(true);

        HostMenu host(QDBusConnection(QStringLiteral("host")), menuService, menuPath);
        QVERIFY(host.load());
        QCOMPARE(host.outline(), outline(*m_model));
        QVERIFY(host.outline().contains(QStringLiteral("  5 minutes [checkmark 1]")));
        QVERIFY(host.outline().contains(QStringLiteral("  Codex · home@example.com (disabled)")));

        m_store.setState(AccountState::needsReauth(QStringLiteral("expired")), work);
        checkChange(host, "needs sign-in");
        QCOMPARE(host.title(host.entries().value(0).children.first()),
                 QStringLiteral("Sign In Again to Claude (work@example.com)…"));

        m_signingIn = true;
        checkChange(host, "sign-in running");
        m_signingIn = false;
        m_store.setAccounts({claudeWork, codexHome, claudeLab});
        m_store.setState(AccountState::ok(), work);
        m_store.setState(AccountState::ok(), lab);
        addToLayout(claudeLab);
        checkChange(host, "signed in");

        m_store.setAccounts({claudeWork, claudeLab});
        m_layout = m_layout.removing(home);
        checkChange(host, "signed out");

        m_settings.setRefreshInterval(45);
        checkChange(host, "custom interval");
        m_settings.setRefreshInterval(60);
        m_store.setLastRefresh(now - 30);
        checkChange(host, "one minute");
        QVERIFY(host.outline().contains(QStringLiteral("  1 minute [checkmark 1]")));
        QVERIFY(host.outline().contains(QStringLiteral("  5 minutes [checkmark 0]")));
        QVERIFY(!host.outline().contains(QStringLiteral("  45 seconds [checkmark 0]")));
        QVERIFY(host.layoutUpdates() >= 4);
        QVERIFY(host.propertyUpdates() >= 1);
    }

    // A host that read the menu before a sign-in and nothing since (as
    // xfce4-sntray-plugin does) clicks the sign-in entries by the numbers
    // it holds: while a sign-in runs they are away, and after it they start
    // a sign-in again, whichever entry started the first one.
    void aHostThatDoesNotReadAgainStartsASignIn_data()
    {
        QTest::addColumn<QString>("first");
        QTest::newRow("after Sign In Again") << QStringLiteral("Sign In Again to Codex (home@example.com)…");
        QTest::newRow("after Sign In with ChatGPT") << QStringLiteral("Sign In with ChatGPT…");
        QTest::newRow("after Sign In with Claude") << QStringLiteral("Sign In with Claude…");
    }
    void aHostThatDoesNotReadAgainStartsASignIn()
    {
        QFETCH(QString, first);
        const Account claudeWork = account(work, ProviderID::claude, QStringLiteral("work@example.com"));
        const Account codexHome = account(home, ProviderID::codex, QStringLiteral("home@example.com"));
        m_store.setAccounts({claudeWork, codexHome});
        m_store.setState(AccountState::ok(), work);
        m_store.setState(AccountState::needsReauth(QStringLiteral("expired")), home);
        m_signingIn = false;
        m_exporter->refresh(true);

        HostMenu host(QDBusConnection(QStringLiteral("host")), menuService, menuPath);
        QVERIFY(host.load());
        QHash<QString, int> held;
        for (int id : host.ids())
            held.insert(host.title(id), id);
        QVERIFY(held.contains(first));
        m_runActions = true;
        const auto stop = qScopeGuard([this] { m_runActions = false; });

        // The first sign-in: started from the menu, running, then done (the
        // Codex account signed in again).
        m_signIns.clear();
        QVERIFY(host.click(held.value(first)));
        QTRY_COMPARE(m_signIns.size(), 1);
        m_signingIn = true;
        QVERIFY(m_exporter->refresh(true));
        QVERIFY(!m_model->find(QStringLiteral("Sign In with ChatGPT…")));
        m_signingIn = false;
        m_store.setState(AccountState::ok(), home);
        QVERIFY(m_exporter->refresh(true));

        m_signIns.clear();
        QVERIFY(host.click(held.value(QStringLiteral("Sign In with ChatGPT…"))));
        QTRY_COMPARE(m_signIns, QStringList{QStringLiteral("codex")});
        m_signIns.clear();
        QVERIFY(host.clickGroup(held.value(QStringLiteral("Sign In with Claude…")), {}).isEmpty());
        QTRY_COMPARE(m_signIns, QStringList{QStringLiteral("claude")});
        // The renewed account's entry is gone: its number starts nothing.
        m_signIns.clear();
        QVERIFY(host.click(held.value(QStringLiteral("Sign In Again to Codex (home@example.com)…"))));
        QTest::qWait(50);
        QCOMPARE(m_signIns, QStringList());
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestStatusMenuOnTheBus test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_StatusMenuOnTheBus.moc"
