/*
 * Builds the settings form once in the constructor and from then on treats the model as the only
 * source of truth. A user's action on a control goes to the model as an update, the model's change
 * signals come back to render(), and render() writes the stored values into the controls. The
 * handlers listen to signals that Qt emits for user actions alone, so this loop doesn't feed
 * itself. The two static helpers supply the interval list and its wording, and showing the pane
 * asks the model to read the login item's state again.
 */
#include "AppUI/Panes/GeneralPane.h"

#include "AppUI/Panes/LanguageSection.h"
#include "AppUI/Panes/PaneSection.h"
#include "AppUI/Panes/SaveProblemLabel.h"
#include "AppUI/Settings/SettingsModel.h"
#include "AppUI/Tr.h"
#include "UsageCore/ClockStyle.h"
#include "UsageEngine/AppSettings.h"
#include "UsageEngine/PopoverLayout.h"
#include "AppUI/Widgets/WrappingCheckBox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace AppUI {

namespace {

} // namespace

// Returns the standard choices untouched when they already hold the current value, so no interval
// is listed twice. Otherwise the current one is appended and sorted in: 90 added to 60 and 120
// ends up between them.
QList<UsageCore::Duration> GeneralPane::intervalChoices(UsageCore::Duration current)
{
    QList<UsageCore::Duration> choices = UsageEngine::AppSettings::refreshChoices();
    if (choices.contains(current))
        return choices;
    choices.append(current);
    std::stable_sort(choices.begin(), choices.end());
    return choices;
}

// Whole minutes from 60 up read as minutes and the rest as seconds: 300 gives 5 minutes, 90 gives
// 90 seconds, 90.7 is cut to 90 seconds. Zero is also a multiple of 60, but the lower bound sends
// it to the seconds branch.
QString GeneralPane::describe(UsageCore::Duration seconds)
{
    // Clamped before any integer conversion.
    const double limit = 9007199254740992.0; // 2^53
    // NaN has to be replaced first, because std::clamp passes it through and converting it to an
    // integer is undefined. Infinities end up at the limits, which a long long holds.
    const double value = std::isnan(seconds) ? 0.0 : std::clamp(seconds, -limit, limit);
    if (value >= 60 && std::fmod(value, 60.0) == 0) {
        const auto minutes = static_cast<long long>(value / 60);
        if (minutes == 1)
            return Tr::tr("1 minute");
        // The plural form takes an int, while 2^53 / 60 is about 1.5e14, so the count is capped
        // before it is narrowed.
        return Tr::tr("%n minutes", nullptr, int(std::min<long long>(minutes, INT_MAX)));
    }
    return Tr::tr("%n seconds", nullptr, int(std::clamp<long long>(static_cast<long long>(std::trunc(value)), INT_MIN, INT_MAX)));
}

GeneralPane::GeneralPane(SettingsModel *model, QWidget *languageSection, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("generalPane"));
    auto *form = paneForm(this);
    form->addWidget(new SaveProblemLabel(model, {SettingsModel::SavedDocument::settings}, form->parentWidget()));
    auto *content = form->parentWidget();

    // 1. Login item. There is nothing to approve on this desktop, so the
    // approval hint never shows.
    auto *login = new PaneSection({}, content);
    login->setObjectName(QStringLiteral("loginSection"));
    m_openAtLogin = new WrappingCheckBox(PaneText::escapeMnemonic(Tr::tr("Open at login")), login->box());
    m_openAtLogin->setObjectName(QStringLiteral("openAtLoginToggle"));
    login->rows()->addWidget(m_openAtLogin);
    form->addWidget(login);

    // 2. Refreshing.
    auto *refreshing = new PaneSection(Tr::tr("Refreshing"), content);
    refreshing->setObjectName(QStringLiteral("refreshingSection"));
    m_interval = new QComboBox(refreshing->box());
    m_interval->setObjectName(QStringLiteral("refreshIntervalPicker"));
    PaneText::labelledRow(refreshing->rows(), refreshing->box(), Tr::tr("Refresh every"), m_interval,
                          QStringLiteral("refreshIntervalLabel"));
    QLabel *refreshNote = PaneText::caption(
        Tr::tr("Usage also refreshes after sleep, when the network comes back, and on Refresh Now."),
        Palette::Color::secondary, refreshing->box());
    refreshNote->setObjectName(QStringLiteral("refreshNote"));
    refreshing->rows()->addWidget(refreshNote);
    form->addWidget(refreshing);

    // 3. Language.
    if (!languageSection)
        languageSection = new LanguageSection(content);
    // A section handed in by the caller may have another parent or none. From here on the pane's
    // content widget owns it.
    languageSection->setParent(content);
    form->addWidget(languageSection);

    // 4. Popover.
    auto *popover = new PaneSection(Tr::tr("Popover"), content);
    popover->setObjectName(QStringLiteral("popoverSection"));
    auto *segments = new QWidget(popover->box());
    segments->setObjectName(QStringLiteral("popoverLayoutPicker"));
    auto *segmentLayout = new QHBoxLayout(segments);
    segmentLayout->setContentsMargins(0, 0, 0, 0);
    segmentLayout->setSpacing(0);
    m_layout = new QButtonGroup(this);
    m_layout->setExclusive(true);
    const QList<UsageEngine::PopoverLayout> layouts = UsageEngine::allPopoverLayouts();
    for (UsageEngine::PopoverLayout layout : layouts) {
        auto *button = new QToolButton(segments);
        button->setObjectName(QStringLiteral("popoverLayout_") + UsageEngine::rawValue(layout));
        button->setText(PaneText::escapeMnemonic(UsageEngine::displayName(layout)));
        button->setCheckable(true);
        button->setProperty("popoverLayout", UsageEngine::rawValue(layout));
        // The enum value doubles as the button id, which is how render() finds the button for the
        // stored layout.
        m_layout->addButton(button, int(layout));
        segmentLayout->addWidget(button);
        // The layout is captured by value, since the loop variable is gone by the time a click
        // arrives. The guard covers a model destroyed before the pane, which the QPointer then
        // reports as null.
        connect(button, &QToolButton::clicked, this, [this, layout] {
            if (m_model)
                m_model->update([layout](UsageEngine::AppSettings &settings) { settings.popoverLayout = layout; });
        });
        if (layout == UsageEngine::PopoverLayout::cards)
            m_cards = button;
        else
            m_list = button;
    }
    PaneText::labelledRow(popover->rows(), popover->box(), Tr::tr("Layout"), segments,
                          QStringLiteral("popoverLayoutLabel"));
    form->addWidget(popover);

    // 5. Reset times.
    auto *reset = new PaneSection(Tr::tr("Reset times"), content);
    reset->setObjectName(QStringLiteral("resetTimesSection"));
    m_clock = new QComboBox(reset->box());
    m_clock->setObjectName(QStringLiteral("clockStylePicker"));
    // The raw value travels as item data, so both the handler below and the lookup in render() are
    // independent of the translated text and the order of the entries.
    for (UsageCore::ClockStyle style : UsageCore::allClockStyles())
        m_clock->addItem(UsageCore::displayName(style), UsageCore::rawValue(style));
    PaneText::labelledRow(reset->rows(), reset->box(), Tr::tr("Clock"), m_clock, QStringLiteral("clockStyleLabel"));
    form->addWidget(reset);
    form->addStretch(1);

    // Qt has already flipped the box when clicked arrives. Calling render() afterwards puts it
    // back if the model's state did not follow, even when no change signal was emitted.
    connect(m_openAtLogin, &QCheckBox::clicked, this, [this](bool checked) {
        if (m_model)
            m_model->setLaunchAtLogin(checked);
        render(); // the toggle shows what the system reports, not the click
    });
    // Unlike currentIndexChanged, activated is emitted only when the user picks an entry, so
    // refilling the list in render() never writes a setting.
    connect(m_interval, &QComboBox::activated, this, [this](int index) {
        if (!m_model || index < 0)
            return;
        // Nothing below 30 seconds is passed on: an entry of 20 would be stored as 30. Item data
        // that is not a number converts to 0 and is raised to 30 as well.
        const double chosen = std::max(m_interval->itemData(index).toDouble(), 30.0);
        m_model->update([chosen](UsageEngine::AppSettings &settings) { settings.setRefreshInterval(chosen); });
    });
    connect(m_clock, &QComboBox::activated, this, [this](int index) {
        if (!m_model || index < 0)
            return;
        const auto style = UsageCore::clockStyleFromRawValue(m_clock->itemData(index).toString());
        if (!style)
            return;
        m_model->update([style](UsageEngine::AppSettings &settings) { settings.clockStyle = *style; });
    });

    if (m_model) {
        connect(m_model, &SettingsModel::settingsChanged, this, &GeneralPane::render);
        connect(m_model, &SettingsModel::launchAtLoginChanged, this, &GeneralPane::render);
        connect(m_model, &SettingsModel::launchAtLoginNeedsApprovalChanged, this, &GeneralPane::render);
    }
    // The first fill must come after all controls exist, since render() uses them without
    // checking. With no model it returns at once and the controls keep their initial state.
    render();
}

// Copies the model's state into the controls and can be called at any time, as it changes nothing
// in the model.
void GeneralPane::render()
{
    if (!m_model)
        return;
    // Filling the controls is not an edit, so their signals are held back until the blockers go
    // out of scope at the end of the function.
    const QSignalBlocker blockLogin(m_openAtLogin);
    const QSignalBlocker blockInterval(m_interval);
    const QSignalBlocker blockLayout(m_layout);
    const QSignalBlocker blockClock(m_clock);
    const UsageEngine::AppSettings &settings = m_model->settings();

    m_openAtLogin->setChecked(m_model->launchAtLogin());

    const UsageCore::Duration current = settings.refreshInterval();
    // The list is rebuilt on each call because an unusual interval has an entry only while it is
    // the current one. Including it here lets the findData call below find a match.
    const QList<UsageCore::Duration> choices = intervalChoices(current);
    m_interval->clear();
    for (UsageCore::Duration seconds : choices)
        m_interval->addItem(describe(seconds), seconds);
    m_interval->setCurrentIndex(m_interval->findData(current));

    // button() returns null for an id that was never added, in which case the previous check mark
    // stays. Checking one button clears the others, since the group is exclusive.
    if (QAbstractButton *button = m_layout->button(int(settings.popoverLayout)))
        button->setChecked(true);

    m_clock->setCurrentIndex(m_clock->findData(UsageCore::rawValue(settings.clockStyle)));
}

void GeneralPane::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, such as a window being restored, and
    // are ignored. When the application shows the pane, the login state is read again, as it can
    // change outside this program.
    if (!event->spontaneous() && m_model)
        m_model->refreshLaunchAtLogin();
}

} // namespace AppUI
