/*
 * Groups usage samples into limit windows and exports samples as CSV or JSON. Grouping sorts by
 * time and opens a new window wherever two neighbouring samples show a reset. The exports keep the
 * caller's order and ask the namer for display names once per sample. They differ on a date that
 * cannot be written: CSV leaves the cell empty, while JSON fails as a whole.
 */
#include "UsageEngine/HistoryAnalysis.h"

#include "UsageEngine/WindowReset.h"

#include "UsageCore/EncodingError.h"
#include "UsageCore/Iso8601.h"
#include "UsageCore/Json.h"
#include "UsageCore/NumberText.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace UsageEngine::HistoryAnalysis {

using namespace UsageCore;

namespace {

// The CSV date form; a time no ISO text exists for (outside the years
// 0000–9999) is left empty rather than written wrongly.
QString csvDate(Timestamp t)
{
    return Iso8601::format(t).value_or(QString());
}

QString isoDate(Timestamp t)
{
    const auto text = Iso8601::format(t);
    if (!text)
        throw EncodingError(QStringLiteral("The date %1 cannot be written as ISO 8601 text")
                                .arg(NumberText::shortest(t)));
    return *text;
}

} // namespace

// Neighbours are compared without a look at their account or metric, so the list should hold a
// single series. An empty list gives no windows.
QList<UsageWindowSummary> windows(const QList<UsageSample> &samples)
{
    QList<UsageSample> sorted = samples;
    // Resets are found between neighbours, so time order is essential; the stable sort leaves
    // samples with equal dates in the order given.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const UsageSample &a, const UsageSample &b) { return a.date < b.date; });

    QList<UsageWindowSummary> result;
    const UsageSample *previous = nullptr;
    for (const UsageSample &sample : std::as_const(sorted)) {
        // The first sample always opens a window, which also guarantees that result.last() below
        // has something to return.
        const bool opens = !previous
            || WindowReset::happened(previous->usedPercent, previous->resetsAt, sample.usedPercent, sample.resetsAt,
                                     sample.date);
        if (opens) {
            result.append(UsageWindowSummary{sample.date, sample.date, sample.resetsAt, sample.usedPercent});
        } else {
            UsageWindowSummary &window = result.last();
            window.lastSample = sample.date;
            // With 40, 60 and 55 percent and no reset between them, the window keeps a peak of 60
            // while its last sample moves on to the third.
            window.peakPercent = std::max(window.peakPercent, sample.usedPercent);
            // A later sample without a reset time does not erase the one already known.
            if (sample.resetsAt)
                window.resetsAt = sample.resetsAt;
        }
        // The pointer stays valid because `sorted` is not changed during the loop.
        previous = &sample;
    }
    return result;
}

QString field(const QString &text)
{
    // Text without a comma, quote or line feed needs no quoting and is returned unchanged.
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')))
        return text;
    QString quoted = text;
    // Inner quotes are doubled before the outer ones are added, or the outer ones would be doubled
    // too: a"b becomes "a""b".
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString csv(const QList<UsageSample> &samples, const Namer &names)
{
    // The column order here must match the order in which each row is put together below. With no
    // samples, the header is the whole output.
    QString out = QStringLiteral("date,account,metric,metric_id,used_percent,resets_at\n");
    for (const UsageSample &sample : samples) {
        const SeriesNames name = names(MetricRef{sample.account, sample.metric});
        out += csvDate(sample.date) + QLatin1Char(',') + field(name.account) + QLatin1Char(',')
            + field(name.metric) + QLatin1Char(',') + field(sample.metric.rawValue) + QLatin1Char(',')
            + NumberText::general6(sample.usedPercent) + QLatin1Char(',')
            + (sample.resetsAt ? csvDate(*sample.resetsAt) : QString()) + QLatin1Char('\n');
    }
    return out;
}

QByteArray json(const QList<UsageSample> &samples, const Namer &names)
{
    QJsonArray rows;
    for (const UsageSample &sample : samples) {
        const SeriesNames name = names(MetricRef{sample.account, sample.metric});
        QJsonObject row;
        row.insert(QLatin1String("date"), isoDate(sample.date));
        row.insert(QLatin1String("account"), name.account);
        row.insert(QLatin1String("metric"), name.metric);
        row.insert(QLatin1String("metricID"), sample.metric.rawValue);
        row.insert(QLatin1String("usedPercent"), sample.usedPercent);
        // A missing reset time leaves the key out here, where the CSV row keeps an empty last cell
        // so that its column count stays the same.
        if (sample.resetsAt)
            row.insert(QLatin1String("resetsAt"), isoDate(*sample.resetsAt));
        rows.append(row);
    }
    return Json::pretty(rows);
}

} // namespace UsageEngine::HistoryAnalysis
