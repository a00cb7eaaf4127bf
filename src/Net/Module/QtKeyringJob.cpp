/*
 * Builds the QtKeychain job for the given kind and passes its error and text on once it is done.
 * start() goes through KWalletStart, so the real job may begin later, when this object is already
 * gone; the waiting callback therefore holds a QPointer to the job and not this object. The
 * finished signal does reach back into this object, which is why the destructor cuts that
 * connection before it lets the job go.
 */
#include "Net/Module/QtKeyringJob.h"

#include "Net/Module/KWalletStart.h"

#include <qt6keychain/keychain.h>

namespace Net {

// error() hands out QtKeychain's number by a cast, so the two enums must agree.
static_assert(int(KeyringError::entryNotFound) == QKeychain::EntryNotFound);
static_assert(int(KeyringError::couldNotDeleteEntry) == QKeychain::CouldNotDeleteEntry);
static_assert(int(KeyringError::accessDeniedByUser) == QKeychain::AccessDeniedByUser);
static_assert(int(KeyringError::accessDenied) == QKeychain::AccessDenied);
static_assert(int(KeyringError::noBackendAvailable) == QKeychain::NoBackendAvailable);
static_assert(int(KeyringError::notImplemented) == QKeychain::NotImplemented);
static_assert(int(KeyringError::otherError) == QKeychain::OtherError);

QtKeyringJob::QtKeyringJob(Kind kind, const QString &service, const QString &key, const QString &text) : m_kind(kind)
{
    QKeychain::Job *job = nullptr;
    switch (kind) {
    case Kind::read:
        job = new QKeychain::ReadPasswordJob(service);
        break;
    case Kind::write: {
        auto *write = new QKeychain::WritePasswordJob(service);
        write->setTextData(text);
        job = write;
        break;
    }
    case Kind::remove:
        job = new QKeychain::DeletePasswordJob(service);
        break;
    }
    job->setKey(key);
    // A QtKeychain job deletes itself after finishing unless told otherwise; error() and text()
    // still need it then.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    Q_ASSERT(!job->insecureFallback());
    m_job = job;
    // m_finished is looked up when the signal comes, not captured here, so setFinished() can
    // replace it while the job runs.
    m_connection = QObject::connect(job, &QKeychain::Job::finished, job, [this] {
        // A copy: the call may delete this.
        const std::function<void()> finished = m_finished;
        if (finished)
            finished();
    });
}

QtKeyringJob::~QtKeyringJob()
{
    QObject::disconnect(m_connection);
    // Deleted later: this may run inside the job's finished signal.
    if (m_job)
        m_job->deleteLater();
}

void QtKeyringJob::setFinished(std::function<void()> finished)
{
    m_finished = std::move(finished);
}

void QtKeyringJob::start()
{
    // Not before KDE's wallet daemon runs where QtKeychain looks for it.
    KWalletStart::whenSettled([job = m_job] {
        if (job)
            job->start();
    });
}

int QtKeyringJob::error() const
{
    return m_job ? int(m_job->error()) : int(KeyringError::otherError);
}

QString QtKeyringJob::errorString() const
{
    return m_job ? m_job->errorString() : QString();
}

QString QtKeyringJob::text() const
{
    if (m_kind != Kind::read || !m_job)
        return {};
    // The cast holds because the constructor makes a ReadPasswordJob for Kind::read, and m_kind
    // was checked above.
    return static_cast<QKeychain::ReadPasswordJob *>(m_job.data())->textData();
}

} // namespace Net
