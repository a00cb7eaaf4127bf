#pragma once

#include "Auth/TokenStore.h"
#include "Net/KeyringJob.h"
#include "Platform/ContinuousTimer.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

namespace Auth {

// A keyring job that asks again while KDE's wallet daemon is still asking
// the user something. QtKeychain asks the daemon to open the wallet with
// D-Bus's reply time of 25 s; a user who takes longer to create the wallet
// or to type its password gets a NoReply in the meantime, while the daemon's
// window stays open. Asking again then is safe: the daemon answers every
// open request of one application together once the user has answered (and
// fails them all, with one window, when the user refuses), so the new
// request simply waits for the same answer. Attempts go on while the wait
// lasts: its limit on the given clock, and until it is cancelled; one that
// ended sooner than a second (a daemon that went away meanwhile) is followed
// by the next a second later. Any other outcome ends the job as it is.
class WalletPromptJob final : public Net::KeyringJob {
public:
    using Make = std::function<std::unique_ptr<Net::KeyringJob>()>;

    // `make` gives a fresh job for each attempt; the first is made at once,
    // so that its failure (no network module) is thrown here.
    WalletPromptJob(Make make, const KeyringWait &wait, const Platform::ContinuousTimerFactory &timers);
    ~WalletPromptJob() override;

    void setFinished(std::function<void()> finished) override;
    void start() override;
    int error() const override;
    QString errorString() const override;
    QString text() const override;

    // An attempt that ended sooner is followed by the next this much later.
    static constexpr int minimumAttemptMs = 1000;

private:
    void attemptEnded();
    void askAgain();
    void end();
    bool mayAskAgain() const;

    Make m_make;
    std::unique_ptr<Net::KeyringJob> m_job;
    std::function<void()> m_finished;
    std::unique_ptr<Platform::ContinuousTimer> m_deadline;
    QPointer<HTTP::CancelToken> m_cancel;
    QElapsedTimer m_attemptStarted;
    // Deleted later: the job may end inside its timeout.
    std::unique_ptr<QTimer> m_pause;
    bool m_expired = false;
    int m_attempts = 0;
};

} // namespace Auth
