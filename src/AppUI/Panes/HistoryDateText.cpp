/*
 * Formats a timestamp with ICU in the given locale and zone, and turns to Qt's own short format
 * when ICU provides no formatter. Dates are passed to both as milliseconds since 1970.
 */
#include "AppUI/Panes/HistoryDateText.h"

#include <QDateTime>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace AppUI::HistoryDateText {

namespace {

// The C locale and an empty name are mapped to US English, so ICU gets a real language to format
// for.
icu::Locale icuLocale(const QLocale &locale)
{
    const QString name = locale.name();
    if (name.isEmpty() || name == QLatin1String("C"))
        return icu::Locale("en_US");
    return icu::Locale(name.toLatin1().constData());
}

QString fallback(double milliseconds, const QLocale &locale, const QTimeZone &zone)
{
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(qint64(milliseconds), zone);
    return locale.toString(when, QLocale::ShortFormat);
}

} // namespace

QString mediumDateShortTime(UsageCore::Timestamp date, const QLocale &locale, const QTimeZone &zone)
{
    // Clamped before any integer conversion.
    constexpr double limit = 9007199254740992.0; // 2^53
    const double milliseconds = std::isfinite(date) ? std::clamp(date * 1000.0, -limit, limit) : 0.0;

    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, icuLocale(locale)));
    if (!format)
        return fallback(milliseconds, locale, zone);
    std::unique_ptr<icu::TimeZone> icuZone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone.id().constData())));
    // ICU answers an id it doesn't know with its unknown zone; the formatter then keeps its
    // default zone. adoptTimeZone takes ownership, hence the release().
    if (icuZone && *icuZone != icu::TimeZone::getUnknown())
        format->adoptTimeZone(icuZone.release());
    icu::UnicodeString text;
    format->format(milliseconds, text);
    // Both sides hold UTF-16, so the buffer is copied without conversion. The length is passed
    // because the buffer need not be terminated.
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

} // namespace AppUI::HistoryDateText
