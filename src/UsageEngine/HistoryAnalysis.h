#pragma once

#include "UsageEngine/UsageSample.h"
#include "UsageEngine/UsageWindowSummary.h"

#include "UsageCore/MetricRef.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// Works on history samples after they were read from the store: cuts a
// series into its limit windows, and writes the CSV and JSON exports. No
// state, no input or output; callable from any thread.
namespace UsageEngine::HistoryAnalysis {

// The names under which an export shows a sample's account and metric.
struct SeriesNames {
    QString account;
    QString metric;
};
using Namer = std::function<SeriesNames(const UsageCore::MetricRef &)>;

// The windows of one series (samples in any order), oldest first. A sample
// opens a new window when the window reset rule holds between it and the
// sample just before it (by date).
QList<UsageWindowSummary> windows(const QList<UsageSample> &samples);

// "date,account,metric,metric_id,used_percent,resets_at", then one line per
// sample in the order given; every line ends with a line feed.
QString csv(const QList<UsageSample> &samples, const Namer &names);

// A pretty-printed JSON array, one object per sample in the order given,
// dates as ISO 8601. Throws UsageCore::EncodingError for a percent that is
// not finite or a date that cannot be written.
QByteArray json(const QList<UsageSample> &samples, const Namer &names);

// A CSV cell: text holding a comma, a double quote or a line feed is wrapped
// in double quotes with its quotes doubled; other text is unchanged.
QString field(const QString &text);

} // namespace UsageEngine::HistoryAnalysis
