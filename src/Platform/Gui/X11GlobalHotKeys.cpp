#include "Platform/Gui/X11GlobalHotKeys.h"

#include <QApplication>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>
#include <memory>

namespace Platform {

namespace {

constexpr quint32 evdevToX11Offset = 8;
constexpr xcb_keysym_t numLockKeysym = 0xff7f;
// Only these bits of an event's state are modifier keys; the rest are
// pointer buttons.
constexpr uint16_t keyModifierBits = 0xff;

struct FreeDeleter {
    void operator()(void *pointer) const { std::free(pointer); }
};
template<class T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

// One round trip: every request sent before has been carried out, so a key
// we let go is free for other programs when we return.
void sync(xcb_connection_t *connection)
{
    XcbReply<xcb_get_input_focus_reply_t>(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

} // namespace

std::unique_ptr<X11GlobalHotKeys> X11GlobalHotKeys::create()
{
    auto *application = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!application || !application->connection())
        return nullptr;
    return std::unique_ptr<X11GlobalHotKeys>(new X11GlobalHotKeys(application->connection()));
}

X11GlobalHotKeys::X11GlobalHotKeys(xcb_connection_t *connection) : m_connection(connection)
{
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem; xcb_screen_next(&it))
        m_roots.append(it.data->root);
    qGuiApp->installNativeEventFilter(this);
}

X11GlobalHotKeys::~X11GlobalHotKeys()
{
    // The connection is the application's: gone with it, and the server
    // drops our grabs then anyway.
    if (!qGuiApp)
        return;
    qGuiApp->removeNativeEventFilter(this);
    for (const Grab &grab : std::as_const(m_grabs))
        release(grab);
    sync(m_connection);
}

uint16_t X11GlobalHotKeys::modifierMask(Qt::KeyboardModifiers modifiers)
{
    uint16_t mask = 0;
    if (modifiers & Qt::ControlModifier)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & Qt::ShiftModifier)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::MetaModifier)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

uint16_t X11GlobalHotKeys::findNumLockMask() const
{
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    const xcb_keycode_t first = setup->min_keycode;
    const uint8_t count = setup->max_keycode - setup->min_keycode + 1;
    const auto keyboardCookie = xcb_get_keyboard_mapping(m_connection, first, count);
    const auto modifierCookie = xcb_get_modifier_mapping(m_connection);
    const XcbReply<xcb_get_keyboard_mapping_reply_t> keyboard(
        xcb_get_keyboard_mapping_reply(m_connection, keyboardCookie, nullptr));
    const XcbReply<xcb_get_modifier_mapping_reply_t> modifierMap(
        xcb_get_modifier_mapping_reply(m_connection, modifierCookie, nullptr));
    if (!keyboard || !modifierMap || keyboard->keysyms_per_keycode == 0)
        return XCB_MOD_MASK_2;

    QList<xcb_keycode_t> numLockKeys;
    const xcb_keysym_t *keysyms = xcb_get_keyboard_mapping_keysyms(keyboard.get());
    const int keysymCount = xcb_get_keyboard_mapping_keysyms_length(keyboard.get());
    const int perKeycode = keyboard->keysyms_per_keycode;
    for (int i = 0; i < keysymCount; ++i) {
        if (keysyms[i] == numLockKeysym)
            numLockKeys.append(xcb_keycode_t(first + i / perKeycode));
    }

    const xcb_keycode_t *keycodes = xcb_get_modifier_mapping_keycodes(modifierMap.get());
    const int perModifier = modifierMap->keycodes_per_modifier;
    uint16_t mask = 0;
    // Mod1 … Mod5 (Shift, Lock and Control are never Num Lock).
    for (int modifier = 3; modifier < 8; ++modifier) {
        for (int j = 0; j < perModifier; ++j) {
            const xcb_keycode_t keycode = keycodes[modifier * perModifier + j];
            if (keycode != 0 && numLockKeys.contains(keycode))
                mask |= uint16_t(1u << modifier);
        }
    }
    return mask ? mask : uint16_t(XCB_MOD_MASK_2);
}

QList<uint16_t> X11GlobalHotKeys::variants(const Grab &grab) const
{
    const uint16_t lock = XCB_MOD_MASK_LOCK;
    return {grab.modifiers, uint16_t(grab.modifiers | lock), uint16_t(grab.modifiers | grab.numLockMask),
            uint16_t(grab.modifiers | lock | grab.numLockMask)};
}

void X11GlobalHotKeys::release(const Grab &grab)
{
    for (xcb_window_t root : std::as_const(m_roots)) {
        for (uint16_t modifiers : variants(grab))
            xcb_ungrab_key(m_connection, grab.keycode, root, modifiers);
    }
}

GlobalHotKeys::GrabResult X11GlobalHotKeys::grab(quint32 id, HotKey key)
{
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    const quint32 keycode = key.evdevCode + evdevToX11Offset;
    if (key.evdevCode > 255 - evdevToX11Offset || keycode < setup->min_keycode || keycode > setup->max_keycode)
        return {false, XCB_VALUE};
    if (m_grabs.contains(id))
        ungrab(id);

    Grab grab;
    grab.keycode = xcb_keycode_t(keycode);
    grab.modifiers = modifierMask(key.modifiers);
    grab.numLockMask = findNumLockMask();

    // owner_events off: a press always reports to the root window, so a
    // window of ours that holds the keyboard (the shortcut recorder) still
    // gets the key as an ordinary press.
    QList<xcb_void_cookie_t> cookies;
    for (xcb_window_t root : std::as_const(m_roots)) {
        for (uint16_t modifiers : variants(grab)) {
            cookies.append(xcb_grab_key_checked(m_connection, 0, root, modifiers, grab.keycode,
                                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        }
    }
    int status = 0;
    bool refused = false;
    for (const xcb_void_cookie_t &cookie : std::as_const(cookies)) {
        const XcbReply<xcb_generic_error_t> error(xcb_request_check(m_connection, cookie));
        if (error && !refused) {
            refused = true;
            status = error->error_code;
        }
    }
    if (refused) {
        // Releases only what we hold; another client's grab stays.
        release(grab);
        sync(m_connection);
        return {false, status};
    }
    m_grabs.insert(id, grab);
    return {true, 0};
}

void X11GlobalHotKeys::ungrab(quint32 id)
{
    const auto it = m_grabs.constFind(id);
    if (it == m_grabs.cend())
        return;
    const Grab grab = it.value();
    m_grabs.erase(it);
    // Another id may hold the same key; it keeps its grab.
    for (const Grab &other : std::as_const(m_grabs)) {
        if (other.keycode == grab.keycode && other.modifiers == grab.modifiers)
            return;
    }
    release(grab);
    sync(m_connection);
}

bool X11GlobalHotKeys::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
        return false;
    const auto *press = static_cast<const xcb_key_press_event_t *>(message);
    // Our passive grabs report to the root; a press on one of our own
    // windows is an ordinary key press. While one of our popups (the
    // popover, a menu) holds the keyboard, though, the server activates no
    // passive grab and sends every key to that popup: a held combo pressed
    // then is still the hot key.
    if (press->event != press->root && !QApplication::activePopupWidget())
        return false;
    quint32 matched = 0;
    for (auto it = m_grabs.cbegin(); it != m_grabs.cend(); ++it) {
        const Grab &grab = it.value();
        const uint16_t state = press->state & keyModifierBits & ~uint16_t(XCB_MOD_MASK_LOCK | grab.numLockMask);
        if (grab.keycode == press->detail && grab.modifiers == state && (matched == 0 || it.key() < matched))
            matched = it.key();
    }
    if (matched == 0)
        return false;
    Q_EMIT pressed(matched);
    return true;
}

} // namespace Platform
