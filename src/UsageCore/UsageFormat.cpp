#include "UsageCore/Tr.h"
#include "UsageCore/UsageFormat.h"
#include "UsageCore/DateFormatterCache.h"
#include "UsageCore/IcuText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>

#include <unicode/dtptngen.h>
#include <unicode/numberformatter.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace UsageCore::UsageFormat {

namespace {

using IcuText::fromIcu;
using IcuText::icuLocale;
using IcuText::icuZone;
using IcuText::toIcu;

// Largest whole number a double holds exactly; larger values are clamped
// before any text is built from them.
constexpr double maxExactInteger = 9007199254740992.0; // 2^53

// Timestamps handed to ICU stay inside ±275,000 years of 1970.
constexpr double maxMilliseconds = 8.64e15;

const QString enDash = QStringLiteral("\u2013");

// The locale's date pattern for a skeleton, or none when ICU has none.
std::optional<icu::UnicodeString> bestPattern(const icu::Locale &locale, const char16_t *skeleton)
{
    const QString found = IcuText::bestPattern(locale, QString::fromUtf16(skeleton));
    if (found.isEmpty())
        return std::nullopt;
    return toIcu(found);
}

icu::UnicodeString timePattern(const icu::Locale &locale, ClockStyle style)
{
    switch (style) {
    case ClockStyle::system:
        return bestPattern(locale, u"jmm").value_or(icu::UnicodeString(u"h:mm a"));
    case ClockStyle::twelveHour:
        return bestPattern(locale, u"hmma").value_or(icu::UnicodeString(u"h:mm a"));
    case ClockStyle::twentyFourHour:
        return bestPattern(locale, u"HHmm").value_or(icu::UnicodeString(u"HH:mm"));
    }
    return icu::UnicodeString(u"HH:mm");
}

// Names the zone icuZone() makes for that moment: a zone ICU knows by its
// identifier, any other by its fixed offset then.
QString zoneKey(const QTimeZone &zone, double milliseconds)
{
    if (!zone.isValid())
        return QStringLiteral("GMT");
    const QString id = QString::fromUtf8(zone.id());
    static thread_local QHash<QString, bool> known;
    auto it = known.constFind(id);
    if (it == known.constEnd()) {
        std::unique_ptr<icu::TimeZone> tz(icu::TimeZone::createTimeZone(toIcu(id)));
        it = known.insert(id, tz && *tz != icu::TimeZone::getUnknown());
    }
    if (*it)
        return id;
    const int offset = zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(qint64(milliseconds), Qt::UTC));
    return id + u'@' + QString::number(offset);
}

QDate calendarDay(double milliseconds, const QTimeZone &zone)
{
    const qint64 ms = qint64(milliseconds);
    return zone.isValid() ? QDateTime::fromMSecsSinceEpoch(ms, zone).date()
                          : QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).date();
}

double clampedMilliseconds(Timestamp t)
{
    return std::clamp(t * 1000.0, -maxMilliseconds, maxMilliseconds);
}

// An ISO 4217 code ICU can look up: three ASCII letters.
bool isCurrencyCode(const QString &currency)
{
    if (currency.size() != 3)
        return false;
    return std::all_of(currency.begin(), currency.end(), [](QChar c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    });
}

// Ties round away from zero (1,234.5 credits are 1,235cr).
QString formatNumber(const icu::number::LocalizedNumberFormatter &formatter, const Decimal &amount)
{
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray digits = amount.toString().toLatin1();
    const icu::number::FormattedNumber formatted =
        formatter.formatDecimal(icu::StringPiece(digits.constData(), int32_t(digits.size())), status);
    const icu::UnicodeString text = formatted.toString(status);
    if (U_FAILURE(status))
        return amount.toString();
    return fromIcu(text);
}

// The amount in the locale's plain number format.
QString plainNumber(const Decimal &amount, const icu::Locale &locale, const icu::number::Precision &precision)
{
    return formatNumber(icu::number::NumberFormatter::withLocale(locale).precision(precision).roundingMode(
                            UNUM_ROUND_HALFUP),
                        amount);
}

// The amount in the locale's currency format for the code. A text that is
// no currency code gets the plain number followed by the text.
QString currencyNumber(const Decimal &amount, const QString &currency, const icu::Locale &locale,
                       const icu::number::Precision &precision)
{
    if (!isCurrencyCode(currency)) {
        const QString number = plainNumber(amount, locale, precision);
        return currency.isEmpty() ? number : number + u' ' + currency;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::CurrencyUnit unit(toIcu(currency).getTerminatedBuffer(), status);
    if (U_FAILURE(status))
        return plainNumber(amount, locale, precision) + u' ' + currency;
    return formatNumber(
        icu::number::NumberFormatter::withLocale(locale).unit(unit).precision(precision).roundingMode(UNUM_ROUND_HALFUP),
        amount);
}

} // namespace

qint64 wholePercent(double value)
{
    if (std::isnan(value))
        return 0;
    double rounded = std::round(value);
    // A window is never shown as full before it is.
    if (value < 100 && rounded >= 100)
        rounded = 99;
    return qint64(std::clamp(rounded, 0.0, maxExactInteger));
}

QString percent(double value)
{
    if (!std::isfinite(value))
        return enDash;
    return QString::number(wholePercent(value)) + u'%';
}

qint64 countdownStep(Duration seconds)
{
    if (!(seconds > 0) || !std::isfinite(seconds))
        return -1;
    return qint64(std::min(std::trunc(seconds / 60), maxExactInteger));
}

QString countdown(Duration seconds)
{
    const qint64 minutes = countdownStep(seconds);
    if (minutes < 0)
        //: A time until a reset that has come: keep it short.
        return Tr::tr("now");
    if (minutes == 0)
        //: Less than one minute; a compact duration shown in narrow places.
        return Tr::tr("<1m");
    if (minutes < 60)
        //: %1 whole minutes; a compact duration shown in narrow places.
        return Tr::tr("%1m").arg(minutes);
    if (minutes < 1440) {
        const qint64 hours = minutes / 60;
        const qint64 rest = minutes % 60;
        //: %1 hours (and %2 minutes); a compact duration shown in narrow places.
        return rest == 0 ? Tr::tr("%1h").arg(hours) : Tr::tr("%1h %2m").arg(hours).arg(rest);
    }
    const qint64 days = minutes / 1440;
    const qint64 hours = (minutes / 60) % 24;
    //: %1 days (and %2 hours); a compact duration shown in narrow places.
    return hours == 0 ? Tr::tr("%1d").arg(days) : Tr::tr("%1d %2h").arg(days).arg(hours);
}

QString resetTime(Timestamp reset, Timestamp now, ClockStyle style, const QTimeZone &zone, const QLocale &locale)
{
    if (!std::isfinite(reset) || !std::isfinite(now))
        return enDash;
    const icu::Locale icuLoc = icuLocale(locale);
    const double resetMs = clampedMilliseconds(reset);
    const double nowMs = clampedMilliseconds(now);

    icu::UnicodeString pattern;
    if (calendarDay(resetMs, zone) != calendarDay(nowMs, zone)) {
        if (reset > now && reset - now < 518400)
            pattern = icu::UnicodeString(u"EEE ");
        else
            pattern = bestPattern(icuLoc, u"MMMd").value_or(icu::UnicodeString(u"MMM d")) + icu::UnicodeString(u", ");
    }
    pattern += timePattern(icuLoc, style);

    icu::SimpleDateFormat *formatter = DateFormatterCache::formatter(
        icuLoc, pattern, zoneKey(zone, resetMs), [&zone, resetMs] { return icuZone(zone, resetMs); });
    if (!formatter) {
        const QDateTime local = zone.isValid() ? QDateTime::fromMSecsSinceEpoch(qint64(resetMs), zone)
                                               : QDateTime::fromMSecsSinceEpoch(qint64(resetMs), Qt::UTC);
        return local.toString(QStringLiteral("HH:mm"));
    }
    icu::UnicodeString text;
    formatter->format(UDate(resetMs), text);
    return fromIcu(text);
}

QString money(const Decimal &amount, const QString &currency, const QLocale &locale)
{
    if (amount.isNaN())
        return enDash;
    const icu::Locale icuLoc = icuLocale(locale);
    if (currency == QStringView(creditsCurrency)) {
        const QString number = plainNumber(amount, icuLoc, icu::number::Precision::minMaxFraction(0, 2));
        return Tr::tr("%1 credits").arg(number);
    }
    return currencyNumber(amount, currency, icuLoc, icu::number::Precision::fixedFraction(2));
}

QString compactMoney(const Decimal &amount, const QString &currency, const QLocale &locale)
{
    if (amount.isNaN())
        return enDash;
    const icu::Locale icuLoc = icuLocale(locale);
    if (currency == QStringView(creditsCurrency))
        return plainNumber(amount, icuLoc, icu::number::Precision::integer()) + QStringLiteral("cr");
    const double magnitude = std::fabs(amount.toDouble());
    if (magnitude < 100)
        return currencyNumber(amount, currency, icuLoc, icu::number::Precision::fixedFraction(2));
    if (magnitude < 1000)
        return currencyNumber(amount, currency, icuLoc, icu::number::Precision::integer());
    return currencyNumber(amount / Decimal(1000), currency, icuLoc, icu::number::Precision::minMaxFraction(0, 1))
        + u'K';
}

} // namespace UsageCore::UsageFormat
