#pragma once

#include "Net/HttpTransport.h"

#include <memory>

class QNetworkAccessManager;

namespace Net {

// Requests through one QNetworkAccessManager of its own: no cookies kept
// or sent (a jar that holds nothing), no cache, replies deleted by their
// exchanges.
class QtHttpTransport final : public HttpTransport {
public:
    QtHttpTransport();
    ~QtHttpTransport() override;

    std::unique_ptr<TransportExchange> start(const TransportRequest &request, ExchangeCallbacks callbacks) override;
    void abortAll() override;

private:
    std::unique_ptr<QNetworkAccessManager> m_manager;
};

} // namespace Net
