/*
 * Logs why a document failed to load, then has the store rename the file aside. An error from that
 * rename is caught and logged too, so loadOrKeepUnreadable() can still return none.
 */
#include "Persistence/DocumentLoad.h"

#include "UsageCore/Log.h"

namespace Persistence {

void keepUnreadableDocument(const JSONFileStore &store, const UsageCore::Error &error, UsageCore::Timestamp now)
{
    qCWarning(UsageCore::lcApp()).noquote()
        << QStringLiteral("Loading %1 failed: %2").arg(store.path(), error.description());
    try {
        store.keepUnreadable(now, error.description());
    } catch (const UsageCore::Error &keepError) {
        qCWarning(UsageCore::lcApp()).noquote() << keepError.description();
    }
}

} // namespace Persistence
