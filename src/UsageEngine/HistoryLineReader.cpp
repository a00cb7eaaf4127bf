#include "UsageEngine/HistoryLineReader.h"

#include "UsageCore/DecodingError.h"
#include "UsageCore/JsonRead.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <string_view>

namespace UsageEngine {

namespace {

constexpr std::uint64_t ones = 0x0101010101010101ULL;
constexpr std::uint64_t highs = 0x8080808080808080ULL;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::uint64_t load8(const char *p)
{
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// A byte index within a word whose bytes were read in memory order (the
// machine is little-endian, as every one this runs on).
int firstMarkedByte(std::uint64_t marks)
{
    return std::countr_zero(marks) >> 3;
}

// How many of the eight bytes of `w`, in memory order, are ASCII digits
// before the first one that is not. Only bytes up to the first non-digit
// matter, and a carry or borrow only ever reaches later bytes.
int leadingDigits(std::uint64_t w)
{
    constexpr std::uint64_t nibbles = 0xF0F0F0F0F0F0F0F0ULL;
    const std::uint64_t notDigit = ((w & nibbles) ^ (0x30 * ones)) | (((w + 0x06 * ones) & nibbles) ^ (0x30 * ones));
    return notDigit ? firstMarkedByte(notDigit) : 8;
}

// The value of the first `count` (1…8) digit bytes of `w`.
std::uint64_t digitsValue(std::uint64_t w, int count)
{
    std::uint64_t d = (w - 0x30 * ones) << (8 * (8 - count)); // leading zeros in front
    d = d * 10 + (d >> 8);
    constexpr std::uint64_t mask = 0x000000FF000000FFULL;
    d = (((d & mask) * (100 + (1000000ULL << 32))) + (((d >> 16) & mask) * (1 + (10000ULL << 32)))) >> 32;
    return d;
}

constexpr std::uint64_t powersOfTen[] = {1ULL,
                                         10ULL,
                                         100ULL,
                                         1000ULL,
                                         10000ULL,
                                         100000ULL,
                                         1000000ULL,
                                         10000000ULL,
                                         100000000ULL};

// Marks, in each byte of `w`, whether it ends a plain string: a quote, a
// byte below 0x20 or from 0x7F on, or a backslash. Exact for every byte.
[[gnu::always_inline]] inline std::uint64_t stringStops(std::uint64_t w)
{
    const std::uint64_t below = (w - 0x20 * ones) & ~w & highs;      // a byte < 0x20 (exact up to the first)
    const std::uint64_t above = (((w & ~highs) + ones) | w) & highs; // a byte >= 0x7F
    const std::uint64_t q = w ^ (0x22 * ones);
    const std::uint64_t quote = (q - ones) & ~q & highs; // a byte == '"' (exact up to the first)
    const std::uint64_t x = w ^ (0x5c * ones);
    const std::uint64_t slash = (x - ones) & ~x & highs; // a byte == '\\' (exact up to the first)
    return below | above | quote | slash;
}

bool isStringStop(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u > 0x7e || u == '\\' || u == '"';
}

[[gnu::always_inline]] inline bool sameBytes(const QByteArray &key, QByteArrayView text)
{
    const qsizetype n = text.size();
    if (key.size() != n)
        return false;
    const char *a = key.constData();
    const char *b = text.data();
    if (n < 8)
        return std::memcmp(a, b, size_t(n)) == 0;
    // Word by word; the last word may overlap the one before it.
    for (qsizetype i = 0; i + 8 < n; i += 8) {
        if (load8(a + i) != load8(b + i))
            return false;
    }
    return load8(a + n - 8) == load8(b + n - 8);
}

// A cursor over bytes in the store's own line form. It never reads at or
// past `end`.
class Scanner {
public:
    Scanner(const char *begin, const char *end) : m_p(begin), m_end(end) {}

    const char *position() const { return m_p; }

    template <size_t N>
    bool literal(const char (&text)[N])
    {
        constexpr size_t length = N - 1;
        if (size_t(m_end - m_p) < length || std::memcmp(m_p, text, length) != 0)
            return false;
        m_p += length;
        return true;
    }

    // The rest of a string whose opening quote was read, up to and including
    // the closing quote. Only printable ASCII without escapes is taken; the
    // first byte that is not ends the scan, so a line feed is never passed.
    [[gnu::always_inline]] bool plainString(QByteArrayView &out)
    {
        const char *p = m_p;
        for (;;) {
            if (m_end - p >= 8) {
                const std::uint64_t stops = stringStops(load8(p));
                if (!stops) {
                    p += 8;
                    continue;
                }
                p += firstMarkedByte(stops);
            } else {
                while (p != m_end && !isStringStop(*p))
                    ++p;
                if (p == m_end)
                    return false;
            }
            break;
        }
        if (*p != '"')
            return false;
        out = QByteArrayView(m_p, p - m_p);
        m_p = p + 1;
        return true;
    }

    // The rest of a string whose opening quote was read when it is exactly
    // `key` (known to be plain), up to and including the closing quote.
    [[gnu::always_inline]] bool knownString(const QByteArray &key)
    {
        const qsizetype n = key.size();
        if (m_end - m_p <= n || m_p[n] != '"' || !sameBytes(key, QByteArrayView(m_p, n)))
            return false;
        m_p += n + 1;
        return true;
    }

    // A number in JSON's grammar whose value converts without trouble.
    [[gnu::always_inline]] bool number(double &out)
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
            digitCount = digits(mantissa);
        } else {
            return false;
        }
        if (m_p != m_end && *m_p == '.') {
            ++m_p;
            fractionDigits = digits(mantissa);
            if (fractionDigits == 0)
                return false;
            digitCount += fractionDigits;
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
            // (An integer needs no division at all.)
            const double magnitude = fractionDigits == 0 ? double(mantissa) : double(mantissa) / powers[fractionDigits];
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
    // Reads a run of digits into `mantissa` (which only stays meaningful
    // while at most 19 digits were read in all); returns their count.
    [[gnu::always_inline]] int digits(std::uint64_t &mantissa)
    {
        const char *from = m_p;
        while (m_end - m_p >= 8) {
            const std::uint64_t w = load8(m_p);
            const int n = leadingDigits(w);
            if (n == 0)
                return int(m_p - from);
            mantissa = mantissa * powersOfTen[n] + digitsValue(w, n);
            m_p += n;
            if (n < 8)
                return int(m_p - from);
        }
        while (m_p != m_end && isDigit(*m_p)) {
            mantissa = mantissa * 10 + std::uint64_t(*m_p - '0');
            ++m_p;
        }
        return int(m_p - from);
    }

    const char *m_p;
    const char *m_end;
};

// A short fingerprint of a text for the intern caches.
inline std::uint64_t fingerprint(QByteArrayView text)
{
    const qsizetype n = text.size();
    const char *p = text.data();
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    if (n >= 8) {
        head = load8(p);
        tail = load8(p + n - 8);
    } else {
        for (qsizetype i = 0; i < n; ++i)
            head = (head << 8) | static_cast<unsigned char>(p[i]);
    }
    std::uint64_t h = (head * 0x9E3779B97F4A7C15ULL) ^ (tail + std::uint64_t(n)) * 0xC2B2AE3D27D4EB4FULL;
    return h ^ (h >> 29);
}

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

const HistoryLineReader::CacheSlot &HistoryLineReader::internCached(TextPool &pool, InternCache &cache,
                                                                     QByteArrayView text)
{
    // Each text has two places it may stand in.
    const std::uint64_t print = fingerprint(text);
    CacheSlot &first = cache[print >> (64 - cacheBits)];
    if (first.used && sameBytes(first.key, text))
        return first;
    CacheSlot &second = cache[(print >> (32 - cacheBits)) & ((1u << cacheBits) - 1)];
    if (second.used && sameBytes(second.key, text))
        return second;
    const quint32 index = pool.intern(text);
    CacheSlot &slot = !first.used ? first : second;
    slot.key = text.toByteArray();
    slot.index = index;
    slot.used = true;
    return slot;
}

[[gnu::always_inline]] inline const char *HistoryLineReader::scan(const char *begin, const char *end,
                                                                  HistoryRecord &record, Ending ending)
{
    Scanner in(begin, end);
    // The series that followed the last line's series before is tried
    // first: a plain comparison of its texts, where they are in the line.
    Guess &guess = m_guesses[guessIndex(m_previousSeries)];
    const bool guessed = guess.after == m_previousSeries;
    const CacheSlot *account = guessed ? guess.account : nullptr;
    const CacheSlot *metric = guessed ? guess.metric : nullptr;
    QByteArrayView accountText;
    QByteArrayView metricText;

    if (!in.literal(R"({"account":")"))
        return nullptr;
    if (!account || !in.knownString(account->key)) {
        account = nullptr;
        if (!in.plainString(accountText))
            return nullptr;
    }
    if (!in.literal(R"(,"date":)") || !in.number(record.date))
        return nullptr;
    if (!in.literal(R"(,"metric":")"))
        return nullptr;
    if (!metric || !in.knownString(metric->key)) {
        metric = nullptr;
        if (!in.plainString(metricText) || metricText.isEmpty())
            return nullptr;
    }
    if (in.literal(R"(,"resetsAt":)")) {
        if (!in.number(record.resetsAt))
            return nullptr;
        record.hasReset = 1;
    }
    if (!in.literal(R"(,"usedPercent":)") || !in.number(record.usedPercent) || !in.literal("}"))
        return nullptr;
    const char *after = in.position();
    if (ending == Ending::atEnd ? after != end : after == end || *after != '\n')
        return nullptr;

    if (!metric)
        metric = &internCached(*m_metrics, m_metricCache, metricText);
    if (metric->index >= HistoryRecord::metricLimit)
        return nullptr;
    if (!account)
        account = &internCached(*m_accounts, m_accountCache, accountText);
    record.account = account->index;
    record.metric = metric->index;
    guess.after = m_previousSeries;
    guess.account = account;
    guess.metric = metric;
    m_previousSeries = record.series();
    return after;
}

std::optional<HistoryRecord> HistoryLineReader::fast(QByteArrayView line)
{
    HistoryRecord record;
    if (!scan(line.data(), line.data() + line.size(), record, Ending::atEnd))
        return std::nullopt;
    return record;
}

std::optional<HistoryRecord> HistoryLineReader::readAt(const char *begin, const char *end, const char *&lineFeed)
{
    HistoryRecord record;
    const char *after = scan(begin, end, record, Ending::lineFeed);
    if (!after)
        return std::nullopt;
    lineFeed = after;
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
