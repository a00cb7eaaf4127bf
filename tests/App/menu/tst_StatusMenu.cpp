// The status menu read from its model: items and order for no accounts, one
// account and several accounts, the submenus, the interval titles and what
// the items do.
#include "menu/StatusMenu.h"

#include "UsageEngine/UsageStore.h"

#include <QAction>
#include <QMenu>
#include <QTest>

using App::StatusMenu;
using ClaudeCodeIntegration::Launcher;
using ClaudeCodeIntegration::LauncherSettings;
using Platform::MenuItem;
using Platform::MenuModel;
using UsageCore::AccountID;
using UsageCore::ClockStyle;
using UsageCore::ProviderID;
using UsageEngine::Account;
using UsageEngine::AccountState;
using UsageEngine::AppSettings;

namespace {

// Drives StatusMenu through a Fixture whose fields stand in for the application: the menu's
// sources read those fields and its actions write to a Recorded log. A test sets the fields,
// builds a model, compares it as text lines or picks an entry and runs its action, then looks at
// the log. Time is the fixed value below, so ages and countdowns come out the same on every run.
// Models are built afresh after the fields change, and item pointers belong to the model they were
// taken from. The last test also passes the model on to a real QMenu.
constexpr double now = 1741000000;

const AccountID ada(QStringLiteral("aaaaaaaa-0000-4000-8000-000000000001"));
const AccountID rnd(QStringLiteral("aaaaaaaa-0000-4000-8000-000000000002"));
const AccountID third(QStringLiteral("aaaaaaaa-0000-4000-8000-000000000003"));

// Only the id, provider, label and nickname vary between tests; the rest is fixed so that it
// cannot be the reason for a difference. Without a nickname the menu shows the label.
Account account(const AccountID &id, ProviderID provider, const QString &label,
                std::optional<QString> nickname = std::nullopt)
{
    return Account(id, provider, label, std::move(nickname), false, Auth::CredentialOrigin::app, std::nullopt, now);
}

// One line per entry: the title, " (off)" when disabled, " >" for a
// submenu, the key in brackets and " ✓" when checked; "-" for a separator.
QStringList lines(const MenuModel &menu)
{
    QStringList result;
    for (const MenuItem &item : menu.items) {
        // A separator is written as "-" alone, and the continue keeps its title, key and state out
        // of the result.
        if (item.isSeparator) {
            result.append(QStringLiteral("-"));
            continue;
        }
        QString line = item.title;
        if (!item.enabled)
            line += QStringLiteral(" (off)");
        if (item.submenu)
            line += QStringLiteral(" >");
        // PortableText spells keys the same on every platform, such as "Ctrl+R", whereas the
        // native form differs on macOS and would break the expected lines.
        if (!item.key.isEmpty())
            line += QStringLiteral(" [%1]").arg(item.key.toString(QKeySequence::PortableText));
        // Only a checked entry is marked. One that is unchecked and one that cannot be checked
        // read the same here.
        if (item.check == MenuItem::Check::on)
            line += QStringLiteral(" ✓");
        result.append(line);
    }
    return result;
}

// Looks at the top level only and takes the first exact title, without the marks that lines()
// adds: "Refresh Now", not "Refresh Now [Ctrl+R]". The pointer leads into the model's item list,
// so it must not be used after that model is rebuilt or assigned anew.
MenuItem *findItem(MenuModel &menu, const QString &title)
{
    for (MenuItem &item : menu.items) {
        if (item.title == title)
            return &item;
    }
    return nullptr;
}

// Actions with an argument get a list of their own, while those without one leave their name in
// calls. Each list keeps the order of the calls, but the order between two lists is not recorded.
struct Recorded {
    QList<std::pair<ProviderID, std::optional<AccountID>>> signIns;
    QList<AccountID> signOuts;
    QList<AccountID> launchers;
    QList<AppSettings> applied;
    QStringList calls;
};

// A menu over a store, with every action recording.
struct Fixture {
    UsageEngine::UsageStore store;
    AppSettings settings;
    bool signingIn = false;
    bool waitingForKeyring = false;
    // Seconds until the next refresh; at 0 the refresh line leaves out its "next in" part.
    double nextIn = 0;
    LauncherSettings launchers;
    // Left empty, the menu has no update entry at all. This differs from an updater that cannot
    // check, which gives a disabled entry.
    std::optional<StatusMenu::Updater> updater;
    Recorded recorded;

    StatusMenu menu()
    {
        StatusMenu::Sources sources;
        sources.store = &store;
        // This and the other lambdas capture the fixture itself, so they see its fields as they
        // are when the menu asks. The fixture must therefore outlive the menu and the models built
        // from it, and must stay where it is.
        sources.delayUntilNextTick = [this] { return nextIn; };
        sources.settings = [this] { return settings; };
        sources.isSigningIn = [this] { return signingIn; };
        sources.isWaitingForKeyring = [this] { return waitingForKeyring; };
        sources.launchers = [this] { return launchers; };
        // An empty model is enough, as these tests only look for the "Menu Bar" row and not for
        // what is in it.
        sources.editorMenu = [] { return std::make_shared<MenuModel>(); };
        // Copied when menu() is called, unlike the sources that are read through a lambda. A test
        // has to set the updater before it builds.
        sources.updater = updater;
        sources.now = [] { return now; };
        StatusMenu::Actions actions;
        // Makes an action that records its name. The inner lambda keeps only the pointer, which is
        // fine for the string literals passed here, since they last as long as the program.
        const auto note = [this](const char *name) { return [this, name] { recorded.calls.append(QString::fromLatin1(name)); }; };
        actions.showSetup = note("setup");
        actions.refreshNow = note("refresh");
        actions.applySettings = [this](const AppSettings &next) {
            // Writes the settings back as well as logging them, so the next build and the tests
            // see the new values as the application would.
            settings = next;
            recorded.applied.append(next);
        };
        actions.signIn = [this](ProviderID provider, std::optional<AccountID> renewing) {
            recorded.signIns.append({provider, renewing});
        };
        actions.cancelSignIn = note("cancel");
        actions.signOut = [this](const AccountID &id) { recorded.signOuts.append(id); };
        actions.setActiveLauncher = [this](const AccountID &id) { recorded.launchers.append(id); };
        actions.showHistory = note("history");
        actions.showAbout = note("about");
        actions.showSettings = note("settings");
        actions.quit = note("quit");
        return StatusMenu(sources, actions);
    }

    // The StatusMenu is a temporary and is gone once build() has returned. Tests run the model's
    // actions after that, so those actions must not refer back to the menu object.
    MenuModel built()
    {
        MenuModel model;
        menu().build(model);
        return model;
    }

    void severalAccounts()
    {
        // The order set here decides the order in the menu: items[1] is later taken to be the
        // second account's renewal. The nickname " R&D " has spaces that the menu must trim and an
        // ampersand that a QMenu would otherwise take for a shortcut mark.
        store.setAccounts({account(ada, ProviderID::claude, QStringLiteral("ada@example.com")),
                           account(rnd, ProviderID::codex, QStringLiteral("rnd@example.com"), QStringLiteral(" R&D ")),
                           account(third, ProviderID::claude, QStringLiteral("third@example.com"))});
        store.setState(AccountState::needsReauth(QStringLiteral("expired")), ada);
        store.setState(AccountState::needsReauth(QStringLiteral("expired")), rnd);
        // A failed account is not one that needs a new sign-in, so only the first two get a "Sign
        // In Again" row.
        store.setState(AccountState::failed(QStringLiteral("HTTP 500"), std::nullopt), third);
    }
};

} // namespace

class TestStatusMenu : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void itemsAndOrder_data()
    {
        // The text is a key that itemsAndOrder() turns into fixture settings, so a new row needs
        // its branch there too. A key without one would run with the settings it happens to match.
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QStringList>("expected");
        const QString about = QStringLiteral("About Tallybird");
        const QString settings = QStringLiteral("Settings… [Ctrl+,]");
        const QString quit = QStringLiteral("Quit Tallybird [Ctrl+Q]");
        QTest::newRow("no accounts")
            << "none"
            << QStringList{"No accounts yet. Sign in to see your usage. (off)", "Set Up Tallybird…",
                           "Sign In with Claude…", "Sign In with ChatGPT…", "-", about, settings, quit};
        QTest::newRow("no accounts, signing in")
            << "none signing in"
            << QStringList{"No accounts yet. Sign in to see your usage. (off)", "Set Up Tallybird…",
                           "Waiting for sign-in in your browser… (off)", "Cancel Sign-In", "-", about, settings, quit};
        QTest::newRow("no accounts, the sign-in waiting for the keyring")
            << "none waiting for the keyring"
            << QStringList{"No accounts yet. Sign in to see your usage. (off)", "Set Up Tallybird…",
                           "Waiting for the keyring to save the sign-in… (off)", "Cancel Sign-In", "-", about,
                           settings, quit};
        QTest::newRow("one account")
            << "one"
            << QStringList{"Menu Bar >", "Refresh Now [Ctrl+R]", "Refresh Every >", "Reset Times >", "-",
                           "Sign In with Claude…", "Sign In with ChatGPT…", "Sign Out >", "-", "History…", about,
                           settings, quit};
        QTest::newRow("one account, refreshed, before the first timer pass")
            << "one refreshed"
            << QStringList{"Menu Bar >", "Refresh Now [Ctrl+R]", "Refresh Every >", "Reset Times >",
                           "Updated <1m ago (off)", "-", "Sign In with Claude…", "Sign In with ChatGPT…",
                           "Sign Out >", "-", "History…", about, settings, quit};
        // Every optional part at once: renewals first, a running sign-in in place of the two
        // sign-in entries, two launchers and a found update. 180 seconds since the refresh read as
        // "3m" and 120 to go as "2m".
        QTest::newRow("several accounts")
            << "several"
            << QStringList{"Sign In Again to Claude (ada@example.com)…", "Sign In Again to Codex (R&D)…",
                           "Menu Bar >", "Refresh Now [Ctrl+R]", "Refresh Every >", "Reset Times >",
                           "Updated 3m ago · next in 2m (off)", "-", "Waiting for sign-in in your browser… (off)",
                           "Cancel Sign-In", "Sign Out >", "-", "claude-auto Account >", "History…", about,
                           "Install Update 1.2…", settings, quit};
        // With a single launcher there is nothing to choose, so the "claude-auto Account" submenu
        // is missing from the expected lines.
        QTest::newRow("one launcher, an updater that cannot check")
            << "one launcher"
            << QStringList{"Menu Bar >", "Refresh Now [Ctrl+R]", "Refresh Every >", "Reset Times >", "-",
                           "Sign In with Claude…", "Sign In with ChatGPT…", "Sign Out >", "-", "History…", about,
                           "Check for Updates… (off)", settings, quit};
    }
    void itemsAndOrder()
    {
        QFETCH(QString, situation);
        QFETCH(QStringList, expected);
        Fixture f;
        if (situation == u"none signing in")
            f.signingIn = true;
        // Both flags are set, and the keyring text then takes the place of the browser text rather
        // than joining it.
        if (situation == u"none waiting for the keyring")
            f.signingIn = f.waitingForKeyring = true;
        // Matches "one", "one refreshed" and "one launcher". The "none" keys begin with "n" and
        // are not caught, so they keep an empty store.
        if (situation.startsWith(u"one"))
            f.store.setAccounts({account(ada, ProviderID::claude, QStringLiteral("ada@example.com"))});
        if (situation == u"one refreshed")
            f.store.setLastRefresh(now); // an age under a second still reads "<1m"
        if (situation == u"one launcher") {
            f.launchers.launchers = {Launcher{ada, QStringLiteral("claude-work"), QStringLiteral("/h/.claude")}};
            // The three functions give the version found, whether a check is possible, and the
            // action. No version and no check yield "Check for Updates…" switched off; "1.2" in
            // the next branch yields "Install Update 1.2…".
            f.updater = StatusMenu::Updater{[] { return std::nullopt; }, [] { return false; }, [] {}};
        }
        if (situation == u"several") {
            f.severalAccounts();
            f.signingIn = true;
            f.store.setLastRefresh(now - 180);
            f.nextIn = 120;
            f.launchers.launchers = {Launcher{ada, QStringLiteral("claude-work"), QStringLiteral("/h/.claude")},
                                     Launcher{third, QStringLiteral("claude-3"), QStringLiteral("/h/.claude-3")}};
            f.updater = StatusMenu::Updater{[] { return QStringLiteral("1.2"); }, [] { return true; }, [] {}};
        }
        QCOMPARE(lines(f.built()), expected);
    }

    void signOutAndLauncherSubmenus()
    {
        Fixture f;
        f.severalAccounts();
        f.launchers.launchers = {Launcher{ada, QStringLiteral("claude-work"), QStringLiteral("/h/.claude")},
                                 Launcher{AccountID(QStringLiteral("gone")), QStringLiteral("claude-old"),
                                          QStringLiteral("/h/.claude-old")}};
        // The active launcher belongs to an account that is not in the store. It must still be
        // listed and ticked, with its command standing in for the missing name.
        f.launchers.activeAccount = AccountID(QStringLiteral("gone"));
        MenuModel model = f.built();
        MenuItem *signOut = findItem(model, QStringLiteral("Sign Out"));
        QVERIFY(signOut && signOut->submenu);
        QCOMPARE(lines(*signOut->submenu),
                 (QStringList{"Claude · ada@example.com", "Codex · R&D", "Claude · third@example.com"}));
        // Chosen: signs out at once, that account only.
        signOut->submenu->items[1].action();
        QCOMPARE(f.recorded.signOuts, QList<AccountID>{rnd});

        MenuItem *launchers = findItem(model, QStringLiteral("claude-auto Account"));
        QVERIFY(launchers && launchers->submenu);
        // A launcher whose account is gone shows its command twice.
        QCOMPARE(lines(*launchers->submenu),
                 (QStringList{"ada@example.com (claude-work)", "claude-old (claude-old) ✓"}));
        launchers->submenu->items[0].action();
        QCOMPARE(f.recorded.launchers, QList<AccountID>{ada});
    }

    void signInItemsCarryTheirProviderAndAccount()
    {
        Fixture f;
        f.severalAccounts();
        MenuModel model = f.built();
        // Entry 1 is the renewal for the Codex account, after the one for Claude. It must pass on
        // that account's id, while the plain sign-in entries below pass none.
        model.items[1].action();
        findItem(model, QStringLiteral("Sign In with Claude…"))->action();
        findItem(model, QStringLiteral("Sign In with ChatGPT…"))->action();
        QCOMPARE(f.recorded.signIns.size(), 3);
        QCOMPARE(f.recorded.signIns[0].first, ProviderID(ProviderID::codex));
        QCOMPARE(f.recorded.signIns[0].second, std::optional<AccountID>(rnd));
        QCOMPARE(f.recorded.signIns[1].first, ProviderID(ProviderID::claude));
        QVERIFY(!f.recorded.signIns[1].second);
        QCOMPARE(f.recorded.signIns[2].first, ProviderID(ProviderID::codex));

        f.signingIn = true;
        // A new model is needed, since the first was built with no sign-in running and has no
        // "Cancel Sign-In" entry.
        model = f.built();
        findItem(model, QStringLiteral("Cancel Sign-In"))->action();
        findItem(model, QStringLiteral("Refresh Now"))->action();
        findItem(model, QStringLiteral("History…"))->action();
        findItem(model, QStringLiteral("About Tallybird"))->action();
        findItem(model, QStringLiteral("Settings…"))->action();
        findItem(model, QStringLiteral("Quit Tallybird"))->action();
        QCOMPARE(f.recorded.calls, (QStringList{"cancel", "refresh", "history", "about", "settings", "quit"}));
    }

    void intervalTitles_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("title");
        // Whole multiples of 60 read as minutes, with no step up to hours: 3600 is "60 minutes".
        // Everything else reads as seconds with the fraction cut off, so 30.7 gives 30 and 120.5
        // gives "120 seconds" rather than 2 minutes.
        QTest::newRow("60") << 60.0 << "1 minute";
        QTest::newRow("120") << 120.0 << "2 minutes";
        QTest::newRow("300") << 300.0 << "5 minutes";
        QTest::newRow("3600") << 3600.0 << "60 minutes";
        QTest::newRow("90") << 90.0 << "90 seconds";
        QTest::newRow("45") << 45.0 << "45 seconds";
        QTest::newRow("30.7") << 30.7 << "30 seconds";
        QTest::newRow("120.5") << 120.5 << "120 seconds";
    }
    void intervalTitles()
    {
        QFETCH(double, seconds);
        QFETCH(QString, title);
        QCOMPARE(StatusMenu::describeInterval(seconds), title);
    }

    void refreshEvery_data()
    {
        QTest::addColumn<double>("current");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("offered")
            << 300.0
            << QStringList{"1 minute", "2 minutes", "5 minutes ✓", "10 minutes", "15 minutes", "30 minutes"};
        // A current value outside the six offered ones is added in ascending order, so 45 goes
        // before 60 and 90 between 60 and 120. The running setting thus always has a ticked entry.
        QTest::newRow("45 s comes first")
            << 45.0
            << QStringList{"45 seconds ✓", "1 minute", "2 minutes", "5 minutes", "10 minutes", "15 minutes",
                           "30 minutes"};
        QTest::newRow("90 s in its place")
            << 90.0
            << QStringList{"1 minute", "90 seconds ✓", "2 minutes", "5 minutes", "10 minutes", "15 minutes",
                           "30 minutes"};
    }
    void refreshEvery()
    {
        QFETCH(double, current);
        QFETCH(QStringList, expected);
        Fixture f;
        f.store.setAccounts({account(ada, ProviderID::claude, QStringLiteral("a"))});
        f.settings.setRefreshInterval(current);
        MenuModel model = f.built();
        MenuItem *every = findItem(model, QStringLiteral("Refresh Every"));
        QVERIFY(every && every->submenu);
        QCOMPARE(lines(*every->submenu), expected);
        every->submenu->items[1].action();
        QCOMPARE(f.recorded.applied.size(), 1);
        // Ties the submenu's order to intervalChoices(): index 1 is 120 s for 300, 60 s for 45 and
        // 90 s for 90. In the last case the current value is chosen again and is still applied
        // once.
        QCOMPARE(f.settings.refreshInterval(), StatusMenu::intervalChoices(current)[1]);
    }

    void anIntervalIsNeverUnder30Seconds()
    {
        Fixture f;
        const StatusMenu menu = f.menu();
        menu.setRefreshInterval(10);
        QCOMPARE(f.settings.refreshInterval(), 30.0);
        // NaN compares false with everything, so a test for "less than 30" alone would let it
        // through. It must be ignored: the count stays at the one change made by the call with 10.
        menu.setRefreshInterval(std::nan(""));
        QCOMPARE(f.recorded.applied.size(), 1);
    }

    void resetTimes()
    {
        Fixture f;
        f.store.setAccounts({account(ada, ProviderID::claude, QStringLiteral("a"))});
        f.settings.clockStyle = ClockStyle::twentyFourHour;
        MenuModel model = f.built();
        MenuItem *times = findItem(model, QStringLiteral("Reset Times"));
        QVERIFY(times && times->submenu);
        QStringList expected;
        // Built from the library's own list and names, so the test checks order and tick without
        // fixing the wording. Entry 1 of that list has to be the twelve-hour style, as the action
        // below shows.
        for (const auto style : UsageCore::allClockStyles())
            expected.append(UsageCore::displayName(style) + (style == ClockStyle::twentyFourHour ? QStringLiteral(" ✓") : QString()));
        QCOMPARE(lines(*times->submenu), expected);
        times->submenu->items[1].action();
        QCOMPARE(f.settings.clockStyle, ClockStyle::twelveHour);
        QCOMPARE(f.settings.refreshInterval(), AppSettings().refreshInterval());
    }

    void refreshLine_data()
    {
        QTest::addColumn<double>("age");
        QTest::addColumn<double>("nextIn");
        QTest::addColumn<QString>("line");
        QTest::newRow("just now") << 0.0 << 0.0 << "Updated <1m ago";
        // The last refresh lies 500 seconds in the future here. The negative age is shown as "<1m"
        // and not as a negative number.
        QTest::newRow("clock set back") << -500.0 << 0.0 << "Updated <1m ago";
        QTest::newRow("3m, next in 2m") << 180.0 << 120.0 << "Updated 3m ago · next in 2m";
        // 7500 seconds are 2 hours (7200) and 5 minutes (300). The 30 seconds to go are under a
        // minute and read as "<1m".
        QTest::newRow("2h 5m") << 7500.0 << 30.0 << "Updated 2h 5m ago · next in <1m";
    }
    void refreshLine()
    {
        QFETCH(double, age);
        QFETCH(double, nextIn);
        QFETCH(QString, line);
        QCOMPARE(StatusMenu::refreshLine(now - age, now, nextIn), line);
    }

    void outsideTextsReachTheMenuAsPlainText()
    {
        Fixture f;
        f.severalAccounts();
        const auto model = f.menu().makeModel();
        QMenu menu;
        Platform::fillMenu(menu, *model);
        // A QMenu takes a single "&" as the mark of a shortcut letter and hides it. The doubled
        // one is shown as a plain "&", so the nickname reads "R&D" on screen.
        QCOMPARE(menu.actions()[1]->text(), QStringLiteral("Sign In Again to Codex (R&&D)…"));
        // The model rebuilds itself before it shows.
        f.store.setAccounts({});
        model->rebuild();
        QCOMPARE(model->items[0].title, QStringLiteral("No accounts yet. Sign in to see your usage."));
    }
};

QTEST_MAIN(TestStatusMenu)
#include "tst_StatusMenu.moc"
