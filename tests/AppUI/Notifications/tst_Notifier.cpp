/*
 * Drives a Notifier whose surroundings are replaced: a fake takes the notifications and a lambda
 * records the sounds, so nothing is shown or heard. A test sets the fake's next answer, posts or
 * asks for the permission, and then looks at what the fake, the signals and the log received.
 * Answers may arrive later through the event loop, so most checks wait with QTRY_COMPARE or
 * AsyncWait before reading results. init builds a new notifier and fake for each data row, so
 * counts start afresh.
 */
#include "AppUI/Notifications/Notifier.h"

#include "AsyncWait.h"
#include "Platform/FakeNotifications.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using AppUI::AlertMessage;
using AppUI::Notifier;
using Platform::NotificationRequest;
using Sound = Platform::NotificationRequest::Sound;

Q_DECLARE_METATYPE(Platform::NotificationRequest::Sound)
Q_DECLARE_METATYPE(std::optional<QString>)

class TestNotifier : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Empty files will do, since the player is replaced and only the names are looked up. The
    // folder serves all tests and isn't changed after this.
    void initTestCase()
    {
        QVERIFY(m_soundDir.isValid());
        for (const char *name : {"bell.oga", "message-new-instant.oga", "complete.oga"}) {
            QFile file(m_soundDir.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }

    void init()
    {
        auto fake = std::make_unique<Platform::FakeNotifications>();
        // The raw pointer has to be taken before the move below, which leaves fake empty.
        m_fake = fake.get();
        m_played.clear();
        m_notifier = std::make_unique<Notifier>(
            std::move(fake),
            Platform::Sounds(m_soundDir.path(), QStringLiteral("/usr/bin/player"),
                             [this](const QString &, const QStringList &arguments) {
                                 // The second argument is expected to be the bare sound name, such
                                 // as bell. value gives an empty string when there are fewer
                                 // arguments, so a changed command line shows up as a failed
                                 // comparison, not as a crash.
                                 m_played.append(arguments.value(1));
                                 return true;
                             }));
    }
    // Ends the notifier while m_played still exists, as the player lambda writes to it through
    // this. m_fake must not be used again until init has set it anew.
    void cleanup() { m_notifier.reset(); }

    // A wanted sound is played here exactly when the server doesn't play it, even if nothing could
    // be shown, so it is heard once and never twice. No sound, or a name that isn't accepted,
    // stays silent on both sides.
    void soundChoice_data()
    {
        QTest::addColumn<std::optional<QString>>("sound");
        QTest::addColumn<bool>("serverPlaysSound");
        QTest::addColumn<bool>("posted");
        QTest::addColumn<Sound>("requested");
        QTest::addColumn<QString>("requestedName");
        QTest::addColumn<QStringList>("played");
        const std::optional<QString> none;
        const QString bell = QStringLiteral("bell");
        const std::optional<QString> standard(QStringLiteral("default"));
        // The default sound has no name in the request; when it is played here, this file from the
        // sound folder is used.
        const QStringList desktopSound{QStringLiteral("message-new-instant")};
        QTest::newRow("default, server plays it: heard once")
            << standard << true << true << Sound::standard << QString() << QStringList();
        QTest::newRow("default, server without sounds: played here")
            << standard << false << true << Sound::standard << QString() << desktopSound;
        QTest::newRow("default, nothing shown: still heard")
            << standard << false << false << Sound::standard << QString() << desktopSound;
        QTest::newRow("silent") << none << false << true << Sound::none << QString() << QStringList();
        QTest::newRow("named, server without sounds: played here")
            << std::optional<QString>(bell) << false << true << Sound::named << bell << QStringList{bell};
        QTest::newRow("named, server plays it: heard once")
            << std::optional<QString>(bell) << true << true << Sound::named << bell << QStringList();
        QTest::newRow("named, nothing shown: still heard")
            << std::optional<QString>(bell) << false << false << Sound::named << bell << QStringList{bell};
        // There is no trumpet in the folder, so the request itself turns to none and the server
        // isn't asked for a sound it might lack.
        QTest::newRow("unknown name: silent") << std::optional<QString>(QStringLiteral("trumpet")) << false << true
                                              << Sound::none << QString() << QStringList();
        // A bell exists in the folder, but a name with path parts in it is turned down like an
        // unknown one.
        QTest::newRow("unsafe name: silent") << std::optional<QString>(QStringLiteral("../bell")) << false << true
                                             << Sound::none << QString() << QStringList();
    }
    void soundChoice()
    {
        QFETCH(std::optional<QString>, sound);
        QFETCH(bool, serverPlaysSound);
        QFETCH(bool, posted);
        QFETCH(Sound, requested);
        QFETCH(QString, requestedName);
        QFETCH(QStringList, played);
        m_fake->nextResult = {posted, serverPlaysSound, posted ? QString() : QStringLiteral("no server")};
        // Has to be announced before the post. QTest also fails the row if the expected warning
        // never comes, so this checks the log line as well.
        if (!posted)
            QTest::ignoreMessage(QtWarningMsg, "Posting a notification failed: no server");
        // Connected before the post, or a signal sent straight away would be missed.
        QSignalSpy delivered(m_notifier.get(), &Notifier::delivered);

        m_notifier->post(AlertMessage{QStringLiteral("T"), QStringLiteral("B"), QStringLiteral("test")}, sound);

        QTRY_COMPARE(delivered.size(), 1);
        // The signal's second argument tells whether the notification was shown.
        QCOMPARE(delivered.constFirst().at(1).toBool(), posted);
        QCOMPARE(m_fake->posted.size(), 1);
        const NotificationRequest &request = m_fake->posted.constFirst();
        QCOMPARE(request.id, QStringLiteral("test"));
        QCOMPARE(request.title, QStringLiteral("T"));
        QCOMPARE(request.body, QStringLiteral("B"));
        QCOMPARE(request.sound, requested);
        QCOMPARE(request.soundName, requestedName);
        QCOMPARE(m_played, played);
    }

    // The kind is the first part between bars that isn't empty: "|update-available|" gives
    // update-available, while "||" and an empty id give an empty kind.
    void logsOnlyTheKind_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("line");
        QTest::newRow("threshold") << "threshold|a1b2|claude.session" << "Notified: threshold";
        QTest::newRow("reauth") << "reauth|a1b2" << "Notified: reauth";
        QTest::newRow("autoswitch") << "autoswitch" << "Notified: autoswitch";
        QTest::newRow("only bars") << "||" << "Notified: ";
        QTest::newRow("leading bar") << "|update-available|" << "Notified: update-available";
        QTest::newRow("empty") << "" << "Notified: ";
    }
    void logsOnlyTheKind()
    {
        QFETCH(QString, id);
        QFETCH(QString, line);
        QTest::ignoreMessage(QtInfoMsg, qPrintable(line));
        // The pattern matches a warning with at least one character, so any warning during the
        // post fails the row.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        m_notifier->post(AlertMessage{QStringLiteral("secret title"), QStringLiteral("secret body"), id},
                         std::nullopt);
        // Cuts the 10 characters of "Notified: " off the expected line, which leaves the kind
        // alone.
        QCOMPARE(Notifier::idKind(id), line.mid(QStringLiteral("Notified: ").size()));
    }

    // The notifier doesn't drop or merge a repeated id. Both requests go out in order, and
    // replacing the older one is left to whoever receives them.
    void aSecondPostWithTheSameIdGoesOutWithIt()
    {
        const AlertMessage first{QStringLiteral("Claude 5-hour passed 75%"), QStringLiteral("a"),
                                 QStringLiteral("threshold|x|claude.session")};
        const AlertMessage second{QStringLiteral("Claude 5-hour passed 90%"), QStringLiteral("b"),
                                  QStringLiteral("threshold|x|claude.session")};
        m_notifier->post(first, std::nullopt);
        m_notifier->post(second, std::nullopt);
        QTRY_COMPARE(m_fake->posted.size(), 2);
        QCOMPARE(m_fake->posted[0].id, m_fake->posted[1].id);
        QCOMPARE(m_fake->posted[1].title, second.title);
    }

    void startReadsThePermission_data()
    {
        QTest::addColumn<Platform::NotificationPermission>("answer");
        QTest::addColumn<Notifier::Permission>("permission");
        QTest::newRow("server answers") << Platform::NotificationPermission::allowed << Notifier::Permission::allowed;
        QTest::newRow("no server") << Platform::NotificationPermission::denied << Notifier::Permission::denied;
        QTest::newRow("no clear answer") << Platform::NotificationPermission::unknown
                                         << Notifier::Permission::unknown;
    }
    void startReadsThePermission()
    {
        QFETCH(Platform::NotificationPermission, answer);
        QFETCH(Notifier::Permission, permission);
        // Before start nothing has been asked, so the permission is unknown, which is also what an
        // unclear answer gives.
        QCOMPARE(m_notifier->permission(), Notifier::Permission::unknown);
        m_fake->nextPermission = answer;
        // Only the two answers other than allowed are expected to leave a line in the log, each
        // with its own wording.
        if (answer == Platform::NotificationPermission::denied)
            QTest::ignoreMessage(QtInfoMsg, "Notification permission: no notification server");
        if (answer == Platform::NotificationPermission::unknown)
            QTest::ignoreMessage(QtInfoMsg, "Notification permission: no answer from the notification server");
        m_notifier->start();
        QTRY_COMPARE(m_fake->permissionChecks, 1);
        QCOMPARE(m_notifier->permission(), permission);
    }

    void refreshAsksAgainEachTime()
    {
        QSignalSpy changed(m_notifier.get(), &Notifier::permissionChanged);
        QCOMPARE(AsyncWait::result(m_notifier->refreshPermission()), Notifier::Permission::allowed);
        QCOMPARE(AsyncWait::result(m_notifier->refreshPermission()), Notifier::Permission::allowed);
        // The signal follows changes, not checks: unknown to allowed counts, allowed to allowed
        // doesn't, and the later denied makes it two signals for three checks.
        QCOMPARE(changed.size(), 1);
        m_fake->nextPermission = Platform::NotificationPermission::denied;
        QCOMPARE(AsyncWait::result(m_notifier->refreshPermission()), Notifier::Permission::denied);
        QCOMPARE(m_notifier->permission(), Notifier::Permission::denied);
        QCOMPARE(changed.size(), 2);
        QCOMPARE(m_fake->permissionChecks, 3);
    }

    // The last known permission may be out of date, so a denied one must not hold back a post; the
    // attempt itself shows whether it works.
    void postingDoesNotLookAtThePermission()
    {
        m_fake->nextPermission = Platform::NotificationPermission::denied;
        QCOMPARE(AsyncWait::result(m_notifier->refreshPermission()), Notifier::Permission::denied);
        m_notifier->post(AlertMessage{QStringLiteral("T"), QStringLiteral("B"), QStringLiteral("test")},
                         QStringLiteral("default"));
        QTRY_COMPARE(m_fake->posted.size(), 1);
    }

    void clicksReachOnOpen()
    {
        QStringList opened;
        m_fake->click(QStringLiteral("threshold|a|b")); // nobody listening yet: nothing happens
        // The handler gets the whole id, not just its kind. It refers to the local list, so it
        // must not be called after this test ends.
        m_notifier->onOpen = [&opened](const QString &id) { opened.append(id); };
        m_fake->click(QStringLiteral("update-available"));
        m_fake->click(QStringLiteral("reauth|a"));
        QCOMPARE(opened, (QStringList{QStringLiteral("update-available"), QStringLiteral("reauth|a")}));
    }

    void theDesktopSoundFolderIsListed()
    {
        // Whatever the machine has: names only, sorted, no extension.
        const QStringList sounds = Notifier::systemSounds();
        QStringList sorted = sounds;
        sorted.sort();
        QCOMPARE(sounds, sorted);
        for (const QString &name : sounds)
            QVERIFY(!name.endsWith(QLatin1String(".oga")));
    }

private:
    QTemporaryDir m_soundDir;
    // Borrowed: the fake itself was handed to the notifier, so this pointer is good only as long
    // as that keeps it.
    Platform::FakeNotifications *m_fake = nullptr;
    std::unique_ptr<Notifier> m_notifier;
    QStringList m_played;
};

QTEST_GUILESS_MAIN(TestNotifier)
#include "tst_Notifier.moc"
