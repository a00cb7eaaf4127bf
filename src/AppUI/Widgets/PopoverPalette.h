#pragma once

#include "Platform/Gui/SystemColor.h"
#include "UsageCore/Pace.h"
#include "UsageCore/UsageLevel.h"
#include "UsageEngine/ServiceStatus.h"

#include <QColor>
#include <QPalette>
#include <optional>

class QWidget;

// The popover's and the panes' colours by meaning. Named system colours
// follow the light or dark appearance; "primary" is the text colour,
// "secondary" the dimmed text colour and "accent" the highlight colour of the
// widget's palette. Fills, bars and discs use resolve(); text uses text(),
// which keeps every colour readable on the palette's background.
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
// "secondary" is the palette's text colour at half opacity.
QColor resolve(Color color, const QWidget &widget, qreal opacity = 1.0);

// The least contrast of text with its background (large text: 3:1).
inline constexpr qreal minimumTextContrast = 4.5;
inline constexpr qreal minimumLargeTextContrast = 3.0;
// The least contrast of a line or shape that carries meaning with what lies
// around it.
inline constexpr qreal minimumGraphicContrast = 3.0;

// The opaque colour a translucent `ink` makes drawn over an opaque
// `background`.
QColor over(const QColor &ink, const QColor &background);
// The contrast ratio of two opaque colours, from 1 to 21.
qreal contrast(const QColor &a, const QColor &b);
// `ink` when it reaches `ratio` on `background`, else the shade of it,
// darker on a light background and lighter on a dark one, that just does.
QColor readable(const QColor &ink, const QColor &background, qreal ratio = minimumTextContrast);
// The colour of text of that meaning drawn in `widget` on its palette's
// `background` role: "primary" the text colour; "secondary" the text colour
// blended toward the background as far as keeps it readable; named and
// accent colours as readable shades of themselves. `opacity` as in resolve()
// (a stale reading's dimming).
QColor text(Color color, const QWidget &widget, qreal opacity = 1.0,
            QPalette::ColorRole background = QPalette::Window);

} // namespace AppUI::Palette
