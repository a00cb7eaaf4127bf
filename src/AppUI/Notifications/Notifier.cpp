/*
 * Passes alert messages to the notification service and settles who plays the sound. post builds a
 * request and starts deliver, which awaits the service, plays the sound itself if the server does
 * not, and reports through delivered. start and refreshPermission both ask the service and store
 * the answer through setPermission. The coroutines hold a QPointer to the notifier and test it
 * after waiting, because it may have been destroyed meanwhile.
 */
#include "AppUI/Notifications/Notifier.h"

#include "Platform/FreedesktopNotifications.h"
#include "UsageCore/Log.h"

#include <QPointer>

namespace AppUI {

namespace {

Notifier::Permission fromPlatform(Platform::NotificationPermission permission)
{
    // Without a default label, compilers can warn when an enumerator is added but not handled
    // here.
    switch (permission) {
    case Platform::NotificationPermission::allowed:
        return Notifier::Permission::allowed;
    case Platform::NotificationPermission::denied:
        return Notifier::Permission::denied;
    case Platform::NotificationPermission::unknown:
        break;
    }
    return Notifier::Permission::unknown;
}

} // namespace

Notifier::Notifier(QObject *parent)
    : Notifier(std::make_unique<Platform::FreedesktopNotifications>(), Platform::Sounds(), parent)
{
}

Notifier::Notifier(std::unique_ptr<Platform::Notifications> notifications, Platform::Sounds sounds, QObject *parent)
    : QObject(parent), m_notifications(std::move(notifications)), m_sounds(std::move(sounds))
{
    connect(m_notifications.get(), &Platform::Notifications::activated, this, &Notifier::open);
}

Notifier::~Notifier() = default;

void Notifier::start()
{
    // A QCoro task starts running when called and carries on after its handle is dropped, so this
    // returns at the first suspension.
    checkAtStart();
}

QCoro::Task<> Notifier::checkAtStart()
{
    QPointer<Notifier> self(this);
    // Nobody awaits this task, so an exception has to be handled here. It is logged and the stored
    // permission stays as it was.
    try {
        const Permission answer = fromPlatform(co_await m_notifications->permission());
        if (!self)
            co_return;
        if (answer != Permission::allowed) {
            qCInfo(UsageCore::lcAlerts).noquote()
                << QStringLiteral("Notification permission: %1")
                       .arg(answer == Permission::denied ? QStringLiteral("no notification server")
                                                         : QStringLiteral("no answer from the notification server"));
        }
        setPermission(answer);
    } catch (const std::exception &error) {
        qCInfo(UsageCore::lcAlerts).noquote()
            << QStringLiteral("Notification permission: %1").arg(QString::fromLocal8Bit(error.what()));
    }
}

// Unlike in checkAtStart, a failure of the service reaches the awaiting caller. If the notifier is
// gone, the answer is still returned but not stored.
QCoro::Task<Notifier::Permission> Notifier::refreshPermission()
{
    QPointer<Notifier> self(this);
    const Permission answer = fromPlatform(co_await m_notifications->permission());
    if (self)
        setPermission(answer);
    co_return answer;
}

void Notifier::setPermission(Permission permission)
{
    if (permission == m_permission)
        return;
    // Stored before the signal, so slots that read permission() see the new value.
    m_permission = permission;
    Q_EMIT permissionChanged();
}

QString Notifier::idKind(const QString &id)
{
    // "reset|a|m" gives "reset"; an empty id or a lone "|" gives an empty string.
    const QStringList pieces = id.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QString() : pieces.constFirst();
}

void Notifier::post(const AlertMessage &message, const std::optional<QString> &sound)
{
    Platform::NotificationRequest request{message.id, message.title, message.body,
                                          Platform::NotificationRequest::Sound::none, {}};
    // Stays unset when no sound was asked for or isAvailable rejects the name; the request then
    // keeps Sound::none as well, and the notification is silent.
    std::optional<QString> ownSound;
    // The server plays the sound when it can; otherwise we do, so it is
    // heard once, also when no notification can be shown.
    if (sound == QStringLiteral("default")) {
        request.sound = Platform::NotificationRequest::Sound::standard;
        ownSound = *sound;
    } else if (sound && m_sounds.isAvailable(*sound)) {
        request.sound = Platform::NotificationRequest::Sound::named;
        request.soundName = *sound;
        ownSound = *sound;
    }
    // Only the kind of notification is logged, never its texts.
    qCInfo(UsageCore::lcAlerts).noquote() << QStringLiteral("Notified: %1").arg(idKind(message.id));
    deliver(std::move(request), std::move(ownSound));
}

// The parameters are taken by value so that they live in the coroutine's frame; references to
// post's locals would dangle after the first suspension.
QCoro::Task<> Notifier::deliver(Platform::NotificationRequest request, std::optional<QString> ownSound)
{
    QPointer<Notifier> self(this);
    // Copied because the request is moved away below, while delivered still needs the id.
    const QString id = request.id;
    Platform::NotificationPostResult result;
    try {
        result = co_await m_notifications->post(std::move(request));
    } catch (const std::exception &error) {
        result.error = QString::fromLocal8Bit(error.what());
    } catch (...) {
        result.error = QStringLiteral("unknown failure");
    }
    if (!self)
        co_return;
    if (!result.posted) {
        qCWarning(UsageCore::lcAlerts).noquote()
            << QStringLiteral("Posting a notification failed: %1").arg(result.error);
    }
    // The one case that leaves ownSound unplayed is a posted notification whose sound the server
    // plays.
    if (ownSound && (!result.posted || !result.serverPlaysSound))
        m_sounds.play(*ownSound);
    Q_EMIT delivered(id, result.posted);
}

void Notifier::open(const QString &id)
{
    // Looked up at click time, so onOpen may be installed after construction; while it is empty,
    // clicks are dropped.
    if (onOpen)
        onOpen(id);
}

QStringList Notifier::systemSounds()
{
    // Being static, this and play use a default Sounds, not the m_sounds of an instance.
    return Platform::Sounds().list();
}

void Notifier::play(const QString &name)
{
    Platform::Sounds().play(name);
}

} // namespace AppUI
