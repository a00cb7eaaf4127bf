#pragma once

#include "UsageCore/Timestamp.h"
#include "UsageEngine/Deployment.h"
#include "UsageEngine/ServiceStatus.h"
#include "UsageEngine/StatusPage.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>

#include <functional>

namespace HTTP {
class HTTPClient;
}

namespace UsageEngine {

// Checks the providers' public status pages and keeps the latest successful
// reading of each. Each page is asked at most once per `minimumInterval`
// unless forced, the pages one after another. Lives on the GUI thread.
class ServiceStatusMonitor : public QObject {
    Q_OBJECT
    Q_PROPERTY(QHash<UsageEngine::StatusPage, UsageEngine::ServiceStatus> statuses READ statuses NOTIFY statusesChanged)
public:
    using Now = std::function<UsageCore::Timestamp()>;

    static constexpr UsageCore::Duration defaultMinimumInterval = 300;
    static constexpr double requestTimeout = 60;

    // `now` defaults to the system wall clock. The HTTP client must outlive
    // the monitor.
    ServiceStatusMonitor(HTTP::HTTPClient *http, Deployment deployment = {}, Now now = {},
                         QObject *parent = nullptr);

    const QHash<StatusPage, ServiceStatus> &statuses() const { return m_statuses; }

    UsageCore::Duration minimumInterval() const { return m_minimumInterval; }
    void setMinimumInterval(UsageCore::Duration seconds) { m_minimumInterval = seconds; }

    // Checks the given pages, Claude first; never throws. A failed check is
    // logged and keeps the page's previous reading; its time still counts.
    QCoro::Task<void> refresh(QSet<StatusPage> pages, bool force = false);

Q_SIGNALS:
    // Every stored reading, also one equal to the one before.
    void statusesChanged();

private:
    HTTP::HTTPClient *m_http;
    Deployment m_deployment;
    Now m_now;
    QHash<StatusPage, ServiceStatus> m_statuses;
    QHash<StatusPage, UsageCore::Timestamp> m_lastChecked;
    UsageCore::Duration m_minimumInterval = defaultMinimumInterval;
};

} // namespace UsageEngine
