#pragma once

#include "Platform/Notifications.h"

#include <QList>

namespace Platform {

// Records what is posted and answers as told; tests fire clicks with
// click().
class FakeNotifications final : public Notifications {
    Q_OBJECT
public:
    using Notifications::Notifications;

    QCoro::Task<NotificationPermission> permission() override;
    QCoro::Task<NotificationPostResult> post(NotificationRequest request) override;

    // Emits activated(id).
    void click(const QString &id);

    // The answer of permission(); allowed at first.
    NotificationPermission nextPermission = NotificationPermission::allowed;
    // The answer of post(); posted, server without sounds at first.
    NotificationPostResult nextResult{true, false, {}};

    QList<NotificationRequest> posted;
    int permissionChecks = 0;
};

} // namespace Platform
