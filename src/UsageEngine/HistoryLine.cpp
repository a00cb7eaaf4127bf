#include "UsageEngine/HistoryLine.h"

#include "UsageCore/EncodingError.h"
#include "UsageCore/Json.h"

#include <cmath>

namespace UsageEngine::HistoryLine {

namespace {

// Text the JSON writer copies unchanged between its quotes: printable ASCII
// without '"', '\' and '/'.
bool isPlain(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u > 0x7e || u == u'"' || u == u'\\' || u == u'/')
            return false;
    }
    return true;
}

void appendLatin1(QByteArray &out, const QString &text)
{
    const qsizetype start = out.size();
    out.resize(start + text.size());
    char *dst = out.data() + start;
    for (const QChar c : text)
        *dst++ = char(c.unicode());
}

void appendNumber(QByteArray &out, double value)
{
    // The general writer stores integral numbers as integers, so a negative
    // zero comes out as 0; adding +0 does the same here.
    appendLatin1(out, UsageCore::Json::numberText(value + 0.0));
}

} // namespace

bool appendTo(QByteArray &out, const UsageSample &sample)
{
    if (!std::isfinite(sample.date) || !std::isfinite(sample.usedPercent)
        || (sample.resetsAt && !std::isfinite(*sample.resetsAt)))
        return false;

    // Usual samples (identifiers of plain ASCII) are written directly in the
    // writer's byte form; anything else goes through the general writer.
    if (!isPlain(sample.account.rawValue) || !isPlain(sample.metric.rawValue)) {
        try {
            out += UsageCore::Json::compact(sample.toJson());
        } catch (const UsageCore::EncodingError &) {
            return false;
        }
        out += '\n';
        return true;
    }

    out += "{\"account\":\"";
    appendLatin1(out, sample.account.rawValue);
    out += "\",\"date\":";
    appendNumber(out, sample.date);
    out += ",\"metric\":\"";
    appendLatin1(out, sample.metric.rawValue);
    out += '"';
    if (sample.resetsAt) {
        out += ",\"resetsAt\":";
        appendNumber(out, *sample.resetsAt);
    }
    out += ",\"usedPercent\":";
    appendNumber(out, sample.usedPercent);
    out += "}\n";
    return true;
}

QByteArray lines(const QList<UsageSample> &samples)
{
    QByteArray out;
    out.reserve(samples.size() * 128);
    for (const UsageSample &sample : samples)
        appendTo(out, sample);
    return out;
}

} // namespace UsageEngine::HistoryLine
