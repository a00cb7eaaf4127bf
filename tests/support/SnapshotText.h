/*
 * Turns a snapshot into text that can be compared with an expected file as a whole. lines()
 * formats each reading through line(), which writes a missing number or amount as "-", so every
 * field keeps its place.
 */
#pragma once

#include "UsageCore/NumberText.h"
#include "UsageCore/UsageSnapshot.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

// One line per reading of a snapshot, sorted, for comparing parser results
// with expected text files:
// "<metric> window <percent> reset=<t|-> duration=<s|-> name=<name|->" or
// "<metric> money used=… limit=… remaining=… currency=… enabled=<true|false|->".
namespace SnapshotText {

inline QString number(std::optional<double> value)
{
    if (!value)
        return QStringLiteral("-");
    // Whole numbers below 2^53 convert to qint64 exactly and print without a fraction or exponent:
    // 42.0 gives 42, and negative zero gives 0. Fractions, larger values, infinities and NaN go to
    // shortest().
    if (*value == std::trunc(*value) && std::fabs(*value) < 9007199254740992.0)
        return QString::number(static_cast<qint64>(*value));
    return UsageCore::NumberText::shortest(*value);
}

inline QString decimal(const std::optional<UsageCore::Decimal> &value)
{
    return value ? value->toString() : QStringLiteral("-");
}

inline QString line(const UsageCore::MetricReading &r)
{
    if (const UsageCore::UsageWindow *w = r.value.windowIf()) {
        return r.metric.rawValue + QStringLiteral(" window ") + number(w->usedPercent) + QStringLiteral(" reset=")
            + number(w->resetsAt) + QStringLiteral(" duration=") + number(w->duration) + QStringLiteral(" name=")
            + r.displayName.value_or(QStringLiteral("-"));
    }
    // Whatever is not a window is taken as money and dereferenced unchecked; a third kind of value
    // needs its own branch before this.
    const UsageCore::MoneyAmount &m = *r.value.moneyIf();
    return r.metric.rawValue + QStringLiteral(" money used=") + decimal(m.used) + QStringLiteral(" limit=")
        + decimal(m.limit) + QStringLiteral(" remaining=") + decimal(m.remaining) + QStringLiteral(" currency=")
        + m.currency + QStringLiteral(" enabled=")
        + (m.isEnabled ? (*m.isEnabled ? QStringLiteral("true") : QStringLiteral("false")) : QStringLiteral("-"));
}

inline QString lines(const UsageCore::UsageSnapshot &snapshot)
{
    QStringList out;
    for (const UsageCore::MetricReading &r : snapshot.readings)
        out += line(r);
    // Byte order differs from QString's UTF-16 order beyond U+FFFF: U+1F600 sorts after U+FF01
    // here, but before it as UTF-16.
    std::sort(out.begin(), out.end(), [](const QString &a, const QString &b) { return a.toUtf8() < b.toUtf8(); });
    // The last line ends in a newline too, while a snapshot without readings gives an empty
    // string.
    return out.isEmpty() ? QString() : out.join(u'\n') + u'\n';
}

} // namespace SnapshotText
