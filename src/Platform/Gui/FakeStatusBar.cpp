/*
 * Imitates a status bar in memory: items store what they are given, and the bar logs their
 * creation and removal. click() and contextClick() play the user, ending in a clicked() signal or
 * a new entry in openedMenus. Items are children of the bar and ask it for their appearance.
 */
#include "Platform/Gui/FakeStatusBar.h"

namespace Platform {

FakeStatusItem::FakeStatusItem(const QString &autosaveName, FakeStatusBar *bar)
    : m_autosaveName(autosaveName), m_bar(bar)
{
}

void FakeStatusItem::setImage(const StatusImage &image)
{
    m_image = image;
    ++m_imageCount;
}

void FakeStatusItem::setMenu(std::shared_ptr<MenuModel> menu)
{
    m_menu = std::move(menu);
    // Cleared before the null check, so taking the menu away also empties the titles.
    m_menuTitlesRead.clear();
    if (!m_menu)
        return;
    // Rebuilt as a copy: a caller may be running one of the live entries.
    MenuModel read = *m_menu;
    read.rebuild();
    for (const MenuItem &item : std::as_const(read.items))
        m_menuTitlesRead.append(item.isSeparator ? QString() : item.title);
}

void FakeStatusItem::popUpMenu(std::shared_ptr<MenuModel> menu)
{
    if (menu)
        openedMenus.append(std::move(menu));
}

Appearance FakeStatusItem::appearance() const
{
    return m_bar->appearance();
}

void FakeStatusItem::click(Qt::KeyboardModifiers modifiers)
{
    // With routing on, the click is only signalled and no menu opens, even if one is set.
    // contextClick() ignores routing.
    if (m_routesClicks) {
        Q_EMIT clicked(modifiers);
        return;
    }
    if (m_menu)
        openedMenus.append(m_menu);
}

void FakeStatusItem::contextClick()
{
    if (m_menu)
        openedMenus.append(m_menu);
}

StatusItem *FakeStatusBar::createItem(const QString &autosaveName)
{
    auto *item = new FakeStatusItem(autosaveName, this);
    item->setParent(this);
    m_items.append(item);
    ++m_created;
    log.append(QStringLiteral("create ") + autosaveName);
    return item;
}

void FakeStatusBar::removeItem(StatusItem *item)
{
    // Null, an item of another class or one not in the list is ignored and leaves no log line.
    auto *fake = qobject_cast<FakeStatusItem *>(item);
    if (!fake || !m_items.removeOne(fake))
        return;
    log.append(QStringLiteral("remove ") + fake->autosaveName());
    // Deletion waits for the event loop, so an item can be removed from a slot of its own signal.
    fake->deleteLater();
}

void FakeStatusBar::setAppearance(Appearance appearance)
{
    if (m_appearance == appearance)
        return;
    m_appearance = appearance;
    for (FakeStatusItem *item : std::as_const(m_items))
        Q_EMIT item->appearanceChanged();
}

FakeStatusItem *FakeStatusBar::item(const QString &autosaveName) const
{
    for (FakeStatusItem *item : m_items) {
        if (item->autosaveName() == autosaveName)
            return item;
    }
    return nullptr;
}

} // namespace Platform
