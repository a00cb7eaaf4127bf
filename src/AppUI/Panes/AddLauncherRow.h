#pragma once

#include "UsageEngine/Account.h"

#include <QPointer>
#include <QWidget>

class QLabel;

namespace AppUI {

class SettingsModel;

// The row of a Claude account without a launcher: its name and "Add Launcher".
class AddLauncherRow : public QWidget {
    Q_OBJECT
public:
    AddLauncherRow(SettingsModel *model, const UsageEngine::Account &account, QWidget *parent = nullptr);

    void display(const UsageEngine::Account &account);

private:
    QPointer<SettingsModel> m_model;
    UsageEngine::Account m_account;
    QLabel *m_name;
};

} // namespace AppUI
