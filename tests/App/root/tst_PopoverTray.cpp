// test-env: tray
// test-timeout: 120
// The popover from a real tray: a left click on the icon (through the X
// server) opens it under the icon with the account's section; a second
// click on the icon closes it and does not open it again. A picture of the
// open popover is kept.
#include "RootHarness.h"
#include "TestEnvironment.h"

#include "AppUI/Popover/PopoverController.h"
#include "AppUI/Popover/PopoverView.h"
#include "MenuBarUI/MenuBarFonts.h"
#include "Platform/Gui/TrayStatusItem.h"

#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QSystemTrayIcon>

namespace {

bool leftClick(const QPoint &at)
{
    return QProcess::execute(QStringLiteral("xdotool"),
                             {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                              QStringLiteral("click"), QStringLiteral("1")})
        == 0;
}

} // namespace

class PopoverTrayTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        MenuBarUI::MenuBarFonts::setFamilyOverride(QStringLiteral("DejaVu Sans"));
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
    }

    void leftClickOnTheIconTogglesThePopover()
    {
        RootHarness rig;
        rig.seed({RootHarness::claude()});
        auto config = rig.configuration();
        config.statusBar = nullptr; // the system tray
        rig.root = std::make_unique<App::CompositionRoot>(config);
        auto *root = rig.root.get();
        root->start();
        QTRY_VERIFY(root->engine()->isRunning());
        rig.timeline.advance(0);

        auto *item = qobject_cast<Platform::TrayStatusItem *>(root->statusItems()->firstButton());
        QVERIFY(item != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(item->accessibilityLabel().contains(QLatin1String("42%")), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!item->trayIcon()->geometry().isEmpty(), 10000);
        const QRect icon = item->trayIcon()->geometry();

        auto *popover = root->popover();
        QVERIFY(leftClick(icon.center()));
        QTRY_VERIFY_WITH_TIMEOUT(popover->isShown(), 5000);
        QWidget *window = popover->popupWindow();
        const QString section = QStringLiteral("accountSection_") + RootHarness::claude().id.rawValue;
        QTRY_VERIFY(popover->popupView()->findChild<QWidget *>(section) != nullptr);
        // Under the icon (the tray sits at the top of the screen).
        QTRY_VERIFY2(window->geometry().top() >= icon.bottom() - 1,
                     qPrintable(QStringLiteral("popover at %1,%2; icon bottom %3")
                                    .arg(window->geometry().left())
                                    .arg(window->geometry().top())
                                    .arg(icon.bottom())));
        QVERIFY(window->geometry().intersects(QRect(icon.left() - 400, icon.bottom(), 800, 800)));
        QTest::qWait(300);
        // One account fits whole: no scroll bar.
        auto *scroll = popover->popupView()->findChild<QScrollArea *>();
        QVERIFY(scroll != nullptr);
        QVERIFY2(!scroll->verticalScrollBar()->isVisible(),
                 qPrintable(QStringLiteral("viewport %1 px, content %2 px")
                                .arg(scroll->viewport()->height())
                                .arg(scroll->widget()->height())));
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        const QRect shown = window->geometry().united(icon).adjusted(-8, -8, 8, 8);
        QVERIFY(screen.copy(shown).save(TestEnvironment::outputFolder() + QStringLiteral("/popover-from-tray.png")));

        // The second click on the icon closes it and does not reopen it.
        QVERIFY(leftClick(icon.center()));
        QTRY_VERIFY_WITH_TIMEOUT(!popover->isShown(), 5000);
        QTest::qWait(800);
        QVERIFY(!popover->isShown());
    }
};

QTEST_MAIN(PopoverTrayTest)
#include "tst_PopoverTray.moc"
