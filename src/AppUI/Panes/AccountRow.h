#pragma once

#include "UsageEngine/Account.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;

namespace AppUI {

class SettingsModel;

// One account of the Accounts pane: provider, plan, status, the actions
// menu (sign in again, pause, move, sign out) and the nickname field.
// The nickname is stored on Return, by the dice button, and when the row
// leaves the view; typing alone stores nothing.
class AccountRow : public QWidget {
    Q_OBJECT
public:
    AccountRow(SettingsModel *model, const UsageEngine::Account &account, int index, int count,
               std::function<void()> signOut, QWidget *parent = nullptr);

    // New inputs from the pane; the typed text is kept unless the stored
    // nickname changed.
    void render(const UsageEngine::Account &account, int index, int count);
    // Re-reads the store (snapshot and state) for the current inputs.
    void render();
    // Stores the typed nickname when it differs from the stored one.
    void commitPendingEdits();

    const UsageEngine::Account &account() const { return m_account; }
    QMenu *actionsMenu() const { return m_menu; }
    // The status label's text, empty when there is none.
    QString statusText() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void save();
    void suggest();
    void rebuildMenu();
    void loadNickname();

    QPointer<SettingsModel> m_model;
    UsageEngine::Account m_account;
    int m_index;
    int m_count;
    std::function<void()> m_signOut;
    // The nickname last handed to the model, so a second commit of the same
    // text reports nothing; forgotten when the stored nickname changes.
    std::optional<std::optional<QString>> m_lastSaved;

    QWidget *m_symbol;
    QLabel *m_title;
    QLabel *m_plan;
    QWidget *m_status;
    QHBoxLayout *m_statusLayout;
    QLabel *m_statusText;
    QWidget *m_statusSymbol = nullptr;
    QLabel *m_label;
    QToolButton *m_actions;
    QMenu *m_menu;
    QLineEdit *m_nickname;
    QToolButton *m_dice;
};

} // namespace AppUI
