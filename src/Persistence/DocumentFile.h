#pragma once

#include "Persistence/DocumentLoss.h"
#include "Persistence/JSONFileStore.h"
#include "UsageCore/Error.h"
#include "UsageCore/Timestamp.h"

#include <QJsonValue>
#include <QString>

#include <optional>

namespace Persistence {

// One of the application's JSON documents, written whole after each change,
// with what its owner needs to lose nothing:
//  - a file that cannot be read or decoded is kept aside at once as
//    "<name>.corrupt-<stamp>" (renamed), so the defaults saved later never
//    destroy it;
//  - a file read leniently, with something dropped or defaulted that the
//    next save would lose, is copied aside the same way just before that
//    save, and stays untouched until then;
//  - a save that fails (a full disk, a file-size limit) keeps the document
//    waiting: the next save or retry() writes the latest one, until it
//    lands. failure() tells why it waits, for the user to see.
// GUI thread only.
class DocumentFile {
public:
    explicit DocumentFile(JSONFileStore store);

    const JSONFileStore &store() const { return m_store; }
    const QString &path() const { return m_store.path(); }

    // The document, or none when there is no file or it is unreadable (then
    // kept aside, logged with the reason). `decode` makes a T from the
    // "data" value (throwing UsageCore::Error); `encode` gives the value a
    // save of it would write, which tells what a lenient decode dropped.
    template <class T, class Decode, class Encode>
    std::optional<T> load(UsageCore::Timestamp now, Decode decode, Encode encode)
    {
        m_keepBeforeSaving.reset();
        try {
            const auto json = m_store.loadJson();
            if (!json)
                return std::nullopt;
            T value = decode(*json);
            if (auto loss = firstLoss(*json, QJsonValue(encode(value))))
                readLeniently(*loss);
            return value;
        } catch (const UsageCore::Error &error) {
            keepUnreadable(now, error.description());
        }
        return std::nullopt;
    }

    // Writes the document; on failure it waits for the next save or retry().
    // Returns whether it landed (the caller logs a failure: errorText()).
    bool save(const QJsonValue &data, UsageCore::Timestamp now);
    // The same, but a failure is thrown (UsageCore::Error) and nothing waits:
    // for a change that is undone when it cannot be saved.
    void saveOrThrow(const QJsonValue &data, UsageCore::Timestamp now);
    // Writes the waiting document, if any. Returns whether nothing waits.
    bool retry(UsageCore::Timestamp now);

    bool isWaiting() const { return m_waiting.has_value(); }
    // Why the waiting document could not be written: the system's reason
    // ("No space left on device"); none when nothing waits.
    const std::optional<QString> &failure() const { return m_failure; }
    // The whole description of that failure, for the log.
    const QString &errorText() const { return m_lastError; }
    // A lenient load left something to keep before the next save.
    bool keepsFileBeforeSaving() const { return m_keepBeforeSaving.has_value(); }

private:
    void readLeniently(const QString &loss);
    void keepUnreadable(UsageCore::Timestamp now, const QString &reason);
    // Keeps the leniently read file (once), then writes. Throws.
    void write(const QJsonValue &data, UsageCore::Timestamp now);

    JSONFileStore m_store;
    std::optional<QString> m_keepBeforeSaving;
    std::optional<QJsonValue> m_waiting;
    std::optional<QString> m_failure;
    QString m_lastError;
};

} // namespace Persistence
