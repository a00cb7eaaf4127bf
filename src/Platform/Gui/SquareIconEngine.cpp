/*
 * Serves an icon from a list of pictures kept sorted by width. paint() turns its rectangle into a
 * side and a device ratio, scaledPixmap() turns these into device pixels, and nearest() picks the
 * picture to use. Mode and state are ignored, so a disabled icon looks like a normal one.
 */
#include "Platform/Gui/SquareIconEngine.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Platform {

SquareIconEngine::SquareIconEngine(QList<QPixmap> pictures) : m_pictures(std::move(pictures))
{
    std::sort(m_pictures.begin(), m_pictures.end(),
              [](const QPixmap &a, const QPixmap &b) { return a.width() < b.width(); });
}

// A QIcon owns its engine, so it gets a clone and this object stays with its owner.
QIcon SquareIconEngine::icon() const
{
    return QIcon(clone());
}

// The first match is the smallest only because the constructor sorted the list. The pointer refers
// into m_pictures.
const QPixmap *SquareIconEngine::nearest(int pixels) const
{
    if (m_pictures.isEmpty())
        return nullptr;
    for (const QPixmap &picture : m_pictures) {
        if (picture.width() >= pixels)
            return &picture;
    }
    return &m_pictures.last();
}

QPixmap SquareIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return scaledPixmap(size, mode, state, 1.0);
}

QPixmap SquareIconEngine::scaledPixmap(const QSize &size, QIcon::Mode, QIcon::State, qreal scale)
{
    // Rounded up so that the picture is not short of pixels: 22 at scale 1.25 is 27.5 and gives
    // 28.
    const int pixels = int(std::ceil(std::min(size.width(), size.height()) * scale));
    const QPixmap *picture = nearest(pixels);
    if (!picture || pixels <= 0)
        return {};
    if (picture->width() == pixels)
        return *picture;
    return picture->scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void SquareIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state)
{
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const int side = std::min(rect.width(), rect.height());
    const QPixmap picture = scaledPixmap(QSize(side, side), mode, state, ratio);
    if (picture.isNull())
        return;
    // Centres the square: in a 30×22 rectangle the side is 22 and the picture starts 4 from the
    // left.
    const QRect target(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side, side);
    painter->drawPixmap(target, picture);
}

QSize SquareIconEngine::actualSize(const QSize &size, QIcon::Mode, QIcon::State)
{
    const int side = std::min(size.width(), size.height());
    const QPixmap *picture = nearest(side);
    if (!picture)
        return {};
    // Not larger than the widest picture: with 64 as the largest, a request for 100 reports 64.
    const int shown = std::min(side, picture->width());
    return {shown, shown};
}

QList<QSize> SquareIconEngine::availableSizes(QIcon::Mode, QIcon::State)
{
    QList<QSize> sizes;
    for (const QPixmap &picture : std::as_const(m_pictures))
        sizes.append(picture.size());
    return sizes;
}

QIconEngine *SquareIconEngine::clone() const
{
    return new SquareIconEngine(m_pictures);
}

QString SquareIconEngine::key() const
{
    return QStringLiteral("SquareIconEngine");
}

bool SquareIconEngine::isNull()
{
    return m_pictures.isEmpty();
}

} // namespace Platform
