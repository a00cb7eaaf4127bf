#pragma once

#include "HTTP/CancelToken.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <optional>
#include <utility>

namespace HTTP {

// One request exactly as the caller built it. Headers are sent in list order
// (setRawHeader); the client adds none of its own.
struct HTTPRequest {
    QUrl url;
    QByteArray method = "GET";
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Inactivity time-out in seconds; none: the client's own.
    std::optional<double> timeout;
    // Fired to abort the request; it then fails as cancelled (-999).
    QPointer<CancelToken> cancel;

    void setHeader(const QByteArray &name, const QByteArray &value);
};

} // namespace HTTP
