/*
 * Stores the newly selected pane before emitting paneChanged, so slots that call pane() read the
 * new value.
 */
#include "AppUI/Settings/SettingsNavigation.h"

namespace AppUI {

void SettingsNavigation::setPane(SettingsPane pane)
{
    if (m_pane == pane)
        return;
    m_pane = pane;
    Q_EMIT paneChanged();
}

} // namespace AppUI
