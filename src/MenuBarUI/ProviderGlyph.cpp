/*
 * Strokes a provider's mark as a vector path, and describes a mark as a drawing operation for a 12
 * by 12 image. image only records the provider, rectangle and colour; draw builds the path around
 * the centre (6, 6), maps it into the rectangle asked for and strokes it. Coordinates stay y-up
 * until that last mapping.
 */
#include "MenuBarUI/ProviderGlyph.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>

namespace MenuBarUI::ProviderGlyph {

using UsageCore::ProviderID;

QString symbolName(ProviderID provider)
{
    switch (provider.value()) {
    case ProviderID::claude:
        return QStringLiteral("asterisk");
    case ProviderID::codex:
        return QStringLiteral("circle.hexagonpath");
    case ProviderID::console:
        return QStringLiteral("dollarsign.circle");
    }
    return {};
}

MenuBarImage image(ProviderID provider, const DrawColor &color)
{
    MenuBarImage out;
    out.size = QSizeF(12, 12);
    out.ops.append(DrawOp::Glyph{provider, QRectF(0, 0, 12, 12), color});
    out.accessibilityText = provider.displayName();
    return out;
}

namespace {
constexpr double stroke = 1.6;

QPointF polar(QPointF c, double r, double degrees)
{
    const double a = degrees * std::numbers::pi / 180.0;
    return {c.x() + r * std::cos(a), c.y() + r * std::sin(a)};
}
} // namespace

void draw(QPainter &painter, ProviderID provider, const QRectF &rect, qreal height,
          const QColor &color)
{
    // Built on a 12-point square in y-up points, then mapped into `rect`.
    const double s = std::min(rect.width(), rect.height()) / 12.0;
    const QPointF c(6, 6);
    QPainterPath path;
    switch (provider.value()) {
    case ProviderID::claude:
        // Three diameters 60 degrees apart give six arms: at 90 degrees the line runs from (6,
        // 10.6) to (6, 1.4).
        for (double a : {90.0, 30.0, -30.0}) {
            path.moveTo(polar(c, 4.6, a));
            path.lineTo(polar(c, 4.6, a + 180));
        }
        break;
    case ProviderID::codex:
        path.addEllipse(c, 5.0, 5.0);
        path.moveTo(polar(c, 2.6, 90));
        // Step 6 comes back to the first corner at 90 degrees, where closing the path joins its
        // ends.
        for (int k = 1; k <= 6; ++k)
            path.lineTo(polar(c, 2.6, 90 + 60.0 * k));
        path.closeSubpath();
        break;
    case ProviderID::console: {
        path.addEllipse(c, 5.0, 5.0);
        // An "S" of two half-loops, then the bar through it.
        const QRectF upper(4.3, 5.9, 3.4, 2.6);
        const QRectF lower(4.3, 3.5, 3.4, 2.6);
        path.arcMoveTo(upper, 20);
        path.arcTo(upper, 20, 250);
        path.arcTo(lower, 90, -250);
        path.moveTo(6, 2.4);
        path.lineTo(6, 9.6);
        break;
    }
    }
    // Map y-up glyph points into the y-down image.
    QTransform toQt;
    // Points are scaled first, then moved. In a 12-point square at the origin with height 12, y =
    // 10.6 lands on 1.4.
    toQt.translate(rect.x(), height - rect.y());
    toQt.scale(s, -s);
    // The path is mapped, not the painter, so the pen has to be scaled by hand: 2.4 wide in an
    // 18-point square.
    QPen pen(color, stroke * s);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.strokePath(toQt.map(path), pen);
    painter.restore();
}

} // namespace MenuBarUI::ProviderGlyph
