#include "Persistence/AtomicWrite.h"

#include "Persistence/FileError.h"
#include "Persistence/RegularFile.h"

#include <QFileInfo>

namespace Persistence {

namespace {

QFileDevice::Permissions ownerOnlyPermissions(QFileDevice::Permissions existing)
{
    // The owner's read and write as they were (never more; a file we can
    // save has both), and nothing for the group, others or execution.
    return existing & (QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace

AtomicFile::AtomicFile(const QString &path, NewFileMode newFileMode) : m_path(path), m_file(path)
{
    // QSaveFile would put its temporary beside a symlink's target and rename
    // it over whatever is there, a device or a FIFO included, or make the
    // target of a symlink that leads nowhere.
    if (const auto refusal = RegularFile::writeRefusalAt(path))
        throw FileError(FileError::Kind::write, m_path, *refusal);
    const bool isNew = !QFileInfo::exists(path);
    m_file.setDirectWriteFallback(false);
    // Unbuffered, so that every short write is seen here: through the buffer
    // a partial write would only shorten the file and commit() still succeed.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw FileError(FileError::Kind::write, m_path, m_file.errorString());
    // The temporary, so the file is never readable by others, not even for
    // a moment. QSaveFile gave it the mode of the file it replaces, which
    // an earlier build or another tool may have left readable by others.
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (newFileMode == NewFileMode::ownerOnly
        && !m_file.setPermissions(isNew ? ownerOnly : ownerOnlyPermissions(m_file.permissions())))
        fail(m_file.errorString());
}

// QSaveFile discards an uncommitted temporary when it is destroyed.
AtomicFile::~AtomicFile() = default;

void AtomicFile::fail(const QString &reason)
{
    m_file.cancelWriting();
    m_failed = true;
    throw FileError(FileError::Kind::write, m_path, reason);
}

void AtomicFile::write(const char *data, qsizetype size)
{
    if (m_failed || !m_file.isOpen())
        throw FileError(FileError::Kind::write, m_path, QString());
    qsizetype written = 0;
    while (written < size) {
        // A short write reports no error by itself; the next one tells why.
        const qint64 n = m_file.write(data + written, size - written);
        if (n <= 0)
            fail(m_file.errorString());
        written += n;
    }
}

void AtomicFile::commit()
{
    if (m_failed || !m_file.isOpen())
        throw FileError(FileError::Kind::write, m_path, QString());
    if (!m_file.commit())
        throw FileError(FileError::Kind::write, m_path, m_file.errorString());
}

void writeFileAtomically(const QString &path, const QByteArray &bytes, NewFileMode newFileMode)
{
    AtomicFile file(path, newFileMode);
    file.write(bytes);
    file.commit();
}

} // namespace Persistence
