/*
 * Declares the adapter that runs one QtKeychain job behind the KeyringJob interface; the callback
 * is set before or during the run, and the results are read after it.
 */
#pragma once

#include "Net/KeyringJob.h"

#include <QMetaObject>
#include <QPointer>

namespace QKeychain {
class Job;
}

namespace Net {

// A QtKeychain job on one item, never with QtKeychain's plain-text fallback.
class QtKeyringJob final : public KeyringJob {
public:
    QtKeyringJob(Kind kind, const QString &service, const QString &key, const QString &text);
    ~QtKeyringJob() override;

    void setFinished(std::function<void()> finished) override;
    void start() override;
    int error() const override;
    QString errorString() const override;
    QString text() const override;

private:
    Kind m_kind;
    // Becomes null if the job is deleted elsewhere; error() then reports otherError.
    QPointer<QKeychain::Job> m_job;
    QMetaObject::Connection m_connection;
    std::function<void()> m_finished;
};

} // namespace Net
