#pragma once

#include "AppUI/Widgets/KeyedRows.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace AppUI {

class PaneSection;
class SettingsModel;
class ThresholdChip;

// The Notifications pane: threshold alerts and their list of percents, the
// re-sign-in and reset notices, the sound and a test notification, and a
// warning while the desktop refuses notifications.
class NotificationsPane : public QWidget {
    Q_OBJECT
public:
    // The sound theme as the pane reaches it; empty members: the notifier's.
    struct Sounds {
        std::function<QStringList()> list;
        std::function<void(const QString &)> play;
    };

    explicit NotificationsPane(SettingsModel *model, Sounds sounds = {}, QWidget *parent = nullptr);

    void render();
    void commitPendingEdits() {}

    // Whether the text, exactly as typed, reads as a number (the "Add" rule).
    static bool isNumber(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void add();
    void updateAddButton();
    void renderThresholds();
    void renderSound();
    ThresholdChip *makeChip(double value);
    QCoro::Task<> checkPermission();

    QPointer<SettingsModel> m_model;
    Sounds m_sounds;

    PaneSection *m_warning;
    QCheckBox *m_enabled;
    QWidget *m_editor;
    QHBoxLayout *m_chipRow;
    std::unique_ptr<KeyedRows<double, ThresholdChip>> m_chips;
    QLabel *m_noThresholds;
    QLineEdit *m_newThreshold;
    QPushButton *m_add;
    QPushButton *m_useDefaults;
    QCheckBox *m_notifiesReauth;
    QCheckBox *m_notifiesReset;
    QComboBox *m_sound;
    QPushButton *m_play;
    QPushButton *m_test;
};

} // namespace AppUI
