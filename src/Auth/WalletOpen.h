#pragma once

#include "Auth/TokenStore.h"
#include "Net/KeyringJob.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QDBusMessage;
class QDBusPendingCallWatcher;

namespace Auth {

// KDE's wallet daemon shows its prompts (the wallet's password, the wizard
// that creates a wallet) as dialogs of the window whose id a request to open
// the wallet names. QtKeychain names none, so a window manager that keeps
// new windows from taking the focus may put the prompt under the window the
// user waits at. For a wait the user watches (KeyringWait::inFrontOfUser)
// each keyring job therefore opens the wallet first itself: naming our
// window, with the application id QtKeychain uses (the item's service), so
// that the daemon's access rules see one application, and with a reply time
// as long as the wait. QtKeychain's job then finds the wallet open. The
// handle is never closed: QtKeychain never closes its own either, and
// closing the last one would make the next job ask again.
class WalletOpen final : public Net::KeyringJob {
public:
    // The X11 id of the window the user waits at (the set-up or settings
    // window shown), 0 when there is none. The application sets it; GUI
    // thread only.
    using ParentWindow = std::function<quint64()>;
    static void setParentWindow(ParentWindow window);

    // `job`, opening the wallet first where that puts its prompt in front of
    // the user: a KDE wallet session, a wait the user watches and a window
    // to name. Else `job` itself.
    static std::unique_ptr<Net::KeyringJob> first(std::unique_ptr<Net::KeyringJob> job, const QString &appId,
                                                  const KeyringWait &wait);

    WalletOpen(std::unique_ptr<Net::KeyringJob> job, QString appId, quint64 window,
               std::chrono::milliseconds limit);
    ~WalletOpen() override;

    void setFinished(std::function<void()> finished) override;
    void start() override;
    // The job's outcome, or access denied when the user refused to open the
    // wallet (the job is then never started).
    int error() const override;
    QString errorString() const override;
    QString text() const override;

private:
    void call(const QString &method, const QVariantList &arguments, std::function<void(const QDBusMessage &)> then);
    void opened(const QDBusMessage &reply);
    void startJob();
    void end();
    int remainingMs() const;

    std::unique_ptr<Net::KeyringJob> m_job;
    const QString m_appId;
    const quint64 m_window;
    const std::chrono::milliseconds m_limit;
    std::function<void()> m_finished;
    QElapsedTimer m_started;
    QPointer<QDBusPendingCallWatcher> m_call;
    bool m_refused = false;
};

} // namespace Auth
