#include "Platform/Gui/GlobalHotKeys.h"

#include "Platform/Gui/DisplaySession.h"
#include "Platform/Gui/NullGlobalHotKeys.h"
#include "Platform/Gui/X11GlobalHotKeys.h"

namespace Platform {

std::unique_ptr<GlobalHotKeys> GlobalHotKeys::make()
{
    // Through XWayland a grab on the X root window looks granted, but its
    // keys arrive only while one of our own X windows has the focus: a
    // Wayland session gets no global keys, whichever platform Qt uses.
    const DisplaySession::Kind session = DisplaySession::current();
    if (session == DisplaySession::Kind::x11) {
        if (auto x11 = X11GlobalHotKeys::create())
            return x11;
    }
    const bool wayland = session == DisplaySession::Kind::wayland || session == DisplaySession::Kind::xwayland;
    return std::make_unique<NullGlobalHotKeys>(wayland);
}

} // namespace Platform
