#include "Auth/KeychainTokenStore.h"

#include "Auth/OAuthError.h"
#include "Auth/TokenStoreError.h"
#include "Auth/Tr.h"
#include "UsageCore/DecodingError.h"
#include "UsageCore/Json.h"
#include "UsageCore/JsonRead.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QHash>
#include <QJsonObject>

#include <qt6keychain/keychain.h>

#include <optional>

namespace Auth {

namespace {

struct JobOutcome {
    QKeychain::Error error = QKeychain::NoError;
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

// A write we gave up on (and reported failed) that stored its secret after
// all: the item gets back what it held before (`former`; nothing: it goes),
// unless it was written or removed since, which then decides what it holds.
void undoLateWrite(QKeychain::Job *job, quint64 operation, const std::optional<QString> &former)
{
    const QString service = job->service();
    const QString key = job->key();
    if (job->error() != QKeychain::NoError || operationCounts().value(itemId(service, key)) != operation)
        return;
    startOperation(service, key);
    QKeychain::Job *undo = nullptr;
    if (former) {
        auto *restore = new QKeychain::WritePasswordJob(service);
        restore->setTextData(*former);
        undo = restore;
    } else {
        undo = new QKeychain::DeletePasswordJob(service);
    }
    undo->setInsecureFallback(false);
    undo->setKey(key);
    undo->setAutoDelete(true);
    undo->start();
}

// Ends a job's wait: the job finished, its time ran out, or the waiter
// gave up.
class JobWait : public QObject {
    Q_OBJECT
public:
    enum class End { finished, timedOut, cancelled };

    JobWait(QKeychain::Job *job, std::chrono::milliseconds limit, const Platform::ContinuousTimerFactory &timers,
            const QPointer<HTTP::CancelToken> &cancel)
        : m_timer(timers ? timers() : Platform::ContinuousTimer::create())
    {
        connect(job, &QKeychain::Job::finished, this, [this] { end(End::finished); });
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

// Runs a prepared job and waits for it, at most `wait.limit`. A job that
// does not answer in time (or whose waiter gave up) is left to finish on its
// own and then deleted; a write among them is undone when it finishes,
// putting back `former`.
QCoro::Task<JobOutcome> runJob(QKeychain::Job *job, KeyringWait wait, Platform::ContinuousTimerFactory timers,
                               std::optional<QString> former = std::nullopt)
{
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    Q_ASSERT(!job->insecureFallback());
    const bool write = qobject_cast<QKeychain::WritePasswordJob *>(job) != nullptr;
    const bool changes = write || qobject_cast<QKeychain::DeletePasswordJob *>(job) != nullptr;
    const quint64 operation = changes ? startOperation(job->service(), job->key()) : 0;
    if (wait.cancel && wait.cancel->isCancelled()) {
        job->deleteLater();
        throw OAuthError::cancelled();
    }
    auto *waiter = new JobWait(job, wait.limit, timers, wait.cancel);
    job->start();
    co_await qCoro(waiter, &JobWait::ended);
    const JobWait::End end = *waiter->outcome();
    // This resumes inside the signal that ended the wait (the job's, the
    // timer's or the cancel token's): its sender must outlive the emission.
    waiter->deleteLater();
    if (end != JobWait::End::finished) {
        QObject::connect(job, &QKeychain::Job::finished, job, [job, write, operation, former] {
            if (write)
                undoLateWrite(job, operation, former);
            job->deleteLater();
        });
        if (end == JobWait::End::cancelled)
            throw OAuthError::cancelled();
        throw TokenStoreError::timedOut();
    }
    JobOutcome outcome{job->error(), job->errorString(), {}};
    if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(job); read && outcome.error == QKeychain::NoError)
        outcome.text = read->textData();
    job->deleteLater();
    co_return outcome;
}

TokenStoreError keyringError(const JobOutcome &outcome)
{
    return TokenStoreError::keychain(static_cast<int>(outcome.error), outcome.errorText);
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
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key.description());
    const JobOutcome outcome = co_await runJob(job, KeyringWait{m_timeout, {}}, m_timers);
    if (outcome.error == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (outcome.error != QKeychain::NoError)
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
    auto *probe = new QKeychain::ReadPasswordJob(m_service);
    probe->setKey(key.description());
    const JobOutcome before = co_await runJob(probe, wait, m_timers);
    std::optional<QString> former;
    if (before.error == QKeychain::NoError)
        former = before.text;
    else if (before.error != QKeychain::EntryNotFound)
        throw keyringError(before);
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key.description());
    job->setTextData(secret);
    const JobOutcome outcome = co_await runJob(job, wait, m_timers, std::move(former));
    if (outcome.error != QKeychain::NoError)
        throw keyringError(outcome);
}

QCoro::Task<void> KeychainTokenStore::remove(CredentialKey key)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key.description());
    const JobOutcome outcome = co_await runJob(job, KeyringWait{m_timeout, {}}, m_timers);
    if (outcome.error != QKeychain::NoError && outcome.error != QKeychain::EntryNotFound)
        throw keyringError(outcome);
}

} // namespace Auth

#include "KeychainTokenStore.moc"
