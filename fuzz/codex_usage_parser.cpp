// Feeds arbitrary bytes to the Codex usage parser: only the parse error may
// come out, nothing may crash, and every reading it makes holds finite
// figures, a reset time before the year 10000 and a window length above 0.
// fuzz-libs: ProviderCodex
#include "ProviderCodex/CodexParseError.h"
#include "ProviderCodex/CodexUsageParser.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace UsageCore;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (ProviderCodex::CodexUsageParser::shapeDescription(bytes).isEmpty())
        std::abort();
    try {
        const UsageSnapshot s = ProviderCodex::CodexUsageParser::parse(bytes, AccountID(QStringLiteral("a")), 1767000000);
        for (const MetricReading &r : s.readings) {
            if (const UsageWindow *w = r.value.windowIf()) {
                if (!std::isfinite(w->usedPercent))
                    std::abort();
                if (w->resetsAt && (!std::isfinite(*w->resetsAt) || *w->resetsAt >= 253402300800.0))
                    std::abort();
                if (w->duration && !(std::isfinite(*w->duration) && *w->duration > 0))
                    std::abort();
            }
            (void)r.toJson();
        }
    } catch (const ProviderCodex::CodexParseError &) {
    }
    return 0;
}
