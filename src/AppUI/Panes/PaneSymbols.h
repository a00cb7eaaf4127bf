#pragma once

#include "AppUI/Widgets/PopoverPalette.h"
#include "UsageCore/ProviderID.h"

#include <QString>

class QToolButton;
class QWidget;

// Symbols of the settings panes. A symbol without an image in the resources
// is shown as a text glyph; either way the widget's property "symbol" holds
// the symbol's name.
namespace AppUI::PaneSymbols {

// "asterisk", "circle.hexagonpath", "dollarsign.circle".
QString provider(UsageCore::ProviderID provider);

// A symbol picture of `points` in a palette colour.
QWidget *picture(const QString &symbol, int points, Palette::Color color, QWidget *parent = nullptr);
// Puts a symbol on a tool button (icon, or glyph text when there is no image).
void decorate(QToolButton *button, const QString &symbol, int points = 14);

} // namespace AppUI::PaneSymbols
