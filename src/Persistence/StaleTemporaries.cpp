#include "Persistence/StaleTemporaries.h"

#include "UsageCore/Log.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace Persistence {

namespace {

const std::chrono::system_clock::time_point loadedAt = std::chrono::system_clock::now();

constexpr qsizetype suffixLength = 6;

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

// "<one of fileNames>.XXXXXX" exactly.
bool isTemporaryName(const QString &name, const QStringList &fileNames)
{
    const qsizetype baseLength = name.size() - suffixLength - 1;
    if (baseLength <= 0 || name.at(baseLength) != QLatin1Char('.'))
        return false;
    for (qsizetype i = baseLength + 1; i < name.size(); ++i) {
        if (!isAsciiLetter(name.at(i)))
            return false;
    }
    return fileNames.contains(name.left(baseLength));
}

std::chrono::system_clock::time_point modified(const struct stat &info)
{
    using namespace std::chrono;
    return system_clock::time_point(duration_cast<system_clock::duration>(seconds(info.st_mtim.tv_sec)
                                                                          + nanoseconds(info.st_mtim.tv_nsec)));
}

} // namespace

std::chrono::system_clock::time_point processStartTime()
{
    return loadedAt;
}

QStringList removeStaleTemporaries(const QString &folder, const QStringList &fileNames,
                                   std::chrono::system_clock::time_point startedAt)
{
    QStringList removed;
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &name : names) {
        if (!isTemporaryName(name, fileNames))
            continue;
        const QString path = dir.filePath(name);
        struct stat info {};
        // Not followed: only a real file of ours goes.
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        if (modified(info) >= startedAt)
            continue;
        if (!QFile::remove(path))
            continue;
        qCInfo(UsageCore::lcApp()).noquote() << QStringLiteral("Removed the leftover %1").arg(name);
        removed.append(name);
    }
    return removed;
}

} // namespace Persistence
