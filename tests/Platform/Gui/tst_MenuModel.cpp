// test-libs: PlatformGui
#include "Platform/Gui/MenuModel.h"
#include "Platform/Gui/TrayStatusBar.h"
#include "Platform/Gui/TrayStatusItem.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTest>

#include <functional>

using Platform::MenuItem;
using Platform::MenuModel;

namespace {

QImage sample(QColor color)
{
    // At a device pixel ratio of 2 these 24 pixels a side cover 12 by 12 logical ones.
    QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(color);
    return image;
}

// A model `depth` submenus deep, each level holding a few plain entries,
// a checked one, an entry with a picture and a separator.
std::shared_ptr<MenuModel> nestedModel(int depth, int width)
{
    // Every level holds width + 4 entries, and levels above the last add width submenus. For depth
    // 1 and width 3 that is 7 entries and 3 submenus at the top, then 7 entries in each submenu.
    // The recursion ends at depth 0.
    auto model = std::make_shared<MenuModel>();
    model->items.append(MenuItem::header(QStringLiteral("Header")));
    for (int i = 0; i < width; ++i)
        model->items.append(MenuItem::withAction(QStringLiteral("Entry %1").arg(i), QKeySequence(), [] {}));
    MenuItem checked = MenuItem::withAction(QStringLiteral("Checked"), QKeySequence(), [] {});
    checked.check = MenuItem::Check::on;
    model->items.append(checked);
    MenuItem pictured = MenuItem::withAction(QStringLiteral("Blue"), QKeySequence(), [] {});
    pictured.image = sample(Qt::blue);
    model->items.append(pictured);
    model->items.append(MenuItem::separator());
    if (depth > 0) {
        for (int i = 0; i < width; ++i) {
            MenuItem sub;
            sub.title = QStringLiteral("Submenu %1").arg(i);
            sub.submenu = nestedModel(depth - 1, width);
            model->items.append(sub);
        }
    }
    return model;
}

// Two Claude accounts that read alike ("ada@example.com"), the first of
// them needing a new sign-in, and a submenu to sign either out: what the
// status menu holds for them.
QList<MenuItem> sameNamedAccounts()
{
    const QString title = QStringLiteral("Sign In Again to Claude (ada@example.com)…");
    MenuItem again = MenuItem::withAction(title, QKeySequence(), [] {});
    // The title cannot tell the accounts apart, so the identity carries which one the entry acts
    // on.
    again.identity = QStringLiteral("signInAgain:first");
    MenuItem signOut;
    signOut.title = QStringLiteral("Sign Out");
    signOut.submenu = std::make_shared<MenuModel>();
    for (const QString &which : {QStringLiteral("first"), QStringLiteral("second")}) {
        MenuItem entry = MenuItem::withAction(QStringLiteral("Claude · ada@example.com"), QKeySequence(), [] {});
        entry.identity = QStringLiteral("signOut:") + which;
        signOut.submenu->items.append(entry);
    }
    // The changes in sameEntries_data() reach into this list by position: 0 is the new sign-in, 2
    // the sign-out submenu with its two entries. Keep the order when adding entries.
    return {again, MenuItem::separator(), signOut};
}

// A change made to sameNamedAccounts() before comparing.
using EntriesChange = std::function<void(QList<MenuItem> &)>;

struct Counts {
    qsizetype menus = 0;
    qsizetype actions = 0;
    bool operator==(const Counts &) const = default;
};

Counts counts(const QObject &root)
{
    // findChildren() searches the whole tree below root, so nested submenus and their actions
    // count too, while root itself does not. Objects left behind by a refill show up here as long
    // as they still have a parent in the tree.
    return {root.findChildren<QMenu *>().size(), root.findChildren<QAction *>().size()};
}

// What the event loop does between two rebuilds in the running program.
void settle()
{
    // Objects given to deleteLater() go only when their DeferredDelete event is delivered.
    // processEvents() does not do that outside a running event loop, so the events are sent
    // explicitly first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

// QTest::addColumn() and QFETCH need the type known to the meta-type system, and the macro has to
// stand at global scope.
Q_DECLARE_METATYPE(EntriesChange)

namespace QTest {
// Lets a failing QCOMPARE print both counts. Qt Test frees the returned text with delete[], which
// is why it comes from qstrdup().
template <>
char *toString(const Counts &value)
{
    return qstrdup(QByteArray("menus " + QByteArray::number(value.menus) + ", actions "
                              + QByteArray::number(value.actions)).constData());
}
} // namespace QTest

class TestMenuModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Entries compare equal when they show and do the same: a fresh closure
    // for the same identity is the same entry; the same title acting on
    // another account is not, at the top and in a submenu.
    void sameEntries_data()
    {
        QTest::addColumn<EntriesChange>("change");
        QTest::addColumn<bool>("same");
        QTest::newRow("built again") << EntriesChange([](QList<MenuItem> &) {}) << true;
        // Closures cannot be compared, so replacing them at the top and inside the submenu must
        // make no difference.
        QTest::newRow("fresh closures") << EntriesChange([](QList<MenuItem> &items) {
            items[0].action = [] {};
            items[2].submenu->items[1].action = [] {};
        }) << true;
        QTest::newRow("the other account needs the sign-in") << EntriesChange([](QList<MenuItem> &items) {
            items[0].identity = QStringLiteral("signInAgain:second");
        }) << false;
        // Both entries have the same title, so only the order of their identities reveals the
        // swap, and only if the comparison goes into submenus.
        QTest::newRow("sign-out entries swapped") << EntriesChange([](QList<MenuItem> &items) {
            items[2].submenu->items.swapItemsAt(0, 1);
        }) << false;
        QTest::newRow("title") << EntriesChange([](QList<MenuItem> &items) {
            items[0].title = QStringLiteral("Sign In Again to Claude (bob@example.com)…");
        }) << false;
        QTest::newRow("disabled") << EntriesChange([](QList<MenuItem> &items) { items[0].enabled = false; }) << false;
        QTest::newRow("entry gone") << EntriesChange([](QList<MenuItem> &items) { items.removeFirst(); }) << false;
    }
    void sameEntries()
    {
        QFETCH(EntriesChange, change);
        QFETCH(bool, same);
        const QList<MenuItem> before = sameNamedAccounts();
        // Built a second time, not copied from before: a copied MenuItem shares its submenu
        // through the shared_ptr, so a change inside it would alter both lists and go unnoticed.
        QList<MenuItem> after = sameNamedAccounts();
        change(after);
        QCOMPARE(MenuModel::sameEntries(before, after), same);
        // The comparison has to be symmetric. With an entry gone, for instance, one call has the
        // shorter list first and the other has it second.
        QCOMPARE(MenuModel::sameEntries(after, before), same);
    }

    void refillKeepsObjectCount_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("width");
        QTest::newRow("flat") << 0 << 5;
        QTest::newRow("one level of submenus") << 1 << 3;
        QTest::newRow("two levels of submenus") << 2 << 2;
    }
    void refillKeepsObjectCount()
    {
        QFETCH(int, depth);
        QFETCH(int, width);
        const auto model = nestedModel(depth, width);
        QMenu menu;
        Platform::fillMenu(menu, *model);
        // Pending deletions and events are dealt with before the baseline is taken, as they are
        // after each refill, so both counts describe a menu at rest.
        settle();
        const Counts first = counts(menu);
        // A single action left over per refill would end as 100 extra in the count.
        for (int i = 0; i < 100; ++i) {
            Platform::fillMenu(menu, *model);
            settle();
        }
        QCOMPARE(counts(menu), first);
    }

    void previousSubmenusAreDestroyed()
    {
        const auto model = nestedModel(2, 2);
        QMenu menu;
        Platform::fillMenu(menu, *model);
        // A QPointer turns null when its object is destroyed, so the old submenus can be checked
        // later without touching freed memory.
        QList<QPointer<QMenu>> old;
        for (QMenu *sub : menu.findChildren<QMenu *>())
            old.append(sub);
        // Two submenus at the top and two in each of them make 6. This also ensures that the loop
        // below has something to check.
        QCOMPARE(old.size(), 2 + 2 * 2);
        Platform::fillMenu(menu, *model);
        settle();
        for (const QPointer<QMenu> &sub : old)
            QVERIFY(sub.isNull());
        // The new submenus are shown and work.
        const QList<QAction *> actions = menu.actions();
        // actions() lists only the top level, so 2 are expected here and not all 6.
        const auto withMenu = std::count_if(actions.begin(), actions.end(), [](QAction *a) { return a->menu(); });
        QCOMPARE(withMenu, 2);
    }

    void choosingInASubmenuThatRefillsIsSafe()
    {
        // An entry whose action refills the very menu it sits in: the old
        // submenu must outlive the call that triggered it.
        QMenu menu;
        auto model = std::make_shared<MenuModel>();
        int runs = 0;
        MenuItem sub;
        sub.title = QStringLiteral("Sub");
        sub.submenu = std::make_shared<MenuModel>();
        // The closure holds menu and model by reference. It therefore sees the finished model when
        // it runs, although sub is appended only afterwards, and the model does not own itself
        // through a shared_ptr cycle.
        sub.submenu->items.append(MenuItem::withAction(QStringLiteral("Refill"), QKeySequence(), [&] {
            ++runs;
            Platform::fillMenu(menu, *model);
        }));
        model->items.append(sub);
        Platform::fillMenu(menu, *model);
        settle();
        const Counts first = counts(menu);
        QMenu *submenu = menu.actions().constFirst()->menu();
        QVERIFY(submenu);
        // trigger() runs the closure before it returns, so the refill happens while the old
        // submenu's action is still on the call stack. The submenu pointer must not be used after
        // the settle() below, which lets the replaced menu be destroyed.
        submenu->actions().constFirst()->trigger();
        QCOMPARE(runs, 1);
        settle();
        QCOMPARE(counts(menu), first);
        // Guards the baseline itself: two equal counts would prove little if the submenu had never
        // been there.
        QCOMPARE(first.menus, 1);
    }

    void trayMenuRefillKeepsObjectCount()
    {
        Platform::TrayStatusBar bar;
        // The cast is unchecked and relies on this bar creating TrayStatusItem objects; trayIcon()
        // and refreshMenu() are called through that type.
        auto *item = static_cast<Platform::TrayStatusItem *>(bar.createItem(QStringLiteral("test.item")));
        item->setMenu(nestedModel(1, 3));
        settle();
        // The pointer is taken once and used after all the refreshes, so refreshMenu() has to
        // refill this same QMenu and not put another in its place.
        QMenu *menu = item->trayIcon()->contextMenu();
        QVERIFY(menu);
        const Counts first = counts(*menu);
        for (int i = 0; i < 100; ++i) {
            item->refreshMenu();
            settle();
        }
        QCOMPARE(counts(*menu), first);
    }
};

// QMenu is a widget, so a full QApplication is needed here.
QTEST_MAIN(TestMenuModel)
#include "tst_MenuModel.moc"
