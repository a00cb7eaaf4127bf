/*
 * Converts text, locales and time zones from Qt to ICU, and looks up date patterns. Text is copied
 * in both directions, so neither side depends on the other's buffer. Pattern lookups go through a
 * cache in each thread, which needs no lock.
 */
#include "UsageCore/IcuText.h"

#include <QDateTime>
#include <QHash>

#include <unicode/dtptngen.h>
#include <unicode/simpletz.h>

#include <memory>

namespace UsageCore::IcuText {

icu::UnicodeString toIcu(const QString &text)
{
    return icu::UnicodeString(reinterpret_cast<const char16_t *>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString &text)
{
    // ICU's buffer need not end in a null character, so the length is passed along.
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

icu::Locale icuLocale(const QLocale &locale)
{
    if (locale.language() == QLocale::C)
        return icu::Locale("en_US_POSIX");
    QString id = QLocale::languageToCode(locale.language());
    // Shows which script Qt assumes when none is given. Serbian in Serbia is usually Cyrillic, so
    // Latin gives "sr_Latn_RS" and Cyrillic plain "sr_RS".
    const QLocale likely(locale.language(), QLocale::AnyScript, locale.territory());
    if (locale.script() != QLocale::AnyScript && locale.script() != likely.script())
        id += u'_' + QLocale::scriptToCode(locale.script());
    if (locale.territory() != QLocale::AnyTerritory)
        id += u'_' + QLocale::territoryToCode(locale.territory());
    return icu::Locale(id.toLatin1().constData());
}

QString bestPattern(const icu::Locale &locale, const QString &skeleton)
{
    thread_local QHash<QString, QString> cache;
    const QString key = QString::fromLatin1(locale.getName()) + u'|' + skeleton;
    if (const auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    QString found;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_SUCCESS(status) && generator) {
        const icu::UnicodeString pattern = generator->getBestPattern(toIcu(skeleton), status);
        if (U_SUCCESS(status))
            found = fromIcu(pattern);
    }
    // Failures are stored too, as an empty string, so a generator that failed is not made again
    // for the same key.
    cache.insert(key, found);
    return found;
}

icu::TimeZone *icuZone(const QTimeZone &zone, double milliseconds)
{
    if (zone.isValid()) {
        std::unique_ptr<icu::TimeZone> tz(
            icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone.id().constData())));
        // For an unknown identifier ICU returns its "unknown" zone, not null, hence the
        // comparison.
        if (tz && *tz != icu::TimeZone::getUnknown())
            return tz.release();
        // A zone ICU does not know: its fixed offset at that moment.
        const int offset = zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(qint64(milliseconds), Qt::UTC));
        // Qt counts the offset in seconds, ICU in milliseconds: +05:30 is 19800 and becomes
        // 19800000.
        return new icu::SimpleTimeZone(offset * 1000, icu::UnicodeString(u"Local"));
    }
    // getGMT() returns a shared zone, so the caller gets a clone it may delete.
    return icu::TimeZone::getGMT()->clone();
}

} // namespace UsageCore::IcuText
