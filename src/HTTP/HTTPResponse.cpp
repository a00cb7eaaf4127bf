#include "HTTP/HTTPResponse.h"

#include "UsageCore/NumberText.h"

#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <QTimeZone>
#include <algorithm>
#include <cmath>

namespace HTTP {

namespace {

bool isSpaceOrTab(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QStringView trimSpacesAndTabs(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpaceOrTab(text[begin]))
        ++begin;
    while (end > begin && isSpaceOrTab(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

std::optional<double> clampDelay(double seconds)
{
    if (!std::isfinite(seconds))
        return std::nullopt;
    return std::clamp(seconds, 0.0, maximumRetryAfter);
}

// "Sun, 06 Nov 1994 08:49:37 GMT", English names; the zone written "GMT",
// "UTC" or "+0000". Date and time are read apart and joined in UTC, so the
// process's own time zone (and its daylight-saving gaps) plays no part.
std::optional<UsageCore::Timestamp> parseHttpDate(QStringView text)
{
    static const QString zones[] = {QStringLiteral(" GMT"), QStringLiteral(" UTC"), QStringLiteral(" +0000")};
    QStringView core;
    for (const QString &zone : zones) {
        if (text.endsWith(zone)) {
            core = text.chopped(zone.size());
            break;
        }
    }
    const qsizetype space = core.lastIndexOf(u' ');
    if (space < 0)
        return std::nullopt;
    const QDate date = QLocale::c().toDate(core.first(space).toString(), QStringLiteral("ddd, dd MMM yyyy"));
    const QTime time = QTime::fromString(core.sliced(space + 1).toString(), QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch() / 1000.0;
}

} // namespace

std::optional<QString> HTTPResponse::header(QStringView name) const
{
    for (const auto &[key, value] : headers) {
        if (QStringView(key).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

std::optional<double> HTTPResponse::retryAfter(UsageCore::Timestamp now) const
{
    const auto value = header(u"Retry-After");
    if (!value)
        return std::nullopt;
    const QStringView trimmed = trimSpacesAndTabs(*value);
    if (const auto number = UsageCore::NumberText::parseCDouble(trimmed))
        return clampDelay(*number);
    const auto date = parseHttpDate(trimmed);
    if (!date || !std::isfinite(now))
        return std::nullopt;
    return clampDelay(*date - now);
}

bool HTTPResponse::isCloudflareChallenge() const
{
    if (status != 403 && status != 503)
        return false;
    if (const auto mitigated = header(u"cf-mitigated"); mitigated && mitigated->toLower() == u"challenge")
        return true;
    const QString contentType = header(u"Content-Type").value_or(QString()).toLower();
    if (!contentType.contains(u"text/html"))
        return false;
    const QString head = QString::fromUtf8(body.left(4096)).toLower();
    return head.contains(u"cf-chl") || head.contains(u"just a moment");
}

} // namespace HTTP
