#pragma once

#include <QObject>
#include <QString>

#include <QCoroTask>

namespace Platform {

// One notification to show. `id` is ours ("threshold|<account>|<metric>",
// "test", …): a newer notification with the id of one still shown replaces
// it, and a click reports the id back.
struct NotificationRequest {
    enum class Sound {
        // The desktop's notification sound.
        standard,
        // The sound `soundName` of the sound theme.
        named,
        // No sound at all.
        none,
    };

    QString id;
    QString title;
    // Plain text; escaped here for servers that read markup.
    QString body;
    Sound sound = Sound::none;
    QString soundName;

    friend bool operator==(const NotificationRequest &, const NotificationRequest &) = default;
};

// What became of one post.
struct NotificationPostResult {
    bool posted = false;
    // The server announces that it plays the notification's sound itself.
    bool serverPlaysSound = false;
    // Why it was not posted, for the log (a D-Bus error name and message);
    // empty on success.
    QString error;

    friend bool operator==(const NotificationPostResult &, const NotificationPostResult &) = default;
};

// Whether notifications can be shown right now.
enum class NotificationPermission { unknown, allowed, denied };

// The desktop's notification service. GUI thread only; nothing here blocks.
class Notifications : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Notifications() override;

    // Asks the desktop afresh: allowed when a notification server answers,
    // denied when none runs or can be started, unknown when the answer
    // could not be had otherwise.
    virtual QCoro::Task<NotificationPermission> permission() = 0;

    // Shows one notification. Posts are handled one after another in the
    // order made, so a quick second post with the same id still replaces
    // the first.
    virtual QCoro::Task<NotificationPostResult> post(NotificationRequest request) = 0;

Q_SIGNALS:
    // The user clicked a notification we posted that is still shown.
    void activated(const QString &id);
};

} // namespace Platform
