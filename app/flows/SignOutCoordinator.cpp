#include "flows/SignOutCoordinator.h"

#include "Tr.h"
#include "flows/AlertPresenter.h"

#include "Auth/CredentialBroker.h"
#include "UsageCore/Error.h"
#include "UsageCore/ErrorText.h"
#include "UsageCore/Log.h"
#include "UsageEngine/AlertEvaluator.h"
#include "UsageEngine/HistoryStore.h"

#include <QCoreApplication>
#include <QPointer>

namespace App {

using UsageCore::AccountID;
using UsageEngine::AccountList;

namespace {

QString describe(const std::exception_ptr &error)
{
    return UsageCore::errorText(error);
}

} // namespace

SignOutCoordinator::SignOutCoordinator(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
    Q_ASSERT(m_services.broker && m_services.store && m_services.saveAccounts && m_services.alerts);
}

QString SignOutCoordinator::failureTitle()
{
    return Tr::tr("Sign-out failed");
}

void SignOutCoordinator::signOut(const AccountID &account)
{
    m_running.insert(account);
    run(account);
}

QCoro::Task<void> SignOutCoordinator::run(AccountID account)
{
    QPointer<SignOutCoordinator> self(this);
    QPointer<Auth::CredentialBroker> broker(m_services.broker);
    const auto record = m_services.store->account(account);

    // 1. The keyring item goes first.
    std::exception_ptr removeFailure;
    try {
        if (broker)
            co_await broker->remove(account);
    } catch (...) {
        removeFailure = std::current_exception();
    }
    if (!self)
        co_return;

    std::exception_ptr failure = removeFailure;
    if (removeFailure) {
        // The broker forgot the account before the keyring refused; it is
        // still signed in, so the broker learns it again (its tokens are
        // read back from the keyring when next needed).
        if (broker && record && m_services.store->account(account))
            broker->registerAccount(account, record->provider, record->origin);
    } else {
        removeEverythingElse(account, failure);
    }

    if (failure) {
        const QString text = describe(failure);
        qCWarning(UsageCore::lcApp).noquote() << QStringLiteral("Sign-out failed: %1").arg(text);
        try {
            co_await m_services.alerts->warn(failureTitle(), text);
        } catch (const std::exception &e) {
            qCWarning(UsageCore::lcApp).noquote()
                << QStringLiteral("Showing an alert failed: %1").arg(QString::fromUtf8(e.what()));
        }
        if (!self)
            co_return;
    }
    m_running.remove(account);
    Q_EMIT ended(account, !removeFailure);
}

void SignOutCoordinator::removeEverythingElse(const AccountID &account, std::exception_ptr &saveFailure)
{
    // 2. History lines, on the history's own thread; nothing waits for it.
    if (m_services.history)
        m_services.history->remove(account);

    // 3. The list kept is the store's current one without this account, so
    // a sign-in or an edit made meanwhile stays, and an account another
    // sign-out removed meanwhile does not come back.
    AccountList remaining;
    QSet<AccountID> keeping;
    for (const auto &listed : m_services.store->accounts()) {
        if (listed.id == account)
            continue;
        remaining.append(listed);
        keeping.insert(listed.id);
    }

    // 4. Alert bookkeeping of accounts no longer listed; saved only when it changed.
    if (m_services.alertState && m_services.commitAlertState) {
        const UsageEngine::AlertState before = m_services.alertState();
        const UsageEngine::AlertState after = UsageEngine::AlertEvaluator::pruned(before, keeping);
        if (!(after == before))
            m_services.commitAlertState(after);
    }

    // 5. "accounts.json", then the store and the layout (also when saving
    // failed: the account is gone for this run either way).
    try {
        m_services.saveAccounts(remaining);
    } catch (...) {
        saveFailure = std::current_exception();
    }
    m_services.store->setAccounts(remaining);
    if (m_services.layout && m_services.setLayout) {
        const auto current = m_services.layout();
        const auto next = current.removing(account);
        if (!(next == current))
            m_services.setLayout(next);
    }
    qCInfo(UsageCore::lcApp).noquote() << QStringLiteral("Signed out account %1").arg(account.rawValue);
}

} // namespace App
