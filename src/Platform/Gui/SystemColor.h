#pragma once

#include <QColor>
#include <QPalette>

#include <optional>

namespace Platform {

// Light or dark: which variant of a named system colour is drawn.
enum class Appearance { light, dark };

// Dark when the palette's window colour has a lightness below 128.
inline Appearance appearanceOf(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightness() < 128 ? Appearance::dark : Appearance::light;
}

// A colour that may depend on the appearance it is drawn under: one of the
// named system colours, or a fixed sRGB colour. It resolves to a QColor only
// when drawn, like the desktop's own dynamic colours.
class SystemColor
{
public:
    enum class Name { label, green, yellow, orange, red, blue, black };

    SystemColor() = default; // the label colour
    SystemColor(Name name); // NOLINT(google-explicit-constructor): a name is a colour
    static SystemColor fixed(const QColor &color);

    static SystemColor label() { return Name::label; }
    static SystemColor green() { return Name::green; }
    static SystemColor yellow() { return Name::yellow; }
    static SystemColor orange() { return Name::orange; }
    static SystemColor red() { return Name::red; }
    static SystemColor blue() { return Name::blue; }
    static SystemColor black() { return Name::black; }

    // The name, or nothing for a fixed colour.
    std::optional<Name> name() const;
    QColor resolved(Appearance appearance) const;

    // The sRGB value of a named colour under an appearance.
    static QColor resolve(Name name, Appearance appearance);

    bool operator==(const SystemColor &other) const;

private:
    bool m_isFixed = false;
    Name m_name = Name::label;
    QColor m_fixed;
};

} // namespace Platform
