#include "AppUI/Widgets/PopoverPalette.h"

#include <QPalette>

#include <algorithm>
#include <cmath>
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
    return Platform::appearanceOf(widget.palette());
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
        result = palette.color(QPalette::WindowText);
        result.setAlphaF(result.alphaF() * 0.5);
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

namespace {

// The WCAG relative luminance of an sRGB colour.
qreal luminance(const QColor &color)
{
    const auto channel = [](qreal c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const QColor rgb = color.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

QColor mixed(const QColor &from, const QColor &to, qreal amount)
{
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * amount),
                            float(a.greenF() + (b.greenF() - a.greenF()) * amount),
                            float(a.blueF() + (b.blueF() - a.blueF()) * amount));
}

// Rounding to 8 bits and the slight fills behind some text (cards, tabs)
// cost a little contrast; the colours aim this much higher.
constexpr qreal headroom = 1.0;

// How far the secondary text colour moves from the text colour toward the
// background at most.
constexpr qreal secondaryBlend = 0.45;

} // namespace

QColor over(const QColor &ink, const QColor &background)
{
    return mixed(background, ink, ink.alphaF());
}

qreal contrast(const QColor &a, const QColor &b)
{
    const qreal la = luminance(a);
    const qreal lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readable(const QColor &ink, const QColor &background, qreal ratio)
{
    QColor opaque = ink.toRgb();
    opaque.setAlphaF(1.0);
    if (contrast(opaque, background) >= ratio)
        return opaque;
    // Toward black on a light background, toward white on a dark one: the
    // side with room for more contrast.
    const QColor toward = contrast(Qt::black, background) >= contrast(Qt::white, background) ? QColor(Qt::black)
                                                                                             : QColor(Qt::white);
    for (int step = 1; step <= 50; ++step) {
        const QColor shade = mixed(opaque, toward, step / 50.0);
        if (contrast(shade, background) >= ratio)
            return shade;
    }
    return toward;
}

namespace {
QColor textUncached(Color color, const QWidget &widget, qreal opacity, QPalette::ColorRole backgroundRole,
                    QColor background, const QColor &ink);
} // namespace

QColor text(Color color, const QWidget &widget, qreal opacity, QPalette::ColorRole backgroundRole)
{
    const QPalette &palette = widget.palette();
    QColor background = palette.color(backgroundRole);
    const QPalette::ColorRole inkRole = backgroundRole == QPalette::Button ? QPalette::ButtonText
                                        : backgroundRole == QPalette::Base ? QPalette::Text
                                                                           : QPalette::WindowText;
    const QColor ink = palette.color(inkRole);

    // Widgets paint their texts often with the same few colours: each
    // answer is kept by all that chose it (the meaning, the opacity, the
    // background and ink, and what resolve() reads).
    struct Key {
        int color;
        int role;
        qreal opacity;
        QRgba64 background, ink, window, windowText, highlight;
        bool operator==(const Key &) const = default;
    };
    static thread_local QList<std::pair<Key, QColor>> known;
    const Key key{int(color),
                  int(backgroundRole),
                  opacity,
                  background.rgba64(),
                  ink.rgba64(),
                  palette.color(QPalette::Window).rgba64(),
                  palette.color(QPalette::WindowText).rgba64(),
                  palette.color(QPalette::Highlight).rgba64()};
    for (const auto &[k, answer] : std::as_const(known)) {
        if (k == key)
            return answer;
    }
    const QColor answer = textUncached(color, widget, opacity, backgroundRole, background, ink);
    if (known.size() >= 64)
        known.removeFirst();
    known.append({key, answer});
    return answer;
}

namespace {

QColor textUncached(Color color, const QWidget &widget, qreal opacity, QPalette::ColorRole backgroundRole,
                    QColor background, const QColor &ink)
{
    // Styles draw a button's face a little toward its text colour (shading,
    // hover); text on it must read there too.
    if (backgroundRole == QPalette::Button)
        background = mixed(background, ink, 0.12);
    const qreal target = minimumTextContrast + headroom;
    QColor result;
    switch (color) {
    case Color::primary:
        result = ink;
        break;
    case Color::secondary: {
        // As far toward the background as the contrast allows, never past
        // the designed dimming; a palette whose own text is weaker than
        // that keeps its text colour.
        result = readable(ink, background, 1.0);
        for (int step = 1; step <= 45; ++step) {
            const QColor blend = mixed(ink, background, secondaryBlend * step / 45.0);
            if (contrast(blend, background) < target)
                break;
            result = blend;
        }
        break;
    }
    default:
        result = readable(resolve(color, widget), background, target);
        break;
    }
    if (opacity < 1.0)
        result.setAlphaF(result.alphaF() * opacity);
    return result;
}

} // namespace

} // namespace AppUI::Palette
