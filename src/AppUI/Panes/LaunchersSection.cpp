/*
 * Lists the Claude accounts with their launchers and controls which account claude-auto runs. The
 * model owns all the state: handlers only call its setters, and its claudeCodeChanged signal, like
 * the store's accountsChanged, leads back to render, which reads everything again. render first
 * brings the keyed rows in line with the accounts, then refreshes each row, then refills the
 * claude-auto picker and switch. An account's row is a LauncherRow or an AddLauncherRow, depending
 * on whether the model has a launcher for it.
 */
#include "AppUI/Panes/LaunchersSection.h"

#include "AppUI/Panes/AddLauncherRow.h"
#include "AppUI/Panes/LauncherRow.h"
#include "AppUI/Widgets/PathDisplay.h"
#include "AppUI/Settings/SettingsModel.h"
#include "AppUI/Widgets/WrappingCheckBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace AppUI {

namespace {

// Translations here are looked up in the context "AppUI", not under the name of the section's
// class.
struct Tr {
    Q_DECLARE_TR_FUNCTIONS(AppUI)
};

// A row's key: its kind and account, so a row changes kind by being replaced.
QString launcherKey(const UsageCore::AccountID &id)
{
    // The same account gives "launcher:X" or "plain:X". Adding a launcher therefore drops one key
    // and brings a new one, and the row is built afresh as the other widget type. render also
    // tests for this prefix, so the two must match.
    return QStringLiteral("launcher:") + id.rawValue;
}

QString plainKey(const UsageCore::AccountID &id)
{
    return QStringLiteral("plain:") + id.rawValue;
}

} // namespace

LaunchersSection::LaunchersSection(SettingsModel *model, QWidget *parent)
    : PaneSection(Tr::tr("Terminal launchers"), parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("launchersSection"));
    footerLabel()->setObjectName(QStringLiteral("launchersFooter"));

    m_hint = PaneText::label(Tr::tr("Sign in to a Claude account first."), box());
    m_hint->setObjectName(QStringLiteral("launchersHint"));
    PaneText::setColor(m_hint, Palette::Color::secondary);
    rows()->addWidget(m_hint);
    // count() is read when the hint is in the layout and the claude-auto controls are not yet, so
    // the index handed over is the place between the two. Creating the rows earlier or later would
    // change that place.
    m_rows = std::make_unique<KeyedRows<QString, QWidget>>(rows(), rows()->count());

    m_autoControls = new QWidget(box());
    m_autoControls->setObjectName(QStringLiteral("claudeAutoControls"));
    auto *controls = new QVBoxLayout(m_autoControls);
    controls->setContentsMargins(0, 0, 0, 0);
    auto *pickerRow = new QHBoxLayout;
    QLabel *label = PaneText::label(Tr::tr("claude-auto runs"), m_autoControls);
    label->setObjectName(QStringLiteral("claudeAutoLabel"));
    m_active = new QComboBox(m_autoControls);
    m_active->setObjectName(QStringLiteral("claudeAutoPicker"));
    PaneText::letShrink(m_active);
    label->setBuddy(m_active);
    pickerRow->addWidget(label);
    pickerRow->addStretch(1);
    pickerRow->addWidget(m_active);
    controls->addLayout(pickerRow);
    m_autoSwitch = new WrappingCheckBox(PaneText::escapeMnemonic(Tr::tr("Switch automatically at 100%")), m_autoControls);
    m_autoSwitch->setObjectName(QStringLiteral("autoSwitchToggle"));
    controls->addWidget(m_autoSwitch);
    QLabel *switchNote = PaneText::caption(Tr::tr("When the account claude-auto runs hits a limit, switch to the launcher "
                                              "account with the most room left, and notify you."),
                                           Palette::Color::secondary, m_autoControls);
    switchNote->setObjectName(QStringLiteral("autoSwitchNote"));
    controls->setSpacing(1);
    controls->addWidget(switchNote);
    rows()->addWidget(m_autoControls);

    // Only a user's choice emits activated. The index and empty-string checks keep an entry
    // without an account id from being sent to the model.
    connect(m_active, &QComboBox::activated, this, [this](int index) {
        if (!m_model || index < 0)
            return;
        const QString raw = m_active->itemData(index).toString();
        if (!raw.isEmpty())
            m_model->setActiveLauncher(UsageCore::AccountID{raw});
    });
    // clicked is not emitted by setChecked, so showing the stored value in render does not write
    // it again.
    connect(m_autoSwitch, &QCheckBox::clicked, this, [this](bool on) {
        if (m_model)
            m_model->setAutoSwitch(on);
    });

    if (m_model) {
        connect(m_model, &SettingsModel::claudeCodeChanged, this, &LaunchersSection::render);
        if (auto *store = m_model->store())
            connect(store, &UsageEngine::UsageStore::accountsChanged, this, &LaunchersSection::render);
    }
    // The signals report later changes only, so the first fill has to be done by hand.
    render();
}

void LaunchersSection::render()
{
    if (!m_model)
        return;
    const ClaudeCodeIntegration::LauncherSettings &settings = m_model->claudeCode().launchers;
    setFooter(Tr::tr("Commands in %1 that run Claude Code with each account's own config folder. The first run in a new "
                 "folder asks you to sign in to Claude Code there; Tallybird never touches those logins. claude-auto "
                 "runs the active account.")
                  .arg(PathDisplay::abbreviated(settings.binDirectory)));

    const QList<UsageEngine::Account> accounts = m_model->claudeAccounts();
    // With no accounts there are no keys either, and the hint takes the place of the rows.
    m_hint->setVisible(accounts.isEmpty());

    QList<QString> keys;
    QHash<QString, UsageEngine::Account> byKey;
    for (const UsageEngine::Account &account : accounts) {
        // The kind of row is decided here, once per account, and travels inside the key to the
        // factory below.
        const QString key = m_model->launcher(account.id) ? launcherKey(account.id) : plainKey(account.id);
        // A repeated account id would give the same key twice; the first account wins and the
        // order of the list is kept.
        if (byKey.contains(key))
            continue;
        keys.append(key);
        byKey.insert(key, account);
    }
    // The factory only builds missing rows. It looks the launcher up again because LauncherRow
    // needs its value, and falls back to the plain row if there is none.
    m_rows->sync(keys, [this, &byKey](const QString &key) -> QWidget * {
        const UsageEngine::Account account = byKey.value(key);
        if (const auto launcher = m_model->launcher(account.id); launcher && key.startsWith(QLatin1String("launcher:")))
            return new LauncherRow(m_model, account, *launcher, box());
        return new AddLauncherRow(m_model, account, box());
    });
    // Goes over all keys, not only new ones, because rows that were kept need the current account
    // and launcher too. This is also where a LauncherRow learns whether it is the active one.
    for (const QString &key : keys) {
        const UsageEngine::Account account = byKey.value(key);
        QWidget *row = m_rows->row(key);
        if (auto *launcherRow = qobject_cast<LauncherRow *>(row)) {
            if (const auto launcher = m_model->launcher(account.id))
                launcherRow->display(account, *launcher, settings.activeAccount == account.id);
        } else if (auto *plainRow = qobject_cast<AddLauncherRow *>(row)) {
            plainRow->display(account);
        }
    }

    // claude-auto: every stored launcher counts, also one whose account left.
    m_autoControls->setVisible(!settings.launchers.isEmpty());
    {
        const QSignalBlocker blockPicker(m_active);
        const QSignalBlocker blockSwitch(m_autoSwitch);
        m_active->clear();
        for (const ClaudeCodeIntegration::Launcher &launcher : settings.launchers) {
            // An account that has left the store has no display name any more, so its launcher is
            // listed by its command.
            const std::optional<UsageEngine::Account> account = m_model->store()->account(launcher.account);
            m_active->addItem(account ? account->displayName() : launcher.command, launcher.account.rawValue);
        }
        // Index -1 leaves the picker without a selection. That happens when no account is active
        // and also when findData does not find the active one among the launchers.
        m_active->setCurrentIndex(settings.activeAccount ? m_active->findData(settings.activeAccount->rawValue) : -1);
        m_autoSwitch->setChecked(settings.autoSwitch);
        // Switching needs a second launcher to go to. With one launcher the box is disabled but
        // still shows the stored setting.
        m_autoSwitch->setEnabled(settings.launchers.size() >= 2);
    }
}

} // namespace AppUI
