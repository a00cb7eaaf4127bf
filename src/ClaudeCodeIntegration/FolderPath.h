#pragma once

#include "UsageCore/Error.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace ClaudeCodeIntegration {

// A configuration or bin folder path that can't be used: empty, relative,
// or holding a control character.
class FolderPathError : public UsageCore::Error {
public:
    explicit FolderPathError(QString path) : m_path(std::move(path)) {}
    const QString &path() const { return m_path; }
    // "“%1” isn't a usable folder path."
    QString description() const override;

private:
    QString m_path;
};

// A file we would overwrite or delete was not written by us.
class ForeignFileError : public UsageCore::Error {
public:
    explicit ForeignFileError(QString path) : m_path(std::move(path)) {}
    const QString &path() const { return m_path; }
    // "%1 already exists and wasn't made by Tallybird, so it was left alone."
    QString description() const override;

private:
    QString m_path;
};

namespace FolderPath {

// Not empty, absolute, and free of control characters (C0, DEL, C1).
bool isUsable(const QString &path);
// Throws FolderPathError unless isUsable(path).
void require(const QString &path);

// The path in single quotes for /bin/sh, each ' written '\''.
QString shellQuoted(const QString &path);

// Creates the folder and its missing parents. Throws FileError.
void create(const QString &path);

// Sets rwxr-xr-x. Throws FileError.
void makeExecutable(const QString &filePath);

// Reads a whole file as UTF-8 text; none when it is missing, unreadable or
// not valid UTF-8.
std::optional<QString> readText(const QString &filePath);

// Removes a file (a symlink itself, never its target); false when nothing
// was removed.
bool removeFile(const QString &filePath);

// The file's first line is "#!/bin/sh" and its second line starts with one
// of the given markers. False when it is missing or unreadable.
bool hasMarker(const QString &filePath, const QStringList &markers);

// An item (file, folder or symlink, dangling included) is at the path.
bool itemExists(const QString &path);

} // namespace FolderPath

} // namespace ClaudeCodeIntegration
