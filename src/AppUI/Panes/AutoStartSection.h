#pragma once

#include "AppUI/Panes/PaneSection.h"

#include <QDateTime>
#include <QList>
#include <QPointer>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace AppUI {

class SettingsModel;

// "Auto-start session": the schedule of starts of a Claude 5-hour window
// (times of day, account, weekdays only), "Start Now", and the state of the
// last or running start.
class AutoStartSection : public PaneSection {
    Q_OBJECT
public:
    explicit AutoStartSection(SettingsModel *model, QWidget *parent = nullptr);

    void render();

    // The start of today plus `minutes` (hour and minute of the day it falls
    // on, so a day with a clock change keeps it): 1500 is 01:00 tomorrow,
    // -30 is 23:30 yesterday.
    static QDateTime date(int minutes);
    // The hour and minute of `date` as minutes after midnight.
    static int minutes(const QDateTime &date);
    // The time "Add Time" appends: the largest time (or 7:00) plus five
    // hours, at most 23:00.
    static int nextTime(const QList<int> &times);
    static constexpr int maximumTimes = 4;

private:
    void renderTimes(const QList<int> &times);
    void setTime(int position, int minutes);
    void removeTime(int position);

    QPointer<SettingsModel> m_model;
    QCheckBox *m_enabled;
    QWidget *m_notice;
    QWidget *m_accountRow;
    QComboBox *m_account;
    QWidget *m_timesBox;
    QVBoxLayout *m_timeRows;
    std::optional<QList<int>> m_shownTimes;
    QPushButton *m_addTime;
    QCheckBox *m_weekdaysOnly;
    QPushButton *m_startNow;
    QWidget *m_running;
    QLabel *m_status;
};

} // namespace AppUI
