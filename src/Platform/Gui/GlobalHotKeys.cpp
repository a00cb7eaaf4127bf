#include "Platform/Gui/GlobalHotKeys.h"

#include "Platform/Gui/NullGlobalHotKeys.h"
#include "Platform/Gui/X11GlobalHotKeys.h"

#include <QGuiApplication>

namespace Platform {

std::unique_ptr<GlobalHotKeys> GlobalHotKeys::make()
{
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (auto x11 = X11GlobalHotKeys::create())
            return x11;
    }
    const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    return std::make_unique<NullGlobalHotKeys>(wayland);
}

} // namespace Platform
