/*
 * Holds callbacks back until the session bus has answered a request to start kwalletd5, or until
 * it is clear that nothing is to be started. One process-wide state goes from unasked to settled,
 * by way of starting when the bus is asked, and never back. Callers that come before the end are
 * queued and run in order by settle(). An error reply settles too, so nobody is left waiting for a
 * daemon that cannot start.
 */
#include "Net/Module/KWalletStart.h"

#include "Net/KWalletSession.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QList>
#include <QDebug>

#include <utility>

namespace Net::KWalletStart {

namespace {

enum class State { unasked, starting, settled };

State state = State::unasked;
QList<std::function<void()>> waiting;

// How long the bus may take to start the daemon (D-Bus's own default).
constexpr int startTimeoutMs = 25000;

void settle()
{
    // Set before the callbacks run: one that calls whenSettled() again is then served at once
    // instead of joining a queue nobody would empty.
    state = State::settled;
    const QList<std::function<void()>> ready = std::exchange(waiting, {});
    for (const auto &then : ready)
        then();
}

} // namespace

void whenSettled(std::function<void()> then)
{
    if (state == State::settled) {
        then();
        return;
    }
    // Queued before the checks below, so that settle() runs this one too when there is no daemon
    // to start.
    waiting.append(std::move(then));
    if (state == State::starting)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!isKWalletSession() || !bus.isConnected()) {
        settle();
        return;
    }
    state = State::starting;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                       QStringLiteral("/org/freedesktop/DBus"),
                                                       QStringLiteral("org.freedesktop.DBus"),
                                                       QStringLiteral("StartServiceByName"));
    call << QStringLiteral("org.kde.kwalletd5") << quint32(0);
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, startTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [](QDBusPendingCallWatcher *done) {
        const QDBusPendingReply<quint32> reply = *done;
        // Not installed (or failing to start): QtKeychain takes the Secret
        // Service, as it would anyway.
        if (reply.isError()) {
            qInfo().noquote() << QStringLiteral("KDE's wallet daemon was not started: %1")
                                     .arg(reply.error().name());
        }
        done->deleteLater();
        settle();
    });
}

} // namespace Net::KWalletStart
