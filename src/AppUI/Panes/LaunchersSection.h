#pragma once

#include "AppUI/Widgets/KeyedRows.h"
#include "AppUI/Panes/PaneSection.h"

#include <QPointer>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;

namespace AppUI {

class SettingsModel;

// "Terminal launchers": one row per Claude account (its launcher, or "Add
// Launcher"), which account claude-auto runs, and the automatic switch.
class LaunchersSection : public PaneSection {
    Q_OBJECT
public:
    explicit LaunchersSection(SettingsModel *model, QWidget *parent = nullptr);

    void render();

private:
    QPointer<SettingsModel> m_model;
    QLabel *m_hint;
    std::unique_ptr<KeyedRows<QString, QWidget>> m_rows;
    QWidget *m_autoControls;
    QComboBox *m_active;
    QCheckBox *m_autoSwitch;
};

} // namespace AppUI
