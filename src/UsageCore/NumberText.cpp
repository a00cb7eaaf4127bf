/*
 * Turns text into doubles and back with from_chars and to_chars, which ignore the locale, so a
 * decimal comma never slips in. One parser demands that the whole text is a number; the other cuts
 * out the longest leading number first and then converts only that. Both take the sign off
 * themselves, because from_chars refuses a plus, and put it back at the end.
 */
#include "UsageCore/NumberText.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace UsageCore::NumberText {

namespace {

// The text as ASCII bytes; none when any character is outside ASCII.
std::optional<std::string> ascii(QStringView text)
{
    std::string out;
    out.reserve(size_t(text.size()));
    for (QChar c : text) {
        // Must come before the narrowing: U+0131 cut down to one byte would pass as the digit 1.
        if (c.unicode() > 0x7f)
            return std::nullopt;
        out.push_back(char(c.unicode()));
    }
    return out;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::optional<double> parseCDouble(QStringView text)
{
    const auto bytes = ascii(text);
    if (!bytes || bytes->empty())
        return std::nullopt;
    const char *p = bytes->data();
    const char *end = p + bytes->size();
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // from_chars would take a second sign itself.
    if (p == end || *p == '+' || *p == '-')
        return std::nullopt;
    auto format = std::chars_format::general;
    // from_chars does not know the "0x" prefix, so it is skipped here: "0x1F" gives 31. A bare
    // "0x" stays in the decimal format, where reading stops at the x and the text is refused.
    if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        // "0x-1" would otherwise get through, as from_chars takes a minus of its own.
        if (*p == '+' || *p == '-')
            return std::nullopt;
        format = std::chars_format::hex;
    }
    double value = 0;
    const auto [ptr, ec] = std::from_chars(p, end, value, format);
    // "1.5x" fails because reading stops early, "1e999" because it is out of range.
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return negative ? -value : value;
}

QString shortest(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating null, so the length comes from the returned pointer.
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString general6(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

std::optional<double> parseLeadingNumber(QStringView text)
{
    // Take the longest prefix shaped like [sign] digits [. digits] [e [sign] digits].
    std::string prefix;
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Gives a null character past the end and for anything outside ASCII. No syntax test matches
    // it, so the scans below stop there without checking bounds.
    auto at = [&](qsizetype k) -> char {
        return k < n && text[k].unicode() < 0x80 ? char(text[k].unicode()) : '\0';
    };
    if (at(i) == '+' || at(i) == '-')
        prefix.push_back(at(i++));
    bool digits = false;
    while (isDigit(at(i))) {
        prefix.push_back(at(i++));
        digits = true;
    }
    if (at(i) == '.') {
        std::string fraction = ".";
        qsizetype k = i + 1;
        bool fractionDigits = false;
        while (isDigit(at(k))) {
            fraction.push_back(at(k++));
            fractionDigits = true;
        }
        // The point counts only with a digit on one side: "5." and ".5" are numbers, "." is not.
        if (fractionDigits || digits) {
            prefix += fraction;
            i = k;
            digits = digits || fractionDigits;
        }
    }
    if (!digits)
        return std::nullopt;
    // The exponent is gathered apart and added only once it has a digit, so "12em" and "12e+" both
    // give 12. An upper-case E is stored as "e", which the range check below searches for.
    if (at(i) == 'e' || at(i) == 'E') {
        std::string exponent = "e";
        qsizetype k = i + 1;
        if (at(k) == '+' || at(k) == '-')
            exponent.push_back(at(k++));
        bool exponentDigits = false;
        while (isDigit(at(k))) {
            exponent.push_back(at(k++));
            exponentDigits = true;
        }
        if (exponentDigits)
            prefix += exponent;
    }
    const char *p = prefix.data();
    const char *end = p + prefix.size();
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    double value = 0;
    const auto [ptr, ec] = std::from_chars(p, end, value, std::chars_format::general);
    if (ptr == p)
        return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        // Like a decimal reader: overflow saturates, underflow is zero.
        const bool huge = std::any_of(prefix.begin(), prefix.end(), [](char c) { return c == 'e'; })
            ? prefix.find("e-") == std::string::npos
            : true;
        // from_chars leaves value untouched when out of range, so it is set here: "1e999" becomes
        // infinity, "1e-999" zero.
        value = huge ? HUGE_VAL : 0.0;
    }
    return negative ? -value : value;
}

} // namespace UsageCore::NumberText
