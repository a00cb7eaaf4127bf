#include "UsageCore/Decimal.h"

// Placeholder while the exact arithmetic lands.
namespace UsageCore {

Decimal::Decimal(long long value) : m_mantissa(value) {}
Decimal::Decimal(long long mantissa, int exponent) : m_mantissa(mantissa), m_exponent(exponent) {}
std::optional<Decimal> Decimal::fromString(QStringView) { return std::nullopt; }
std::optional<Decimal> Decimal::fromDouble(double) { return std::nullopt; }
Decimal Decimal::nan() { Decimal d; d.m_nan = true; return d; }
QString Decimal::toString() const { return {}; }
double Decimal::toDouble() const { return 0; }
int Decimal::significantDigits() const { return 1; }
Decimal Decimal::operator-() const { return *this; }
Decimal operator+(const Decimal &a, const Decimal &) { return a; }
Decimal operator-(const Decimal &a, const Decimal &) { return a; }
Decimal operator*(const Decimal &a, const Decimal &) { return a; }
Decimal operator/(const Decimal &a, const Decimal &) { return a; }
bool operator==(const Decimal &a, const Decimal &b) { return a.m_mantissa == b.m_mantissa && a.m_exponent == b.m_exponent && a.m_nan == b.m_nan; }
std::partial_ordering operator<=>(const Decimal &, const Decimal &) { return std::partial_ordering::equivalent; }

} // namespace UsageCore
