/*
 * Shows a text elided while the line has no focus and whole while it has. m_full keeps the whole
 * text, and the line edit's own text() holds only what is shown. showText() derives the second
 * from the first when the text is set and after focus, resize and show events.
 */
#include "AppUI/Widgets/ElidedLineEdit.h"

#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

namespace AppUI {

namespace {

// QLineEdit keeps this much room on either side of its text.
constexpr int lineEditMargin = 2;

} // namespace

ElidedLineEdit::ElidedLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setReadOnly(true);
}

void ElidedLineEdit::setFullText(const QString &text)
{
    if (text == m_full && !m_full.isEmpty())
        return;
    m_full = text;
    setToolTip({});
    showText();
}

int ElidedLineEdit::textRoom() const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const QMargins margins = textMargins();
    // With contents 100 px wide and no text margins this gives 100 - 4 - 1 = 95. A line too narrow
    // for its margins gives 0, not a negative width.
    return std::max(0, contents.width() - margins.left() - margins.right() - 2 * lineEditMargin - 1);
}

void ElidedLineEdit::showText()
{
    // Focused, or not laid out yet: the whole text.
    QString shown = m_full;
    if (!hasFocus() && isVisible())
        shown = fontMetrics().elidedText(m_full, Qt::ElideRight, textRoom());
    setToolTip(shown != m_full ? m_full.toHtmlEscaped() : QString());
    // setText() drops the selection and puts the cursor at the end, so it is skipped when nothing
    // changes; otherwise the cursor goes back so that the text's beginning shows.
    if (text() != shown) {
        setText(shown);
        setCursorPosition(0);
    }
}

void ElidedLineEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    showText();
}

void ElidedLineEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    showText();
}

void ElidedLineEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    showText();
}

void ElidedLineEdit::showEvent(QShowEvent *event)
{
    QLineEdit::showEvent(event);
    // isVisible() is already true here, so a text set before the line was shown is elided now.
    showText();
}

} // namespace AppUI
