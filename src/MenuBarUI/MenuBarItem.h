#pragma once

#include "MenuBarUI/LabelMode.h"
#include "MenuBarUI/MenuBarStyle.h"
#include "UsageCore/MetricRef.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>

namespace MenuBarUI {

// One status item: the limits it shows, in display order, and how.
struct MenuBarItem
{
    // The file form of one slot label.
    struct SlotLabel
    {
        UsageCore::MetricRef ref;
        QString text;

        QJsonObject toJson() const;
        // Both "ref" and "text" required; throws DecodingError.
        static SlotLabel fromJson(const QJsonValue &value);

        friend bool operator==(const SlotLabel &, const SlotLabel &) = default;
    };

    QUuid id;
    QList<UsageCore::MetricRef> refs;
    MenuBarStyle style = MenuBarStyle::percent;
    LabelMode label;
    bool showsReset = false;
    // Per-limit labels replacing the automatic label of that limit's value.
    QHash<UsageCore::MetricRef, QString> slotLabels;

    // A fresh random identifier.
    static QUuid newId();
    // The 36-character upper-case form stored in the file.
    static QString idText(const QUuid &id);
    // 8-4-4-4-12 hexadecimal digits in either case, no braces; else nothing.
    static std::optional<QUuid> parseId(QStringView text);

    // Writes "slotLabels" only for labels of refs the item shows (one entry
    // per occurrence, in ref order), and only when there is one.
    QJsonObject toJson() const;
    // Throws DecodingError when the value is not an object or has no valid
    // "id"; every other key falls back to its default on its own.
    static MenuBarItem fromJson(const QJsonValue &value);

    friend bool operator==(const MenuBarItem &, const MenuBarItem &) = default;
};

} // namespace MenuBarUI
