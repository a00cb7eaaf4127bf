/*
 * Describes menus as plain data and renders them into a QMenu. A model is a tree: entries may hold
 * a submenu model, and find(), sameEntries() and fillMenu() all walk it by recursion. fillMenu()
 * does not call rebuild(), so a caller that wants fresh entries runs rebuild() first and fills
 * afterwards. A filled menu keeps no pointer to the model, and the submenus it made carry a
 * property by which the next fill recognises them.
 */
#include "Platform/Gui/MenuModel.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPixmap>

namespace Platform {

MenuItem MenuItem::withAction(const QString &title, const QKeySequence &key,
                              std::function<void()> action)
{
    MenuItem item;
    item.title = title;
    item.key = key;
    item.action = std::move(action);
    return item;
}

MenuItem MenuItem::separator()
{
    MenuItem item;
    item.isSeparator = true;
    item.enabled = false;
    return item;
}

MenuItem MenuItem::header(const QString &title)
{
    MenuItem item;
    item.title = title;
    item.isHeader = true;
    item.enabled = false;
    return item;
}

void MenuModel::rebuild()
{
    // Without a callback the entries stay as they are. The callback may replace `items`, which
    // leaves pointers from an earlier find() dangling.
    if (onAboutToShow)
        onAboutToShow(*this);
}

// Depth first: an entry is tested before its submenu, and that submenu before the next sibling.
// Headers and disabled entries can match too. The result points into `items` and holds only until
// that list changes.
const MenuItem *MenuModel::find(const QString &title) const
{
    for (const MenuItem &item : items) {
        if (!item.isSeparator && item.title == title)
            return &item;
        if (item.submenu) {
            if (const MenuItem *inner = item.submenu->find(title))
                return inner;
        }
    }
    return nullptr;
}

namespace {
QString menuText(const QString &title)
{
    // Outside texts may hold '&'; a menu would take it for a mnemonic.
    QString text = title;
    text.replace(QLatin1Char('&'), QLatin1String("&&"));
    return text;
}

// Marks the submenus fillMenu makes, so the next fill can let them go.
constexpr char filledSubmenu[] = "platformFilledSubmenu";

// QMenu::clear() deletes only the actions the menu owns; a submenu (and
// everything in it) is a child of its own and would stay. The submenus of
// the previous fill go later, not now: the action that caused this fill
// may still be running inside one of them.
void releaseSubmenus(QMenu &menu)
{
    // Direct children only: a nested submenu is a child of its own submenu and is deleted along
    // with it.
    const QList<QMenu *> children = menu.findChildren<QMenu *>(Qt::FindDirectChildrenOnly);
    for (QMenu *sub : children) {
        // A submenu without the mark was not made by a fill and is left in place.
        if (!sub->property(filledSubmenu).toBool())
            continue;
        // It lives on until the event loop deletes it, so the mark goes now and a second fill
        // before then passes it over.
        sub->setProperty(filledSubmenu, false);
        menu.removeAction(sub->menuAction());
        sub->deleteLater();
    }
}
} // namespace

// Order counts: the same entries in another sequence are unequal. Closures cannot be compared, so
// only their presence is; two entries titled alike but with different identities differ.
bool MenuModel::sameEntries(const QList<MenuItem> &a, const QList<MenuItem> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const MenuItem &x = a.at(i);
        const MenuItem &y = b.at(i);
        if (x.title != y.title || x.identity != y.identity || x.enabled != y.enabled || x.check != y.check
            || x.checkable != y.checkable || x.key != y.key || x.isHeader != y.isHeader || x.isSeparator != y.isSeparator
            || x.indent != y.indent || x.toolTip != y.toolTip || x.image != y.image || bool(x.action) != bool(y.action)
            || bool(x.submenu) != bool(y.submenu))
            return false;
        // The check above has made sure that y has a submenu whenever x has one.
        if (x.submenu && !sameEntries(x.submenu->items, y.submenu->items))
            return false;
    }
    return true;
}

void fillMenu(QMenu &menu, const MenuModel &model)
{
    releaseSubmenus(menu);
    menu.clear();
    for (const MenuItem &item : model.items) {
        if (item.isSeparator) {
            menu.addSeparator();
            continue;
        }
        if (item.submenu) {
            QMenu *sub = menu.addMenu(menuText(item.title));
            sub->setProperty(filledSubmenu, true);
            sub->setEnabled(item.enabled);
            sub->setToolTipsVisible(true);
            fillMenu(*sub, *item.submenu);
            // A submenu entry takes only its title and enabled state; its key, check mark, tool
            // tip, image and action are not applied.
            continue;
        }
        QAction *action = menu.addAction(menuText(item.title));
        action->setEnabled(item.enabled && !item.isHeader);
        // A QAction knows only checked and unchecked, so a mixed entry becomes checkable but shows
        // unchecked.
        if (item.checkable || item.check != MenuItem::Check::off) {
            action->setCheckable(true);
            action->setChecked(item.check == MenuItem::Check::on);
        }
        if (!item.key.isEmpty())
            action->setShortcut(item.key);
        if (!item.toolTip.isEmpty())
            action->setToolTip(item.toolTip);
        if (!item.image.isNull())
            action->setIcon(QIcon(QPixmap::fromImage(item.image)));
        if (item.action) {
            std::function<void()> run = item.action;
            // With the action as context, the connection and its copy of the closure go when the
            // action is deleted.
            QObject::connect(action, &QAction::triggered, action, [run] { run(); });
        }
    }
    // QMenu does not show the tool tips of its actions unless told to.
    menu.setToolTipsVisible(true);
}

} // namespace Platform
