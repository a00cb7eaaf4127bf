/*
 * Gives pane tests a working SettingsModel without a real login item, file dialog or system time,
 * plus short builders for accounts, readings and snapshots. Fixture owns the model and all that it
 * depends on, and wires the model's callbacks to counters that tests read after driving a pane.
 * Tests find widgets with child(), press them with click() and keep pictures with grab(). The
 * builders and the manual clock share one moment, so sample data has an age of zero until a test
 * moves the clock.
 */
#pragma once

#include "AppUI/HistoryExportPanel.h"
#include "AppUI/SettingsModel.h"
#include "Platform/LoginItem.h"
#include "UsageCore/Clock.h"
#include "UsageCore/MetricReading.h"
#include "UsageCore/UsageSnapshot.h"
#include "UsageCore/UsageWindow.h"
#include "UsageEngine/Account.h"
#include "UsageEngine/UsageStore.h"

#include <QAbstractButton>
#include <QDir>
#include <QStandardPaths>
#include <QWidget>

#include <memory>

// A settings model over a usage store, a fake login item, a fake export
// panel and a manual clock, with its files in the test's own data folder;
// and small helpers the pane tests share.
namespace PanesTest {

inline UsageEngine::Account account(const QString &id, UsageCore::ProviderID provider, const QString &label,
                                    std::optional<QString> nickname = std::nullopt)
{
    // The account is active: the false is its paused flag.
    return UsageEngine::Account(UsageCore::AccountID(id), provider, label, std::move(nickname), false,
                                Auth::CredentialOrigin::app, std::nullopt, 1741000000);
}

inline UsageCore::MetricRef ref(const QString &account, const QString &metric)
{
    return UsageCore::MetricRef{UsageCore::AccountID(account), UsageCore::MetricID(metric)};
}

inline UsageCore::MetricReading reading(const QString &metric, double percent)
{
    // Only the percentage is set; the other fields of the window keep their defaults.
    UsageCore::UsageWindow window;
    window.usedPercent = percent;
    UsageCore::MetricReading r;
    r.metric = UsageCore::MetricID(metric);
    r.value = window;
    r.fetchedAt = 1741000000;
    return r;
}

inline UsageCore::UsageSnapshot snapshot(const UsageEngine::Account &account,
                                         const QList<UsageCore::MetricReading> &readings)
{
    // Identity and provider are taken from the account, so a snapshot cannot belong to a different
    // one by mistake.
    return UsageCore::UsageSnapshot(account.id, account.provider, std::nullopt, readings, 1741000000);
}

// Notes each request instead of opening a dialog, and behaves like a user who cancels.
class RecordingExportPanel final : public AppUI::HistoryExportPanel {
public:
    // The arguments come by value because a coroutine may outlive the caller's strings.
    QCoro::Task<std::optional<QString>> chooseLocation(QString proposedName, QString suffix) override
    {
        proposedNames.append(proposedName);
        suffixes.append(suffix);
        co_return std::nullopt;
    }
    void showFailure(QString message) override { failures.append(message); }

    QStringList proposedNames;
    QStringList suffixes;
    QStringList failures;
};

struct Fixture {
    // Declared before the model, which holds a raw pointer to it: members are destroyed in reverse
    // order, so the model goes first.
    std::unique_ptr<UsageEngine::UsageStore> store;
    std::shared_ptr<Platform::FakeLoginItem> loginItem = std::make_shared<Platform::FakeLoginItem>();
    std::shared_ptr<RecordingExportPanel> exportPanel = std::make_shared<RecordingExportPanel>();
    std::shared_ptr<UsageCore::ManualClock> clock = std::make_shared<UsageCore::ManualClock>(1741000000);
    std::unique_ptr<AppUI::SettingsModel> model;

    // Calls the model made into its callbacks.
    int settingsChanges = 0;
    int claudeCodeChanges = 0;
    int shortcutsChanges = 0;

    // The callbacks set here capture this, so a fixture must stay where it was built and not be
    // moved.
    explicit Fixture(const UsageEngine::AccountList &accounts = {},
                     MenuBarUI::MenuBarLayout layout = MenuBarUI::MenuBarLayout())
    {
        store = std::make_unique<UsageEngine::UsageStore>(accounts);
        const QString data =
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Tallybird");
        // The model gets paths inside this folder, so the folder has to exist first. An existing
        // one is left as it is.
        QDir().mkpath(data);
        AppUI::SettingsModel::Services services;
        services.loginItem = loginItem;
        services.exportPanel = exportPanel;
        services.clock = clock;
        services.statuslineCachePath = data + QStringLiteral("/statusline.txt");
        services.activeFilePath = data + QStringLiteral("/active-claude-config.txt");
        model = std::make_unique<AppUI::SettingsModel>(store.get(), UsageEngine::AppSettings(), std::move(layout),
                                                       Shortcuts::ShortcutSettings(), services);
        // The shell's handlers assign the reported value back, as the
        // composition root does.
        AppUI::SettingsModel *m = model.get();
        model->onSettingsChange = [this, m](const UsageEngine::AppSettings &settings) {
            ++settingsChanges;
            m->setSettings(settings);
        };
        model->onClaudeCodeChange = [this](const ClaudeCodeIntegration::ClaudeCodeState &) { ++claudeCodeChanges; };
        // Counts and nothing more. A test that needs a reaction, such as a refused combo, assigns
        // its own callback and must then count itself.
        model->onShortcutsChange = [this](const Shortcuts::ShortcutSettings &) { ++shortcutsChanges; };
    }
};

template <typename T = QWidget>
T *child(const QObject *parent, const QString &name)
{
    // Searches all levels below the parent. The result is null if the name is missing or the
    // widget is not a T.
    return parent->findChild<T *>(name);
}

// Clicks a button as a user would (a disabled one does nothing).
inline void click(QAbstractButton *button)
{
    // A null button is passed over too, so a wrong name shows up in the check after the click.
    if (button && button->isEnabled())
        button->click();
}

// Saves a picture of the widget for a person to look at.
inline QString grab(QWidget *widget, const QString &name)
{
    // The name "about" becomes about.png in this folder, and a later picture with the same name
    // replaces it.
    const QString folder = qEnvironmentVariableIsSet("PANES_GRAB_DIR") ? qEnvironmentVariable("PANES_GRAB_DIR")
                                                                        : QDir::tempPath();
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    widget->grab().save(path);
    return path;
}

} // namespace PanesTest
