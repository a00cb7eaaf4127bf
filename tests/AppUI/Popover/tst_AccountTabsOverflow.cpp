// Five accounts with long names in the popover's strip: each tab stops at
// its widest with the name cut by "…", so at least two tabs show, and
// arrows at the strip's ends lead to the hidden ones. The pinned window's
// dashboard follows the window's width.
#include "PopoverWidgetSupport.h"

#include "AppUI/Popover/AccountTab.h"
#include "AppUI/Popover/AccountTabs.h"
#include "AppUI/Popover/PopoverController.h"

#include <QAbstractButton>
#include <QScrollBar>
#include <QTest>

using UsageCore::AccountID;
using UsageCore::ProviderID;

namespace {

struct Fixture : PopoverFixture {
    // Works on a copy of the store's list and hands the whole list back, then records a snapshot
    // under the same id. The id alone ties the two together, so each call needs one of its own.
    void addAccount(const QString &id, ProviderID provider, const QString &label)
    {
        UsageEngine::AccountList accounts = store.accounts();
        accounts.append(UsageEngine::Account(AccountID(id), provider, label, std::nullopt, false,
                                             Auth::CredentialOrigin::app, std::nullopt, 1741000000));
        store.setAccounts(accounts);
        store.record(PopoverTestData::snapshotFor(AccountID(id), provider));
    }
    void addFiveLongNames()
    {
        const QStringList names{QStringLiteral("ada.lovelace.analytical.engine@example.com"),
                                QStringLiteral("charles.babbage.difference.engine@example.org"),
                                QStringLiteral("grace.brewster.murray.hopper@navy.example.net"),
                                QStringLiteral("alan.mathison.turing.bletchley@example.co.uk"),
                                QStringLiteral("edsger.wybe.dijkstra.structured@example.nl")};
        // Even places are Claude and odd ones Codex: acc0, acc2 and acc4 against acc1 and acc3.
        // Both providers thus have more than one account, so a tab must be told by its account's
        // name.
        for (int i = 0; i < names.size(); ++i)
            addAccount(QStringLiteral("acc%1").arg(i), i % 2 ? ProviderID::codex : ProviderID::claude, names[i]);
    }
};

// The tab's place is mapped into the viewport's coordinates, so scrolling is already counted in: a
// tab scrolled off to the left has a negative x. The viewport must be an ancestor of the tab for
// mapTo to work.
QRect inViewport(AppUI::AccountTabs *tabs, QWidget *tab)
{
    return QRect(tab->mapTo(tabs->viewport(), QPoint(0, 0)), tab->size());
}

// A tab cut by the viewport's edge does not count, since contains() wants the whole rectangle
// inside.
int tabsFullyShown(AppUI::AccountTabs *tabs)
{
    int count = 0;
    for (AppUI::AccountTab *tab : tabs->tabs()) {
        if (tabs->viewport()->rect().contains(inViewport(tabs, tab)))
            ++count;
    }
    return count;
}

} // namespace

class AccountTabsOverflowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void longNamesAreCutAndTwoTabsShow()
    {
        Fixture f;
        f.addFiveLongNames();
        AppUI::PopoverView &view = f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *tabs = view.findChild<AppUI::AccountTabs *>(QStringLiteral("accountTabs"));
        QVERIFY(tabs);
        // The scroll range comes from the layout, which may settle after the window is exposed, so
        // this check is retried. A maximum above 0 means the strip is wider than its viewport.
        QTRY_VERIFY(tabs->horizontalScrollBar()->maximum() > 0);
        for (AppUI::AccountTab *tab : tabs->tabs()) {
            QVERIFY(tab->width() <= AppUI::AccountTab::maximumTabWidth);
            QVERIFY2(tab->shownLabel().endsWith(u'…') && tab->shownLabel() != tab->label(),
                     qPrintable(tab->shownLabel()));
            // The whole name stays in the tool tip.
            QVERIFY(tab->toolTip().contains(tab->label()));
        }
        QVERIFY(tabsFullyShown(tabs) >= 2);

        // The arrows: only the right one leads somewhere at first.
        QAbstractButton *left = tabs->leftArrow();
        QAbstractButton *right = tabs->rightArrow();
        QVERIFY(left->isVisible() && right->isVisible());
        QVERIFY(!left->isEnabled());
        QVERIFY(right->isEnabled());
        WidgetLook::saveGrab(&view, QStringLiteral("popover-tabs-five-long-names"));

        // Right, until the last tab shows; each click brings one more in.
        QList<AppUI::AccountTab *> strip = tabs->tabs();
        int clicks = 0;
        // The limit of 10 ends the loop if the arrow stays enabled; the count check after the loop
        // then fails and the test does not hang.
        while (right->isEnabled() && clicks < 10) {
            const int before = tabs->horizontalScrollBar()->value();
            QTest::mouseClick(right, Qt::LeftButton);
            QTRY_VERIFY(tabs->horizontalScrollBar()->value() > before);
            ++clicks;
        }
        // At least two of the five tabs show before the first click, which leaves at most three to
        // bring in; four allows one click to spare.
        QVERIFY(clicks >= 1 && clicks <= 4);
        QVERIFY(tabs->viewport()->rect().contains(inViewport(tabs, strip.last())));
        QVERIFY(tabsFullyShown(tabs) >= 2);
        QVERIFY(left->isEnabled());
        WidgetLook::saveGrab(&view, QStringLiteral("popover-tabs-five-long-names-end"));
        // The counter runs on from the right clicks down to -10, so the way back may take ten
        // clicks more than the way there: after 3 to the right, up to 13 to the left.
        while (left->isEnabled() && clicks-- > -10)
            QTest::mouseClick(left, Qt::LeftButton);
        QCOMPARE(tabs->horizontalScrollBar()->value(), 0);
        QVERIFY(tabs->viewport()->rect().contains(inViewport(tabs, strip.first())));
    }

    void shortNamesNeedNoArrows()
    {
        Fixture f;
        f.addAccount(QStringLiteral("a"), ProviderID::claude, QStringLiteral("ada"));
        f.addAccount(QStringLiteral("b"), ProviderID::codex, QStringLiteral("grace"));
        AppUI::PopoverView &view = f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *tabs = view.findChild<AppUI::AccountTabs *>(QStringLiteral("accountTabs"));
        QCOMPARE(tabs->horizontalScrollBar()->maximum(), 0);
        QVERIFY(!tabs->leftArrow()->isVisible());
        QVERIFY(!tabs->rightArrow()->isVisible());
        for (AppUI::AccountTab *tab : tabs->tabs())
            QCOMPARE(tab->shownLabel(), tab->label());
    }

    // The pinned window made wider: the dashboard and what is in it grow
    // with it; the popover keeps its 340.
    void pinnedWindowContentFollowsItsWidth()
    {
        Fixture f;
        f.addFiveLongNames();
        // Declared after the fixture, so it is destroyed first, while the model it points to still
        // exists.
        AppUI::PopoverController controller(&f.model, AppUI::PopoverController::WindowKind::popup);
        controller.detach();
        QWidget *window = controller.detachedWindow();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->resize(520, 600);
        QTRY_COMPARE(window->width(), 520);
        // Lets the event loop run so that the layouts inside can follow the new width; the
        // comparisons below are made once and not retried.
        QTest::qWait(50);
        AppUI::PopoverView *view = controller.detachedView();
        QCOMPARE(view->width(), 520);
        auto *tabs = view->findChild<AppUI::AccountTabs *>(QStringLiteral("accountTabs"));
        QCOMPARE(tabs->width(), 520);
        auto *content = view->findChild<QWidget *>(QStringLiteral("accountContent"));
        // The content may be at most 20 pixels narrower than the window, so 500 is the least that
        // passes.
        QVERIFY(content->width() >= 520 - 20);
        QVERIFY(tabsFullyShown(tabs) >= 3);
        WidgetLook::saveGrab(window, QStringLiteral("popover-pinned-wide"));
        QCOMPARE(controller.popupView()->width(), 340);
    }
};

QTEST_MAIN(AccountTabsOverflowTest)
#include "tst_AccountTabsOverflow.moc"
