/*
 * Builds a settings section in which the user plans automatic starts of a Claude session, and
 * keeps it in step with the settings model. The constructor creates the fixed widgets once, and
 * render() fills them from the model, which holds the stored values. A click or edit goes to the
 * model as a small change function passed to updateAutoStart(), and the model's change signals
 * lead back to render(). Times are kept as minutes after midnight, with the index in the list
 * tying each time row to its value.
 */
#include "AppUI/Panes/AutoStartSection.h"

#include "AppUI/Panes/PaneSymbols.h"
#include "AppUI/Settings/SettingsModel.h"
#include "ClaudeCodeIntegration/AutoStartSettings.h"
#include "AppUI/Widgets/SymbolName.h"
#include "AppUI/Widgets/WrappingCheckBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace AppUI {

using namespace SymbolLiterals;

namespace {

struct Tr {
    Q_DECLARE_TR_FUNCTIONS(AppUI)
};

constexpr int defaultTime = 420;     // 7:00
constexpr int windowLength = 300;    // five hours
constexpr int latestAddedTime = 1380; // 23:00
constexpr qint64 minutesPerDay = 24 * 60;

} // namespace

QDateTime AutoStartSection::date(int minutes)
{
    // The start of today plus the minutes: whole days first, then the rest
    // as hour and minute (so a day with a clock change keeps the time).
    const qint64 total = minutes;
    // Rounds towards minus infinity, since plain division would round a negative total towards
    // zero. For -30 this gives -((30 + 1439) / 1440) = -1 day, so inDay below is -30 + 1440 =
    // 1410, or 23:30. It thus stays within 0 to 1439, as QTime needs.
    const qint64 days = total >= 0 ? total / minutesPerDay : -((-total + minutesPerDay - 1) / minutesPerDay);
    const int inDay = int(total - days * minutesPerDay);
    return QDateTime(QDate::currentDate().addDays(days), QTime(inDay / 60, inDay % 60));
}

int AutoStartSection::minutes(const QDateTime &date)
{
    const QTime time = date.time();
    // An invalid time reads as midnight. Seconds are dropped below, so 07:05:40 gives 7 * 60 + 5 =
    // 425.
    if (!time.isValid())
        return 0;
    return time.hour() * 60 + time.minute();
}

int AutoStartSection::nextTime(const QList<int> &times)
{
    // The list need not be sorted, but the empty check must come first, because max_element then
    // returns an end iterator that must not be read. An empty list gives 420 + 300 = 720, or
    // 12:00; with 1200 as the largest, 1500 is cut to 1380.
    const int largest = times.isEmpty() ? defaultTime : *std::max_element(times.begin(), times.end());
    return std::min(largest + windowLength, latestAddedTime);
}

// The widgets must all exist before the final render(), which uses them without null checks. With
// a null model the section is still built, but render() returns at once and the handlers do
// nothing.
AutoStartSection::AutoStartSection(SettingsModel *model, QWidget *parent)
    : PaneSection(Tr::tr("Auto-start session"), parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("autoStartSection"));
    setFooter(Tr::tr("At each time (or up to 30 minutes later if the computer was asleep), if the 5-hour window isn't "
                 "already running, Tallybird runs your own claude command with a one-line prompt on the smallest "
                 "model, from an empty folder, with no tools or hooks. It uses a little of your quota. Start Now "
                 "always runs."));
    footerLabel()->setObjectName(QStringLiteral("autoStartFooter"));

    m_enabled = new WrappingCheckBox(PaneText::escapeMnemonic(Tr::tr("Start a 5-hour window at set times")), box());
    m_enabled->setObjectName(QStringLiteral("autoStartToggle"));
    rows()->addWidget(m_enabled);

    m_notice = new QWidget(box());
    m_notice->setObjectName(QStringLiteral("noSessionWindowNotice"));
    {
        auto *row = new QHBoxLayout(m_notice);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(PaneSymbols::picture("info.circle"_symbol, 11, Palette::Color::secondary, m_notice),
                       0, Qt::AlignTop);
        row->addWidget(PaneText::caption(Tr::tr("This account's plan reports no 5-hour window, so there's nothing to "
                                            "start."),
                                         Palette::Color::secondary, m_notice),
                       1);
    }
    rows()->addWidget(m_notice);

    m_accountRow = new QWidget(box());
    m_accountRow->setObjectName(QStringLiteral("autoStartAccountRow"));
    {
        auto *row = new QHBoxLayout(m_accountRow);
        row->setContentsMargins(0, 0, 0, 0);
        QLabel *label = PaneText::label(Tr::tr("Account"), m_accountRow);
        m_account = new QComboBox(m_accountRow);
        m_account->setObjectName(QStringLiteral("autoStartAccountPicker"));
        PaneText::letShrink(m_account);
        label->setBuddy(m_account);
        row->addWidget(label);
        row->addStretch(1);
        row->addWidget(m_account);
    }
    rows()->addWidget(m_accountRow);

    m_timesBox = new QWidget(box());
    m_timesBox->setObjectName(QStringLiteral("autoStartTimes"));
    m_timeRows = new QVBoxLayout(m_timesBox);
    m_timeRows->setContentsMargins(0, 0, 0, 0);
    rows()->addWidget(m_timesBox);

    {
        auto *row = new QHBoxLayout;
        m_addTime = PaneText::button(Tr::tr("Add Time"), QStringLiteral("addAutoStartTimeButton"), box());
        m_weekdaysOnly = new WrappingCheckBox(PaneText::escapeMnemonic(Tr::tr("Weekdays only")), box());
        m_weekdaysOnly->setObjectName(QStringLiteral("weekdaysOnlyToggle"));
        m_startNow = PaneText::button(Tr::tr("Start Now"), QStringLiteral("startNowButton"), box());
        row->addWidget(m_addTime);
        row->addWidget(m_weekdaysOnly);
        row->addStretch(1);
        row->addWidget(m_startNow);
        rows()->addLayout(row);
    }

    m_running = new QWidget(box());
    m_running->setObjectName(QStringLiteral("autoStartRunningRow"));
    {
        auto *row = new QHBoxLayout(m_running);
        row->setContentsMargins(0, 0, 0, 0);
        // A small indicator that turns while the run lasts.
        auto *spinner = new QProgressBar(m_running);
        spinner->setObjectName(QStringLiteral("autoStartProgress"));
        // Equal limits of zero put QProgressBar into its busy mode, which needs no progress
        // values.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedSize(48, 8);
        row->addWidget(spinner);
        QLabel *text = PaneText::label(Tr::tr("Running claude…"), m_running);
        PaneText::setColor(text, Palette::Color::secondary);
        row->addWidget(text, 1);
    }
    rows()->addWidget(m_running);
    m_status = PaneText::caption({}, Palette::Color::secondary, box());
    m_status->setObjectName(QStringLiteral("autoStartStatusLabel"));
    rows()->addWidget(m_status);

    using Settings = ClaudeCodeIntegration::AutoStartSettings;
    // clicked comes from user action and not from setChecked(), so filling the box in render()
    // does not write the value back to the model.
    connect(m_enabled, &QCheckBox::clicked, this, [this](bool on) {
        if (m_model)
            m_model->updateAutoStart([on](Settings &settings) { settings.isEnabled = on; });
    });
    connect(m_weekdaysOnly, &QCheckBox::clicked, this, [this](bool on) {
        if (m_model)
            m_model->updateAutoStart([on](Settings &settings) { settings.weekdaysOnly = on; });
    });
    // activated is sent for a user's choice even if the index stays the same. So picking the first
    // account, shown merely as a fallback, stores it as the explicit choice.
    connect(m_account, &QComboBox::activated, this, [this](int index) {
        if (!m_model || index < 0)
            return;
        const UsageCore::AccountID id{m_account->itemData(index).toString()};
        m_model->updateAutoStart([id](Settings &settings) { settings.account = id; });
    });
    connect(m_addTime, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->updateAutoStart([](Settings &settings) { settings.times.append(nextTime(settings.times)); });
    });
    // onRunAutoStart is a callback that may be unset. The button leaves the running row alone, as
    // that follows isAutoStartingChanged.
    connect(m_startNow, &QPushButton::clicked, this, [this] {
        if (m_model && m_model->onRunAutoStart)
            m_model->onRunAutoStart();
    });

    if (m_model) {
        connect(m_model, &SettingsModel::claudeCodeChanged, this, &AutoStartSection::render);
        connect(m_model, &SettingsModel::isAutoStartingChanged, this, &AutoStartSection::render);
        connect(m_model, &SettingsModel::autoStartStatusChanged, this, &AutoStartSection::render);
        // The accounts and the session-window notice can change without an edit to the settings,
        // so the store's signals redraw them too.
        if (auto *store = m_model->store()) {
            connect(store, &UsageEngine::UsageStore::accountsChanged, this, &AutoStartSection::render);
            connect(store, &UsageEngine::UsageStore::snapshotsChanged, this, &AutoStartSection::render);
        }
    }
    render();
}

void AutoStartSection::render()
{
    if (!m_model)
        return;
    const ClaudeCodeIntegration::AutoStartSettings &settings = m_model->claudeCode().autoStart;
    const QList<UsageEngine::Account> accounts = m_model->claudeAccounts();
    {
        // Clearing and refilling the picker moves its current index several times. The blockers
        // keep these interim values from listeners until the block ends.
        const QSignalBlocker blockEnabled(m_enabled);
        const QSignalBlocker blockWeekdays(m_weekdaysOnly);
        const QSignalBlocker blockAccount(m_account);
        m_enabled->setChecked(settings.isEnabled);
        m_weekdaysOnly->setChecked(settings.weekdaysOnly);

        m_account->clear();
        for (const UsageEngine::Account &account : accounts)
            m_account->addItem(account.displayName(), account.id.rawValue);
        // Without a stored account the first one is shown but not saved. A stored account that is
        // no longer in the list makes findData() return -1, so the picker shows no selection
        // instead of a wrong account.
        std::optional<UsageCore::AccountID> selected = settings.account;
        if (!selected && !accounts.isEmpty())
            selected = accounts.first().id;
        m_account->setCurrentIndex(selected ? m_account->findData(selected->rawValue) : -1);
    }
    m_accountRow->setVisible(accounts.size() >= 2);
    // The answer has three states: an empty optional and true both hide the notice, and a definite
    // false shows it. Writing !value would test for an empty optional instead.
    m_notice->setVisible(m_model->autoStartAccountHasSessionWindow() == std::optional<bool>(false));

    renderTimes(settings.times);
    m_addTime->setEnabled(settings.times.size() < maximumTimes);

    const bool running = m_model->isAutoStarting();
    // Start Now also works with the schedule turned off; it needs an account and no run in
    // progress.
    m_startNow->setEnabled(!running && !accounts.isEmpty());
    m_running->setVisible(running);
    const std::optional<QString> &status = m_model->autoStartStatus();
    m_status->setText(status.value_or(QString()));
    m_status->setVisible(!running && status.has_value());
}

void AutoStartSection::renderTimes(const QList<int> &times)
{
    // Rows stand for positions; they are rebuilt only when the list changed,
    // so a time being typed is not reset by an unrelated redraw.
    if (m_shownTimes == times)
        return;
    m_shownTimes = times;
    // takeAt() hands over the layout item, which does not own its widget, so both need deleting.
    // The widget goes later because this call may come from a signal of a control in the same row,
    // such as Remove, and a sender must outlive its own signal. Hiding it clears the row at once.
    while (QLayoutItem *item = m_timeRows->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    for (int position = 0; position < times.size(); ++position) {
        auto *row = new QWidget(m_timesBox);
        row->setObjectName(QStringLiteral("autoStartTimeRow"));
        row->setProperty("position", position);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        QLabel *label = PaneText::label(Tr::tr("Time"), row);
        auto *edit = new QTimeEdit(row);
        edit->setObjectName(QStringLiteral("autoStartTimeEdit"));
        edit->setDisplayFormat(QStringLiteral("HH:mm"));
        // A stored 1500 is shown as 01:00. Leaving the field at 01:00 keeps 1500, while typing
        // 02:00 stores 120.
        const QTime shown = date(times.at(position)).time();
        edit->setTime(shown);
        label->setBuddy(edit);
        line->addWidget(label);
        line->addStretch(1);
        line->addWidget(edit);
        connect(edit, &QTimeEdit::editingFinished, this, [this, edit, position, shown] {
            // editingFinished also comes when the field only lost focus: a
            // stored time outside one day, shown as its time of day, stays
            // as stored until the user picks another.
            if (edit->time() == shown)
                return;
            setTime(position, minutes(QDateTime(QDate::currentDate(), edit->time())));
        });
        // A single time has no Remove button, so the list cannot be emptied from here.
        if (times.size() >= 2) {
            auto *remove = new QToolButton(row);
            remove->setObjectName(QStringLiteral("removeAutoStartTimeButton"));
            remove->setAutoRaise(true);
            PaneSymbols::decorate(remove, "minus.circle"_symbol, Tr::tr("Remove"));
            // The position can be captured by value because a changed list replaces all rows with
            // freshly numbered ones.
            connect(remove, &QToolButton::clicked, this, [this, position] { removeTime(position); });
            line->addWidget(remove);
        }
        m_timeRows->addWidget(row);
    }
}

void AutoStartSection::setTime(int position, int value)
{
    if (!m_model)
        return;
    const QList<int> &times = m_model->claudeCode().autoStart.times;
    // editingFinished also comes when the field only lost focus.
    if (position < 0 || position >= times.size() || times.at(position) == value)
        return;
    // The index is tested again on the list handed to this function, since the check above was
    // made on the list read earlier.
    m_model->updateAutoStart([position, value](ClaudeCodeIntegration::AutoStartSettings &settings) {
        if (position < settings.times.size())
            settings.times[position] = value;
    });
}

// Here the range is checked inside the change function alone, so a stale position leaves the list
// as it is. Removing position 1 of 420, 720, 1020 moves 1020 to position 1.
void AutoStartSection::removeTime(int position)
{
    if (!m_model)
        return;
    m_model->updateAutoStart([position](ClaudeCodeIntegration::AutoStartSettings &settings) {
        if (position >= 0 && position < settings.times.size())
            settings.times.removeAt(position);
    });
}

} // namespace AppUI
