/*
 * Keeps a table from registration id to combo and handler, in step with the keys grabbed in the
 * backend. A combo has to pass the local checks and then the grab before it is entered; a press
 * comes back from the backend as an id and is resolved through the same table.
 */
#include "Shortcuts/HotKeyCenter.h"

#include "UsageCore/Log.h"

namespace Shortcuts {

namespace {
// X's BadAccess: the key is already held.
constexpr int alreadyHeldStatus = 10;
} // namespace

HotKeyCenter::HotKeyCenter(std::unique_ptr<Platform::GlobalHotKeys> backend, QObject *parent)
    : QObject(parent)
    , m_backend(std::move(backend))
{
    Q_ASSERT(m_backend);
    connect(m_backend.get(), &Platform::GlobalHotKeys::pressed, this, &HotKeyCenter::onPressed);
}

HotKeyCenter::~HotKeyCenter()
{
    // Runs while m_backend is still alive, since members are destroyed only after this body.
    unregisterAll();
}

void HotKeyCenter::refuse(const KeyCombo &combo, int status) const
{
    if (m_backend->needsX11Session()) {
        qCInfo(UsageCore::lcShortcuts()).noquote()
            << QStringLiteral("Hotkey %1 not registered: global shortcuts need an X11 session").arg(combo.displayString());
        return;
    }
    qCInfo(UsageCore::lcShortcuts()).noquote()
        << QStringLiteral("Hotkey %1 not registered (status %2)").arg(combo.displayString()).arg(status);
}

bool HotKeyCenter::registerHotKey(const KeyCombo &combo, std::function<void()> handler)
{
    const quint32 id = m_nextId++;
    const auto hotKey = combo.hotKey();
    if (!combo.isValid() || !hotKey) {
        refuse(combo, 0);
        return false;
    }
    // The table is keyed by id, so finding a duplicate combo takes a scan.
    for (const Entry &entry : std::as_const(m_entries)) {
        if (entry.combo == combo) {
            refuse(combo, alreadyHeldStatus);
            return false;
        }
    }
    const auto result = m_backend->grab(id, *hotKey);
    if (!result.ok) {
        refuse(combo, result.status);
        return false;
    }
    m_entries.insert(id, Entry{combo, std::move(handler)});
    return true;
}

void HotKeyCenter::unregisterAll()
{
    // The ids are copied and the table emptied before any key is released, so a press reported
    // during the release finds no handler.
    const QList<quint32> ids = m_entries.keys();
    m_entries.clear();
    for (quint32 id : ids)
        m_backend->ungrab(id);
}

void HotKeyCenter::onPressed(quint32 id)
{
    // An id without an entry is ignored, as is an entry registered with an empty handler.
    const auto it = m_entries.constFind(id);
    if (it == m_entries.cend() || !it->handler)
        return;
    // A copy: the handler may unregister everything while it runs.
    const std::function<void()> handler = it->handler;
    handler();
}

} // namespace Shortcuts
