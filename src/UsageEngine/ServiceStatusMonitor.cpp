/*
 * Fetches provider status pages one after another and keeps the latest good reading of each. A
 * page checked too recently is skipped unless the caller forces the check. A failure is logged and
 * leaves the page's earlier reading in place. The monitor may be destroyed during a request, so
 * refresh() tests its QPointer before touching members again.
 */
#include "UsageEngine/ServiceStatusMonitor.h"

#include "HTTP/AppUserAgent.h"
#include "HTTP/HTTPClient.h"
#include "HTTP/HTTPError.h"
#include "UsageCore/Clock.h"
#include "UsageCore/Error.h"
#include "UsageCore/Log.h"

#include <QPointer>

#include <algorithm>
#include <exception>
#include <optional>

namespace UsageEngine {

ServiceStatusMonitor::ServiceStatusMonitor(HTTP::HTTPClient *http, Deployment deployment, Now now, QObject *parent)
    : QObject(parent)
    , m_http(http)
    , m_deployment(std::move(deployment))
    , m_now(now ? std::move(now) : Now([] { return UsageCore::SystemClock().now(); }))
{
}

QCoro::Task<void> ServiceStatusMonitor::refresh(QSet<StatusPage> pages, bool force)
{
    QPointer<ServiceStatusMonitor> self(this);
    QList<StatusPage> ordered(pages.begin(), pages.end());
    // QSet has no defined order; sorting makes the request order the same each time.
    std::sort(ordered.begin(), ordered.end(),
              [](StatusPage a, StatusPage b) { return a.rawValue() < b.rawValue(); });

    for (const StatusPage page : ordered) {
        const UsageCore::Timestamp t = m_now();
        if (!force) {
            const auto last = m_lastChecked.constFind(page);
            if (last != m_lastChecked.constEnd() && t - *last < m_minimumInterval)
                continue;
        }
        // Noted before the request is sent, so failed checks count towards the minimum interval
        // too, and an overlapping unforced refresh() skips the page.
        m_lastChecked.insert(page, t);

        HTTP::HTTPRequest request;
        request.url = page.apiURL(m_deployment);
        request.method = "GET";
        request.timeout = requestTimeout;
        request.setHeader("User-Agent", HTTP::AppUserAgent::value().toUtf8());
        request.setHeader("Accept", "application/json");

        std::optional<QString> failure;
        try {
            const HTTP::HTTPResponse response = co_await m_http->send(std::move(request));
            if (!self)
                co_return;
            // Thrown so that an error status takes the same logging path as a failed request.
            if (!response.isSuccess())
                throw HTTP::HTTPError::from(response);
            // Uses the time the check began, not the time the reply came.
            const ServiceStatus status = StatusPage::parse(response.body, t);
            m_statuses.insert(page, status);
            Q_EMIT statusesChanged();
        } catch (const UsageCore::Error &error) {
            failure = error.description();
        } catch (const std::exception &error) {
            failure = QString::fromUtf8(error.what());
        }
        // Needed again: a failed request skips the test above, and a slot on statusesChanged() may
        // have deleted the monitor.
        if (!self)
            co_return;
        if (failure) {
            qCInfo(UsageCore::lcStatus).noquote()
                << QStringLiteral("Status check for %1 failed: %2").arg(page.rawValue(), *failure);
        }
    }
}

} // namespace UsageEngine
