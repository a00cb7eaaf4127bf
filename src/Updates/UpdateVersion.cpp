/*
 * Reads dotted versions into numbers and compares them position by position, so that 1.10 ranks
 * above 1.9, which a text comparison would reverse.
 */
#include "Updates/UpdateVersion.h"

#include <QString>
#include <charconv>

namespace Updates::UpdateVersion {

std::optional<QList<quint64>> parse(QStringView text)
{
    if (text.isEmpty() || text.size() > 64)
        return std::nullopt;
    QList<quint64> numbers;
    // split keeps empty parts, so "1." gives "1" and "", and the empty one is refused.
    for (QStringView part : text.split(u'.')) {
        // Nine digits reach at most 999999999, so the sum below can't overflow.
        if (part.isEmpty() || part.size() > 9)
            return std::nullopt;
        quint64 value = 0;
        for (QChar c : part) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
            value = value * 10 + quint64(c.unicode() - u'0');
        }
        numbers.append(value);
    }
    return numbers;
}

bool isNewer(QStringView candidate, QStringView current)
{
    const auto a = parse(candidate);
    const auto b = parse(current);
    if (!a || !b)
        return false;
    const qsizetype length = std::max(a->size(), b->size());
    for (qsizetype i = 0; i < length; ++i) {
        // For 1.2 against 1.2.1, the third pair is 0 and 1, so the candidate is older.
        const quint64 x = i < a->size() ? a->at(i) : 0;
        const quint64 y = i < b->size() ? b->at(i) : 0;
        if (x != y)
            return x > y;
    }
    return false;
}

} // namespace Updates::UpdateVersion
