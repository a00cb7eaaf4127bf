#pragma once

#include "AppUI/Settings/SettingsPane.h"
#include <QPointer>
#include <QWidget>
#include <functional>

namespace AppUI {

class SettingsModel;

// One pane as the settings window shows it: its widget, and what to call
// before the pane goes (a field that saves when it is left).
struct SettingsPaneView {
    QWidget *widget = nullptr;
    std::function<void()> commitPendingEdits;
};

// Builds the view of a pane, anew each time the pane is selected. The
// window takes ownership of the widget.
using SettingsPaneFactory = std::function<SettingsPaneView(SettingsPane, SettingsModel *)>;

namespace SettingsPaneFactories {

// The application's panes.
SettingsPaneView build(SettingsPane pane, SettingsModel *model);
// A plain page naming the pane (object name "placeholderPane").
SettingsPaneView placeholder(SettingsPane pane);

} // namespace SettingsPaneFactories

} // namespace AppUI
