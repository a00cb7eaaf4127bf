#pragma once

#include "UsageCore/Timestamp.h"

#include <QJsonValue>
#include <QString>
#include <optional>

namespace Persistence {

// One document in one JSON file, inside the envelope
//   { "data" : <document>, "version" : <integer> }
// written pretty with sorted keys through an atomic save. "version" must be
// an integer on reading but is not compared. Errors: FileError (read, write,
// folder, remove), UsageCore::DecodingError, UsageCore::EncodingError.
class JSONFileStore {
public:
    // Documents are small; a larger file is refused as unreadable.
    static constexpr qsizetype maxDocumentBytes = 4 << 20;

    JSONFileStore(QString path, int version);
    // A store for a file of that name in the data folder.
    static JSONFileStore named(const QString &fileName, int version);
    // The folder named() places files in (AppPaths::supportDirectory()).
    static QString directory();

    const QString &path() const { return m_path; }
    int version() const { return m_version; }

    // The document's JSON value, or none when there is no file (nothing is
    // created then). Only a regular file of at most maxDocumentBytes is read;
    // anything else (a FIFO, a device) is a read error. Throws FileError or
    // DecodingError.
    std::optional<QJsonValue> loadJson() const;
    // Writes the envelope around `data` atomically, creating the folder
    // (mode 0700) first. On any failure the old file stays as it was.
    void saveJson(const QJsonValue &data) const;

    // Typed forms: T::fromJson(const QJsonValue&) and value.toJson().
    template <class T>
    std::optional<T> load() const
    {
        const auto json = loadJson();
        if (!json)
            return std::nullopt;
        return T::fromJson(*json);
    }
    template <class T, class Decode>
    std::optional<T> loadWith(Decode decode) const
    {
        const auto json = loadJson();
        if (!json)
            return std::nullopt;
        return std::optional<T>(decode(*json));
    }
    template <class T>
    void save(const T &value) const
    {
        saveJson(QJsonValue(value.toJson()));
    }

    // Removes the file when there is one. Throws FileError.
    void remove() const;

    // Renames an unreadable file to "<name>.corrupt-<YYYYMMDDTHHMMSSZ>" ("-2",
    // "-3"… when taken) so that saving defaults never destroys it, and logs
    // it with `reason` ("Kept the unreadable %1 as %2: <reason>"). Returns
    // the new path, or none when there was no file to keep or the path
    // names no regular file (a FIFO or device stays where it is). Throws
    // FileError when the rename fails.
    std::optional<QString> keepUnreadable(UsageCore::Timestamp now, const QString &reason = {}) const;
    // The same, but the file is copied and stays in place (a document read
    // leniently, whose next save would lose what could not be read).
    std::optional<QString> keepCopy(UsageCore::Timestamp now, const QString &reason) const;

private:
    std::optional<QString> keep(UsageCore::Timestamp now, const QString &reason, bool copy) const;

    QString m_path;
    int m_version;
};

} // namespace Persistence
