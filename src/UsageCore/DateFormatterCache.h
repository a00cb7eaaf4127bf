#pragma once

#include <QString>

#include <functional>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Locale;
class SimpleDateFormat;
class TimeZone;
class UnicodeString;
U_NAMESPACE_END

namespace UsageCore {

// ICU date formatters kept per locale, pattern and time zone, one set per
// thread (an ICU formatter is not safe to share between threads). Making a
// SimpleDateFormat loads the locale's symbols and calendar, which costs far
// more than formatting one date with it.
class DateFormatterCache final {
public:
    // At most this many formatters are kept per thread; a further one
    // starts the set afresh, so odd locales or zones never pile up.
    static constexpr int capacity = 32;

    // The formatter for this locale and pattern in a time zone, made on
    // first use; null when ICU refuses the pattern. `zoneKey` names the zone
    // (its identifier, or its fixed offset for a zone ICU does not know);
    // `makeZone` is called only when no formatter is kept under the key.
    // The pointer stays valid until the next call on this thread.
    static icu::SimpleDateFormat *formatter(const icu::Locale &locale, const icu::UnicodeString &pattern,
                                            const QString &zoneKey, const std::function<icu::TimeZone *()> &makeZone);
    // How many formatters this thread keeps.
    static int size();
    // Forgets this thread's formatters.
    static void clear();
};

} // namespace UsageCore
