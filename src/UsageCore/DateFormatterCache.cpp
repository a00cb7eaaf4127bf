/*
 * Keeps ICU date formatters for reuse, keyed by locale, pattern and time zone. Each thread has its
 * own map, because a SimpleDateFormat must not be used by several threads at once; size and clear
 * therefore affect the calling thread alone.
 */
#include "UsageCore/DateFormatterCache.h"

#include <QHash>

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>
#include <unordered_map>

namespace UsageCore {

namespace {

using Formatters = std::unordered_map<QString, std::unique_ptr<icu::SimpleDateFormat>>;

Formatters &formatters()
{
    thread_local Formatters kept;
    return kept;
}

} // namespace

icu::SimpleDateFormat *DateFormatterCache::formatter(const icu::Locale &locale, const icu::UnicodeString &pattern,
                                                     const QString &zoneKey,
                                                     const std::function<icu::TimeZone *()> &makeZone)
{
    // The separator keeps neighbouring parts from running together into the same key.
    const QString key = QString::fromLatin1(locale.getName()) + u'\x1f'
                        + QString(reinterpret_cast<const QChar *>(pattern.getBuffer()), pattern.length()) + u'\x1f'
                        + zoneKey;
    Formatters &kept = formatters();
    if (const auto it = kept.find(key); it != kept.end())
        return it->second.get();
    UErrorCode status = U_ZERO_ERROR;
    auto made = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    if (U_FAILURE(status))
        return nullptr;
    // The formatter takes ownership of the zone, which is made only on a miss.
    made->adoptTimeZone(makeZone());
    // A full map is emptied whole, which destroys its formatters, so a returned pointer must not
    // be kept across calls.
    if (int(kept.size()) >= capacity)
        kept.clear();
    return kept.emplace(key, std::move(made)).first->second.get();
}

int DateFormatterCache::size()
{
    return int(formatters().size());
}

void DateFormatterCache::clear()
{
    formatters().clear();
}

} // namespace UsageCore
