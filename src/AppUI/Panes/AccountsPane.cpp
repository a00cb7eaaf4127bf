/*
 * Mirrors the store's account list as rows keyed by account id and passes sign-in and sign-out
 * requests to the callbacks set on the model. Changes to accounts, snapshots, states or the
 * signing-in flag all lead to render(), which brings rows, footer and buttons up to date in one
 * pass. A sign-out runs from askSignOut() through the confirmation prompt to signOutAnswered(),
 * with m_confirmingSignOut holding the account in between.
 */
#include "AppUI/Panes/AccountsPane.h"

#include "AppUI/Panes/AccountRow.h"
#include "AppUI/Tr.h"
#include "AppUI/Widgets/ConfirmationPrompt.h"
#include "AppUI/Panes/PaneSection.h"
#include "AppUI/Panes/SaveProblemLabel.h"
#include "AppUI/Settings/SettingsModel.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace AppUI {

namespace {

} // namespace

AccountsPane::AccountsPane(SettingsModel *model, ConfirmationPrompt *confirmation, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_confirmation(confirmation ? confirmation : new MessageBoxConfirmation(this))
{
    setObjectName(QStringLiteral("accountsPane"));
    // A prompt without a parent is adopted and dies with the pane; one that has a parent stays
    // with its owner.
    if (!m_confirmation->parent())
        m_confirmation->setParent(this);

    auto *form = paneForm(this);

    form->addWidget(new SaveProblemLabel(model, {SettingsModel::SavedDocument::accounts}, form->parentWidget()));
    auto *content = form->parentWidget();

    m_accounts = new PaneSection(Tr::tr("Accounts"), content);
    m_accounts->setObjectName(QStringLiteral("accountsSection"));
    m_empty = PaneText::label(Tr::tr("No accounts yet."), m_accounts->box());
    m_empty->setObjectName(QStringLiteral("noAccountsLabel"));
    PaneText::setColor(m_empty, Palette::Color::secondary);
    m_accounts->rows()->addWidget(m_empty);
    m_accounts->footerLabel()->setObjectName(QStringLiteral("accountsFooter"));
    // The 1 leaves room for the "No accounts yet." label, which was added to the same layout
    // first.
    m_rows = std::make_unique<KeyedRows<UsageCore::AccountID, AccountRow>>(m_accounts->rows(), 1);
    form->addWidget(m_accounts);

    auto *add = new PaneSection(Tr::tr("Add an account"), content);
    add->setObjectName(QStringLiteral("addAccountSection"));
    m_signInButtons = new QWidget(add->box());
    m_signInButtons->setObjectName(QStringLiteral("signInButtons"));
    auto *buttons = new QHBoxLayout(m_signInButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    m_claude = new QPushButton(Tr::tr("Sign In with Claude\u2026"), m_signInButtons);
    m_claude->setObjectName(QStringLiteral("signInClaudeButton"));
    m_codex = new QPushButton(Tr::tr("Sign In with ChatGPT\u2026"), m_signInButtons);
    m_codex->setObjectName(QStringLiteral("signInCodexButton"));
    buttons->addWidget(m_claude);
    buttons->addWidget(m_codex);
    buttons->addStretch(1);
    add->rows()->addWidget(m_signInButtons);
    QLabel *note = PaneText::caption(
        Tr::tr("Sign-in happens in your browser. Claude Code's and Codex's own logins are never touched."),
        Palette::Color::secondary, add->box());
    note->setObjectName(QStringLiteral("signInNote"));
    add->rows()->addWidget(note);
    form->addWidget(add);
    form->addStretch(1);

    connect(m_claude, &QPushButton::clicked, this, [this] {
        if (m_model && m_model->onSignIn)
            m_model->onSignIn(UsageCore::ProviderID::claude);
    });
    connect(m_codex, &QPushButton::clicked, this, [this] {
        if (m_model && m_model->onSignIn)
            m_model->onSignIn(UsageCore::ProviderID::codex);
    });
    connect(m_confirmation, &ConfirmationPrompt::finished, this, &AccountsPane::signOutAnswered);

    if (m_model) {
        UsageEngine::UsageStore *store = m_model->store();
        connect(store, &UsageEngine::UsageStore::accountsChanged, this, &AccountsPane::render);
        connect(store, &UsageEngine::UsageStore::snapshotsChanged, this, &AccountsPane::render);
        connect(store, &UsageEngine::UsageStore::statesChanged, this, &AccountsPane::render);
        connect(m_model, &SettingsModel::isSigningInChanged, this, &AccountsPane::render);
    }
    render();
}

AccountsPane::~AccountsPane()
{
    // Rows hidden while the widget goes may still commit; nothing renders then.
    if (m_model) {
        // The pane's own members, m_rows among them, are destroyed before the QWidget base deletes
        // the child widgets. A late commit from a row can make the store signal a change, and that
        // must not reach render() on a half-destroyed pane.
        disconnect(m_model, nullptr, this, nullptr);
        disconnect(m_model->store(), nullptr, this, nullptr);
    }
    m_model = nullptr;
}

void AccountsPane::render()
{
    if (!m_model)
        return;
    // Syncing can hide or remove a row, which commits its nickname and may bring accountsChanged
    // back here in the middle of a render. Such a nested call meets the gate instead of entering
    // the body directly.
    m_renderGate.run([this] {
        const QSignalBlocker blockClaude(m_claude);
        const QSignalBlocker blockCodex(m_codex);
        const UsageEngine::AccountList accounts = m_model->store()->accounts();
        const int count = int(accounts.size());

        QList<UsageCore::AccountID> ids;
        QHash<UsageCore::AccountID, int> positions;
        // Rows need unique keys, so a repeated id keeps only its first place. Ids A, B, A give the
        // keys A and B at 0 and 1, while count stays 3. Positions refer to the full list, since
        // the rows' move actions use them as indices.
        for (int i = 0; i < count; ++i) {
            if (positions.contains(accounts[i].id))
                continue;
            ids.append(accounts[i].id);
            positions.insert(accounts[i].id, i);
        }
        // The first function makes a row for a new id, the second refreshes a row with its current
        // position. Both use this render's locals by reference, but the sign-out callback copies
        // the id because it lives as long as the row.
        m_rows->sync(
            ids,
            [&](const UsageCore::AccountID &id) {
                const int index = positions.value(id);
                return new AccountRow(m_model, accounts[index], index, count, [this, id] { askSignOut(id); },
                                      m_accounts->box());
            },
            [&](AccountRow *row, const UsageCore::AccountID &id) {
                const int index = positions.value(id);
                row->render(accounts[index], index, count);
            });

        m_empty->setVisible(accounts.isEmpty());
        m_accounts->setFooter(count >= 2 ? Tr::tr("The order here is the order in the popover and menus.") : QString());
        m_signInButtons->setEnabled(!m_model->isSigningIn());

        // The question goes away with its account.
        if (m_confirmingSignOut && !m_model->store()->account(m_confirmingSignOut->id))
            m_confirmation->dismiss();
    });
}

// The account is looked up again, as it may have left the store since the row was built. The copy
// kept here is what the answer will apply to.
void AccountsPane::askSignOut(const UsageCore::AccountID &id)
{
    if (!m_model)
        return;
    const std::optional<UsageEngine::Account> account = m_model->store()->account(id);
    if (!account)
        return;
    // An older question is closed before the new account is recorded, so that an answer sent by
    // the dismissal clears the old account and not the new one.
    if (m_confirmingSignOut)
        m_confirmation->dismiss();
    m_confirmingSignOut = account;
    m_confirmation->open(Tr::tr("Sign out of %1?").arg(account->displayName()),
                         Tr::tr("Its saved sign-in is removed from your keyring and its limits leave the menu bar."),
                         Tr::tr("Sign Out"));
}

void AccountsPane::signOutAnswered(bool confirmed)
{
    // Taking the account out first ends the question whatever the answer, so a second answer finds
    // nothing to do, and a render() caused by the sign-out no longer sees a pending question.
    const std::optional<UsageEngine::Account> account = std::exchange(m_confirmingSignOut, std::nullopt);
    if (!confirmed || !account || !m_model)
        return;
    if (m_model->onSignOut)
        m_model->onSignOut(account->id);
}

void AccountsPane::commitPendingEdits()
{
    // Each commit may re-render the pane and replace the rows: go over the
    // keys as they were, and skip a row that went meanwhile.
    const QList<UsageCore::AccountID> ids = m_rows->keys();
    for (const UsageCore::AccountID &id : ids)
        if (AccountRow *row = m_rows->row(id))
            row->commitPendingEdits();
}

// The rows commit on their own hide events too; the checks in AccountRow::save() turn the second
// commit of the same text into nothing.
void AccountsPane::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        commitPendingEdits();
}

} // namespace AppUI
