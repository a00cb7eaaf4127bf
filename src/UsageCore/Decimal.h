#pragma once

#include <QString>
#include <QStringView>
#include <compare>
#include <optional>

namespace UsageCore {

// An exact decimal number (money amounts): a mantissa of at most 34
// significant digits and a power-of-ten exponent, kept normalised so that
// 10 and 10.00 are the same value. Results of arithmetic are rounded to 34
// significant digits (half away from zero). Division by zero, like any
// operation on NaN, gives NaN.
class Decimal;
size_t qHash(const Decimal &d, size_t seed = 0);

class Decimal {
public:
    Decimal() = default;
    Decimal(int value) : Decimal(static_cast<long long>(value)) {}
    Decimal(long long value);
    Decimal(long long mantissa, int exponent);

    // "12", "-0.5", "+1.25e3"; the whole text, no white space. None when it
    // is not a number or too large (beyond 10^161). Exponents below -128 round off.
    static std::optional<Decimal> fromString(QStringView text);
    // Through the double's shortest round-trip text, so 0.1 becomes exactly 0.1.
    // None for a value that is not finite.
    static std::optional<Decimal> fromDouble(double value);
    static Decimal nan();

    // Plain notation without exponent ("10", "0.25", "-1000"); "NaN" for NaN.
    QString toString() const;
    // The nearest double (NaN for NaN).
    double toDouble() const;

    bool isNaN() const { return m_nan; }
    bool isZero() const { return !m_nan && m_mantissa == 0; }
    bool isNegative() const { return !m_nan && m_mantissa < 0; }
    // The value's digits and power of ten after normalisation.
    int exponent() const { return m_exponent; }
    // Number of significant digits (1 for zero).
    int significantDigits() const;

    Decimal operator-() const;
    friend Decimal operator+(const Decimal &a, const Decimal &b);
    friend Decimal operator-(const Decimal &a, const Decimal &b);
    friend Decimal operator*(const Decimal &a, const Decimal &b);
    friend Decimal operator/(const Decimal &a, const Decimal &b);
    Decimal &operator+=(const Decimal &b) { return *this = *this + b; }
    Decimal &operator-=(const Decimal &b) { return *this = *this - b; }
    Decimal &operator*=(const Decimal &b) { return *this = *this * b; }
    Decimal &operator/=(const Decimal &b) { return *this = *this / b; }

    // Equal values compare equal whatever their written scale; NaN equals NaN
    // but is unordered against everything.
    friend bool operator==(const Decimal &a, const Decimal &b);
    friend std::partial_ordering operator<=>(const Decimal &a, const Decimal &b);

    static constexpr int maxDigits = 34;

    friend size_t qHash(const Decimal &d, size_t seed);

private:
    __int128 m_mantissa = 0;
    int m_exponent = 0;
    bool m_nan = false;

    friend struct DecimalOps;
};

} // namespace UsageCore
