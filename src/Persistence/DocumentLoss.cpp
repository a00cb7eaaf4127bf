/*
 * Walks the document as read and as it would be saved side by side and stops at the first value
 * that did not survive. Objects are compared by the original's keys, arrays by length and then by
 * index, and other values by equality. The path grows with each step down, so the message can name
 * the place.
 */
#include "Persistence/DocumentLoss.h"

#include <QJsonArray>
#include <QJsonObject>

namespace Persistence {

namespace {

QString place(const QString &path)
{
    return path.isEmpty() ? QStringLiteral("the document") : QStringLiteral("“%1”").arg(path);
}

std::optional<QString> lossAt(const QJsonValue &original, const QJsonValue &saved, const QString &path)
{
    if (original.isNull() || original.isUndefined())
        return std::nullopt;
    if (original.isObject() && saved.isObject()) {
        const QJsonObject from = original.toObject();
        const QJsonObject to = saved.toObject();
        // Only the original's keys are visited, so defaults that the encoder adds are not taken
        // for a loss.
        for (auto it = from.constBegin(); it != from.constEnd(); ++it) {
            const QString inner = path.isEmpty() ? it.key() : path + u'.' + it.key();
            if (it.value().isNull())
                continue;
            if (!to.contains(it.key()))
                return QStringLiteral("%1 could not be read").arg(place(inner));
            if (auto loss = lossAt(it.value(), to.value(it.key()), inner))
                return loss;
        }
        return std::nullopt;
    }
    if (original.isArray() && saved.isArray()) {
        const QJsonArray from = original.toArray();
        const QJsonArray to = saved.toArray();
        // With an entry gone the indices no longer match up, so the difference is reported
        // instead: 3 read and 2 saved under “items” give “1 of the 3 entries”.
        if (from.size() != to.size())
            return QStringLiteral("%1 of the %2 entries of %3 could not be read")
                .arg(qAbs(from.size() - to.size()))
                .arg(from.size())
                .arg(place(path));
        for (qsizetype i = 0; i < from.size(); ++i) {
            if (auto loss = lossAt(from.at(i), to.at(i), QStringLiteral("%1[%2]").arg(path).arg(i)))
                return loss;
        }
        return std::nullopt;
    }
    // Plain values end here, and so do values whose type changed: the number 1 saved as the string
    // "1" is unequal and counts as lost.
    if (original == saved)
        return std::nullopt;
    return QStringLiteral("%1 could not be read").arg(place(path));
}

} // namespace

std::optional<QString> firstLoss(const QJsonValue &original, const QJsonValue &saved)
{
    return lossAt(original, saved, QString());
}

} // namespace Persistence
