#pragma once

#include "Persistence/JSONFileStore.h"
#include "UsageCore/Error.h"
#include "UsageCore/Timestamp.h"

#include <optional>

namespace Persistence {

// Logs a document that could not be read or decoded and keeps the file aside
// as "<name>.corrupt-<stamp>" so that saving defaults never destroys it. A
// failed rename is logged too; nothing is thrown.
void keepUnreadableDocument(const JSONFileStore &store, const UsageCore::Error &error, UsageCore::Timestamp now);

// The document in `store`, or none when there is no file or it is unreadable
// (then it is logged and kept aside as above).
template <class T>
std::optional<T> loadOrKeepUnreadable(const JSONFileStore &store, UsageCore::Timestamp now)
{
    try {
        return store.load<T>();
    } catch (const UsageCore::Error &error) {
        keepUnreadableDocument(store, error, now);
    }
    return std::nullopt;
}

} // namespace Persistence
