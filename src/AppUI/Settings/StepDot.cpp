/*
 * Fills the widget with one colour as a rounded square. setColor() stores the colour and asks for
 * a repaint; paintEvent() then fills the path that outline() builds for the widget's current
 * rectangle. Until a colour has been set, nothing is painted.
 */
#include "AppUI/Settings/StepDot.h"

#include <QPainter>

namespace AppUI {

namespace {

constexpr qreal radius = 3;

} // namespace

StepDot::StepDot(QWidget *parent) : QWidget(parent) {}

void StepDot::setColor(const QColor &color)
{
    // Eight bits a channel, as a colour written into a style sheet.
    const QColor exact = QColor::fromRgba(color.rgba());
    // Compared after the rounding, so a colour that differs only below eight bits a channel causes
    // no repaint.
    if (exact == m_color)
        return;
    m_color = exact;
    update();
}

QPainterPath StepDot::outline(const QRectF &rect)
{
    // Clockwise from the top edge, each corner a quarter arc.
    QPainterPath path;
    path.moveTo(rect.x() + radius, rect.y());
    path.lineTo(rect.right() - radius, rect.y());
    // Angles are degrees counter-clockwise from three o'clock, so starting at 90 and sweeping -90
    // runs clockwise from the circle's top to its right side. The box is the whole circle, 6 px
    // wide.
    path.arcTo(rect.right() - 2 * radius, rect.y(), 2 * radius, 2 * radius, 90, -90);
    path.lineTo(rect.right(), rect.bottom() - radius);
    path.arcTo(rect.right() - 2 * radius, rect.bottom() - 2 * radius, 2 * radius, 2 * radius, 0, -90);
    path.lineTo(rect.x() + radius, rect.bottom());
    path.arcTo(rect.x(), rect.bottom() - 2 * radius, 2 * radius, 2 * radius, 270, -90);
    path.lineTo(rect.x(), rect.y() + radius);
    path.arcTo(rect.x(), rect.y(), 2 * radius, 2 * radius, 180, -90);
    path.closeSubpath();
    return path;
}

void StepDot::paintEvent(QPaintEvent *)
{
    if (!m_color.isValid())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(outline(QRectF(rect())), m_color);
}

} // namespace AppUI
