#pragma once

#include "UsageCore/Timestamp.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>
#include <utility>

namespace HTTP {

// The longest delay a Retry-After answer can ask of us.
inline constexpr double maximumRetryAfter = 86400.0;

// An HTTP answer, whatever its status.
struct HTTPResponse {
    int status = 0;
    // Header fields in the order and with the names as delivered.
    QList<std::pair<QString, QString>> headers;
    QByteArray body;

    bool isSuccess() const { return status >= 200 && status <= 299; }
    // The value of the first field whose name matches ignoring case.
    std::optional<QString> header(QStringView name) const;
    // Seconds the server asks us to wait (a number or an HTTP date), at
    // least 0 and at most maximumRetryAfter; none when absent, unreadable or
    // not finite.
    std::optional<double> retryAfter(UsageCore::Timestamp now) const;
    // The answer is a Cloudflare bot check rather than the provider's reply.
    bool isCloudflareChallenge() const;
};

} // namespace HTTP
