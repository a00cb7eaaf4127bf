/*
 * Turns the account list into JSON and back, one array element per account in list order.
 */
#include "root/Documents.h"

#include "UsageCore/JsonRead.h"

namespace App::Documents {

QJsonArray accountsToJson(const UsageEngine::AccountList &accounts)
{
    QJsonArray array;
    for (const auto &account : accounts)
        array.append(account.toJson());
    return array;
}

UsageEngine::AccountList accountsFromJson(const QJsonValue &value)
{
    // toArray() gives an empty array for any other type, so without this check a malformed value
    // would read as no accounts.
    if (!value.isArray())
        throw UsageCore::DecodingError(QStringLiteral("The account list is not an array."));
    UsageEngine::AccountList accounts;
    for (const QJsonValue &element : value.toArray())
        accounts.append(UsageEngine::Account::fromJson(element));
    return accounts;
}

} // namespace App::Documents
