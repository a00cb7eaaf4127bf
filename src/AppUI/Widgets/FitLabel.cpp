/*
 * Draws one line of text that adapts to the widget's width, shrinking the font first and eliding
 * what still does not fit. Setters store state and request a repaint; changing the text also makes
 * the layout measure again. Painting takes the font and string from fit(), which works them out
 * when first needed, then asks the paint cache whether earlier pixels can be put back.
 */
#include "AppUI/Widgets/FitLabel.h"
#include "AppUI/Widgets/PaintKey.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace AppUI {

namespace {

// `first`, `separator` and `second` in `width`: whole when they fit, else
// the first part cut at its end to its share of the room (its whole width
// when the second part leaves that much, at most half otherwise) and the
// second cut in its middle to the rest.
QString elidedPair(const QFontMetricsF &metrics, const QString &first, const QString &separator,
                   const QString &second, qreal width)
{
    const QString whole = first + separator + second;
    if (metrics.horizontalAdvance(whole) <= width)
        return whole;
    const qreal room = width - metrics.horizontalAdvance(separator);
    if (room <= 0)
        return metrics.elidedText(whole, Qt::ElideRight, width);
    const qreal firstWidth = metrics.horizontalAdvance(first);
    // The first part gets half the room or what the second leaves, whichever is more, but no more
    // than its own width. With room 100, widths 80 and 30 give min(80, max(50, 70)) = 70, so the
    // second stays whole; widths 40 and 90 give 40 and leave 60.
    const qreal share = std::min(firstWidth, std::max(room / 2, room - metrics.horizontalAdvance(second)));
    const QString shownFirst = metrics.elidedText(first, Qt::ElideRight, share);
    const QString shownSecond =
        metrics.elidedText(second, Qt::ElideMiddle, room - metrics.horizontalAdvance(shownFirst));
    return shownFirst + separator + shownSecond;
}

} // namespace

FitLabel::FitLabel(Qt::TextElideMode elide, QWidget *parent)
    : QWidget(parent)
    , m_elide(elide)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void FitLabel::setText(const QString &text)
{
    if (text == m_text && !m_pair)
        return;
    m_pair.reset();
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void FitLabel::setTextPair(const QString &first, const QString &separator, const QString &second)
{
    if (m_pair && m_pair->first == first && m_pair->second == second && m_separator == separator)
        return;
    m_pair = std::pair(first, second);
    m_separator = separator;
    m_text = first + separator + second;
    setAccessibleName(m_text);
    updateGeometry();
    update();
}

void FitLabel::setMinimumScale(qreal scale)
{
    // At 1.0 drawnFont() does not shrink. The size hints measure the full font, so a repaint is
    // enough.
    m_minimumScale = std::clamp(scale, 0.1, 1.0);
    update();
}

void FitLabel::setColor(const QColor &color)
{
    if (color == m_color && !m_meaning)
        return;
    m_color = color;
    m_meaning.reset();
    update();
}

void FitLabel::setColor(Palette::Color color)
{
    if (m_meaning == color)
        return;
    m_meaning = color;
    update();
}

QColor FitLabel::color() const
{
    if (m_meaning)
        return Palette::text(*m_meaning, parentWidget() ? *parentWidget() : static_cast<const QWidget &>(*this));
    // An invalid m_color, its initial state, means the palette's window text colour.
    return m_color.isValid() ? m_color : palette().color(QPalette::WindowText);
}

void FitLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

QFont FitLabel::drawnFont() const
{
    QFont f = font();
    const qreal full = QFontMetricsF(f).horizontalAdvance(m_text);
    if (full <= width() || m_minimumScale >= 1.0 || full <= 0)
        return f;
    // A text 200 wide in a label of 150 needs 0.75; with a minimum of 0.8 it is drawn at 0.8 and
    // fit() elides it.
    const qreal scale = std::max(m_minimumScale, width() / full);
    // Pixel sizes are whole numbers, so the result is rounded down; rounding up could make the
    // text too wide again.
    if (f.pixelSize() > 0)
        f.setPixelSize(std::max(1, int(std::floor(f.pixelSize() * scale))));
    else
        f.setPointSizeF(f.pointSizeF() * scale);
    return f;
}

const FitLabel::Fit &FitLabel::fit() const
{
    const qsizetype split = m_pair ? m_pair->first.size() : -1;
    // Width and font are compared on each call, so a resize or font change needs no explicit
    // reset.
    if (!m_fit || m_fit->text != m_text || m_fit->width != width() || m_fit->minimumScale != m_minimumScale
        || m_fit->elide != m_elide || m_fit->split != split || m_fit->font != font()) {
        const QFont drawn = drawnFont();
        const QFontMetricsF metrics(drawn);
        const QString shown = m_pair ? elidedPair(metrics, m_pair->first, m_separator, m_pair->second, width())
                                     : metrics.elidedText(m_text, m_elide, width());
        m_fit = Fit{m_text, width(), font(), m_minimumScale, m_elide, split, drawn, shown};
    }
    return *m_fit;
}

QString FitLabel::shownText() const
{
    return fit().shown;
}

QSize FitLabel::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return {int(std::ceil(metrics.horizontalAdvance(m_text))), int(std::ceil(metrics.height()))};
}

QSize FitLabel::minimumSizeHint() const
{
    // Zero width lets a layout squeeze the label below its text; the height stays that of the full
    // font even when drawn smaller.
    return {0, int(std::ceil(QFontMetricsF(font()).height()))};
}

void FitLabel::paintEvent(QPaintEvent *)
{
    const Fit &fitted = fit();
    const QColor pen = color();
    PaintKey key;
    // The key must cover whatever affects the drawing below; an input left out would let stale
    // pixels be put back.
    key << size() << fitted.drawn << pen << int(m_alignment) << fitted.shown;
    QPainter painter(this);
    if (m_paintCache.reuse(painter, *this, key.bytes()))
        return;
    painter.setFont(fitted.drawn);
    painter.setPen(pen);
    painter.drawText(rect(), int(m_alignment) | Qt::TextSingleLine, fitted.shown);
    m_paintCache.keep(painter, *this);
}

void FitLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

} // namespace AppUI
