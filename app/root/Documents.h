#pragma once

#include "UsageEngine/UsageStore.h"

#include <QJsonArray>

namespace App::Documents {

// The account list as kept in "accounts.json": an array of accounts. One
// account that cannot be read makes the whole list unreadable.
QJsonArray accountsToJson(const UsageEngine::AccountList &accounts);
UsageEngine::AccountList accountsFromJson(const QJsonValue &value);

} // namespace App::Documents
