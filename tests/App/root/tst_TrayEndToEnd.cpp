// test-env: tray keyring
// test-timeout: 120
// The application built in-process on the real desktop parts: the tray of
// an X server with a tray host, and tokens in gnome-keyring on a private bus.
#include "RootHarness.h"

#include "AsyncWait.h"
#include "Auth/KeychainTokenStore.h"
#include "ClaudeCodeIntegration/Statusline.h"
#include "Platform/Gui/TrayStatusItem.h"

#include <QFile>
#include <QSystemTrayIcon>

class TrayEndToEndTest : public QObject {
    Q_OBJECT
private:
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static Platform::TrayStatusItem *firstTrayItem(App::CompositionRoot *root)
    {
        return qobject_cast<Platform::TrayStatusItem *>(root->statusItems()->firstButton());
    }

private Q_SLOTS:
    void seededAccountShowsInTheTrayWithinOnePass()
    {
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
        const auto account = RootHarness::claude();
        RootHarness::saveAccounts({account});
        // The token item in the Secret Service, where a sign-in puts it.
        Auth::KeychainTokenStore keyring(Auth::KeychainTokenStore::defaultService());
        AsyncWait::run(keyring.save(RootHarness::validTokens(), Auth::CredentialKey::oauthKey(account.id)));

        RootHarness rig;
        auto config = rig.configuration();
        config.statusBar = nullptr;  // the system tray
        config.tokenStore = nullptr; // the keyring
        rig.root = std::make_unique<App::CompositionRoot>(config);
        auto *root = rig.root.get();
        ClaudeCodeIntegration::ClaudeCodeState state;
        state.statuslineInstalls.append({QStringLiteral("/home/ada/.claude"), std::nullopt});
        root->claudeCodeChanged(state);

        root->start();
        Platform::TrayStatusItem *item = firstTrayItem(root);
        QVERIFY(item != nullptr);
        QVERIFY(item->trayIcon()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(item->accessibilityLabel().contains(QLatin1String("42%")), 15000);
        QCOMPARE(rig.usageRequests(), 1);
        const QImage shown = item->shownImage();
        QVERIFY(!shown.isNull());
        // The host embedded the icon.
        QTRY_VERIFY(!item->trayIcon()->geometry().isEmpty());

        // The status-line cache holds the four lines for that usage.
        const QString line = ClaudeCodeIntegration::Statusline::line(*root->store(), root->layout().allRefs(),
                                                                     root->claudeCode().statusline, rig.clock->now());
        const QString cache = root->statuslineCachePath();
        QTRY_VERIFY(read(cache).contains("42%"));
        QCOMPARE(read(cache), (QStringLiteral("1767225600\n") + line + QStringLiteral("\n\n\n")).toUtf8());

        // A changed answer is drawn after the next pass.
        rig.provider.set(FakeProvider::Endpoint::claudeUsage,
                         FakeProvider::answer(200, R"({"five_hour": {"utilization": 88, "resets_at": "2026-01-01T05:00:00Z"},
                                                      "seven_day": {"utilization": 30, "resets_at": "2026-01-05T00:00:00Z"}})"));
        rig.waitIdle();
        rig.clock->advance(300);
        rig.timeline.advance(300);
        QTRY_VERIFY_WITH_TIMEOUT(firstTrayItem(root)->accessibilityLabel().contains(QLatin1String("88%")), 15000);
        QCOMPARE(rig.usageRequests(), 2);
        QVERIFY(firstTrayItem(root)->shownImage() != shown);
        QTRY_VERIFY(read(cache).contains("88%"));
    }
};

QTEST_MAIN(TrayEndToEndTest)
#include "tst_TrayEndToEnd.moc"
