#include "HTTP/HTTPError.h"

#include "HTTP/HTTPResponse.h"
#include "HTTP/Redactor.h"
#include "HTTP/Tr.h"

#include <QUrl>

#include <chrono>

namespace HTTP {

HTTPError HTTPError::transport(QString message, int urlErrorCode)
{
    HTTPError e(Kind::transport);
    e.m_message = std::move(message);
    e.m_urlErrorCode = urlErrorCode;
    return e;
}

HTTPError HTTPError::status(int code, QString bodySnippet, std::optional<double> retryAfter)
{
    HTTPError e(Kind::status);
    e.m_code = code;
    e.m_message = std::move(bodySnippet);
    e.m_retryAfter = retryAfter;
    return e;
}

HTTPError HTTPError::decoding(QString message)
{
    HTTPError e(Kind::decoding);
    e.m_message = std::move(message);
    return e;
}

HTTPError HTTPError::cloudflareChallenge()
{
    return HTTPError(Kind::cloudflareChallenge);
}

HTTPError HTTPError::from(const HTTPResponse &response, UsageCore::Timestamp now)
{
    if (response.isCloudflareChallenge())
        return cloudflareChallenge();
    // A redirect that reaches a caller was not followed (to another host,
    // or one too many): where it led says more than the page it came with.
    // Only the place's scheme, host and port: its path and query may carry
    // anything.
    if (response.status >= 300 && response.status < 400) {
        const QUrl target(response.header(QStringLiteral("Location")).value_or(QString()).trimmed());
        if (target.isValid() && !target.host().isEmpty()) {
            const QString place = target
                                      .adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery
                                                | QUrl::RemoveFragment)
                                      .toString();
            return status(response.status, Tr::tr("Redirected to %1, which Tallybird doesn't follow.").arg(place),
                          response.retryAfter(now));
        }
    }
    const QString snippet = Redactor::redact(QString::fromUtf8(response.body.left(512)));
    return status(response.status, snippet, response.retryAfter(now));
}

HTTPError HTTPError::from(const HTTPResponse &response)
{
    using namespace std::chrono;
    const double now = duration<double>(system_clock::now().time_since_epoch()).count();
    return from(response, now);
}

std::optional<int> HTTPError::statusCode() const
{
    if (m_kind == Kind::status)
        return m_code;
    return std::nullopt;
}

bool HTTPError::isTransient() const
{
    switch (m_kind) {
    case Kind::transport:
        return true;
    case Kind::status:
        return m_code == 429 || m_code >= 500;
    case Kind::decoding:
    case Kind::cloudflareChallenge:
        return false;
    }
    return false;
}

QString HTTPError::description() const
{
    switch (m_kind) {
    case Kind::transport:
        return Tr::tr("Network error: %1").arg(m_message);
    case Kind::status:
        if (m_message.isEmpty())
            return QStringLiteral("HTTP ") + QString::number(m_code);
        return QStringLiteral("HTTP ") + QString::number(m_code) + QStringLiteral(": ") + m_message;
    case Kind::decoding:
        return Tr::tr("Unexpected response: %1").arg(m_message);
    case Kind::cloudflareChallenge:
        return Tr::tr("Blocked by a Cloudflare check");
    }
    return {};
}

} // namespace HTTP
