/*
 * Both tasks finish without suspending: post() stores each request in posted, then answers with
 * whatever the test last put in nextResult.
 */
#include "Platform/FakeNotifications.h"

namespace Platform {

QCoro::Task<NotificationPermission> FakeNotifications::permission()
{
    ++permissionChecks;
    co_return nextPermission;
}

QCoro::Task<NotificationPostResult> FakeNotifications::post(NotificationRequest request)
{
    posted.append(std::move(request));
    co_return nextResult;
}

void FakeNotifications::click(const QString &id)
{
    Q_EMIT activated(id);
}

} // namespace Platform
