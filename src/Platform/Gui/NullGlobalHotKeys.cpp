/*
 * Refuses each grab, so ungrab() has nothing to release.
 */
#include "Platform/Gui/NullGlobalHotKeys.h"

namespace Platform {

GlobalHotKeys::GrabResult NullGlobalHotKeys::grab(quint32, HotKey)
{
    return {false, 0};
}

void NullGlobalHotKeys::ungrab(quint32)
{
}

} // namespace Platform
