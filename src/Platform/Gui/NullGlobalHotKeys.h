#pragma once

#include "Platform/Gui/GlobalHotKeys.h"

namespace Platform {

// Where no global keys can be had (Wayland, offscreen, no X connection):
// every grab is refused with status 0.
class NullGlobalHotKeys final : public GlobalHotKeys {
    Q_OBJECT
public:
    using GlobalHotKeys::GlobalHotKeys;

    GrabResult grab(quint32 id, HotKey key) override;
    void ungrab(quint32 id) override;
};

} // namespace Platform
