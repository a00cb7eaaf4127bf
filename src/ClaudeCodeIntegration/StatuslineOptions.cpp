#include "ClaudeCodeIntegration/StatuslineOptions.h"

#include "ClaudeCodeIntegration/LenientRead.h"
#include "UsageCore/JsonRead.h"

#include <QJsonArray>

namespace ClaudeCodeIntegration {

namespace JsonRead = UsageCore::JsonRead;

QJsonObject StatuslineOptions::toJson() const
{
    QJsonObject object;
    if (refs) {
        QJsonArray list;
        for (const auto &ref : *refs)
            list.append(ref.toJson());
        object.insert(QStringLiteral("refs"), list);
    }
    object.insert(QStringLiteral("showsResetTime"), showsResetTime);
    object.insert(QStringLiteral("usesColor"), usesColor);
    object.insert(QStringLiteral("showsModel"), showsModel);
    object.insert(QStringLiteral("showsEffort"), showsEffort);
    return object;
}

StatuslineOptions StatuslineOptions::fromJson(const QJsonValue &value, bool *lossy)
{
    StatuslineOptions options;
    if (!value.isObject()) {
        if (!value.isUndefined() && !value.isNull())
            LenientRead::markLossy(lossy);
        return options;
    }
    const QJsonObject object = value.toObject();
    LenientRead::key(object, u"refs", lossy, [&](const QJsonValue &v) {
        QList<UsageCore::MetricRef> list;
        for (const QJsonValue &element : JsonRead::array(v))
            list.append(UsageCore::MetricRef::fromJson(element));
        options.refs = list;
    });
    LenientRead::key(object, u"showsResetTime", lossy,
                     [&](const QJsonValue &v) { options.showsResetTime = JsonRead::boolean(v); });
    LenientRead::key(object, u"usesColor", lossy, [&](const QJsonValue &v) { options.usesColor = JsonRead::boolean(v); });
    LenientRead::key(object, u"showsModel", lossy, [&](const QJsonValue &v) { options.showsModel = JsonRead::boolean(v); });
    LenientRead::key(object, u"showsEffort", lossy,
                     [&](const QJsonValue &v) { options.showsEffort = JsonRead::boolean(v); });
    return options;
}

} // namespace ClaudeCodeIntegration
