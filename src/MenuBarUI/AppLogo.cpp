/*
 * Builds display lists that hold one logo operation, and paints the logo when such an operation is
 * drawn. The template variant reuses the plain builder and then marks the result. Painting works
 * in y-up points and flips the centre and needle tip just before use.
 */
#include "MenuBarUI/AppLogo.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace MenuBarUI::AppLogo {

MenuBarImage image(const DrawColor &color, QSizeF size)
{
    MenuBarImage out;
    out.size = size;
    out.ops.append(DrawOp::Logo{QRectF(QPointF(0, 0), size), color});
    return out;
}

MenuBarImage templateImage(QSizeF size)
{
    MenuBarImage out = image(Platform::SystemColor::black(), size);
    out.isTemplate = true;
    out.accessibilityText = QStringLiteral("Tallybird");
    return out;
}

namespace {
QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// A clockwise arc (decreasing angles) from `from` to `to` degrees.
void strokeArc(QPainter &painter, QPointF centerQt, double radius, double from, double to,
               qreal width, const QColor &color)
{
    const QRectF box(centerQt.x() - radius, centerQt.y() - radius, 2 * radius, 2 * radius);
    QPainterPath arc;
    // Without this move the path would start at the origin and gain a line to the arc.
    arc.arcMoveTo(box, from);
    arc.arcTo(box, from, to - from);
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    painter.strokePath(arc, pen);
}
} // namespace

void draw(QPainter &painter, const QRectF &rect, qreal height, const QColor &color)
{
    // The shorter side sets the scale, so a 32 by 16 rectangle gives 1 and the gauge stays round.
    const double s = std::min(rect.width(), rect.height()) / 16.0;
    const QPointF center(rect.center().x(), rect.y() + 7.4 * s);
    const QPointF c = YUp::point(center, height);

    painter.save();
    strokeArc(painter, c, 6.6 * s, 210, -30, 1.7 * s, withAlpha(color, 0.35));
    // Covers 163.2 of the track's 240 degrees, or 68%.
    strokeArc(painter, c, 6.6 * s, 210, 46.8, 1.7 * s, withAlpha(color, 1));
    strokeArc(painter, c, 3.7 * s, 210, 118.8, 1.1 * s, withAlpha(color, 1));

    // The factors are the cosine and sine of 46.8 degrees, so the needle points at the main arc's
    // end.
    const QPointF tip(center.x() + 5.2 * s * 0.684547105928689,
                      center.y() + 5.2 * s * 0.7289686274214113);
    QPen needle(color, 1.4 * s);
    needle.setCapStyle(Qt::RoundCap);
    painter.setPen(needle);
    painter.drawLine(c, YUp::point(tip, height));

    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(c, 1.6 * s, 1.6 * s);
    painter.restore();
}

} // namespace MenuBarUI::AppLogo
