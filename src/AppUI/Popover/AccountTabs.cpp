/*
 * Lays account tabs out in a strip that scrolls sideways, with an arrow at each end when they do
 * not all fit. setSections() matches the tabs to the given sections by account id, reusing,
 * adding, deleting and reordering them. A click only calls the select callback; the selection
 * shown changes when setSections() is next called with it. The scroll bar is never visible but
 * holds the position: arrows, wheel and revealSelected() move it, and its signals bring
 * updateArrows() up to date. While hidden, a reveal is put off until showEvent().
 */
#include "AppUI/Popover/AccountTabs.h"

#include "AppUI/Popover/AccountTab.h"
#include "AppUI/Tr.h"
#include "AppUI/Widgets/PaintCache.h"
#include "AppUI/Widgets/PaintKey.h"
#include "AppUI/Widgets/PopoverPalette.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

namespace AppUI {

namespace {

// Both the strip's side margin and the arrows' width, so at either end of the scroll range the
// arrows cover margin and no tab.
constexpr int margin = 14;

// A chevron in the strip's margin that scrolls to the tabs hidden on its
// side. The tabs themselves are the keyboard's way (Left and Right), so
// the arrows take no focus.
class ScrollArrow : public QAbstractButton {
public:
    ScrollArrow(int direction, QWidget *parent)
        : QAbstractButton(parent)
        , m_direction(direction)
    {
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::ArrowCursor);
        setFixedWidth(margin);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QColor background = palette().color(QPalette::Window);
        QColor color = Palette::resolve(isEnabled() ? Palette::Color::primary : Palette::Color::secondary, *this,
                                        isEnabled() ? 1.0 : 0.4);
        // The pressed look is in the colour, which is part of the key below, so pressing needs no
        // entry of its own.
        if (isDown())
            color.setAlphaF(color.alphaF() * 0.5);
        PaintKey key;
        key << size() << background << color << m_direction;
        QPainter painter(this);
        if (m_paintCache.reuse(painter, *this, key.bytes()))
            return;
        // Covers a tab scrolled half under it.
        painter.fillRect(rect(), background);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(color, 1.8);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        const QPointF c(width() / 2.0, height() / 2.0);
        const qreal w = 3, h = 5;
        QPainterPath chevron;
        // The direction mirrors the shape: for 1 the tip is 1.5 right of the centre, for -1 it is
        // 1.5 left of it.
        chevron.moveTo(c.x() + m_direction * -w / 2, c.y() - h);
        chevron.lineTo(c.x() + m_direction * w / 2, c.y());
        chevron.lineTo(c.x() + m_direction * -w / 2, c.y() + h);
        painter.drawPath(chevron);
        m_paintCache.keep(painter, *this);
    }

private:
    int m_direction;
    PaintCache m_paintCache;
};

} // namespace

// The strip is made without a parent; setWidget() below hands it to the scroll area, which then
// owns it.
AccountTabs::AccountTabs(std::function<void(const UsageCore::AccountID &)> select, QWidget *parent)
    : QScrollArea(parent)
    , m_select(std::move(select))
    , m_strip(new QWidget)
    , m_layout(new QHBoxLayout(m_strip))
    , m_left(new ScrollArrow(-1, this))
    , m_right(new ScrollArrow(1, this))
{
    setObjectName(QStringLiteral("accountTabs"));
    setFrameShape(QFrame::NoFrame);
    // The tabs take the focus, not the strip.
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip fills the viewport when the tabs fit and keeps its minimum width, and so scrolls,
    // when they do not.
    setWidgetResizable(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Each tab keeps 2 points free at its top and right for the dot. Taking them off here leaves 8
    // above the capsules and 6 between them.
    m_layout->setContentsMargins(margin, 8 - 2, margin, 8);
    m_layout->setSpacing(6 - 2);
    // Stays the last item, as tabs are inserted before it, and pushes them to the left.
    m_layout->addStretch(1);
    m_strip->setAutoFillBackground(false);
    setWidget(m_strip);
    viewport()->setAutoFillBackground(false);

    m_left->setObjectName(QStringLiteral("tabsScrollLeft"));
    m_right->setObjectName(QStringLiteral("tabsScrollRight"));
    m_left->setToolTip(Tr::tr("Previous accounts"));
    m_right->setToolTip(Tr::tr("More accounts"));
    m_left->setAccessibleName(Tr::tr("Previous accounts"));
    m_right->setAccessibleName(Tr::tr("More accounts"));
    connect(m_left, &QAbstractButton::clicked, this, [this] { scrollTowards(-1); });
    connect(m_right, &QAbstractButton::clicked, this, [this] { scrollTowards(1); });
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, &AccountTabs::updateArrows);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &AccountTabs::updateArrows);
    updateArrows();
}

// The account a number of steps from the selected one, without wrapping round: -1 from the first
// tab gives nothing. With no selection, or one that has no tab, counting starts at the first, so 1
// gives the second.
std::optional<UsageCore::AccountID> AccountTabs::neighbour(int step) const
{
    if (m_order.isEmpty())
        return std::nullopt;
    const qsizetype at = m_selected ? m_order.indexOf(*m_selected) : 0;
    const qsizetype target = std::max<qsizetype>(0, at) + step;
    if (target < 0 || target >= m_order.size())
        return std::nullopt;
    return m_order[target];
}

void AccountTabs::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    updateArrows();
}

void AccountTabs::updateArrows()
{
    const QScrollBar *bar = horizontalScrollBar();
    const bool overflows = bar->maximum() > bar->minimum();
    m_left->setGeometry(0, 0, margin, height());
    m_right->setGeometry(width() - margin, 0, margin, height());
    m_left->setVisible(overflows);
    m_right->setVisible(overflows);
    m_left->setEnabled(bar->value() > bar->minimum());
    m_right->setEnabled(bar->value() < bar->maximum());
    // The arrows are siblings of the viewport and must lie above it to cover the tabs.
    m_left->raise();
    m_right->raise();
}

void AccountTabs::scrollTowards(int direction)
{
    // The part of the strip not under an arrow, in strip coordinates: scrolled to 100 in a
    // viewport 340 wide, it runs from 114 to 426.
    const int shownLeft = horizontalScrollBar()->value() + margin;
    const int shownRight = horizontalScrollBar()->value() + viewport()->width() - margin;
    const QList<AccountTab *> all = tabs();
    AccountTab *target = nullptr;
    if (direction < 0) {
        // No break here: the last tab that begins left of the clear part is the nearest one hidden
        // on that side. To the right the first match is the nearest.
        for (AccountTab *tab : all) {
            if (tab->geometry().left() < shownLeft)
                target = tab;
        }
    } else {
        for (AccountTab *tab : all) {
            if (tab->geometry().right() > shownRight) {
                target = tab;
                break;
            }
        }
    }
    if (target)
        ensureWidgetVisible(target, margin, 0);
}

QList<AccountTab *> AccountTabs::tabs() const
{
    QList<AccountTab *> result;
    // The hash has no order of its own, so m_order supplies it.
    for (const UsageCore::AccountID &id : m_order)
        result.append(m_tabs.value(id));
    return result;
}

void AccountTabs::setSections(const QList<Dashboard::AccountSection> &sections,
                              const std::optional<UsageCore::AccountID> &selected)
{
    QList<UsageCore::AccountID> order;
    bool changed = false;
    for (const Dashboard::AccountSection &section : sections) {
        AccountTab *tab = m_tabs.value(section.id);
        if (!tab) {
            tab = new AccountTab(m_strip);
            tab->setObjectName(QStringLiteral("accountTab_") + section.id.rawValue);
            // A copy, because the section belongs to the caller's list and the lambda outlives
            // this call.
            const UsageCore::AccountID id = section.id;
            connect(tab, &QAbstractButton::clicked, this, [this, id] {
                if (m_select)
                    m_select(id);
            });
            m_tabs.insert(section.id, tab);
        }
        // set() stands first in the expression so that it runs for each tab; after "changed ||" it
        // would be skipped once one tab had changed.
        changed = tab->set(section, selected && *selected == section.id) || changed;
        order.append(section.id);
    }
    for (auto it = m_tabs.begin(); it != m_tabs.end();) {
        if (!order.contains(it.key())) {
            delete it.value();
            it = m_tabs.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    // Adding or deleting a tab also changes the order, so new tabs get into the layout here and
    // deleted ids leave m_order.
    if (order != m_order) {
        for (const UsageCore::AccountID &id : order)
            m_layout->removeWidget(m_tabs.value(id));
        for (int i = 0; i < order.size(); ++i)
            m_layout->insertWidget(i, m_tabs.value(order[i]), 0, Qt::AlignVCenter);
        m_order = order;
        changed = true;
    }
    for (AccountTab *tab : std::as_const(m_tabs)) {
        // Tests isHidden() because under a hidden strip isVisible() is false for every tab.
        if (tab->isHidden())
            tab->show();
    }
    if (changed)
        updateGeometry();
    if (changed && !isVisible()) {
        // Shown, a strip that grew or shrank asks the scroll area to fit it
        // again through a posted layout request; hidden, it asks nothing,
        // and a tab that grew (the selected one is bold) would open cut off.
        QEvent request(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(this, &request);
    }

    // Only a change of selection moves the strip: the 30 s redraw leaves
    // where the user scrolled to alone.
    if (selected != m_selected) {
        // Stored first, since revealSelected() reads it.
        m_selected = selected;
        revealSelected();
        // Once the strip has its new size.
        QTimer::singleShot(0, this, &AccountTabs::revealSelected);
    }
}

void AccountTabs::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    if (m_revealOnShow)
        revealSelected();
}

void AccountTabs::revealSelected()
{
    // A hidden strip's sizes are not those it will be shown at.
    m_revealOnShow = !isVisible();
    if (!m_selected || m_revealOnShow)
        return;
    if (AccountTab *tab = m_tabs.value(*m_selected)) {
        // Applies any pending layout first, so that the tab's position is the current one.
        m_layout->activate();
        ensureWidgetVisible(tab, 14, 0);
    }
}

void AccountTabs::wheelEvent(QWheelEvent *event)
{
    // The strip only scrolls sideways: an ordinary (vertical) wheel moves it
    // too, as a horizontal one does.
    const QPoint delta = event->angleDelta();
    // The larger part decides: a turn of (0, 120) goes to the horizontal bar, one of (120, 30)
    // takes the usual way.
    if (qAbs(delta.y()) > qAbs(delta.x())) {
        QCoreApplication::sendEvent(horizontalScrollBar(), event);
        return;
    }
    QScrollArea::wheelEvent(event);
}

QSize AccountTabs::sizeHint() const
{
    return {340, m_strip->sizeHint().height()};
}

QSize AccountTabs::minimumSizeHint() const
{
    // No minimum width, so the strip can be narrower than its tabs and scroll, while the height
    // stays that of a full tab row.
    return {0, m_strip->sizeHint().height()};
}

} // namespace AppUI
