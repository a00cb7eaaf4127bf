// test-env: dbus
#include "NotificationTestServer.h"

#include "AsyncWait.h"
#include "Platform/FreedesktopNotifications.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Platform::FreedesktopNotifications;
using Platform::NotificationPermission;
using Platform::NotificationPostResult;
using Platform::NotificationRequest;
using Sound = Platform::NotificationRequest::Sound;

// Needed for the enum to travel through a QVariant, as QTest's data columns and QFETCH require.
Q_DECLARE_METATYPE(Platform::NotificationRequest::Sound)

namespace {

// The defaults give a silent notification, so a test names only the fields it is about.
NotificationRequest request(const QString &id, const QString &title = QStringLiteral("Title"),
                            const QString &body = QStringLiteral("Body"), Sound sound = Sound::none,
                            const QString &soundName = {})
{
    return NotificationRequest{id, title, body, sound, soundName};
}

// Every message sent on `bus` before this returns has been routed by the bus.
void flush(QDBusConnection bus)
{
    // The bus itself answers this blocking call. It handles the messages of one connection in
    // order, so the reply can't overtake anything sent earlier.
    QVERIFY(bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus")).value());
}

} // namespace

// Each test gets its own pair of a notification server and a client on the session bus. The server
// is reachable only between start() and stop(), so a test decides when one exists and may set its
// capabilities first. Numeric ids are handed out from 1 by each server, which is why the tests can
// expect exact values.
class TestFreedesktopNotifications : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<NotificationTestServer>();
        m_notifications = std::make_unique<FreedesktopNotifications>();
    }
    void cleanup()
    {
        // The client goes first, while the server it talks to still exists. Resetting an already
        // empty pointer does nothing, so a test may drop the server itself.
        m_notifications.reset();
        m_server.reset();
    }

    void deniedWithoutServer()
    {
        QCOMPARE(AsyncWait::result(m_notifications->permission()), NotificationPermission::denied);
        const NotificationPostResult result = AsyncWait::result(m_notifications->post(request("test")));
        QVERIFY(!result.posted);
        QVERIFY(result.error.contains(QLatin1String("org.freedesktop.DBus.Error")));
        // A failed post must leave no id behind, or a later post would try to replace a
        // notification that was never shown.
        QCOMPARE(m_notifications->serverId(QStringLiteral("test")), std::nullopt);
    }

    // A bus that knows a notification server but cannot start it (its
    // program ends at once): that counts as no server.
    void deniedWhenTheServerFailsToStart()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("services"))));
        QFile service(dir.filePath(QStringLiteral("services/org.freedesktop.Notifications.service")));
        QVERIFY(service.open(QIODevice::WriteOnly));
        // /bin/false exits without taking the bus name, so the bus answers the call that triggered
        // the activation with a spawn error.
        service.write("[D-BUS Service]\nName=org.freedesktop.Notifications\nExec=/bin/false\n");
        service.close();
        QFile config(dir.filePath(QStringLiteral("bus.conf")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        // The temporary folder is the only service folder in this configuration, so a notification
        // server installed on the machine can't be activated instead. With tmpdir the daemon picks
        // the socket name itself, so the address is known only after it has started.
        config.write("<busconfig><type>session</type><listen>unix:tmpdir=" + QFile::encodeName(dir.path())
                     + "</listen><auth>EXTERNAL</auth><servicedir>"
                     + QFile::encodeName(dir.filePath(QStringLiteral("services")))
                     + "</servicedir><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                       "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        config.close();

        QProcess daemon;
        // Without forking, the daemon stays the direct child of this QProcess, so terminate() and
        // waitForFinished() below reach it. Its address comes through standard output.
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                      QStringLiteral("--config-file=") + config.fileName()});
        QVERIFY(daemon.waitForStarted());
        QTRY_VERIFY(daemon.canReadLine());
        const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
        {
            // The inner block ends the client and this handle before the named connection is
            // closed below and the daemon is stopped.
            QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("failing-activation"));
            QVERIFY(bus.isConnected());
            FreedesktopNotifications notifications(bus);
            QCOMPARE(AsyncWait::result(notifications.permission()), NotificationPermission::denied);
            const NotificationPostResult result = AsyncWait::result(notifications.post(request("test")));
            QVERIFY(!result.posted);
            // Matching only the start of the name accepts its more specific forms, such as
            // Spawn.ChildExited.
            QVERIFY2(result.error.contains(QLatin1String("org.freedesktop.DBus.Error.Spawn")), qPrintable(result.error));
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("failing-activation"));
        daemon.terminate();
        QVERIFY(daemon.waitForFinished());
    }

    // The same client object follows the server through start, stop and start. An answer cached
    // from the first call would fail the second comparison.
    void permissionIsAskedAgainEveryTime()
    {
        QVERIFY(m_server->start());
        QCOMPARE(AsyncWait::result(m_notifications->permission()), NotificationPermission::allowed);
        m_server->stop();
        QCOMPARE(AsyncWait::result(m_notifications->permission()), NotificationPermission::denied);
        QVERIFY(m_server->start());
        QCOMPARE(AsyncWait::result(m_notifications->permission()), NotificationPermission::allowed);
    }

    // Each row maps a sound choice to the exact hints expected. A name that can't be used, because
    // it is empty or contains path parts, ends in the same hints as silence: the post still
    // succeeds, but the name is not passed on.
    void postSendsTheNotifyArguments_data()
    {
        QTest::addColumn<Sound>("sound");
        QTest::addColumn<QString>("soundName");
        QTest::addColumn<QVariantMap>("hints");
        const QString entry = QStringLiteral("desktop-entry");
        const QString app = QStringLiteral("com.brackenfold.tallybird");
        QTest::newRow("default sound") << Sound::standard << QString()
                                       << QVariantMap{{entry, app}, {"sound-name", "message-new-instant"}};
        QTest::newRow("named sound") << Sound::named << QStringLiteral("bell")
                                     << QVariantMap{{entry, app}, {"sound-name", "bell"}};
        QTest::newRow("silent") << Sound::none << QString() << QVariantMap{{entry, app}, {"suppress-sound", true}};
        QTest::newRow("unsafe sound name") << Sound::named << QStringLiteral("../../x")
                                           << QVariantMap{{entry, app}, {"suppress-sound", true}};
        QTest::newRow("empty sound name") << Sound::named << QString()
                                          << QVariantMap{{entry, app}, {"suppress-sound", true}};
    }
    void postSendsTheNotifyArguments()
    {
        QFETCH(Sound, sound);
        QFETCH(QString, soundName);
        QFETCH(QVariantMap, hints);
        QVERIFY(m_server->start());
        const NotificationPostResult result = AsyncWait::result(m_notifications->post(
            request(QStringLiteral("threshold|a|claude.session"), QStringLiteral("Claude 5-hour passed 75%"),
                    QStringLiteral("Claude · Work is at 80%."), sound, soundName)));
        QVERIFY2(result.posted, qPrintable(result.error));
        // Holds for the rows with a sound as well: the result reports what the server says it can
        // do, not what was requested.
        QVERIFY(!result.serverPlaysSound);
        QCOMPARE(m_server->calls.size(), 1);
        const auto &call = m_server->calls.constFirst();
        QCOMPARE(call.appName, QStringLiteral("Tallybird"));
        // In the notification protocol 0 means a new notification; another value names the one to
        // replace.
        QCOMPARE(call.replacesId, 0u);
        QCOMPARE(call.appIcon, QStringLiteral("com.brackenfold.tallybird"));
        QCOMPARE(call.summary, QStringLiteral("Claude 5-hour passed 75%"));
        QCOMPARE(call.body, QStringLiteral("Claude · Work is at 80%."));
        // Actions are a flat list of key and label pairs. The key "default" stands for a click on
        // the notification itself, and it is the key that counts as an activation in the click
        // test below.
        QCOMPARE(call.actions, (QStringList{QStringLiteral("default"), QStringLiteral("Open")}));
        QCOMPARE(call.hints, hints);
        // -1 leaves the display time to the server.
        QCOMPARE(call.expireTimeout, -1);
        QCOMPARE(m_notifications->serverId(QStringLiteral("threshold|a|claude.session")), 1u);
    }

    // Escaping has to follow the server's capabilities. A server without body-markup would show
    // "&lt;b&gt;" literally, while one with it would take a raw "<b>" as formatting.
    void bodyIsEscapedOnlyForMarkupServers_data()
    {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QString>("body");
        const QString raw = QStringLiteral("Work <b>&</b> \"play\": HTTP 500");
        QTest::newRow("plain server") << QStringList{"actions", "body"} << raw;
        QTest::newRow("markup server") << QStringList{"actions", "body", "body-markup"}
                                       << QStringLiteral("Work &lt;b&gt;&amp;&lt;/b&gt; &quot;play&quot;: HTTP 500");
    }
    void bodyIsEscapedOnlyForMarkupServers()
    {
        QFETCH(QStringList, capabilities);
        QFETCH(QString, body);
        m_server->capabilities = capabilities;
        QVERIFY(m_server->start());
        const QString title = QStringLiteral("Sign in to <Claude> again");
        QVERIFY(AsyncWait::result(m_notifications->post(
                                      request("reauth|x", title, QStringLiteral("Work <b>&</b> \"play\": HTTP 500"))))
                    .posted);
        QCOMPARE(m_server->calls.constFirst().body, body);
        // The summary is plain text in the protocol, so "<Claude>" arrives unescaped from both
        // kinds of server.
        QCOMPARE(m_server->calls.constFirst().summary, title);
    }

    void soundCapabilityIsReported()
    {
        m_server->capabilities = QStringList{"body", "sound"};
        QVERIFY(m_server->start());
        QVERIFY(AsyncWait::result(m_notifications->post(request("test"))).serverPlaysSound);
    }

    // The client keeps one server id for each request id. The first two posts use different ids
    // and become 1 and 2. The third repeats the first id, so it is sent with replacesId 1 and
    // keeps that number, while the other mapping stays at 2.
    void sameIdReplacesTheShownNotification()
    {
        QVERIFY(m_server->start());
        QVERIFY(AsyncWait::result(m_notifications->post(request("threshold|a|m"))).posted);
        QVERIFY(AsyncWait::result(m_notifications->post(request("reset|a|m"))).posted);
        QVERIFY(AsyncWait::result(m_notifications->post(request("threshold|a|m"))).posted);
        QCOMPARE(m_server->calls.size(), 3);
        QCOMPARE(m_server->calls[0].replacesId, 0u);
        QCOMPARE(m_server->calls[1].replacesId, 0u);
        QCOMPARE(m_server->calls[2].replacesId, 1u);
        QCOMPARE(m_notifications->serverId(QStringLiteral("threshold|a|m")), 1u);
        QCOMPARE(m_notifications->serverId(QStringLiteral("reset|a|m")), 2u);
    }

    void postsMadeTogetherStillReplace()
    {
        QVERIFY(m_server->start());
        // Both posts start before either is answered.
        auto first = m_notifications->post(request("test", QStringLiteral("one")));
        auto second = m_notifications->post(request("test", QStringLiteral("two")));
        QVERIFY(AsyncWait::result(std::move(first)).posted);
        QVERIFY(AsyncWait::result(std::move(second)).posted);
        QCOMPARE(m_server->calls.size(), 2);
        QCOMPARE(m_server->calls[0].summary, QStringLiteral("one"));
        QCOMPARE(m_server->calls[1].summary, QStringLiteral("two"));
        // The 1 is known only from the answer to the first post. The second one, though requested
        // before that answer, must therefore be sent after it; sent at once it would carry 0 and
        // show a duplicate.
        QCOMPARE(m_server->calls[1].replacesId, 1u);
    }

    void closedDropsTheMapping()
    {
        QVERIFY(m_server->start());
        QVERIFY(AsyncWait::result(m_notifications->post(request("autoswitch"))).posted);
        QCOMPARE(m_notifications->serverId(QStringLiteral("autoswitch")), 1u);
        m_server->CloseNotification(1);
        // The closing reaches the client as a bus signal, so the mapping disappears only after the
        // event loop has run.
        QTRY_COMPARE_WITH_TIMEOUT(m_notifications->serverId(QStringLiteral("autoswitch")), std::nullopt, 5000);
        QVERIFY(AsyncWait::result(m_notifications->post(request("autoswitch"))).posted);
        // With the mapping gone the same request id starts afresh: 0 is sent, and the server hands
        // out 2.
        QCOMPARE(m_server->calls[1].replacesId, 0u);
        QCOMPARE(m_notifications->serverId(QStringLiteral("autoswitch")), 2u);
    }

    // A click counts only if it comes from the connection that owns the notification name, carries
    // the action "default" and names an id still mapped. Five signals are sent and each of the
    // first four breaks one of these rules, so exactly one activation may result.
    void onlyClicksOnOursFromTheHolderCount()
    {
        QVERIFY(m_server->start());
        QVERIFY(AsyncWait::result(m_notifications->post(request("threshold|a|claude.session"))).posted);
        QVERIFY(AsyncWait::result(m_notifications->post(request("test"))).posted);
        // Id 2 belonged to the post "test". Closing it makes the later click on 2 a click on
        // something no longer shown.
        m_server->CloseNotification(2);
        QSignalSpy clicks(m_notifications.get(), &Platform::Notifications::activated);

        // Someone who does not hold the name sends a click on our id.
        QDBusConnection foreign =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("foreign"));
        NotificationTestServer::sendSignal(foreign, QStringLiteral("ActionInvoked"),
                                           {QVariant::fromValue(1u), QStringLiteral("default")});
        // Without this the foreign signal could still be under way when the clicks are counted,
        // and the test would pass without having tried it.
        flush(foreign);
        // The holder: another action, an unknown id, a closed id, then ours.
        m_server->emitActionInvoked(1, QStringLiteral("snooze"));
        m_server->emitActionInvoked(77, QStringLiteral("default"));
        m_server->emitActionInvoked(2, QStringLiteral("default"));
        m_server->emitActionInvoked(1, QStringLiteral("default"));

        // The server's answer comes after its signals: all of them are in.
        QCOMPARE(AsyncWait::result(m_notifications->permission()), NotificationPermission::allowed);
        QTRY_COMPARE_WITH_TIMEOUT(clicks.size(), 1, 5000);
        // The signal carries the request id given to post(), not the server's number.
        QCOMPARE(clicks.constFirst().constFirst().toString(), QStringLiteral("threshold|a|claude.session"));
        // The wait above ends at the first activation, so this leaves time for a surplus one to
        // show up.
        QTest::qWait(50);
        QCOMPARE(clicks.size(), 1);
        // Qt keeps a named connection open until it is disconnected by name, even after the local
        // handle is gone.
        QDBusConnection::disconnectFromBus(QStringLiteral("foreign"));
    }

    // Ids mean something only to the server that gave them. Id 1 sent to the replacement could hit
    // another notification there, so the mapping has to go when the name changes hands, and the
    // next post must send 0.
    void aNewServerForgetsOurIds()
    {
        QVERIFY(m_server->start());
        QVERIFY(AsyncWait::result(m_notifications->post(request("test"))).posted);
        QCOMPARE(m_notifications->serverId(QStringLiteral("test")), 1u);
        // Destroying the old server frees the well-known name, which the replacement then takes.
        m_server.reset();
        NotificationTestServer replacement(QStringLiteral("replacement-server"));
        QVERIFY(replacement.start());
        QTRY_COMPARE_WITH_TIMEOUT(m_notifications->serverId(QStringLiteral("test")), std::nullopt, 5000);
        QVERIFY(AsyncWait::result(m_notifications->post(request("test"))).posted);
        QCOMPARE(replacement.calls.constFirst().replacesId, 0u);
    }

private:
    // Created in init() and released in cleanup(), client first.
    std::unique_ptr<NotificationTestServer> m_server;
    std::unique_ptr<FreedesktopNotifications> m_notifications;
};

QTEST_GUILESS_MAIN(TestFreedesktopNotifications)
#include "tst_FreedesktopNotifications.moc"
