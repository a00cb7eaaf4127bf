#pragma once

#include "HTTP/HTTPClient.h"
#include "HTTP/HTTPError.h"

#include <QHash>
#include <QList>
#include <QUrl>

// Answers each URL with a canned response; anything else fails as a
// transport error. Records the URLs asked for.
class CannedHttpClient : public HTTP::HTTPClient {
public:
    QCoro::Task<HTTP::HTTPResponse> send(HTTP::HTTPRequest request) override
    {
        requested.append(request.url);
        const auto it = responses.constFind(request.url);
        if (it == responses.cend())
            throw HTTP::HTTPError::transport(QStringLiteral("Could not connect to the server."), -1004);
        co_return *it;
    }
    void serve(const QUrl &url, const QByteArray &body, int status = 200)
    {
        HTTP::HTTPResponse response;
        response.status = status;
        response.body = body;
        responses.insert(url, response);
    }

    QHash<QUrl, HTTP::HTTPResponse> responses;
    QList<QUrl> requested;
};
