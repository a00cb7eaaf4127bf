// The Menu Bar pane with its item sections, label editors, slot label fields
// and appearance section, over a settings model whose layout callback is
// recorded.

#include "AccountsMenuBarPaneHarness.h"
#include "AppUI/Panes/AppearanceSection.h"
#include "AppUI/Widgets/ColorChooser.h"
#include "AppUI/Widgets/DisclosureGroup.h"
#include "AppUI/Panes/LabelEditor.h"
#include "AppUI/Panes/MenuBarItemSection.h"
#include "AppUI/Panes/MenuBarPane.h"
#include "AppUI/Panes/SlotLabelField.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace PaneHarness;
using MenuBarUI::MenuBarItem;
using MenuBarUI::MenuBarLayout;
using MenuBarUI::MenuBarStyle;
using UsageCore::AccountID;
using UsageCore::MetricID;
using UsageCore::MetricRef;
using UsageCore::ProviderID;

namespace {

// Account IDs shared by twoAccounts() and the refs the tests build, so a ref points at an account
// the model holds. The raw text is also the first half of an add menu entry's metricRef property,
// as in claudeId.rawValue followed by "|claude.session".
const AccountID claudeId(QStringLiteral("11111111-1111-4111-8111-111111111111"));
const AccountID codexId(QStringLiteral("22222222-2222-4222-8222-222222222222"));

MetricRef ref(const AccountID &account, const MetricID &metric)
{
    return MetricRef{account, metric};
}

// One account for each of the two providers. The first has a name, "Work", and the second has just
// an address, so the tests meet both ways of titling an account. Tests that need two accounts of
// one provider append to this list, because names are added to limit titles when a provider has
// more than one.
UsageEngine::AccountList twoAccounts()
{
    return {account(claudeId.rawValue, ProviderID::claude, QStringLiteral("me@example.com"), QStringLiteral("Work")),
            account(codexId.rawValue, ProviderID::codex, QStringLiteral("me@example.org"))};
}

// Every call draws a new id, so a test that later compares ids has to keep the item in a variable
// before passing it to layoutOf(). The label mode, the reset flag and the slot labels keep their
// defaults, and a test that needs others sets them on the result.
MenuBarItem item(QList<MetricRef> refs, MenuBarStyle style = MenuBarStyle::percent)
{
    MenuBarItem result;
    result.id = MenuBarItem::newId();
    result.refs = std::move(refs);
    result.style = style;
    return result;
}

MenuBarLayout layoutOf(QList<MenuBarItem> items)
{
    return MenuBarLayout(std::move(items), MenuBarUI::MenuBarAppearance{});
}

} // namespace

// Each test builds its own harness and pane, finds the real widgets by object name and drives them
// as a user would. It then checks both the model's layout and the number of reported changes. The
// count matters as much as the value: it shows that one action is reported once and that typing
// alone is not reported. Renaming an object name in the pane breaks the lookups here.
class TestMenuBarPane : public QObject {
    Q_OBJECT

private:
    // Member order matters: members are destroyed in reverse, so the pane goes before the harness
    // whose model it points to. The harness is held by pointer, which keeps the model's address
    // the same when a Shown is moved. The chooser is a plain pointer that Shown does not delete.
    struct Shown {
        std::unique_ptr<Harness> harness;
        AppUI::FakeColorChooser *chooser = nullptr;
        std::unique_ptr<AppUI::MenuBarPane> pane;

        // Looks the section up by its present position, so the same index can mean another item
        // after a split, a removal or a combine. An index past the end gives nullptr; a negative
        // one is not allowed.
        AppUI::MenuBarItemSection *section(int index) const
        {
            const QList<QUuid> ids = pane->sectionOrder();
            return index < ids.size() ? pane->section(ids[index]) : nullptr;
        }
        const MenuBarLayout &layout() const { return harness->model->layout(); }
        // Counts the changes reported since the harness was built. Showing the pane adds none, so
        // a test's first edit is expected to make this 1. A layout put in through the model's
        // setLayout() is not counted either, as labelChangedElsewhereShowsAtNextRender() checks.
        int reports() const { return int(harness->layoutChanges.size()); }
    };

    // Builds the harness first because the pane takes its model. The pane is really shown, since
    // isVisible() is false for a child of a hidden window and many tests rely on it.
    static Shown show(UsageEngine::AccountList accounts, MenuBarLayout layout)
    {
        Shown shown;
        shown.harness = std::make_unique<Harness>(std::move(accounts), std::move(layout));
        shown.chooser = new AppUI::FakeColorChooser;
        shown.pane = std::make_unique<AppUI::MenuBarPane>(shown.harness->model.get(), shown.chooser);
        shown.pane->resize(600, 900);
        shown.pane->show();
        return shown;
    }

    // Picks an entry by its data, so the visible wording can change freely. setCurrentIndex() does
    // not emit activated(), which Qt keeps for choices by the user, so it is emitted by hand. That
    // also makes it possible to choose the entry that is already current, which colorChoices()
    // needs.
    static void choose(QComboBox *combo, const QVariant &tag)
    {
        const int index = combo->findData(tag);
        QVERIFY(index >= 0);
        combo->setCurrentIndex(index);
        Q_EMIT combo->activated(index);
    }

    // Returns nullptr when the section has no label field for this ref, so a caller can check for
    // the field with a plain QVERIFY.
    static QLineEdit *slotEdit(AppUI::MenuBarItemSection *section, const MetricRef &r)
    {
        AppUI::SlotLabelField *field = section->slotField(r);
        return field ? field->field() : nullptr;
    }

private Q_SLOTS:
    // With nothing in the menu bar the pane still offers its add button and the appearance
    // section, while the combine button is hidden because there is nothing to merge.
    void emptyLayout()
    {
        Shown shown = show(twoAccounts(), {});
        QVERIFY(shown.pane->sectionOrder().isEmpty());
        auto *add = shown.pane->findChild<QToolButton *>(QStringLiteral("addItemButton"));
        QVERIFY(add->isEnabled());
        QCOMPARE(add->popupMode(), QToolButton::InstantPopup);
        QVERIFY(!shown.pane->findChild<QPushButton *>(QStringLiteral("combineButton"))->isVisible());
        QVERIFY(shown.pane->appearance()->isVisible());
    }

    // The layout does hold an item, but its ref names an account that the model does not have.
    // This shows that adding depends on the accounts and not on the items already there.
    void noAccountDisablesAdding()
    {
        Shown shown = show({}, layoutOf({item({ref(claudeId, MetricID::claudeSession())})}));
        QVERIFY(!shown.pane->findChild<QToolButton *>(QStringLiteral("addItemButton"))->isEnabled());
    }

    void addMenuOffersEveryAccountsMetrics()
    {
        Shown shown = show(twoAccounts(), {});
        QMenu *menu = shown.pane->addMenu();
        // The menu is not popped up in the test, so the signal that precedes opening is emitted by
        // hand before the entries are read.
        Q_EMIT menu->aboutToShow();
        QStringList texts;
        // Flattens the menu into strings: a separator, which serves as an account's heading,
        // becomes its text in brackets, and an entry becomes its metricRef property. One
        // comparison then covers order, grouping and content.
        for (QAction *action : menu->actions())
            texts.append(action->isSeparator() ? QStringLiteral("[") + action->text() + QStringLiteral("]")
                                               : action->property("metricRef").toString());
        // The headings count as actions too: index 0 is the Claude heading, 1 its session limit, 2
        // its weekly limit and 3 the Codex heading. The at(2) below therefore picks Claude's
        // weekly limit.
        QCOMPARE(texts,
                 (QStringList{QStringLiteral("[Claude \u00B7 Work]"), claudeId.rawValue + QStringLiteral("|claude.session"),
                              claudeId.rawValue + QStringLiteral("|claude.weekly"),
                              QStringLiteral("[Codex \u00B7 me@example.org]"),
                              codexId.rawValue + QStringLiteral("|codex.session"),
                              codexId.rawValue + QStringLiteral("|codex.weekly")}));

        // Choosing an entry adds one item at the end, reported once.
        menu->actions().at(2)->trigger();
        QCOMPARE(shown.reports(), 1);
        QCOMPARE(shown.layout().items.size(), 1);
        QCOMPARE(shown.layout().items.first().refs, QList<MetricRef>{ref(claudeId, MetricID::claudeWeekly())});
        QCOMPARE(shown.layout().items.first().style, MenuBarStyle::percent);
        QCOMPARE(shown.harness->layoutChanges.last(), shown.layout());
        QCOMPARE(shown.pane->sectionOrder().size(), 1);
    }

    // The limit is already shown by the only item. Choosing it again must not show it twice, so
    // one item is left instead of two, and the move is a single report.
    void addingAShownLimitMovesIt()
    {
        const MetricRef session = ref(claudeId, MetricID::claudeSession());
        Shown shown = show(twoAccounts(), layoutOf({item({session})}));
        // Entries are matched by the end of their property. That is unique here because
        // twoAccounts() has one Claude account; with two, both session entries would be triggered.
        Q_EMIT shown.pane->addMenu()->aboutToShow();
        for (QAction *action : shown.pane->addMenu()->actions())
            if (action->property("metricRef").toString().endsWith(QStringLiteral("|claude.session")))
                action->trigger();
        QCOMPARE(shown.reports(), 1);
        QCOMPARE(shown.layout().items.size(), 1);
        QCOMPARE(shown.pane->sectionOrder().size(), 1);
    }

    // Two items become one in a single report. The first item's id survives, and with it the
    // section that shows it, and the button hides because one item cannot be combined further.
    void combineLeavesTheFirstItem()
    {
        MenuBarItem first = item({ref(claudeId, MetricID::claudeSession())});
        Shown shown = show(twoAccounts(), layoutOf({first, item({ref(codexId, MetricID::codexSession())})}));
        auto *combine = shown.pane->findChild<QPushButton *>(QStringLiteral("combineButton"));
        QVERIFY(combine->isVisible());
        // Taken before the click, to prove afterwards that the section widget was kept and not
        // replaced by a new one for the same item.
        AppUI::MenuBarItemSection *kept = shown.section(0);
        combine->click();
        QCOMPARE(shown.reports(), 1);
        QCOMPARE(shown.layout().items.size(), 1);
        QCOMPARE(shown.layout().items.first().id, first.id);
        QCOMPARE(shown.pane->sectionOrder(), QList<QUuid>{first.id});
        QCOMPARE(shown.section(0), kept);
        QVERIFY(!combine->isVisible());
    }

    // Several accounts of one provider: each part of an item's header names
    // its account; long names are cut with "…" and the header wraps within
    // the pane at the window's smallest size.
    void headersNameTheAccountsOfAProvider()
    {
        // With twoAccounts() this makes three Claude accounts and one Codex account: one with a
        // short name, one with only a long address and one with a long name.
        const AccountID second(QStringLiteral("33333333-3333-4333-8333-333333333333"));
        const AccountID third(QStringLiteral("44444444-4444-4444-8444-444444444444"));
        UsageEngine::AccountList accounts = twoAccounts();
        accounts.append(account(second.rawValue, ProviderID::claude, QStringLiteral("research.and.development@example.com")));
        accounts.append(account(third.rawValue, ProviderID::claude, QStringLiteral("c@example.com"),
                                QStringLiteral("Marketing and Communications")));
        Shown shown = show(accounts, layoutOf({item({ref(claudeId, MetricID::claudeSession()),
                                                     ref(second, MetricID::claudeSession()),
                                                     ref(third, MetricID::claudeSession()),
                                                     ref(codexId, MetricID::codexSession())})}));
        shown.pane->resize(480, 900);
        WidgetLook::settle();
        auto *header = shown.section(0)->findChild<QLabel *>(QStringLiteral("itemHeader"));
        // Both long names are cut to 19 characters plus the ellipsis, 20 in all:
        // "research.and.develo…" and "Marketing and Commu…". "Work" fits and stays whole. Codex
        // has a single account, so its part carries no name.
        QCOMPARE(header->text(), QStringLiteral("Item 1: Claude 5h (Work) + Claude 5h (research.and.develo\u2026) + "
                                                "Claude 5h (Marketing and Commu\u2026) + Codex 5h"));
        QVERIFY(header->wordWrap());
        // Asks how tall the wrapped text has to be at the label's actual width and compares that
        // with the height it got, with one pixel of tolerance. If the layout ignored the wrapping,
        // the last lines would be cut off.
        QVERIFY(header->heightForWidth(header->width()) <= header->height() + 1);
        QCOMPARE(WidgetLook::overflowing(shown.pane.get()), QStringList());
        WidgetLook::saveGrab(shown.pane.get(), QStringLiteral("menubar-pane-account-names"));
    }

    // Covers an item with one limit, one with two and one with none. An item that comes in the
    // layout without limits still gets a section, headed "Empty", so the user can fill or remove
    // it.
    void sectionHeaderAndControls()
    {
        Shown shown = show(twoAccounts(),
                           layoutOf({item({ref(claudeId, MetricID::claudeSession())}),
                                     item({ref(claudeId, MetricID::claudeWeekly()), ref(codexId, MetricID::codexSession())}),
                                     item({})}));
        QCOMPARE(shown.pane->sectionOrder().size(), 3);
        // Looks the section up again at each call, and the number in the text is the position
        // counted from 1, so header(0) starts with "Item 1".
        auto header = [&](int i) {
            return shown.section(i)->findChild<QLabel *>(QStringLiteral("itemHeader"))->text();
        };
        QCOMPARE(header(0), QStringLiteral("Item 1: Claude 5h"));
        // Only the provider names and the joining plus sign are checked here, which leaves the
        // wording of the weekly limit open.
        QVERIFY(header(1).startsWith(QStringLiteral("Item 2: Claude ")));
        QVERIFY(header(1).contains(QStringLiteral(" + Codex ")));
        QCOMPARE(header(2), QStringLiteral("Item 3: Empty"));
        QCOMPARE(shown.section(2)->limitsGroup()->button()->text(), QStringLiteral("Limits shown (0)"));
        QCOMPARE(shown.section(1)->limitsGroup()->button()->text(), QStringLiteral("Limits shown (2)"));
        QVERIFY(!shown.section(1)->limitsGroup()->isOpen());
        // Splitting needs at least two limits, so the button is hidden for the first item and
        // visible for the second.
        QVERIFY(!shown.section(0)->findChild<QPushButton *>(QStringLiteral("splitButton"))->isVisible());
        QVERIFY(shown.section(1)->findChild<QPushButton *>(QStringLiteral("splitButton"))->isVisible());
        WidgetLook::saveGrab(shown.pane.get(), QStringLiteral("menubar-pane"));
    }

    // Both controls are used one after the other on the same section pointer, so the test also
    // requires the section to survive the render that follows the style change.
    void styleAndResetToggle()
    {
        MenuBarItem only = item({ref(claudeId, MetricID::claudeSession())});
        Shown shown = show(twoAccounts(), layoutOf({only}));
        AppUI::MenuBarItemSection *section = shown.section(0);
        auto *style = section->findChild<QComboBox *>(QStringLiteral("stylePicker"));
        QCOMPARE(style->count(), 7);
        QCOMPARE(style->itemText(0), QStringLiteral("Percentage"));
        choose(style, QStringLiteral("dots"));
        QCOMPARE(shown.reports(), 1);
        QCOMPARE(shown.layout().items.first().style, MenuBarStyle::dots);
        // Read after the change has gone through the model, to show that the render puts the
        // picker on the stored style instead of back on the first entry.
        QCOMPARE(style->currentData().toString(), QStringLiteral("dots"));

        auto *reset = section->findChild<QCheckBox *>(QStringLiteral("showsResetToggle"));
        reset->click();
        QCOMPARE(shown.reports(), 2);
        QVERIFY(shown.layout().items.first().showsReset);
        QVERIFY(reset->isChecked());
    }

    void limitTogglesMoveAndRemove()
    {
        const MetricRef session = ref(claudeId, MetricID::claudeSession());
        const MetricRef weekly = ref(claudeId, MetricID::claudeWeekly());
        MenuBarItem first = item({session});
        MenuBarItem second = item({weekly});
        Shown shown = show(twoAccounts(), layoutOf({first, second}));
        AppUI::MenuBarItemSection *section = shown.section(0);
        // The group starts closed, and labels inside a closed group are not visible. It has to be
        // open before the isVisible() checks below mean anything.
        section->limitsGroup()->setOpen(true);
        QCheckBox *weeklyToggle = section->limitToggle(weekly);
        QVERIFY(weeklyToggle && !weeklyToggle->isChecked());
        QVERIFY(section->limitToggle(session)->isChecked());
        QVERIFY(section->limitToggle(ref(codexId, MetricID::codexWeekly())));
        // Reaches the note through the toggle's parent widget, so each limit's row must keep its
        // toggle and its own limitElsewhere label under one parent. With a shared parent,
        // findChild() could return another row's label.
        auto elsewhere = [&](const MetricRef &r) {
            return section->limitToggle(r)->parentWidget()->findChild<QLabel *>(QStringLiteral("limitElsewhere"))
                ->isVisible();
        };
        // Three cases: the weekly limit belongs to the second item and is marked, the session
        // limit is this item's own, and the Codex limit is in no item at all. Only the first
        // counts as elsewhere.
        QVERIFY(elsewhere(weekly));
        QVERIFY(!elsewhere(session));
        QVERIFY(!elsewhere(ref(codexId, MetricID::codexSession())));

        // Ticking a limit of another item moves it here; that item goes.
        weeklyToggle->click();
        QCOMPARE(shown.reports(), 1);
        QCOMPARE(shown.layout().items.size(), 1);
        // The moved limit is added after those already in the item. The old section pointer is
        // still used below, so the surviving item's section must be kept, including its open
        // group.
        QCOMPARE(shown.layout().items.first().refs, (QList<MetricRef>{session, weekly}));
        QCOMPARE(shown.pane->sectionOrder(), QList<QUuid>{first.id});
        QVERIFY(!elsewhere(weekly));
        QCOMPARE(section->limitsGroup()->button()->text(), QStringLiteral("Limits shown (2)"));
        QVERIFY(section->limitsGroup()->isOpen());

        // Unticking every limit removes the item and its section.
        section->limitToggle(session)->click();
        section->limitToggle(weekly)->click();
        // One report for the move and one for each of the two clicks. After the first untick the
        // item still has the weekly limit; the second leaves it empty, which removes it. An item
        // that arrives empty is treated differently and keeps its section, as
        // sectionHeaderAndControls() shows.
        QCOMPARE(shown.reports(), 3);
        QVERIFY(shown.layout().items.isEmpty());
        QVERIFY(shown.pane->sectionOrder().isEmpty());
    }

    // The second Claude account makes both Claude titles ambiguous, so both get a suffix: the
    // account's name where there is one, "(Work)", and otherwise its address. Codex still has one
    // account and gets none.
    void twoAccountsOfOneProviderAreNamed()
    {
        UsageEngine::AccountList accounts = twoAccounts();
        const AccountID other(QStringLiteral("33333333-3333-4333-8333-333333333333"));
        accounts.append(account(other.rawValue, ProviderID::claude, QStringLiteral("home@example.com")));
        Shown shown = show(accounts, layoutOf({item({ref(claudeId, MetricID::claudeSession())})}));
        AppUI::MenuBarItemSection *section = shown.section(0);
        auto title = [&](const MetricRef &r) {
            return section->limitToggle(r)->parentWidget()->findChild<QLabel *>(QStringLiteral("limitTitle"))->text();
        };
        QVERIFY(title(ref(claudeId, MetricID::claudeSession())).endsWith(QStringLiteral(" (Work)")));
        QVERIFY(title(ref(other, MetricID::claudeSession())).endsWith(QStringLiteral(" (home@example.com)")));
        QVERIFY(!title(ref(codexId, MetricID::codexSession())).contains(QLatin1Char('(')));
    }

    // Splitting an item with three limits gives three items in one report, in the order of the
    // limits. The first keeps the original id, so its section can stay.
    void splitAndRemove()
    {
        MenuBarItem three = item({ref(claudeId, MetricID::claudeSession()), ref(claudeId, MetricID::claudeWeekly()),
                                  ref(codexId, MetricID::codexSession())},
                                 MenuBarStyle::bar);
        // The style, the reset flag and the slot label all differ from their defaults. Otherwise
        // items built from scratch would pass for proper copies of the original.
        three.showsReset = true;
        three.slotLabels.insert(ref(claudeId, MetricID::claudeWeekly()), QStringLiteral("wk"));
        Shown shown = show(twoAccounts(), layoutOf({three}));
        shown.section(0)->findChild<QPushButton *>(QStringLiteral("splitButton"))->click();
        QCOMPARE(shown.reports(), 1);
        QCOMPARE(shown.layout().items.size(), 3);
        QCOMPARE(shown.layout().items.first().id, three.id);
        for (const MenuBarItem &each : shown.layout().items) {
            QCOMPARE(each.style, MenuBarStyle::bar);
            QVERIFY(each.showsReset);
        }
        // The weekly limit is second in the original, so it ends up in the second item, and its
        // slot label has to follow it there.
        QCOMPARE(shown.layout().items.at(1).slotLabels.value(ref(claudeId, MetricID::claudeWeekly())),
                 QStringLiteral("wk"));
        QCOMPARE(shown.pane->sectionOrder().size(), 3);

        shown.section(1)->findChild<QPushButton *>(QStringLiteral("removeButton"))->click();
        QCOMPARE(shown.reports(), 2);
        QCOMPARE(shown.layout().items.size(), 2);
        // Removing the middle item moves the third up, and its header must change from "Item 3:"
        // to "Item 2:". The first seven characters hold exactly that part.
        QCOMPARE(shown.section(1)->findChild<QLabel *>(QStringLiteral("itemHeader"))->text().left(7),
                 QStringLiteral("Item 2:"));
    }

    // Value labels are offered when three things hold together: the label mode is automatic, the
    // style is neither compact nor concentric, and the item has at least one limit. The rows that
    // expect false each break one of these and keep the others. The refs column is a number of
    // limits, not the limits themselves.
    void valueLabelsOffered_data()
    {
        QTest::addColumn<int>("label"); // 0 auto, 1 none, 2 custom
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("refs");
        QTest::addColumn<bool>("offered");
        QTest::newRow("auto percent") << 0 << int(MenuBarStyle::percent) << 1 << true;
        QTest::newRow("auto dots") << 0 << int(MenuBarStyle::dots) << 2 << true;
        QTest::newRow("none") << 1 << int(MenuBarStyle::percent) << 1 << false;
        QTest::newRow("custom") << 2 << int(MenuBarStyle::percent) << 1 << false;
        QTest::newRow("compact") << 0 << int(MenuBarStyle::compact) << 1 << false;
        QTest::newRow("concentric") << 0 << int(MenuBarStyle::concentric) << 1 << false;
        QTest::newRow("no limit") << 0 << int(MenuBarStyle::percent) << 0 << false;
    }

    void valueLabelsOffered()
    {
        QFETCH(int, label);
        QFETCH(int, style);
        QFETCH(int, refs);
        QFETCH(bool, offered);
        QList<MetricRef> list{ref(claudeId, MetricID::claudeSession()), ref(claudeId, MetricID::claudeWeekly())};
        // Takes the first limits of the list: 0 gives an item without any, 1 the session limit, 2
        // both. The style travels through the table as an int and is turned back into the enum
        // here.
        MenuBarItem it = item(list.mid(0, refs), MenuBarStyle(style));
        it.label = label == 0 ? MenuBarUI::LabelMode::automatic()
                              : label == 1 ? MenuBarUI::LabelMode::none() : MenuBarUI::LabelMode::custom(QStringLiteral("x"));
        // The rule is checked twice, once as a plain function of the item and once as the
        // visibility of the group in a shown pane, so the two cannot drift apart unnoticed.
        QCOMPARE(AppUI::MenuBarItemSection::offersValueLabels(it), offered);
        Shown shown = show(twoAccounts(), layoutOf({it}));
        QCOMPARE(shown.section(0)->valueLabelsGroup()->isVisible(), offered);
    }

    // --- The label editor ----------------------------------------------------

    void labelEditorModes()
    {
        MenuBarItem only = item({ref(claudeId, MetricID::claudeSession())});
        Shown shown = show(twoAccounts(), layoutOf({only}));
        AppUI::MenuBarItemSection *section = shown.section(0);
        auto *picker = section->findChild<QComboBox *>(QStringLiteral("labelModePicker"));
        auto *row = section->findChild<QWidget *>(QStringLiteral("labelTextRow"));
        auto *field = section->findChild<QLineEdit *>(QStringLiteral("labelTextField"));
        QCOMPARE(picker->currentData().toString(), QStringLiteral("auto"));
        QVERIFY(!row->isVisible());

        // No custom text has been stored yet, so the editor starts with "AI" and reports it at
        // once. The text row appears with the mode.
        choose(picker, QStringLiteral("custom"));
        QCOMPARE(shown.reports(), 1);
        QCOMPARE(shown.layout().items.first().label, MenuBarUI::LabelMode::custom(QStringLiteral("AI")));
        QVERIFY(row->isVisible());
        QCOMPARE(field->text(), QStringLiteral("AI"));

        // Selecting everything first makes the typed text replace "AI" instead of being added to
        // it.
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("Team"));
        // Typing is not reported; Return is what stores the text. A second Return with the text
        // unchanged must leave the count at 2.
        QCOMPARE(shown.reports(), 1);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(shown.reports(), 2);
        QCOMPARE(shown.layout().items.first().label, MenuBarUI::LabelMode::custom(QStringLiteral("Team")));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(shown.reports(), 2);

        choose(picker, QStringLiteral("none"));
        QCOMPARE(shown.reports(), 3);
        QCOMPARE(shown.layout().items.first().label, MenuBarUI::LabelMode::none());
        QVERIFY(!row->isVisible());
        // The layout now holds the mode none, yet going back to custom brings "Team" again and not
        // the starting text "AI". The editor has to remember the last text across the other modes.
        choose(picker, QStringLiteral("custom"));
        QCOMPARE(shown.layout().items.first().label, MenuBarUI::LabelMode::custom(QStringLiteral("Team")));
        QCOMPARE(field->text(), QStringLiteral("Team"));

        // Cleared and submitted: an empty custom label.
        field->clear();
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(shown.layout().items.first().label, MenuBarUI::LabelMode::custom(QString()));
        // An empty custom label stays custom. Treating it as automatic would bring back a label
        // that the user has just cleared.
        QCOMPARE(picker->currentData().toString(), QStringLiteral("custom"));
    }

    // Changing the mode wins over text that was typed but not submitted. "Older" must not be
    // stored on the way, which the single report proves, and it must not overwrite the automatic
    // mode afterwards.
    void labelTextTypedThenModeChangedIsDropped()
    {
        MenuBarItem only = item({ref(claudeId, MetricID::claudeSession())});
        only.label = MenuBarUI::LabelMode::custom(QStringLiteral("Old"));
        Shown shown = show(twoAccounts(), layoutOf({only}));
        AppUI::MenuBarItemSection *section = shown.section(0);
        auto *field = section->findChild<QLineEdit *>(QStringLiteral("labelTextField"));
        QCOMPARE(field->text(), QStringLiteral("Old"));
        QTest::keyClicks(field, QStringLiteral("er"));
        choose(section->findChild<QComboBox *>(QStringLiteral("labelModePicker")), QStringLiteral("auto"));
        QCOMPARE(shown.reports(), 1);
        QCOMPARE(shown.layout().items.first().label, MenuBarUI::LabelMode::automatic());
    }

    // Hiding the pane stores pending text without Return, but only if the user typed something.
    // Without that condition, merely opening and closing the pane would report changes.
    void labelTextSavedWhenThePaneGoesOnlyWhenEdited()
    {
        MenuBarItem only = item({ref(claudeId, MetricID::claudeSession())});
        only.label = MenuBarUI::LabelMode::custom(QStringLiteral("Old"));
        {
            // The inner block destroys the first pane before the second is built, so its zero
            // reports and the later single report come from separate harnesses.
            Shown shown = show(twoAccounts(), layoutOf({only}));
            shown.pane->hide();
            shown.pane->commitPendingEdits();
            QCOMPARE(shown.reports(), 0);
        }
        Shown shown = show(twoAccounts(), layoutOf({only}));
        auto *field = shown.section(0)->findChild<QLineEdit *>(QStringLiteral("labelTextField"));
        QTest::keyClicks(field, QStringLiteral("er"));
        shown.pane->hide();
        QCOMPARE(shown.reports(), 1);
        QCOMPARE(shown.layout().items.first().label, MenuBarUI::LabelMode::custom(QStringLiteral("Older")));
        // Hiding has already stored the edit and it is no longer pending, so an explicit commit
        // afterwards must not report it again.
        shown.pane->commitPendingEdits();
        QCOMPARE(shown.reports(), 1);
    }

    // Each stored edit re-renders the pane while the others still wait:
    // every section's edit is stored, whatever the renders replaced.
    void labelTextsOfEverySectionSavedWhenThePaneGoes()
    {
        // Two items have the custom label "L" and the third keeps the automatic one. Typing the
        // index gives "L0" and "L1", and the untouched third section adds no report, hence exactly
        // two.
        QList<MenuBarItem> items;
        for (const MetricID &metric : {MetricID::claudeSession(), MetricID::claudeWeekly()}) {
            MenuBarItem it = item({ref(claudeId, metric)});
            it.label = MenuBarUI::LabelMode::custom(QStringLiteral("L"));
            items.append(it);
        }
        items.append(item({ref(codexId, MetricID::codexSession())}));
        Shown shown = show(twoAccounts(), layoutOf(items));
        for (int i = 0; i < 2; ++i)
            QTest::keyClicks(shown.section(i)->findChild<QLineEdit *>(QStringLiteral("labelTextField")),
                             QString::number(i));
        shown.pane->hide();
        QCOMPARE(shown.reports(), 2);
        QCOMPARE(shown.layout().items.at(0).label, MenuBarUI::LabelMode::custom(QStringLiteral("L0")));
        QCOMPARE(shown.layout().items.at(1).label, MenuBarUI::LabelMode::custom(QStringLiteral("L1")));
    }

    // Here the pending edits are in several fields of one section. Storing the first must not lose
    // the second, and the field that was not edited must leave no entry in slotLabels.
    void slotTextsOfEveryFieldSavedWhenThePaneGoes()
    {
        const QList<MetricRef> refs{ref(claudeId, MetricID::claudeSession()), ref(claudeId, MetricID::claudeWeekly()),
                                    ref(codexId, MetricID::codexSession())};
        Shown shown = show(twoAccounts(), layoutOf({item(refs)}));
        AppUI::MenuBarItemSection *section = shown.section(0);
        section->valueLabelsGroup()->setOpen(true);
        for (int i = 0; i < 2; ++i)
            QTest::keyClicks(slotEdit(section, refs[i]), QStringLiteral("S%1").arg(i));
        shown.pane->hide();
        QCOMPARE(shown.reports(), 2);
        QCOMPARE(shown.layout().items.first().slotLabels.value(refs[0]), QStringLiteral("S0"));
        QCOMPARE(shown.layout().items.first().slotLabels.value(refs[1]), QStringLiteral("S1"));
        QVERIFY(!shown.layout().items.first().slotLabels.contains(refs[2]));
    }

    void labelChangedElsewhereShowsAtNextRender()
    {
        MenuBarItem only = item({ref(claudeId, MetricID::claudeSession())});
        Shown shown = show(twoAccounts(), layoutOf({only}));
        // updatingItem() gives a changed layout and leaves the model alone; setLayout() then puts
        // it in from outside the pane. The text field must follow without sending the change back
        // as a report.
        MenuBarLayout changed = shown.layout().updatingItem(
            only.id, [](MenuBarItem &it) { it.label = MenuBarUI::LabelMode::custom(QStringLiteral("Ext")); });
        shown.harness->model->setLayout(changed);
        auto *field = shown.section(0)->findChild<QLineEdit *>(QStringLiteral("labelTextField"));
        QVERIFY(field->isVisible());
        QCOMPARE(field->text(), QStringLiteral("Ext"));
        QCOMPARE(shown.reports(), 0);
    }

    // --- Slot label fields -----------------------------------------------------

    void slotFieldStoresOnReturn()
    {
        const MetricRef session = ref(claudeId, MetricID::claudeSession());
        MenuBarItem only = item({session});
        Shown shown = show(twoAccounts(), layoutOf({only}));
        AppUI::MenuBarItemSection *section = shown.section(0);
        section->valueLabelsGroup()->setOpen(true);
        QLineEdit *field = slotEdit(section, session);
        QVERIFY(field && field->isVisible());
        // The placeholder gives an empty field something to show while the slot is automatic. The
        // reset button is hidden in that state because there is no entry to remove.
        QVERIFY(!field->placeholderText().isEmpty());
        auto *reset = section->slotField(session)->findChild<QToolButton *>(QStringLiteral("slotResetButton"));
        QVERIFY(!reset->isVisible());

        // An automatic slot left empty stores nothing.
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(shown.reports(), 0);
        // Spaces are trimmed before the decision, so this counts as empty and creates no entry.
        QTest::keyClicks(field, QStringLiteral("   "));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(shown.reports(), 0);

        field->clear();
        QTest::keyClicks(field, QStringLiteral("  5h  "));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(shown.reports(), 1);
        QCOMPARE(shown.layout().items.first().slotLabels.value(session), QStringLiteral("5h"));
        // The stored text is the trimmed "5h", but the field keeps what was typed. The next Return
        // trims again, finds "5h" already stored and reports nothing.
        QCOMPARE(field->text(), QStringLiteral("  5h  "));
        QVERIFY(reset->isVisible());
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(shown.reports(), 1);

        // Emptied: the label is hidden, the entry stays.
        field->clear();
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(shown.reports(), 2);
        // Emptying a field means two things: without an entry it stores nothing, with one it
        // stores an empty text. contains() is needed here because value() returns an empty string
        // for a missing key as well.
        QVERIFY(shown.layout().items.first().slotLabels.contains(session));
        QCOMPARE(shown.layout().items.first().slotLabels.value(session), QString());
        QVERIFY(reset->isVisible());

        // Reset removes the entry altogether, which is the way back from a hidden label to the
        // automatic one.
        reset->click();
        QCOMPARE(shown.reports(), 3);
        QVERIFY(!shown.layout().items.first().slotLabels.contains(session));
        QVERIFY(!reset->isVisible());
        QCOMPARE(field->text(), QString());
    }

    void slotFieldSavesOnLeavingOnlyWhenEdited()
    {
        const MetricRef session = ref(claudeId, MetricID::claudeSession());
        MenuBarItem only = item({session});
        // Spaces put straight into the layout, which the field itself would not store. They expose
        // a comparison of the trimmed text with the stored one: "" differs from "  ", so leaving
        // would report a change nobody made.
        only.slotLabels.insert(session, QStringLiteral("  "));
        Shown shown = show(twoAccounts(), layoutOf({only}));
        AppUI::MenuBarItemSection *section = shown.section(0);
        section->valueLabelsGroup()->setOpen(true);
        QLineEdit *field = slotEdit(section, session);
        QCOMPARE(field->text(), QStringLiteral("  "));

        // Not edited: closing the group and leaving the pane store nothing,
        // although the stored text differs from its trimmed form.
        section->valueLabelsGroup()->setOpen(false);
        shown.pane->hide();
        shown.pane->commitPendingEdits();
        QCOMPARE(shown.reports(), 0);

        // Edited: leaving stores it.
        shown.pane->show();
        section->valueLabelsGroup()->setOpen(true);
        // Clearing and typing marks the field as edited. The same pointer is used after the pane
        // was hidden and shown again, so the field must not have been rebuilt.
        field->clear();
        QTest::keyClicks(field, QStringLiteral("Sess"));
        QCOMPARE(shown.reports(), 0);
        shown.pane->hide();
        QCOMPARE(shown.reports(), 1);
        QCOMPARE(shown.layout().items.first().slotLabels.value(session), QStringLiteral("Sess"));
    }

    void slotFieldKeepsTextAcrossRenders()
    {
        const MetricRef session = ref(claudeId, MetricID::claudeSession());
        const MetricRef weekly = ref(claudeId, MetricID::claudeWeekly());
        Shown shown = show(twoAccounts(), layoutOf({item({session, weekly})}));
        AppUI::MenuBarItemSection *section = shown.section(0);
        section->valueLabelsGroup()->setOpen(true);
        QLineEdit *field = slotEdit(section, weekly);
        QTest::keyClicks(field, QStringLiteral("typed"));
        // Changes another setting while "typed" is still pending. The change re-renders the
        // section, and the count of 1 shows that the pending text was not stored along with it.
        section->findChild<QCheckBox *>(QStringLiteral("showsResetToggle"))->click();
        QCOMPARE(shown.reports(), 1);
        // Compares the widgets themselves: a new field with the same text would still lose the
        // cursor and the focus while the user types.
        QCOMPARE(slotEdit(section, weekly), field);
        QCOMPARE(field->text(), QStringLiteral("typed"));
        QVERIFY(section->valueLabelsGroup()->isOpen());
    }

    // --- Appearance --------------------------------------------------------------

    void colorChoices()
    {
        Shown shown = show(twoAccounts(), {});
        AppUI::AppearanceSection *appearance = shown.pane->appearance();
        auto *colors = appearance->findChild<QComboBox *>(QStringLiteral("colorModePicker"));
        auto *wellRow = appearance->findChild<QWidget *>(QStringLiteral("colorWellRow"));
        QCOMPARE(colors->currentData().toString(), QStringLiteral("level"));
        QVERIFY(!wellRow->isVisible());

        // Custom starts from a fixed blue, reported at once, and the colour well appears with the
        // mode.
        choose(colors, QStringLiteral("custom"));
        QCOMPARE(shown.reports(), 1);
        QCOMPARE(shown.layout().appearance.colorMode, MenuBarUI::ColorMode::custom(QStringLiteral("#3B82F6")));
        QVERIFY(wellRow->isVisible());

        // Already custom: nothing is reported, the colour stays.
        shown.harness->model->updateLayout([](MenuBarLayout &l) {
            l.appearance.colorMode = MenuBarUI::ColorMode::custom(QStringLiteral("#FF0000"));
        });
        // The count is taken after the change made through the model, so the comparison covers
        // just the repeated choice that follows.
        const int before = shown.reports();
        choose(colors, QStringLiteral("custom"));
        QCOMPARE(shown.reports(), before);
        QCOMPARE(shown.layout().appearance.colorMode.hex, QStringLiteral("#FF0000"));

        choose(colors, QStringLiteral("mono"));
        QCOMPARE(shown.layout().appearance.colorMode, MenuBarUI::ColorMode::monochrome());
        choose(colors, QStringLiteral("custom"));
        // The starting blue returns, not the "#FF0000" from before. Unlike the label editor, this
        // picker does not bring back the last custom value after another mode.
        QCOMPARE(shown.layout().appearance.colorMode.hex, QStringLiteral("#3B82F6"));

        // The same level choice again still reports.
        choose(colors, QStringLiteral("level"));
        const int levels = shown.reports();
        choose(colors, QStringLiteral("level"));
        QCOMPARE(shown.reports(), levels + 1);
    }

    // "#12345" has five digits and cannot be read as a colour. Showing the pane and opening the
    // chooser must leave that text untouched; it is replaced when a colour is picked.
    void colorWell()
    {
        MenuBarLayout layout;
        layout.appearance.colorMode = MenuBarUI::ColorMode::custom(QStringLiteral("#12345"));
        Shown shown = show(twoAccounts(), layout);
        AppUI::AppearanceSection *appearance = shown.pane->appearance();
        // Unreadable text: the well shows the system blue; the text stays.
        QCOMPARE(appearance->wellColor(), QColor(0, 122, 255));
        appearance->findChild<QToolButton *>(QStringLiteral("colorWell"))->click();
        QCOMPARE(shown.chooser->openCount, 1);
        // The chooser opens with the colour the well displays, so the fallback blue is passed on
        // as well. Opening alone reports nothing.
        QCOMPARE(shown.chooser->openedWith, QColor(0, 122, 255));
        QCOMPARE(shown.reports(), 0);
        QCOMPARE(shown.layout().appearance.colorMode.hex, QStringLiteral("#12345"));

        shown.chooser->pick(QColor(255, 0, 0));
        QCOMPARE(shown.reports(), 1);
        QCOMPARE(shown.layout().appearance.colorMode, MenuBarUI::ColorMode::custom(QStringLiteral("#FF0000")));
        QCOMPARE(appearance->wellColor(), QColor(255, 0, 0));
    }

    void hexString_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("hex");
        QTest::newRow("red") << QColor(255, 0, 0) << QStringLiteral("#FF0000");
        // 0.5 of 255 is 127.5, which becomes 128, or 80 in hex. Cutting off the fraction would
        // give 7F.
        QTest::newRow("half rounds up") << QColor::fromRgbF(0.5f, 0.5f, 0.5f) << QStringLiteral("#808080");
        QTest::newRow("lower case digits") << QColor(0xab, 0xcd, 0xef) << QStringLiteral("#ABCDEF");
        QTest::newRow("alpha ignored") << QColor(1, 2, 3, 4) << QStringLiteral("#010203");
        // The extended form can hold components outside 0 to 1. Red and green are set once more on
        // it so that they really are 1.5 and -0.25. Clamping makes them FF and 00, while blue, 0.2
        // of 255, is 51 or 33 in hex.
        QColor extended = QColor::fromRgbF(1.5f, -0.25f, 0.2f).toExtendedRgb();
        extended.setRedF(1.5f);
        extended.setGreenF(-0.25f);
        QTest::newRow("outside sRGB clamped") << extended << QStringLiteral("#FF0033");
    }

    void hexString()
    {
        QFETCH(QColor, color);
        QFETCH(QString, hex);
        QCOMPARE(AppUI::AppearanceSection::hexString(color), std::optional<QString>(hex));
        // An invalid colour gives no text at all, so a caller can tell it from black. The check
        // does not depend on the row and runs with each.
        QCOMPARE(AppUI::AppearanceSection::hexString(QColor()), std::optional<QString>());
    }

    void showPickerAndToggles()
    {
        Shown shown = show(twoAccounts(), {});
        AppUI::AppearanceSection *appearance = shown.pane->appearance();
        choose(appearance->findChild<QComboBox *>(QStringLiteral("displayValuePicker")), QStringLiteral("remaining"));
        QCOMPARE(shown.reports(), 1);
        QCOMPARE(shown.layout().appearance.displayValue, MenuBarUI::MenuBarAppearance::DisplayValue::remaining);

        auto *marker = appearance->findChild<QCheckBox *>(QStringLiteral("timeMarkerToggle"));
        auto *pace = appearance->findChild<QCheckBox *>(QStringLiteral("paceColorsToggle"));
        auto *icons = appearance->findChild<QCheckBox *>(QStringLiteral("providerIconsToggle"));
        // All three options are on at the start, so one click on a toggle switches it off.
        QVERIFY(marker->isChecked() && pace->isChecked() && icons->isChecked());
        marker->click();
        QCOMPARE(shown.reports(), 2);
        QVERIFY(!shown.layout().appearance.showsTimeMarker);
        // Switching the time marker off must neither disable the pace colours nor change their
        // stored value.
        QVERIFY(pace->isEnabled());
        QVERIFY(shown.layout().appearance.showsPaceColors);
        icons->click();
        QVERIFY(!shown.layout().appearance.showsProviderIcons);
        QCOMPARE(shown.reports(), 3);
        WidgetLook::saveGrab(shown.pane.get(), QStringLiteral("menubar-appearance"));
    }
};

// The pane consists of widgets, which need a QApplication; QTEST_MAIN creates one when the Widgets
// module is in use.
QTEST_MAIN(TestMenuBarPane)
#include "tst_MenuBarPane.moc"
