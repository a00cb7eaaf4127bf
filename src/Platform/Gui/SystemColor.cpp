/*
 * Holds either a colour name or a fixed QColor, told apart by a flag, and turns it into a QColor
 * once the appearance is known. A fixed colour ignores the appearance.
 */
#include "Platform/Gui/SystemColor.h"

namespace Platform {

SystemColor::SystemColor(Name name)
    : m_name(name)
{
}

SystemColor SystemColor::fixed(const QColor &color)
{
    SystemColor result;
    result.m_isFixed = true;
    result.m_fixed = color;
    return result;
}

std::optional<SystemColor::Name> SystemColor::name() const
{
    // A fixed colour still carries the default label name, which must not leak out.
    if (m_isFixed)
        return std::nullopt;
    return m_name;
}

QColor SystemColor::resolved(Appearance appearance) const
{
    return m_isFixed ? m_fixed : resolve(m_name, appearance);
}

QColor SystemColor::resolve(Name name, Appearance appearance)
{
    const bool dark = appearance == Appearance::dark;
    switch (name) {
    case Name::label: {
        QColor color = dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
        // Label is 85 percent opaque, unlike black, which is opaque and the same in both
        // appearances.
        color.setAlphaF(0.85f);
        return color;
    }
    case Name::green:
        return dark ? QColor(48, 209, 88) : QColor(52, 199, 89);
    case Name::yellow:
        return dark ? QColor(255, 214, 10) : QColor(255, 204, 0);
    case Name::orange:
        return dark ? QColor(255, 159, 10) : QColor(255, 149, 0);
    case Name::red:
        return dark ? QColor(255, 69, 58) : QColor(255, 59, 48);
    case Name::blue:
        return dark ? QColor(10, 132, 255) : QColor(0, 122, 255);
    case Name::black:
        return QColor(0, 0, 0);
    }
    return QColor(0, 0, 0);
}

bool SystemColor::operator==(const SystemColor &other) const
{
    if (m_isFixed != other.m_isFixed)
        return false;
    // Compares only the field in use, so a fixed QColor(255, 59, 48) differs from the name red
    // although both look alike in light mode.
    return m_isFixed ? m_fixed == other.m_fixed : m_name == other.m_name;
}

} // namespace Platform
