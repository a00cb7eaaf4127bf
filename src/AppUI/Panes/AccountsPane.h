#pragma once

#include "AppUI/Widgets/KeyedRows.h"
#include "AppUI/Widgets/RenderGate.h"
#include "UsageCore/AccountID.h"
#include "UsageEngine/Account.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace AppUI {

class AccountRow;
class ConfirmationPrompt;
class PaneSection;
class SettingsModel;

// The Accounts pane: one row per account in the user's order, the two
// sign-in buttons, and the confirmation before an account is signed out.
class AccountsPane : public QWidget {
    Q_OBJECT
public:
    // `confirmation` null: a QMessageBox over this pane.
    explicit AccountsPane(SettingsModel *model, ConfirmationPrompt *confirmation = nullptr,
                          QWidget *parent = nullptr);
    ~AccountsPane() override;

    void render();
    void commitPendingEdits();

    // The account whose sign-out waits for an answer.
    const std::optional<UsageEngine::Account> &confirmingSignOut() const { return m_confirmingSignOut; }
    ConfirmationPrompt *confirmation() const { return m_confirmation; }
    AccountRow *row(const UsageCore::AccountID &id) const { return m_rows->row(id); }
    QList<UsageCore::AccountID> rowOrder() const { return m_rows->keys(); }

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void askSignOut(const UsageCore::AccountID &id);
    void signOutAnswered(bool confirmed);
    void scheduleRender();

    QPointer<SettingsModel> m_model;
    ConfirmationPrompt *m_confirmation;
    std::optional<UsageEngine::Account> m_confirmingSignOut;
    RenderGate m_renderGate;

    PaneSection *m_accounts;
    QLabel *m_empty;
    std::unique_ptr<KeyedRows<UsageCore::AccountID, AccountRow>> m_rows;
    QWidget *m_signInButtons;
    QPushButton *m_claude;
    QPushButton *m_codex;
};

} // namespace AppUI
