#pragma once

#include "ClaudeCodeIntegration/Launcher.h"
#include "UsageEngine/Account.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace AppUI {

class SettingsModel;

// The row of a Claude account that has a launcher: its name, the "active"
// badge, "Remove", the command field (sent on Return only) and the folder
// the command uses.
class LauncherRow : public QWidget {
    Q_OBJECT
public:
    LauncherRow(SettingsModel *model, const UsageEngine::Account &account,
                const ClaudeCodeIntegration::Launcher &launcher, QWidget *parent = nullptr);

    // Shows the account and launcher as the section last read them. The
    // command field takes the launcher's command only when that changed, so
    // a refused name stays typed.
    void display(const UsageEngine::Account &account, const ClaudeCodeIntegration::Launcher &launcher, bool active);

    QLineEdit *commandField() const { return m_command; }

protected:
    void changeEvent(QEvent *event) override;

private:
    // The badge's fill, from the current palette.
    void styleBadge();
    QPointer<SettingsModel> m_model;
    UsageEngine::Account m_account;
    QString m_shownCommand;
    bool m_hasShownCommand = false;
    QLabel *m_name;
    QLabel *m_badge;
    QPushButton *m_remove;
    QLineEdit *m_command;
    QLabel *m_folder;
};

} // namespace AppUI
