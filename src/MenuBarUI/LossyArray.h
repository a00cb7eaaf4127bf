#pragma once

#include "UsageCore/Error.h"
#include "UsageCore/JsonRead.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>

namespace MenuBarUI {

// Reads a JSON array leniently: each element that the decoder cannot read is
// stepped over on its own, so its neighbours survive. Throws DecodingError
// only when the value is not an array.
template<typename T, typename Decode>
QList<T> decodeLossyArray(const QJsonValue &value, Decode decode)
{
    const QJsonArray array = UsageCore::JsonRead::array(value);
    QList<T> elements;
    elements.reserve(array.size());
    for (const QJsonValue &element : array) {
        try {
            elements.append(decode(element));
        } catch (const UsageCore::Error &) {
            // An unreadable element is dropped; the next one is read as usual.
        }
    }
    return elements;
}

} // namespace MenuBarUI
