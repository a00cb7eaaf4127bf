// test-env: x11
// An X11 client in a Wayland session (QT_QPA_PLATFORM=xcb with
// XDG_SESSION_TYPE=wayland, as through XWayland): a grab on the X root
// window would look granted but see keys only while one of our windows has
// the focus, so the global shortcuts are refused, the log says why, and the
// Shortcuts pane shows "Global shortcuts need an X11 session.".
#include "RootHarness.h"

#include "AppUI/Panes/ShortcutsPane.h"
#include "AppUI/Settings/SettingsModel.h"
#include "Shortcuts/ShortcutSettings.h"
#include "WidgetLook.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

class TestWaylandSessionShortcuts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shortcutsAreRefusedWithTheReason()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // Ctrl+Alt+P, free on this X server.
        const Shortcuts::KeyCombo combo{35, Shortcuts::KeyCombo::controlKey | Shortcuts::KeyCombo::optionKey};
        Shortcuts::ShortcutSettings shortcuts;
        shortcuts.togglePopover = combo;
        Persistence::JSONFileStore(RootHarness::file(QStringLiteral("shortcuts.json")), 1).saveJson(shortcuts.toJson());

        RootHarness rig;
        QTest::ignoreMessage(QtInfoMsg, "Hotkey Ctrl+Alt+P not registered: global shortcuts need an X11 session");
        auto *root = rig.build();
        root->start();
        AppUI::SettingsModel *model = root->settingsModel();
        QTRY_VERIFY(model->shortcutsNeedX11());
        QVERIFY(model->rejectedShortcuts().contains(combo));

        AppUI::ShortcutsPane pane(model);
        pane.resize(560, 300);
        pane.show();
        auto *warning = pane.findChild<QLabel *>(QStringLiteral("togglePopoverWarning"));
        QVERIFY(warning);
        QVERIFY(warning->isVisible());
        QCOMPARE(warning->text(), QStringLiteral("Global shortcuts need an X11 session."));
        WidgetLook::saveGrab(&pane, QStringLiteral("shortcuts-xwayland-session"));
    }
};

int main(int argc, char **argv)
{
    // The session is a Wayland one; Qt still talks X11 to the test's Xvfb.
    qputenv("XDG_SESSION_TYPE", "wayland");
    QApplication app(argc, argv);
    TestWaylandSessionShortcuts test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_WaylandSessionShortcuts.moc"
