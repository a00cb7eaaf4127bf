// Feeds arbitrary bytes to the history line reader as one line: the fast
// scanner and the full JSON decoder must agree on whether it is a sample and
// on its value, and any sample read must write a line that reads back equal.
// The same bytes are also read as a file holds them, twice in a row and
// followed by more: whatever the in-place scanner takes must be exactly the
// bytes up to a line feed, decoding as the full decoder decodes them.
// fuzz-libs: UsageEngine
#include "SameSample.h"
#include "UsageEngine/HistoryLine.h"
#include "UsageEngine/HistoryLineReader.h"
#include "UsageEngine/UsageSample.h"

#include "UsageCore/DecodingError.h"
#include "UsageCore/JsonRead.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace UsageEngine;

using SameSample::identical;

namespace {

std::optional<UsageSample> fullDecode(QByteArrayView line)
{
    try {
        return UsageSample::fromJson(UsageCore::JsonRead::parseObject(line.toByteArray()));
    } catch (const UsageCore::DecodingError &) {
        return std::nullopt;
    }
}

void checkInPlace(const QByteArray &line)
{
    const QByteArray buffer = line + '\n' + line + '\n' + line;
    HistoryLineReader reader;
    const char *p = buffer.constData();
    const char *end = p + buffer.size();
    while (p < end) {
        const char *lf = nullptr;
        const auto record = reader.readAt(p, end, lf);
        if (!record)
            return;
        if (lf < p || lf >= end || *lf != '\n' || std::memchr(p, '\n', size_t(lf - p)))
            std::abort();
        const auto expected = fullDecode(QByteArrayView(p, lf - p));
        if (!expected || !identical(reader.sample(*record), *expected))
            std::abort();
        p = lf + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray line(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    const std::optional<UsageSample> expected = fullDecode(line);
    checkInPlace(line);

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
