#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QRegion>

#include <optional>

class QLabel;
class QPainter;
class QWidget;

namespace AppUI {

// What a widget painted last, with the pixels it painted over and a key of
// everything its painting depends on. A widget shown again unchanged (the
// popover re-opened, Qt repainting the whole window) puts its kept pixels
// back instead of drawing them again: the same key painted over the same
// pixels gives the same pixels. Kept only for a widget painted onto a
// raster backing store at one device pixel per pixel; anything else paints
// as usual. A widget painted in part (scrolled partly out of view) reuses
// its pixels only when the same part is painted.
//
//     QPainter painter(this);
//     if (m_paintCache.reuse(painter, *this, key))
//         return;
//     ... paint ...
//     m_paintCache.keep(painter, *this);
class PaintCache {
public:
    PaintCache();
    ~PaintCache();
    PaintCache(const PaintCache &) = delete;
    PaintCache &operator=(const PaintCache &) = delete;

    // True when the kept pixels were put back for `key`; false when the
    // widget must paint (and then call keep()).
    bool reuse(QPainter &painter, const QWidget &widget, const QByteArray &key);
    // Keeps what the widget painted since reuse() returned false.
    void keep(QPainter &painter, const QWidget &widget);
    bool isKept() const { return !m_painted.isNull(); }
    // Drops the kept pixels.
    void release();

    // Bytes of pixels held by all caches. Caches of widgets no longer shown
    // in their window (hidden themselves or inside a hidden parent, such as
    // an account section not selected) are dropped soon after another
    // widget keeps its pixels, so what is held stays about what one window
    // shows. Closing the window itself keeps them for the next open.
    static qsizetype heldBytes();
    // Drops the kept pixels of widgets not shown in their window now.
    static void releaseHidden();
    // How many times a widget had to paint afresh (reuse() said no), all
    // caches together: what a repaint of an unchanged window should leave
    // unchanged.
    static quint64 freshPaintings();

    // Keeps a label's pixels the same way (its painting is Qt's own); labels
    // that may show selections, links, pictures or rich text paint as usual.
    // The cache lives as long as the label.
    static void attach(QLabel *label);
    static bool isAttached(const QLabel *label);
    // All a QLabel's own painting depends on, for labels that paint more.
    static QByteArray labelKey(const QLabel &label);

private:
    // One painting's circumstances: its key, where it lay on the backing
    // store, the part painted, and the pixels beneath it: a copy, or, when
    // all of them are one colour (most widgets lie on a plain fill), only
    // one row of that colour.
    struct Scene {
        QByteArray key;
        QRect rect;
        QRegion region;
        QImage beneath;
        QByteArray beneathRow;
        QImage::Format format = QImage::Format_Invalid;

        qsizetype bytes() const { return beneath.sizeInBytes() + beneathRow.size(); }
    };

    qsizetype bytes() const;
    static void scheduleReleaseHidden();

    const QWidget *m_widget = nullptr;
    // What was painted last, and in which scene.
    QImage m_painted;
    Scene m_kept;
    // The scene of a painting begun (reuse() said no) until keep().
    std::optional<Scene> m_pending;
};

} // namespace AppUI
