#pragma once

#include "AppUI/Popover/PopoverModel.h"
#include "AppUI/Popover/PopoverView.h"
#include "HTTP/HTTPClient.h"
#include "HTTP/HTTPResponse.h"
#include "PopoverTestData.h"
#include "WidgetLook.h"
#include "UsageCore/Clock.h"
#include "UsageEngine/UsageStore.h"

#include <QWidget>

#include <memory>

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

// A store, a model at a fixed time and a view over them.
struct PopoverFixture {
    UsageEngine::UsageStore store;
    UsageCore::ManualClock clock{PopoverTestData::fetchedAt() + 300};
    AppUI::PopoverModel model{&store, nullptr};
    std::unique_ptr<AppUI::PopoverView> view;

    PopoverFixture() { model.setClock(&clock); }

    // The view, made on first use, shown and laid out.
    AppUI::PopoverView &show()
    {
        if (!view)
            view = std::make_unique<AppUI::PopoverView>(&model);
        view->show();
        view->render();
        view->adjustSize();
        return *view;
    }
};
