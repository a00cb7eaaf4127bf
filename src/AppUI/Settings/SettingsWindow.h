#pragma once

#include "AppUI/Panes/SettingsPaneFactory.h"
#include <QPointer>
#include <QWidget>

class QLabel;
class QListWidget;
class QVBoxLayout;

namespace AppUI {

class SettingsModel;
class SettingsNavigation;

// The settings window's content: a sidebar with one row per pane and the
// selected pane beside it. The pane's widget is built anew on every
// selection; the pane that goes saves its pending edits first.
class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int defaultWidth = 760;
    static constexpr int defaultHeight = 560;
    static constexpr int minimumWidth = 680;
    static constexpr int minimumHeight = 480;
    static constexpr int sidebarMinimumWidth = 160;
    static constexpr int sidebarIdealWidth = 170;
    static constexpr int sidebarMaximumWidth = 200;

    SettingsWindow(SettingsModel *model, SettingsNavigation *navigation, SettingsPaneFactory factory,
                   QWidget *parent = nullptr);
    ~SettingsWindow() override;

    QListWidget *sidebar() const { return m_sidebar; }
    // The widget of the pane shown now.
    QWidget *currentPaneWidget() const { return m_paneWidget; }
    // Asks the pane shown now to save what is being typed.
    void commitPendingEdits();

Q_SIGNALS:
    // The window was hidden (closed); its geometry is worth saving.
    void hidden();

protected:
    void hideEvent(QHideEvent *event) override;
    // Tab follows the pane's controls in reading order.
    bool focusNextPrevChild(bool next) override;

private:
    void showSelectedPane();
    void renderSidebar();
    void sidebarRowChosen(int row);

    SettingsModel *m_model;
    SettingsNavigation *m_navigation;
    SettingsPaneFactory m_factory;
    QListWidget *m_sidebar = nullptr;
    QLabel *m_title = nullptr;
    QWidget *m_detail = nullptr;
    QVBoxLayout *m_detailLayout = nullptr;
    QPointer<QWidget> m_paneWidget;
    std::function<void()> m_commit;
};

} // namespace AppUI
