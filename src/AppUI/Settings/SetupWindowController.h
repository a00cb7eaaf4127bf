#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace AppUI {

class SettingsModel;
class SetupWizard;

// The setup window: a fixed 560 × 480 window whose close button hides it.
// Every close, by the button or by "Done", reports through `closing`.
class SetupWindow : public QWidget {
    Q_OBJECT
public:
    explicit SetupWindow(QWidget *parent = nullptr);

Q_SIGNALS:
    void closing();

protected:
    void closeEvent(QCloseEvent *event) override;
};

// Owns the setup window: makes it on the first show() and keeps it (and the
// wizard's step) for the whole run. GUI thread only.
class SetupWindowController : public QObject {
    Q_OBJECT
public:
    // The model must outlive the controller.
    explicit SetupWindowController(SettingsModel *model, QObject *parent = nullptr);
    ~SetupWindowController() override;

    // Called each time the window closes; the shell marks the setup finished.
    std::function<void()> onClose;

    // The window exists and is visible.
    bool isShown() const;
    void show();

    // None until the first show().
    SetupWindow *window() const { return m_window; }
    SetupWizard *wizard() const;

private:
    SetupWindow *makeWindow();

    SettingsModel *m_model;
    QPointer<SetupWindow> m_window;
    QPointer<SetupWizard> m_wizard;
};

} // namespace AppUI
