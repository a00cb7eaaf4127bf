#include "AppUI/Widgets/PopoverPalette.h"

#include <QPalette>
#include <QWidget>

namespace AppUI::Palette {

using Platform::SystemColor;

Color paceOver()
{
    return Color::red;
}

Color level(UsageCore::UsageLevel level)
{
    switch (level) {
    case UsageCore::UsageLevel::low:
        return Color::green;
    case UsageCore::UsageLevel::moderate:
        return Color::yellow;
    case UsageCore::UsageLevel::high:
        return Color::orange;
    case UsageCore::UsageLevel::critical:
        return Color::red;
    }
    return Color::red;
}

Color status(UsageEngine::ServiceStatus::Indicator indicator)
{
    using I = UsageEngine::ServiceStatus::Indicator;
    switch (indicator) {
    case I::none:
        return Color::green;
    case I::maintenance:
        return Color::blue;
    case I::minor:
        return Color::yellow;
    case I::major:
        return Color::orange;
    case I::critical:
        return Color::red;
    case I::unknown:
        return Color::secondary;
    }
    return Color::secondary;
}

Color marker(std::optional<UsageCore::Pace::Status> pace)
{
    if (!pace)
        return Color::primary;
    switch (*pace) {
    case UsageCore::Pace::Status::under:
        return Color::green;
    case UsageCore::Pace::Status::onTrack:
        return Color::blue;
    case UsageCore::Pace::Status::over:
        return paceOver();
    }
    return Color::primary;
}

Color value(std::optional<UsageCore::UsageLevel> usage)
{
    if (!usage || *usage < UsageCore::UsageLevel::high)
        return Color::primary;
    return level(*usage);
}

Platform::Appearance appearance(const QWidget &widget)
{
    return widget.palette().color(QPalette::Window).lightness() < 128 ? Platform::Appearance::dark
                                                                      : Platform::Appearance::light;
}

QColor resolve(Color color, const QWidget &widget, qreal opacity)
{
    const QPalette &palette = widget.palette();
    const Platform::Appearance look = appearance(widget);
    QColor result;
    switch (color) {
    case Color::primary:
        result = palette.color(QPalette::WindowText);
        break;
    case Color::secondary:
        result = palette.color(QPalette::PlaceholderText);
        break;
    case Color::accent:
        result = palette.color(QPalette::Highlight);
        break;
    case Color::green:
        result = SystemColor::resolve(SystemColor::Name::green, look);
        break;
    case Color::yellow:
        result = SystemColor::resolve(SystemColor::Name::yellow, look);
        break;
    case Color::orange:
        result = SystemColor::resolve(SystemColor::Name::orange, look);
        break;
    case Color::red:
        result = SystemColor::resolve(SystemColor::Name::red, look);
        break;
    case Color::blue:
        result = SystemColor::resolve(SystemColor::Name::blue, look);
        break;
    }
    if (opacity < 1.0)
        result.setAlphaF(result.alphaF() * opacity);
    return result;
}

} // namespace AppUI::Palette
