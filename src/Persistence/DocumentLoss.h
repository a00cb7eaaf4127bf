#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

namespace Persistence {

// What a lenient reading would lose at the next save: the first value of
// the document as read (`original`) that the document as it would be saved
// (`saved`) does not hold, named by its place ("alerts.thresholds",
// "items[2]"); none when everything read survives. Members missing from the
// original, or null there, count as nothing lost (their defaults apply);
// members the reader does not know count as lost.
std::optional<QString> firstLoss(const QJsonValue &original, const QJsonValue &saved);

} // namespace Persistence
