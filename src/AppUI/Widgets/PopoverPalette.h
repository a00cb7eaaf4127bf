#pragma once

#include "Platform/Gui/SystemColor.h"
#include "UsageCore/Pace.h"
#include "UsageCore/UsageLevel.h"
#include "UsageEngine/ServiceStatus.h"

#include <QColor>
#include <optional>

class QWidget;

// The popover's colours by meaning. Named system colours follow the light or
// dark appearance; "primary" is the text colour, "secondary" the dimmed text
// colour and "accent" the highlight colour of the widget's palette.
namespace AppUI::Palette {

enum class Color { primary, secondary, accent, green, yellow, orange, red, blue };

// Red.
Color paceOver();
// low green, moderate yellow, high orange, critical red.
Color level(UsageCore::UsageLevel level);
// none green, maintenance blue, minor yellow, major orange, critical red,
// unknown secondary.
Color status(UsageEngine::ServiceStatus::Indicator indicator);
// The gauge marker: under green, on track blue, over red, none primary.
Color marker(std::optional<UsageCore::Pace::Status> pace);
// A row or card value: primary below high, else the level's colour.
Color value(std::optional<UsageCore::UsageLevel> level);

// Dark when the widget's window colour has a lightness below 128.
Platform::Appearance appearance(const QWidget &widget);
// The colour drawn in `widget`, with its opacity multiplied by `opacity`.
QColor resolve(Color color, const QWidget &widget, qreal opacity = 1.0);

} // namespace AppUI::Palette
