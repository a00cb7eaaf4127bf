/*
 * Wraps a fixed text or any JSON string as a source name.
 */
#include "UsageCore/SourceID.h"

#include "UsageCore/JsonRead.h"

namespace UsageCore {

SourceID SourceID::sample()
{
    return SourceID(QStringLiteral("sample"));
}

SourceID SourceID::fromJson(const QJsonValue &value)
{
    return SourceID(JsonRead::string(value));
}

} // namespace UsageCore
