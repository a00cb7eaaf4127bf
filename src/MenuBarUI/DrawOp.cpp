/*
 * Paints the operations of a display list and compares those that hold images. DrawOp::draw picks
 * a helper by the payload's type, and the helper resolves its colours for the given appearance and
 * flips y-up geometry to Qt's coordinates. An image operation draws a whole nested image, so
 * drawing can recurse. Helpers change the painter's pen, brush and font freely, because draw saves
 * and restores the state around them.
 */
#include "MenuBarUI/DrawOp.h"

#include "MenuBarUI/AppLogo.h"
#include "MenuBarUI/MenuBarImage.h"
#include "MenuBarUI/ProviderGlyph.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace MenuBarUI {

QColor DrawColor::resolved(Platform::Appearance appearance) const
{
    // The override comes after the appearance is resolved, so it replaces the alpha of either
    // variant; 1.5 is clamped to 1.
    QColor out = color.resolved(appearance);
    if (alpha)
        out.setAlphaF(float(std::clamp(*alpha, 0.0, 1.0)));
    return out;
}

bool operator==(const DrawOp::Image &a, const DrawOp::Image &b)
{
    if (a.rect != b.rect)
        return false;
    // Settles a shared image or two nulls without a deep comparison. Past this point a single null
    // means unequal, and two separate images are compared by content.
    if (a.image == b.image)
        return true;
    return a.image && b.image && *a.image == *b.image;
}

namespace {

using Platform::Appearance;

double clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

// Marker x: rounded half away from zero, then onto the pixel centre.
double markerX(double x)
{
    // For example, 10.4 gives 10.5 and 10.5 gives 11.5.
    return std::round(x) + 0.5;
}

QPen pen(const QColor &color, qreal width, Qt::PenCapStyle cap = Qt::FlatCap)
{
    QPen p(color, width);
    p.setCapStyle(cap);
    p.setJoinStyle(Qt::MiterJoin);
    return p;
}

void fillRounded(QPainter &painter, const QRectF &rectYUp, qreal radius, qreal height,
                 const QColor &color)
{
    QPainterPath path;
    path.addRoundedRect(YUp::rect(rectYUp, height), radius, radius);
    painter.fillPath(path, color);
}

void line(QPainter &painter, QPointF from, QPointF to, qreal height, const QPen &p)
{
    painter.setPen(p);
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(YUp::point(from, height), YUp::point(to, height));
}

// A point at `distance` from `center` in direction `degrees` (y up).
QPointF polar(QPointF center, double distance, double degrees)
{
    // With y growing upwards, 90 degrees is the top and smaller angles run clockwise.
    const double rad = degrees * std::numbers::pi / 180.0;
    return {center.x() + distance * std::cos(rad), center.y() + distance * std::sin(rad)};
}

void drawText(QPainter &painter, const DrawOp::Text &op, qreal height, Appearance appearance)
{
    const QFontMetricsF metrics(op.font);
    // Qt places text by its baseline, so the box's top is found first and the ascent added. With
    // height 22, origin y 3 and a font height of 14, the top is at 5.
    const qreal top = height - op.origin.y() - metrics.height();
    painter.setFont(op.font);
    painter.setPen(op.color.resolved(appearance));
    painter.drawText(QPointF(op.origin.x(), top + metrics.ascent()), op.text);
}

void drawBar(QPainter &painter, const DrawOp::Bar &op, qreal height, Appearance appearance)
{
    const QRectF &r = op.rect;
    const qreal radius = r.height() * 0.5;
    fillRounded(painter, r, radius, height, op.track.resolved(appearance));
    if (op.fraction > 0) {
        // The fill is never narrower than the bar is high, so both ends stay round: on a 40 by 6
        // bar, 0.05 would give 2 but draws 6. Zero draws no fill.
        const qreal w = std::max(r.width() * op.fraction, r.height());
        fillRounded(painter, QRectF(r.x(), r.y(), w, r.height()), radius, height,
                    op.fill.resolved(appearance));
    }
    if (op.marker) {
        const double p = markerX(r.x() + r.width() * clamp01(*op.marker));
        line(painter, {p, r.y() - 2}, {p, r.y() + r.height() + 2}, height,
             pen(op.markerColor.resolved(appearance), 1.2, Qt::RoundCap));
    }
}

void drawBattery(QPainter &painter, const DrawOp::Battery &op, qreal height, Appearance appearance)
{
    const QRectF &r = op.rect;
    const QColor outline = op.outline.resolved(appearance);
    QPainterPath body;
    // The half-point inset keeps the one-point stroke inside the rectangle.
    body.addRoundedRect(YUp::rect(r.adjusted(0.5, 0.5, -0.5, -0.5), height), 2, 2);
    painter.strokePath(body, pen(outline, 1));
    // The terminal lies outside the rectangle and ends 2 points past its right edge, so the layout
    // needs room for it.
    fillRounded(painter, QRectF(r.right() + 0.5, r.center().y() - 1.5, 1.5, 3), 0.5, height,
                outline);
    const QRectF inner = r.adjusted(2, 2, -2, -2);
    if (op.fraction && *op.fraction > 0) {
        // A small positive level still shows as one point: with an inner width of 16, 0.03 would
        // be only 0.48.
        const qreal w = std::max(inner.width() * *op.fraction, 1.0);
        fillRounded(painter, QRectF(inner.x(), inner.y(), w, inner.height()), 1, height,
                    op.fill.resolved(appearance));
    }
    if (op.marker) {
        const double p = markerX(inner.x() + inner.width() * clamp01(*op.marker));
        line(painter, {p, r.y()}, {p, r.y() + r.height()}, height,
             pen(op.markerColor.resolved(appearance), 1.2, Qt::RoundCap));
    }
}

QRectF circleRect(QPointF centerYUp, double radius, qreal height)
{
    // Only the centre is flipped, since a circle looks the same either way up.
    const QPointF c = YUp::point(centerYUp, height);
    return {c.x() - radius, c.y() - radius, 2 * radius, 2 * radius};
}

void drawRing(QPainter &painter, const DrawOp::Ring &op, qreal height, Appearance appearance)
{
    const QRectF box = circleRect(op.center, op.radius, height);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(pen(op.track.resolved(appearance), op.width));
    painter.drawEllipse(box);
    if (op.fraction && *op.fraction > 0) {
        QPainterPath arc;
        arc.arcMoveTo(box, 90);
        // The negative sweep runs clockwise from the top, so 0.25 ends at three o'clock. The cap
        // keeps a full ring just short of 360 degrees, and the round pen ends cover the gap.
        arc.arcTo(box, 90, -std::min(*op.fraction, 0.9999) * 360.0);
        painter.strokePath(arc, pen(op.fill.resolved(appearance), op.width, Qt::RoundCap));
    }
    if (op.marker) {
        const double m = *op.marker;
        // Uses the same clockwise scale as the fill: 0.25 gives 0 degrees, while 0 and 1 both land
        // at the top.
        const double angle = m <= 0 ? 90.0 : 90.0 - std::min(m, 1.0) * 360.0;
        // Passes y-up points, unlike `box`, because line() does the flip itself. The flat pen ends
        // stop the mark at the ring's inner and outer edges.
        line(painter, polar(op.center, op.radius - op.width / 2, angle),
             polar(op.center, op.radius + op.width / 2, angle), height,
             pen(op.markerColor.resolved(appearance), 1.5));
    }
}

void drawPie(QPainter &painter, const DrawOp::Pie &op, qreal height, Appearance appearance)
{
    const QRectF box = YUp::rect(op.rect, height);
    painter.setPen(Qt::NoPen);
    painter.setBrush(op.track.resolved(appearance));
    painter.drawEllipse(box);
    if (op.fraction && *op.fraction > 0) {
        QPainterPath slice;
        // A full pie is drawn as a plain ellipse, without the radial edges a slice has.
        if (*op.fraction >= 0.9999) {
            slice.addEllipse(box);
        } else {
            slice.moveTo(box.center());
            slice.arcTo(box, 90, -*op.fraction * 360.0);
            slice.closeSubpath();
        }
        painter.fillPath(slice, op.fill.resolved(appearance));
    }
}

void drawImage(QPainter &painter, const DrawOp::Image &op, qreal height, Appearance appearance)
{
    // Besides skipping a null image, this keeps the divisions below from dividing by zero.
    if (!op.image || op.image->size.isEmpty())
        return;
    const QRectF target = YUp::rect(op.rect, height);
    painter.save();
    painter.translate(target.topLeft());
    // Scaling after the move lets the nested image draw from its own origin at its own size; an
    // 18-point image in a 9-point rectangle is scaled by 0.5.
    painter.scale(target.width() / op.image->size.width(),
                  target.height() / op.image->size.height());
    op.image->draw(painter, appearance);
    painter.restore();
}

} // namespace

void DrawOp::draw(QPainter &painter, qreal height, Appearance appearance) const
{
    painter.save();
    // The chain has no final else, so a new payload type without a branch here would compile and
    // draw nothing.
    std::visit(
        [&](const auto &op) {
            using T = std::decay_t<decltype(op)>;
            if constexpr (std::is_same_v<T, Text>)
                drawText(painter, op, height, appearance);
            else if constexpr (std::is_same_v<T, Bar>)
                drawBar(painter, op, height, appearance);
            else if constexpr (std::is_same_v<T, Battery>)
                drawBattery(painter, op, height, appearance);
            else if constexpr (std::is_same_v<T, Ring>)
                drawRing(painter, op, height, appearance);
            else if constexpr (std::is_same_v<T, Pie>)
                drawPie(painter, op, height, appearance);
            else if constexpr (std::is_same_v<T, Dot>) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(op.color.resolved(appearance));
                painter.drawEllipse(YUp::rect(op.rect, height));
            } else if constexpr (std::is_same_v<T, Image>)
                drawImage(painter, op, height, appearance);
            else if constexpr (std::is_same_v<T, Logo>)
                AppLogo::draw(painter, op.rect, height, op.color.resolved(appearance));
            else if constexpr (std::is_same_v<T, Glyph>)
                ProviderGlyph::draw(painter, op.provider, op.rect, height,
                                    op.color.resolved(appearance));
        },
        payload);
    painter.restore();
}

} // namespace MenuBarUI
