/*
 * Lays out and paints a check box with word-wrapped text, asking the style only for metrics and
 * for drawing the parts. The indicator's rectangle and the text's left edge are worked out in one
 * place each, and the size hints, the line count and the painting all build on them. What is
 * measured for a width is therefore what gets painted at that width.
 */
#include "AppUI/Widgets/WrappingCheckBox.h"

#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace AppUI {

namespace {

// Shared by measuring and painting; with differing flags the text could wrap otherwise than the
// height allows for.
constexpr int textFlags = Qt::TextWordWrap | Qt::TextShowMnemonic | Qt::AlignLeft | Qt::AlignTop;

// The room a text is given before it wraps: the widest word.
int widestWord(const QFontMetrics &metrics, const QString &text)
{
    int widest = 0;
    const QStringList words = QString(text).remove(QLatin1Char('&')).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &word : words)
        widest = std::max(widest, metrics.horizontalAdvance(word));
    // The cap, in pixels, keeps one very long word from setting a large minimum width.
    return std::min(widest, 160);
}

} // namespace

WrappingCheckBox::WrappingCheckBox(const QString &text, QWidget *parent)
    : QCheckBox(text, parent)
{
    // Preferred lets a layout make the box narrower than its size hint, down to minimumSizeHint(),
    // which is when the text wraps.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred, QSizePolicy::CheckBox);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

WrappingCheckBox::WrappingCheckBox(QWidget *parent)
    : WrappingCheckBox(QString(), parent)
{
}

QRect WrappingCheckBox::indicatorRect() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    const int w = style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this);
    const int h = style()->pixelMetric(QStyle::PM_IndicatorHeight, &option, this);
    // Centred on the first line of text.
    const int lineHeight = fontMetrics().height();
    const int top = std::max(0, (lineHeight - h) / 2);
    return QRect(0, top, w, h);
}

int WrappingCheckBox::textLeft() const
{
    if (text().isEmpty())
        return indicatorRect().width();
    QStyleOptionButton option;
    initStyleOption(&option);
    return indicatorRect().width() + style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
}

QRect WrappingCheckBox::textBounds(int width) const
{
    if (text().isEmpty())
        return {};
    // With an indicator 14 wide and a spacing of 6, a width of 120 leaves 100 for the text. The
    // room never falls below 1, and the great height leaves the number of lines unbounded.
    const int room = std::max(1, width - textLeft());
    return fontMetrics().boundingRect(QRect(0, 0, room, 100000), textFlags, text());
}

QSize WrappingCheckBox::sizeHint() const
{
    const QSize oneLine = QCheckBox::sizeHint();
    return QSize(oneLine.width(), std::max(oneLine.height(), heightForWidth(oneLine.width())));
}

QSize WrappingCheckBox::minimumSizeHint() const
{
    const int width = textLeft() + (text().isEmpty() ? 0 : widestWord(fontMetrics(), text()));
    return QSize(width, indicatorRect().bottom() + 1);
}

bool WrappingCheckBox::hasHeightForWidth() const
{
    return true;
}

int WrappingCheckBox::heightForWidth(int width) const
{
    // The 2 is one pixel above the text, where paintEvent() starts it, and one below.
    return std::max(indicatorRect().bottom() + 1, textBounds(width).height() + 2);
}

int WrappingCheckBox::lineCount() const
{
    if (text().isEmpty())
        return 0;
    // The last line has no leading after it, so it is added before dividing: two lines of height
    // 14 with leading 2 measure 30, and 32 / 16 gives 2.
    return std::max(1, (textBounds(width()).height() + fontMetrics().leading()) / fontMetrics().lineSpacing());
}

bool WrappingCheckBox::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

void WrappingCheckBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);

    QStyleOptionButton indicator = option;
    indicator.rect = indicatorRect();
    painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, indicator);

    if (text().isEmpty())
        return;
    const QRect textRect(textLeft(), 1, std::max(1, width() - textLeft()), height() - 1);
    const QRect drawn = fontMetrics().boundingRect(textRect, textFlags, text());
    int flags = textFlags;
    if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this))
        flags |= Qt::TextHideMnemonic;
    style()->drawItemText(&painter, textRect, flags, option.palette, isEnabled(), text(), QPalette::WindowText);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // The frame surrounds the text as wrapped, not the whole text area, and is clipped to the
        // widget.
        focus.rect = drawn.adjusted(-2, -1, 2, 1).intersected(rect());
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

} // namespace AppUI
