/*
 * Mirrors a layout in the status bar and keeps each item's pictures and texts current. apply is
 * the centre: it stores the layout and lookup, removes and creates items to match, renders each
 * one and decides on the fallback; redraw and rebuild feed the stored pair back into it. render
 * skips an item whose inputs equal its m_drawn record, so a forced draw has to drop that record
 * first. m_statusItems and m_order hold the same ids and change together in createItem and
 * removeItem. apply, redrawItem and scheduleRebuild assert that they run on the application's
 * thread.
 */
#include "MenuBarUI/StatusItemController.h"

#include "MenuBarUI/MenuBarImageRenderer.h"
#include "MenuBarUI/PanelLabel.h"
#include "MenuBarUI/SquareIcon.h"

#include <QCoreApplication>
#include <QThread>
#include <limits>

namespace MenuBarUI {

using Platform::StatusItem;

StatusItemController::StatusItemController(Platform::StatusBar *statusBar,
                                           const UsageCore::Clock *clock, QObject *parent)
    : QObject(parent), m_statusBar(statusBar), m_clock(clock)
{
    // A screen change only starts this timer; the rebuild itself runs from the timeout, and
    // removeAll stops one that is still pending.
    m_rebuildTimer.setSingleShot(true);
    m_rebuildTimer.setInterval(1000);
    connect(&m_rebuildTimer, &QTimer::timeout, this, &StatusItemController::rebuild);
    connect(m_statusBar, &Platform::StatusBar::screensChanged, this,
            &StatusItemController::scheduleRebuild);
}

StatusItemController::~StatusItemController() = default;

QString StatusItemController::autosaveName(const QUuid &id)
{
    return QStringLiteral("countwren.item.") + MenuBarItem::idText(id);
}

void StatusItemController::setMenu(std::shared_ptr<Platform::MenuModel> menu)
{
    m_menu = std::move(menu);
    attachMenus();
}

void StatusItemController::setSecondaryMenu(std::shared_ptr<Platform::MenuModel> menu)
{
    m_secondaryMenu = std::move(menu);
    attachMenus();
}

void StatusItemController::setOnPrimaryClick(PrimaryClick callback)
{
    m_onPrimaryClick = std::move(callback);
    attachMenus();
}

void StatusItemController::setNeedsSignIn(std::function<bool(const UsageCore::AccountID &)> lookup)
{
    // Nothing is redrawn here. The next render asks the new lookup, and a changed answer alters
    // the square content, so the comparison with m_drawn notices it.
    m_needsSignIn = std::move(lookup);
}

void StatusItemController::apply(const MenuBarLayout &layout, UsageCore::Timestamp now,
                                 MenuBarRenderer::ReadingLookup reading)
{
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    m_lastLayout = layout;
    // The lookup arrives by value because redraw and rebuild pass m_lastReading itself; the move
    // then takes from the copy, not from the member being assigned.
    m_lastReading = std::move(reading);

    // Of items sharing an id only the first is shown; items without refs
    // get no status item.
    QList<MenuBarItem> visible;
    QSet<QUuid> wanted;
    for (const MenuBarItem &item : layout.shownItems()) {
        if (item.refs.isEmpty() || wanted.contains(item.id))
            continue;
        visible.append(item);
        wanted.insert(item.id);
    }

    // removeItem edits m_order, so the loop runs over a copy.
    const QList<QUuid> existing = m_order;
    for (const QUuid &id : existing) {
        if (!wanted.contains(id))
            removeItem(id);
    }
    // New items are created from last to first: a fresh layout A, B, C leaves m_order as C, B, A.
    // An item that joins later goes to the end, wherever it stands in the layout.
    for (auto it = visible.crbegin(); it != visible.crend(); ++it) {
        if (!m_statusItems.contains(it->id))
            createItem(it->id);
    }
    // With several items the hosts' lists (and tool tips) tell them apart.
    m_severalItems = visible.size() > 1;
    // m_severalItems has to be set by now, as the titles depend on it: when a second item joins,
    // the first one's title can change and it is then drawn again.
    for (const MenuBarItem &item : std::as_const(visible))
        render(item, layout.appearance, now, m_lastReading);
    updateFallback(visible.isEmpty());
}

void StatusItemController::redraw()
{
    if (!m_lastLayout || !m_lastReading)
        return;
    // Asked for: every item is drawn again, changed or not.
    m_drawn.clear();
    apply(*m_lastLayout, m_clock->now(), m_lastReading);
}

void StatusItemController::rebuild()
{
    ++m_rebuildCount;
    const QList<QUuid> existing = m_order;
    for (const QUuid &id : existing)
        removeItem(id);
    // The fallback goes too, so that apply creates it anew if nothing is visible. Before the first
    // apply the rebuild ends here.
    updateFallback(false);
    if (m_lastLayout && m_lastReading)
        apply(*m_lastLayout, m_clock->now(), m_lastReading);
}

void StatusItemController::removeAll()
{
    // A pending rebuild is dropped; once the stored layout and lookup are gone, later redraws do
    // nothing.
    m_rebuildTimer.stop();
    const QList<QUuid> existing = m_order;
    for (const QUuid &id : existing)
        removeItem(id);
    updateFallback(false);
    m_lastLayout.reset();
    m_lastReading = nullptr;
}

StatusItem *StatusItemController::firstButton() const
{
    QList<StatusItem *> candidates;
    for (const QUuid &id : m_order)
        candidates.append(m_statusItems.value(id));
    if (m_fallbackItem)
        candidates.append(m_fallbackItem);
    StatusItem *best = nullptr;
    qreal bestX = std::numeric_limits<qreal>::infinity();
    for (StatusItem *candidate : std::as_const(candidates)) {
        const auto anchor = candidate->anchor();
        // An item without an anchor counts as infinitely far right: any anchored one beats it, and
        // if none has an anchor the first candidate stays. Equal positions also keep the earlier
        // candidate, the fallback being last.
        const qreal x = anchor ? qreal(anchor->x()) : std::numeric_limits<qreal>::infinity();
        if (!best || x < bestX) {
            best = candidate;
            bestX = x;
        }
    }
    return best;
}

QSet<QUuid> StatusItemController::visibleItemIDs() const
{
    return QSet<QUuid>(m_order.cbegin(), m_order.cend());
}

void StatusItemController::attachMenus()
{
    for (const QUuid &id : std::as_const(m_order))
        attach(m_statusItems.value(id));
    if (m_fallbackItem)
        attach(m_fallbackItem);
}

void StatusItemController::attach(StatusItem *item)
{
    // A secondary menu alone is enough to route clicks here; clicked then opens m_menu itself on a
    // primary click.
    if (!m_secondaryMenu && !m_onPrimaryClick) {
        // The host opens the menu by itself on any click.
        item->setRoutesClicks(false);
        item->setMenu(m_menu);
        return;
    }
    // Primary clicks come to us; a context click opens the secondary menu
    // (or the primary one), which the host shows itself.
    item->setRoutesClicks(true);
    item->setMenu(m_secondaryMenu ? m_secondaryMenu : m_menu);
}

void StatusItemController::createItem(const QUuid &id)
{
    StatusItem *item = m_statusBar->createItem(autosaveName(id));
    m_statusItems.insert(id, item);
    m_order.append(id);
    attach(item);
    QPointer<StatusItemController> self(this);
    // The callback keeps the id, not the item, and redrawItem finds the current status item
    // through it.
    connect(item, &StatusItem::appearanceChanged, this, [self, id] {
        if (self)
            self->redrawItem(id);
    });
    connectClicks(item);
}

void StatusItemController::removeItem(const QUuid &id)
{
    StatusItem *item = m_statusItems.take(id);
    m_order.removeAll(id);
    m_drawn.remove(id);
    if (!item)
        return;
    // Disconnected before the bar takes the item away, so no late signal reaches a callback
    // holding its pointer.
    disconnect(item, nullptr, this, nullptr);
    m_statusBar->removeItem(item);
}

void StatusItemController::render(const MenuBarItem &item, const MenuBarAppearance &appearance,
                                  UsageCore::Timestamp now,
                                  const MenuBarRenderer::ReadingLookup &reading)
{
    StatusItem *statusItem = m_statusItems.value(item.id);
    if (!statusItem)
        return;
    const MenuBarContent content = MenuBarRenderer::content(item, appearance, now, reading);
    const Platform::Appearance panel = statusItem->appearance();
    const SquareIconContent square = SquareIcon::describe(item, appearance, reading, m_needsSignIn);
    // The same texts and figures on the same panel draw the same pictures:
    // nothing is drawn or sent again (the redraw timer mostly finds that).
    const QString name = m_severalItems ? PanelLabel::itemName(item) : QString();
    const QString title = name.isEmpty() ? QStringLiteral("Tallybird") : QStringLiteral("Tallybird \u00B7 ") + name;
    Drawn drawn{content, item.style, appearance, panel, square, title};
    if (const auto it = m_drawn.constFind(item.id); it != m_drawn.constEnd() && *it == drawn)
        return;
    m_drawn.insert(item.id, std::move(drawn));
    const MenuBarImage image = MenuBarRenderer::image(content, item.style, appearance, panel);
    Platform::StatusImage shown = image.toStatusImage(panel);
    const ColorMode mode = appearance.colorMode;
    // Called whenever a size is wanted, perhaps long after this render, so it owns copies of the
    // content and mode; the panel comes with each call.
    shown.square = [square, mode](int pixels, Platform::Appearance onPanel) {
        return SquareIcon::render(square, mode, pixels, onPanel);
    };
    shown.label = PanelLabel::text(content);
    shown.labelGuide = PanelLabel::guide(shown.label);
    statusItem->setTitle(title);
    statusItem->setImage(shown);
    statusItem->setAccessibilityLabel(MenuBarRenderer::accessibilityLabel(content));
    QStringList sentences;
    for (const MenuBarSegment &segment : content.segments)
        sentences.append(segment.accessibilityText);
    statusItem->setToolTip(sentences.join(QLatin1Char('\n')));
}

// Calling this again with the same value changes nothing: each branch also checks whether the item
// exists.
void StatusItemController::updateFallback(bool visible)
{
    if (visible && !m_fallbackItem) {
        m_fallbackItem = m_statusBar->createItem(fallbackAutosaveName);
        const Platform::Appearance panel = m_fallbackItem->appearance();
        Platform::StatusImage logo = MenuBarRenderer::logoImage().toStatusImage(panel);
        logo.square = [](int pixels, Platform::Appearance onPanel) {
            return SquareIcon::render(SquareIconContent::logo(), ColorMode::monochrome(), pixels, onPanel);
        };
        m_fallbackItem->setImage(logo);
        attach(m_fallbackItem);
        connectClicks(m_fallbackItem);
    } else if (!visible && m_fallbackItem) {
        disconnect(m_fallbackItem, nullptr, this, nullptr);
        m_statusBar->removeItem(m_fallbackItem);
        m_fallbackItem = nullptr;
    }
}

void StatusItemController::redrawItem(const QUuid &id)
{
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    if (!m_lastLayout || !m_lastReading)
        return;
    // Asked for because the panel changed: drawn whatever was drawn before.
    m_drawn.remove(id);
    for (const MenuBarItem &item : m_lastLayout->items) {
        if (item.id == id) {
            render(item, m_lastLayout->appearance, m_clock->now(), m_lastReading);
            return;
        }
    }
}

void StatusItemController::scheduleRebuild()
{
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    m_rebuildTimer.start(); // restarts: a burst gives one rebuild
}

bool StatusItemController::owns(StatusItem *item) const
{
    // Pointers are only compared, not followed, so one that has already been removed can be asked
    // about.
    if (item && item == m_fallbackItem)
        return true;
    for (StatusItem *candidate : m_statusItems) {
        if (candidate == item)
            return true;
    }
    return false;
}

void StatusItemController::connectClicks(StatusItem *item)
{
    QPointer<StatusItemController> self(this);
    connect(item, &StatusItem::clicked, this, [self, item](Qt::KeyboardModifiers modifiers) {
        if (self)
            self->clicked(item, modifiers);
    });
    connect(item, &StatusItem::showRequested, this, [self, item] {
        if (self)
            self->showRequested(item);
    });
}

void StatusItemController::showRequested(StatusItem *item)
{
    if (!owns(item))
        return;
    if (m_onShowRequest) {
        // Called through a copy, so a callback that replaces or clears the stored one does not
        // destroy itself while running.
        PrimaryClick callback = m_onShowRequest;
        callback(item);
        return;
    }
    // No modifier means the primary route: the callback if there is one, else m_menu.
    clicked(item, Qt::NoModifier);
}

void StatusItemController::clicked(StatusItem *item, Qt::KeyboardModifiers modifiers)
{
    std::shared_ptr<Platform::MenuModel> chosen;
    // A click with Control never reaches the primary callback; it opens the secondary menu, or
    // m_menu without one.
    if (modifiers & Qt::ControlModifier) {
        chosen = m_secondaryMenu ? m_secondaryMenu : m_menu;
    } else {
        if (m_onPrimaryClick) {
            PrimaryClick callback = m_onPrimaryClick;
            callback(item);
            return;
        }
        chosen = m_menu;
    }
    // The item is checked before it is used. chosen shares ownership, so the menu outlives a
    // setMenu made while it is open.
    if (!chosen || !owns(item))
        return;
    item->popUpMenu(chosen);
}

} // namespace MenuBarUI
