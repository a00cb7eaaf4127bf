#pragma once

#include "UsageCore/Timestamp.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QToolButton;

namespace AppUI {

class SettingsModel;

// The General pane: the login item, the refresh interval, the language
// section, the popover layout and the clock style of reset times.
class GeneralPane : public QWidget {
    Q_OBJECT
public:
    // `languageSection` null: the language section over the application's
    // own language settings.
    explicit GeneralPane(SettingsModel *model, QWidget *languageSection = nullptr, QWidget *parent = nullptr);

    void render();
    void commitPendingEdits() {}

    // The offered intervals, plus the current one in its sorted place when
    // it is not among them.
    static QList<UsageCore::Duration> intervalChoices(UsageCore::Duration current);
    // "1 minute", "%1 minutes" for whole minutes, else "%1 seconds" (cut).
    static QString describe(UsageCore::Duration seconds);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPointer<SettingsModel> m_model;
    QCheckBox *m_openAtLogin;
    QComboBox *m_interval;
    QButtonGroup *m_layout;
    QToolButton *m_cards;
    QToolButton *m_list;
    QComboBox *m_clock;
};

} // namespace AppUI
