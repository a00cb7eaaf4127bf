#pragma once
#include <QImage>
#include <QKeySequence>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class QMenu;

namespace Platform {

class MenuModel;

// One entry of a menu. The action is a closure that lives exactly as long
// as the entry; choosing the entry runs it once.
struct MenuItem {
    enum class Check { off, on, mixed };

    QString title;
    // What the entry does, unique among its siblings: its action and that
    // action's argument ("signOut:<account id>", "interval:300"). Empty:
    // the title names the entry. An exported menu keeps an entry's number
    // for as long as its identity stays, whatever its title reads.
    QString identity;
    bool enabled = true;
    Check check = Check::off;
    bool checkable = false;
    QKeySequence key;
    bool isHeader = false;
    bool isSeparator = false;
    int indent = 0;
    QString toolTip;
    // A small picture beside the title (a colour sample); none when null.
    QImage image;
    std::shared_ptr<MenuModel> submenu;
    std::function<void()> action;

    // An entry that runs `action` when chosen; the key is passed on unchanged.
    static MenuItem withAction(const QString &title, const QKeySequence &key,
                               std::function<void()> action);
    static MenuItem separator();
    static MenuItem header(const QString &title);
};

// A menu described as data. The tray and the popover render it into a
// QMenu; tests read the model itself (a QMenu cannot show headers,
// indentation or a mixed state over DBusMenu).
class MenuModel {
public:
    QList<MenuItem> items;
    // Called just before the menu is shown so it can rebuild its entries.
    std::function<void(MenuModel &)> onAboutToShow;

    void rebuild();
    // The entry with this title (first match, submenus included), or null.
    const MenuItem *find(const QString &title) const;
    // Whether two lists of entries show and do the same: every field but
    // the actions themselves (an entry's identity names what its action
    // does), submenus compared entry by entry.
    static bool sameEntries(const QList<MenuItem> &a, const QList<MenuItem> &b);
};

// Fills `menu` (cleared first) with the model's entries. The QActions hold
// copies of the closures, so the menu stays valid while the model changes.
// Submenus of an earlier fill are deleted once control returns to the
// event loop, so refilling a menu any number of times costs no memory.
void fillMenu(QMenu &menu, const MenuModel &model);

} // namespace Platform
