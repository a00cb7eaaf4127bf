/*
 * Builds, splits and checks metric ids, which are plain strings. The family builders join a base
 * to slug() of a free name, and slug() yields only text that isWellFormed() accepts as a
 * qualifier. The accessors search the raw text again on each call, as nothing is cached. Reading
 * from JSON turns down only empty text, so an id that came that way may still be malformed.
 */
#include "UsageCore/MetricID.h"

#include "UsageCore/DecodingError.h"
#include "UsageCore/JsonRead.h"

namespace UsageCore {

namespace {

// ASCII only, unlike QChar::isLower(), so accented and non-Latin letters do not count.
bool isLowerLetter(QChar c)
{
    return c >= u'a' && c <= u'z';
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isQualifierChar(QChar c)
{
    return isLowerLetter(c) || isDigit(c) || c == u'_' || c == u'-';
}

// Takes a category instead of a character so that it serves both single QChars and code points
// made of two.
bool isMark(QChar::Category category)
{
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
        || category == QChar::Mark_Enclosing;
}

// Case- and diacritic-insensitive folding without locale: compatibility
// decomposition, combining marks dropped, case folded, lower-cased.
QString fold(QStringView name)
{
    // Decomposition splits "é" into "e" and a combining accent, which the loop then drops.
    const QString decomposed = name.toString().normalized(QString::NormalizationForm_KD);
    QString stripped;
    stripped.reserve(decomposed.size());
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        const QChar c = decomposed.at(i);
        // A surrogate half has no useful category of its own, so the pair is judged as one code
        // point and kept or dropped whole.
        if (c.isHighSurrogate() && i + 1 < decomposed.size() && decomposed.at(i + 1).isLowSurrogate()) {
            const char32_t ucs4 = QChar::surrogateToUcs4(c, decomposed.at(i + 1));
            if (!isMark(QChar::category(ucs4))) {
                stripped.append(c);
                stripped.append(decomposed.at(i + 1));
            }
            ++i;
            continue;
        }
        if (!isMark(c.category()))
            stripped.append(c);
    }
    return stripped.toCaseFolded().toLower();
}

} // namespace

// These texts must equal the ids in the table of MetricDescriptor.cpp; one that differs would be
// described as an unknown percentage metric.
MetricID MetricID::claudeSession() { return MetricID(QStringLiteral("claude.session")); }
MetricID MetricID::claudeWeekly() { return MetricID(QStringLiteral("claude.weekly")); }
MetricID MetricID::claudeExtra() { return MetricID(QStringLiteral("claude.extra")); }
MetricID MetricID::codexSession() { return MetricID(QStringLiteral("codex.session")); }
MetricID MetricID::codexWeekly() { return MetricID(QStringLiteral("codex.weekly")); }
MetricID MetricID::codexCredits() { return MetricID(QStringLiteral("codex.credits")); }
MetricID MetricID::consoleCredits() { return MetricID(QStringLiteral("console.credits")); }
MetricID MetricID::consoleSpend() { return MetricID(QStringLiteral("console.spend")); }

// A base holds no colon, so base() of a built id equals it again, which describe() relies on to
// choose a title.
QString MetricID::claudeWeeklyModelBase() { return QStringLiteral("claude.weekly.model"); }
QString MetricID::claudeLimitBase() { return QStringLiteral("claude.limit"); }
QString MetricID::codexLimitBase() { return QStringLiteral("codex.limit"); }

MetricID MetricID::claudeWeeklyModel(QStringView modelName)
{
    // "Opus 4.5" gives "claude.weekly.model:opus-4-5".
    return MetricID(claudeWeeklyModelBase() + u':' + slug(modelName));
}

MetricID MetricID::claudeLimit(QStringView limitName)
{
    return MetricID(claudeLimitBase() + u':' + slug(limitName));
}

MetricID MetricID::codexLimit(QStringView limitName)
{
    return MetricID(codexLimitBase() + u':' + slug(limitName));
}

MetricID MetricID::claudeOpusWeekly()
{
    // Built on the first call, which C++ makes thread-safe, and copied for each caller.
    static const MetricID id = claudeWeeklyModel(u"opus");
    return id;
}

MetricID MetricID::claudeSonnetWeekly()
{
    static const MetricID id = claudeWeeklyModel(u"sonnet");
    return id;
}

QString MetricID::slug(QStringView name)
{
    const QString folded = fold(name);
    QString out;
    out.reserve(folded.size());
    // Marks a run of other characters without writing anything yet. The hyphen is added only when
    // a kept character follows and the output has begun, so " Claude -- Opus! " becomes
    // "claude-opus".
    bool separator = false;
    for (const QChar c : folded) {
        if (isLowerLetter(c) || isDigit(c) || c == u'_') {
            if (separator && !out.isEmpty())
                out.append(u'-');
            out.append(c);
            separator = false;
        } else {
            separator = true;
        }
    }
    // Keeps the qualifier from being empty; different names without a usable character share this
    // one slug.
    if (out.isEmpty())
        return QStringLiteral("unknown");
    return out;
}

QString MetricID::base() const
{
    const qsizetype colon = rawValue.indexOf(u':');
    return colon < 0 ? rawValue : rawValue.left(colon);
}

std::optional<QString> MetricID::qualifier() const
{
    const qsizetype colon = rawValue.indexOf(u':');
    // "claude.limit:" gives none here, just like "claude.limit", but only the latter is well
    // formed.
    if (colon < 0 || colon + 1 >= rawValue.size())
        return std::nullopt;
    return rawValue.mid(colon + 1);
}

std::optional<ProviderID> MetricID::provider() const
{
    const qsizetype dot = rawValue.indexOf(u'.');
    if (dot < 0)
        return std::nullopt;
    // Only the text before the first dot is looked at, so a provider can be found even for an id
    // that is not well formed.
    return ProviderID::fromRawValue(QStringView(rawValue).left(dot));
}

bool MetricID::isWellFormed() const
{
    const QString head = base();
    // Keeping empty parts lets the loop below see and reject ".a", "a." and "a..b".
    const QStringList pieces = head.split(u'.', Qt::KeepEmptyParts);
    if (pieces.size() < 2)
        return false;
    for (const QString &piece : pieces) {
        if (piece.isEmpty())
            return false;
        for (const QChar c : piece) {
            if (!isLowerLetter(c))
                return false;
        }
    }
    const qsizetype colon = rawValue.indexOf(u':');
    if (colon >= 0) {
        // A second colon ends up in this tail and fails the character check.
        const QStringView tail = QStringView(rawValue).mid(colon + 1);
        if (tail.isEmpty())
            return false;
        for (const QChar c : tail) {
            if (!isQualifierChar(c))
                return false;
        }
    }
    return true;
}

MetricID MetricID::fromJson(const QJsonValue &value)
{
    QString raw = JsonRead::string(value);
    if (raw.isEmpty())
        throw DecodingError(QStringLiteral("Empty MetricID"));
    // The form is not checked, so an id outside the scheme is still read and can be written back
    // unchanged.
    return MetricID(std::move(raw));
}

MetricID MetricID::fromJsonKey(const QString &key)
{
    if (key.isEmpty())
        throw DecodingError(QStringLiteral("Empty MetricID"));
    return MetricID(key);
}

} // namespace UsageCore
