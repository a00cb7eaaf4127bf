#pragma once

#include "AppUI/Widgets/PopoverPalette.h"
#include "UsageCore/ProviderID.h"

#include <QString>

class QToolButton;
class QWidget;

// Symbols of the settings panes; the widget's property "symbol" holds the
// symbol's name.
namespace AppUI::PaneSymbols {

// "asterisk", "circle.hexagonpath", "dollarsign.circle".
QString provider(UsageCore::ProviderID provider);

// A symbol picture of `points` in a palette colour.
QWidget *picture(const QString &symbol, int points, Palette::Color color, QWidget *parent = nullptr);
// Puts a symbol on an icon-only tool button; `help` is its tool tip and its
// accessible name.
void decorate(QToolButton *button, const QString &symbol, const QString &help, int points = 14);

} // namespace AppUI::PaneSymbols
