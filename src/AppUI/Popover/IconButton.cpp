#include "AppUI/Popover/IconButton.h"

#include "AppUI/Widgets/FocusRing.h"
#include "AppUI/Widgets/PopoverPalette.h"
#include "AppUI/Widgets/Symbols.h"

#include <QPainter>
#include <QStyleOptionToolButton>

namespace AppUI {

IconButton::IconButton(const QString &symbol, const QString &help, std::function<void()> action, QWidget *parent)
    : QToolButton(parent)
    , m_action(std::move(action))
{
    setProperty("symbol", symbol);
    setToolTip(help.toHtmlEscaped());
    setAccessibleName(help);
    setFixedSize(22, 22);
    setAutoRaise(true);
    // Reached by Tab (with a ring), not taken by a click.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::ArrowCursor);
    connect(this, &QToolButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
}

QString IconButton::symbol() const
{
    return property("symbol").toString();
}

void IconButton::paintEvent(QPaintEvent *)
{
    // No bezel and no background: the symbol alone, a little dimmer while
    // pressed.
    const int points = 15; // a 13-point symbol font draws about 15 points high
    QColor color = Palette::resolve(Palette::Color::primary, *this);
    if (isDown())
        color.setAlphaF(color.alphaF() * 0.5);
    if (!isEnabled())
        color = Palette::resolve(Palette::Color::secondary, *this);
    const QImage image = Symbols::image(symbol(), points, color, devicePixelRatioF());
    QPainter painter(this);
    painter.drawImage(QPointF((width() - points) / 2.0, (height() - points) / 2.0), image);
    FocusRing::paint(painter, *this, rect(), 6);
}

} // namespace AppUI
