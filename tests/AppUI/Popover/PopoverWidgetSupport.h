#pragma once

#include "HTTP/HTTPClient.h"
#include "HTTP/HTTPResponse.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QWidget>

// Status pages answered from memory, so a status monitor can hold readings
// without a network.
class CannedStatusClient : public HTTP::HTTPClient {
public:
    QByteArray claudeBody = R"({"status":{"indicator":"none","description":"All Systems Operational"}})";
    QByteArray openAIBody = R"({"status":{"indicator":"major","description":"Partial Outage"}})";

    QCoro::Task<HTTP::HTTPResponse> send(HTTP::HTTPRequest request) override
    {
        HTTP::HTTPResponse response;
        response.status = 200;
        response.body = request.url.toString().contains(QStringLiteral("openai")) ? openAIBody : claudeBody;
        co_return response;
    }
};

// Saves a grab of the widget as <name>.png in the grab folder and returns its path.
inline QString saveGrab(QWidget &widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("TALLYBIRD_GRAB_DIR", TestEnvironment::root() + QStringLiteral("/grabs"));
    QDir().mkpath(dir);
    const QString path = dir + u'/' + name + QStringLiteral(".png");
    widget.grab().save(path);
    return path;
}
