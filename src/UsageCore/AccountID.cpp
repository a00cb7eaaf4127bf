/*
 * Builds account identifiers from UUIDs or JSON strings; JSON text is kept as it is, without
 * lower-casing or a UUID check.
 */
#include "UsageCore/AccountID.h"

#include "UsageCore/JsonRead.h"

namespace UsageCore {

AccountID::AccountID(const QUuid &uuid)
    : rawValue(uuid.toString(QUuid::WithoutBraces).toLower())
{
}

AccountID AccountID::generate()
{
    return AccountID(QUuid::createUuid());
}

AccountID AccountID::fromJson(const QJsonValue &value)
{
    return AccountID(JsonRead::string(value));
}

} // namespace UsageCore
