/*
 * Drives a status item controller against a fake status bar and checks which items it creates,
 * redraws and removes, and where clicks on them lead. Most tests build their own bar and
 * controller, apply a layout whose readings are all 42 % used, then look at the bar's log or fetch
 * an item by the name derived from its id. The bar is declared before the controller, which is
 * given a pointer to it, and so outlives it. The shared manual clock is only read, while the test
 * of screen changes waits in real time. The last two tests leave the controller out and fill a
 * QMenu straight from a menu model.
 */
#include "MenuBarUI/MenuBarFonts.h"
#include "MenuBarUI/StatusItemController.h"
#include "Platform/Gui/FakeStatusBar.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

using namespace MenuBarUI;
using Platform::FakeStatusBar;
using Platform::FakeStatusItem;
using Platform::MenuItem;
using Platform::MenuModel;
using UsageCore::AccountID;
using UsageCore::MetricID;
using UsageCore::MetricReading;
using UsageCore::MetricRef;

namespace {

const AccountID account(QUuid(QStringLiteral("aaaaaaaa-1111-2222-3333-444444444444")));

MetricRef sessionRef()
{
    return MetricRef{account, MetricID::claudeSession()};
}

// An empty ref list is allowed and matters: such an item is part of the layout but gets no place
// in the bar.
MenuBarItem item(const QString &uuid, QList<MetricRef> refs)
{
    MenuBarItem out;
    out.id = QUuid(uuid);
    out.refs = std::move(refs);
    out.style = MenuBarStyle::percent;
    return out;
}

const QString idA = QStringLiteral("0a0a0a0a-0000-4000-8000-00000000000a");
const QString idB = QStringLiteral("0b0b0b0b-0000-4000-8000-00000000000b");
const QString idC = QStringLiteral("0c0c0c0c-0000-4000-8000-00000000000c");

MenuBarLayout layoutOf(QList<MenuBarItem> items)
{
    return MenuBarLayout(std::move(items), MenuBarAppearance());
}

// Gives the same reading for whatever ref is asked, so applying a layout twice yields identical
// content, and a redraw can't be put down to changed data.
std::optional<MetricReading> window42(const MetricRef &ref)
{
    MetricReading reading;
    reading.metric = ref.metric;
    UsageCore::UsageWindow w;
    w.usedPercent = 42;
    reading.value = w;
    return reading;
}

// The id's letters are upper-cased, so idA is looked up under a name ending in "00000000000A". The
// expected names depend on this, since the ids above are written in lower case.
QString name(const QString &uuid)
{
    return QStringLiteral("countwren.item.") + uuid.toUpper();
}

} // namespace

class TestStatusItemController : public QObject {
    Q_OBJECT
    UsageCore::ManualClock clock{1'750'000'000};

private Q_SLOTS:
    // Fixes the font before any item is drawn, so the pictures don't depend on the desktop's
    // default family.
    void initTestCase() { MenuBarFonts::setFamilyOverride(QStringLiteral("DejaVu Sans")); }

    void emptyLayoutShowsTheFallbackUntilARefArrives()
    {
        FakeStatusBar bar;
        StatusItemController controller(&bar, &clock);
        // The layout isn't empty, but its one item has no refs. That counts as nothing to show, so
        // the fallback item takes its place.
        controller.apply(layoutOf({item(idA, {})}), clock.now(), window42);
        QCOMPARE(bar.log, QStringList{QStringLiteral("create countwren.fallback")});
        QVERIFY(controller.fallbackItem());
        QVERIFY(bar.item(QStringLiteral("countwren.fallback"))->image().isTemplate);
        QCOMPARE(bar.item(QStringLiteral("countwren.fallback"))->image().size, QSizeF(16, 18));
        controller.apply(layoutOf({item(idA, {sessionRef()})}), clock.now(), window42);
        // The log gives the order: the real item is created before the fallback goes, so the bar
        // isn't left empty in between.
        QCOMPARE(bar.log, (QStringList{QStringLiteral("create countwren.fallback"),
                                       QStringLiteral("create ") + name(idA),
                                       QStringLiteral("remove countwren.fallback")}));
        QVERIFY(!controller.fallbackItem());
        QCOMPARE(controller.visibleItemIDs(), QSet<QUuid>{QUuid(idA)});
    }

    void sameLayoutTwiceRedrawsWithoutNewItems()
    {
        FakeStatusBar bar;
        StatusItemController controller(&bar, &clock);
        // Both items show the same metric and differ only in their id, which is what keeps them
        // apart as two status items.
        const MenuBarLayout layout = layoutOf({item(idA, {sessionRef()}), item(idB, {sessionRef()})});
        controller.apply(layout, clock.now(), window42);
        controller.apply(layout, clock.now(), window42);
        QCOMPARE(bar.createdCount(), 2);
        // The same content is not drawn and sent again.
        for (FakeStatusItem *i : bar.items())
            QCOMPARE(i->imageCount(), 1);
        FakeStatusItem *a = bar.item(name(idA));
        QCOMPARE(a->toolTip(), QStringLiteral("Claude 5-hour: 42% used"));
        QCOMPARE(a->accessibilityLabel(), QStringLiteral("Claude 5-hour: 42% used"));
        QVERIFY(!a->image().isTemplate);
    }

    void newItemsAreCreatedLastToFirstAndRemovedItemsGo()
    {
        FakeStatusBar bar;
        StatusItemController controller(&bar, &clock);
        controller.apply(layoutOf({item(idA, {sessionRef()}), item(idB, {sessionRef()}), item(idC, {sessionRef()})}),
                         clock.now(), window42);
        // Items are created from the end of the layout, C, B, A, though the layout lists A first.
        QCOMPARE(bar.log, (QStringList{QStringLiteral("create ") + name(idC), QStringLiteral("create ") + name(idB),
                                       QStringLiteral("create ") + name(idA)}));
        bar.log.clear();
        controller.apply(layoutOf({item(idA, {sessionRef()}), item(idC, {})}), clock.now(), window42);
        // C is still in the layout but has lost its refs, and B is gone from it; both are removed,
        // again from the end. A leaves no entry in the log, so it was kept and not made anew.
        QCOMPARE(bar.log, (QStringList{QStringLiteral("remove ") + name(idC), QStringLiteral("remove ") + name(idB)}));
        QCOMPARE(controller.visibleItemIDs(), QSet<QUuid>{QUuid(idA)});
    }

    void duplicateIdsShowOnlyTheFirst()
    {
        FakeStatusBar bar;
        StatusItemController controller(&bar, &clock);
        MenuBarItem first = item(idA, {sessionRef()});
        // Same id, but another style and two refs, so the content tells which of the two was used:
        // the tooltip below has the single line of the first.
        MenuBarItem second = item(idA, {sessionRef(), sessionRef()});
        second.style = MenuBarStyle::bar;
        controller.apply(layoutOf({first, second}), clock.now(), window42);
        QCOMPARE(bar.createdCount(), 1);
        QCOMPARE(bar.items().first()->toolTip(), QStringLiteral("Claude 5-hour: 42% used"));
    }

    void clickRouting_data()
    {
        QTest::addColumn<bool>("primary");
        QTest::addColumn<bool>("hasMenu");
        QTest::addColumn<bool>("hasSecondary");
        QTest::addColumn<bool>("control");
        QTest::addColumn<QString>("expected"); // "primary", "menu", "secondary" or ""
        QTest::newRow("left with callback") << true << true << true << false << "primary";
        QTest::newRow("control with callback and secondary") << true << true << true << true << "secondary";
        // Control asks for the secondary menu. Without one it falls back to the main menu and not
        // to the callback, although a callback is set.
        QTest::newRow("control with callback, no secondary") << true << true << false << true << "menu";
        QTest::newRow("left, secondary only set") << false << true << true << false << "menu";
        // The secondary menu doesn't stand in for a missing main menu on a plain click, so nothing
        // opens.
        QTest::newRow("left, secondary set, no menu") << false << false << true << false << "";
        QTest::newRow("nothing routed opens the menu") << false << true << false << false << "menu";
    }
    void clickRouting()
    {
        QFETCH(bool, primary);
        QFETCH(bool, hasMenu);
        QFETCH(bool, hasSecondary);
        QFETCH(bool, control);
        QFETCH(QString, expected);
        FakeStatusBar bar;
        StatusItemController controller(&bar, &clock);
        auto menu = std::make_shared<MenuModel>();
        auto secondary = std::make_shared<MenuModel>();
        QList<Platform::StatusItem *> primaryCalls;
        if (hasMenu)
            controller.setMenu(menu);
        if (hasSecondary)
            controller.setSecondaryMenu(secondary);
        if (primary)
            controller.setOnPrimaryClick([&](Platform::StatusItem *i) { primaryCalls.append(i); });
        // Menus and callback are set before the items exist here, so creation has to pass them on;
        // another test sets the callback afterwards.
        controller.apply(layoutOf({item(idA, {sessionRef()})}), clock.now(), window42);
        FakeStatusItem *a = bar.item(name(idA));
        a->click(control ? Qt::ControlModifier : Qt::NoModifier);
        if (expected == QLatin1String("primary")) {
            // Comparing the whole list checks two things at once: the callback ran exactly once,
            // and it was given the item that was clicked.
            QCOMPARE(primaryCalls, QList<Platform::StatusItem *>{a});
            QVERIFY(a->openedMenus.isEmpty());
        } else if (expected.isEmpty()) {
            QVERIFY(a->openedMenus.isEmpty());
        } else {
            QVERIFY(primaryCalls.isEmpty());
            QCOMPARE(a->openedMenus.size(), 1);
            // Shared pointers are compared by address, so this must be the very menu object that
            // was set and not merely one with equal entries. Both models are empty, and their
            // contents couldn't tell them apart.
            QCOMPARE(a->openedMenus[0], expected == QLatin1String("menu") ? menu : secondary);
        }
    }

    void contextClickShowsTheSecondaryMenu()
    {
        FakeStatusBar bar;
        StatusItemController controller(&bar, &clock);
        auto menu = std::make_shared<MenuModel>();
        auto secondary = std::make_shared<MenuModel>();
        controller.setMenu(menu);
        controller.setSecondaryMenu(secondary);
        controller.setOnPrimaryClick([](Platform::StatusItem *) {});
        controller.apply(layoutOf({item(idA, {sessionRef()})}), clock.now(), window42);
        bar.item(name(idA))->contextClick();
        // A context click goes to the secondary menu even with a callback set, and opens no other
        // menu besides.
        QCOMPARE(bar.item(name(idA))->openedMenus, QList<std::shared_ptr<MenuModel>>{secondary});
    }

    void settingTheCallbackLaterRoutesEveryItem()
    {
        FakeStatusBar bar;
        StatusItemController controller(&bar, &clock);
        auto menu = std::make_shared<MenuModel>();
        controller.setMenu(menu);
        controller.apply(layoutOf({item(idA, {})}), clock.now(), window42);
        FakeStatusItem *fallback = bar.item(QStringLiteral("countwren.fallback"));
        // Without a callback the item holds the menu itself and passes no clicks on.
        QVERIFY(!fallback->routesClicks());
        QCOMPARE(fallback->menu(), menu);
        int calls = 0;
        // No apply follows: setting the callback has to switch items that already exist, the
        // fallback included, from showing their menu to reporting clicks.
        controller.setOnPrimaryClick([&](Platform::StatusItem *) { ++calls; });
        QVERIFY(fallback->routesClicks());
        fallback->click();
        QCOMPARE(calls, 1);
        QVERIFY(fallback->openedMenus.isEmpty());
    }

    void aBurstOfScreenChangesRebuildsOnce()
    {
        FakeStatusBar bar;
        StatusItemController controller(&bar, &clock);
        controller.apply(layoutOf({item(idA, {sessionRef()})}), clock.now(), window42);
        QElapsedTimer timer;
        timer.start();
        // Changes come at about 0, 500 and 1000 ms, closer together than the quiet time the
        // controller waits for, so each one has to put the rebuild off again.
        for (int i = 0; i < 3; ++i) {
            bar.emitScreensChanged();
            if (i < 2)
                QTest::qWait(500);
        }
        const qint64 lastChange = timer.elapsed();
        QTRY_COMPARE_WITH_TIMEOUT(controller.rebuildCount(), 1, 3000);
        const qint64 rebuiltAt = timer.elapsed();
        // Counted from the last change and not the first: a wait that the later changes didn't
        // restart would end too soon after the last one and fail here.
        QVERIFY2(rebuiltAt - lastChange >= 950, qPrintable(QString::number(rebuiltAt - lastChange)));
        // Waits longer than the quiet time once more, so that a second rebuild left over from the
        // earlier changes would have shown up in the count.
        QTest::qWait(1200);
        QCOMPARE(controller.rebuildCount(), 1);
        QCOMPARE(bar.createdCount(), 2); // the item was made anew with the same name
        QCOMPARE(bar.items().size(), 1);
        QCOMPARE(bar.items()[0]->autosaveName(), name(idA));
    }

    void firstButtonIsTheLeftmost()
    {
        FakeStatusBar bar;
        StatusItemController controller(&bar, &clock);
        QVERIFY(!controller.firstButton());
        controller.apply(layoutOf({item(idA, {sessionRef()}), item(idB, {sessionRef()})}), clock.now(), window42);
        // Position on screen decides, not layout order: B at 300 lies left of A at 500, although A
        // comes first in the layout.
        bar.item(name(idA))->setAnchor(QRect(500, 0, 20, 20));
        bar.item(name(idB))->setAnchor(QRect(300, 0, 20, 20));
        QCOMPARE(controller.firstButton(), bar.item(name(idB)));
        // An item without a known position is passed over, which leaves A. With no real items at
        // all, the fallback is returned.
        bar.item(name(idB))->setAnchor(std::nullopt);
        QCOMPARE(controller.firstButton(), bar.item(name(idA)));
        controller.apply(layoutOf({}), clock.now(), window42);
        QCOMPARE(controller.firstButton(), bar.item(QStringLiteral("countwren.fallback")));
    }

    void redrawNeedsAnApply()
    {
        FakeStatusBar bar;
        StatusItemController controller(&bar, &clock);
        controller.redraw();
        QVERIFY(bar.log.isEmpty());
        controller.apply(layoutOf({item(idA, {sessionRef()})}), clock.now(), window42);
        controller.redraw();
        // One picture from the apply and one from the redraw. An explicit redraw sends the picture
        // again even though the content is the same, unlike a second apply.
        QCOMPARE(bar.item(name(idA))->imageCount(), 2);
        controller.removeAll();
        QVERIFY(bar.items().isEmpty());
        // After removeAll the earlier layout must not come back: neither call creates an item. The
        // rebuild is still counted, although it had nothing to build.
        controller.redraw();
        controller.rebuild();
        QVERIFY(bar.items().isEmpty());
        QCOMPARE(controller.rebuildCount(), 1);
    }

    void appearanceChangeRedrawsThatItemDark()
    {
        FakeStatusBar bar;
        StatusItemController controller(&bar, &clock);
        controller.apply(layoutOf({item(idA, {sessionRef()}), item(idB, {sessionRef()})}), clock.now(), window42);
        FakeStatusItem *a = bar.item(name(idA));
        FakeStatusItem *b = bar.item(name(idB));
        // Only the item that reports the change is drawn again; its neighbour keeps its single
        // picture.
        Q_EMIT a->appearanceChanged();
        QCOMPARE(a->imageCount(), 2);
        QCOMPARE(b->imageCount(), 1);
        bar.setAppearance(Platform::Appearance::dark);
        const QImage pixels = a->image().render(2.0);
        bool white = false;
        // Looks along the middle row, which the figures cross, for a bright pixel that is also
        // nearly opaque. Brightness alone wouldn't do, since a transparent pixel can hold a bright
        // colour that nobody sees.
        for (int x = 0; x < pixels.width(); ++x)
            white = white || (pixels.pixelColor(x, pixels.height() / 2).red() > 200 && pixels.pixelColor(x, pixels.height() / 2).alpha() > 200);
        QVERIFY(white);
    }

    void menuItemClosureRunsEachTimeAndIsReleased()
    {
        // The reference count of this token shows whether the closure is still alive, because the
        // closure keeps its own copy of the pointer.
        auto token = std::make_shared<int>(0);
        {
            MenuModel model;
            std::weak_ptr<int> weak = token;
            model.items.append(MenuItem::withAction(QStringLiteral("Refresh Now"), QKeySequence(QStringLiteral("Ctrl+R")),
                                                   [token] { ++*token; }));
            QMenu menu;
            Platform::fillMenu(menu, model);
            QCOMPARE(menu.actions().size(), 1);
            QCOMPARE(menu.actions()[0]->shortcut(), QKeySequence(QStringLiteral("Ctrl+R")));
            menu.actions()[0]->trigger();
            menu.actions()[0]->trigger();
            QCOMPARE(*token, 2);
            // Only "more than one" is checked, since the model and the menu action may each hold a
            // copy of the closure. Leaving the block destroys both, and the count must then be
            // back to the single owner outside.
            QVERIFY(token.use_count() > 1);
        }
        QCOMPARE(token.use_count(), 1L);
    }

    void menuTextsDoubleAmpersands()
    {
        MenuModel model;
        model.items.append(MenuItem::header(QStringLiteral("R&D")));
        model.items.append(MenuItem::separator());
        QMenu menu;
        Platform::fillMenu(menu, model);
        // Qt reads a single ampersand in a menu text as the mark of a shortcut letter, so "R&D"
        // would lose it on screen; doubled, it is shown as one.
        QCOMPARE(menu.actions()[0]->text(), QStringLiteral("R&&D"));
        // A header is an ordinary action that is disabled, so it can be read but not chosen.
        QVERIFY(!menu.actions()[0]->isEnabled());
        QVERIFY(menu.actions()[1]->isSeparator());
    }
};

int main(int argc, char **argv)
{
    // QMenu is a widget, so this program needs the full QApplication; it must exist before any
    // test creates a menu.
    QApplication app(argc, argv);
    TestStatusItemController test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_StatusItemController.moc"
