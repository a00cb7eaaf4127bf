#pragma once

#include "Platform/Gui/GlobalHotKeys.h"
#include "Shortcuts/KeyCombo.h"

#include <QHash>
#include <QObject>
#include <functional>
#include <memory>

namespace Shortcuts {

// Registers global shortcuts with the desktop and runs a handler on the GUI
// thread when one is pressed, whichever application is in front.
//
// Every registration takes the next id (from 1, never reused, refusals and
// unregisterAll() included), so a handler of an old registration never runs
// for a new one.
class HotKeyCenter : public QObject {
    Q_OBJECT
public:
    explicit HotKeyCenter(std::unique_ptr<Platform::GlobalHotKeys> backend, QObject *parent = nullptr);
    ~HotKeyCenter() override;

    // True when the combo is now held. Refused, with the log line
    // "Hotkey <combo> not registered (status <n>)": a combo that is not
    // valid or has no desktop key (status 0), one we already hold (10, as
    // the X server answers for a key held elsewhere), and one the desktop
    // refuses (its status). Where the session is not X11 the line reads
    // "Hotkey <combo> not registered: global shortcuts need an X11 session".
    bool registerHotKey(const KeyCombo &combo, std::function<void()> handler);
    // Releases every hot key and forgets their handlers.
    void unregisterAll();

    // The id the next registration takes.
    quint32 nextId() const { return m_nextId; }
    Platform::GlobalHotKeys &backend() const { return *m_backend; }

private:
    void onPressed(quint32 id);
    void refuse(const KeyCombo &combo, int status) const;

    struct Entry {
        KeyCombo combo;
        std::function<void()> handler;
    };

    std::unique_ptr<Platform::GlobalHotKeys> m_backend;
    QHash<quint32, Entry> m_entries;
    quint32 m_nextId = 1;
};

} // namespace Shortcuts
