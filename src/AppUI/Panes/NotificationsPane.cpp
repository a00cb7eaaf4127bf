/*
 * Lets the user edit the alert settings held by the model and shows whether the desktop permits
 * notifications. The constructor builds the controls, connects them to model operations and
 * renders once; after that, settingsChanged and notificationPermissionChanged call render(), which
 * copies the model's state into the controls. Handlers listen to signals that only user actions
 * emit, so rendering never writes back to the model. The text of a new threshold lives only in its
 * field until add() hands the parsed value over. Showing the pane starts an asynchronous
 * permission check.
 */
#include "AppUI/Panes/NotificationsPane.h"

#include "AppUI/Notifications/Notifier.h"
#include "AppUI/Panes/PaneSection.h"
#include "AppUI/Panes/SaveProblemLabel.h"
#include "AppUI/Panes/PaneSymbols.h"
#include "AppUI/Settings/SettingsModel.h"
#include "AppUI/Panes/ThresholdChip.h"
#include "UsageCore/Log.h"
#include "UsageCore/NumberText.h"
#include "UsageEngine/AlertSettings.h"
#include "UsageEngine/ProviderText.h"
#include "AppUI/Widgets/SymbolName.h"
#include "AppUI/Widgets/WrappingCheckBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace AppUI {

using namespace SymbolLiterals;

namespace {

// Gives the free function, the members and the lambdas here one tr() whose strings belong to the
// "AppUI" translation context.
struct Tr {
    Q_DECLARE_TR_FUNCTIONS(AppUI)
};

QCheckBox *toggle(const QString &title, const QString &name, QWidget *parent)
{
    auto *box = new WrappingCheckBox(PaneText::escapeMnemonic(title), parent);
    box->setObjectName(name);
    return box;
}

} // namespace

// Tests only that the text parses, not whether the number is a sensible percent: "50" passes and
// "abc" does not.
bool NotificationsPane::isNumber(const QString &text)
{
    return UsageCore::NumberText::parseCDouble(text).has_value();
}

NotificationsPane::NotificationsPane(SettingsModel *model, Sounds sounds, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_sounds(std::move(sounds))
{
    // The default sound callbacks capture a guarded pointer rather than the pane. If the model
    // goes first, they fall back to the notifier instead of using a dangling pointer.
    const QPointer<SettingsModel> theme(model);
    // The two members are filled in separately, so a caller may supply just one and get the
    // default for the other.
    if (!m_sounds.list)
        m_sounds.list = [theme] { return theme ? theme->sounds().list() : Notifier::systemSounds(); };
    if (!m_sounds.play) {
        m_sounds.play = [theme](const QString &name) {
            if (theme)
                theme->sounds().play(name);
            else
                Notifier::play(name);
        };
    }

    setObjectName(QStringLiteral("notificationsPane"));
    auto *form = paneForm(this);
    form->addWidget(new SaveProblemLabel(model, {SettingsModel::SavedDocument::settings}, form->parentWidget()));
    auto *content = form->parentWidget();

    // 1. The desktop refuses notifications. There is no settings page to
    // open on this desktop, so the warning stands alone.
    m_warning = new PaneSection({}, content);
    m_warning->setObjectName(QStringLiteral("permissionWarning"));
    {
        auto *row = new QHBoxLayout;
        row->addWidget(PaneSymbols::picture("bell.slash"_symbol, 14, Palette::Color::orange, m_warning->box()));
        QLabel *text = PaneText::label(Tr::tr("Notifications are turned off for Tallybird in the system settings."),
                                       m_warning->box());
        text->setObjectName(QStringLiteral("permissionWarningText"));
        text->setWordWrap(true);
        PaneText::setColor(text, Palette::Color::orange);
        row->addWidget(text, 1);
        m_warning->rows()->addLayout(row);
    }
    // Stays hidden until render() finds the permission denied, so without a model the warning
    // never appears.
    m_warning->hide();
    form->addWidget(m_warning);

    // 2. Thresholds.
    auto *usage = new PaneSection(Tr::tr("Usage"), content);
    usage->setObjectName(QStringLiteral("thresholdSection"));
    usage->setFooter(Tr::tr("Each threshold notifies once per window. A big jump notifies only for the highest "
                        "threshold passed."));
    m_enabled = toggle(Tr::tr("Notify when usage passes a threshold"), QStringLiteral("alertsEnabledToggle"),
                       usage->box());
    usage->rows()->addWidget(m_enabled);

    // Holds the chips and the add row together, so that render() can enable or disable them all
    // through this one widget.
    m_editor = new QWidget(usage->box());
    m_editor->setObjectName(QStringLiteral("thresholdEditor"));
    auto *editor = new QVBoxLayout(m_editor);
    editor->setContentsMargins(0, 0, 0, 0);
    editor->setSpacing(8);

    auto *chipLine = new QWidget(m_editor);
    chipLine->setObjectName(QStringLiteral("thresholdRow"));
    m_chipRow = new QHBoxLayout(chipLine);
    m_chipRow->setContentsMargins(0, 0, 0, 0);
    m_chipRow->setSpacing(6);
    // A chip's key is the threshold itself, so a changed percent is a different chip, not an
    // update of an old one.
    m_chips = std::make_unique<KeyedRows<double, ThresholdChip>>(m_chipRow, 0);
    m_noThresholds = PaneText::label(Tr::tr("No thresholds"), chipLine);
    m_noThresholds->setObjectName(QStringLiteral("noThresholdsLabel"));
    PaneText::setColor(m_noThresholds, Palette::Color::secondary);
    // Shares the row with the chips and takes their place when the list is empty;
    // renderThresholds() switches it.
    m_chipRow->addWidget(m_noThresholds);
    m_chipRow->addStretch(1);
    editor->addWidget(chipLine);

    auto *addRow = new QHBoxLayout;
    m_newThreshold = new QLineEdit(m_editor);
    m_newThreshold->setObjectName(QStringLiteral("newThresholdField"));
    m_newThreshold->setPlaceholderText(QStringLiteral("50"));
    m_newThreshold->setAccessibleName(Tr::tr("New threshold"));
    m_newThreshold->setFixedWidth(56);
    addRow->addWidget(m_newThreshold);
    QLabel *percentSign = PaneText::label(QStringLiteral("%"), m_editor);
    percentSign->setObjectName(QStringLiteral("percentSignLabel"));
    addRow->addWidget(percentSign);
    m_add = PaneText::button(Tr::tr("Add"), QStringLiteral("addThresholdButton"), m_editor);
    addRow->addWidget(m_add);
    addRow->addStretch(1);
    // The numbers in the title are plain text, while the click stores defaultThresholds(). A
    // change to those defaults needs a new title too.
    m_useDefaults = PaneText::button(Tr::tr("Use 75, 90, 95"), QStringLiteral("defaultThresholdsButton"), m_editor);
    addRow->addWidget(m_useDefaults);
    editor->addLayout(addRow);
    usage->rows()->addWidget(m_editor);
    form->addWidget(usage);

    // 3. Further notices.
    auto *notices = new PaneSection({}, content);
    notices->setObjectName(QStringLiteral("noticesSection"));
    m_notifiesReauth = toggle(Tr::tr("Notify when a sign-in needs renewing"), QStringLiteral("notifiesReauthToggle"),
                              notices->box());
    m_notifiesReset = toggle(Tr::tr("Notify when a limit resets after passing a threshold"),
                             QStringLiteral("notifiesResetToggle"), notices->box());
    notices->rows()->addWidget(m_notifiesReauth);
    notices->rows()->addWidget(m_notifiesReset);
    form->addWidget(notices);

    // 4. Sound.
    auto *sound = new PaneSection(Tr::tr("Sound"), content);
    sound->setObjectName(QStringLiteral("soundSection"));
    {
        auto *row = new QHBoxLayout;
        QLabel *label = PaneText::label(Tr::tr("Sound"), sound->box());
        label->setObjectName(QStringLiteral("soundLabel"));
        m_sound = new QComboBox(sound->box());
        m_sound->setObjectName(QStringLiteral("soundPicker"));
        label->setBuddy(m_sound);
        row->addWidget(label);
        row->addStretch(1);
        row->addWidget(m_sound);
        sound->rows()->addLayout(row);
    }
    {
        auto *row = new QHBoxLayout;
        m_play = PaneText::button(Tr::tr("Play"), QStringLiteral("playSoundButton"), sound->box());
        m_test = PaneText::button(Tr::tr("Send Test Notification"), QStringLiteral("testNotificationButton"), sound->box());
        row->addWidget(m_play);
        row->addWidget(m_test);
        row->addStretch(1);
        sound->rows()->addLayout(row);
    }
    form->addWidget(sound);
    form->addStretch(1);

    // User actions; each calls one model operation.
    connect(m_enabled, &QCheckBox::clicked, this, [this](bool on) {
        if (m_model)
            m_model->updateAlerts([on](UsageEngine::AlertSettings &alerts) { alerts.isEnabled = on; });
    });
    connect(m_notifiesReauth, &QCheckBox::clicked, this, [this](bool on) {
        if (m_model)
            m_model->updateAlerts([on](UsageEngine::AlertSettings &alerts) { alerts.notifiesReauth = on; });
    });
    connect(m_notifiesReset, &QCheckBox::clicked, this, [this](bool on) {
        if (m_model)
            m_model->updateAlerts([on](UsageEngine::AlertSettings &alerts) { alerts.notifiesReset = on; });
    });
    // textEdited is not emitted when the program changes the text, which is why add() refreshes
    // the button itself after clearing the field.
    connect(m_newThreshold, &QLineEdit::textEdited, this, [this] { updateAddButton(); });
    // Return reaches add() even while the Add button is disabled, so add() has to check the number
    // again.
    connect(m_newThreshold, &QLineEdit::returnPressed, this, [this] { add(); });
    connect(m_add, &QPushButton::clicked, this, [this] { add(); });
    // Replaces the whole list, so thresholds the user added are dropped.
    connect(m_useDefaults, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->updateAlerts([](UsageEngine::AlertSettings &alerts) {
                alerts.thresholds = UsageEngine::AlertSettings::defaultThresholds();
            });
    });
    // activated fires only when the user picks an entry, even the current one; filling the picker
    // in renderSound() does not trigger it.
    connect(m_sound, &QComboBox::activated, this, [this](int index) {
        if (!m_model || index < 0)
            return;
        // The item data, not the translated title, is what gets stored. "None" carries an empty
        // tag and becomes nullopt, "Notification default" is stored as "default", and other
        // entries store their own name.
        const QString tag = m_sound->itemData(index).toString();
        m_model->updateAlerts([tag](UsageEngine::AlertSettings &alerts) {
            alerts.sound = tag.isEmpty() ? std::nullopt : std::optional<QString>(tag);
        });
    });
    // Reads the setting at the time of the click, so it plays the stored sound, which may be one
    // the picker cannot show.
    connect(m_play, &QPushButton::clicked, this, [this] {
        if (m_model && m_model->settings().alerts.sound)
            m_sounds.play(*m_model->settings().alerts.sound);
    });
    // The callback is optional; while it is unset the click does nothing.
    connect(m_test, &QPushButton::clicked, this, [this] {
        if (m_model && m_model->onTestNotification)
            m_model->onTestNotification();
    });

    if (m_model) {
        connect(m_model, &SettingsModel::settingsChanged, this, &NotificationsPane::render);
        connect(m_model, &SettingsModel::notificationPermissionChanged, this, &NotificationsPane::render);
    }
    // render() does not touch the Add button, so its first state is set here from the empty field.
    updateAddButton();
    render();
}

// Safe to repeat, as it only reads the model and sets the controls. Text being typed in the
// threshold field survives, because that field is left alone. Without a model the controls stay as
// they were.
void NotificationsPane::render()
{
    if (!m_model)
        return;
    const UsageEngine::AlertSettings &alerts = m_model->settings().alerts;
    m_warning->setVisible(m_model->notificationPermission() == Notifier::Permission::denied);
    {
        // Blocks toggled and the other signals of the three boxes until the scope ends, so
        // listeners do not take these assignments for changes.
        const QSignalBlocker blockEnabled(m_enabled);
        const QSignalBlocker blockReauth(m_notifiesReauth);
        const QSignalBlocker blockReset(m_notifiesReset);
        m_enabled->setChecked(alerts.isEnabled);
        m_notifiesReauth->setChecked(alerts.notifiesReauth);
        m_notifiesReset->setChecked(alerts.notifiesReset);
    }
    // Disabling the parent disables the chips and buttons inside it, yet the stored thresholds
    // stay visible and are kept.
    m_editor->setEnabled(alerts.isEnabled);
    renderThresholds();
    renderSound();
}

// Relies on render() having checked m_model, as does renderSound().
void NotificationsPane::renderThresholds()
{
    const UsageEngine::AlertSettings &alerts = m_model->settings().alerts;
    // No update callback is needed: a chip shows only its key, so one whose threshold remains is
    // already right.
    m_chips->sync(alerts.thresholds, [this](double value) { return makeChip(value); });
    m_noThresholds->setVisible(alerts.thresholds.isEmpty());
    // Offered only while it would change something. Removing one of the default thresholds brings
    // it back.
    m_useDefaults->setVisible(alerts.thresholds != UsageEngine::AlertSettings::defaultThresholds());
}

ThresholdChip *NotificationsPane::makeChip(double value)
{
    auto *chip = new ThresholdChip(value, m_chipRow->parentWidget());
    // The chip does not take itself out of the row. It reports its value, the model changes the
    // list, and the next renderThresholds() brings the row into line.
    chip->onRemove = [this](double threshold) {
        if (m_model)
            m_model->removeThreshold(threshold);
    };
    return chip;
}

// Rebuilds the picker from nothing, since the list of sounds may differ from one call to the next.
void NotificationsPane::renderSound()
{
    const std::optional<QString> &stored = m_model->settings().alerts.sound;
    // Clearing and refilling move the current index several times; blocking keeps those passing
    // choices from listeners.
    const QSignalBlocker block(m_sound);
    m_sound->clear();
    m_sound->addItem(Tr::tr("None"), QString());
    m_sound->addItem(Tr::tr("Notification default"), QStringLiteral("default"));
    // The separator takes an index of its own: "None" is 0, the default 1, the separator 2, and
    // the first named sound 3. Choices are therefore found by data and not by a computed index.
    m_sound->insertSeparator(m_sound->count());
    for (const QString &name : m_sounds.list())
        m_sound->addItem(name, name);
    // A stored name that is not offered shows no choice.
    m_sound->setCurrentIndex(m_sound->findData(stored.value_or(QString())));
    // Depends on a sound being stored, not on the picker showing it, so a name missing from the
    // list can still be played.
    m_play->setEnabled(stored.has_value());
}

// Judges the text untrimmed, whereas add() trims it first.
void NotificationsPane::updateAddButton()
{
    m_add->setEnabled(isNumber(m_newThreshold->text()));
}

void NotificationsPane::add()
{
    if (!m_model)
        return;
    // Spaces and tabs around the number are dropped before parsing, so " 50 " entered with Return
    // adds 50.
    const QString trimmed = UsageEngine::ProviderText::trimSpacesAndTabs(m_newThreshold->text());
    const std::optional<double> value = UsageCore::NumberText::parseCDouble(trimmed);
    // Text that does not parse stays in the field for the user to correct.
    if (!value)
        return;
    m_model->addThreshold(*value);
    m_newThreshold->clear();
    updateAddButton();
}

void NotificationsPane::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous shows, such as restoring a minimised window, do not repeat the check. The
    // returned task is not awaited; the coroutine runs on by itself.
    if (!event->spontaneous())
        checkPermission();
}

QCoro::Task<> NotificationsPane::checkPermission()
{
    // A local copy lives in the coroutine's frame. Nothing after the await uses the pane's
    // members, so the pane may be destroyed while the check is pending.
    QPointer<SettingsModel> model = m_model;
    if (!model)
        co_return;
    try {
        // No result is taken here: the warning changes when notificationPermissionChanged calls
        // render().
        co_await model->checkNotificationPermission();
    } catch (const std::exception &error) {
        // Nobody awaits this task, so an exception is logged here or it would go unnoticed. The
        // warning keeps its last state.
        qCWarning(UsageCore::lcApp()).noquote() << QStringLiteral("Permission check failed: %1")
                                                        .arg(QString::fromUtf8(error.what()));
    }
}

} // namespace AppUI
