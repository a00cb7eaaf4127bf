#pragma once

class QWidget;

namespace AppUI {

// Shows a window with many child widgets for less. As Qt shows each child
// of a window being shown, it posts the child a request to repaint itself,
// and every posted event wakes the event loop (a system call each); yet a
// window being shown is repainted whole. Marked as not shown on screen
// while the window is shown, the children take Qt's direct path instead:
// their area is marked for the window's repaint at once, without posting
// anything. The mark is taken off again before show() returns, so nothing
// else ever sees it. The window paints the same pixels either way.
class WholeWindowShow {
public:
    static void show(QWidget *window);
};

} // namespace AppUI
