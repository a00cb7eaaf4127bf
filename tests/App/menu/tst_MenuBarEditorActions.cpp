// What the menu-bar editor's entries do, seen through the layout handed to
// the setter: metric toggles, item moves, styles, labels, reset time,
// split, combine, remove, new items; the label prompts with their answers;
// an action always reads the layout in force when it runs; the real text
// prompt dialog.
#include "MenuBarEditorTestSupport.h"

#include <QApplication>
#include <QCoroTask>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace EditorTest;
using MenuBarUI::LabelMode;

class TestMenuBarEditorActions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void toggleMetricInEditorMenu();
    void checkingMetricWithoutItemsMakesOne();
    void itemMetricMovesAndRemoves();
    void twoAccountsOfOneProviderToldApartByOrder();
    void styleRows_data();
    void styleRows();
    void labelRows();
    void showResetToggles();
    void splitCombineRemove();
    void addMenuBarItem();
    void actionOnVanishedItemStillHandsLayoutOn();
    void actionReadsCurrentLayout();
    void customLabelPrompt_data();
    void customLabelPrompt();
    void customLabelDroppedWhenNoLongerCustom();
    void slotLabelPrompt_data();
    void slotLabelPrompt();
    void slotLabelReadsLayoutAfterAnswer();
    void editorGoneMakesActionsInert();
    void dialogPrompt();
    void dialogPromptClosedWithoutButton();

private:
    // The returned row points into the given menu, so that menu must stay alive for as long as the
    // row is used.
    static const MenuItem *itemRow(const MenuModel &menu, const QString &title, const QString &entryTitle,
                                   int occurrence = 0);
};

namespace {

// A ref pairs an account id with a metric id. Both parts count when refs are compared, so the same
// metric of another account is a different ref.
const MetricRef claudeSession{claudeId, MetricID::claudeSession()};
const MetricRef claudeWeekly{claudeId, MetricID::claudeWeekly()};
const MetricRef codexSession{codexId, MetricID::codexSession()};
const MetricRef codexWeekly{codexId, MetricID::codexWeekly()};

// One account per provider keeps metric titles such as "Codex 5-hour" unique, so tests can find a
// row by title alone.
void twoAccounts(Fixture &fixture)
{
    fixture.store.setAccounts({account(claudeId, ProviderID::claude, QStringLiteral("ada")),
                               account(codexId, ProviderID::codex, QStringLiteral("bob"))});
}

// Keeps only the grouping: one comparison then covers the number of items, their order and the
// order of refs inside each. Ids, styles and labels are left out and need their own checks.
QList<QList<MetricRef>> refsOf(const MenuBarLayout &layout)
{
    QList<QList<MetricRef>> result;
    for (const MenuBarItem &item : layout.items)
        result.append(item.refs);
    return result;
}

// Asks and keeps the answer; nobody awaits it.
QCoro::Task<void> collect(App::TextPrompt *prompt, App::TextPromptRequest request,
                          std::optional<App::TextPromptAnswer> *answer)
{
    *answer = co_await prompt->ask(request);
}

// The text prompt's dialog on the screen, if one is shown.
QDialog *shownPromptDialog()
{
    // Stays null when nothing matches. The cast also gives null for a widget of that name that is
    // not a QDialog.
    QDialog *dialog = nullptr;
    // The name alone is not enough: a dialog that was closed but not yet deleted is still listed
    // among the top-level widgets, hence the visibility test.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == App::DialogTextPrompt::dialogName() && widget->isVisible())
            dialog = qobject_cast<QDialog *>(widget);
    }
    return dialog;
}

} // namespace

// Gives null both when no entry has the item title and when that entry has no submenu, so callers
// need not check the two steps separately.
const MenuItem *TestMenuBarEditorActions::itemRow(const MenuModel &menu, const QString &title, const QString &entryTitle,
                                                  int occurrence)
{
    const MenuItem *row = entry(menu, title);
    if (!row || !row->submenu)
        return nullptr;
    // The occurrence counts from 0 among equal titles in the submenu, not among the items
    // themselves.
    return entry(*row->submenu, entryTitle, occurrence);
}

// One menu serves all three actions here, because the metric rows keep their titles and each
// action works on the layout left by the one before.
void TestMenuBarEditorActions::toggleMetricInEditorMenu()
{
    Fixture fixture;
    twoAccounts(fixture);
    // The slot label is there only to show that it disappears together with its ref.
    MenuBarItem first = item(firstItemId, {claudeSession, codexSession});
    first.slotLabels.insert(codexSession, QStringLiteral("cx"));
    fixture.layout = MenuBarLayout({first, item(secondItemId, {claudeWeekly})}, {});
    const auto menu = fixture.menu();

    // Unchecking: out of its item, with its slot label.
    QVERIFY(run(entry(*menu, QStringLiteral("Codex 5-hour"))));
    QCOMPARE(fixture.changes.size(), 1);
    QCOMPARE(refsOf(fixture.layout), (QList<QList<MetricRef>>{{claudeSession}, {claudeWeekly}}));
    QVERIFY(fixture.layout.items[0].slotLabels.isEmpty());

    // Unchecking an item's last ref removes the item.
    QVERIFY(run(entry(*menu, QStringLiteral("Claude weekly · All models"))));
    // The second item held nothing but claudeWeekly, so two items become one and no empty item
    // stays behind.
    QCOMPARE(refsOf(fixture.layout), (QList<QList<MetricRef>>{{claudeSession}}));

    // Checking appends to the first item.
    QVERIFY(run(entry(*menu, QStringLiteral("Codex weekly"))));
    // codexWeekly was in neither item. It lands behind claudeSession in the first item and does
    // not get an item of its own.
    QCOMPARE(refsOf(fixture.layout), (QList<QList<MetricRef>>{{claudeSession, codexWeekly}}));
    // The id is the old one, so the item was extended and not replaced by a new one.
    QCOMPARE(fixture.layout.items[0].id, QUuid(firstItemId));
    QCOMPARE(fixture.changes.size(), 3);
}

// With no item to append to, checking a metric has to create one: percent style, automatic label,
// no reset time and an id of its own.
void TestMenuBarEditorActions::checkingMetricWithoutItemsMakesOne()
{
    Fixture fixture;
    twoAccounts(fixture);
    fixture.layout.appearance.showsProviderIcons = false;
    QVERIFY(run(entry(*fixture.menu(), QStringLiteral("Codex 5-hour"))));
    QCOMPARE(fixture.layout.items.size(), 1);
    const MenuBarItem &made = fixture.layout.items[0];
    QCOMPARE(made.refs, QList<MetricRef>{codexSession});
    QCOMPARE(made.style, MenuBarStyle::percent);
    QCOMPARE(made.label, LabelMode::automatic());
    QVERIFY(!made.showsReset);
    // Item actions find their target by id, so a new item needs a real one.
    QVERIFY(!made.id.isNull());
    // The appearance rides along untouched.
    QVERIFY(!fixture.layout.appearance.showsProviderIcons);
}

// The refs go from {claudeSession}, {claudeWeekly, codexSession} to a single item with all four,
// then back down to no item. Each step changes the title of item 1, so the menu is rebuilt before
// the next lookup.
void TestMenuBarEditorActions::itemMetricMovesAndRemoves()
{
    Fixture fixture;
    twoAccounts(fixture);
    MenuBarItem second = item(secondItemId, {claudeWeekly, codexSession});
    second.slotLabels.insert(codexSession, QStringLiteral("cx"));
    fixture.layout = MenuBarLayout({item(firstItemId, {claudeSession}), second}, {});
    auto menu = fixture.menu();

    // The mixed row of item 1 moves the ref out of item 2 into item 1.
    const MenuItem *mixed = itemRow(*menu, QStringLiteral("1. Claude 5h"), QStringLiteral("Codex 5-hour"));
    QVERIFY(mixed);
    // Mixed marks a ref that another item shows: item 1 lacks codexSession while item 2 holds it.
    // Running such a row moves the ref; it never ends up in both items.
    QCOMPARE(mixed->check, MenuItem::Check::mixed);
    QVERIFY(run(mixed));
    QCOMPARE(refsOf(fixture.layout), (QList<QList<MetricRef>>{{claudeSession, codexSession}, {claudeWeekly}}));
    // A slot label belongs to the ref within its item, so item 2 must not keep "cx" once
    // codexSession has left.
    QVERIFY(fixture.layout.items[1].slotLabels.isEmpty());

    // Moving item 2's last ref away removes item 2.
    menu = fixture.menu();
    QVERIFY(run(itemRow(*menu, QStringLiteral("1. Claude 5h + Codex 5h"), QStringLiteral("Claude weekly · All models"))));
    QCOMPARE(refsOf(fixture.layout), (QList<QList<MetricRef>>{{claudeSession, codexSession, claudeWeekly}}));

    // An unshown ref is appended to this item.
    menu = fixture.menu();
    QVERIFY(run(itemRow(*menu, QStringLiteral("1. Claude 5h + Codex 5h + Claude Wk"), QStringLiteral("Codex weekly"))));
    QCOMPARE(refsOf(fixture.layout), (QList<QList<MetricRef>>{{claudeSession, codexSession, claudeWeekly, codexWeekly}}));

    // Unchecking this item's refs one by one; the last one takes the item.
    for (const QString &title : {QStringLiteral("Claude 5-hour"), QStringLiteral("Codex 5-hour"),
                                 QStringLiteral("Claude weekly · All models")}) {
        // Assigning the new menu frees the old one and every row pointer into it, so itemEntry is
        // searched afresh in each round.
        menu = fixture.menu();
        const MenuItem *itemEntry = nullptr;
        // The title shrinks with every removed ref, so the item is found by its "1. " prefix.
        // Needing a submenu keeps plain rows out.
        for (const MenuItem &row : menu->items) {
            if (row.submenu && row.title.startsWith(QStringLiteral("1. ")))
                itemEntry = &row;
        }
        QVERIFY(itemEntry);
        QVERIFY(run(entry(*itemEntry->submenu, title)));
    }
    // Three of the four refs were unchecked, which leaves the one that was added last.
    QCOMPARE(refsOf(fixture.layout), (QList<QList<MetricRef>>{{codexWeekly}}));
    menu = fixture.menu();
    QVERIFY(run(itemRow(*menu, QStringLiteral("1. Codex Wk"), QStringLiteral("Codex weekly"))));
    QVERIFY(fixture.layout.items.isEmpty());
}

// Both accounts give rows titled "Claude 5-hour". Only their position differs, and it follows the
// order of the accounts in the store: occurrence 0 is claudeId, occurrence 1 is secondClaudeId.
void TestMenuBarEditorActions::twoAccountsOfOneProviderToldApartByOrder()
{
    Fixture fixture;
    fixture.store.setAccounts({account(claudeId, ProviderID::claude, QStringLiteral("ada")),
                               account(secondClaudeId, ProviderID::claude, QStringLiteral("eve"))});
    fixture.layout = MenuBarLayout({item(firstItemId, {claudeSession})}, {});
    const auto menu = fixture.menu();
    const MenuItem *row = entry(*menu, QStringLiteral("1. Claude 5h"));
    QVERIFY(row && row->submenu);
    const MenuItem *firstAccount = entry(*row->submenu, QStringLiteral("Claude 5-hour"), 0);
    const MenuItem *secondAccount = entry(*row->submenu, QStringLiteral("Claude 5-hour"), 1);
    QVERIFY(firstAccount && secondAccount);
    QCOMPARE(firstAccount->check, MenuItem::Check::on);
    // Off and not mixed, since no item at all shows the second account's ref.
    QCOMPARE(secondAccount->check, MenuItem::Check::off);
    QVERIFY(run(secondAccount));
    // The same metric now appears twice in one item, which is allowed because the account ids
    // differ.
    QCOMPARE(refsOf(fixture.layout),
             (QList<QList<MetricRef>>{{claudeSession, {secondClaudeId, MetricID::claudeSession()}}}));
}

// Each title must match the menu text exactly, as it is the only key by which the row is found.
void TestMenuBarEditorActions::styleRows_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<MenuBarStyle>("style");
    QTest::newRow("percent") << QStringLiteral("Percentage") << MenuBarStyle::percent;
    QTest::newRow("bar") << QStringLiteral("Bar and Percentage") << MenuBarStyle::bar;
    QTest::newRow("battery") << QStringLiteral("Battery") << MenuBarStyle::battery;
    QTest::newRow("iconBar") << QStringLiteral("Logo and Bars") << MenuBarStyle::iconBar;
    QTest::newRow("compact") << QStringLiteral("Compact Numbers") << MenuBarStyle::compact;
    QTest::newRow("concentric") << QStringLiteral("Concentric Rings") << MenuBarStyle::concentric;
    // The tested item already has this style, so this case also shows that choosing the style in
    // force still calls the setter once.
    QTest::newRow("dots") << QStringLiteral("Dots") << MenuBarStyle::dots;
}

void TestMenuBarEditorActions::styleRows()
{
    QFETCH(QString, title);
    QFETCH(MenuBarStyle, style);

    Fixture fixture;
    twoAccounts(fixture);
    // Label and reset time are given distinct values so that an action resetting them along with
    // the style would be noticed.
    MenuBarItem second = item(secondItemId, {claudeWeekly}, MenuBarStyle::dots);
    second.label = LabelMode::custom(QStringLiteral("x"));
    second.showsReset = true;
    fixture.layout = MenuBarLayout({item(firstItemId, {claudeSession}), second}, {});
    QVERIFY(run(itemRow(*fixture.menu(), QStringLiteral("2. Claude Wk"), title)));
    QCOMPARE(fixture.changes.size(), 1);
    // A copy that differs in style alone is compared as a whole, which covers the id, refs, label,
    // reset time and slot labels in one go.
    MenuBarItem expected = second;
    expected.style = style;
    QCOMPARE(fixture.layout.items[1], expected);
    // The neighbouring item must come through unchanged.
    QCOMPARE(fixture.layout.items[0], item(firstItemId, {claudeSession}));
}

// The label goes from custom to none, to automatic, and to automatic again. The item is found as
// "1. Claude 5h" throughout, even while its label is "Mine", because the title comes from the refs
// and not from the label.
void TestMenuBarEditorActions::labelRows()
{
    Fixture fixture;
    twoAccounts(fixture);
    MenuBarItem only = item(firstItemId, {claudeSession});
    only.label = LabelMode::custom(QStringLiteral("Mine"));
    fixture.layout = MenuBarLayout({only}, {});

    QVERIFY(run(itemRow(*fixture.menu(), QStringLiteral("1. Claude 5h"), QStringLiteral("None"))));
    QCOMPARE(fixture.layout.items[0].label, LabelMode::none());
    QVERIFY(run(itemRow(*fixture.menu(), QStringLiteral("1. Claude 5h"), QStringLiteral("Automatic"))));
    QCOMPARE(fixture.layout.items[0].label, LabelMode::automatic());
    // Choosing the label in force again still hands the layout on.
    QVERIFY(run(itemRow(*fixture.menu(), QStringLiteral("1. Claude 5h"), QStringLiteral("Automatic"))));
    QCOMPARE(fixture.changes.size(), 3);
    // The repeated choice passes on an equal layout; it is not filtered out as a change that
    // changes nothing.
    QCOMPARE(fixture.changes[2], fixture.changes[1]);
}

// The row keeps its title in both states and only its check mark tells them apart, so the menu is
// rebuilt after the first run to read the new mark.
void TestMenuBarEditorActions::showResetToggles()
{
    Fixture fixture;
    twoAccounts(fixture);
    fixture.layout = MenuBarLayout({item(firstItemId, {claudeSession})}, {});
    QVERIFY(run(itemRow(*fixture.menu(), QStringLiteral("1. Claude 5h"), QStringLiteral("Show Time Until Reset"))));
    QVERIFY(fixture.layout.items[0].showsReset);
    const auto menu = fixture.menu();
    const MenuItem *row = itemRow(*menu, QStringLiteral("1. Claude 5h"), QStringLiteral("Show Time Until Reset"));
    QCOMPARE(row->check, MenuItem::Check::on);
    QCOMPARE(row->indent, 0);
    QVERIFY(run(row));
    QVERIFY(!fixture.layout.items[0].showsReset);
}

// One item with three refs is split into three, joined again and then removed, each step starting
// from the layout the last one left.
void TestMenuBarEditorActions::splitCombineRemove()
{
    Fixture fixture;
    twoAccounts(fixture);
    // The settings are chosen so that pieces copied from this item can be told from freshly made
    // ones, which get percent style, an automatic label and no reset time.
    MenuBarItem first = item(firstItemId, {claudeSession, codexSession, claudeWeekly}, MenuBarStyle::battery);
    first.label = LabelMode::none();
    first.showsReset = true;
    first.slotLabels.insert(codexSession, QStringLiteral("cx"));
    fixture.layout = MenuBarLayout({first}, {});

    QVERIFY(run(itemRow(*fixture.menu(), QStringLiteral("1. Claude 5h + Codex 5h + Claude Wk"),
                        QStringLiteral("Split into Separate Items"))));
    QCOMPARE(refsOf(fixture.layout), (QList<QList<MetricRef>>{{claudeSession}, {codexSession}, {claudeWeekly}}));
    // The first piece stays the original item; only the pieces behind it get new ids.
    QCOMPARE(fixture.layout.items[0].id, QUuid(firstItemId));
    for (const MenuBarItem &piece : fixture.layout.items) {
        QCOMPARE(piece.style, MenuBarStyle::battery);
        QCOMPARE(piece.label, LabelMode::none());
        QVERIFY(piece.showsReset);
    }
    // The slot label follows its ref into the second piece.
    QCOMPARE(fixture.layout.items[1].slotLabels.value(codexSession), QStringLiteral("cx"));
    // Two pieces with one id could not be told apart by later actions.
    QVERIFY(fixture.layout.items[1].id != fixture.layout.items[2].id);
    // An item with a single ref has nothing to split, so the row is not offered.
    QVERIFY(!itemRow(*fixture.menu(), QStringLiteral("2. Codex 5h"), QStringLiteral("Split into Separate Items")));

    // Combine keeps the first item's settings and the later slot labels.
    fixture.layout.items[0].style = MenuBarStyle::dots;
    // Items 2 and 3 still have battery style and show the reset time. Only the first item now
    // differs, so the checks below reveal whose settings the combined item takes.
    fixture.layout.items[0].showsReset = false;
    QVERIFY(run(entry(*fixture.menu(), QStringLiteral("Combine All into One Item"))));
    QCOMPARE(refsOf(fixture.layout), (QList<QList<MetricRef>>{{claudeSession, codexSession, claudeWeekly}}));
    QCOMPARE(fixture.layout.items[0].id, QUuid(firstItemId));
    QCOMPARE(fixture.layout.items[0].style, MenuBarStyle::dots);
    QVERIFY(!fixture.layout.items[0].showsReset);
    QCOMPARE(fixture.layout.items[0].slotLabels.value(codexSession), QStringLiteral("cx"));
    // With one item left there is nothing to combine and the entry is gone.
    QVERIFY(!entry(*fixture.menu(), QStringLiteral("Combine All into One Item")));

    QVERIFY(run(itemRow(*fixture.menu(), QStringLiteral("1. Claude 5h + Codex 5h + Claude Wk"),
                        QStringLiteral("Remove from Menu Bar"))));
    QVERIFY(fixture.layout.items.isEmpty());
    // Split, combine and remove make three. The direct edits of fixture.layout above bypass the
    // setter and are not counted.
    QCOMPARE(fixture.changes.size(), 3);
}

// Each choice puts the metric into a new item at the end and takes it out of the item that showed
// it, so a ref is not shown twice.
void TestMenuBarEditorActions::addMenuBarItem()
{
    Fixture fixture;
    twoAccounts(fixture);
    MenuBarItem first = item(firstItemId, {claudeSession, codexSession}, MenuBarStyle::bar);
    first.slotLabels.insert(codexSession, QStringLiteral("cx"));
    fixture.layout = MenuBarLayout({first, item(secondItemId, {claudeWeekly})}, {});

    // A shown metric leaves its item for a new percent item at the end.
    QVERIFY(run(itemRow(*fixture.menu(), QStringLiteral("Add Menu Bar Item"), QStringLiteral("Codex 5-hour"))));
    QCOMPARE(refsOf(fixture.layout), (QList<QList<MetricRef>>{{claudeSession}, {claudeWeekly}, {codexSession}}));
    QVERIFY(fixture.layout.items[0].slotLabels.isEmpty());
    // This reference points into the current layout, so it must not be used after the next action
    // replaces that layout.
    const MenuBarItem &made = fixture.layout.items[2];
    // The old item had bar style: a new item starts from the defaults and does not inherit the
    // look of the item its metric came from.
    QCOMPARE(made.style, MenuBarStyle::percent);
    QCOMPARE(made.label, LabelMode::automatic());
    QVERIFY(!made.showsReset);
    // The label "cx" neither stays in the old item nor moves along with the ref.
    QVERIFY(made.slotLabels.isEmpty());
    QVERIFY(made.id != QUuid(firstItemId) && made.id != QUuid(secondItemId));

    // Its old item's last ref: that item goes.
    QVERIFY(run(itemRow(*fixture.menu(), QStringLiteral("Add Menu Bar Item"), QStringLiteral("Claude weekly · All models"))));
    // The count stays at three: the old item of claudeWeekly disappears while a new one is added
    // behind codexSession.
    QCOMPARE(refsOf(fixture.layout), (QList<QList<MetricRef>>{{claudeSession}, {codexSession}, {claudeWeekly}}));
    // A metric nobody shows.
    QVERIFY(run(itemRow(*fixture.menu(), QStringLiteral("Add Menu Bar Item"), QStringLiteral("Codex weekly"))));
    // No item lost a ref this time, so the count grows from three to four.
    QCOMPARE(fixture.layout.items.size(), 4);
    QCOMPARE(fixture.layout.items[3].refs, QList<MetricRef>{codexWeekly});
}

// The menu's rows remember firstItemId, which the layout no longer contains by the time they run.
// The action must then leave the other item alone, yet still call the setter.
void TestMenuBarEditorActions::actionOnVanishedItemStillHandsLayoutOn()
{
    Fixture fixture;
    twoAccounts(fixture);
    // Two refs are needed here, or the submenu would have no row for splitting.
    fixture.layout = MenuBarLayout({item(firstItemId, {claudeSession, claudeWeekly})}, {});
    const auto menu = fixture.menu();
    const MenuItem *row = entry(*menu, QStringLiteral("1. Claude 5h + Claude Wk"));
    QVERIFY(row && row->submenu);
    // The item goes elsewhere (the settings window, say) while the menu is open.
    fixture.layout = MenuBarLayout({item(secondItemId, {codexSession})}, {});
    // A copy, because every action below assigns fixture.layout again.
    const MenuBarLayout before = fixture.layout;
    // One row of each kind: style, label, reset time, metric, split and remove. "Codex weekly"
    // would normally append a ref; with its item gone it must neither create an item nor add to
    // the remaining one.
    for (const QString &title : {QStringLiteral("Dots"), QStringLiteral("None"), QStringLiteral("Show Time Until Reset"),
                                 QStringLiteral("Codex weekly"), QStringLiteral("Split into Separate Items"),
                                 QStringLiteral("Remove from Menu Bar")})
        QVERIFY2(run(entry(*row->submenu, title)), qPrintable(title));
    // Six rows, six calls, each with the layout as it stood.
    QCOMPARE(fixture.changes.size(), 6);
    for (const MenuBarLayout &change : fixture.changes)
        QCOMPARE(change, before);
}

// The menu is built while there are two items and used when there are three. An action that kept
// the layout from build time would lose codexWeekly and the changed appearance.
void TestMenuBarEditorActions::actionReadsCurrentLayout()
{
    Fixture fixture;
    twoAccounts(fixture);
    fixture.layout = MenuBarLayout({item(firstItemId, {claudeSession}), item(secondItemId, {claudeWeekly})}, {});
    const auto menu = fixture.menu();
    // Made meanwhile: a third item and another appearance.
    fixture.layout.items.append(item(thirdItemId, {codexWeekly}));
    fixture.layout.appearance.showsTimeMarker = false;
    QVERIFY(run(entry(*menu, QStringLiteral("Combine All into One Item"))));
    // The third ref is present although the menu was built before its item existed.
    QCOMPARE(refsOf(fixture.layout), (QList<QList<MetricRef>>{{claudeSession, claudeWeekly, codexWeekly}}));
    QVERIFY(!fixture.layout.appearance.showsTimeMarker);
}

// The button is an index into the prompt's buttons, here 0 for Save and 1 for Cancel, with -1 for
// a prompt closed without a button. "initial" is the text the prompt must open with, and
// "handedOn" tells whether the setter is called at all.
void TestMenuBarEditorActions::customLabelPrompt_data()
{
    QTest::addColumn<LabelMode>("start");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<bool>("handedOn");
    QTest::addColumn<LabelMode>("expected");

    // The answer is trimmed at both ends, so "  Work\t" becomes "Work". The field starts empty
    // because an automatic label has no text to edit.
    QTest::newRow("save from automatic") << LabelMode::automatic() << 0 << QStringLiteral("  Work\t") << QString()
                                         << true << LabelMode::custom(QStringLiteral("Work"));
    QTest::newRow("edit custom") << LabelMode::custom(QStringLiteral("Old")) << 0 << QStringLiteral("New")
                                 << QStringLiteral("Old") << true << LabelMode::custom(QStringLiteral("New"));
    // The no-break space counts as white space too. Nothing is left after trimming, and an empty
    // custom label turns into automatic, not into none.
    QTest::newRow("spaces only back to automatic") << LabelMode::custom(QStringLiteral("Old")) << 0
                                                   << QStringLiteral(" \t\u00A0 ") << QStringLiteral("Old") << true
                                                   << LabelMode::automatic();
    // Only the ends are trimmed; the line break between a and b is kept.
    QTest::newRow("line breaks stay") << LabelMode::none() << 0 << QStringLiteral(" a\nb ") << QString() << true
                                      << LabelMode::custom(QStringLiteral("a\nb"));
    QTest::newRow("cancel") << LabelMode::custom(QStringLiteral("Old")) << 1 << QStringLiteral("New")
                            << QStringLiteral("Old") << false << LabelMode::custom(QStringLiteral("Old"));
    // Closing acts like Cancel: the typed text is dropped and the setter is not called.
    QTest::newRow("closed") << LabelMode::none() << -1 << QStringLiteral("New") << QString() << false
                            << LabelMode::none();
}

void TestMenuBarEditorActions::customLabelPrompt()
{
    QFETCH(LabelMode, start);
    QFETCH(int, button);
    QFETCH(QString, text);
    QFETCH(QString, initial);
    QFETCH(bool, handedOn);
    QFETCH(LabelMode, expected);

    Fixture fixture;
    twoAccounts(fixture);
    MenuBarItem only = item(firstItemId, {claudeSession});
    only.label = start;
    fixture.layout = MenuBarLayout({only}, {});
    // The answer has to be in place before the row runs, since the results are checked right
    // afterwards.
    fixture.prompt->answerWith(button, text);

    // The row's title shows the current text when the label is custom, so the title to look for
    // depends on the starting label.
    const QString rowTitle = start.isCustom() ? QStringLiteral("Custom: %1…").arg(start.text) : QStringLiteral("Custom Text…");
    QVERIFY(run(itemRow(*fixture.menu(), QStringLiteral("1. Claude 5h"), rowTitle)));
    QCOMPARE(fixture.prompt->requests.size(), 1);
    const App::TextPromptRequest &asked = fixture.prompt->requests.first();
    QCOMPARE(asked.message, QStringLiteral("Menu bar label"));
    QCOMPARE(asked.informativeText, QStringLiteral("Shown before this item's values, replacing their own labels."));
    QCOMPARE(asked.text, initial);
    QCOMPARE(asked.buttons, (QStringList{QStringLiteral("Save"), QStringLiteral("Cancel")}));
    // A cancelled prompt makes no call at all, unlike an action whose item has vanished, which
    // hands on the unchanged layout.
    QCOMPARE(fixture.changes.size(), handedOn ? 1 : 0);
    QCOMPARE(fixture.layout.items[0].label, expected);
}

// The outcome depends on the label at the time the prompt opened. If it was custom then and no
// longer is when the answer comes, the answer is dropped; if it was not custom to begin with, the
// answer is applied.
void TestMenuBarEditorActions::customLabelDroppedWhenNoLongerCustom()
{
    Fixture fixture;
    twoAccounts(fixture);
    MenuBarItem only = item(firstItemId, {claudeSession});
    only.label = LabelMode::custom(QStringLiteral("Old"));
    fixture.layout = MenuBarLayout({only}, {});
    // While the question is open the label is set to None elsewhere.
    fixture.prompt->answer = [&fixture](const App::TextPromptRequest &) {
        // Changes the layout while the action is waiting, so what it reads after the answer
        // differs from what it opened with.
        fixture.layout.items[0].label = LabelMode::none();
        fixture.layout.items[0].showsReset = true;
        return App::TextPromptAnswer{0, QStringLiteral("New")};
    };
    QVERIFY(run(itemRow(*fixture.menu(), QStringLiteral("1. Claude 5h"), QStringLiteral("Custom: Old…"))));
    // The text "New" is discarded, but the setter is still called once.
    QCOMPARE(fixture.changes.size(), 1);
    QCOMPARE(fixture.layout.items[0].label, LabelMode::none());
    // The reset time set during the prompt survives, so the layout was read again after the
    // answer.
    QVERIFY(fixture.layout.items[0].showsReset);

    // A prompt opened on a label that was not custom sets it, whatever
    // happened meanwhile to the other fields.
    fixture.prompt->answer = [&fixture](const App::TextPromptRequest &) {
        fixture.layout.items[0].showsReset = false;
        return App::TextPromptAnswer{0, QStringLiteral("New")};
    };
    QVERIFY(run(itemRow(*fixture.menu(), QStringLiteral("1. Claude 5h"), QStringLiteral("Custom Text…"))));
    // The label was none when this prompt opened, so the custom text takes its place.
    QCOMPARE(fixture.layout.items[0].label, LabelMode::custom(QStringLiteral("New")));
    QVERIFY(!fixture.layout.items[0].showsReset);
}

// A slot label has three states: no value means automatic, an empty string means hidden, and other
// text is shown as it is. The last column is the row's title once the answer was handled.
void TestMenuBarEditorActions::slotLabelPrompt_data()
{
    QTest::addColumn<std::optional<QString>>("start");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<bool>("handedOn");
    QTest::addColumn<std::optional<QString>>("expected");
    QTest::addColumn<QString>("rowAfter");

    using Label = std::optional<QString>;
    // Without a stored label the field starts with the automatic one, "5h", so saving works from
    // what the user sees now. The answer "\tSess  " is stored as "Sess".
    QTest::newRow("save new") << Label() << 0 << QStringLiteral("\tSess  ") << QStringLiteral("5h") << true
                              << Label(QStringLiteral("Sess")) << QStringLiteral("Claude 5-hour: \u201CSess\u201D…");
    // Spaces are trimmed to an empty string, which is stored and hides the label. For an item's
    // custom label the same answer means automatic instead.
    QTest::newRow("spaces hide") << Label(QStringLiteral("Sess")) << 0 << QStringLiteral("   ") << QStringLiteral("Sess")
                                 << true << Label(QString()) << QStringLiteral("Claude 5-hour: hidden…");
    QTest::newRow("empty hides") << Label() << 0 << QString() << QStringLiteral("5h") << true << Label(QString())
                                 << QStringLiteral("Claude 5-hour: hidden…");
    QTest::newRow("hidden starts empty") << Label(QString()) << 0 << QStringLiteral("x") << QString() << true
                                         << Label(QStringLiteral("x")) << QStringLiteral("Claude 5-hour: \u201Cx\u201D…");
    // Use Automatic removes the stored entry and ignores the typed text.
    QTest::newRow("use automatic") << Label(QStringLiteral("Sess")) << 1 << QStringLiteral("zzz") << QStringLiteral("Sess")
                                   << true << Label() << QStringLiteral("Claude 5-hour: automatic…");
    // With three buttons Cancel has index 2, not 1 as in the prompt for the item's label.
    QTest::newRow("cancel") << Label(QStringLiteral("Sess")) << 2 << QStringLiteral("zzz") << QStringLiteral("Sess")
                            << false << Label(QStringLiteral("Sess")) << QStringLiteral("Claude 5-hour: \u201CSess\u201D…");
    QTest::newRow("closed") << Label() << -1 << QStringLiteral("zzz") << QStringLiteral("5h") << false << Label()
                            << QStringLiteral("Claude 5-hour: automatic…");
}

void TestMenuBarEditorActions::slotLabelPrompt()
{
    QFETCH(std::optional<QString>, start);
    QFETCH(int, button);
    QFETCH(QString, text);
    QFETCH(QString, initial);
    QFETCH(bool, handedOn);
    QFETCH(std::optional<QString>, expected);
    QFETCH(QString, rowAfter);

    Fixture fixture;
    twoAccounts(fixture);
    MenuBarItem only = item(firstItemId, {claudeSession, codexSession});
    // A label on the other ref shows that the answer touches only the slot it was asked for.
    only.slotLabels.insert(codexSession, QStringLiteral("cx"));
    // The key is left out when there is no start value: storing an empty string instead would mean
    // hidden.
    if (start)
        only.slotLabels.insert(claudeSession, *start);
    fixture.layout = MenuBarLayout({only}, {});
    fixture.prompt->answerWith(button, text);

    const auto menu = fixture.menu();
    const MenuItem *itemEntry = nullptr;
    for (const MenuItem &row : menu->items) {
        if (row.submenu && row.title.startsWith(QStringLiteral("1. ")))
            itemEntry = &row;
    }
    QVERIFY(itemEntry);
    const MenuItem *valueRow = nullptr;
    // The row's title ends with the current label, so only its start is compared. The colon sets
    // it apart from the plain "Claude 5-hour" metric row in the same submenu.
    for (const MenuItem &row : itemEntry->submenu->items) {
        if (row.title.startsWith(QStringLiteral("Claude 5-hour: ")))
            valueRow = &row;
    }
    QVERIFY(run(valueRow));

    QCOMPARE(fixture.prompt->requests.size(), 1);
    const App::TextPromptRequest &asked = fixture.prompt->requests.first();
    QCOMPARE(asked.message, QStringLiteral("Label for Claude 5-hour"));
    // The automatic label is named even while another one is stored, so the user knows what the
    // second button would bring back.
    QCOMPARE(asked.informativeText,
             QStringLiteral("Leave empty to hide the label. The automatic label is \u201C5h\u201D."));
    QCOMPARE(asked.text, initial);
    QCOMPARE(asked.buttons, (QStringList{QStringLiteral("Save"), QStringLiteral("Use Automatic"), QStringLiteral("Cancel")}));

    QCOMPARE(fixture.changes.size(), handedOn ? 1 : 0);
    const MenuBarItem &after = fixture.layout.items[0];
    // Looked up with constFind because value() gives an empty string for a missing key as well,
    // which would make automatic and hidden look the same.
    const auto found = after.slotLabels.constFind(claudeSession);
    const std::optional<QString> stored =
        found != after.slotLabels.constEnd() ? std::optional<QString>(found.value()) : std::nullopt;
    QCOMPARE(stored, expected);
    QCOMPARE(after.slotLabels.value(codexSession), QStringLiteral("cx"));

    // The title from the old menu must still find the item in the new one, which holds because
    // slot labels do not enter the item's title.
    const QStringList rows = lines(*entry(*fixture.menu(), itemEntry->title)->submenu);
    QVERIFY2(rows.contains(QStringLiteral("  ") + rowAfter), qPrintable(rows.join(u'|')));
}

// The prompt is opened for claudeSession, which is gone from the item when the answer arrives. The
// action has to work on the layout of that moment.
void TestMenuBarEditorActions::slotLabelReadsLayoutAfterAnswer()
{
    Fixture fixture;
    twoAccounts(fixture);
    fixture.layout = MenuBarLayout({item(firstItemId, {claudeSession, codexSession})}, {});
    // Meanwhile the ref leaves the item: the label is not kept for it, and
    // the other change made meanwhile stays.
    fixture.prompt->answer = [&fixture](const App::TextPromptRequest &) {
        // codexSession keeps the item alive, so the action still finds the item but no longer the
        // ref.
        fixture.layout = fixture.layout.removingRef(claudeSession);
        fixture.layout.items[0].style = MenuBarStyle::dots;
        return App::TextPromptAnswer{0, QStringLiteral("S")};
    };
    QVERIFY(run(itemRow(*fixture.menu(), QStringLiteral("1. Claude 5h + Codex 5h"),
                        QStringLiteral("Claude 5-hour: automatic…"))));
    QCOMPARE(fixture.changes.size(), 1);
    QCOMPARE(refsOf(fixture.layout), (QList<QList<MetricRef>>{{codexSession}}));
    // Storing "S" would leave a label for a ref that the item does not hold.
    QVERIFY(fixture.layout.items[0].slotLabels.isEmpty());
    QCOMPARE(fixture.layout.items[0].style, MenuBarStyle::dots);
}

// A menu can outlive the editor that built it. Its entries can still be run, but they neither call
// the setter nor open a prompt.
void TestMenuBarEditorActions::editorGoneMakesActionsInert()
{
    Fixture fixture;
    twoAccounts(fixture);
    fixture.layout = MenuBarLayout({item(firstItemId, {claudeSession}), item(secondItemId, {claudeWeekly})}, {});
    const auto menu = fixture.menu();
    // Destroys the editor after the menu was built, so the entries run without it.
    fixture.editor.reset();
    QVERIFY(run(entry(*menu, QStringLiteral("Combine All into One Item"))));
    QVERIFY(run(itemRow(*menu, QStringLiteral("1. Claude 5h"), QStringLiteral("Custom Text…"))));
    QVERIFY(fixture.changes.isEmpty());
    QVERIFY(fixture.prompt->requests.isEmpty());
}

// Uses the real dialog without a Fixture: the prompt is opened, its widgets are found by object
// name, and the second button is clicked.
void TestMenuBarEditorActions::dialogPrompt()
{
    App::DialogTextPrompt prompt;
    App::TextPromptRequest request;
    // The markup in this text shows whether the label would interpret it.
    request.message = QStringLiteral("Label for <b>x</b>");
    request.informativeText = QStringLiteral("Leave & go");
    request.text = QStringLiteral("5h");
    request.buttons = {QStringLiteral("Save"), QStringLiteral("Use Automatic"), QStringLiteral("Cancel")};

    std::optional<App::TextPromptAnswer> answer;
    // The coroutine runs at once up to its first wait, so the dialog is already up on the next
    // line. It writes through the two pointers later, which is why prompt and answer must outlive
    // it; the request is passed by value.
    collect(&prompt, request, &answer);
    QDialog *dialog = shownPromptDialog();
    QVERIFY(dialog);
    // The dialog may be deleted once it is answered. The guard turns null in that case, so the
    // last check does not touch a dead object.
    const QPointer<QDialog> guard(dialog);
    QVERIFY(dialog->isModal());
    const auto *message = dialog->findChild<QLabel *>(QStringLiteral("textPromptMessage"));
    QVERIFY(message);
    // Plain text makes the label show "<b>x</b>" as typed; a rich text format would swallow the
    // tags.
    QCOMPARE(message->textFormat(), Qt::PlainText);
    QCOMPARE(message->text(), request.message);
    auto *field = dialog->findChild<QLineEdit *>(App::DialogTextPrompt::fieldName());
    QVERIFY(field);
    QCOMPARE(field->text(), QStringLiteral("5h"));
    QVERIFY(field->minimumWidth() >= 220);
    field->setText(QStringLiteral("  new "));
    // The number in the object name is the button's index, the same one the answer reports.
    auto *automatic = dialog->findChild<QPushButton *>(QStringLiteral("textPromptButton1"));
    QVERIFY(automatic);
    QCOMPARE(automatic->text(), QStringLiteral("Use Automatic"));
    automatic->click();
    // The answer may arrive only after the event loop has run, so this waits for it and does not
    // check just once.
    QTRY_VERIFY(answer.has_value());
    QCOMPARE(answer->button, 1);
    // The dialog returns the text with its spaces. Trimming is left to the editor's actions, which
    // treat an empty result in different ways.
    QCOMPARE(answer->text, QStringLiteral("  new "));
    QVERIFY(!guard || !guard->isVisible());
}

// Closing the dialog without a button must still finish the waiting coroutine, or the caller would
// never continue.
void TestMenuBarEditorActions::dialogPromptClosedWithoutButton()
{
    App::DialogTextPrompt prompt;
    App::TextPromptRequest request;
    request.message = QStringLiteral("Menu bar color");
    request.text = QStringLiteral("#");
    request.buttons = {QStringLiteral("Save"), QStringLiteral("Cancel")};
    std::optional<App::TextPromptAnswer> answer;
    collect(&prompt, request, &answer);
    QDialog *dialog = shownPromptDialog();
    QVERIFY(dialog);
    const QPointer<QDialog> guard(dialog);
    dialog->reject();
    QTRY_VERIFY(answer.has_value());
    // Every button has an index from 0 up, so -1 cannot be mistaken for one of them.
    QCOMPARE(answer->button, -1);
    // The field's text is delivered even so; callers have to look at the button before using it.
    QCOMPARE(answer->text, QStringLiteral("#"));
    QVERIFY(!guard || !guard->isVisible());
}

// The dialog tests create widgets, which need the application object that this macro's main() sets
// up before the tests run.
QTEST_MAIN(TestMenuBarEditorActions)
#include "tst_MenuBarEditorActions.moc"
