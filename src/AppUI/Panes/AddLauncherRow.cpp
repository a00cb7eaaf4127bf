/*
 * Shows an account's name beside a button that hands the row's current copy of the account to
 * SettingsModel::addLauncher.
 */
#include "AppUI/Panes/AddLauncherRow.h"

#include "AppUI/Panes/PaneSection.h"
#include "AppUI/Settings/SettingsModel.h"
#include "AppUI/Tr.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace AppUI {

AddLauncherRow::AddLauncherRow(SettingsModel *model, const UsageEngine::Account &account, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_account(account)
{
    setObjectName(QStringLiteral("addLauncherRow"));
    setProperty("account", account.id.rawValue);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_name = PaneText::elidedLabel(account.displayName(), this);
    m_name->setObjectName(QStringLiteral("launcherAccountName"));
    row->addWidget(m_name, 1);
    auto *add = PaneText::button(Tr::tr("Add Launcher"),
                                 QStringLiteral("addLauncherButton"), this);
    row->addWidget(add);
    // Reads m_account at the time of the click, so the launcher is made for the account last given
    // to display().
    connect(add, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->addLauncher(m_account);
    });
}

// Lets a row be reused with newer account data. The "account" property keeps the id from
// construction, so the account passed in should have the same id.
void AddLauncherRow::display(const UsageEngine::Account &account)
{
    m_account = account;
    m_name->setText(account.displayName());
}

} // namespace AppUI
