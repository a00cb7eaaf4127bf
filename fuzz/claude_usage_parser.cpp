// Feeds arbitrary bytes to the Claude usage parser: only the parse error may
// come out, nothing may crash, and every reading it makes holds finite
// figures, a reset time before the year 10000 (times before 1970 are valid)
// and a window length above 0.
// fuzz-libs: ProviderClaude
#include "ProviderClaude/ClaudeParseError.h"
#include "ProviderClaude/ClaudeProfile.h"
#include "ProviderClaude/ClaudeUsageParser.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace UsageCore;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (ProviderClaude::ClaudeUsageParser::shapeDescription(bytes).isEmpty())
        std::abort();
    (void)ProviderClaude::ClaudeProfile::plan(bytes);
    (void)ProviderClaude::ClaudeProfile::shapeDescription(bytes);
    try {
        const UsageSnapshot s = ProviderClaude::ClaudeUsageParser::parse(
            bytes, AccountID(QStringLiteral("a")), 1767000000, ProviderClaude::ClaudeUsageParser::source());
        for (const MetricReading &r : s.readings) {
            if (const UsageWindow *w = r.value.windowIf()) {
                if (!std::isfinite(w->usedPercent))
                    std::abort();
                if (w->resetsAt && (!std::isfinite(*w->resetsAt) || *w->resetsAt >= 253402300800.0))
                    std::abort();
                if (w->duration && !(*w->duration > 0))
                    std::abort();
            } else if (const MoneyAmount *m = r.value.moneyIf()) {
                (void)m->usedPercent();
                if (m->remaining && m->remaining->isNegative())
                    std::abort();
            }
            (void)r.toJson();
        }
    } catch (const ProviderClaude::ClaudeParseError &) {
    }
    return 0;
}
