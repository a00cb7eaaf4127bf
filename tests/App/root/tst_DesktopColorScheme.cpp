// test-env: dbus
// The whole application follows the desktop's colour scheme: the settings
// portal's "dark" at start gives it a dark palette and its status items a
// new picture for a dark panel; "light" later gives both back, and each
// change is logged.
#include "FakeSettingsPortal.h"
#include "RootHarness.h"

#include <QApplication>
#include <QScopeGuard>
#include <QTest>

class DesktopColorSchemeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QDir(RootHarness::dataFolder()).removeRecursively(); }

    void theApplicationFollowsTheDesktopsColorScheme()
    {
        const QPalette original = QApplication::palette();
        const auto restore = qScopeGuard([&original] { QApplication::setPalette(original); });
        FakeSettingsPortal portal(1);
        QVERIFY(portal.isRegistered());
        RootHarness rig;
        rig.seed({RootHarness::claude()});
        rig.build();
        QTest::ignoreMessage(QtInfoMsg, "Appearance: light (from the application palette)");
        QTest::ignoreMessage(QtInfoMsg, "Appearance: dark (from the desktop's colour scheme)");
        rig.startAndRunFirstPass();
        QTRY_COMPARE(rig.bar.appearance(), Platform::Appearance::dark);
        QVERIFY(QApplication::palette().color(QPalette::Window).lightness() < 128);
        QTRY_VERIFY(!rig.bar.items().isEmpty());
        Platform::FakeStatusItem *item = rig.bar.items().first();
        QTRY_VERIFY(item->imageCount() > 0);
        rig.waitIdle();
        const int drawn = item->imageCount();

        QTest::ignoreMessage(QtInfoMsg, "Appearance: light (from the desktop's colour scheme)");
        portal.setColorScheme(2);
        QTRY_COMPARE(rig.bar.appearance(), Platform::Appearance::light);
        QCOMPARE(QApplication::palette(), original);
        // Drawn again for the light panel.
        QTRY_VERIFY(item->imageCount() > drawn);
    }
};

QTEST_MAIN(DesktopColorSchemeTest)
#include "tst_DesktopColorScheme.moc"
