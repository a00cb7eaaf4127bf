#pragma once

#include <utility>

namespace AppUI {

// Keeps a pane's render from running inside itself: a render asked for while
// one runs (an edit committed as rows go away) makes the running one go
// round once more instead.
class RenderGate {
public:
    template <typename Body>
    void run(Body &&body)
    {
        if (m_running) {
            m_again = true;
            return;
        }
        m_running = true;
        do {
            m_again = false;
            body();
        } while (m_again);
        m_running = false;
    }

private:
    bool m_running = false;
    bool m_again = false;
};

} // namespace AppUI
