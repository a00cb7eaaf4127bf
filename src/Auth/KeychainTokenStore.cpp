#include "Auth/KeychainTokenStore.h"

#include "Auth/KeyringNotice.h"
#include "Auth/OAuthError.h"
#include "Auth/TokenStoreError.h"
#include "Auth/Tr.h"
#include "Auth/WalletOpen.h"
#include "Auth/WalletPromptJob.h"
#include "UsageCore/DecodingError.h"
#include "UsageCore/ErrorText.h"
#include "UsageCore/Json.h"
#include "UsageCore/JsonRead.h"

#include "Net/NetworkBackendLoader.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QHash>
#include <QJsonObject>

#include <coroutine>
#include <optional>
#include <utility>

namespace Auth {

namespace {

using Net::KeyringError;
using Net::KeyringJob;
using LateWrite = KeyringWait::LateWrite;

struct JobOutcome {
    int error = int(KeyringError::none);
    QString errorText;
    QString text;
};

// The keyring answered: it did what was asked, or found nothing to do it
// on.
bool isAnswer(const JobOutcome &outcome)
{
    return outcome.error == int(KeyringError::none) || outcome.error == int(KeyringError::entryNotFound);
}

QString itemId(const QString &service, const QString &key)
{
    return service + QLatin1Char('\n') + key;
}

// A job on one item, never with a plain-text fallback; without the module
// that reaches the keyring, the keychain error "no backend".
std::unique_ptr<KeyringJob> makeJob(KeyringJob::Kind kind, const QString &service, const QString &key,
                                    const QString &text = {})
{
    Net::NetworkBackend *backend = Net::NetworkBackendLoader::backend();
    if (!backend) {
        throw TokenStoreError::keychain(int(KeyringError::noBackendAvailable),
                                        Tr::tr("Tallybird's network module could not be loaded."));
    }
    return backend->makeKeyringJob(kind, service, key, text);
}

// A job on one item for someone who waits as `wait` says: while it lasts, a
// wallet that is still asking the user is asked again; it asks in front of a
// user who watches.
std::unique_ptr<KeyringJob> waitingJob(KeyringJob::Kind kind, const QString &service, const QString &key,
                                       const KeyringWait &wait, const Platform::ContinuousTimerFactory &timers,
                                       const QString &text = {})
{
    return std::make_unique<WalletPromptJob>(
        [=] { return WalletOpen::first(makeJob(kind, service, key, text), service, wait); }, wait, timers);
}

// Starts a job and waits for its end, however long the keyring takes (a job
// calls back from the keyring's answer, never from inside start()).
class JobEnd {
public:
    explicit JobEnd(KeyringJob &job) : m_job(job) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        m_job.setFinished([waiting] { waiting.resume(); });
        m_job.start();
    }
    void await_resume() const noexcept {}

private:
    KeyringJob &m_job;
};

// Runs one job to its end (a wallet still asking is asked again while
// `wait` lasts).
QCoro::Task<JobOutcome> runToEnd(KeyringJob::Kind kind, QString service, QString key, KeyringWait wait,
                                 Platform::ContinuousTimerFactory timers, QString text = {})
{
    const std::unique_ptr<KeyringJob> job = waitingJob(kind, service, key, wait, timers, text);
    co_await JobEnd(*job);
    JobOutcome outcome{job->error(), job->errorString(), {}};
    if (kind == KeyringJob::Kind::read && outcome.error == int(KeyringError::none))
        outcome.text = job->text();
    if (isAnswer(outcome))
        KeyringNotice::answered();
    co_return outcome;
}

// One operation on an item (a read, a write, a removal), run to its end
// whether or not its caller still waits: a job given up on goes on in the
// keyring and may still land.
class Operation : public QObject {
    Q_OBJECT
public:
    Operation(KeyringWait wait, Platform::ContinuousTimerFactory timers)
        : late(wait.late), wait(std::move(wait)), timers(std::move(timers))
    {
    }

    bool isDone() const { return m_done; }
    const JobOutcome &outcome() const { return m_outcome; }
    void finish(JobOutcome outcome)
    {
        m_outcome = std::move(outcome);
        m_done = true;
        Q_EMIT done();
    }

    // What becomes of a write whose caller stopped waiting for it.
    const LateWrite late;
    // How its jobs ask a wallet that is still asking the user again.
    const KeyringWait wait;
    const Platform::ContinuousTimerFactory timers;
    bool givenUp = false;
    bool isTakenBack() const { return givenUp && late == LateWrite::undo; }

Q_SIGNALS:
    void done();

private:
    bool m_done = false;
    JobOutcome m_outcome;
};

// Per service and key, the last change (a write or a removal) begun on the
// item. Each change starts only when the one before it has ended, also when
// its caller gave up on it, so that changes land in the order they were
// made: a late write never lands over a newer one.
QHash<QString, std::shared_ptr<Operation>> &lastChanges()
{
    static QHash<QString, std::shared_ptr<Operation>> changes;
    return changes;
}

// The jobs of an operation. A write that may be taken back first reads what
// the item holds (a keyring that cannot say fails it before anything is
// written); taken back, the item gets that again, in the write's own turn.
QCoro::Task<JobOutcome> perform(std::shared_ptr<Operation> op, KeyringJob::Kind kind, QString service, QString key,
                                QString secret)
{
    if (kind != KeyringJob::Kind::write)
        co_return co_await runToEnd(kind, service, key, op->wait, op->timers);
    std::optional<QString> former;
    if (op->late == LateWrite::undo) {
        if (op->givenUp)
            co_return JobOutcome{}; // never written
        const JobOutcome before = co_await runToEnd(KeyringJob::Kind::read, service, key, op->wait, op->timers);
        if (!isAnswer(before))
            co_return before;
        if (before.error == int(KeyringError::none))
            former = before.text;
        if (op->givenUp)
            co_return JobOutcome{};
    }
    const JobOutcome written = co_await runToEnd(KeyringJob::Kind::write, service, key, op->wait, op->timers, secret);
    if (written.error == int(KeyringError::none) && op->isTakenBack()) {
        if (former)
            co_await runToEnd(KeyringJob::Kind::write, service, key, op->wait, op->timers, *former);
        else
            co_await runToEnd(KeyringJob::Kind::remove, service, key, op->wait, op->timers);
    }
    co_return written;
}

// Runs an operation when `previous` (if any) has ended. Nobody awaits it.
QCoro::Task<void> runInTurn(std::shared_ptr<Operation> op, std::shared_ptr<Operation> previous, KeyringJob::Kind kind,
                            QString service, QString key, QString secret)
{
    JobOutcome outcome;
    try {
        if (previous && !previous->isDone())
            co_await qCoro(previous.get(), &Operation::done);
        previous.reset();
        outcome = co_await perform(op, kind, service, key, secret);
    } catch (const TokenStoreError &e) {
        outcome = JobOutcome{e.status(), e.message(), {}};
    } catch (...) {
        outcome = JobOutcome{int(KeyringError::otherError), UsageCore::errorText(std::current_exception()), {}};
    }
    const QString item = itemId(service, key);
    if (lastChanges().value(item) == op)
        lastChanges().remove(item);
    op->finish(std::move(outcome));
}

// Ends the wait for an operation: it ended, its time ran out, or the waiter
// gave up.
class JobWait : public QObject {
    Q_OBJECT
public:
    enum class End { finished, timedOut, cancelled };

    JobWait(Operation &op, std::chrono::milliseconds limit, const Platform::ContinuousTimerFactory &timers,
            const QPointer<HTTP::CancelToken> &cancel)
        : m_timer(timers ? timers() : Platform::ContinuousTimer::create())
    {
        connect(&op, &Operation::done, this, [this] { end(End::finished); });
        connect(m_timer.get(), &Platform::ContinuousTimer::timeout, this, [this] { end(End::timedOut); });
        if (cancel)
            connect(cancel.data(), &HTTP::CancelToken::cancelled, this, [this] { end(End::cancelled); });
        m_timer->start(std::chrono::duration<double>(limit).count());
    }

    std::optional<End> outcome() const { return m_end; }

Q_SIGNALS:
    void ended();

private:
    void end(End why)
    {
        if (m_end)
            return;
        m_end = why;
        m_timer->stop();
        Q_EMIT ended();
    }

    std::unique_ptr<Platform::ContinuousTimer> m_timer;
    std::optional<End> m_end;
};

// Runs an operation on `service`/`key` (`secret`: what a write stores) and
// waits for it, at most `wait.limit`. Changes take their turn on the item.
// An operation not answered in time (or whose waiter gave up) goes on to its
// end; a write among them is then kept or taken back as `wait.late` says.
QCoro::Task<JobOutcome> runJob(KeyringJob::Kind kind, QString service, QString key, KeyringWait wait,
                               Platform::ContinuousTimerFactory timers, QString secret = {})
{
    if (wait.cancel && wait.cancel->isCancelled())
        throw OAuthError::cancelled();
    auto op = std::make_shared<Operation>(wait, timers);
    std::shared_ptr<Operation> previous;
    if (kind != KeyringJob::Kind::read)
        previous = std::exchange(lastChanges()[itemId(service, key)], op);
    runInTurn(op, std::move(previous), kind, service, key, secret);
    if (!op->isDone()) {
        auto *waiter = new JobWait(*op, wait.limit, timers, wait.cancel);
        co_await qCoro(waiter, &JobWait::ended);
        const JobWait::End end = *waiter->outcome();
        // This resumes inside the signal that ended the wait (the
        // operation's, the timer's or the cancel token's): its sender must
        // outlive the emission.
        waiter->deleteLater();
        if (end != JobWait::End::finished) {
            op->givenUp = true;
            if (end == JobWait::End::cancelled)
                throw OAuthError::cancelled();
            KeyringNotice::gaveUp();
            throw TokenStoreError::timedOut();
        }
    }
    co_return op->outcome();
}

TokenStoreError keyringError(const JobOutcome &outcome)
{
    return TokenStoreError::keychain(outcome.error, outcome.errorText);
}

} // namespace

KeychainTokenStore::KeychainTokenStore(QString service, std::chrono::milliseconds timeout,
                                       Platform::ContinuousTimerFactory timers)
    : m_service(std::move(service)), m_timeout(timeout), m_timers(std::move(timers))
{
}

QString KeychainTokenStore::encode(const TokenSet &tokens)
{
    return QString::fromUtf8(UsageCore::Json::compact(tokens.toJson()));
}

TokenSet KeychainTokenStore::decode(const QString &text)
{
    try {
        return TokenSet::fromJson(UsageCore::JsonRead::parseObject(text.toUtf8()));
    } catch (const UsageCore::DecodingError &) {
        throw TokenStoreError::corrupt();
    }
}

QCoro::Task<std::optional<TokenSet>> KeychainTokenStore::load(CredentialKey key)
{
    const QString item = key.description();
    const JobOutcome outcome =
        co_await runJob(KeyringJob::Kind::read, m_service, item, KeyringWait{m_timeout, {}, LateWrite::keep}, m_timers);
    if (outcome.error == int(KeyringError::entryNotFound))
        co_return std::nullopt;
    if (outcome.error != int(KeyringError::none))
        throw keyringError(outcome);
    if (outcome.text.isEmpty())
        throw TokenStoreError::corrupt();
    co_return decode(outcome.text);
}

QCoro::Task<void> KeychainTokenStore::save(TokenSet tokens, CredentialKey key)
{
    co_await write(std::move(tokens), std::move(key), KeyringWait{m_timeout, {}, LateWrite::keep});
}

QCoro::Task<void> KeychainTokenStore::saveWaiting(TokenSet tokens, CredentialKey key, KeyringWait wait)
{
    co_await write(std::move(tokens), std::move(key), std::move(wait));
}

QCoro::Task<void> KeychainTokenStore::write(TokenSet tokens, CredentialKey key, KeyringWait wait)
{
    // Encoding failures (a non-finite date) are thrown as they are.
    const QString secret = encode(tokens);
    const JobOutcome outcome =
        co_await runJob(KeyringJob::Kind::write, m_service, key.description(), std::move(wait), m_timers, secret);
    if (outcome.error != int(KeyringError::none))
        throw keyringError(outcome);
}

QCoro::Task<void> KeychainTokenStore::remove(CredentialKey key)
{
    const QString item = key.description();
    const JobOutcome outcome =
        co_await runJob(KeyringJob::Kind::remove, m_service, item, KeyringWait{m_timeout, {}, LateWrite::keep}, m_timers);
    if (outcome.error != int(KeyringError::none) && outcome.error != int(KeyringError::entryNotFound))
        throw keyringError(outcome);
}

} // namespace Auth

#include "KeychainTokenStore.moc"
