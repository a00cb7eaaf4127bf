// The appearance group of the menu-bar editor: its entries and states for
// each colour mode, the display value and the three switches, what each
// entry does to the layout's appearance, the hex colour question with its
// answers, and the colour samples.
#include "MenuBarEditorTestSupport.h"

#include <QAction>
#include <QColor>
#include <QImage>
#include <QMenu>

using namespace EditorTest;
using MenuBarUI::ColorMode;
using MenuBarUI::MenuBarAppearance;

// Builds editor menus from a Fixture, reads them as text lines or single entries, runs an entry
// and compares the layout it leaves behind. Each function ending in _data fills the table for the
// test of the same name, which Qt Test runs once per row. Order counts inside a test: the layout
// and any prepared prompt answer are set first, then the menu is built, then the entry is run.
// Tests that change the layout ask for a new menu before they read it again. The last two tests
// turn to the colour images and to filling one real QMenu repeatedly.
class TestMenuBarEditorAppearance : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void group_data();
    void group();
    void colorsMenu_data();
    void colorsMenu();
    void entriesChangeOneField_data();
    void entriesChangeOneField();
    void hexPrompt_data();
    void hexPrompt();
    void hexPromptAsks();
    void presets();
    void swatch();
    void rebuildingTheShownMenuKeepsItsSize();
};

namespace {

// Gives the row only when it also has a submenu, so callers can go straight on to row->submenu.
// The pointer leads into the given menu and is good only as long as that menu lives.
const MenuItem *colors(const MenuModel &menu)
{
    const MenuItem *row = entry(menu, QStringLiteral("Colors"));
    return row && row->submenu ? row : nullptr;
}

// The appearance group: everything after the last separator that precedes
// "Colors".
QStringList groupLines(const MenuModel &menu)
{
    const QStringList all = lines(menu);
    // The search is for the whole rendered line, with the " >" that marks a submenu. A "Colors"
    // row without a submenu is therefore not found, and the result is an empty list that matches
    // no expected group.
    const qsizetype start = all.indexOf(QStringLiteral("Colors >"));
    return start < 0 ? QStringList() : all.mid(start);
}

// The three switches are plain bools, so swapped arguments still compile. Their order is time
// marker, pace colours, provider icons: true, false, true means marker on, pace off, icons on.
MenuBarAppearance appearance(ColorMode mode, MenuBarAppearance::DisplayValue value, bool marker, bool pace, bool icons)
{
    MenuBarAppearance result;
    result.colorMode = std::move(mode);
    result.displayValue = value;
    result.showsTimeMarker = marker;
    result.showsPaceColors = pace;
    result.showsProviderIcons = icons;
    return result;
}

} // namespace

void TestMenuBarEditorAppearance::group_data()
{
    QTest::addColumn<MenuBarAppearance>("start");
    QTest::addColumn<QStringList>("expected");
    using DV = MenuBarAppearance::DisplayValue;

    QTest::newRow("default") << MenuBarAppearance() << defaultAppearanceLines();
    // The two display values exclude each other, so one of them stays ticked even with every
    // switch off. Monochrome leaves no trace in these lines, as the colour mode shows only inside
    // the submenu.
    QTest::newRow("remaining, all off")
        << appearance(ColorMode::monochrome(), DV::remaining, false, false, false)
        << QStringList{QStringLiteral("Colors >"), QStringLiteral("[ ] Show Percent Used"),
                       QStringLiteral("[x] Show Percent Remaining"), QStringLiteral("-"),
                       QStringLiteral("[ ] Show Time Marker"), QStringLiteral("[ ] Color by Pace"),
                       QStringLiteral("[ ] Show Provider Icons")};
}

void TestMenuBarEditorAppearance::group()
{
    QFETCH(MenuBarAppearance, start);
    QFETCH(QStringList, expected);
    Fixture fixture;
    fixture.layout.appearance = start;
    const auto menu = fixture.menu();
    QCOMPARE(groupLines(*menu), expected);
    // After a separator, at the very end, nothing indented.
    const QStringList all = lines(*menu);
    // Counted from the end, which pins the group to the bottom of the menu. With the 7 lines of
    // the second row, the separator has to be the eighth line from the end.
    QCOMPARE(all.at(all.size() - expected.size() - 1), QStringLiteral("-"));
    for (qsizetype i = menu->items.size() - expected.size(); i < menu->items.size(); ++i)
        QCOMPARE(menu->items[i].indent, 0);
    QCOMPARE(entry(*menu, QStringLiteral("Show Time Marker"))->toolTip,
             QStringLiteral("A tick on bars and rings where an even pace would be by now."));
    QCOMPARE(entry(*menu, QStringLiteral("Color by Pace"))->toolTip,
             QStringLiteral("Green when you're using less than an even pace, blue when on pace, red when ahead of it."));
    // The row only opens its submenu; choosing the row itself must do nothing.
    QVERIFY(!colors(*menu)->action);
}

void TestMenuBarEditorAppearance::colorsMenu_data()
{
    QTest::addColumn<ColorMode>("mode");
    QTest::addColumn<QStringList>("expected");

    const QString off = QStringLiteral("[ ] ");
    const QString on = QStringLiteral("[x] ");
    // Builds the expected submenu: two modes, a separator, five presets and the free colour.
    // preset is an index into names, and -1 equals no index, so no preset gets a tick. For
    // example, table(false, false, 2, …) ticks Pink alone.
    const auto table = [&](bool usage, bool mono, int preset, const QString &last) {
        QStringList result{(usage ? on : off) + QStringLiteral("By Usage Level"),
                           (mono ? on : off) + QStringLiteral("Monochrome"), QStringLiteral("-")};
        const QStringList names{QStringLiteral("Blue"), QStringLiteral("Purple"), QStringLiteral("Pink"),
                                QStringLiteral("Orange"), QStringLiteral("Teal")};
        for (int i = 0; i < names.size(); ++i)
            result.append((i == preset ? on : off) + names[i]);
        result.append(last);
        return result;
    };

    QTest::newRow("usage level") << ColorMode::usageLevel() << table(true, false, -1, off + QStringLiteral("Other Color…"));
    QTest::newRow("monochrome") << ColorMode::monochrome() << table(false, true, -1, off + QStringLiteral("Other Color…"));
    QTest::newRow("preset") << ColorMode::custom(QStringLiteral("#3B82F6"))
                            << table(false, false, 0, off + QStringLiteral("Other Color…"));
    // The stored text is lower case while the preset is #EC4899, so the match must ignore case.
    // Index 2 is Pink, and the last entry stays unticked under its plain title.
    QTest::newRow("preset in lower case") << ColorMode::custom(QStringLiteral("#ec4899"))
                                          << table(false, false, 2, off + QStringLiteral("Other Color…"));
    QTest::newRow("other colour") << ColorMode::custom(QStringLiteral("#123456"))
                                  << table(false, false, -1, on + QStringLiteral("Other: #123456…"));
    QTest::newRow("other colour upper-cased") << ColorMode::custom(QStringLiteral("#abcdef"))
                                              << table(false, false, -1, on + QStringLiteral("Other: #ABCDEF…"));
    // Compared as text: the preset's digits without "#" are not the preset.
    QTest::newRow("preset without hash") << ColorMode::custom(QStringLiteral("14b8a6"))
                                         << table(false, false, -1, on + QStringLiteral("Other: 14B8A6…"));
    // A text that is no colour is still shown, upper-cased and ticked, so the user can see what
    // the layout holds. The menu does not fall back to another mode here.
    QTest::newRow("unreadable") << ColorMode::custom(QStringLiteral("tomato"))
                                << table(false, false, -1, on + QStringLiteral("Other: TOMATO…"));
}

void TestMenuBarEditorAppearance::colorsMenu()
{
    QFETCH(ColorMode, mode);
    QFETCH(QStringList, expected);
    Fixture fixture;
    fixture.layout.appearance.colorMode = mode;
    const auto menu = fixture.menu();
    const MenuItem *row = colors(*menu);
    QVERIFY(row);
    QCOMPARE(lines(*row->submenu), expected);
    for (const MenuItem &item : row->submenu->items)
        QCOMPARE(item.indent, 0);
}

void TestMenuBarEditorAppearance::entriesChangeOneField_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("inColors");
    QTest::addColumn<MenuBarAppearance>("start");
    QTest::addColumn<MenuBarAppearance>("expected");
    using DV = MenuBarAppearance::DisplayValue;

    // The starting point for every row: custom colour #123456, remaining, marker on, pace off,
    // icons on. Each entry below sets a value that differs from this one, apart from "remaining
    // again", so an entry that did nothing would be noticed.
    const MenuBarAppearance mixed = appearance(ColorMode::custom(QStringLiteral("#123456")), DV::remaining, true, false, true);
    // Changes a copy and leaves mixed alone, so the rows do not build on one another. The expected
    // value then differs from the start in the one field that the lambda touches.
    const auto with = [&](auto change) {
        MenuBarAppearance copy = mixed;
        change(copy);
        return copy;
    };

    QTest::newRow("used") << QStringLiteral("Show Percent Used") << false << mixed
                          << with([](MenuBarAppearance &a) { a.displayValue = DV::used; });
    // Choosing the value already in force must not toggle it off: start and expected are the same.
    // The test still counts one change for this row.
    QTest::newRow("remaining again") << QStringLiteral("Show Percent Remaining") << false << mixed << mixed;
    QTest::newRow("time marker") << QStringLiteral("Show Time Marker") << false << mixed
                                 << with([](MenuBarAppearance &a) { a.showsTimeMarker = false; });
    QTest::newRow("pace colours") << QStringLiteral("Color by Pace") << false << mixed
                                  << with([](MenuBarAppearance &a) { a.showsPaceColors = true; });
    QTest::newRow("provider icons") << QStringLiteral("Show Provider Icons") << false << mixed
                                    << with([](MenuBarAppearance &a) { a.showsProviderIcons = false; });
    QTest::newRow("usage level") << QStringLiteral("By Usage Level") << true << mixed
                                 << with([](MenuBarAppearance &a) { a.colorMode = ColorMode::usageLevel(); });
    QTest::newRow("monochrome") << QStringLiteral("Monochrome") << true << mixed
                                << with([](MenuBarAppearance &a) { a.colorMode = ColorMode::monochrome(); });
    QTest::newRow("blue") << QStringLiteral("Blue") << true << mixed
                          << with([](MenuBarAppearance &a) { a.colorMode = ColorMode::custom(QStringLiteral("#3B82F6")); });
    QTest::newRow("pink") << QStringLiteral("Pink") << true << mixed
                          << with([](MenuBarAppearance &a) { a.colorMode = ColorMode::custom(QStringLiteral("#EC4899")); });
    QTest::newRow("purple") << QStringLiteral("Purple") << true << mixed
                            << with([](MenuBarAppearance &a) { a.colorMode = ColorMode::custom(QStringLiteral("#8B5CF6")); });
    QTest::newRow("orange") << QStringLiteral("Orange") << true << mixed
                            << with([](MenuBarAppearance &a) { a.colorMode = ColorMode::custom(QStringLiteral("#F97316")); });
    QTest::newRow("teal") << QStringLiteral("Teal") << true << mixed
                          << with([](MenuBarAppearance &a) { a.colorMode = ColorMode::custom(QStringLiteral("#14B8A6")); });
}

void TestMenuBarEditorAppearance::entriesChangeOneField()
{
    QFETCH(QString, title);
    QFETCH(bool, inColors);
    QFETCH(MenuBarAppearance, start);
    QFETCH(MenuBarAppearance, expected);

    Fixture fixture;
    fixture.store.setAccounts({account(claudeId, ProviderID::claude, QStringLiteral("ada"))});
    // A real item with a non-default look of its own gives the later comparison something to lose.
    // An appearance entry that rebuilt the layout from scratch would drop it.
    const QList<MenuBarItem> items{item(firstItemId, {{claudeId, MetricID::claudeSession()}}, MenuBarStyle::dots)};
    fixture.layout = MenuBarLayout(items, start);
    const auto menu = fixture.menu();
    const MenuItem *row = inColors ? entry(*colors(*menu)->submenu, title) : entry(*menu, title);
    QVERIFY(run(row));
    // One run reports exactly one change. The comparisons that follow cover the appearance, the
    // items and the version, so a side effect on the rest of the layout fails the row.
    QCOMPARE(fixture.changes.size(), 1);
    QCOMPARE(fixture.layout.appearance, expected);
    QCOMPARE(fixture.layout.items, items);
    QCOMPARE(fixture.layout.version, MenuBarLayout::currentVersion);
}

void TestMenuBarEditorAppearance::hexPrompt_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("answer");
    // An empty optional means that the answer must leave the layout untouched; otherwise it holds
    // the normalised text to be stored. The button column is an index into the buttons, 0 for Save
    // and 1 for Cancel, and -1 stands for a prompt closed without either.
    QTest::addColumn<std::optional<QString>>("stored");

    using Hex = std::optional<QString>;
    QTest::newRow("lower case with spaces") << 0 << QStringLiteral("  14b8a6 ") << Hex(QStringLiteral("#14B8A6"));
    QTest::newRow("without hash") << 0 << QStringLiteral("3b82f6") << Hex(QStringLiteral("#3B82F6"));
    QTest::newRow("with hash") << 0 << QStringLiteral("#a1B2c3") << Hex(QStringLiteral("#A1B2C3"));
    // A tab and a no-break space around the text are stripped like ordinary spaces. The "line
    // break" row below shows the limit: a trailing newline is not stripped and makes the answer
    // invalid.
    QTest::newRow("tab and no-break space") << 0 << QStringLiteral("\t#000000\u00A0") << Hex(QStringLiteral("#000000"));
    QTest::newRow("five digits") << 0 << QStringLiteral("#12345") << Hex();
    QTest::newRow("seven digits") << 0 << QStringLiteral("1234567") << Hex();
    QTest::newRow("name") << 0 << QStringLiteral("tomato") << Hex();
    QTest::newRow("two hashes") << 0 << QStringLiteral("##123456") << Hex();
    // Six characters long, so a length check alone would pass it. A number parser that accepts a
    // leading sign would pass it too, which is why each character has to be a hex digit.
    QTest::newRow("sign inside") << 0 << QStringLiteral("+12345") << Hex();
    QTest::newRow("inner space") << 0 << QStringLiteral("12 3456") << Hex();
    QTest::newRow("line break") << 0 << QStringLiteral("123456\n") << Hex();
    QTest::newRow("just hash") << 0 << QStringLiteral("#") << Hex();
    QTest::newRow("empty") << 0 << QString() << Hex();
    // The text is a valid colour in this row and the next, so only the button can be the reason
    // that nothing is stored.
    QTest::newRow("cancel") << 1 << QStringLiteral("123456") << Hex();
    QTest::newRow("closed") << -1 << QStringLiteral("123456") << Hex();
}

void TestMenuBarEditorAppearance::hexPrompt()
{
    QFETCH(int, button);
    QFETCH(QString, answer);
    QFETCH(std::optional<QString>, stored);

    Fixture fixture;
    fixture.layout.appearance.colorMode = ColorMode::monochrome();
    // Set before the prompt so that the end of the test can show that saving a colour leaves the
    // pace switch as it was.
    fixture.layout.appearance.showsPaceColors = false;
    fixture.prompt->answerWith(button, answer);
    // The menu is a temporary here. It lives until the end of the full expression, so the entry
    // found in it can still be used while run() carries it out.
    QVERIFY(run(entry(*colors(*fixture.menu())->submenu, QStringLiteral("Other Color…"))));
    QCOMPARE(fixture.prompt->requests.size(), 1);
    // Refused and cancelled answers look the same from outside: no change, the old mode kept, and
    // no second prompt to explain or ask again.
    if (!stored) {
        // Nothing happens and nothing is said.
        QVERIFY(fixture.changes.isEmpty());
        QCOMPARE(fixture.prompt->requests.size(), 1);
        QCOMPARE(fixture.layout.appearance.colorMode, ColorMode::monochrome());
        return;
    }
    QCOMPARE(fixture.changes.size(), 1);
    QCOMPARE(fixture.layout.appearance.colorMode, ColorMode::custom(*stored));
    QVERIFY(!fixture.layout.appearance.showsPaceColors);
}

void TestMenuBarEditorAppearance::hexPromptAsks()
{
    Fixture fixture;
    // Button 1 is Cancel, so the three questions below leave the layout alone, and each starting
    // text depends only on the mode set just before it.
    fixture.prompt->answerWith(1, QString());
    QVERIFY(run(entry(*colors(*fixture.menu())->submenu, QStringLiteral("Other Color…"))));
    // This colour is the Blue preset in lower case, so the last entry keeps its plain "Other
    // Color…" title. The prompt nevertheless starts with the preset's value, upper-cased, as
    // requests[1] shows.
    fixture.layout.appearance.colorMode = ColorMode::custom(QStringLiteral("#3b82f6"));
    QVERIFY(run(entry(*colors(*fixture.menu())->submenu, QStringLiteral("Other Color…"))));
    fixture.layout.appearance.colorMode = ColorMode::custom(QStringLiteral("#12ab34"));
    QVERIFY(run(entry(*colors(*fixture.menu())->submenu, QStringLiteral("Other: #12AB34…"))));

    QCOMPARE(fixture.prompt->requests.size(), 3);
    for (const App::TextPromptRequest &asked : fixture.prompt->requests) {
        QCOMPARE(asked.message, QStringLiteral("Menu bar color"));
        QCOMPARE(asked.informativeText, QStringLiteral("A hex color such as #3B82F6."));
        QCOMPARE(asked.buttons, (QStringList{QStringLiteral("Save"), QStringLiteral("Cancel")}));
    }
    QCOMPARE(fixture.prompt->requests[0].text, QStringLiteral("#"));
    QCOMPARE(fixture.prompt->requests[1].text, QStringLiteral("#3B82F6"));
    QCOMPARE(fixture.prompt->requests[2].text, QStringLiteral("#12AB34"));

    // The answer applies to the layout in force when it comes.
    fixture.prompt->answer = [&fixture](const App::TextPromptRequest &) {
        // Alters the layout while the question is still open. After the save both this change and
        // the new colour must be there, which a save based on an earlier copy of the appearance
        // would not ensure.
        fixture.layout.appearance.showsTimeMarker = false;
        return App::TextPromptAnswer{0, QStringLiteral("ec4899")};
    };
    QVERIFY(run(entry(*colors(*fixture.menu())->submenu, QStringLiteral("Other: #12AB34…"))));
    QCOMPARE(fixture.layout.appearance.colorMode, ColorMode::custom(QStringLiteral("#EC4899")));
    QVERIFY(!fixture.layout.appearance.showsTimeMarker);
    // Next time the preset shows on.
    const auto menu = fixture.menu();
    const MenuItem *pink = entry(*colors(*menu)->submenu, QStringLiteral("Pink"));
    QVERIFY(pink);
    QCOMPARE(pink->check, MenuItem::Check::on);
}

void TestMenuBarEditorAppearance::presets()
{
    const auto &presets = App::MenuBarEditor::customColors();
    QStringList names;
    QStringList hexes;
    for (const auto &preset : presets) {
        names.append(QString::fromLatin1(preset.name));
        hexes.append(preset.hex);
    }
    QCOMPARE(names, (QStringList{QStringLiteral("Blue"), QStringLiteral("Purple"), QStringLiteral("Pink"),
                                 QStringLiteral("Orange"), QStringLiteral("Teal")}));
    QCOMPARE(hexes, (QStringList{QStringLiteral("#3B82F6"), QStringLiteral("#8B5CF6"), QStringLiteral("#EC4899"),
                                 QStringLiteral("#F97316"), QStringLiteral("#14B8A6")}));
    // Both calls must give the same object, not merely equal lists, so a reference kept by a
    // caller stays usable.
    QCOMPARE(&App::MenuBarEditor::customColors(), &presets);
}

void TestMenuBarEditorAppearance::swatch()
{
    QVERIFY(!App::MenuBarEditor::swatch(u"tomato"));
    QVERIFY(!App::MenuBarEditor::swatch(u"#12345"));

    // Surrounding spaces are accepted here as in the prompt. The second argument is the scale: a
    // 12 pt sample at scale 2 has 24 by 24 pixels.
    const auto image = App::MenuBarEditor::swatch(u" #EC4899 ", 2);
    QVERIFY(image);
    QCOMPARE(image->size(), QSize(24, 24));
    QCOMPARE(image->devicePixelRatio(), 2.0);
    // The centre has the colour; the corners and the 1 pt inset stay clear.
    QCOMPARE(image->pixelColor(12, 12), QColor(0xEC, 0x48, 0x99));
    // Positions are in device pixels, so at scale 2 the 1 pt inset is two pixels wide. Columns 0
    // and 1 and rows 22 and 23 are thus clear, which covers (1, 12) and (12, 22), while (3, 12)
    // lies inside the colour.
    for (const QPoint corner : {QPoint(0, 0), QPoint(23, 0), QPoint(0, 23), QPoint(23, 23), QPoint(1, 12), QPoint(12, 22)})
        QCOMPARE(image->pixelColor(corner).alpha(), 0);
    QCOMPARE(image->pixelColor(3, 12), QColor(0xEC, 0x48, 0x99));

    const auto single = App::MenuBarEditor::swatch(u"123456", 1);
    QVERIFY(single);
    QCOMPARE(single->size(), QSize(12, 12));

    // The colour entries carry their sample; "Other Color…" only once a
    // colour of its own is chosen.
    Fixture fixture;
    fixture.layout.appearance.colorMode = ColorMode::custom(QStringLiteral("#123456"));
    const auto menu = fixture.menu();
    const auto &choices = *colors(*menu)->submenu;
    const MenuItem *pink = entry(choices, QStringLiteral("Pink"));
    QVERIFY(pink && !pink->image.isNull());
    // The centre is worked out from the image's own size, so the check holds whatever scale the
    // menu chose for its samples.
    QCOMPARE(pink->image.pixelColor(pink->image.width() / 2, pink->image.height() / 2), QColor(0xEC, 0x48, 0x99));
    const MenuItem *other = entry(choices, QStringLiteral("Other: #123456…"));
    QVERIFY(other && !other->image.isNull());
    QCOMPARE(other->image.pixelColor(other->image.width() / 2, other->image.height() / 2), QColor(0x12, 0x34, 0x56));
}

void TestMenuBarEditorAppearance::rebuildingTheShownMenuKeepsItsSize()
{
    // The whole editor menu with its colour samples, made and shown afresh
    // as often as the status menu is rebuilt.
    Fixture fixture;
    fixture.store.setAccounts({account(claudeId, ProviderID::claude, QStringLiteral("ada@example.com"))});
    fixture.layout.appearance.colorMode = ColorMode::custom(QStringLiteral("#123456"));
    QMenu menu;
    auto fill = [&] {
        Platform::fillMenu(menu, *fixture.menu());
        // Objects handed to deleteLater() go away only when their DeferredDelete event is handled,
        // and no event loop runs in this test. Without this call, leftovers of earlier fills could
        // still be counted as children.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    fill();
    const qsizetype menus = menu.findChildren<QMenu *>().size();
    const qsizetype actions = menu.findChildren<QAction *>().size();
    // Makes sure that nested menus are really there; with none, the equal counts after the loop
    // would prove little.
    QVERIFY(menus >= 2);
    for (int i = 0; i < 100; ++i)
        fill();
    // findChildren() searches the whole tree, so a submenu or action left behind at any depth
    // shows up. One object leaked per fill would add 100 to the count.
    QCOMPARE(menu.findChildren<QMenu *>().size(), menus);
    QCOMPARE(menu.findChildren<QAction *>().size(), actions);
    int withSample = 0;
    for (const QAction *action : menu.findChildren<QAction *>())
        withSample += action->icon().isNull() ? 0 : 1;
    QCOMPARE(withSample, 6); // five presets and the colour of its own
}

// QMenu needs a QApplication, which QTEST_MAIN creates when Qt Widgets is in use. The .moc include
// after it is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestMenuBarEditorAppearance)
#include "tst_MenuBarEditorAppearance.moc"
