// Feeds arbitrary bytes to the usage snapshot decoder and to the metric
// identifier helpers: decoding may fail with DecodingError, nothing may crash,
// and whatever decodes must write and read back equal to what was decoded
// (so a field lost on writing fails), and write the same again.
// fuzz-libs: UsageCore
#include "UsageCore/DecodingError.h"
#include "UsageCore/EncodingError.h"
#include "UsageCore/MetricDescriptor.h"
#include "UsageCore/MetricID.h"
#include "UsageCore/UsageSnapshot.h"

#include <QJsonDocument>

#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace UsageCore;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    const QString text = QString::fromUtf8(bytes);
    const QString slug = MetricID::slug(text);
    if (slug.isEmpty() || MetricID::slug(slug) != slug)
        std::abort();
    if (!MetricID::claudeLimit(text).isWellFormed())
        std::abort();
    const MetricID id(text);
    (void)id.base();
    (void)id.qualifier();
    (void)id.provider();
    (void)id.isWellFormed();
    (void)MetricDescriptor::describe(id);
    (void)UsageSnapshot::displayRank(id);

    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    if (!doc.isObject())
        return 0;
    try {
        const UsageSnapshot snapshot = UsageSnapshot::fromJson(doc.object());
        (void)snapshot.orderedReadings();
        for (const MetricReading &reading : snapshot.readings) {
            (void)reading.descriptor();
            (void)reading.value.usedPercent();
        }
        try {
            const QJsonObject written = snapshot.toJson();
            const UsageSnapshot again = UsageSnapshot::fromJson(written);
            if (!(again == snapshot))
                std::abort();
            if (again.toJson() != written)
                std::abort();
        } catch (const EncodingError &) {
        }
    } catch (const DecodingError &) {
    }
    return 0;
}
