// test-libs: App
// test-env: x11 dbus
// test-timeout: 360
// test-lock: panel codex-redirect-ports
// The application's panel menu on real panels, worked with the pointer as a
// person works it: xfce4-panel's system tray (which clicks through
// EventGroup) runs "Refresh Now"; xfce4-sntray-plugin shows the menu's
// entries in the model's order after the menu changed its shape, and the
// entry clicked is the one that runs, also the sign-in entries after a
// sign-in made from the menu; lxqt-panel shows the new menu at the first
// opening after a change, one tick in "Refresh Every" after another
// interval was chosen there, and submenus on the screen when the panel
// stands at its right end; both xfce4-panel's tray and lxqt-panel show
// "Settings…" with its shortcut.
#include "PanelHost.h"
#include "PanelMenu.h"
#include "QtDBusWarnings.h"
#include "RootHarness.h"
#include "TestBrowser.h"

#include "AppUI/Settings/SettingsNavigation.h"
#include "AppUI/Settings/SettingsWindow.h"
#include "AppUI/Settings/SettingsWindowController.h"
#include "MenuBarUI/MenuBarFonts.h"
#include "flows/SignInCoordinator.h"
#include "MenuBarUI/StatusItemController.h"
#include "Platform/Gui/StatusNotifierItem.h"
#include "Platform/Gui/TrayStatusItem.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

namespace {

const QRect belowPanel(0, 34, 1280, 766);

// Where the menu stands when a sign-in made from it ends.
enum class MenuAtTheEnd { closed, stillOpen };

// The labels of the menu's top level as exported, without mnemonic marks
// and separators.
QStringList exportedTitles(App::CompositionRoot *root)
{
    auto *item = qobject_cast<Platform::TrayStatusItem *>(root->statusItems()->firstButton());
    if (!item || !item->notifierItem())
        return {};
    Platform::DBusMenuLayoutItem layout;
    item->notifierItem()->menuExporter()->GetLayout(0, 1, {}, layout);
    QStringList titles;
    for (const auto &child : std::as_const(layout.children)) {
        if (child.properties.value(QStringLiteral("type")).toString() == QLatin1String("separator"))
            continue;
        titles.append(child.properties.value(QStringLiteral("label")).toString().replace(QStringLiteral("__"),
                                                                                         QStringLiteral("_")));
    }
    return titles;
}

QStringList modelTitles(const Platform::MenuModel &model)
{
    QStringList titles;
    for (const auto &item : model.items) {
        if (!item.isSeparator)
            titles.append(item.title);
    }
    return titles;
}

// Opens the menu with `button` on the icon; its lines, the picture and the
// menu's box.
QList<PanelMenu::Line> openMenu(const QRect &icon, const QString &button, QImage &shot, QRect &menu)
{
    PanelHost::parkPointer();
    QTest::qWait(300);
    const QImage before = PanelMenu::screen();
    PanelMenu::pointer(icon.center(), button);
    menu = PanelMenu::waitForChange(before, belowPanel, shot);
    if (menu.isEmpty())
        return {};
    return PanelMenu::readLines(shot, menu.adjusted(-2, -2, 2, 2));
}

// How many pixels of the menu line of `title` stand out from the menu's
// ground in the menu's right-hand 60 pixels, where shortcuts show; -1
// when no line reads so.
int inkOfShortcut(const QImage &shot, const QRect &menu, const QList<PanelMenu::Line> &lines, const QString &title)
{
    const auto line = PanelMenu::find(lines, title);
    if (!line)
        return -1;
    const QColor ground = shot.pixelColor(menu.right() - 3, line->box.center().y());
    int ink = 0;
    for (int y = line->box.top(); y <= line->box.bottom(); ++y) {
        for (int x = menu.right() - 60; x < menu.right() - 2; ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green())
                    + std::abs(c.blue() - ground.blue())
                > 90)
                ++ink;
        }
    }
    return ink;
}

// Whether "Settings…" shows its shortcut (Ctrl+,) as "Quit Tallybird"
// shows its own, where "About Tallybird" shows none; the figures otherwise.
QString settingsShortcutProblem(const QImage &shot, const QRect &menu, const QList<PanelMenu::Line> &lines)
{
    const int settings = inkOfShortcut(shot, menu, lines, QStringLiteral("Settings…"));
    const int quit = inkOfShortcut(shot, menu, lines, QStringLiteral("Quit Tallybird"));
    const int about = inkOfShortcut(shot, menu, lines, QStringLiteral("About Tallybird"));
    if (quit > 20 && about >= 0 && about * 4 < quit && settings * 2 >= quit)
        return {};
    return QStringLiteral("ink right of Settings… %1, Quit %2, About %3").arg(settings).arg(quit).arg(about);
}

} // namespace

class TestPanelMenus : public QObject {
    Q_OBJECT

    std::unique_ptr<RootHarness> m_rig;
    std::unique_ptr<PanelHost::Panel> m_panel;
    std::unique_ptr<TestBrowser> m_browser;
    // The addresses the application asked the browser to open.
    QList<QUrl> m_asked;
    QImage m_empty;
    QRect m_icon;

    // The panel, then the application on it with a Claude and a Codex
    // account whose first pass has been drawn; the icon's place. A sign-in
    // asks for the browser; m_browser signs in there to the Codex account
    // shown when the test says so.
    bool start(PanelHost::Host host, bool atRightEnd = false)
    {
        m_panel = std::make_unique<PanelHost::Panel>(host, atRightEnd);
        PanelHost::parkPointer();
        if (!m_panel->start()) {
            qWarning("the panel did not start");
            return false;
        }
        m_empty = PanelMenu::settledStrip(*m_panel);
        const QImage &empty = m_empty;
        m_rig = std::make_unique<RootHarness>();
        UsageEngine::Account codex = RootHarness::codex();
        codex.externalID = QStringLiteral("acct-123"); // the fake provider's
        m_rig->seed({RootHarness::claude(), codex});
        m_browser = std::make_unique<TestBrowser>();
        auto config = m_rig->configuration();
        config.statusBar = nullptr; // the panel
        // The browser is asked to open; the test signs in there later.
        config.openUrl = [this](const QUrl &url) {
            m_asked.append(url);
            return true;
        };
        m_rig->root = std::make_unique<App::CompositionRoot>(config);
        m_rig->root->start();
        if (!QTest::qWaitFor([&] { return m_rig->usageRequests() >= 1 && !m_rig->root->engine()->isPassInFlight(); },
                             15000)) {
            qWarning("no first pass in 15 s");
            return false;
        }
        m_icon = PanelMenu::waitForIcon(*m_panel, empty);
        if (m_icon.isEmpty()) {
            const QString shot = PanelHost::outputFolder() + QStringLiteral("/panel-without-icon.png");
            PanelMenu::screen().save(shot);
            qWarning("no icon on the panel; the screen: %s", qPrintable(shot));
        }
        return !m_icon.isEmpty();
    }

private Q_SLOTS:
    void initTestCase() { MenuBarUI::MenuBarFonts::setFamilyOverride(QStringLiteral("DejaVu Sans")); }

    void init() { QtDBusWarnings::failOnAny(); }

    void cleanup()
    {
        m_rig.reset();
        m_browser.reset();
        m_panel.reset();
        m_asked.clear();
    }

    // xfce4-panel's own tray opens the menu on a right click and sends the
    // click on an entry through EventGroup.
    void systrayRefreshNowReachesTheProvider()
    {
        QVERIFY(start(PanelHost::Host::xfceIcons));
        QImage shot;
        QRect menu;
        const QList<PanelMenu::Line> lines = openMenu(m_icon, QStringLiteral("3"), shot, menu);
        PanelMenu::save(shot, QStringLiteral("menu-systray.png"));
        const auto refresh = PanelMenu::find(lines, QStringLiteral("Refresh Now"));
        QVERIFY2(refresh, qPrintable(PanelMenu::compareLines(lines, exportedTitles(m_rig->root.get()))));
        // GTK reads the shortcut's key by GDK's name ("comma", not ",").
        const QString shortcut = settingsShortcutProblem(shot, menu, lines);
        QVERIFY2(shortcut.isEmpty(), qPrintable(shortcut));
        const int before = m_rig->usageRequests();
        QVERIFY(PanelMenu::choose(refresh->box));
        QTRY_VERIFY_WITH_TIMEOUT(m_rig->usageRequests() > before, 10000);
    }

    // sntray keeps what it read by number: after the menu grew an entry at
    // the top it still reads in order, and "About Tallybird" opens About.
    void sntrayShowsTheModelInOrderAfterAChange()
    {
        QVERIFY(start(PanelHost::Host::xfceLabels));
        App::CompositionRoot *root = m_rig->root.get();
        // Read once as it was, then changed: the Codex account needs a new
        // sign-in, so an entry comes first and all others move down.
        QImage shot;
        QRect menu;
        QList<PanelMenu::Line> lines = openMenu(m_icon, QStringLiteral("1"), shot, menu);
        PanelMenu::save(shot, QStringLiteral("menu-sntray-before.png"));
        QVERIFY2(!lines.isEmpty(), "no menu opened");
        QVERIFY(PanelMenu::key(QStringLiteral("Escape")));
        QTest::qWait(500);
        root->store()->setState(UsageEngine::AccountState::needsReauth(QStringLiteral("expired")),
                                RootHarness::codex().id);
        QTRY_VERIFY(exportedTitles(root).join(QLatin1Char('|')).contains(QLatin1String("|Sign In Again to Codex")));

        const QStringList expected = exportedTitles(root);
        // The model's entries, in its order, are what is exported.
        QStringList model = modelTitles(*root->menu());
        QStringList rest = expected;
        for (const QString &title : std::as_const(model)) {
            while (!rest.isEmpty() && rest.first() != title)
                rest.removeFirst();
            QVERIFY2(!rest.isEmpty(), qPrintable(title));
            rest.removeFirst();
        }
        lines = openMenu(m_icon, QStringLiteral("1"), shot, menu);
        PanelMenu::save(shot, QStringLiteral("menu-sntray-after.png"));
        const QString problems = PanelMenu::compareLines(lines, expected);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));

        const auto about = PanelMenu::find(lines, QStringLiteral("About Tallybird"));
        QVERIFY(about);
        QVERIFY(PanelMenu::choose(about->box));
        QTRY_VERIFY_WITH_TIMEOUT(root->settingsWindow()->window() && root->settingsWindow()->window()->isVisible(),
                                 10000);
        QCOMPARE(root->settingsWindow()->navigation()->pane(), AppUI::SettingsPane::about);
        QVERIFY(!root->signIn()->isSigningIn());
    }

    // sntray clicks by the numbers it read: after "Sign In Again to
    // Codex…" ran from the menu (its sign-in replaced the sign-in entries
    // while the user looked in the browser and at the menu), "Sign In with
    // ChatGPT…" starts a ChatGPT sign-in, also when the sign-in ended while
    // the menu was open, clicked there.
    void sntraySignInEntriesWorkAfterASignIn_data()
    {
        QTest::addColumn<MenuAtTheEnd>("end");
        QTest::newRow("menu closed when the sign-in ends") << MenuAtTheEnd::closed;
        QTest::newRow("menu open when the sign-in ends, clicked there") << MenuAtTheEnd::stillOpen;
    }

    void sntraySignInEntriesWorkAfterASignIn()
    {
        QFETCH(MenuAtTheEnd, end);
        QVERIFY(start(PanelHost::Host::xfceLabels));
        App::CompositionRoot *root = m_rig->root.get();
        root->store()->setState(UsageEngine::AccountState::needsReauth(QStringLiteral("expired")),
                                RootHarness::codex().id);
        QTRY_VERIFY(exportedTitles(root).join(QLatin1Char('|')).contains(QLatin1String("Sign In Again to Codex")));

        QImage shot;
        QRect menu;
        QList<PanelMenu::Line> lines = openMenu(m_icon, QStringLiteral("1"), shot, menu);
        PanelMenu::save(shot, QStringLiteral("menu-sntray-sign-in-again.png"));
        const auto again = PanelMenu::find(lines, QStringLiteral("Sign In Again to Codex (ada@example.com)…"));
        QVERIFY2(again, qPrintable(PanelMenu::compareLines(lines, exportedTitles(root))));
        QSignalSpy ended(root->signIn(), &App::SignInCoordinator::ended);
        QVERIFY(PanelMenu::choose(again->box));
        QTRY_COMPARE_WITH_TIMEOUT(m_asked.size(), 1, 10000);

        // A look at the menu while the browser waits.
        lines = openMenu(m_icon, QStringLiteral("1"), shot, menu);
        PanelMenu::save(shot, QStringLiteral("menu-sntray-signing-in.png"));
        QVERIFY2(PanelMenu::find(lines, QStringLiteral("Cancel Sign-In")),
                 qPrintable(PanelMenu::compareLines(lines, exportedTitles(root))));
        if (end == MenuAtTheEnd::closed) {
            QVERIFY(PanelMenu::key(QStringLiteral("Escape")));
            QTRY_VERIFY(!PanelMenu::changed(shot, PanelMenu::screen(), menu).isEmpty());
        }

        m_browser->open(m_asked.first());
        QVERIFY(ended.size() == 1 || ended.wait(30000));
        QCOMPARE(root->store()->states().value(RootHarness::codex().id).kind, UsageEngine::AccountState::Kind::ok);
        QTRY_VERIFY(!exportedTitles(root).join(QLatin1Char('|')).contains(QLatin1String("Sign In Again")));
        if (end == MenuAtTheEnd::closed) {
            // The icon redrawn without its sign-in mark.
            m_icon = PanelMenu::waitForIcon(*m_panel, m_empty);
            QVERIFY(!m_icon.isEmpty());
            lines = openMenu(m_icon, QStringLiteral("1"), shot, menu);
            PanelMenu::save(shot, QStringLiteral("menu-sntray-after-sign-in.png"));
        } else {
            // The open menu takes the change (the pointer off the icon, so
            // no tooltip covers it).
            PanelHost::parkPointer();
            QTest::qWait(1500);
            shot = PanelMenu::screen();
            PanelMenu::save(shot, QStringLiteral("menu-sntray-open-at-the-end.png"));
            lines = PanelMenu::readLines(shot, menu.adjusted(-2, -2, 2, 2));
        }
        const auto chatGPT = PanelMenu::find(lines, QStringLiteral("Sign In with ChatGPT…"));
        QVERIFY2(chatGPT, qPrintable(PanelMenu::compareLines(lines, exportedTitles(root))));
        QVERIFY(PanelMenu::choose(chatGPT->box));
        QTRY_COMPARE_WITH_TIMEOUT(m_asked.size(), 2, 10000);
        QCOMPARE(m_asked.last().path(), FakeProvider::path(FakeProvider::Endpoint::openAIAuthorize));
        root->signIn()->cancel();
        QTRY_COMPARE(ended.size(), 2);
    }

    // lxqt-panel: the first opening after the menu changed its shape shows
    // the new menu, also when an opening before had found the menu's text
    // out of date (time passed, so "Updated 1m ago" read otherwise).
    void lxqtShowsTheNewMenuAtTheFirstOpening()
    {
        QVERIFY(start(PanelHost::Host::lxqt));
        App::CompositionRoot *root = m_rig->root.get();
        QImage shot;
        QRect menu;
        m_rig->clock->advance(180);
        QList<PanelMenu::Line> lines = openMenu(m_icon, QStringLiteral("3"), shot, menu);
        PanelMenu::save(shot, QStringLiteral("menu-lxqt-before.png"));
        QVERIFY2(PanelMenu::find(lines, QStringLiteral("Updated 3m ago · next in 2m")),
                 qPrintable(PanelMenu::compareLines(lines, exportedTitles(root))));
        QVERIFY(PanelMenu::key(QStringLiteral("Escape")));
        QTRY_VERIFY(!PanelMenu::changed(shot, PanelMenu::screen(), menu).isEmpty());

        root->store()->setState(UsageEngine::AccountState::needsReauth(QStringLiteral("expired")),
                                RootHarness::codex().id);
        QTRY_VERIFY(exportedTitles(root).join(QLatin1Char('|')).contains(QLatin1String("Sign In Again to Codex")));
        m_icon = PanelMenu::waitForIcon(*m_panel, m_empty);
        QVERIFY(!m_icon.isEmpty());
        lines = openMenu(m_icon, QStringLiteral("3"), shot, menu);
        PanelMenu::save(shot, QStringLiteral("menu-lxqt-after.png"));
        const QString problems = PanelMenu::compareLines(lines, exportedTitles(root));
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        // Qt reads the shortcut's key by Qt's name (",", not "comma").
        const QString shortcut = settingsShortcutProblem(shot, menu, lines);
        QVERIFY2(shortcut.isEmpty(), qPrintable(shortcut));
        PanelMenu::key(QStringLiteral("Escape"));
    }

    // lxqt-panel at the screen's right end: after the menu changed its
    // shape, the first opening of each submenu opens it to the menu's left,
    // wholly on the screen, with its entries.
    void lxqtSubmenusOpenOnScreenAtTheRightEdge()
    {
        QVERIFY(start(PanelHost::Host::lxqt, true));
        App::CompositionRoot *root = m_rig->root.get();
        root->store()->setState(UsageEngine::AccountState::needsReauth(QStringLiteral("expired")),
                                RootHarness::codex().id);
        QTRY_VERIFY(exportedTitles(root).join(QLatin1Char('|')).contains(QLatin1String("Sign In Again to Codex")));
        m_icon = PanelMenu::waitForIcon(*m_panel, m_empty);
        QVERIFY(!m_icon.isEmpty());
        const QList<std::pair<QString, QString>> submenus{
            {QStringLiteral("Refresh Every"), QStringLiteral("5 minutes")},
            {QStringLiteral("Sign Out"), QStringLiteral("Codex · ada@example.com")},
        };
        for (const auto &[title, entry] : submenus) {
            QImage shot;
            QRect menu;
            const QList<PanelMenu::Line> lines = openMenu(m_icon, QStringLiteral("3"), shot, menu);
            const auto parent = PanelMenu::find(lines, title);
            QVERIFY2(parent, qPrintable(PanelMenu::compareLines(lines, exportedTitles(root))));
            for (int step = 3; step >= 0; --step) {
                PanelMenu::pointer(parent->box.center() - QPoint(step * 8, 0));
                QTest::qWait(60);
            }
            const QRect left(0, belowPanel.top(), menu.left() - 1, belowPanel.height());
            QImage withSubmenu;
            QRect submenu = PanelMenu::waitForChange(shot, left, withSubmenu);
            // Drawn whole.
            QTest::qWait(300);
            withSubmenu = PanelMenu::screen();
            if (!submenu.isEmpty())
                submenu = PanelMenu::changed(shot, withSubmenu, left);
            PanelMenu::save(withSubmenu, QStringLiteral("menu-lxqt-right-edge-%1.png").arg(title.left(5)));
            QVERIFY2(!submenu.isEmpty(), qPrintable(title + QStringLiteral(": nothing opened left of the menu")));
            const QList<PanelMenu::Line> inside = PanelMenu::readLines(withSubmenu, submenu.adjusted(-2, -2, 2, 2));
            QVERIFY2(PanelMenu::find(inside, entry), qPrintable(title + QStringLiteral(": ")
                                                                + PanelMenu::compareLines(inside, {entry})));
            // Closed: the submenu, then the menu.
            QVERIFY(PanelMenu::key(QStringLiteral("Escape")));
            QVERIFY(PanelMenu::key(QStringLiteral("Escape")));
            QTest::qWait(500);
        }
    }

    // lxqt-panel: Refresh Every ▸ 1 minute moves the tick; the submenu
    // opened again shows it on "1 minute" alone.
    void lxqtShowsOneTickAfterAnIntervalChange()
    {
        QVERIFY(start(PanelHost::Host::lxqt));
        App::CompositionRoot *root = m_rig->root.get();
        QCOMPARE(root->settings().refreshInterval(), 300.0);

        // The submenu of "Refresh Every" opened by pointing at it.
        const auto openIntervals = [&](QImage &shot, QRect &submenu) -> QList<PanelMenu::Line> {
            QRect menu;
            const QList<PanelMenu::Line> lines = openMenu(m_icon, QStringLiteral("3"), shot, menu);
            const auto every = PanelMenu::find(lines, QStringLiteral("Refresh Every"));
            if (!every) {
                qWarning("no \"Refresh Every\" in %s", qPrintable(PanelMenu::compareLines(lines, {})));
                return {};
            }
            const QImage withMenu = shot;
            // Pointed at as a hand does it: a few moves onto the entry.
            for (int step = 3; step >= 0; --step) {
                PanelMenu::pointer(every->box.center() - QPoint(step * 8, 0));
                QTest::qWait(60);
            }
            const QRect right(menu.right() - 4, belowPanel.top(), 1280 - menu.right() + 4, belowPanel.height());
            submenu = PanelMenu::waitForChange(withMenu, right, shot);
            if (submenu.isEmpty()) {
                qWarning("no submenu opened");
                return {};
            }
            return PanelMenu::readLines(shot, submenu.adjusted(-2, -2, 2, 2));
        };

        QImage shot;
        QRect submenu;
        QList<PanelMenu::Line> lines = openIntervals(shot, submenu);
        PanelMenu::save(shot, QStringLiteral("menu-lxqt-intervals-before.png"));
        const auto minute = PanelMenu::find(lines, QStringLiteral("1 minute"));
        QVERIFY2(minute, qPrintable(PanelMenu::compareLines(lines, {})));
        QVERIFY(PanelMenu::choose(minute->box));
        QTRY_COMPARE_WITH_TIMEOUT(root->settings().refreshInterval(), 60.0, 10000);
        QTest::qWait(500);

        lines = openIntervals(shot, submenu);
        PanelMenu::save(shot, QStringLiteral("menu-lxqt-intervals-after.png"));
        const QStringList choices{QStringLiteral("1 minute"), QStringLiteral("2 minutes"), QStringLiteral("5 minutes"),
                                  QStringLiteral("10 minutes"), QStringLiteral("15 minutes"), QStringLiteral("30 minutes")};
        const QString problems = PanelMenu::compareLines(lines, choices);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        // The mark left of each choice: the ticked one has clearly more ink
        // than the others, which all look alike.
        // Where the titles start (tesseract may take a mark for a letter).
        QList<int> starts;
        for (const PanelMenu::Line &line : std::as_const(lines))
            starts.append(line.box.left());
        std::sort(starts.begin(), starts.end());
        const int textLeft = starts.at(starts.size() / 2);
        QList<int> ink;
        for (const PanelMenu::Line &line : std::as_const(lines)) {
            const QRect mark(submenu.left() + 2, line.box.top() - 3, textLeft - submenu.left() - 6,
                             line.box.height() + 6);
            const QColor ground = shot.pixelColor(submenu.left() + 3, line.box.center().y());
            int count = 0;
            for (int y = mark.top(); y <= mark.bottom(); ++y) {
                for (int x = mark.left(); x <= mark.right(); ++x) {
                    const QColor c = shot.pixelColor(x, y);
                    if (std::abs(c.lightness() - ground.lightness()) > 60)
                        ++count;
                }
            }
            ink.append(count);
        }
        const int ticked = int(std::max_element(ink.begin(), ink.end()) - ink.begin());
        QList<int> others = ink;
        others.removeAt(ticked);
        const auto [least, most] = std::minmax_element(others.begin(), others.end());
        const QString inks = [&] {
            QStringList parts;
            for (int each : std::as_const(ink))
                parts.append(QString::number(each));
            return parts.join(QLatin1Char(' '));
        }();
        QVERIFY2(ticked == 0, qPrintable(inks));
        QVERIFY2(ink.at(ticked) >= *most + 15, qPrintable(inks));
        QVERIFY2(*most - *least <= 6, qPrintable(inks));
        PanelMenu::key(QStringLiteral("Escape"));
        PanelMenu::key(QStringLiteral("Escape"));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    TestPanelMenus test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_PanelMenus.moc"
