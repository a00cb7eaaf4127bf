#pragma once

#include "UsageCore/AccountID.h"
#include "UsageCore/ProviderID.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace AppUI {

class SettingsModel;
template <typename Key, typename Widget>
class KeyedRows;

// The steps of the first-run guide, in order.
enum class SetupStep { welcome = 0, signIn = 1, menuBar = 2, finish = 3 };

namespace SetupSteps {
QList<SetupStep> allCases();
// None outside 0…3.
std::optional<SetupStep> fromRawValue(int raw);
} // namespace SetupSteps

// The first-run guide: welcome, sign-in, the menu-bar choice and the last
// step with launch at login. It stores nothing: everything it shows is read
// from the settings model (and its store); a step is built when it is
// entered and updated in place when the model changes, so focus, scroll
// position and the controls themselves stay. Every change goes through the
// model's operations and callbacks. Return presses the main button.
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
    // Tab follows the step's controls and the bottom bar in reading order.
    bool focusNextPrevChild(bool next) override;

private:
    void moveBy(int steps);
    void setStep(SetupStep step);
    // Builds the current step anew (on entering it).
    void render();
    // Brings the current step up to date in place.
    void updateStep();
    void scheduleUpdate();
    QWidget *makeStep();
    QWidget *makeWelcome();
    QWidget *makeSignIn();
    QWidget *makeProviderRow(UsageCore::ProviderID provider, const QString &name);
    QWidget *makeMenuBar();
    QGroupBox *makeAccountSection(const UsageCore::AccountID &account);
    QWidget *makeFinish();
    void updateSignIn();
    void updateProviderRow(QWidget *row, UsageCore::ProviderID provider);
    void updateMenuBar();
    void updateAccountSection(QGroupBox *section, const UsageCore::AccountID &account);
    void updateFinish();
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
    bool m_updatePending = false;
    // Whether Return presses the main button on this step.
    bool m_returnPresses = false;

    // The parts of the shown step that change with the model (null when
    // another step shows).
    struct StepParts {
        // Sign in.
        QList<std::pair<UsageCore::ProviderID, QPointer<QWidget>>> providerRows;
        QPointer<QVBoxLayout> signInLayout;
        QPointer<QLabel> browserNote;
        // Menu bar.
        std::unique_ptr<KeyedRows<UsageCore::AccountID, QGroupBox>> sections;
        QHash<UsageCore::AccountID, std::shared_ptr<KeyedRows<QString, QCheckBox>>> toggles;
        // Finish.
        QPointer<QLabel> finishTitle;
        QPointer<QCheckBox> launchToggle;
        QPointer<QLabel> thresholdsText;
        QPointer<QVBoxLayout> finishPoints;
        QPointer<QWidget> signInPoint;

        StepParts();
        ~StepParts();
    };
    std::unique_ptr<StepParts> m_parts;
};

} // namespace AppUI
