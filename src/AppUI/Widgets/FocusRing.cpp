/*
 * Strokes a rounded outline for a focused widget, restoring the painter's state afterwards.
 */
#include "AppUI/Widgets/FocusRing.h"

#include "AppUI/Widgets/PopoverPalette.h"

#include <QPainter>
#include <QPen>
#include <QWidget>

namespace AppUI::FocusRing {

void paint(QPainter &painter, const QWidget &widget, const QRectF &rect, qreal radius)
{
    // Only once the keyboard moved the focus, as the style's own controls.
    if (!widget.hasFocus() || !widget.window()->testAttribute(Qt::WA_KeyboardFocusChange))
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Palette::resolve(Palette::Color::accent, widget), 2);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Half of the 2-wide pen falls on either side of the path, so insetting by 1 keeps the stroke
    // within rect.
    const QRectF ring = rect.adjusted(1, 1, -1, -1);
    // A 20 by 10 rect leaves an 18 by 8 ring, capping the corner at 4.
    const qreal corner = std::max<qreal>(0, std::min(radius, std::min(ring.width(), ring.height()) / 2));
    painter.drawRoundedRect(ring, corner, corner);
    painter.restore();
}

} // namespace AppUI::FocusRing
