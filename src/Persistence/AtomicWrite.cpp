#include "Persistence/AtomicWrite.h"

#include "Persistence/FileError.h"

#include <QSaveFile>

namespace Persistence {

void writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    // Unbuffered, so that every short write is seen here: through the buffer
    // a partial write would only shorten the file and commit() still succeed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw FileError(FileError::Kind::write, path, file.errorString());
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            throw FileError(FileError::Kind::write, path, reason);
        }
        written += n;
    }
    if (!file.commit())
        throw FileError(FileError::Kind::write, path, file.errorString());
}

} // namespace Persistence
