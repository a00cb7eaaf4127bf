#include "HTTP/AppUserAgent.h"

#include "BuildInfo.h"

#include <QStringList>
#include <sys/utsname.h>

namespace HTTP::AppUserAgent {

QString systemVersion(const QString &release)
{
    // Up to three dot-separated numbers at the start of the release text.
    QStringList numbers;
    qsizetype i = 0;
    while (numbers.size() < 3) {
        qsizetype start = i;
        while (i < release.size() && release[i].isDigit() && release[i].unicode() < 128)
            ++i;
        if (i == start)
            break;
        numbers.append(release.mid(start, i - start));
        if (i < release.size() && release[i] == u'.' && numbers.size() < 3)
            ++i;
        else
            break;
    }
    while (numbers.size() < 3)
        numbers.append(QStringLiteral("0"));
    return numbers.join(u'.');
}

QString value(const QString &version, const QString &release)
{
    const QString shown = version.isEmpty() ? QStringLiteral("dev") : version;
    return QStringLiteral("Tallybird/") + shown + QStringLiteral(" (Linux ") + systemVersion(release)
        + QStringLiteral(")");
}

QString value()
{
    struct utsname names {};
    QString release;
    if (uname(&names) == 0)
        release = QString::fromLocal8Bit(names.release);
    return value(QString::fromUtf8(BuildInfo::version), release);
}

} // namespace HTTP::AppUserAgent
