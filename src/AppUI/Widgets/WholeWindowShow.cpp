#include "AppUI/Widgets/WholeWindowShow.h"

#include <QList>
#include <QWidget>

namespace AppUI {

void WholeWindowShow::show(QWidget *window)
{
    if (window->isVisible()) {
        window->show();
        return;
    }
    // Children only: the window itself is mapped as usual. Windows among
    // them (none in a popover) keep their own way.
    QList<QWidget *> children;
    for (QWidget *child : window->findChildren<QWidget *>()) {
        if (!child->isWindow() && !child->testAttribute(Qt::WA_DontShowOnScreen))
            children.append(child);
    }
    for (QWidget *child : std::as_const(children))
        child->setAttribute(Qt::WA_DontShowOnScreen, true);
    window->show();
    for (QWidget *child : std::as_const(children))
        child->setAttribute(Qt::WA_DontShowOnScreen, false);
}

} // namespace AppUI
