#pragma once

#include "AppUI/Notifications/AlertMessage.h"
#include "Platform/Notifications.h"
#include "Platform/Sounds.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace AppUI {

// The application's one contact with desktop notifications: posts alert
// messages with the chosen sound, keeps the last known permission and hands
// the id of a clicked notification to onOpen. GUI thread only.
//
// The composition root makes one, installs onOpen, calls start() once and
// posts every notification through post().
class Notifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(Permission permission READ permission NOTIFY permissionChanged)

public:
    enum class Permission { unknown, allowed, denied };
    Q_ENUM(Permission)

    // The desktop's notification service and sound theme.
    explicit Notifier(QObject *parent = nullptr);
    // Tests hand in a fake service and their own sounds.
    Notifier(std::unique_ptr<Platform::Notifications> notifications, Platform::Sounds sounds,
             QObject *parent = nullptr);
    ~Notifier() override;

    // Called with the id of a clicked notification, on the GUI thread.
    std::function<void(const QString &id)> onOpen;

    // As last read; unknown until start() or refreshPermission() has an answer.
    Permission permission() const { return m_permission; }

    // Asks once whether notifications can be shown; returns at once.
    void start();
    // Asks the desktop again, keeps and returns the answer.
    QCoro::Task<Permission> refreshPermission();

    // Shows one notification and returns at once. `sound`: "default" is the
    // desktop's notification sound; another name is a sound of the theme,
    // heard even when no notification can be shown; none is silent.
    void post(const AlertMessage &message, const std::optional<QString> &sound);

    // The sound names the user can choose from, sorted.
    static QStringList systemSounds();
    // The sound theme this notifier plays from.
    const Platform::Sounds &sounds() const { return m_sounds; }
    // Plays one of them; "default" plays the desktop's notification sound.
    static void play(const QString &name);

    // The kind logged for an id: its first non-empty "|"-separated piece.
    static QString idKind(const QString &id);

Q_SIGNALS:
    void permissionChanged();
    // A post has been answered (or failed); for observers and tests.
    void delivered(const QString &id, bool posted);

private:
    QCoro::Task<> deliver(Platform::NotificationRequest request, std::optional<QString> ownSound);
    QCoro::Task<> checkAtStart();
    void setPermission(Permission permission);
    void open(const QString &id);

    std::unique_ptr<Platform::Notifications> m_notifications;
    Platform::Sounds m_sounds;
    Permission m_permission = Permission::unknown;
};

} // namespace AppUI
