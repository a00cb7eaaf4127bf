#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace MenuBarUI {

// How one menu-bar item is drawn. The order of the cases is the order of the
// style menu and the style picker.
enum class MenuBarStyle { percent, bar, battery, iconBar, compact, concentric, dots };

namespace MenuBarStyles {
// Every style, in menu order.
QList<MenuBarStyle> allCases();
// The text stored in "menubar-layout.json".
QString rawValue(MenuBarStyle style);
// Exactly one of the seven stored texts (case-sensitive), else nothing.
std::optional<MenuBarStyle> fromRawValue(QStringView text);
// The translated name shown in menus and pickers.
QString displayName(MenuBarStyle style);
} // namespace MenuBarStyles

} // namespace MenuBarUI
