/*
 * Paints one selectable capsule with a symbol, a label and an attention dot. set() is the way in
 * for data: it stores what it is given, asks for layout and repaint, and reports whether anything
 * changed, which AccountTabs uses to decide on a new layout of its own. sizeHint(), shownLabel()
 * and paintEvent() share the constants below and labelFont(), and must go on doing so, or the
 * label would be measured for another room than it is drawn in. Both the elided label and the
 * finished picture are cached.
 */
#include "AppUI/Popover/AccountTab.h"

#include "AppUI/Panes/PaneSymbols.h"
#include "AppUI/Popover/PopoverFonts.h"
#include "AppUI/Tr.h"
#include "AppUI/Widgets/FocusRing.h"
#include "AppUI/Widgets/PaintKey.h"
#include "AppUI/Widgets/PopoverPalette.h"
#include "AppUI/Widgets/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace AppUI {

namespace {
constexpr int symbolSize = 11;
constexpr int spacing = 5;
constexpr int padX = 10;
constexpr int padY = 5;
constexpr int dot = 7;
// Room for the attention dot, which sits 1 point outside the capsule.
constexpr int dotRoom = 2;

// A selected tab is bolder and so usually wider; selecting it can change its size hint.
QFont labelFont(bool selected)
{
    return PopoverFonts::font(PopoverFonts::Style::caption, selected ? QFont::DemiBold : QFont::Normal);
}
} // namespace

AccountTab::AccountTab(QWidget *parent)
    : QAbstractButton(parent)
{
    // Reached by Tab (with a ring), not taken by a click.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

bool AccountTab::set(const Dashboard::AccountSection &section, bool selected)
{
    const QString symbol = PaneSymbols::provider(section.provider);
    // The first call always goes through, even if the section matches the empty defaults. The
    // symbol, tooltip and accessible name are compared with what the widget holds, so they need no
    // members of their own.
    if (m_isSet && m_label == section.tabLabel && m_selected == selected && m_needsAttention == section.needsAttention
        && property("symbol").toString() == symbol && toolTip() == section.subtitle().toHtmlEscaped()
        && accessibleName() == section.title + QStringLiteral(", ") + section.subtitle())
        return false;
    m_isSet = true;
    m_label = section.tabLabel;
    m_selected = selected;
    m_needsAttention = section.needsAttention;
    setProperty("symbol", symbol);
    setText(section.tabLabel);
    // Escaped because a tooltip that looks like rich text is rendered as such.
    setToolTip(section.subtitle().toHtmlEscaped());
    setAccessibleName(section.title + QStringLiteral(", ") + section.subtitle());
    setAccessibleDescription(selected ? Tr::tr("selected") : QString());
    updateGeometry();
    update();
    return true;
}

QSize AccountTab::sizeHint() const
{
    const QFontMetricsF metrics(labelFont(m_selected));
    const double text = metrics.horizontalAdvance(m_label);
    // A label 60 wide gives 10 + 11 + 5 + 60 + 10 = 96, and 98 with the dot's room. Rounding up
    // keeps a fractional width from eliding a label that should fit, and the cap leaves 150 in
    // all.
    const int w = std::min(maximumTabWidth - dotRoom, int(std::ceil(padX + symbolSize + spacing + text + padX)));
    const int h = int(std::ceil(std::max<double>(symbolSize, metrics.height()) + 2 * padY));
    return {w + dotRoom, h + dotRoom};
}

QString AccountTab::shownLabel() const
{
    // Measured again only when the label, the weight or the width changed.
    if (!m_shown || m_shown->label != m_label || m_shown->selected != m_selected || m_shown->width != width()) {
        // What sizeHint() added around the text is taken off again: a tab 150 wide leaves 112 for
        // the label.
        const double room = width() - dotRoom - 2 * padX - symbolSize - spacing;
        m_shown = Shown{m_label, m_selected, width(),
                        QFontMetricsF(labelFont(m_selected)).elidedText(m_label, Qt::ElideRight, room)};
    }
    return m_shown->text;
}

void AccountTab::paintEvent(QPaintEvent *)
{
    const QColor fill = m_selected ? Palette::resolve(Palette::Color::accent, *this, 0.2)
                                   : Palette::resolve(Palette::Color::secondary, *this, 0.08);
    const QColor fg = Palette::text(m_selected ? Palette::Color::primary : Palette::Color::secondary, *this);
    const QString symbol = property("symbol").toString();
    const QString shown = shownLabel();
    // The window attribute is set while focus moves by keyboard, so focus gained in other ways
    // shows no ring.
    const bool ring = hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange);
    const bool attention = showsAttentionDot();
    // Whatever alters the picture belongs in this key, or a stale one is shown. The ring and dot
    // colours count only while those are drawn.
    PaintKey key;
    key
        << size() << m_selected << fill << fg << symbol << shown << labelFont(m_selected) << ring
        << (ring ? Palette::resolve(Palette::Color::accent, *this) : QColor()) << attention
        << (attention ? Palette::resolve(Palette::Color::orange, *this) : QColor());
    QPainter painter(this);
    if (m_paintCache.reuse(painter, *this, key.bytes()))
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    // The spare points are at the top and the right, where the dot goes.
    const QRectF capsule(0, dotRoom, width() - dotRoom, height() - dotRoom);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);

    const QImage symbolImage = Symbols::image(symbol, symbolSize, fg, devicePixelRatioF());
    painter.drawImage(QPointF(capsule.left() + padX, capsule.center().y() - symbolSize / 2.0), symbolImage);

    painter.setFont(labelFont(m_selected));
    painter.setPen(fg);
    const QRectF textRect(capsule.left() + padX + symbolSize + spacing, capsule.top(),
                          capsule.width() - 2 * padX - symbolSize - spacing, capsule.height());
    // A long name ends in "…" within the tab's widest.
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    FocusRing::paint(painter, *this, capsule, capsule.height() / 2);

    if (showsAttentionDot()) {
        painter.setBrush(Palette::resolve(Palette::Color::orange, *this));
        // In a tab 98 wide the capsule ends at 96 and the dot runs from 91 to 98 across and from 0
        // to 7 down, just within the widget.
        painter.drawEllipse(QRectF(capsule.right() - dot + 1 + 1, capsule.top() - 1 - 1, dot, dot));
    }
    m_paintCache.keep(painter, *this);
}

} // namespace AppUI
