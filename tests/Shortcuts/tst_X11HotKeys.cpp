// Global hot keys on a real X server (Xvfb), pressed through XTest with
// xdotool: the handler runs with and without the lock keys, a key another
// client holds is refused with BadAccess, keys are released again, and a
// recorder holding the keyboard records a registered combo instead, while
// a popup or menu of ours holding the keyboard leaves the hot keys working.
// test-env: x11
// test-timeout: 120
#include "Platform/Gui/X11GlobalHotKeys.h"
#include "Shortcuts/HotKeyCenter.h"
#include "Shortcuts/ShortcutRecorder.h"

#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

using namespace Shortcuts;

namespace {

// Ctrl+Alt+F1…F12 belong to the X server; nothing here uses them.
const KeyCombo ctrlAltK{40, KeyCombo::controlKey | KeyCombo::optionKey};
const KeyCombo ctrlAltJ{38, KeyCombo::controlKey | KeyCombo::optionKey};
const KeyCombo superShiftF6{97, KeyCombo::cmdKey | KeyCombo::shiftKey};

void xdotool(const QStringList &arguments)
{
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), arguments), 0);
}

void press(const QString &keys)
{
    xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
}

// Another X client: its own connection to the same server.
class OtherClient {
public:
    OtherClient() : m_connection(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~OtherClient() { xcb_disconnect(m_connection); }

    // The X error code of grabbing the key, 0 when it was granted.
    int grab(const KeyCombo &combo)
    {
        const auto key = *combo.hotKey();
        const auto cookie = xcb_grab_key_checked(m_connection, 0, m_root,
                                                 Platform::X11GlobalHotKeys::modifierMask(key.modifiers),
                                                 xcb_keycode_t(key.evdevCode + 8), XCB_GRAB_MODE_ASYNC,
                                                 XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t *error = xcb_request_check(m_connection, cookie);
        const int code = error ? error->error_code : 0;
        std::free(error);
        return code;
    }
    // The status of grabbing the whole keyboard (released at once when granted).
    int grabKeyboard()
    {
        std::unique_ptr<xcb_grab_keyboard_reply_t, decltype(&std::free)> reply(
            xcb_grab_keyboard_reply(m_connection,
                                    xcb_grab_keyboard(m_connection, 0, m_root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC,
                                                      XCB_GRAB_MODE_ASYNC),
                                    nullptr),
            &std::free);
        if (!reply)
            return -1;
        if (reply->status == XCB_GRAB_STATUS_SUCCESS) {
            xcb_ungrab_keyboard(m_connection, XCB_CURRENT_TIME);
            xcb_flush(m_connection);
        }
        return reply->status;
    }
    void ungrabAll()
    {
        // Checked, so the server has done it when this returns.
        std::free(xcb_request_check(m_connection,
                                    xcb_ungrab_key_checked(m_connection, XCB_GRAB_ANY, m_root, XCB_MOD_MASK_ANY)));
    }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_root;
};

} // namespace

class TestX11HotKeys : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        auto backend = Platform::GlobalHotKeys::make();
        QVERIFY(dynamic_cast<Platform::X11GlobalHotKeys *>(backend.get()));
    }

    void pressRunsTheHandler()
    {
        HotKeyCenter center(Platform::GlobalHotKeys::make());
        int toggles = 0, others = 0;
        QVERIFY(center.registerHotKey(ctrlAltK, [&] { ++toggles; }));
        QVERIFY(center.registerHotKey(superShiftF6, [&] { ++others; }));

        press(QStringLiteral("ctrl+alt+k"));
        QTRY_COMPARE(toggles, 1);
        press(QStringLiteral("super+shift+F6"));
        QTRY_COMPARE(others, 1);
        QCOMPARE(toggles, 1);

        // Without all of its modifiers the key is not ours.
        press(QStringLiteral("ctrl+k"));
        QTest::qWait(200);
        QCOMPARE(toggles, 1);
    }

    void lockKeysDoNotMatter_data()
    {
        QTest::addColumn<QString>("lockKey");
        QTest::newRow("caps lock") << QStringLiteral("Caps_Lock");
        QTest::newRow("num lock") << QStringLiteral("Num_Lock");
    }
    void lockKeysDoNotMatter()
    {
        QFETCH(QString, lockKey);
        HotKeyCenter center(Platform::GlobalHotKeys::make());
        int calls = 0;
        QVERIFY(center.registerHotKey(ctrlAltK, [&] { ++calls; }));
        xdotool({QStringLiteral("key"), lockKey});
        press(QStringLiteral("ctrl+alt+k"));
        xdotool({QStringLiteral("key"), lockKey});
        QTRY_COMPARE(calls, 1);
    }

    void keyHeldByAnotherClientIsRefused()
    {
        OtherClient other;
        QCOMPARE(other.grab(ctrlAltJ), 0);
        HotKeyCenter center(Platform::GlobalHotKeys::make());
        QTest::ignoreMessage(QtInfoMsg, "Hotkey Ctrl+Alt+J not registered (status 10)");
        QVERIFY(!center.registerHotKey(ctrlAltJ, [] {}));
        // The refusal used up id 1 and left nothing grabbed: K still works.
        int calls = 0;
        QVERIFY(center.registerHotKey(ctrlAltK, [&] { ++calls; }));
        QCOMPARE(center.nextId(), 3u);
        press(QStringLiteral("ctrl+alt+k"));
        QTRY_COMPARE(calls, 1);

        other.ungrabAll();
        QVERIFY(center.registerHotKey(ctrlAltJ, [] {}));
    }

    void unregisteredKeysAreFreeAgain()
    {
        HotKeyCenter center(Platform::GlobalHotKeys::make());
        int calls = 0;
        QVERIFY(center.registerHotKey(ctrlAltK, [&] { ++calls; }));
        OtherClient other;
        QCOMPARE(other.grab(ctrlAltK), 10);
        center.unregisterAll();
        QCOMPARE(other.grab(ctrlAltK), 0);
        other.ungrabAll();

        press(QStringLiteral("ctrl+alt+k"));
        QTest::qWait(200);
        QCOMPARE(calls, 0);
    }

    // The popover and our menus grab the keyboard while open: the server
    // then sends every key to them and activates no passive grab.
    void hotKeysWorkWhileOurPopupHoldsTheKeyboard_data()
    {
        QTest::addColumn<bool>("menu");
        QTest::newRow("popup window") << false;
        QTest::newRow("menu") << true;
    }
    void hotKeysWorkWhileOurPopupHoldsTheKeyboard()
    {
        QFETCH(bool, menu);
        HotKeyCenter center(Platform::GlobalHotKeys::make());
        int refreshes = 0;
        // Without Alt: Alt alone closes a menu, as menus do.
        const KeyCombo ctrlShiftK{40, KeyCombo::controlKey | KeyCombo::shiftKey};
        QVERIFY(center.registerHotKey(ctrlShiftK, [&] { ++refreshes; }));

        std::unique_ptr<QWidget> popup;
        if (menu) {
            auto *items = new QMenu;
            items->addAction(QStringLiteral("Refresh Now"));
            items->addAction(QStringLiteral("Settings…"));
            popup.reset(items);
            items->popup(QPoint(100, 100));
        } else {
            popup = std::make_unique<QWidget>(nullptr, Qt::Popup | Qt::FramelessWindowHint);
            popup->resize(340, 200);
            popup->move(100, 100);
            popup->show();
        }
        QVERIFY(QTest::qWaitForWindowExposed(popup.get()));
        QCOMPARE(QApplication::activePopupWidget(), popup.get());
        // The keyboard is ours: another client cannot grab it.
        QTRY_COMPARE(OtherClient().grabKeyboard(), int(XCB_GRAB_STATUS_ALREADY_GRABBED));

        press(QStringLiteral("ctrl+shift+k"));
        QTRY_COMPARE(refreshes, 1);
        QVERIFY(popup->isVisible());
        // Other keys still reach the popup as key presses.
        press(QStringLiteral("ctrl+shift+j"));
        QTest::qWait(200);
        QCOMPARE(refreshes, 1);

        popup->hide();
        QTest::qWait(100);
        press(QStringLiteral("ctrl+shift+k"));
        QTRY_COMPARE(refreshes, 2);
    }

    void recorderGetsARegisteredComboAsAKeyPress()
    {
        HotKeyCenter center(Platform::GlobalHotKeys::make());
        int calls = 0;
        QVERIFY(center.registerHotKey(ctrlAltK, [&] { ++calls; }));

        ShortcutRecorder recorder;
        std::optional<std::optional<KeyCombo>> reported;
        recorder.onChange = [&](std::optional<KeyCombo> combo) { reported = combo; };
        recorder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&recorder));
        recorder.activateWindow();
        recorder.click();
        QVERIFY(recorder.isRecording());
        QTest::qWait(100);

        // The key code comes from the X keycode here, not from the layout.
        press(QStringLiteral("ctrl+alt+k"));
        QTRY_VERIFY(reported.has_value());
        QCOMPARE(*reported, std::optional<KeyCombo>(ctrlAltK));
        QVERIFY(!recorder.isRecording());
        QCOMPARE(calls, 0);

        // Once the event loop has sent the release to the server, the hot
        // key works again.
        QTest::qWait(100);
        press(QStringLiteral("ctrl+alt+k"));
        QTRY_COMPARE(calls, 1);
    }
};

QTEST_MAIN(TestX11HotKeys)
#include "tst_X11HotKeys.moc"
