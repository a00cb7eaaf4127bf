// Feeds arbitrary bytes to the history line reader as one line: the fast
// scanner and the full JSON decoder must agree on whether it is a sample and
// on its value, and any sample read must write a line that reads back equal.
// fuzz-libs: UsageEngine
#include "UsageEngine/HistoryLine.h"
#include "UsageEngine/HistoryLineReader.h"
#include "UsageEngine/UsageSample.h"

#include "UsageCore/DecodingError.h"
#include "UsageCore/JsonRead.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace UsageEngine;

namespace {

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool identical(const UsageSample &a, const UsageSample &b)
{
    return sameBits(a.date, b.date) && a.account == b.account && a.metric == b.metric
        && sameBits(a.usedPercent, b.usedPercent) && a.resetsAt.has_value() == b.resetsAt.has_value()
        && (!a.resetsAt || sameBits(*a.resetsAt, *b.resetsAt));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray line(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    std::optional<UsageSample> expected;
    try {
        expected = UsageSample::fromJson(UsageCore::JsonRead::parseObject(line));
    } catch (const UsageCore::DecodingError &) {
    }
    HistoryLineReader reader;
    const auto got = reader.decode(line);
    if (got.has_value() != expected.has_value())
        std::abort();
    if (!got)
        return 0;
    if (!identical(got->sample, *expected))
        std::abort();

    QByteArray written;
    if (HistoryLine::appendTo(written, got->sample)) {
        if (!written.endsWith('\n') || written.count('\n') != 1)
            std::abort();
        HistoryLineReader again;
        const auto back = again.decode(QByteArrayView(written).chopped(1));
        if (!back || !(back->sample == got->sample))
            std::abort();
    }
    return 0;
}
