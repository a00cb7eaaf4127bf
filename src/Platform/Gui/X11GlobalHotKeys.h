#pragma once

#include "Platform/Gui/GlobalHotKeys.h"

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QList>

#include <xcb/xcb.h>

namespace Platform {

// Global hot keys on an X server, over the application's own X connection:
// each key is grabbed on the root window four times (with and without Caps
// Lock, with and without Num Lock), so that the lock keys do not matter.
// Presses arrive through a native event filter on the GUI thread.
class X11GlobalHotKeys final : public GlobalHotKeys, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // Null when the application has no X connection.
    static std::unique_ptr<X11GlobalHotKeys> create();
    ~X11GlobalHotKeys() override;

    GrabResult grab(quint32 id, HotKey key) override;
    void ungrab(quint32 id) override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

    // The X modifier mask of Control, Alt (Mod1), Shift and Super (Mod4).
    static uint16_t modifierMask(Qt::KeyboardModifiers modifiers);

private:
    explicit X11GlobalHotKeys(xcb_connection_t *connection);

    struct Grab {
        xcb_keycode_t keycode = 0;
        uint16_t modifiers = 0;
        uint16_t numLockMask = 0;
    };

    // The modifier bit the Num Lock key sets on this server (Mod2 when it
    // cannot be found).
    uint16_t findNumLockMask() const;
    QList<uint16_t> variants(const Grab &grab) const;
    void release(const Grab &grab);

    xcb_connection_t *m_connection;
    QList<xcb_window_t> m_roots;
    QHash<quint32, Grab> m_grabs;
};

} // namespace Platform
