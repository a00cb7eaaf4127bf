/*
 * Gives destructive buttons and menu actions red text, both marked by the same property. style()
 * binds the button's text colour straight away, while a marked action turns red only in an
 * ActionsMenu, which looks for the mark as it prepares each item.
 */
#include "AppUI/Widgets/Destructive.h"

#include "AppUI/Widgets/PopoverPalette.h"
#include "AppUI/Widgets/TextColorBinding.h"

#include <QAbstractButton>
#include <QAction>
#include <QStyleOptionMenuItem>

namespace AppUI::Destructive {

void style(QAbstractButton *button)
{
    button->setProperty("destructive", true);
    TextColorBinding::bind(button, Palette::Color::red, QPalette::ButtonText, 0.4);
}

void mark(QAction *action)
{
    action->setProperty("destructive", true);
}

bool isMarked(const QObject *object)
{
    // An object without the property gives an invalid QVariant, which toBool() reads as false.
    return object && object->property("destructive").toBool();
}

} // namespace AppUI::Destructive

namespace AppUI {

ActionsMenu::ActionsMenu(QWidget *parent)
    : QMenu(parent)
{
}

void ActionsMenu::initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const
{
    QMenu::initStyleOption(option, action);
    // A disabled action keeps the base class's colours, so it still looks disabled.
    if (!Destructive::isMarked(action) || !action->isEnabled())
        return;
    const QColor red = Palette::text(Palette::Color::red, *this);
    // Styles differ in the role they draw item text with, so all three are set, for this item
    // alone.
    option->palette.setColor(QPalette::Text, red);
    option->palette.setColor(QPalette::WindowText, red);
    option->palette.setColor(QPalette::ButtonText, red);
}

} // namespace AppUI
