/*
 * Saves one JSON document so that neither a failed write nor a bad read loses data. save() parks
 * the document in m_waiting and lets retry() write it; retry() and saveOrThrow() both go through
 * write(), which first copies aside a file that was read leniently. The header's load() sets that
 * mark through readLeniently(), or has a bad file moved away by keepUnreadable().
 */
#include "Persistence/DocumentFile.h"

#include "Persistence/FileError.h"
#include "UsageCore/Log.h"

#include <QFileInfo>

namespace Persistence {

namespace {

// What the user reads after "Couldn't save …: ".
QString reasonOf(const UsageCore::Error &error)
{
    if (const auto *file = dynamic_cast<const FileError *>(&error); file && !file->reason().isEmpty())
        return file->reason();
    return error.description();
}

} // namespace

DocumentFile::DocumentFile(JSONFileStore store) : m_store(std::move(store)) {}

void DocumentFile::readLeniently(const QString &loss)
{
    m_keepBeforeSaving = loss;
    qCInfo(UsageCore::lcApp()).noquote()
        << QStringLiteral("Some of %1 could not be read (%2); it is kept before it is saved again.")
               .arg(QFileInfo(m_store.path()).fileName(), loss);
}

void DocumentFile::keepUnreadable(UsageCore::Timestamp now, const QString &reason)
{
    qCWarning(UsageCore::lcApp()).noquote() << QStringLiteral("Loading %1 failed: %2").arg(m_store.path(), reason);
    try {
        m_store.keepUnreadable(now, reason);
    } catch (const UsageCore::Error &error) {
        qCWarning(UsageCore::lcApp()).noquote() << error.description();
    }
}

void DocumentFile::write(const QJsonValue &data, UsageCore::Timestamp now)
{
    // The copy must come first, since the save replaces the file. If keepCopy() throws, the mark
    // stays and nothing is written, so the next attempt copies again; once it succeeds, a failing
    // save does not lead to a second copy.
    if (m_keepBeforeSaving) {
        m_store.keepCopy(now, *m_keepBeforeSaving);
        m_keepBeforeSaving.reset();
    }
    m_store.saveJson(data);
}

void DocumentFile::saveOrThrow(const QJsonValue &data, UsageCore::Timestamp now)
{
    write(data, now);
    // Success also drops an older waiting document, so a later retry() can't write it over this
    // newer one.
    m_waiting.reset();
    m_failure.reset();
}

bool DocumentFile::save(const QJsonValue &data, UsageCore::Timestamp now)
{
    m_waiting = data;
    return retry(now);
}

bool DocumentFile::retry(UsageCore::Timestamp now)
{
    if (!m_waiting)
        return true;
    try {
        write(*m_waiting, now);
    } catch (const UsageCore::Error &error) {
        m_failure = reasonOf(error);
        m_lastError = error.description();
        return false;
    }
    // A reason still set here means that an earlier attempt failed; ordinary saves log nothing.
    if (m_failure)
        qCInfo(UsageCore::lcApp()).noquote() << QStringLiteral("Saved %1 at last").arg(m_store.path());
    m_waiting.reset();
    m_failure.reset();
    m_lastError.clear();
    return true;
}

} // namespace Persistence
