#pragma once

#include "Platform/Gui/GlobalHotKeys.h"

#include <QHash>
#include <QList>
#include <utility>

namespace Platform {

// Global hot keys for tests: records grabs, refuses the keys it is told
// to, and presses keys on request.
class FakeGlobalHotKeys final : public GlobalHotKeys {
    Q_OBJECT
public:
    using GlobalHotKeys::GlobalHotKeys;

    GrabResult grab(quint32 id, HotKey key) override;
    void ungrab(quint32 id) override;

    // Later grabs of `key` fail with `status` (as if another program held it).
    void refuse(HotKey key, int status) { m_refused.append({key, status}); }
    // Emits pressed() for every id holding `key`; false when none does.
    bool press(HotKey key);

    // Every grab asked for, in order, refused ones included.
    QList<std::pair<quint32, HotKey>> grabCalls;
    QList<quint32> ungrabCalls;
    // The keys held now, by id.
    const QHash<quint32, HotKey> &held() const { return m_held; }

private:
    QList<std::pair<HotKey, int>> m_refused;
    QHash<quint32, HotKey> m_held;
};

} // namespace Platform
