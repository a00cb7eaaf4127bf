#pragma once

#include <QObject>
#include <Qt>
#include <memory>

namespace Platform {

// A key combination for the whole desktop: the key by its evdev code (its
// position on the keyboard, whatever the layout) and the modifiers held.
// Only Control, Alt, Shift and Meta (Super) count.
struct HotKey {
    quint32 evdevCode = 0;
    Qt::KeyboardModifiers modifiers;

    friend bool operator==(const HotKey &, const HotKey &) = default;
};

// Global hot keys: keys that reach us whichever application has the focus.
// Every call and every signal happens on the GUI thread.
class GlobalHotKeys : public QObject {
    Q_OBJECT
public:
    struct GrabResult {
        bool ok = false;
        // Why a grab was refused: the X error code (10 when another program
        // holds the key), or 0.
        int status = 0;
    };

    using QObject::QObject;

    // Takes `key` under `id` until ungrab(id). A refused grab leaves nothing
    // behind.
    virtual GrabResult grab(quint32 id, HotKey key) = 0;
    virtual void ungrab(quint32 id) = 0;
    // True where no grab can ever succeed because the session is a Wayland
    // one (Wayland gives no global keys to applications, not even to X11
    // clients through XWayland).
    virtual bool needsX11Session() const { return false; }

    // The backend of this session: X11 on an X server outside any Wayland
    // session, else one that refuses everything (saying why in a Wayland
    // session, native or through XWayland).
    static std::unique_ptr<GlobalHotKeys> make();

Q_SIGNALS:
    // The key held under `id` was pressed.
    void pressed(quint32 id);
};

} // namespace Platform
