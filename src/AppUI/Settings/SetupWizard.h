#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace AppUI {

class SettingsModel;

// The steps of the first-run guide, in order.
enum class SetupStep { welcome = 0, signIn = 1, menuBar = 2, finish = 3 };

namespace SetupSteps {
QList<SetupStep> allCases();
// None outside 0…3.
std::optional<SetupStep> fromRawValue(int raw);
} // namespace SetupSteps

// The first-run guide: welcome, sign-in, the menu-bar choice and the last
// step with launch at login. It stores nothing: everything it shows is read
// from the settings model (and its store) and redrawn when that changes;
// every change goes through the model's operations and callbacks.
class SetupWizard : public QWidget {
    Q_OBJECT
public:
    static constexpr int wizardWidth = 560;
    static constexpr int wizardHeight = 480;

    SetupWizard(SettingsModel *model, SetupStep start, std::function<void()> onFinish, QWidget *parent = nullptr);
    ~SetupWizard() override;

    SetupStep step() const { return m_step; }
    // "75%, 90% and 95%": the alert thresholds, ascending; empty without any.
    static QString thresholdsText(const QList<double> &thresholds);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void moveBy(int steps);
    void setStep(SetupStep step);
    void render();
    void scheduleRender();
    QWidget *makeStep();
    QWidget *makeWelcome();
    QWidget *makeSignIn();
    QWidget *makeProviderRow(int provider, const QString &name);
    QWidget *makeMenuBar();
    QWidget *makeFinish();
    void renderBottomBar();
    bool hasAccounts() const;

    SettingsModel *m_model;
    SetupStep m_step;
    std::function<void()> m_onFinish;
    QVBoxLayout *m_stepLayout = nullptr;
    QPointer<QWidget> m_stepWidget;
    QWidget *m_dots = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_primary = nullptr;
    bool m_renderPending = false;
};

} // namespace AppUI
