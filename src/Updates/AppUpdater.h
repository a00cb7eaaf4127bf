#pragma once

#include <QObject>
#include <QString>
#include <optional>

namespace Updates {

// What the settings, the status menu and the notification click know of the
// updater. There is none at all when the build names no update feed.
class AppUpdater : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Whether a check can be started now (none is running).
    virtual bool canCheckForUpdates() const = 0;
    // Whether the updater checks on its own schedule.
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
    // The version a scheduled check found and left to the user; none after
    // the user attended to it.
    virtual std::optional<QString> availableVersion() const = 0;
    // The user's check ("Check for Updates…", "Install Update %1…", a click
    // on the update notification).
    virtual void checkForUpdates() = 0;

Q_SIGNALS:
    void canCheckForUpdatesChanged();
    void automaticallyChecksForUpdatesChanged();
    void availableVersionChanged();
};

} // namespace Updates
