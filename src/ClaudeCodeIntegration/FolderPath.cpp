/*
 * Path and small-file helpers for folders and shell scripts. Functions that must succeed, such as
 * create() and makeExecutable(), throw, while the ones that ask a question return false or none on
 * failure. itemExists() underlies reading and removal, so they agree on what is present, symlinks
 * included.
 */
#include "ClaudeCodeIntegration/FolderPath.h"

#include "ClaudeCodeIntegration/Tr.h"
#include "Persistence/FileError.h"
#include "Persistence/JSONFileStore.h"
#include "Persistence/RegularFile.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QStringDecoder>

#include <sys/stat.h>

namespace ClaudeCodeIntegration {

QString FolderPathError::description() const
{
    return Tr::tr("“%1” isn't a usable folder path.").arg(m_path);
}

QString ForeignFileError::description() const
{
    return Tr::tr("%1 already exists and wasn't made by Tallybird, so it was left alone.").arg(m_path);
}

namespace FolderPath {

bool isUsable(const QString &path)
{
    // Spaces, quotes and other shell characters pass, so a usable path still needs shellQuoted()
    // before it goes into a script. Tabs and line breaks don't pass.
    if (path.isEmpty() || !path.startsWith(u'/'))
        return false;
    for (const QChar c : path) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7f || (u >= 0x80 && u <= 0x9f))
            return false;
    }
    return true;
}

void require(const QString &path)
{
    if (!isUsable(path))
        throw FolderPathError(path);
}

QString shellQuoted(const QString &path)
{
    QString quoted = path;
    // Nothing can be escaped inside single quotes, so each one closes the string, adds an escaped
    // quote and opens it again: /a'b becomes '/a'\''b'.
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

void create(const QString &path)
{
    // This follows symlinks, so a link to a folder is accepted as the folder.
    if (QFileInfo(path).isDir())
        return;
    if (!QDir().mkpath(path))
        throw Persistence::FileError(Persistence::FileError::Kind::createFolder, path,
                                     QStringLiteral("the folder could not be created"));
}

void makeExecutable(const QString &filePath)
{
    QFile file(filePath);
    // The full set replaces the old permissions instead of adding to them.
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
        | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser | QFileDevice::ReadGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    if (!file.setPermissions(mode))
        throw Persistence::FileError(Persistence::FileError::Kind::write, filePath, file.errorString());
}

std::optional<QString> readText(const QString &filePath)
{
    // Most files asked about do not exist (a home without Claude Code, no
    // launcher written yet); an error thrown and caught for each costs far
    // more than a look first, and its unwinding reads a few hundred kB of
    // unwind tables into memory at every start.
    if (!itemExists(filePath))
        return std::nullopt;
    QByteArray bytes;
    try {
        // Small text files only; a FIFO or a device is never read.
        bytes = Persistence::RegularFile::readAll(filePath, Persistence::JSONFileStore::maxDocumentBytes);
    } catch (const Persistence::FileError &) {
        return std::nullopt;
    }
    // Stateless makes a character cut off at the end of the bytes an error; a stateful decoder
    // would wait for the rest.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool removeFile(const QString &filePath)
{
    if (!itemExists(filePath))
        return false;
    // A failed removal also gives false, so the caller can't tell it from a missing file.
    return QFile::remove(filePath);
}

bool hasMarker(const QString &filePath, const QStringList &markers)
{
    const auto text = readText(filePath);
    if (!text)
        return false;
    const QStringList lines = text->split(u'\n');
    // Splitting at line feeds leaves a carriage return on the line, so a script with CRLF line
    // ends doesn't match.
    if (lines.size() < 2 || lines.at(0) != QStringLiteral("#!/bin/sh"))
        return false;
    for (const QString &marker : markers) {
        // An empty marker would match whatever the second line holds.
        if (lines.at(1).startsWith(marker))
            return true;
    }
    return false;
}

bool itemExists(const QString &path)
{
    // lstat looks at the link itself, so a dangling symlink counts as present. Any failure reads
    // as absent, including a parent folder that can't be searched.
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

} // namespace FolderPath

} // namespace ClaudeCodeIntegration
