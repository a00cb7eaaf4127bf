#pragma once

#include "AppUI/Settings/SettingsPane.h"
#include "AppUI/Panes/SettingsPaneFactory.h"
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

class QSettings;

namespace AppUI {

class SettingsModel;
class SettingsNavigation;
class SettingsWindow;

// Owns the settings window: makes it on the first show() and reuses it for
// the whole run. Closing the window only hides it; the selected pane is
// kept until the next show(). GUI thread only.
class SettingsWindowController : public QObject {
    Q_OBJECT
public:
    // "CountwrenSettingsWindow/geometry"
    static QString geometryKey();

    // `factory` builds the panes (default: the application's panes);
    // `defaults` keeps the window geometry (null: the application's user
    // defaults). The model must outlive the controller.
    explicit SettingsWindowController(SettingsModel *model, SettingsPaneFactory factory = {},
                                      std::shared_ptr<QSettings> defaults = {}, QObject *parent = nullptr);
    ~SettingsWindowController() override;

    // Selects the pane when one is given, makes the window on first use,
    // reads the login item again and brings the window to the front.
    void show(std::optional<SettingsPane> pane = std::nullopt);

    SettingsModel *model() const { return m_model; }
    SettingsNavigation *navigation() const { return m_navigation; }
    // None until the first show().
    SettingsWindow *window() const;

private:
    SettingsWindow *makeWindow();
    void saveGeometry();

    SettingsModel *m_model;
    SettingsNavigation *m_navigation;
    SettingsPaneFactory m_factory;
    std::shared_ptr<QSettings> m_defaults;
    QPointer<SettingsWindow> m_window;
};

} // namespace AppUI
