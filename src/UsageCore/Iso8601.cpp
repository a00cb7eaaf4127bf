/*
 * Converts between seconds since 1970 and ISO 8601 text without any date library. For writing,
 * breakDown() splits a time into UTC calendar fields, and both output forms pad and join them. For
 * reading, parseWith() walks the text once with a Reader, checks the ranges and turns the fields
 * back into seconds. The two day-count functions are inverses of each other and carry both
 * directions.
 */
#include "UsageCore/Iso8601.h"

#include <cmath>

namespace UsageCore::Iso8601 {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d)
{
    // Years are counted from March, which puts the leap day last. 1970-01-01 thus belongs to year
    // 1969: era 4, year 369 of the era, day 306 of the year, day 135080 of the era, and 4 · 146097
    // + 135080 - 719468 = 0.
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468;
}

struct Civil {
    qint64 year;
    unsigned month;
    unsigned day;
};

Civil civilFromDays(qint64 z)
{
    z += 719468;
    // Division rounds toward zero, so negative values are shifted first to get the floor;
    // otherwise the day within the era would be negative.
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 y = qint64(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    // Month 0 is March here, so 10 and 11 are January and February, which belong to the next
    // calendar year; the return line adds it.
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {y + (m <= 2), m, d};
}

bool isLeap(qint64 y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

unsigned daysInMonth(qint64 y, unsigned m)
{
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be 1 to 12; parseWith() tests it before calling.
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// First and last second (exclusive) of the years 0000–9999.
const double firstSecond = double(daysFromCivil(0, 1, 1)) * 86400.0;
const double endSecond = double(daysFromCivil(10000, 1, 1)) * 86400.0;

struct Broken {
    Civil date;
    int hour, minute, second;
};

std::optional<Broken> breakDown(Timestamp t)
{
    if (!std::isfinite(t))
        return std::nullopt;
    const double whole = std::floor(t);
    if (whole < firstSecond || whole >= endSecond)
        return std::nullopt;
    const auto seconds = qint64(whole);
    qint64 days = seconds / 86400;
    qint64 rest = seconds % 86400;
    // Before 1970 the remainder is negative and borrows a day: -0.5 floors to -1, which becomes
    // day -1 and second 86399, so 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    return Broken{civilFromDays(days), int(rest / 3600), int(rest / 60 % 60), int(rest % 60)};
}

QString pad(qint64 value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// A cursor over the text. A failed literal() moves nothing, so another character can be tried, but
// a failed digits() may have consumed some, and the caller must give up.
class Reader {
public:
    explicit Reader(QStringView text) : m_text(text) {}

    bool digits(int count, int &value)
    {
        value = 0;
        for (int i = 0; i < count; ++i) {
            if (m_pos >= m_text.size())
                return false;
            const char16_t c = m_text[m_pos].unicode();
            if (c < u'0' || c > u'9')
                return false;
            value = value * 10 + (c - u'0');
            ++m_pos;
        }
        return true;
    }
    bool literal(char16_t c)
    {
        if (m_pos < m_text.size() && m_text[m_pos].unicode() == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    bool peekDigit() const
    {
        return m_pos < m_text.size() && m_text[m_pos].unicode() >= u'0' && m_text[m_pos].unicode() <= u'9';
    }
    bool atEnd() const { return m_pos == m_text.size(); }

private:
    QStringView m_text;
    qsizetype m_pos = 0;
};

std::optional<Timestamp> parseWith(QStringView text, bool allowFraction)
{
    Reader r(text);
    int year, month, day, hour, minute, second;
    if (!r.digits(4, year) || !r.literal(u'-') || !r.digits(2, month) || !r.literal(u'-')
        || !r.digits(2, day) || !r.literal(u'T') || !r.digits(2, hour) || !r.literal(u':')
        || !r.digits(2, minute) || !r.literal(u':') || !r.digits(2, second))
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || unsigned(day) > daysInMonth(year, unsigned(month)) || hour > 23
        || minute > 59 || second > 59)
        return std::nullopt;
    // Stays 0 when fractions are not allowed; a '.' is then left unread and fails the zone test
    // below.
    qint64 millis = 0;
    if (allowFraction && r.literal(u'.')) {
        if (!r.peekDigit())
            return std::nullopt;
        int scale = 100;
        while (r.peekDigit()) {
            int digit;
            r.digits(1, digit);
            millis += digit * scale;
            // The scale runs 100, 10, 1 and then 0, so further digits are read but add nothing:
            // ".2509" gives 250.
            scale /= 10;
        }
    }
    qint64 offset = 0;
    if (!r.literal(u'Z')) {
        int sign;
        if (r.literal(u'+'))
            sign = 1;
        else if (r.literal(u'-'))
            sign = -1;
        else
            return std::nullopt;
        int oh, om;
        if (!r.digits(2, oh) || !r.literal(u':') || !r.digits(2, om) || oh > 23 || om > 59)
            return std::nullopt;
        // Local time is ahead of UTC for a positive offset, so it is subtracted below: 14:05+02:00
        // is 12:05 UTC. Near the ends of the year range this can give a time that format()
        // refuses.
        offset = sign * (qint64(oh) * 3600 + qint64(om) * 60);
    }
    if (!r.atEnd())
        return std::nullopt;
    const qint64 seconds = daysFromCivil(year, unsigned(month), unsigned(day)) * 86400 + hour * 3600
        + minute * 60 + second - offset;
    return double(seconds) + double(millis) / 1000.0;
}

} // namespace

std::optional<QString> format(Timestamp t)
{
    const auto b = breakDown(t);
    if (!b)
        return std::nullopt;
    return QStringLiteral("%1-%2-%3T%4:%5:%6Z")
        .arg(pad(b->date.year, 4), pad(b->date.month, 2), pad(b->date.day, 2), pad(b->hour, 2),
             pad(b->minute, 2), pad(b->second, 2));
}

std::optional<QString> compactStamp(Timestamp t)
{
    const auto b = breakDown(t);
    if (!b)
        return std::nullopt;
    return QStringLiteral("%1%2%3T%4%5%6Z")
        .arg(pad(b->date.year, 4), pad(b->date.month, 2), pad(b->date.day, 2), pad(b->hour, 2),
             pad(b->minute, 2), pad(b->second, 2));
}

std::optional<Timestamp> parse(QStringView text)
{
    return parseWith(text, false);
}

std::optional<Timestamp> parseProvider(QStringView text)
{
    return parseWith(text, true);
}

} // namespace UsageCore::Iso8601
