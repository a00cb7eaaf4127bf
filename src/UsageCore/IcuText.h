#pragma once

// Small bridges between Qt's and ICU's text, locale and time-zone types,
// shared by everything that formats dates with ICU.

#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace UsageCore::IcuText {

icu::UnicodeString toIcu(const QString &text);
QString fromIcu(const icu::UnicodeString &text);

// The ICU locale of a QLocale: language, its script when it is not the
// language's usual one, and the territory; the C locale is POSIX English.
icu::Locale icuLocale(const QLocale &locale);

// The locale's date pattern for a skeleton ("MMMd" gives "MMM d" in English
// and "d. MMM" in German), empty when ICU has none. Pattern generators are
// costly to make, so answers are kept per thread.
QString bestPattern(const icu::Locale &locale, const QString &skeleton);

// A new ICU zone for `zone` (owned by the caller); a zone ICU does not know
// becomes its fixed offset at `milliseconds`, an invalid one GMT.
icu::TimeZone *icuZone(const QTimeZone &zone, double milliseconds);

} // namespace UsageCore::IcuText
