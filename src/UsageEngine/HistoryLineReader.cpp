#include "UsageEngine/HistoryLineReader.h"

#include "UsageCore/DecodingError.h"
#include "UsageCore/JsonRead.h"

#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <string_view>

namespace UsageEngine {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// True when every byte lies in 0x20…0x7E and none is a backslash. Eight
// bytes at a time: each test below tells exactly whether any byte of the word
// matches (not which one).
bool isPlainAscii(const char *p, const char *end)
{
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    while (end - p >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        const std::uint64_t below = (w - 0x20 * ones) & ~w & highs;       // a byte < 0x20
        const std::uint64_t above = (((w & ~highs) + ones) | w) & highs;  // a byte >= 0x7F
        const std::uint64_t x = w ^ (0x5c * ones);
        const std::uint64_t slash = (x - ones) & ~x & highs;              // a byte == '\\'
        if (below | above | slash)
            return false;
        p += 8;
    }
    for (; p != end; ++p) {
        const auto u = static_cast<unsigned char>(*p);
        if (u < 0x20 || u > 0x7e || u == '\\')
            return false;
    }
    return true;
}

// A cursor over one line in the store's own byte form.
class Scanner {
public:
    explicit Scanner(QByteArrayView line) : m_p(line.data()), m_end(line.data() + line.size()) {}

    bool atEnd() const { return m_p == m_end; }

    bool literal(std::string_view text)
    {
        if (size_t(m_end - m_p) < text.size() || std::memcmp(m_p, text.data(), text.size()) != 0)
            return false;
        m_p += text.size();
        return true;
    }

    bool peek(std::string_view text) const
    {
        return size_t(m_end - m_p) >= text.size() && std::memcmp(m_p, text.data(), text.size()) == 0;
    }

    // The rest of a string whose opening quote was read, up to and including
    // the closing quote. Only printable ASCII without escapes is taken.
    bool plainString(QByteArrayView &out)
    {
        const auto *quote = static_cast<const char *>(std::memchr(m_p, '"', size_t(m_end - m_p)));
        if (!quote)
            return false;
        if (!isPlainAscii(m_p, quote))
            return false;
        out = QByteArrayView(m_p, quote - m_p);
        m_p = quote + 1;
        return true;
    }

    // A number in JSON's grammar whose value converts without trouble.
    bool number(double &out)
    {
        const char *start = m_p;
        const bool negative = m_p != m_end && *m_p == '-';
        if (negative)
            ++m_p;
        if (m_p == m_end)
            return false;
        // The digits as an integer while they fit exactly in a double.
        std::uint64_t mantissa = 0;
        int digitCount = 0;
        int fractionDigits = 0;
        if (*m_p == '0') {
            ++m_p;
        } else if (*m_p >= '1' && *m_p <= '9') {
            while (m_p != m_end && isDigit(*m_p)) {
                mantissa = mantissa * 10 + std::uint64_t(*m_p - '0');
                ++digitCount;
                ++m_p;
            }
        } else {
            return false;
        }
        if (m_p != m_end && *m_p == '.') {
            ++m_p;
            const char *digits = m_p;
            while (m_p != m_end && isDigit(*m_p)) {
                mantissa = mantissa * 10 + std::uint64_t(*m_p - '0');
                ++digitCount;
                ++m_p;
            }
            fractionDigits = int(m_p - digits);
            if (fractionDigits == 0)
                return false;
        }
        const bool hasExponent = m_p != m_end && (*m_p == 'e' || *m_p == 'E');
        if (!hasExponent && digitCount <= 15) {
            // Both the integer (below 10^15 < 2^53) and the power of ten
            // (at most 10^15) are exact doubles, so one division gives the
            // correctly rounded value, as a full conversion would.
            static constexpr double powers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
            if (mantissa == 0 && negative)
                return false; // a signed zero: left to the JSON reader
            const double magnitude = double(mantissa) / powers[fractionDigits];
            out = negative ? -magnitude : magnitude;
            return true;
        }
        if (hasExponent) {
            ++m_p;
            if (m_p != m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            const char *digits = m_p;
            while (m_p != m_end && isDigit(*m_p))
                ++m_p;
            if (m_p == digits)
                return false;
        }
        const auto [ptr, ec] = std::from_chars(start, m_p, out, std::chars_format::general);
        if (ec != std::errc() || ptr != m_p)
            return false;
        // The JSON reader may read "-0" as the integer 0; leave signed zeros
        // to it.
        if (out == 0 && std::signbit(out))
            return false;
        return true;
    }

private:
    const char *m_p;
    const char *m_end;
};

} // namespace

HistoryLineReader::HistoryLineReader()
    : m_ownAccounts(std::make_unique<TextPool>()), m_ownMetrics(std::make_unique<TextPool>()),
      m_accounts(m_ownAccounts.get()), m_metrics(m_ownMetrics.get())
{
}

HistoryLineReader::HistoryLineReader(TextPool &accounts, TextPool &metrics)
    : m_accounts(&accounts), m_metrics(&metrics)
{
}

std::optional<HistoryRecord> HistoryLineReader::read(QByteArrayView line)
{
    if (auto record = fast(line))
        return record;
    ++m_fallbacks;
    return full(line);
}

std::optional<HistoryLineReader::Result> HistoryLineReader::decode(QByteArrayView line)
{
    const auto record = read(line);
    if (!record)
        return std::nullopt;
    return Result{sample(*record), int(record->account), int(record->metric)};
}

UsageSample HistoryLineReader::sample(const HistoryRecord &record) const
{
    return record.toSample(*m_accounts, *m_metrics);
}

std::optional<HistoryRecord> HistoryLineReader::fast(QByteArrayView line)
{
    Scanner in(line);
    QByteArrayView account;
    QByteArrayView metric;
    HistoryRecord record;

    if (!in.literal(R"({"account":")") || !in.plainString(account))
        return std::nullopt;
    if (!in.literal(R"(,"date":)") || !in.number(record.date))
        return std::nullopt;
    if (!in.literal(R"(,"metric":")") || !in.plainString(metric) || metric.isEmpty())
        return std::nullopt;
    if (in.literal(R"(,"resetsAt":)")) {
        if (!in.number(record.resetsAt))
            return std::nullopt;
        record.hasReset = 1;
    }
    if (!in.literal(R"(,"usedPercent":)") || !in.number(record.usedPercent) || !in.literal("}") || !in.atEnd())
        return std::nullopt;

    const quint32 metricIndex = m_metrics->intern(metric);
    if (metricIndex >= HistoryRecord::metricLimit)
        return std::nullopt;
    record.account = m_accounts->intern(account);
    record.metric = metricIndex;
    return record;
}

std::optional<HistoryRecord> HistoryLineReader::full(QByteArrayView line)
{
    UsageSample sample;
    try {
        sample = UsageSample::fromJson(UsageCore::JsonRead::parseObject(line.toByteArray()));
    } catch (const UsageCore::Error &) {
        return std::nullopt;
    }
    const quint32 metricIndex = m_metrics->intern(sample.metric.rawValue);
    if (metricIndex >= HistoryRecord::metricLimit)
        return std::nullopt;
    HistoryRecord record;
    record.date = sample.date;
    record.usedPercent = sample.usedPercent;
    record.setReset(sample.resetsAt);
    record.account = m_accounts->intern(sample.account.rawValue);
    record.metric = metricIndex;
    return record;
}

} // namespace UsageEngine
