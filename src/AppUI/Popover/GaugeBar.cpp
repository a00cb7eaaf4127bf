/*
 * Draws a rounded track with a fill for the used share and a tick for an even pace, repainting
 * only when something visible changed. set() stores the state and asks for an update if the looks
 * differ; paintEvent() gathers the inputs of the drawing into a key and draws only if the paint
 * cache has no match. Both use markerEdges(), so a marker that set() takes for unmoved is one the
 * painter would put on the same pixels.
 */
#include "AppUI/Popover/GaugeBar.h"

#include "AppUI/Tr.h"
#include "AppUI/Widgets/PopoverPalette.h"
#include "AppUI/Widgets/PaintKey.h"

#include <QCoreApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace AppUI {

namespace {
constexpr int overhang = 2;
}

GaugeBar::GaugeBar(int barHeight, QWidget *parent)
    : QWidget(parent)
    , m_barHeight(barHeight)
{
    setFixedHeight(barHeight + 2 * overhang);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMouseTracking(true);
}

void GaugeBar::set(double fraction, std::optional<UsageCore::UsageLevel> level, std::optional<double> marker,
                   std::optional<UsageCore::Pace::Status> pace)
{
    if (fraction == m_fraction && level == m_level && marker == m_marker && pace == m_pace)
        return;
    // The marker moves on with the time: a move within the pixels it is
    // drawn on changes nothing on screen.
    const auto edges = [this](std::optional<double> at) {
        return at ? std::optional(markerEdges(*at, width(), devicePixelRatioF())) : std::nullopt;
    };
    // Has to be compared before the members are overwritten. In a bar 100 wide at ratio 2, the
    // markers 0.374 and 0.375 both give the edges 73 and 77, so a move between them repaints
    // nothing.
    const bool sameLooks = fraction == m_fraction && level == m_level && pace == m_pace
                           && edges(marker) == edges(m_marker);
    // Stored even when the looks are the same, because the tool tip and a later resize work from
    // the exact marker.
    m_fraction = fraction;
    m_level = level;
    m_marker = marker;
    m_pace = pace;
    if (sameLooks)
        return;
    ++m_looks;
    update();
}

double GaugeBar::fillWidth(double fraction, double width)
{
    // Negated so that NaN also gives no fill.
    if (!(fraction > 0))
        return 0;
    // In a bar 200 wide, 0.01 would be 2 points and is raised to 6; a bar narrower than 6 is
    // filled to its own width.
    return std::min(width, std::max(6.0, std::min(fraction, 1.0) * width));
}

double GaugeBar::markerOffset(double marker, double width)
{
    // NaN and negatives count as 0. In a bar 200 wide, 0.5 starts the tick at 99; at 0 it starts
    // at -1, so its left half falls outside the widget.
    const double m = !(marker > 0) ? 0 : std::min(marker, 1.0);
    return width * m - 1;
}

std::pair<int, int> GaugeBar::markerEdges(double marker, double width, qreal ratio)
{
    const double left = markerOffset(marker, width);
    // Each edge is rounded by itself, so the pixel width can vary: at ratio 1.25, a tick from 99
    // to 101 covers 124 to 126, one from 99.4 to 101.4 covers 124 to 127.
    return {qRound(left * ratio), qRound((left + 2) * ratio)};
}

QString GaugeBar::markerHelp()
{
    return Tr::tr("Where an even pace would be by now");
}

QSize GaugeBar::sizeHint() const
{
    return {100, m_barHeight + 2 * overhang};
}

void GaugeBar::paintEvent(QPaintEvent *)
{
    const double w = width();
    const double h = m_barHeight;
    const double top = overhang;
    const double radius = h / 2;
    const QColor track = Palette::resolve(Palette::Color::secondary, *this, 0.2);
    const double fill = fillWidth(m_fraction, w);
    const QColor fillColor =
        fill > 0 ? Palette::resolve(m_level ? Palette::level(*m_level) : Palette::Color::accent, *this) : QColor();
    const qreal ratio = devicePixelRatioF();
    const std::pair<int, int> markerAt = m_marker ? markerEdges(*m_marker, w, ratio) : std::pair(0, 0);
    const QColor markerColor = m_marker ? Palette::resolve(Palette::marker(m_pace), *this) : QColor();
    // Whatever the drawing below depends on has to be in this key, or the cache could hand back an
    // outdated picture.
    PaintKey key;
    key << size() << m_barHeight << track << fill << fillColor << m_marker.has_value() << markerAt.first
        << markerAt.second << markerColor;

    QPainter painter(this);
    if (m_paintCache.reuse(painter, *this, key.bytes()))
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(track);
    painter.drawRoundedRect(QRectF(0, top, w, h), radius, radius);

    if (fill > 0) {
        painter.setBrush(fillColor);
        // The horizontal radius is held to half the fill: on a 16-point bar, a 6-point fill gets
        // 3, not 8.
        painter.drawRoundedRect(QRectF(0, top, fill, h), std::min(radius, fill / 2), radius);
    }

    if (m_marker) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setBrush(markerColor);
        // On whole device pixels, as an aliased rectangle is filled anyway.
        painter.drawRect(
            QRectF(markerAt.first / ratio, 0, (markerAt.second - markerAt.first) / ratio, h + 2 * overhang));
    }
    m_paintCache.keep(painter, *this);
}

bool GaugeBar::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        if (m_marker) {
            const double left = markerOffset(*m_marker, width());
            // Two points either side of the tick count as well: with its left edge at 99, x from
            // 97 to 103 shows the help.
            if (help->pos().x() >= left - 2 && help->pos().x() <= left + 4) {
                QToolTip::showText(help->globalPos(), markerHelp(), this);
                return true;
            }
        }
        QToolTip::hideText();
        // Ignoring the event lets it go on to the parent widget, while returning true keeps
        // QWidget's own handling out.
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

} // namespace AppUI
