// test-env: tray
// test-timeout: 90
// Real tray icons under Xvfb with trayer as the tray host (XEmbed).
#include "MenuBarUI/MenuBarFonts.h"
#include "MenuBarUI/StatusItemController.h"
#include "Platform/Gui/TrayStatusBar.h"
#include "Platform/Gui/TrayStatusItem.h"
#include "TestEnvironment.h"
#include "TrayTestData.h"

#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>

using namespace MenuBarUI;
using Platform::MenuItem;
using Platform::MenuModel;
using UsageCore::AccountID;
using UsageCore::MetricID;
using UsageCore::MetricReading;
using UsageCore::MetricRef;
using namespace TrayTestData;

namespace {

// Shortens the shared fixture to one argument. Inside this namespace the name hides the imported
// one, so the call has to be qualified or it would look for an overload here.
MenuBarLayout twoItems()
{
    return TrayTestData::twoItems(MenuBarStyle::dots);
}

// Blocks until xdotool exits, so the pointer event has been sent by the time a caller starts
// waiting for its effect. A non-zero exit code marks the test as failed but returns only from this
// helper; the caller carries on.
void xdotool(const QStringList &args)
{
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), args), 0);
}

// The cast relies on each item coming from the TrayStatusBar that initTestCase hands to the
// controller. The centre is in screen coordinates and means something only once the tray has
// embedded the icon; until then the geometry is empty. The first test waits for that.
QPoint centreOf(Platform::StatusItem *item)
{
    return static_cast<Platform::TrayStatusItem *>(item)->trayIcon()->geometry().center();
}

// Pixels in the rectangle that differ from its corner (the tray background).
int drawnPixels(const QImage &shot, const QRect &rect)
{
    // The corner pixel has to be background, or the count is inverted. The three channel
    // differences are added up and must exceed 60: against (40,40,40), the colour (60,60,60) sums
    // to exactly 60 and is not counted, while (61,60,60) is. This ignores slight shading in the
    // tray.
    const QColor background = shot.pixelColor(rect.topLeft());
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green())
                    + std::abs(c.blue() - background.blue()) > 60)
                ++count;
        }
    }
    return count;
}

} // namespace

class TestTrayStatusItems : public QObject {
    Q_OBJECT
    UsageCore::SystemClock clock;
    // Created once in initTestCase and shared by the tests below, which therefore depend on each
    // other's order.
    Platform::TrayStatusBar *bar = nullptr;
    StatusItemController *controller = nullptr;
    // Never cleared between tests: rightClickOpensTheMenu expects to find just the one click that
    // leftClickReachesThePrimaryCallback added.
    QList<Platform::StatusItem *> primaryClicks;
    int quitChosen = 0;

private Q_SLOTS:
    void initTestCase()
    {
        MenuBarFonts::setFamilyOverride(QStringLiteral("DejaVu Sans"));
        // The tray host runs as its own process and may still be starting, so its presence is
        // polled for up to ten seconds before any icon is made.
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
        bar = new Platform::TrayStatusBar(this);
        controller = new StatusItemController(bar, &clock, this);
        auto menu = std::make_shared<MenuModel>();
        // The items are assigned as a whole each time the menu is about to show, so opening it
        // again doesn't pile up duplicates. The titles and the counter checked in
        // rightClickOpensTheMenu both come from here.
        menu->onAboutToShow = [this](MenuModel &model) {
            model.items = {MenuItem::header(QStringLiteral("Tallybird")),
                           MenuItem::withAction(QStringLiteral("Quit"), QKeySequence(QStringLiteral("Ctrl+Q")),
                                                [this] { ++quitChosen; })};
        };
        controller->setMenu(menu);
        controller->setSecondaryMenu(menu);
        controller->setOnPrimaryClick([this](Platform::StatusItem *item) { primaryClicks.append(item); });
        controller->apply(twoItems(), clock.now(), reading);
    }

    void twoItemsShowAsTwoTrayIcons()
    {
        Platform::StatusItem *a = controller->statusItem(idA);
        Platform::StatusItem *b = controller->statusItem(idB);
        QVERIFY(a && b);
        auto *trayA = static_cast<Platform::TrayStatusItem *>(a)->trayIcon();
        auto *trayB = static_cast<Platform::TrayStatusItem *>(b)->trayIcon();
        // Embedding happens asynchronously in the host, and geometry stays empty until it is done.
        // The click tests need this wait to have succeeded.
        QTRY_VERIFY_WITH_TIMEOUT(!trayA->geometry().isEmpty() && !trayB->geometry().isEmpty(), 10000);
        QTRY_VERIFY2_WITH_TIMEOUT(!trayA->geometry().intersects(trayB->geometry()),
                                  qPrintable(QStringLiteral("%1,%2 %3x%4 / %5,%6 %7x%8")
                                                 .arg(trayA->geometry().x()).arg(trayA->geometry().y())
                                                 .arg(trayA->geometry().width()).arg(trayA->geometry().height())
                                                 .arg(trayB->geometry().x()).arg(trayB->geometry().y())
                                                 .arg(trayB->geometry().width()).arg(trayB->geometry().height())),
                                  10000);
        // The images handed over are drawn at twice the point size.
        QCOMPARE(static_cast<Platform::TrayStatusItem *>(a)->shownImage().height(), 36);
        // A known geometry doesn't mean that the icon has been painted yet, so the event loop gets
        // a little time before the screenshot.
        QTest::qWait(300);
        // Window 0 stands for the whole screen, so the icons' screen coordinates can index the
        // image directly. That needs a primary screen at the origin with a scale of 1.
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        shot.copy(QRect(shot.width() - 300, 0, 300, 60)).save(TestEnvironment::outputFolder() + QStringLiteral("/tray.png"));
        QVERIFY2(drawnPixels(shot, trayA->geometry()) > 20, "first icon shows nothing");
        QVERIFY2(drawnPixels(shot, trayB->geometry()) > 20, "second icon shows nothing");
    }

    void leftClickReachesThePrimaryCallback()
    {
        Platform::StatusItem *a = controller->statusItem(idA);
        const QPoint p = centreOf(a);
        // Moves the real pointer and presses button 1, so the click travels through the X server
        // and the tray host instead of being a made-up Qt event.
        xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()),
                 QStringLiteral("click"), QStringLiteral("1")});
        QTRY_COMPARE_WITH_TIMEOUT(primaryClicks.size(), 1, 5000);
        QCOMPARE(primaryClicks[0], a);
        // A menu is set for the item as well, yet the left click must go to the callback and open
        // nothing.
        QVERIFY(!QApplication::activePopupWidget());
        // The click left an anchor for the popover.
        QVERIFY(controller->firstButton());
    }

    void rightClickOpensTheMenu()
    {
        Platform::StatusItem *b = controller->statusItem(idB);
        const QPoint p = centreOf(b);
        xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()),
                 QStringLiteral("click"), QStringLiteral("3")});
        // The popup appears some time after the X event, hence the polling. The cast gives null
        // for a popup that isn't a QMenu, so such a popup doesn't end the wait.
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMenu *>(QApplication::activePopupWidget()), 5000);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QStringList titles;
        for (QAction *action : menu->actions())
            titles.append(action->text());
        QCOMPARE(titles, (QStringList{QStringLiteral("Tallybird"), QStringLiteral("Quit")}));
        // Triggers the action directly, without a second mouse click, so the counter can be
        // compared on the next line.
        menu->actions()[1]->trigger();
        QCOMPARE(quitChosen, 1);
        // An open popup would hold the pointer and keyboard during the tests that follow.
        menu->close();
        QCOMPARE(primaryClicks.size(), 1);
    }

    void aBurstOfScreenChangesRebuildsOnce()
    {
        // Compared as a difference, because earlier calls may already have counted as rebuilds.
        const int before = controller->rebuildCount();
        for (int i = 0; i < 3; ++i) {
            // Emitted by hand at about 0, 300 and 600 ms. A rebuild per signal would raise the
            // count by 3 instead of 1.
            Q_EMIT bar->screensChanged();
            QTest::qWait(300);
        }
        QTRY_COMPARE_WITH_TIMEOUT(controller->rebuildCount(), before + 1, 5000);
        // The check above stops at the first match, so a late second rebuild would slip past it.
        // This wait gives one time to show up.
        QTest::qWait(1500);
        QCOMPARE(controller->rebuildCount(), before + 1);
        QCOMPARE(bar->items().size(), 2);
        // The item is looked up afresh because a rebuild may have replaced it, which would leave
        // an older pointer dangling.
        auto *trayA = static_cast<Platform::TrayStatusItem *>(controller->statusItem(idA))->trayIcon();
        QTRY_VERIFY_WITH_TIMEOUT(!trayA->geometry().isEmpty(), 10000);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Closing the last window, such as the menu, must not ask the application to quit while tests
    // remain. Setting this is what the hand-written main allows.
    app.setQuitOnLastWindowClosed(false);
    TestTrayStatusItems test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_TrayStatusItems.moc"
