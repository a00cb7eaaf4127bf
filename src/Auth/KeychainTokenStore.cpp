#include "Auth/KeychainTokenStore.h"

#include "Auth/OAuthError.h"
#include "Auth/TokenStoreError.h"
#include "Auth/Tr.h"
#include "Auth/WalletPromptJob.h"
#include "UsageCore/DecodingError.h"
#include "UsageCore/Json.h"
#include "UsageCore/JsonRead.h"

#include "Net/NetworkBackendLoader.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QHash>
#include <QJsonObject>

#include <optional>

namespace Auth {

namespace {

using Net::KeyringError;
using Net::KeyringJob;

struct JobOutcome {
    int error = int(KeyringError::none);
    QString errorText;
    QString text;
};

// Every write and removal started on an item, counted per service and key,
// so a late write can tell whether its item was changed after it.
QHash<QString, quint64> &operationCounts()
{
    static QHash<QString, quint64> counts;
    return counts;
}

QString itemId(const QString &service, const QString &key)
{
    return service + QLatin1Char('\n') + key;
}

quint64 startOperation(const QString &service, const QString &key)
{
    return ++operationCounts()[itemId(service, key)];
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
// wallet that is still asking the user is asked again.
std::unique_ptr<KeyringJob> waitingJob(KeyringJob::Kind kind, const QString &service, const QString &key,
                                       const KeyringWait &wait, const Platform::ContinuousTimerFactory &timers,
                                       const QString &text = {})
{
    return std::make_unique<WalletPromptJob>([=] { return makeJob(kind, service, key, text); }, wait, timers);
}

// Starts a job nobody waits for; it goes when it finished.
void startUnattended(std::unique_ptr<KeyringJob> job)
{
    KeyringJob *raw = job.release();
    raw->setFinished([raw] { delete raw; });
    raw->start();
}

// A write we gave up on (and reported failed) that stored its secret after
// all (`error`: how it ended): the item gets back what it held before
// (`former`; nothing: it goes), unless it was written or removed since,
// which then decides what it holds.
void undoLateWrite(const QString &service, const QString &key, int error, quint64 operation,
                   const std::optional<QString> &former)
{
    if (error != int(KeyringError::none) || operationCounts().value(itemId(service, key)) != operation)
        return;
    startOperation(service, key);
    startUnattended(former ? makeJob(KeyringJob::Kind::write, service, key, *former)
                           : makeJob(KeyringJob::Kind::remove, service, key));
}

// Ends a job's wait: the job finished, its time ran out, or the waiter
// gave up.
class JobWait : public QObject {
    Q_OBJECT
public:
    enum class End { finished, timedOut, cancelled };

    JobWait(KeyringJob &job, std::chrono::milliseconds limit, const Platform::ContinuousTimerFactory &timers,
            const QPointer<HTTP::CancelToken> &cancel)
        : m_timer(timers ? timers() : Platform::ContinuousTimer::create())
    {
        job.setFinished([self = QPointer<JobWait>(this)] {
            if (self)
                self->end(End::finished);
        });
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

// Runs a prepared job on `service`/`key` and waits for it, at most
// `wait.limit`. A job that does not answer in time (or whose waiter gave up)
// is left to finish on its own and then deleted; a write among them is
// undone when it finishes, putting back `former`.
QCoro::Task<JobOutcome> runJob(std::unique_ptr<KeyringJob> job, KeyringJob::Kind kind, QString service, QString key,
                               KeyringWait wait, Platform::ContinuousTimerFactory timers,
                               std::optional<QString> former = std::nullopt)
{
    const bool write = kind == KeyringJob::Kind::write;
    const bool changes = write || kind == KeyringJob::Kind::remove;
    const quint64 operation = changes ? startOperation(service, key) : 0;
    if (wait.cancel && wait.cancel->isCancelled())
        throw OAuthError::cancelled();
    auto *waiter = new JobWait(*job, wait.limit, timers, wait.cancel);
    job->start();
    co_await qCoro(waiter, &JobWait::ended);
    const JobWait::End end = *waiter->outcome();
    // This resumes inside the signal that ended the wait (the job's, the
    // timer's or the cancel token's): its sender must outlive the emission.
    waiter->deleteLater();
    if (end != JobWait::End::finished) {
        KeyringJob *late = job.release();
        late->setFinished([late, write, operation, former, service, key] {
            if (write)
                undoLateWrite(service, key, late->error(), operation, former);
            delete late;
        });
        if (end == JobWait::End::cancelled)
            throw OAuthError::cancelled();
        throw TokenStoreError::timedOut();
    }
    JobOutcome outcome{job->error(), job->errorString(), {}};
    if (kind == KeyringJob::Kind::read && outcome.error == int(KeyringError::none))
        outcome.text = job->text();
    co_return outcome;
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
    const KeyringWait wait{m_timeout, {}};
    const JobOutcome outcome = co_await runJob(waitingJob(KeyringJob::Kind::read, m_service, item, wait, m_timers),
                                               KeyringJob::Kind::read, m_service, item, wait, m_timers);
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
    co_await write(std::move(tokens), std::move(key), KeyringWait{m_timeout, {}});
}

QCoro::Task<void> KeychainTokenStore::saveWaiting(TokenSet tokens, CredentialKey key, KeyringWait wait)
{
    co_await write(std::move(tokens), std::move(key), std::move(wait));
}

QCoro::Task<void> KeychainTokenStore::write(TokenSet tokens, CredentialKey key, KeyringWait wait)
{
    // Encoding failures (a non-finite date) are thrown as they are.
    const QString secret = encode(tokens);
    // What the item holds now, so that a write we give up on leaves the item
    // as it was rather than empty. A keyring that cannot say fails the save
    // before anything is written.
    const QString item = key.description();
    const JobOutcome before = co_await runJob(waitingJob(KeyringJob::Kind::read, m_service, item, wait, m_timers),
                                              KeyringJob::Kind::read, m_service, item, wait, m_timers);
    std::optional<QString> former;
    if (before.error == int(KeyringError::none))
        former = before.text;
    else if (before.error != int(KeyringError::entryNotFound))
        throw keyringError(before);
    const JobOutcome outcome =
        co_await runJob(waitingJob(KeyringJob::Kind::write, m_service, item, wait, m_timers, secret),
                        KeyringJob::Kind::write, m_service, item, wait, m_timers, std::move(former));
    if (outcome.error != int(KeyringError::none))
        throw keyringError(outcome);
}

QCoro::Task<void> KeychainTokenStore::remove(CredentialKey key)
{
    const QString item = key.description();
    const KeyringWait wait{m_timeout, {}};
    const JobOutcome outcome = co_await runJob(waitingJob(KeyringJob::Kind::remove, m_service, item, wait, m_timers),
                                               KeyringJob::Kind::remove, m_service, item, wait, m_timers);
    if (outcome.error != int(KeyringError::none) && outcome.error != int(KeyringError::entryNotFound))
        throw keyringError(outcome);
}

} // namespace Auth

#include "KeychainTokenStore.moc"
