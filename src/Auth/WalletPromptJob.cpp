#include "Auth/WalletPromptJob.h"

#include "UsageCore/Log.h"

namespace Auth {

namespace {

// Whether a job's outcome is the wallet daemon's open request running out
// of D-Bus's reply time (QtKeychain: "Could not open wallet:
// org.freedesktop.DBus.Error.NoReply; …").
bool isUnansweredOpen(int error, const QString &text)
{
    return error == int(Net::KeyringError::otherError)
        && text.contains(QLatin1String("org.freedesktop.DBus.Error.NoReply"));
}

} // namespace

WalletPromptJob::WalletPromptJob(Make make, const KeyringWait &wait, const Platform::ContinuousTimerFactory &timers)
    : m_make(std::move(make)),
      m_job(m_make()),
      m_deadline(timers ? timers() : Platform::ContinuousTimer::create()),
      m_cancel(wait.cancel),
      m_pause(std::make_unique<QTimer>())
{
    // The timer belongs to this job, so the connection ends with it.
    QObject::connect(m_deadline.get(), &Platform::ContinuousTimer::timeout, m_deadline.get(),
                     [this] { m_expired = true; });
    m_deadline->start(std::chrono::duration<double>(wait.limit).count());
    m_pause->setSingleShot(true);
    QObject::connect(m_pause.get(), &QTimer::timeout, m_pause.get(), [this] { askAgain(); });
}

WalletPromptJob::~WalletPromptJob()
{
    m_pause->stop();
    m_pause->disconnect();
    m_pause.release()->deleteLater();
}

void WalletPromptJob::setFinished(std::function<void()> finished)
{
    m_finished = std::move(finished);
}

void WalletPromptJob::start()
{
    ++m_attempts;
    m_attemptStarted.start();
    m_job->setFinished([this] { attemptEnded(); });
    m_job->start();
}

bool WalletPromptJob::mayAskAgain() const
{
    return !m_expired && !(m_cancel && m_cancel->isCancelled());
}

void WalletPromptJob::attemptEnded()
{
    if (isUnansweredOpen(m_job->error(), m_job->errorString()) && mayAskAgain()) {
        qCInfo(UsageCore::lcAuth).noquote()
            << QStringLiteral("The wallet is still asking the user (attempt %1); asking it again").arg(m_attempts);
        if (m_attemptStarted.elapsed() >= minimumAttemptMs) {
            askAgain();
        } else {
            m_pause->start(minimumAttemptMs);
        }
        return;
    }
    end();
}

void WalletPromptJob::askAgain()
{
    if (mayAskAgain()) {
        std::unique_ptr<Net::KeyringJob> next;
        try {
            next = m_make();
        } catch (...) {
            // Without a module now, the last attempt's outcome stands.
        }
        if (next) {
            // Replacing the job inside its own answer is allowed: a keyring
            // job may be deleted while it calls back.
            m_job = std::move(next);
            start();
            return;
        }
    }
    end();
}

void WalletPromptJob::end()
{
    m_deadline->stop();
    m_pause->stop();
    // A copy: the call may delete this.
    const std::function<void()> finished = m_finished;
    if (finished)
        finished();
}

int WalletPromptJob::error() const
{
    return m_job->error();
}

QString WalletPromptJob::errorString() const
{
    return m_job->errorString();
}

QString WalletPromptJob::text() const
{
    return m_job->text();
}

} // namespace Auth
