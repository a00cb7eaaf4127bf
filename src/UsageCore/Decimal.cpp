/*
 * Does decimal arithmetic on strings of digits. The operators pass their operands to DecimalOps,
 * which takes the mantissas apart into digit strings, computes on those with sign and exponent
 * held separately, and hands the raw result to make() to be rounded and packed. Integer
 * constructors and the text parser end in make() too, so equal values share one mantissa and
 * exponent, and equality and hashing rely on that. NaN is a flag that add, multiply and divide
 * test before anything else.
 */
#include "UsageCore/Decimal.h"

#include "UsageCore/NumberText.h"

#include <QHash>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace UsageCore {

// Arbitrary-length work on decimal digit strings ("0"–"9", most significant
// first); results are brought back to at most 34 digits by make().
struct DecimalOps {
    // Digits below 10^-128 are rounded away, while make() turns an exponent above 127 into NaN.
    static constexpr int minExponent = -128;
    static constexpr int maxExponent = 127;

    static std::string digitsOf(unsigned __int128 value)
    {
        if (value == 0)
            return "0";
        std::string out;
        while (value > 0) {
            out.push_back(char('0' + int(value % 10)));
            value /= 10;
        }
        std::reverse(out.begin(), out.end());
        return out;
    }

    static unsigned __int128 magnitude(const Decimal &d)
    {
        return d.m_mantissa < 0 ? static_cast<unsigned __int128>(-d.m_mantissa)
                                : static_cast<unsigned __int128>(d.m_mantissa);
    }

    static std::string digitsOf(const Decimal &d) { return digitsOf(magnitude(d)); }

    // Leaves an empty string, not "0", when all digits are zeros; make() takes that for the value
    // zero.
    static void stripLeadingZeros(std::string &digits)
    {
        const auto first = digits.find_first_not_of('0');
        digits.erase(0, first == std::string::npos ? digits.size() : first);
    }

    // Increments a digit string by one unit in its last place.
    static void increment(std::string &digits)
    {
        // Trailing nines turn to zeros until a digit can take the one: "199" gives "200", and "99"
        // needs a new leading digit to give "100".
        int i = int(digits.size()) - 1;
        while (i >= 0 && digits[size_t(i)] == '9')
            digits[size_t(i--)] = '0';
        if (i < 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[size_t(i)];
    }

    // Drops `count` trailing digits, rounding half away from zero on the first dropped one.
    static void dropDigits(std::string &digits, long long &exponent, long long count)
    {
        if (count <= 0)
            return;
        if (count > (long long)digits.size()) {
            digits.clear();
            exponent += count;
            return;
        }
        // With "1250" and a count of 2, the dropped '5' rounds "12" up to "13" and the exponent
        // grows by 2.
        const bool up = digits[digits.size() - size_t(count)] >= '5';
        digits.resize(digits.size() - size_t(count));
        exponent += count;
        if (up) {
            if (digits.empty())
                digits = "1";
            else
                increment(digits);
        }
    }

    // Turns a sign, raw digits of any length and an exponent into the value's one normal form: at
    // most 34 digits, no trailing zeros, exponent within range. Zero comes out as the default
    // Decimal, so there is no negative zero.
    static Decimal make(bool negative, std::string digits, long long exponent)
    {
        stripLeadingZeros(digits);
        if (digits.empty())
            return Decimal();
        if ((long long)digits.size() > Decimal::maxDigits)
            dropDigits(digits, exponent, (long long)digits.size() - Decimal::maxDigits);
        // Rounding up may have made one digit more ("999…" → "1000…").
        if ((long long)digits.size() > Decimal::maxDigits)
            dropDigits(digits, exponent, (long long)digits.size() - Decimal::maxDigits);
        // Zeros go before the lower limit is applied, giving a small exponent the chance to rise:
        // "100" at -130 becomes "1" at -128 and nothing is rounded off.
        while (digits.size() > 1 && digits.back() == '0') {
            digits.pop_back();
            ++exponent;
        }
        if (exponent < minExponent)
            dropDigits(digits, exponent, minExponent - exponent);
        stripLeadingZeros(digits);
        if (digits.empty())
            return Decimal();
        // Rounding at the lower limit can make new trailing zeros: "95" at -129 becomes "10" at
        // -128, then "1" at -127.
        while (digits.size() > 1 && digits.back() == '0') {
            digits.pop_back();
            ++exponent;
        }
        if (exponent > maxExponent)
            return Decimal::nan();
        // At most 34 digits are left, so the value fits in 128 bits with room for the sign.
        unsigned __int128 value = 0;
        for (char c : digits)
            value = value * 10 + unsigned(c - '0');
        Decimal d;
        d.m_mantissa = negative ? -static_cast<__int128>(value) : static_cast<__int128>(value);
        d.m_exponent = int(exponent);
        return d;
    }

    // Longer means larger only while neither string has leading zeros; add() keeps to that by
    // passing the digits of non-zero values.
    static int compareDigits(const std::string &a, const std::string &b)
    {
        if (a.size() != b.size())
            return a.size() < b.size() ? -1 : 1;
        return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    }

    static std::string addDigits(const std::string &a, const std::string &b)
    {
        std::string out;
        int carry = 0;
        // Runs one step past the longer operand while a carry is left: "95" plus "7" gives "102".
        for (size_t i = 0; i < std::max(a.size(), b.size()) || carry; ++i) {
            int sum = carry;
            if (i < a.size())
                sum += a[a.size() - 1 - i] - '0';
            if (i < b.size())
                sum += b[b.size() - 1 - i] - '0';
            out.push_back(char('0' + sum % 10));
            carry = sum / 10;
        }
        std::reverse(out.begin(), out.end());
        return out;
    }

    // a - b with a ≥ b.
    static std::string subtractDigits(const std::string &a, const std::string &b)
    {
        std::string out;
        int borrow = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            int diff = (a[a.size() - 1 - i] - '0') - borrow - (i < b.size() ? b[b.size() - 1 - i] - '0' : 0);
            // With a smaller than b the last borrow would be lost, so add() compares first and
            // puts the larger magnitude in front.
            borrow = diff < 0;
            if (diff < 0)
                diff += 10;
            out.push_back(char('0' + diff));
        }
        std::reverse(out.begin(), out.end());
        stripLeadingZeros(out);
        return out.empty() ? "0" : out;
    }

    // Position just above the most significant digit (number of digits + exponent).
    static long long top(const Decimal &d) { return (long long)digitsOf(d).size() + d.m_exponent; }

    // Brings both operands to the smaller exponent by appending zeros, then adds or subtracts the
    // digit strings according to the signs. In 1.5 + 0.25, 15 at -1 becomes "150" at -2, and
    // adding "25" gives 175 at -2.
    static Decimal add(const Decimal &a, const Decimal &b)
    {
        if (a.m_nan || b.m_nan)
            return Decimal::nan();
        if (a.isZero())
            return b;
        if (b.isZero())
            return a;
        // An operand entirely below the other's 34 digits cannot change the rounded sum.
        if (top(a) - top(b) > Decimal::maxDigits + 2)
            return a;
        if (top(b) - top(a) > Decimal::maxDigits + 2)
            return b;
        const long long exponent = std::min(a.m_exponent, b.m_exponent);
        const std::string da = digitsOf(a) + std::string(size_t(a.m_exponent - exponent), '0');
        const std::string db = digitsOf(b) + std::string(size_t(b.m_exponent - exponent), '0');
        const bool na = a.m_mantissa < 0;
        const bool nb = b.m_mantissa < 0;
        if (na == nb)
            return make(na, addDigits(da, db), exponent);
        const int cmp = compareDigits(da, db);
        if (cmp == 0)
            return Decimal();
        return cmp > 0 ? make(na, subtractDigits(da, db), exponent) : make(nb, subtractDigits(db, da), exponent);
    }

    static Decimal multiply(const Decimal &a, const Decimal &b)
    {
        if (a.m_nan || b.m_nan)
            return Decimal::nan();
        const std::string da = digitsOf(a);
        const std::string db = digitsOf(b);
        // Each column first collects its products, and carries are settled afterwards from the
        // right. 12 × 34 gives the columns 0, 3, 10, 8, then 0, 4, 0, 8; make() drops the leading
        // zero.
        std::vector<int> product(da.size() + db.size(), 0);
        for (size_t i = 0; i < da.size(); ++i)
            for (size_t j = 0; j < db.size(); ++j)
                product[i + j + 1] += (da[i] - '0') * (db[j] - '0');
        for (size_t k = product.size() - 1; k > 0; --k) {
            product[k - 1] += product[k] / 10;
            product[k] %= 10;
        }
        std::string digits;
        for (int p : product)
            digits.push_back(char('0' + p));
        return make((a.m_mantissa < 0) != (b.m_mantissa < 0), digits, (long long)a.m_exponent + b.m_exponent);
    }

    static Decimal divide(const Decimal &a, const Decimal &b)
    {
        // The divisor is tested before the dividend, so 0 / 0 is NaN and not zero.
        if (a.m_nan || b.m_nan || b.isZero())
            return Decimal::nan();
        if (a.isZero())
            return Decimal();
        const std::string da = digitsOf(a);
        const unsigned __int128 divisor = magnitude(b);
        // Long division, one digit at a time: the remainder stays below the
        // divisor (< 10^34), so remainder·10 + 9 fits in 128 bits.
        std::string quotient;
        unsigned __int128 remainder = 0;
        long long exponent = (long long)a.m_exponent - b.m_exponent;
        size_t significant = 0;
        size_t i = 0;
        // Two digits beyond the 34 kept: the first decides the rounding.
        while (i < da.size() || (significant < size_t(Decimal::maxDigits) + 2 && remainder != 0)) {
            int digit = 0;
            if (i < da.size()) {
                digit = da[i++] - '0';
            } else {
                // Past the last digit of a, zeros are brought down, each moving the point one
                // place. 1 / 8 yields the digits "0125" with the exponent at -3, which is 0.125.
                --exponent;
            }
            remainder = remainder * 10 + unsigned(digit);
            const auto q = unsigned(remainder / divisor);
            remainder %= divisor;
            quotient.push_back(char('0' + q));
            // Counting starts at the first non-zero digit, so leading zeros of the quotient cost
            // no precision.
            if (significant > 0 || q != 0)
                ++significant;
        }
        // A remainder still left can be ignored, as rounding half away from zero looks at the
        // first dropped digit alone.
        return make((a.m_mantissa < 0) != (b.m_mantissa < 0), quotient, exponent);
    }

    static int compareMagnitude(const Decimal &a, const Decimal &b)
    {
        // Zero comes first because its single digit gives it a top of 1, which would rank it above
        // 0.01 with a top of -1.
        if (a.isZero() || b.isZero())
            return a.isZero() ? (b.isZero() ? 0 : -1) : 1;
        if (top(a) != top(b))
            return top(a) < top(b) ? -1 : 1;
        std::string da = digitsOf(a);
        std::string db = digitsOf(b);
        // With equal tops the digits line up on the left, so zeros on the right make them
        // comparable: 120 (12 at 1) against 123 compares "120" with "123".
        const size_t width = std::max(da.size(), db.size());
        da.resize(width, '0');
        db.resize(width, '0');
        return da.compare(db) < 0 ? -1 : (da == db ? 0 : 1);
    }
};

Decimal::Decimal(long long value) : Decimal(value, 0) {}

Decimal::Decimal(long long mantissa, int exponent)
{
    const bool negative = mantissa < 0;
    // Widened before negating, because the smallest long long has no positive counterpart in its
    // own type.
    const auto magnitude = negative ? static_cast<unsigned __int128>(-static_cast<__int128>(mantissa))
                                    : static_cast<unsigned __int128>(mantissa);
    *this = DecimalOps::make(negative, DecimalOps::digitsOf(magnitude), exponent);
}

Decimal Decimal::nan()
{
    Decimal d;
    d.m_nan = true;
    return d;
}

// Collects the digits without the point and counts the exponent down for each fraction digit:
// "1.25e3" gives "125" with -2 + 3 = 1, which is 1250. One side of the point may be empty, as in
// ".5" or "5.", but not both.
std::optional<Decimal> Decimal::fromString(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Past the end this yields a null character, which matches none of the tests below, so they
    // need no bounds checks.
    auto at = [&](qsizetype k) -> char16_t { return k < n ? text[k].unicode() : u'\0'; };
    auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    bool negative = false;
    if (at(i) == u'+' || at(i) == u'-')
        negative = at(i++) == u'-';
    std::string digits;
    long long exponent = 0;
    bool any = false;
    while (isDigit(at(i))) {
        digits.push_back(char(at(i++)));
        any = true;
    }
    if (at(i) == u'.') {
        ++i;
        while (isDigit(at(i))) {
            digits.push_back(char(at(i++)));
            --exponent;
            any = true;
        }
    }
    if (!any)
        return std::nullopt;
    if (at(i) == u'e' || at(i) == u'E') {
        ++i;
        bool negativeExponent = false;
        if (at(i) == u'+' || at(i) == u'-')
            negativeExponent = at(i++) == u'-';
        if (!isDigit(at(i)))
            return std::nullopt;
        long long e = 0;
        while (isDigit(at(i))) {
            // The cap prevents overflow yet stays far outside the range, so "1e99999999999" still
            // ends as too large and "1e-99999999999" as zero.
            e = std::min<long long>(e * 10 + (at(i++) - u'0'), 1'000'000'000LL);
        }
        exponent += negativeExponent ? -e : e;
    }
    if (i != n)
        return std::nullopt;
    const Decimal d = DecimalOps::make(negative, digits, exponent);
    if (d.isNaN())
        return std::nullopt;
    return d;
}

std::optional<Decimal> Decimal::fromDouble(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    return fromString(NumberText::shortest(value));
}

QString Decimal::toString() const
{
    if (m_nan)
        return QStringLiteral("NaN");
    std::string digits = DecimalOps::digitsOf(*this);
    std::string out;
    if (m_exponent >= 0) {
        out = digits == "0" ? digits : digits + std::string(size_t(m_exponent), '0');
    } else {
        // The number of digits after the point: 125 at -2 is split into "1.25", while 5 at -3 is
        // filled up with two zeros to "0.005".
        const size_t fraction = size_t(-m_exponent);
        if (digits.size() > fraction)
            out = digits.substr(0, digits.size() - fraction) + "." + digits.substr(digits.size() - fraction);
        else
            out = "0." + std::string(fraction - digits.size(), '0') + digits;
    }
    if (m_mantissa < 0)
        out.insert(out.begin(), '-');
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

double Decimal::toDouble() const
{
    if (m_nan)
        return std::numeric_limits<double>::quiet_NaN();
    // std::from_chars ignores the locale, so a text such as "125e-2" reads the same everywhere.
    const std::string text = DecimalOps::digitsOf(*this) + "e" + std::to_string(m_exponent);
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range)
        value = 0; // only an underflow is possible within the exponent range
    return m_mantissa < 0 ? -value : value;
}

int Decimal::significantDigits() const
{
    return int(DecimalOps::digitsOf(*this).size());
}

Decimal Decimal::operator-() const
{
    Decimal d = *this;
    d.m_mantissa = -d.m_mantissa;
    return d;
}

Decimal operator+(const Decimal &a, const Decimal &b)
{
    return DecimalOps::add(a, b);
}

Decimal operator-(const Decimal &a, const Decimal &b)
{
    return DecimalOps::add(a, -b);
}

Decimal operator*(const Decimal &a, const Decimal &b)
{
    return DecimalOps::multiply(a, b);
}

Decimal operator/(const Decimal &a, const Decimal &b)
{
    return DecimalOps::divide(a, b);
}

bool operator==(const Decimal &a, const Decimal &b)
{
    // Two NaNs are equal here but unordered below, so for them a == b holds while a <= b does not.
    if (a.m_nan || b.m_nan)
        return a.m_nan && b.m_nan;
    // Comparing the fields is enough because of the normal form: 10 and 10.00 are both 1 at
    // exponent 1.
    return a.m_mantissa == b.m_mantissa && a.m_exponent == b.m_exponent;
}

std::partial_ordering operator<=>(const Decimal &a, const Decimal &b)
{
    if (a.m_nan || b.m_nan)
        return std::partial_ordering::unordered;
    const int sa = a.m_mantissa < 0 ? -1 : (a.m_mantissa > 0 ? 1 : 0);
    const int sb = b.m_mantissa < 0 ? -1 : (b.m_mantissa > 0 ? 1 : 0);
    if (sa != sb)
        return sa < sb ? std::partial_ordering::less : std::partial_ordering::greater;
    int cmp = DecimalOps::compareMagnitude(a, b);
    // Among negatives the larger magnitude is the smaller value, so -5 comes before -3.
    if (sa < 0)
        cmp = -cmp;
    return cmp < 0 ? std::partial_ordering::less
                   : (cmp == 0 ? std::partial_ordering::equivalent : std::partial_ordering::greater);
}

size_t qHash(const Decimal &d, size_t seed)
{
    // Equal values have equal text, NaN included, so the hash agrees with operator==.
    return qHash(d.toString(), seed);
}

} // namespace UsageCore
