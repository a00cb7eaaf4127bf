#include "HTTP/NetworkLog.h"

#include "HTTP/Redactor.h"

#include <QMutexLocker>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace HTTP {

namespace {

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civilFromDays(qint64 z, qint64 &y, unsigned &m, unsigned &d)
{
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<qint64>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += (m <= 2);
}

QString formatDate(UsageCore::Timestamp t)
{
    // Whole seconds, UTC; times no calendar year 0000-9999 can show print "?".
    if (!std::isfinite(t) || t < -62167219200.0 || t >= 253402300800.0)
        return QStringLiteral("?");
    const qint64 secs = static_cast<qint64>(std::floor(t));
    const qint64 days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
    const qint64 rem = secs - days * 86400;
    qint64 y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02lld:%02lld:%02lldZ", static_cast<long long>(y), m, d,
                  static_cast<long long>(rem / 3600), static_cast<long long>(rem / 60 % 60),
                  static_cast<long long>(rem % 60));
    return QString::fromLatin1(buf);
}

qint64 wholeMilliseconds(UsageCore::Duration seconds)
{
    const double ms = seconds * 1000.0;
    if (!(ms > 0))
        return 0;
    if (ms >= 9007199254740992.0)
        return Q_INT64_C(9007199254740992);
    return static_cast<qint64>(ms);
}

} // namespace

QString NetworkLog::Entry::line() const
{
    QString out = formatDate(date) + QStringLiteral("  ") + method + u' ' + url + QStringLiteral("  ");
    if (status)
        out += QString::number(*status);
    else
        out += QStringLiteral("ERR ") + error.value_or(QStringLiteral("?"));
    out += QStringLiteral("  ") + QString::number(wholeMilliseconds(duration)) + QStringLiteral(" ms  ")
        + QString::number(bytes) + QStringLiteral(" B");
    return out;
}

NetworkLog::NetworkLog(int capacity) : m_capacity(std::max(0, capacity)) {}

NetworkLog &NetworkLog::shared()
{
    static NetworkLog log(defaultCapacity);
    return log;
}

void NetworkLog::record(Entry entry)
{
    QMutexLocker locker(&m_lock);
    m_buffer.append(std::move(entry));
    if (m_buffer.size() > m_capacity)
        m_buffer.remove(0, m_buffer.size() - m_capacity);
}

QList<NetworkLog::Entry> NetworkLog::entries() const
{
    QMutexLocker locker(&m_lock);
    return m_buffer;
}

QString NetworkLog::text() const
{
    const QList<Entry> copy = entries();
    QStringList lines;
    lines.reserve(copy.size());
    for (const Entry &entry : copy)
        lines.append(entry.line());
    return lines.join(u'\n');
}

QString NetworkLog::describe(const std::optional<QUrl> &url)
{
    if (!url || url->isEmpty() || !url->isValid())
        return QStringLiteral("?");
    const QUrl bare = url->adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
    const QString text = bare.toString(QUrl::FullyEncoded);
    if (text.isEmpty())
        return QStringLiteral("?");
    return Redactor::redact(text);
}

} // namespace HTTP
