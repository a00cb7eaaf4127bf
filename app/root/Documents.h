#pragma once

#include "Persistence/JSONFileStore.h"
#include "UsageCore/Error.h"
#include "UsageCore/Log.h"
#include "UsageCore/Timestamp.h"
#include "UsageEngine/UsageStore.h"

#include <QJsonArray>

#include <optional>

namespace App::Documents {

// The account list as kept in "accounts.json": an array of accounts. One
// account that cannot be read makes the whole list unreadable.
QJsonArray accountsToJson(const UsageEngine::AccountList &accounts);
UsageEngine::AccountList accountsFromJson(const QJsonValue &value);

// Loads a document. A missing file gives none; a file that cannot be read
// or decoded also gives none, after it was kept aside as
// "<name>.corrupt-<stamp>" so that the defaults saved later never destroy it.
template <class T, class Decode>
std::optional<T> load(const Persistence::JSONFileStore &file, UsageCore::Timestamp now, Decode decode)
{
    try {
        return file.loadWith<T>(decode);
    } catch (const UsageCore::Error &) {
        // Kept below; the defaults apply.
    }
    try {
        file.keepUnreadable(now);
    } catch (const UsageCore::Error &error) {
        qCWarning(UsageCore::lcApp).noquote() << error.description();
    }
    return std::nullopt;
}

} // namespace App::Documents
