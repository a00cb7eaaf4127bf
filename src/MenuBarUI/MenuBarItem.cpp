/*
 * Converts one menu-bar item to and from JSON, and makes and checks its identifiers. Reading is
 * strict about the id alone: fromJson throws for a non-object or a bad id and otherwise falls back
 * key by key, so one damaged setting does not cost the whole item. Writing walks the refs and
 * picks up each one's slot label on the way, so labels of other refs do not reach the file.
 */
#include "MenuBarUI/MenuBarItem.h"

#include "MenuBarUI/LossyArray.h"
#include "UsageCore/DecodingError.h"
#include "UsageCore/JsonRead.h"

#include <QJsonArray>

namespace MenuBarUI {

using UsageCore::MetricRef;

QJsonObject MenuBarItem::SlotLabel::toJson() const
{
    return {{QStringLiteral("ref"), ref.toJson()}, {QStringLiteral("text"), text}};
}

MenuBarItem::SlotLabel MenuBarItem::SlotLabel::fromJson(const QJsonValue &value)
{
    const QJsonObject object = UsageCore::JsonRead::object(value);
    const QJsonValue refValue = object.value(QStringLiteral("ref"));
    // Absent and null are rejected alike, before MetricRef::fromJson sees the value, so the error
    // names the key.
    if (refValue.isUndefined() || refValue.isNull())
        throw UsageCore::DecodingError(QStringLiteral("Missing key \"ref\""));
    SlotLabel label;
    label.ref = MetricRef::fromJson(refValue);
    label.text = UsageCore::JsonRead::string(object, u"text");
    return label;
}

QUuid MenuBarItem::newId()
{
    return QUuid::createUuid();
}

QString MenuBarItem::idText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> MenuBarItem::parseId(QStringView text)
{
    // 36 is 32 hexadecimal digits plus four hyphens, which stand at 8, 13, 18 and 23 because
    // groups of 8, 4, 4 and 4 digits precede them. The shape is checked by hand because
    // QUuid::fromString also takes the braced form.
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-')
                return std::nullopt;
            continue;
        }
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!hex)
            return std::nullopt;
    }
    return QUuid::fromString(text);
}

QJsonObject MenuBarItem::toJson() const
{
    QJsonArray refArray;
    QJsonArray labelArray;
    // Going through refs instead of slotLabels gives the labels a stable order, which a QHash does
    // not promise. With refs A, B and labels for B and C, only B's label is written.
    for (const MetricRef &ref : refs) {
        refArray.append(ref.toJson());
        const auto found = slotLabels.constFind(ref);
        if (found != slotLabels.constEnd())
            labelArray.append(SlotLabel{ref, found.value()}.toJson());
    }
    QJsonObject object{
        {QStringLiteral("id"), idText(id)},
        {QStringLiteral("refs"), refArray},
        {QStringLiteral("style"), MenuBarStyles::rawValue(style)},
        {QStringLiteral("label"), label.toJson()},
        {QStringLiteral("showsReset"), showsReset},
    };
    if (!labelArray.isEmpty())
        object.insert(QStringLiteral("slotLabels"), labelArray);
    return object;
}

namespace {
bool isMissing(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}
} // namespace

MenuBarItem MenuBarItem::fromJson(const QJsonValue &value)
{
    const QJsonObject object = UsageCore::JsonRead::object(value);
    const QJsonValue idValue = object.value(QStringLiteral("id"));
    if (!idValue.isString())
        throw UsageCore::DecodingError(QStringLiteral("A menu-bar item needs an \"id\""));
    const std::optional<QUuid> id = parseId(idValue.toString());
    if (!id)
        throw UsageCore::DecodingError(QStringLiteral("A menu-bar item's \"id\" is not a UUID"));

    MenuBarItem item;
    item.id = *id;

    const QJsonValue refsValue = object.value(QStringLiteral("refs"));
    if (refsValue.isArray())
        item.refs = decodeLossyArray<MetricRef>(refsValue, &MetricRef::fromJson);

    const QJsonValue styleValue = object.value(QStringLiteral("style"));
    if (styleValue.isString())
        item.style = MenuBarStyles::fromRawValue(styleValue.toString()).value_or(MenuBarStyle::percent);

    const QJsonValue labelValue = object.value(QStringLiteral("label"));
    if (!isMissing(labelValue)) {
        // Caught here so that a bad label mode costs only this key; uncaught, the error would
        // leave fromJson and the whole item would be lost.
        try {
            item.label = LabelMode::fromJson(labelValue);
        } catch (const UsageCore::Error &) {
            item.label = LabelMode::automatic();
        }
    }

    const QJsonValue resetValue = object.value(QStringLiteral("showsReset"));
    if (resetValue.isBool())
        item.showsReset = resetValue.toBool();

    const QJsonValue labelsValue = object.value(QStringLiteral("slotLabels"));
    if (labelsValue.isArray()) {
        // A later entry for the same ref replaces an earlier one.
        const QList<SlotLabel> labels = decodeLossyArray<SlotLabel>(labelsValue, &SlotLabel::fromJson);
        // Labels are taken over even when their ref is not in item.refs; toJson leaves those out
        // at the next write.
        for (const SlotLabel &slot : labels)
            item.slotLabels.insert(slot.ref, slot.text);
    }
    return item;
}

} // namespace MenuBarUI
