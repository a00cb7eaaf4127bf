// test-env: x11 dbus
// test-timeout: 90
// test-lock: panel
// Real panels that draw icons only (xfce4-panel's own system tray, and
// lxqt-panel with its StatusNotifier plugin): each item shows its square
// icon at the panel's icon size with the figure readable, and a left click
// on it arrives as the item's primary click at that point.
#include "MenuBarUI/MenuBarFonts.h"
#include "MenuBarUI/StatusItemController.h"
#include "Platform/Gui/TrayStatusBar.h"
#include "PanelHost.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTest>

using namespace MenuBarUI;

class TestPanelIcons : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void squareIconsShowAndTakeClicks_data()
    {
        QTest::addColumn<PanelHost::Host>("host");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<bool>("clickClaude");
        QTest::newRow("xfce systray") << PanelHost::Host::xfceIcons << QStringLiteral("panel-systray.png") << true;
        QTest::newRow("lxqt") << PanelHost::Host::lxqt << QStringLiteral("panel-lxqt.png") << false;
    }
    void squareIconsShowAndTakeClicks()
    {
        QFETCH(PanelHost::Host, host);
        QFETCH(QString, picture);
        QFETCH(bool, clickClaude);
        MenuBarFonts::setFamilyOverride(QStringLiteral("DejaVu Sans"));
        PanelHost::Panel panel(host);
        QVERIFY(PanelHost::parkPointer());
        QVERIFY(panel.start());

        UsageCore::SystemClock clock;
        Platform::TrayStatusBar bar;
        QVERIFY(bar.hasWatcher());
        StatusItemController controller(&bar, &clock);
        QList<std::pair<QUuid, std::optional<QRect>>> clicks;
        controller.setOnPrimaryClick([&](Platform::StatusItem *item) {
            const QUuid id = item == controller.statusItem(PanelHost::claudeItem) ? PanelHost::claudeItem
                                                                                  : PanelHost::codexItem;
            clicks.append({id, item->anchor()});
        });
        controller.apply(PanelHost::layout(), clock.now(), PanelHost::reading);

        const QImage icon42 = SquareIcon::render(PanelHost::iconShowing(42), ColorMode::usageLevel(), 22, bar.appearance());
        const QImage icon8 = SquareIcon::render(PanelHost::iconShowing(8), ColorMode::usageLevel(), 22, bar.appearance());
        QImage shot;
        PanelHost::Match claude, codex;
        const bool found = PanelHost::waitForIcons(panel, icon42, icon8, shot, claude, codex);
        shot.save(PanelHost::outputFolder() + QLatin1Char('/') + picture);
        QVERIFY2(found, qPrintable(QStringLiteral("icon differences %1, %2").arg(claude.difference).arg(codex.difference)));
        // The figures read: no other figure's icon fits either place as well.
        QCOMPARE(PanelHost::figureAt(shot, claude.at, bar.appearance()), 42);
        QCOMPARE(PanelHost::figureAt(shot, codex.at, bar.appearance()), 8);
        // No text beside them: this host draws no labels.
        const QString text = PanelHost::readText(shot, PanelHost::labelBeside(claude, codex, shot.width()));
        QVERIFY2(!text.contains(QStringLiteral("%")), qPrintable(text));

        // A left click on an icon is its item's primary click, anchored at
        // the pointer.
        const QPoint centre = (clickClaude ? claude.at : codex.at) + QPoint(11, 11);
        QVERIFY(PanelHost::click(centre));
        QTRY_COMPARE_WITH_TIMEOUT(clicks.size(), 1, 10000);
        QCOMPARE(clicks.first().first, clickClaude ? PanelHost::claudeItem : PanelHost::codexItem);
        QVERIFY(clicks.first().second);
        QVERIFY2((clicks.first().second->center() - centre).manhattanLength() <= 22,
                 qPrintable(QStringLiteral("%1,%2").arg(clicks.first().second->x()).arg(clicks.first().second->y())));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    TestPanelIcons test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_PanelIcons.moc"
