#pragma once

#include "FakeProvider.h"

#include "HTTP/NetworkLog.h"
#include "HTTP/URLSessionHTTPClient.h"

#include <QObject>

// The base of a test that talks to the loopback fake provider through the
// real HTTP client. The client reaches loopback hosts only; listen() from
// initTestCase().
class LoopbackProviderTest : public QObject {
protected:
    LoopbackProviderTest() { HTTP::URLSessionHTTPClient::setLoopbackOnly(true); }

    bool listen() { return fake.listen(); }

    FakeProvider fake;
    HTTP::NetworkLog log{50};
    HTTP::URLSessionHTTPClient loopbackClient{20, &log};
    HTTP::URLSessionHTTPClient *const http = &loopbackClient;
};
