#pragma once

#include "UsageCore/Error.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QStringView>

// Helpers of the lenient readers of this module: a key that is missing or
// null keeps the default silently; a present key that cannot be read keeps
// the default and marks the read as lossy.
namespace ClaudeCodeIntegration::LenientRead {

inline void markLossy(bool *lossy)
{
    if (lossy)
        *lossy = true;
}

// Runs `read` on the key's value when it is present and not null; a
// UsageCore::Error thrown by it marks the read lossy. Returns whether the
// value was read.
template <class Read>
bool key(const QJsonObject &object, QStringView name, bool *lossy, Read read)
{
    const QJsonValue value = object.value(name);
    if (value.isUndefined() || value.isNull())
        return false;
    try {
        read(value);
        return true;
    } catch (const UsageCore::Error &) {
        markLossy(lossy);
        return false;
    }
}

} // namespace ClaudeCodeIntegration::LenientRead
