/*
 * Ties each style to its stored text and its translatable name through one table. rawValue and
 * displayName find their row by style through info, fromRawValue searches the same rows by text,
 * and allCases returns the styles in row order, so moving a row reorders the menus.
 */
#include "MenuBarUI/MenuBarStyle.h"

#include <QCoreApplication>

namespace MenuBarUI::MenuBarStyles {

namespace {
struct StyleInfo
{
    MenuBarStyle style;
    const char *raw;
    const char *name;
};

// A new style needs a row here: without one, info would give the percent row and the style would
// be saved as "percent".
constexpr StyleInfo styleTable[] = {
    {MenuBarStyle::percent, "percent", QT_TRANSLATE_NOOP("MenuBarUI", "Percentage")},
    {MenuBarStyle::bar, "bar", QT_TRANSLATE_NOOP("MenuBarUI", "Bar and Percentage")},
    {MenuBarStyle::battery, "battery", QT_TRANSLATE_NOOP("MenuBarUI", "Battery")},
    {MenuBarStyle::iconBar, "iconBar", QT_TRANSLATE_NOOP("MenuBarUI", "Logo and Bars")},
    {MenuBarStyle::compact, "compact", QT_TRANSLATE_NOOP("MenuBarUI", "Compact Numbers")},
    {MenuBarStyle::concentric, "concentric", QT_TRANSLATE_NOOP("MenuBarUI", "Concentric Rings")},
    {MenuBarStyle::dots, "dots", QT_TRANSLATE_NOOP("MenuBarUI", "Dots")},
};

const StyleInfo &info(MenuBarStyle style)
{
    for (const StyleInfo &entry : styleTable) {
        if (entry.style == style)
            return entry;
    }
    return styleTable[0];
}
} // namespace

QList<MenuBarStyle> allCases()
{
    QList<MenuBarStyle> result;
    for (const StyleInfo &entry : styleTable)
        result.append(entry.style);
    return result;
}

QString rawValue(MenuBarStyle style)
{
    return QString::fromLatin1(info(style).raw);
}

std::optional<MenuBarStyle> fromRawValue(QStringView text)
{
    for (const StyleInfo &entry : styleTable) {
        if (text == QLatin1StringView(entry.raw))
            return entry.style;
    }
    return std::nullopt;
}

QString displayName(MenuBarStyle style)
{
    // QT_TRANSLATE_NOOP only marks the names; the translation is looked up here at each call,
    // under the same context.
    return QCoreApplication::translate("MenuBarUI", info(style).name);
}

} // namespace MenuBarUI::MenuBarStyles
