/*
 * Reads and edits a settings.json that other programs and the user also write. update() reads the
 * file, lets the caller edit a copy, and stops if nothing changed; otherwise it encodes, backs up
 * and replaces, in that order, so a failure at one step leaves the settings as they were. The file
 * isn't locked between the read and the write.
 */
#include "ClaudeCodeIntegration/ClaudeSettingsFile.h"

#include "ClaudeCodeIntegration/FolderPath.h"
#include "ClaudeCodeIntegration/Tr.h"
#include "Persistence/AtomicWrite.h"
#include "Persistence/FileError.h"
#include "Persistence/JSONFileStore.h"
#include "Persistence/RegularFile.h"
#include "Platform/HomeDir.h"
#include "UsageCore/Json.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <cmath>

namespace ClaudeCodeIntegration {

using Persistence::FileError;

QString ClaudeSettingsFile::Failure::description() const
{
    return Tr::tr("%1 isn't a JSON object, so it was left unchanged. Fix or remove it, then try again.").arg(m_path);
}

ClaudeSettingsFile ClaudeSettingsFile::forConfigDirectory(const QString &configDirectory)
{
    return ClaudeSettingsFile(configDirectory + QStringLiteral("/settings.json"));
}

QString ClaudeSettingsFile::defaultConfigDirectory()
{
    return Platform::homeDir() + QStringLiteral("/.claude");
}

namespace {

bool isBlank(const QByteArray &bytes)
{
    for (const char c : bytes) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return false;
    }
    return true;
}

} // namespace

QJsonObject ClaudeSettingsFile::read() const
{
    if (!FolderPath::itemExists(m_path))
        return {};
    // Never blocks on a FIFO nor reads a device without end.
    const QByteArray bytes = Persistence::RegularFile::readAll(m_path, Persistence::JSONFileStore::maxDocumentBytes);
    if (isBlank(bytes))
        return {};
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Valid JSON with another top level, such as [], is refused too, since an edit would have to
    // discard it.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw Failure::notAnObject(m_path);
    return document.object();
}

QString ClaudeSettingsFile::stamp(UsageCore::Timestamp now, const QTimeZone &zone)
{
    // Rounds down to the whole second, before 1970 as well; a time that isn't finite becomes the
    // epoch, as casting it to an integer would be undefined.
    const double ms = std::isfinite(now) ? std::floor(now) * 1000.0 : 0.0;
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(qint64(ms), zone);
    const QDate date = local.date();
    const QTime time = local.time();
    // Fixed widths make the names sort by time: 5 March 2024, 07:08:09 gives 20240305-070809.
    return QStringLiteral("%1%2%3-%4%5%6")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.second(), 2, 10, QLatin1Char('0'));
}

std::optional<QString> ClaudeSettingsFile::update(UsageCore::Timestamp now, const Edit &edit, const QTimeZone &zone) const
{
    const QJsonObject current = read();
    QJsonObject edited = current;
    edit(edited);
    // Compares parsed content, so setting a key to the value it already has neither makes a backup
    // nor reformats the file.
    if (edited == current)
        return std::nullopt;

    // Encode before touching anything, so a value that can't be written
    // leaves neither a backup nor a changed file.
    const QByteArray bytes = UsageCore::Json::prettyUnescapedSlashes(QJsonValue(edited));

    std::optional<QString> backup;
    if (FolderPath::itemExists(m_path)) {
        // An older backup is never replaced: a taken name gets "-2", "-3"…
        const QString base = m_path + QStringLiteral(".tallybird-backup-") + stamp(now, zone);
        QString target = base;
        // With the base name and "-2" taken, a third backup within the same second gets "-3".
        // Dangling symlinks count as taken too.
        for (int n = 2; FolderPath::itemExists(target); ++n)
            target = QStringLiteral("%1-%2").arg(base, QString::number(n));
        QFile source(m_path);
        // A copy, not a rename, so the settings stay in place until the new content replaces them.
        if (!source.copy(target))
            throw FileError(FileError::Kind::write, target, source.errorString());
        backup = target;
    } else {
        // With no file there is nothing to back up, but its folder may be missing as well.
        FolderPath::create(QFileInfo(m_path).path());
    }
    // If this throws, the backup made above stays behind.
    Persistence::writeFileAtomically(m_path, bytes);
    return backup;
}

} // namespace ClaudeCodeIntegration
