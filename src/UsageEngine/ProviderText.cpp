/*
 * Reads JSON and loosely formatted text into typed values, and renders numbers and strings as
 * text. The readers report unusable input as an empty optional, so callers have one failure case
 * to handle. The functions share no state; finiteNumber() trims its text with trimSpacesAndTabs()
 * before parsing, and quotedList() builds on quoted().
 */
#include "UsageEngine/ProviderText.h"

#include "UsageCore/NumberText.h"

#include <QJsonDocument>

#include <algorithm>
#include <cmath>

namespace UsageEngine::ProviderText {

namespace {

// The tab is tested by itself because Unicode classes it as a control character, not a space
// separator. A no-break space counts here; a line feed does not.
bool isSpaceOrTab(char32_t c)
{
    return c == U'\t' || QChar::category(c) == QChar::Separator_Space;
}

} // namespace

std::optional<QJsonObject> parseObject(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

std::optional<QJsonArray> arrayOfObjects(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray array = value.toArray();
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            return std::nullopt;
    }
    return array;
}

QString trimSpacesAndTabs(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Every space separator lies in the Basic Multilingual Plane.
    while (begin < end && isSpaceOrTab(text[begin].unicode()))
        ++begin;
    // For text made only of spaces, begin has already reached end, so this loop does not run and
    // the result is empty.
    while (end > begin && isSpaceOrTab(text[end - 1].unicode()))
        --end;
    return text.mid(begin, end - begin).toString();
}

QString capitalized(QStringView text)
{
    QString out;
    out.reserve(text.size());
    bool wordStart = true;
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype len = 1;
        // A surrogate pair is handled as one unit, since case conversion of half a pair would do
        // nothing. A lone surrogate passes through as a unit of its own.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            len = 2;
        const QStringView unit = text.mid(i, len);
        const char32_t code = len == 2 ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
        if (QChar::isSpace(code)) {
            out += unit;
            wordStart = true;
        } else if (wordStart) {
            // Any non-space character uses up the word start, even one without case: "3d VIEW"
            // becomes "3d View". Converting as a string allows a result longer than the input,
            // such as "SS" for a sharp s.
            out += unit.toString().toUpper();
            wordStart = false;
        } else {
            out += unit.toString().toLower();
        }
        i += len;
    }
    return out;
}

std::optional<double> finiteNumber(const QJsonValue &value)
{
    std::optional<double> result;
    if (value.isDouble())
        result = value.toDouble();
    else if (value.isString())
        result = UsageCore::NumberText::parseCDouble(trimSpacesAndTabs(value.toString()));
    // Checked after both branches, so an infinity or NaN is refused whichever one produced it.
    if (result && !std::isfinite(*result))
        return std::nullopt;
    return result;
}

// Rebuilds the number in a canonical form before converting it: "-.5E3 left" is collected as
// "-0.5e3", and the rest is ignored. A leading plus sign is dropped, and leading spaces are not
// skipped, so " 5" gives none.
std::optional<UsageCore::Decimal> leadingDecimal(QStringView text)
{
    qsizetype i = 0;
    QString canonical;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        if (text[i] == u'-')
            canonical += u'-';
        ++i;
    }
    QString whole;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
        whole += text[i++];
    QString fraction;
    if (i < text.size() && text[i] == u'.') {
        qsizetype j = i + 1;
        while (j < text.size() && text[j] >= u'0' && text[j] <= u'9')
            fraction += text[j++];
        // The point is consumed only with a digit on at least one side: "5." reads as 5, while "."
        // alone ends in none below.
        if (!whole.isEmpty() || !fraction.isEmpty())
            i = j;
    }
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    canonical += whole.isEmpty() ? QStringLiteral("0") : whole;
    if (!fraction.isEmpty())
        canonical += u'.' + fraction;
    // An exponent mark without digits after it counts as trailing text, so "12e" and "12e+" both
    // read as 12. More than six exponent digits give none, leading zeros included.
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        QString exponent;
        if (j < text.size() && (text[j] == u'+' || text[j] == u'-'))
            exponent += text[j++];
        const qsizetype digitsStart = j;
        while (j < text.size() && text[j] >= u'0' && text[j] <= u'9')
            exponent += text[j++];
        // Absurd exponents are out of range anyway; keep the text short.
        if (j > digitsStart && j - digitsStart <= 6)
            canonical += u'e' + exponent;
        else if (j > digitsStart)
            return std::nullopt;
    }
    const std::optional<UsageCore::Decimal> value = UsageCore::Decimal::fromString(canonical);
    if (!value || value->isNaN())
        return std::nullopt;
    return value;
}

QString truncatedText(std::optional<double> value)
{
    // 2^63: the first double outside the signed 64-bit range.
    constexpr double limit = 9223372036854775808.0;
    if (!value || !std::isfinite(*value))
        return QStringLiteral("-");
    const double whole = std::trunc(*value);
    // The bounds differ because -2^63 fits a qint64 and 2^63 does not. Testing before the cast
    // matters, as converting an out-of-range double is undefined behaviour.
    if (whole >= limit || whole < -limit)
        return QStringLiteral("-");
    return QString::number(static_cast<qint64>(whole));
}

QStringList sortedByCodePoint(QStringList items)
{
    // QString's own comparison goes by UTF-16 units, which would put U+1F600 (first unit 0xD83D)
    // before U+FF01; comparing the UCS-4 forms puts it after.
    std::sort(items.begin(), items.end(), [](const QString &a, const QString &b) {
        const QList<uint> ua = a.toUcs4();
        const QList<uint> ub = b.toUcs4();
        return std::lexicographical_compare(ua.begin(), ua.end(), ub.begin(), ub.end());
    });
    return items;
}

QString quoted(QStringView text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'"': out += QStringLiteral("\\\""); break;
        case u'\\': out += QStringLiteral("\\\\"); break;
        case u'\n': out += QStringLiteral("\\n"); break;
        case u'\t': out += QStringLiteral("\\t"); break;
        case u'\r': out += QStringLiteral("\\r"); break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                out += QStringLiteral("\\u{%1}").arg(c.unicode(), 0, 16);
            else
                out += c;
        }
    }
    out += u'"';
    return out;
}

QString quotedList(const QStringList &items)
{
    QStringList parts;
    parts.reserve(items.size());
    for (const QString &item : items)
        parts += quoted(item);
    return u'[' + parts.join(QStringLiteral(", ")) + u']';
}

} // namespace UsageEngine::ProviderText
