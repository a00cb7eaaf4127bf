#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QVarLengthArray>

#include <memory>

class QWidget;

namespace AppUI {

// Shows a window opened again unchanged for less: its whole picture is put
// back in one go, and its child widgets are spared their paint events for
// that one repaint (Qt skips widgets whose updates are disabled).
//
// The picture kept is the window's backing store as the window is hidden,
// and only when it is what a fresh open would show:
//  - the open began clean: between show() and the first repaint no event
//    reached anything but the window's widgets, and those only events that
//    come with showing (a focus or pointer moving in, a timer, a queued
//    call... make that repaint an ordinary one, and keep nothing);
//  - that repaint painted the whole window, and no widget of it painted
//    again until it was hidden (no hover, press, focus ring, scrolling,
//    animation or widget changed while shown);
//  - aboutToHide() found no repaint left to do, and nothing but the hiding
//    itself reached the widgets after it.
// It is dropped by invalidate(), which the owner calls whenever it changed
// the widgets (Qt asks no repaint of a hidden widget, so changes made while
// the window is hidden are seen only that way), and by a palette, style,
// font, locale, language, direction or screen change reaching the window.
// Only a raster backing store of the same size, format and device pixel
// ratio is put back into; anything else paints as usual. The children are
// enabled again as soon as the event that brought the repaint (or show())
// has been handled, before anything else runs. Lives as long as the window
// (a child of it); its filter must be the window's first. GUI thread only.
class WindowPutBack final : public QObject {
    Q_OBJECT
public:
    explicit WindowPutBack(QWidget *window);
    ~WindowPutBack() override;

    // Shows the window (as WholeWindowShow does); a repaint Qt does while
    // showing it ends as show() returns.
    void show();
    // Call before hiding the window (a close() does it itself), so that the
    // picture it shows last can be kept.
    void aboutToHide();
    // The window's widgets changed: the kept picture is stale.
    void invalidate();
    // A picture is kept for the next open.
    bool isKept() const { return !m_frame.isNull(); }
    qsizetype keptBytes() const { return m_frame.sizeInBytes(); }
    // How many opens were put back (test and bench hook).
    quint64 putBacks() const { return m_putBacks; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class State {
        hidden,
        // Shown, its first repaint not yet begun.
        awaitingRepaint,
        // That repaint is under way.
        repainting,
        // Shown and painted once whole, nothing repainted since.
        pristine,
        // Shown and painted again (or in part): nothing is kept at hiding.
        changed,
    };

    class ApplicationWatch;

    bool windowEvent(QObject *watched, QEvent *event);
    void applicationEvent(QObject *watched, QEvent *event);
    bool ownWidget(QObject *object) const;
    bool paintsOwnWidget(QObject *object) const;
    // Called with the window's paint event that begins its first repaint;
    // true when the kept picture was put back.
    bool firstRepaint(QEvent *event);
    bool putBack();
    void enableChildren();
    // The first repaint is over.
    void settle();
    void shown();
    void hidden();
    void watchHandle();

    QWidget *m_window;
    QImage m_frame;
    State m_state = State::hidden;
    // The first repaint after showing may put the kept picture back.
    bool m_mayPutBack = false;
    // Sees every event while the window is shown.
    std::unique_ptr<ApplicationWatch> m_applicationWatch;
    bool m_filteringApplication = false;
    bool m_dispatching = false;
    // aboutToHide() found the window pristine.
    bool m_readyToHide = false;
    QPointer<QObject> m_handle;
    QVarLengthArray<QPointer<QWidget>, 128> m_disabled;
    quint64 m_putBacks = 0;
};

} // namespace AppUI
