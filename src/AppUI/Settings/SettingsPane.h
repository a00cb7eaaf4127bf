#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

namespace AppUI {

// The panes of the settings window, in sidebar order.
enum class SettingsPane { general, accounts, menuBar, notifications, history, claudeCode, shortcuts, about };

namespace SettingsPanes {

QList<SettingsPane> allCases();
// "general", "accounts", "menuBar", … (also the pane's id).
QString rawValue(SettingsPane pane);
// Exactly one of the raw values (case-sensitive); none for any other text.
std::optional<SettingsPane> fromRawValue(QStringView raw);
// The localized title: "General", "Accounts", "Menu Bar", …
QString title(SettingsPane pane);
// The sidebar row's symbol: "gearshape", "person.2", …
QString symbol(SettingsPane pane);

} // namespace SettingsPanes

} // namespace AppUI
