/*
 * Stores one JSON document in an envelope with the keys “data” and “version”. loadJson() checks
 * and unwraps it, saveJson() makes the folder and replaces the file in one step, and keep() sets a
 * problem file aside, by renaming for keepUnreadable() and by copying for keepCopy(). The object
 * holds just the path and the version, so each call looks at the disk anew.
 */
#include "Persistence/JSONFileStore.h"

#include "Persistence/AppPaths.h"
#include "Persistence/AtomicWrite.h"
#include "Persistence/FileError.h"
#include "Persistence/RegularFile.h"
#include "UsageCore/Iso8601.h"
#include "UsageCore/Json.h"
#include "UsageCore/JsonRead.h"
#include "UsageCore/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace Persistence {

using UsageCore::DecodingError;

JSONFileStore::JSONFileStore(QString path, int version) : m_path(std::move(path)), m_version(version) {}

JSONFileStore JSONFileStore::named(const QString &fileName, int version)
{
    return JSONFileStore(QDir(directory()).filePath(fileName), version);
}

QString JSONFileStore::directory()
{
    return AppPaths::supportDirectory();
}

// None means that nothing was found at the path, which includes a symlink that leads nowhere, as
// exists() follows links. An envelope without “data” throws instead, and that difference lets the
// callers keep a bad file aside but treat a missing one as normal.
std::optional<QJsonValue> JSONFileStore::loadJson() const
{
    if (!QFileInfo::exists(m_path))
        return std::nullopt;
    const QByteArray bytes = RegularFile::readAll(m_path, maxDocumentBytes);
    const QJsonObject envelope = UsageCore::JsonRead::parseObject(bytes);
    // The version must be an integer but any number of it loads.
    UsageCore::JsonRead::integer(envelope, u"version");
    const auto data = envelope.constFind(u"data");
    if (data == envelope.constEnd())
        throw DecodingError(QStringLiteral("The key “data” is missing."));
    // A “data” key that holds null is returned as a null value; it is not the same as a missing
    // key.
    return data.value();
}

void JSONFileStore::saveJson(const QJsonValue &data) const
{
    // Loading never creates the folder, and the atomic write needs it to exist, so each save makes
    // sure of it first.
    AppPaths::ensureDirectory(QFileInfo(m_path).path());
    QJsonObject envelope;
    envelope.insert(QStringLiteral("data"), data);
    envelope.insert(QStringLiteral("version"), m_version);
    const QByteArray bytes = UsageCore::Json::pretty(envelope);

    writeFileAtomically(m_path, bytes, NewFileMode::ownerOnly);
}

void JSONFileStore::remove() const
{
    QFileInfo info(m_path);
    // exists() is false for a symlink that leads nowhere, so the link is asked about separately;
    // remove() then deletes the link itself.
    if (!info.exists() && !info.isSymLink())
        return;
    QFile file(m_path);
    if (!file.remove())
        throw FileError(FileError::Kind::remove, m_path, file.errorString());
}

std::optional<QString> JSONFileStore::keepUnreadable(UsageCore::Timestamp now, const QString &reason) const
{
    return keep(now, reason, false);
}

std::optional<QString> JSONFileStore::keepCopy(UsageCore::Timestamp now, const QString &reason) const
{
    return keep(now, reason, true);
}

// Returns the new name, or none when there is nothing to keep or the item is refused. Failing to
// set the file aside throws, which stops DocumentFile::write() before it replaces the only copy.
std::optional<QString> JSONFileStore::keep(UsageCore::Timestamp now, const QString &reason, bool copy) const
{
    QFileInfo info(m_path);
    if (!info.exists() && !info.isSymLink())
        return std::nullopt;
    // A FIFO or a device is not ours to move; saving never replaces it either.
    if (const auto refusal = RegularFile::refusalAt(m_path)) {
        qCWarning(UsageCore::lcApp()).noquote()
            << QStringLiteral("Left %1 where it is: %2").arg(info.fileName(), *refusal);
        return std::nullopt;
    }
    // A time that can't be formatted gets a fixed stamp, so the file is still kept; the numbering
    // below handles repeated names.
    const QString stamp = UsageCore::Iso8601::compactStamp(now).value_or(QStringLiteral("00000000T000000Z"));
    const QString base = QStringLiteral("%1.corrupt-%2").arg(m_path, stamp);
    const QByteArray source = QFile::encodeName(m_path);
    // The first try uses the plain name, the next ones add “-2”, “-3” and so on. Only EEXIST leads
    // to another try; other errors throw at once, and so does a name still taken at n = 1000.
    for (int n = 1;; ++n) {
        const QString target = n == 1 ? base : QStringLiteral("%1-%2").arg(base, QString::number(n));
        const QByteArray targetName = QFile::encodeName(target);
        int result = -1;
        if (copy) {
            // Never over an existing file; the mode goes with the copy.
            struct stat st {};
            // lstat() also sees a symlink that leads nowhere, so its name counts as taken. Setting
            // errno by hand sends this case through the same test at the end of the loop as a
            // refused rename.
            if (::lstat(targetName.constData(), &st) == 0) {
                errno = EEXIST;
            } else {
                QFile file(m_path);
                if (file.copy(target))
                    result = 0;
                else
                    throw FileError(FileError::Kind::write, target, file.errorString());
            }
        } else {
            result = ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, targetName.constData(), RENAME_NOREPLACE);
            // EINVAL is what a file system without RENAME_NOREPLACE answers. Plain rename() would
            // replace an existing target, so the name is looked up first.
            if (result != 0 && errno == EINVAL) {
                struct stat st {};
                if (::lstat(targetName.constData(), &st) == 0) {
                    errno = EEXIST;
                } else {
                    result = ::rename(source.constData(), targetName.constData());
                }
            }
        }
        if (result == 0) {
            QString line = QStringLiteral("Kept the unreadable %1 as %2").arg(info.fileName(), QFileInfo(target).fileName());
            if (!reason.isEmpty())
                line += QStringLiteral(": ") + reason;
            qCInfo(UsageCore::lcApp()).noquote() << line;
            return target;
        }
        if (errno != EEXIST || n >= 1000)
            throw FileError(FileError::Kind::move, m_path, QString::fromLocal8Bit(std::strerror(errno)));
    }
}

} // namespace Persistence
