#pragma once

#include "Platform/Gui/GlobalHotKeys.h"

namespace Platform {

// Where no global keys can be had (Wayland, offscreen, no X connection):
// every grab is refused with status 0.
class NullGlobalHotKeys final : public GlobalHotKeys {
    Q_OBJECT
public:
    // `wayland`: refused because the session is Wayland.
    explicit NullGlobalHotKeys(bool wayland = false, QObject *parent = nullptr)
        : GlobalHotKeys(parent), m_wayland(wayland)
    {
    }

    GrabResult grab(quint32 id, HotKey key) override;
    void ungrab(quint32 id) override;
    bool needsX11Session() const override { return m_wayland; }

private:
    bool m_wayland = false;
};

} // namespace Platform
