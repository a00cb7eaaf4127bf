/*
 * Keeps the granted keys in a map by id, which grab() fills, ungrab() clears and press() searches,
 * so a refused grab never receives a press.
 */
#include "Platform/Gui/FakeGlobalHotKeys.h"

#include <algorithm>

namespace Platform {

GlobalHotKeys::GrabResult FakeGlobalHotKeys::grab(quint32 id, HotKey key)
{
    grabCalls.append({id, key});
    for (const auto &[refused, status] : std::as_const(m_refused)) {
        if (refused == key)
            return {false, status};
    }
    m_held.insert(id, key);
    return {true, 0};
}

void FakeGlobalHotKeys::ungrab(quint32 id)
{
    ungrabCalls.append(id);
    m_held.remove(id);
}

bool FakeGlobalHotKeys::press(HotKey key)
{
    QList<quint32> ids;
    for (auto it = m_held.cbegin(); it != m_held.cend(); ++it) {
        if (it.value() == key)
            ids.append(it.key());
    }
    // A QHash has no fixed order; sorting makes the signals come by rising id in every run.
    std::sort(ids.begin(), ids.end());
    for (quint32 id : std::as_const(ids))
        Q_EMIT pressed(id);
    return !ids.isEmpty();
}

} // namespace Platform
