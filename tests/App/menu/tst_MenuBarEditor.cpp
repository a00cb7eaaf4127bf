// The menu-bar editor's menus read from the built model: entries, order,
// check states (mixed included) and enabled states for no accounts, one
// account and several accounts; an item's submenu; the "Add Menu Bar Item"
// submenu; the metrics offered and the item summaries.
#include "MenuBarEditorTestSupport.h"

#include <QAction>
#include <QMenu>

using namespace EditorTest;

// Each case fills a Fixture with accounts, snapshots and a layout, has the editor build a menu and
// compares it, mostly as the text lines made by lines(). Comparing whole lists pins order,
// indentation, check marks and enabled state together, so one added or moved entry shows up as a
// failure. Slots ending in _data feed rows to the slot of the same name.
class TestMenuBarEditor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void editorMenu_data();
    void editorMenu();
    void addItemMenu();
    void itemMenu();
    void itemMenuWithCustomLabel();
    void valueLabelSection_data();
    void valueLabelSection();
    void valueLabelTexts();
    void metricsOffered();
    void summary_data();
    void summary();
    void duplicateItemIdsListedOnce();
    void outsideTextsInRenderedMenu();
    void menuIsMadeAfresh();
};

namespace {

// Adds the tail that every expected editor menu here shares: a separator and the seven appearance
// lines. The rows below then spell out only the part that depends on accounts and layout.
QStringList withAppearance(QStringList lines)
{
    lines.append(QStringLiteral("-"));
    lines.append(defaultAppearanceLines());
    return lines;
}

} // namespace

// Each row gives the accounts, snapshots and layout to start from and the full menu expected. The
// rows differ in which sections appear: metrics per account, the list of items, and the combine
// entry.
void TestMenuBarEditor::editorMenu_data()
{
    QTest::addColumn<QList<UsageEngine::Account>>("accounts");
    QTest::addColumn<QList<UsageCore::UsageSnapshot>>("snapshots");
    QTest::addColumn<MenuBarLayout>("layout");
    QTest::addColumn<QStringList>("expected");

    // These refs pair an account with a metric, so the same metric on another account would be a
    // different ref and would not be checked.
    const MetricRef claudeSession{claudeId, MetricID::claudeSession()};
    const MetricRef claudeWeekly{claudeId, MetricID::claudeWeekly()};
    const MetricRef codexSession{codexId, MetricID::codexSession()};

    // The add entry stays visible without accounts but is disabled, and with an empty layout there
    // is no item heading either.
    QTest::newRow("no accounts, empty layout")
        << QList<UsageEngine::Account>() << QList<UsageCore::UsageSnapshot>() << MenuBarLayout()
        << withAppearance({QStringLiteral("Add Menu Bar Item > (off)")});

    // Items can outlive their accounts. They are still listed so that they can be edited or
    // removed, and the summary still says "Claude" because the provider name does not depend on
    // the account being present.
    QTest::newRow("no accounts, items left")
        << QList<UsageEngine::Account>() << QList<UsageCore::UsageSnapshot>()
        << MenuBarLayout({item(firstItemId, {claudeSession})}, {})
        << withAppearance({QStringLiteral("-"), QStringLiteral("# Menu Bar Items"), QStringLiteral("1. Claude 5h >"),
                           QStringLiteral("Add Menu Bar Item > (off)")});

    // Before the first snapshot the editor offers the provider's standard metrics, here session
    // and weekly, so an item can be set up without waiting for a fetch.
    QTest::newRow("one account without snapshot")
        << QList<UsageEngine::Account>{account(claudeId, ProviderID::claude, QStringLiteral("ada@example.com"))}
        << QList<UsageCore::UsageSnapshot>() << MenuBarLayout()
        << withAppearance({QStringLiteral("# Claude · ada@example.com"), QStringLiteral("  [ ] Claude 5-hour"),
                           QStringLiteral("  [ ] Claude weekly · All models"), QStringLiteral("Add Menu Bar Item >")});

    // The snapshot's metrics in display order, then a metric only the
    // layout shows; two items, so "Combine" is offered.
    QTest::newRow("one account with snapshot")
        << QList<UsageEngine::Account>{account(claudeId, ProviderID::claude, QStringLiteral("ada@example.com"))}
        << QList<UsageCore::UsageSnapshot>{snapshot(
               claudeId, ProviderID::claude,
               {reading(MetricID::claudeExtra()), reading(MetricID::claudeOpusWeekly(), QStringLiteral("Opus")),
                reading(MetricID::claudeWeekly()), reading(MetricID::claudeSession())})}
        << MenuBarLayout({item(firstItemId, {claudeSession, {claudeId, MetricID::claudeLimit(u"Foo")}}),
                          item(secondItemId, {claudeWeekly})},
                         {})
        << withAppearance({QStringLiteral("# Claude · ada@example.com"), QStringLiteral("  [x] Claude 5-hour"),
                           QStringLiteral("  [x] Claude weekly · All models"), QStringLiteral("  [ ] Claude weekly · Opus"),
                           QStringLiteral("  [ ] Claude extra usage"), QStringLiteral("  [x] Claude · Foo"),
                           QStringLiteral("-"), QStringLiteral("# Menu Bar Items"),
                           QStringLiteral("1. Claude 5h + Claude Foo >"), QStringLiteral("2. Claude Wk >"),
                           QStringLiteral("Add Menu Bar Item >"), QStringLiteral("Combine All into One Item")});

    // The nickname takes the place of the label and loses its surrounding whitespace: " Work &
    // Play\t" becomes "Work & Play". Accounts without one show their label. All three refs sit in
    // one item, so three metrics are checked, and with a single item the combine entry is left
    // out.
    QTest::newRow("several accounts")
        << QList<UsageEngine::Account>{account(claudeId, ProviderID::claude, QStringLiteral("ada@example.com"),
                                               QStringLiteral(" Work & Play\t")),
                                       account(codexId, ProviderID::codex, QStringLiteral("bob@example.com")),
                                       account(consoleId, ProviderID::console, QStringLiteral("Org"))}
        << QList<UsageCore::UsageSnapshot>()
        << MenuBarLayout({item(firstItemId, {claudeSession, claudeWeekly, codexSession})}, {})
        << withAppearance({QStringLiteral("# Claude · Work & Play"), QStringLiteral("  [x] Claude 5-hour"),
                           QStringLiteral("  [x] Claude weekly · All models"), QStringLiteral("# Codex · bob@example.com"),
                           QStringLiteral("  [x] Codex 5-hour"), QStringLiteral("  [ ] Codex weekly"),
                           QStringLiteral("# Claude API · Org"), QStringLiteral("  [ ] API credits"), QStringLiteral("-"),
                           QStringLiteral("# Menu Bar Items"), QStringLiteral("1. Claude 5h + Claude Wk + Codex 5h >"),
                           QStringLiteral("Add Menu Bar Item >")});
}

// Runs one row: state goes into the fixture, a menu is built, and its lines are compared with the
// expected list.
void TestMenuBarEditor::editorMenu()
{
    QFETCH(QList<UsageEngine::Account>, accounts);
    QFETCH(QList<UsageCore::UsageSnapshot>, snapshots);
    QFETCH(MenuBarLayout, layout);
    QFETCH(QStringList, expected);

    Fixture fixture;
    fixture.store.setAccounts(accounts);
    for (const auto &snap : snapshots)
        fixture.store.record(snap);
    // The editor gets the layout through a getter, so assigning it after the editor was created is
    // enough.
    fixture.layout = layout;
    const auto menu = fixture.menu();
    QCOMPARE(lines(*menu), expected);
    // Building reads only; nothing is handed back.
    QVERIFY(fixture.changes.isEmpty());

    // The add entry only opens its submenu and carries no action itself. That submenu is empty
    // exactly when there are no accounts, matching the disabled state seen in the rows.
    const MenuItem *add = entry(*menu, QStringLiteral("Add Menu Bar Item"));
    QVERIFY(add && add->submenu);
    QVERIFY(!add->action);
    QCOMPARE(add->submenu->items.isEmpty(), accounts.isEmpty());
}

// In this submenu no item is being edited yet, so no metric can be fully checked. A metric already
// shown by some item is marked mixed instead: Claude weekly from the first item and Codex credits
// from the second, while the two 5-hour metrics are in neither and stay unchecked.
void TestMenuBarEditor::addItemMenu()
{
    Fixture fixture;
    fixture.store.setAccounts({account(claudeId, ProviderID::claude, QStringLiteral("ada")),
                               account(codexId, ProviderID::codex, QStringLiteral("bob"))});
    // With a snapshot on record its metrics replace the standard ones, which is why Codex weekly
    // is missing from the list below and credits appear. Claude has no snapshot and keeps its
    // standard pair.
    fixture.store.record(snapshot(codexId, ProviderID::codex,
                                  {reading(MetricID::codexSession()), reading(MetricID::codexCredits())}));
    fixture.layout = MenuBarLayout({item(firstItemId, {{claudeId, MetricID::claudeWeekly()}}),
                                    item(secondItemId, {{codexId, MetricID::codexCredits()}})},
                                   {});
    const auto menu = fixture.menu();
    const MenuItem *add = entry(*menu, QStringLiteral("Add Menu Bar Item"));
    QVERIFY(add && add->submenu);
    QVERIFY(add->enabled);
    QCOMPARE(lines(*add->submenu), (QStringList{
                                       QStringLiteral("# Claude · ada"),
                                       QStringLiteral("  [ ] Claude 5-hour"),
                                       QStringLiteral("  [-] Claude weekly · All models"),
                                       QStringLiteral("# Codex · bob"),
                                       QStringLiteral("  [ ] Codex 5-hour"),
                                       QStringLiteral("  [-] Codex credits"),
                                   }));
}

// Covers the full submenu of an item with two refs. Under Metrics, "[x]" means this item shows the
// metric, "[-]" that only another item does, and "[ ]" that none does; Claude weekly is mixed
// because the second item holds it.
void TestMenuBarEditor::itemMenu()
{
    Fixture fixture;
    fixture.store.setAccounts({account(claudeId, ProviderID::claude, QStringLiteral("ada")),
                               account(codexId, ProviderID::codex, QStringLiteral("bob"))});
    MenuBarItem first = item(firstItemId, {{claudeId, MetricID::claudeSession()}, {codexId, MetricID::codexSession()}},
                             MenuBarStyle::bar);
    first.showsReset = true;
    // An empty slot label is a choice of its own and reads as "hidden". A ref without an entry in
    // slotLabels reads as "automatic", as the Claude row shows.
    first.slotLabels.insert({codexId, MetricID::codexSession()}, QString());
    fixture.layout = MenuBarLayout({first, item(secondItemId, {{claudeId, MetricID::claudeWeekly()}})}, {});

    const auto menu = fixture.menu();
    // The row title is the item's position counted from 1 followed by its summary, so it changes
    // when refs change or items move.
    const MenuItem *row = entry(*menu, QStringLiteral("1. Claude 5h + Codex 5h"));
    QVERIFY(row && row->submenu);
    // The row itself has only a submenu; everything that can be done to the item is inside it.
    QVERIFY(!row->action);
    // The split entry appears since the item has two refs to divide. The item with a single ref in
    // the next test does not get it.
    QCOMPARE(lines(*row->submenu), (QStringList{
                                       QStringLiteral("# Style"),
                                       QStringLiteral("  [ ] Percentage"),
                                       QStringLiteral("  [x] Bar and Percentage"),
                                       QStringLiteral("  [ ] Battery"),
                                       QStringLiteral("  [ ] Logo and Bars"),
                                       QStringLiteral("  [ ] Compact Numbers"),
                                       QStringLiteral("  [ ] Concentric Rings"),
                                       QStringLiteral("  [ ] Dots"),
                                       QStringLiteral("# Label"),
                                       QStringLiteral("  [x] Automatic"),
                                       QStringLiteral("  [ ] None"),
                                       QStringLiteral("  [ ] Custom Text…"),
                                       QStringLiteral("-"),
                                       QStringLiteral("[x] Show Time Until Reset"),
                                       QStringLiteral("-"),
                                       QStringLiteral("# Metrics"),
                                       QStringLiteral("  [x] Claude 5-hour"),
                                       QStringLiteral("  [-] Claude weekly · All models"),
                                       QStringLiteral("  [x] Codex 5-hour"),
                                       QStringLiteral("  [ ] Codex weekly"),
                                       QStringLiteral("# Value Labels"),
                                       QStringLiteral("  Claude 5-hour: automatic…"),
                                       QStringLiteral("  Codex 5-hour: hidden…"),
                                       QStringLiteral("-"),
                                       QStringLiteral("Split into Separate Items"),
                                       QStringLiteral("Remove from Menu Bar"),
                                   }));
    // Every entry that is not a header or separator does something.
    for (const MenuItem &entry : row->submenu->items) {
        // The title is passed as the message so that a failure names the entry concerned, which
        // the loop alone would not show.
        if (!entry.isHeader && !entry.isSeparator)
            QVERIFY2(entry.action && entry.enabled, qPrintable(entry.title));
    }
}

// An item with one ref and a custom label has a shorter submenu: no Value Labels section, since
// the label is not automatic, and no split entry, since there is nothing to divide.
void TestMenuBarEditor::itemMenuWithCustomLabel()
{
    Fixture fixture;
    fixture.store.setAccounts({account(claudeId, ProviderID::claude, QStringLiteral("ada"))});
    MenuBarItem only = item(firstItemId, {{claudeId, MetricID::claudeWeekly()}});
    // The custom text becomes part of its menu entry, which then reads "Custom: Hi & you…" instead
    // of "Custom Text…". The ampersand stays single in the model; it is doubled only when a QMenu
    // is filled.
    only.label = MenuBarUI::LabelMode::custom(QStringLiteral("Hi & you"));
    fixture.layout = MenuBarLayout({only}, {});

    const auto menu = fixture.menu();
    // The row title comes from the metrics and not from the custom label, so the item is found as
    // "Claude Wk".
    const MenuItem *row = entry(*menu, QStringLiteral("1. Claude Wk"));
    QVERIFY(row && row->submenu);
    QCOMPARE(lines(*row->submenu), (QStringList{
                                       QStringLiteral("# Style"),
                                       QStringLiteral("  [x] Percentage"),
                                       QStringLiteral("  [ ] Bar and Percentage"),
                                       QStringLiteral("  [ ] Battery"),
                                       QStringLiteral("  [ ] Logo and Bars"),
                                       QStringLiteral("  [ ] Compact Numbers"),
                                       QStringLiteral("  [ ] Concentric Rings"),
                                       QStringLiteral("  [ ] Dots"),
                                       QStringLiteral("# Label"),
                                       QStringLiteral("  [ ] Automatic"),
                                       QStringLiteral("  [ ] None"),
                                       QStringLiteral("  [x] Custom: Hi & you…"),
                                       QStringLiteral("-"),
                                       QStringLiteral("[ ] Show Time Until Reset"),
                                       QStringLiteral("-"),
                                       QStringLiteral("# Metrics"),
                                       QStringLiteral("  [ ] Claude 5-hour"),
                                       QStringLiteral("  [x] Claude weekly · All models"),
                                       QStringLiteral("-"),
                                       QStringLiteral("Remove from Menu Bar"),
                                   }));
    // One item: nothing to combine.
    QVERIFY(!entry(*menu, QStringLiteral("Combine All into One Item")));
}

// The section is shown only when three things hold together: the label is automatic, the style is
// neither compact nor concentric, and the item has at least one ref. Each row expecting false
// breaks just one of them.
void TestMenuBarEditor::valueLabelSection_data()
{
    QTest::addColumn<MenuBarUI::LabelMode>("label");
    QTest::addColumn<MenuBarStyle>("style");
    QTest::addColumn<bool>("hasRefs");
    QTest::addColumn<bool>("shown");

    using MenuBarUI::LabelMode;
    QTest::newRow("automatic percent") << LabelMode::automatic() << MenuBarStyle::percent << true << true;
    QTest::newRow("automatic bar") << LabelMode::automatic() << MenuBarStyle::bar << true << true;
    QTest::newRow("automatic battery") << LabelMode::automatic() << MenuBarStyle::battery << true << true;
    QTest::newRow("automatic iconBar") << LabelMode::automatic() << MenuBarStyle::iconBar << true << true;
    QTest::newRow("automatic dots") << LabelMode::automatic() << MenuBarStyle::dots << true << true;
    // Compact and concentric are the two styles without value labels. A style added later needs a
    // row here with its own answer.
    QTest::newRow("automatic compact") << LabelMode::automatic() << MenuBarStyle::compact << true << false;
    QTest::newRow("automatic concentric") << LabelMode::automatic() << MenuBarStyle::concentric << true << false;
    QTest::newRow("none") << LabelMode::none() << MenuBarStyle::percent << true << false;
    QTest::newRow("custom") << LabelMode::custom(QStringLiteral("X")) << MenuBarStyle::percent << true << false;
    // A custom label with empty text still counts as custom and does not fall back to automatic.
    QTest::newRow("empty custom") << LabelMode::custom(QString()) << MenuBarStyle::percent << true << false;
    // Without refs there would be no rows to put under the heading, so the heading goes too.
    QTest::newRow("no references") << LabelMode::automatic() << MenuBarStyle::percent << false << false;
}

// Checks the heading and the single row beneath it together, so neither can appear without the
// other.
void TestMenuBarEditor::valueLabelSection()
{
    QFETCH(MenuBarUI::LabelMode, label);
    QFETCH(MenuBarStyle, style);
    QFETCH(bool, hasRefs);
    QFETCH(bool, shown);

    Fixture fixture;
    fixture.store.setAccounts({account(claudeId, ProviderID::claude, QStringLiteral("ada"))});
    // Starts without refs, so the item still exists in the "no references" row and gets a submenu.
    MenuBarItem only = item(firstItemId, {}, style);
    if (hasRefs)
        only.refs = {{claudeId, MetricID::claudeSession()}};
    only.label = label;
    fixture.layout = MenuBarLayout({only}, {});

    const auto menu = fixture.menu();
    // An item without refs has an empty summary, which leaves the title as "1. " with its trailing
    // space.
    const MenuItem *row = entry(*menu, hasRefs ? QStringLiteral("1. Claude 5h") : QStringLiteral("1. "));
    QVERIFY(row && row->submenu);
    QCOMPARE(entry(*row->submenu, QStringLiteral("Value Labels")) != nullptr, shown);
    QCOMPARE(entry(*row->submenu, QStringLiteral("Claude 5-hour: automatic…")) != nullptr, shown);
}

// Shows the three forms a value row can take: a quoted text, "hidden" for an empty text and
// "automatic" when nothing is set.
void TestMenuBarEditor::valueLabelTexts()
{
    Fixture fixture;
    fixture.store.setAccounts({account(claudeId, ProviderID::claude, QStringLiteral("ada"))});
    // This reading names the model metric. The snapshot lists neither the session nor the weekly
    // metric, yet both get their rows below, because value rows follow the item's refs.
    fixture.store.record(snapshot(claudeId, ProviderID::claude,
                                  {reading(MetricID::claudeWeeklyModel(u"Sonnet 4.5"), QStringLiteral("Sonnet 4.5"))}));
    MenuBarItem only = item(firstItemId, {{claudeId, MetricID::claudeSession()},
                                          {claudeId, MetricID::claudeWeekly()},
                                          {claudeId, MetricID::claudeWeeklyModel(u"Sonnet 4.5")}});
    // The third ref gets no slot label on purpose, as its absence is what gives "automatic".
    only.slotLabels.insert({claudeId, MetricID::claudeSession()}, QStringLiteral("S & T"));
    only.slotLabels.insert({claudeId, MetricID::claudeWeekly()}, QString());
    fixture.layout = MenuBarLayout({only}, {});

    const auto menu = fixture.menu();
    const MenuItem *row = entry(*menu, QStringLiteral("1. Claude 5h + Claude Wk + Claude Sonnet 4.5"));
    QVERIFY(row && row->submenu);
    QStringList valueRows;
    // Tracks whether the loop is under the Value Labels heading. Any header sets it afresh and a
    // separator clears it, so rows from Metrics before it and the actions after it are not
    // collected.
    bool inSection = false;
    for (const MenuItem &entry : row->submenu->items) {
        if (entry.isHeader)
            inSection = entry.title == QStringLiteral("Value Labels");
        else if (entry.isSeparator)
            inSection = false;
        else if (inSection) {
            // lines() draws a box if an entry is checkable or has a check state, so both are
            // tested to prove these are plain rows.
            QVERIFY(!entry.checkable);
            QCOMPARE(entry.check, MenuItem::Check::off);
            QCOMPARE(entry.indent, 1);
            valueRows.append(entry.title);
        }
    }
    // Rows come in the order of the item's refs. The curly quotes set the user's text apart from
    // the fixed words, so a label reading "hidden" could not be mistaken for a hidden one.
    QCOMPARE(valueRows, (QStringList{
                            QStringLiteral("Claude 5-hour: \u201CS & T\u201D…"),
                            QStringLiteral("Claude weekly · All models: hidden…"),
                            QStringLiteral("Claude weekly · Sonnet 4.5: automatic…"),
                        }));
}

// Tests the metric list behind the menus directly: the snapshot's metrics, or the standard ones
// without a snapshot, followed by those only the layout mentions.
void TestMenuBarEditor::metricsOffered()
{
    Fixture fixture;
    const auto claude = account(claudeId, ProviderID::claude, QStringLiteral("ada"));
    const auto codex = account(codexId, ProviderID::codex, QStringLiteral("bob"));
    const auto console = account(consoleId, ProviderID::console, QStringLiteral("org"));
    fixture.store.setAccounts({claude, codex, console});
    // Credits are recorded before the session metric, but the session is expected first, so the
    // result follows display order and not the order in the snapshot.
    fixture.store.record(snapshot(codexId, ProviderID::codex,
                                  {reading(MetricID::codexCredits()), reading(MetricID::codexSession())}));
    // Layout-only metrics follow in the layout's order, each once; other
    // accounts' refs are not offered here.
    const MenuBarLayout layout({item(firstItemId, {{codexId, MetricID::codexLimit(u"b")}, {claudeId, MetricID::claudeExtra()}}),
                                item(secondItemId, {{codexId, MetricID::codexLimit(u"a")}, {codexId, MetricID::codexSession()}})},
                               {});

    // With no snapshot and an empty layout only the standard pair is left.
    QCOMPARE(fixture.editor->metrics(claude, MenuBarLayout()),
             (QList<MetricID>{MetricID::claudeSession(), MetricID::claudeWeekly()}));
    // Claude extra usage is offered only because an item shows it. Leaving it out would give the
    // user no entry with which to uncheck it.
    QCOMPARE(fixture.editor->metrics(claude, layout),
             (QList<MetricID>{MetricID::claudeSession(), MetricID::claudeWeekly(), MetricID::claudeExtra()}));
    // Limit "b" comes before "a" as in the layout, so the added metrics are not sorted. The
    // session metric is in both the snapshot and the layout and is still listed once.
    QCOMPARE(fixture.editor->metrics(codex, layout),
             (QList<MetricID>{MetricID::codexSession(), MetricID::codexCredits(), MetricID::codexLimit(u"b"),
                              MetricID::codexLimit(u"a")}));
    // The layout holds no refs for this account, so nothing is added to its one standard metric.
    QCOMPARE(fixture.editor->metrics(console, layout), QList<MetricID>{MetricID::consoleCredits()});
}

// Covers how a ref is named in a summary: a short form for known metrics, else the reading's name,
// else one made from the metric's qualifier, else the raw id.
void TestMenuBarEditor::summary_data()
{
    QTest::addColumn<QList<MetricRef>>("refs");
    QTest::addColumn<QString>("expected");

    // No refs give an empty text and not a placeholder, which is what produces the bare "1. "
    // title seen above.
    QTest::newRow("empty") << QList<MetricRef>() << QString();
    QTest::newRow("one") << QList<MetricRef>{{claudeId, MetricID::claudeSession()}} << QStringLiteral("Claude 5h");
    QTest::newRow("two providers") << QList<MetricRef>{{claudeId, MetricID::claudeSession()}, {codexId, MetricID::codexSession()}}
                                   << QStringLiteral("Claude 5h + Codex 5h");
    // Credit metrics are shortened to a dollar sign after the provider name, and the refs keep
    // their order.
    QTest::newRow("money") << QList<MetricRef>{{consoleId, MetricID::consoleCredits()}, {codexId, MetricID::codexCredits()}}
                           << QStringLiteral("Claude API $ + Codex $");
    // The name "Opus 4" comes from the reading that summary() records for this account.
    QTest::newRow("named by reading") << QList<MetricRef>{{claudeId, MetricID::claudeOpusWeekly()}}
                                      << QStringLiteral("Claude Opus 4");
    // No reading is recorded for this ref, so the name is built from the qualifier: "gpt-5 mini"
    // has its hyphen turned into a space and each word capitalized, giving "Gpt 5 Mini".
    QTest::newRow("named by qualifier") << QList<MetricRef>{{codexId, MetricID::codexLimit(u"gpt-5 mini")}}
                                        << QStringLiteral("Codex Gpt 5 Mini");
    // An id that belongs to no known provider is shown unchanged and without a provider name in
    // front.
    QTest::newRow("no provider") << QList<MetricRef>{{claudeId, MetricID(QStringLiteral("other.thing"))}}
                                 << QStringLiteral("other.thing");
}

// The item is never put into the layout: summary needs just its refs and the readings in the
// store.
void TestMenuBarEditor::summary()
{
    QFETCH(QList<MetricRef>, refs);
    QFETCH(QString, expected);

    Fixture fixture;
    fixture.store.setAccounts({account(claudeId, ProviderID::claude, QStringLiteral("ada"))});
    fixture.store.record(snapshot(claudeId, ProviderID::claude,
                                  {reading(MetricID::claudeOpusWeekly(), QStringLiteral("Opus 4"))}));
    QCOMPARE(fixture.editor->summary(item(firstItemId, refs)), expected);
}

// Two items share an id but show different metrics, and the first one wins. The id is what tells
// items apart, so listing both would leave it unclear which of them an entry's action is meant
// for.
void TestMenuBarEditor::duplicateItemIdsListedOnce()
{
    Fixture fixture;
    fixture.layout = MenuBarLayout({item(firstItemId, {{claudeId, MetricID::claudeSession()}}),
                                    item(firstItemId, {{claudeId, MetricID::claudeWeekly()}})},
                                   {});
    const QStringList menu = lines(*fixture.menu());
    QVERIFY(menu.contains(QStringLiteral("1. Claude 5h >")));
    QVERIFY(!menu.contains(QStringLiteral("2. Claude Wk >")));
}

// Account names come from outside, so this case follows one through to real QAction objects, where
// Qt gives "&" a special meaning.
void TestMenuBarEditor::outsideTextsInRenderedMenu()
{
    Fixture fixture;
    fixture.store.setAccounts({account(claudeId, ProviderID::claude, QStringLiteral("R&D <b>team</b>"))});
    const auto model = fixture.menu();
    QMenu menu;
    // Escaping happens in this step: the model holds "R&D" and the action gets "R&&D", which Qt
    // draws as one ampersand.
    Platform::fillMenu(menu, *model);
    const QList<QAction *> actions = menu.actions();
    QVERIFY(!actions.isEmpty());
    // A nickname's "&" is no mnemonic; markup stays text.
    QCOMPARE(actions.first()->text(), QStringLiteral("Claude · R&&D <b>team</b>"));
    // The header becomes a disabled action, so it cannot be chosen. The action after it is the
    // account's first metric and must have kept its check box.
    QVERIFY(!actions.first()->isEnabled());
    QVERIFY(actions.at(1)->isCheckable());
}

// A menu is a picture of the state at the time it was built. After a layout change a new one has
// to be requested, as the old one is not updated.
void TestMenuBarEditor::menuIsMadeAfresh()
{
    Fixture fixture;
    fixture.store.setAccounts({account(claudeId, ProviderID::claude, QStringLiteral("ada"))});
    const auto before = fixture.menu();
    QCOMPARE(entry(*before, QStringLiteral("Claude 5-hour"))->check, MenuItem::Check::off);
    // toggling returns a changed layout and leaves the original alone, so the result has to be
    // assigned back. The editor sees it through its getter on the next build.
    fixture.layout = fixture.layout.toggling({claudeId, MetricID::claudeSession()});
    const auto after = fixture.menu();
    // Both menus are still held here, so different pointers prove two separate models and not a
    // reused address.
    QVERIFY(after != before);
    QCOMPARE(entry(*after, QStringLiteral("Claude 5-hour"))->check, MenuItem::Check::on);
    // The menu already made keeps what it showed.
    QCOMPARE(entry(*before, QStringLiteral("Claude 5-hour"))->check, MenuItem::Check::off);
}

// QMenu needs a QApplication, which this macro creates when the test is built with Qt Widgets.
QTEST_MAIN(TestMenuBarEditor)
#include "tst_MenuBarEditor.moc"
