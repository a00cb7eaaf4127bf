#pragma once

#include "HTTP/HTTPClient.h"

#include <QList>

// Passes every request on to another client and keeps a copy of it as the
// caller built it (URL, headers in order, time-out).
class RecordingHttpClient : public HTTP::HTTPClient {
public:
    explicit RecordingHttpClient(HTTP::HTTPClient *inner) : m_inner(inner) {}

    QCoro::Task<HTTP::HTTPResponse> send(HTTP::HTTPRequest request) override
    {
        m_requests.append(request);
        co_return co_await m_inner->send(std::move(request));
    }

    const QList<HTTP::HTTPRequest> &requests() const { return m_requests; }
    void clear() { m_requests.clear(); }

private:
    HTTP::HTTPClient *m_inner;
    QList<HTTP::HTTPRequest> m_requests;
};
