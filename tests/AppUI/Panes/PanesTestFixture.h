#pragma once

#include "SettingsModelTestData.h"
#include "WidgetLook.h"

#include <QAbstractButton>
#include <QDir>
#include <QWidget>

// The settings model fixture as the panes see it, and small helpers the pane
// tests share.
namespace PanesTest {

using SettingsModelTestData::account;
using SettingsModelTestData::reading;
using SettingsModelTestData::ref;
using SettingsModelTestData::snapshot;

// Records what the panes offer to save; the save panel is always cancelled.
using RecordingExportPanel = SettingsModelTestData::FakeExportPanel;

// The settings model tests' fixture with the shell's handlers installed:
// every change the model reports is counted, and settings are assigned back
// as the composition root does.
struct Fixture : SettingsModelTestData::Fixture {
    int settingsChanges = 0;
    int claudeCodeChanges = 0;
    int shortcutsChanges = 0;

    explicit Fixture(const UsageEngine::AccountList &accounts = {},
                     MenuBarUI::MenuBarLayout layout = MenuBarUI::MenuBarLayout(),
                     std::shared_ptr<AppUI::HistoryExportPanel> panel = {})
        : SettingsModelTestData::Fixture(accounts, std::move(layout), Platform::LoginItem::Status::notRegistered,
                                         std::move(panel))
    {
        AppUI::SettingsModel *m = model.get();
        model->onSettingsChange = [this, m](const UsageEngine::AppSettings &settings) {
            ++settingsChanges;
            m->setSettings(settings);
        };
        model->onClaudeCodeChange = [this](const ClaudeCodeIntegration::ClaudeCodeState &) { ++claudeCodeChanges; };
        model->onShortcutsChange = [this](const Shortcuts::ShortcutSettings &) { ++shortcutsChanges; };
    }
};

template <typename T = QWidget>
T *child(const QObject *parent, const QString &name)
{
    return parent->findChild<T *>(name);
}

// Clicks a button as a user would (a disabled one does nothing).
inline void click(QAbstractButton *button)
{
    if (button && button->isEnabled())
        button->click();
}

} // namespace PanesTest
