/*
 * Draws a three-quarter arc that a timer turns. Showing the widget starts the timer and hiding it
 * stops it; each tick moves the angle on and asks for a repaint.
 */
#include "AppUI/Widgets/BusyIndicator.h"

#include "AppUI/Widgets/PopoverPalette.h"

#include <QPainter>

namespace AppUI {

BusyIndicator::BusyIndicator(int size, QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(size, size);
    m_timer.setInterval(80);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 degrees at 80 ms make a turn in about a second.
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void BusyIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Palette::resolve(Palette::Color::secondary, *this), 2, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    // Qt counts arcs in sixteenths of a degree, counter-clockwise, so the negated start turns the
    // arc clockwise.
    painter.drawArc(r, -m_angle * 16, 270 * 16);
}

void BusyIndicator::showEvent(QShowEvent *event)
{
    m_timer.start();
    QWidget::showEvent(event);
}

void BusyIndicator::hideEvent(QHideEvent *event)
{
    m_timer.stop();
    QWidget::hideEvent(event);
}

} // namespace AppUI
