/*
 * Writes a plan as a JSON object and reads it back.
 */
#include "UsageCore/PlanInfo.h"

#include "UsageCore/JsonRead.h"

namespace UsageCore {

QJsonObject PlanInfo::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), id);
    // No name leaves the key out; a name that is set but empty is still written.
    if (displayName)
        object.insert(QStringLiteral("displayName"), *displayName);
    return object;
}

PlanInfo PlanInfo::fromJson(const QJsonValue &value)
{
    const QJsonObject object = JsonRead::object(value);
    PlanInfo plan;
    plan.id = JsonRead::string(object, u"id");
    plan.displayName = JsonRead::optionalString(object, u"displayName");
    return plan;
}

} // namespace UsageCore
