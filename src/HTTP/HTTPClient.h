#pragma once

#include "HTTP/HTTPRequest.h"
#include "HTTP/HTTPResponse.h"

#include <QCoroTask>

namespace HTTP {

// The request interface. send() returns every HTTP answer whatever its
// status; it throws HTTPError (transport or decoding) when there is none.
// Call it from the GUI thread.
class HTTPClient {
public:
    virtual ~HTTPClient() = default;
    virtual QCoro::Task<HTTPResponse> send(HTTPRequest request) = 0;
};

} // namespace HTTP
