#pragma once

#include <QList>
#include <QStringView>
#include <optional>

// Release versions: dot-separated decimal numbers ("1.4", "2.0.13").
namespace Updates::UpdateVersion {

// The numbers of a version; none for anything else ("dev", "1.x", "", "1.").
std::optional<QList<quint64>> parse(QStringView text);
// True when `candidate` is a later version than `current`; missing trailing
// numbers count as 0 (1.2 == 1.2.0). False when either is unreadable.
bool isNewer(QStringView candidate, QStringView current);

} // namespace Updates::UpdateVersion
