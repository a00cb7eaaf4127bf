#include "AppUI/Widgets/PaintCache.h"
#include "AppUI/Widgets/PaintKey.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPaintEngine>
#include <QPainter>
#include <QStyle>

#include <cstring>
#include <optional>
#include <unordered_set>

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
    // A widget may reach past the window (a tab scrolled partly out of the
    // strip): only its part on the image is ever painted.
    const QRect rect(QPoint(dx, dy), widget.size());
    if (rect.isEmpty())
        return std::nullopt;
    // The system clip is the region being painted.
    const QRegion painted = engine->systemClip().intersected(rect.intersected(image->rect()));
    if (painted.isEmpty())
        return std::nullopt;
    return Target{image, rect, painted.translated(-rect.topLeft())};
}

// Whether each row of the part `region` of `rect` on `image` equals the
// bytes `expected(y, byteOffset)` points at, for the row `y` of `rect` and
// the part's left edge `byteOffset` bytes into it.
template <typename Expected>
bool rowsMatch(const QImage &image, const QRect &rect, const QRegion &region, Expected expected)
{
    const int depth = image.depth();
    for (const QRect &part : region) {
        const int bytes = part.width() * depth / 8;
        const int partOffset = part.x() * depth / 8;
        const int offset = rect.x() * depth / 8 + partOffset;
        for (int y = part.top(); y <= part.bottom(); ++y) {
            if (std::memcmp(image.constScanLine(rect.y() + y) + offset, expected(y, partOffset), bytes) != 0)
                return false;
        }
    }
    return true;
}

// Whether `image` holds the pixels of `kept` in the part `region` of `rect`.
bool samePixels(const QImage &image, const QRect &rect, const QRegion &region, const QImage &kept)
{
    if (kept.size() != rect.size() || kept.format() != image.format())
        return false;
    return rowsMatch(image, rect, region,
                     [&](int y, int offset) { return kept.constScanLine(y) + offset; });
}

// Whether the part `region` of `rect` on `image` is all of the colour of
// `row` (one row of `rect`'s width in that colour).
bool sameFill(const QImage &image, const QRect &rect, const QRegion &region, const QByteArray &row,
              QImage::Format format)
{
    if (format != image.format() || image.depth() % 8 != 0
        || row.size() != qsizetype(rect.width()) * (image.depth() / 8))
        return false;
    return rowsMatch(image, rect, region, [&](int, int) { return row.constData(); });
}

// One row of the single colour all pixels of `region` (relative to `rect`)
// have, or nothing when they differ.
QByteArray uniformRow(const QImage &image, const QRect &rect, const QRegion &region)
{
    const int bytesPerPixel = image.depth() / 8;
    if (region.isEmpty() || image.depth() % 8 != 0)
        return {};
    const QPoint first = region.begin()->topLeft() + rect.topLeft();
    const uchar *pixel = image.constScanLine(first.y()) + first.x() * bytesPerPixel;
    QByteArray row(qsizetype(rect.width()) * bytesPerPixel, Qt::Uninitialized);
    for (int x = 0; x < rect.width(); ++x)
        std::memcpy(row.data() + qsizetype(x) * bytesPerPixel, pixel, bytesPerPixel);
    return sameFill(image, rect, region, row, image.format()) ? row : QByteArray();
}

std::unordered_set<PaintCache *> &allCaches()
{
    // Never destroyed: widgets may outlive the end of main().
    static auto *caches = new std::unordered_set<PaintCache *>;
    return *caches;
}

bool releaseScheduled = false;
quint64 freshPaintingCount = 0;

// Whether the widget is shown in its window when the window is: neither it
// nor a parent below the window is hidden.
bool shownInWindow(const QWidget &widget)
{
    for (const QWidget *w = &widget; w && !w->isWindow(); w = w->parentWidget()) {
        if (w->isHidden())
            return false;
    }
    return true;
}

} // namespace

PaintCache::PaintCache()
{
    allCaches().insert(this);
}

PaintCache::~PaintCache()
{
    allCaches().erase(this);
}

void PaintCache::release()
{
    m_painted = QImage();
    m_kept = Scene();
    m_pending.reset();
}

qsizetype PaintCache::bytes() const
{
    return m_painted.sizeInBytes() + m_kept.bytes() + (m_pending ? m_pending->bytes() : 0);
}

qsizetype PaintCache::heldBytes()
{
    qsizetype total = 0;
    for (const PaintCache *cache : allCaches())
        total += cache->bytes();
    return total;
}

quint64 PaintCache::freshPaintings()
{
    return freshPaintingCount;
}

void PaintCache::releaseHidden()
{
    for (PaintCache *cache : allCaches()) {
        if (cache->m_widget && !cache->m_painted.isNull() && !shownInWindow(*cache->m_widget))
            cache->release();
    }
}

void PaintCache::scheduleReleaseHidden()
{
    // Once per turn of the event loop in which pixels were kept: a section
    // shown in place of another keeps its pixels as it is first painted.
    auto *application = QCoreApplication::instance();
    if (releaseScheduled || !application)
        return;
    releaseScheduled = true;
    QMetaObject::invokeMethod(
        application,
        [] {
            releaseScheduled = false;
            releaseHidden();
        },
        Qt::QueuedConnection);
}

QByteArray PaintCache::labelKey(const QLabel &label)
{
    PaintKey key;
    // The colour group follows the window's activation without changing
    // the palette's key.
    key << label.size() << label.text() << label.font() << label.palette().cacheKey()
        << int(label.palette().currentColorGroup())
        << int(label.foregroundRole()) << label.isEnabled() << int(label.alignment()) << label.wordWrap()
        << label.margin() << label.indent() << label.contentsMargins().left() << label.contentsMargins().top()
        << label.contentsMargins().right() << label.contentsMargins().bottom() << label.frameStyle()
        << label.lineWidth() << label.midLineWidth() << int(label.layoutDirection())
        << quintptr(label.style());
    return key.bytes();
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
    m_pending.reset();
    m_widget = &widget;
    ++freshPaintingCount; // taken back below when the pixels are put back
    const std::optional<Target> target = targetOf(painter, widget);
    if (!target)
        return false;
    // What lies outside the part painted now is neither compared nor drawn
    // (the painter is clipped to that part), so the same part must be
    // painted as when the pixels were kept.
    if (!m_painted.isNull() && key == m_kept.key && target->painted == m_kept.region
        && (m_kept.beneathRow.isEmpty()
                ? samePixels(*target->image, target->rect, target->painted, m_kept.beneath)
                : sameFill(*target->image, target->rect, target->painted, m_kept.beneathRow, m_kept.format))) {
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(0, 0), m_painted);
        painter.restore();
        --freshPaintingCount;
        return true;
    }
    Scene scene;
    scene.key = key;
    scene.rect = target->rect;
    scene.region = target->painted;
    scene.format = target->image->format();
    scene.beneathRow = uniformRow(*target->image, target->rect, target->painted);
    if (scene.beneathRow.isEmpty())
        scene.beneath = target->image->copy(target->rect);
    m_pending = std::move(scene);
    return false;
}

void PaintCache::keep(QPainter &painter, const QWidget &widget)
{
    if (!m_pending)
        return;
    Scene scene = std::move(*m_pending);
    m_pending.reset();
    const std::optional<Target> target = targetOf(painter, widget);
    if (!target || target->rect != scene.rect || target->painted != scene.region) {
        release();
        return;
    }
    m_painted = target->image->copy(target->rect);
    m_kept = std::move(scene);
    scheduleReleaseHidden();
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
