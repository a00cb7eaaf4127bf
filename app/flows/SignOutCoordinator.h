#pragma once

#include "MenuBarUI/MenuBarLayout.h"
#include "UsageCore/AccountID.h"
#include "UsageEngine/AlertState.h"
#include "UsageEngine/UsageStore.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>

#include <functional>

namespace Auth {
class CredentialBroker;
}
namespace UsageEngine {
class HistoryStore;
}

namespace App {

class AlertPresenter;

// Removes one account: its tokens from the keyring first; only when that
// worked, its history lines, its alert bookkeeping, its entry in
// "accounts.json" and the store, and its references in the menu-bar layout.
// When the keyring refuses, the user is told and nothing else changes.
class SignOutCoordinator final : public QObject {
    Q_OBJECT
public:
    struct Services {
        Auth::CredentialBroker *broker = nullptr;
        UsageEngine::UsageStore *store = nullptr;
        UsageEngine::HistoryStore *history = nullptr;
        // The alert memory, and the commit that keeps and saves a new one.
        std::function<UsageEngine::AlertState()> alertState;
        std::function<void(const UsageEngine::AlertState &)> commitAlertState;
        // Writes "accounts.json". The root's keeps a list it could not write
        // waiting and writes it later, so the sign-out stays done; one
        // that throws UsageCore::Error is shown as the sign-out's failure.
        std::function<void(const UsageEngine::AccountList &)> saveAccounts;
        std::function<MenuBarUI::MenuBarLayout()> layout;
        std::function<void(const MenuBarUI::MenuBarLayout &)> setLayout;
        AlertPresenter *alerts = nullptr;
    };

    explicit SignOutCoordinator(Services services, QObject *parent = nullptr);

    // Starts removing the account and returns at once.
    void signOut(const UsageCore::AccountID &account);
    // Accounts whose removal has started and not ended yet.
    const QSet<UsageCore::AccountID> &running() const { return m_running; }

    static QString failureTitle();

Q_SIGNALS:
    // The removal ended: `removed` tells whether the keyring item went (and
    // with it everything else).
    void ended(const UsageCore::AccountID &account, bool removed);

private:
    QCoro::Task<void> run(UsageCore::AccountID account);
    void removeEverythingElse(const UsageCore::AccountID &account, std::exception_ptr &saveFailure);

    Services m_services;
    QSet<UsageCore::AccountID> m_running;
};

} // namespace App
