#include "AppUI/Widgets/WholeWindowShow.h"

#include <QVarLengthArray>
#include <QWidget>

namespace AppUI {

namespace {

using Widgets = QVarLengthArray<QWidget *, 128>;

// The children Qt shows with `parent`, not yet marked: a hidden widget is
// shown with its parent neither itself nor any of its children, so they
// post nothing. Windows among them (none in a popover) keep their own way.
void collectShown(const QWidget *parent, Widgets &shown)
{
    for (QObject *object : parent->children()) {
        if (!object->isWidgetType())
            continue;
        auto *child = static_cast<QWidget *>(object);
        if (child->isWindow() || child->isHidden())
            continue;
        if (!child->testAttribute(Qt::WA_DontShowOnScreen))
            shown.append(child);
        collectShown(child, shown);
    }
}

} // namespace

void WholeWindowShow::show(QWidget *window)
{
    if (window->isVisible()) {
        window->show();
        return;
    }
    Widgets children;
    collectShown(window, children);
    for (QWidget *child : std::as_const(children))
        child->setAttribute(Qt::WA_DontShowOnScreen, true);
    window->show();
    for (QWidget *child : std::as_const(children))
        child->setAttribute(Qt::WA_DontShowOnScreen, false);
}

} // namespace AppUI
