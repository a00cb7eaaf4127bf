/*
 * Keeps the limit and the account of each entry apart from its list text, so that the closed box
 * can show them in another order and shorten them separately. Painting asks for the visible text,
 * which is fitted to the room the style leaves at that moment, so a resize needs no extra work.
 * The popup still lists the full entries.
 */
#include "AppUI/Panes/HistoryLimitPicker.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

namespace AppUI {

namespace {

constexpr int limitRole = Qt::UserRole + 1;
constexpr int accountRole = Qt::UserRole + 2;

const QString separator = QStringLiteral(" \u00B7 ");
const QString ellipsis = QStringLiteral("\u2026");

} // namespace

HistoryLimitPicker::HistoryLimitPicker(QWidget *parent)
    : QComboBox(parent)
{
    // As wide as the row allows; a long account name never widens the pane.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(14);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// addItem appends, so the new entry is the last one and its parts go under that index.
void HistoryLimitPicker::addSeries(const QString &entry, const QString &limit, const QString &account)
{
    addItem(entry);
    const int index = count() - 1;
    setItemData(index, limit, limitRole);
    setItemData(index, account, accountRole);
    setItemData(index, entry.toHtmlEscaped(), Qt::ToolTipRole);
}

// Tries ever shorter forms until one fits. At 10 pixels per character, "5-hour · Research" needs
// 170: a width of 140 leaves 50 for the account and gives "5-hour · Rese…", 105 gives "5-hour ·
// …", 95 gives "5-hour", and 50 gives "5-ho…".
QString HistoryLimitPicker::fitted(const QString &limit, const QString &account, const QFontMetrics &metrics,
                                   int width)
{
    const QString whole = account.isEmpty() ? limit : limit + separator + account;
    if (metrics.horizontalAdvance(whole) <= width)
        return whole;
    const QString head = limit + separator;
    const int room = width - metrics.horizontalAdvance(head);
    if (room > 0) {
        const QString elided = metrics.elidedText(account, Qt::ElideRight, room);
        // At least one character of the account before its ellipsis.
        if (elided.size() > ellipsis.size() && elided != ellipsis)
            return head + elided;
        if (metrics.horizontalAdvance(ellipsis) <= room)
            return head + ellipsis;
    }
    if (metrics.horizontalAdvance(limit) <= width)
        return limit;
    return metrics.elidedText(limit, Qt::ElideRight, width);
}

// Asks the style for the text field, which leaves out the frame and the arrow, and never returns a
// negative width.
int HistoryLimitPicker::textWidth() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // The style draws the label one pixel in from each side of the field.
    return std::max(0, field.width() - 2);
}

QString HistoryLimitPicker::visibleText() const
{
    const int index = currentIndex();
    if (index < 0)
        return {};
    return fitted(itemData(index, limitRole).toString(), itemData(index, accountRole).toString(), fontMetrics(),
                  textWidth());
}

// Replaces the base painting, which would draw the entry's list text. The frame and arrow come
// first and the fitted label is drawn over them.
void HistoryLimitPicker::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.currentText = visibleText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void HistoryLimitPicker::showPopup()
{
    // The list is wide enough for its entries whole, within the screen.
    int widest = width();
    const QFontMetrics metrics(view()->font());
    // The extra 40 pixels leave space around the text: an entry 300 pixels wide asks for 340. The
    // screen's limit is applied last and so wins.
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(itemText(i)) + 40);
    if (const QScreen *shown = screen())
        widest = std::min(widest, shown->availableGeometry().width());
    view()->setMinimumWidth(widest);
    QComboBox::showPopup();
}

} // namespace AppUI
