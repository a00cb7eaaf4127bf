#pragma once

#include "UsageEngine/UsageSample.h"

#include <QByteArray>
#include <QList>

// The line form of a usage sample in "history.jsonl": one compact JSON object
// with sorted keys, ended by a line feed.
namespace UsageEngine::HistoryLine {

// Appends the sample's line and its line feed to `out`. Returns false, and
// leaves `out` as it was, when the sample cannot be encoded (a percent or a
// date that is not a finite number).
bool appendTo(QByteArray &out, const UsageSample &sample);

// The lines of all samples in order; samples that cannot be encoded are left
// out. No samples give no bytes.
QByteArray lines(const QList<UsageSample> &samples);

} // namespace UsageEngine::HistoryLine
