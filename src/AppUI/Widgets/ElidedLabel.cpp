/*
 * Draws the text shortened to the current width and leaves text() alone. shownText() works out the
 * short form from textRect(), and the painting and the tool tip both use it, so they agree on
 * whether anything was cut. Nothing is stored, so a new width or font counts at the next paint.
 */
#include "AppUI/Widgets/ElidedLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace AppUI {

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, QWidget *parent)
    : QLabel(parent)
    , m_mode(mode)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

QRect ElidedLabel::textRect() const
{
    // contentsRect() does not take off QLabel's own margin().
    const int m = margin();
    return contentsRect().adjusted(m, m, -m, -m);
}

QString ElidedLabel::shownText() const
{
    return fontMetrics().elidedText(text(), m_mode, textRect().width());
}

QSize ElidedLabel::minimumSizeHint() const
{
    QSize size = QLabel::minimumSizeHint();
    // Lets a layout shrink the label to about four wide letters and an ellipsis. A shorter text
    // keeps its own width: if this is 50, a hint of 200 becomes 50 and one of 20 stays 20.
    const int least = fontMetrics().horizontalAdvance(QStringLiteral("MMMM\u2026")) + 2 * margin()
                      + contentsMargins().left() + contentsMargins().right();
    size.setWidth(std::min(size.width(), least));
    return size;
}

bool ElidedLabel::event(QEvent *event)
{
    // A tool tip set on the label itself goes the usual way through QLabel.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        auto *help = static_cast<QHelpEvent *>(event);
        if (shownText() != text())
            QToolTip::showText(help->globalPos(), text().toHtmlEscaped(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, textRect(), QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shownText(), foregroundRole());
}

} // namespace AppUI
