#include "AppUI/Widgets/PaintCache.h"

#include <QDataStream>
#include <QIODevice>
#include <QEvent>
#include <QLabel>
#include <QPaintEngine>
#include <QPainter>
#include <QStyle>

#include <cstring>
#include <optional>

namespace AppUI {

namespace {

// Where on the backing store image the widget's pixels lie, when it is
// painted whole, unscaled and unrotated onto a raster image.
struct Target {
    const QImage *image = nullptr;
    QRect rect;
    // The part painted now, relative to `rect` (a widget scrolled partly out
    // of its viewport is painted in part).
    QRegion painted;
};

std::optional<Target> targetOf(QPainter &painter, const QWidget &widget)
{
    QPaintEngine *engine = painter.paintEngine();
    if (!painter.isActive() || !engine || engine->type() != QPaintEngine::Raster || painter.hasClipping())
        return std::nullopt;
    QPaintDevice *device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return std::nullopt;
    const auto *image = static_cast<const QImage *>(device);
    if (image->depth() < 8 || image->devicePixelRatio() != 1.0 || widget.devicePixelRatioF() != 1.0)
        return std::nullopt;
    const QTransform transform = painter.deviceTransform();
    if (transform.type() > QTransform::TxTranslate)
        return std::nullopt;
    const int dx = qRound(transform.dx());
    const int dy = qRound(transform.dy());
    if (dx != transform.dx() || dy != transform.dy())
        return std::nullopt;
    const QRect rect(QPoint(dx, dy), widget.size());
    if (rect.isEmpty() || !image->rect().contains(rect))
        return std::nullopt;
    // The system clip is the region being painted.
    const QRegion painted = engine->systemClip().intersected(rect);
    if (painted.isEmpty())
        return std::nullopt;
    return Target{image, rect, painted.translated(-rect.topLeft())};
}

// Whether `image` holds the pixels of `kept` in the part `region` of `rect`.
bool samePixels(const QImage &image, const QRect &rect, const QRegion &region, const QImage &kept)
{
    if (kept.size() != rect.size() || kept.format() != image.format())
        return false;
    const int depth = image.depth();
    for (const QRect &part : region) {
        const int bytes = part.width() * depth / 8;
        const int offset = (rect.x() + part.x()) * depth / 8;
        const int keptOffset = part.x() * depth / 8;
        for (int y = part.top(); y <= part.bottom(); ++y) {
            if (std::memcmp(image.constScanLine(rect.y() + y) + offset, kept.constScanLine(y) + keptOffset, bytes) != 0)
                return false;
        }
    }
    return true;
}

} // namespace

QByteArray PaintCache::labelKey(const QLabel &label)
{
    QByteArray key;
    QDataStream out(&key, QIODevice::WriteOnly);
    // The colour group follows the window's activation without changing
    // the palette's key.
    out << label.size() << label.text() << label.font() << label.palette().cacheKey()
        << int(label.palette().currentColorGroup())
        << int(label.foregroundRole()) << label.isEnabled() << int(label.alignment()) << label.wordWrap()
        << label.margin() << label.indent() << label.contentsMargins().left() << label.contentsMargins().top()
        << label.contentsMargins().right() << label.contentsMargins().bottom() << label.frameStyle()
        << label.lineWidth() << label.midLineWidth() << int(label.layoutDirection())
        << quintptr(label.style());
    return key;
}

namespace {

// Puts a label's kept pixels back, or lets it paint and keeps them.
class LabelPaintCache final : public QObject {
public:
    explicit LabelPaintCache(QLabel *label)
        : QObject(label)
        , m_label(label)
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_label || event->type() != QEvent::Paint || !cacheable())
            return false;
        const QByteArray key = PaintCache::labelKey(*m_label);
        {
            QPainter painter(m_label);
            if (m_cache.reuse(painter, *m_label, key))
                return true;
        }
        static_cast<QObject *>(m_label)->event(event);
        QPainter painter(m_label);
        m_cache.keep(painter, *m_label);
        return true;
    }

private:
    bool cacheable() const
    {
        // A label class of its own may paint more than its text.
        return m_label->metaObject() == &QLabel::staticMetaObject && m_label->textFormat() == Qt::PlainText && m_label->pixmap().isNull()
               && (m_label->textInteractionFlags() & ~Qt::LinksAccessibleByMouse) == Qt::NoTextInteraction
               && !m_label->hasFocus() && !m_label->buddy();
    }

    QLabel *m_label;
    PaintCache m_cache;
};

constexpr const char *attachedProperty = "paintCacheAttached";

} // namespace

bool PaintCache::reuse(QPainter &painter, const QWidget &widget, const QByteArray &key)
{
    m_pending = false;
    const std::optional<Target> target = targetOf(painter, widget);
    if (!target)
        return false;
    // What lies outside the part painted now is neither compared nor drawn
    // (the painter is clipped to that part), so the same part must be
    // painted as when the pixels were kept.
    if (!m_painted.isNull() && key == m_key && target->painted == m_region
        && samePixels(*target->image, target->rect, target->painted, m_beneath)) {
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(0, 0), m_painted);
        painter.restore();
        return true;
    }
    m_pending = true;
    m_pendingKey = key;
    m_pendingRect = target->rect;
    m_pendingRegion = target->painted;
    m_pendingBeneath = target->image->copy(target->rect);
    return false;
}

void PaintCache::keep(QPainter &painter, const QWidget &widget)
{
    if (!m_pending)
        return;
    m_pending = false;
    const std::optional<Target> target = targetOf(painter, widget);
    if (!target || target->rect != m_pendingRect || target->painted != m_pendingRegion) {
        m_painted = QImage();
        m_key.clear();
        return;
    }
    m_painted = target->image->copy(target->rect);
    m_beneath = std::move(m_pendingBeneath);
    m_key = std::move(m_pendingKey);
    m_region = m_pendingRegion;
    m_pendingBeneath = QImage();
}

void PaintCache::attach(QLabel *label)
{
    if (isAttached(label))
        return;
    label->setProperty(attachedProperty, true);
    label->installEventFilter(new LabelPaintCache(label));
}

bool PaintCache::isAttached(const QLabel *label)
{
    return label->property(attachedProperty).toBool();
}

} // namespace AppUI
