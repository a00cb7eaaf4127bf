// test-env: dbus
// test-timeout: 120
// Starting while the keyring asks for its password (KDE's wallet daemon
// with a locked wallet, played by a fake daemon that holds every request to
// open the wallet until it is unlocked; the keyring's time-outs and the
// refresh ticks run on one fake continuous clock). A fetch that timed out on
// the keyring is no failure: no error text, no backoff, and it is tried
// again at the next tick while the wallet still asks, however many ticks go
// by; once the user types the password, every account that waited shows its
// usage within seconds, not at the next tick. Also when D-Bus had given up
// on every request to open the wallet before (its reply time is 25 s): the
// daemon's walletOpened signal is the answer then.
#include "RootHarness.h"

#include "AppUI/Popover/Dashboard.h"
#include "AppUI/Popover/PopoverModel.h"
#include "Auth/KeychainTokenStore.h"
#include "FakeKWallet.h"
#include "UsageEngine/RefreshEngine.h"

#include <QTest>

using UsageEngine::AccountState;

class TestKeyringPromptAtStart : public QObject {
    Q_OBJECT

    // The account's banner in the popover, if any.
    static QString banner(App::CompositionRoot &root)
    {
        const AppUI::Dashboard dashboard = root.popoverModel()->dashboard(root.popoverModel()->clock().now());
        if (dashboard.accounts.isEmpty() || !dashboard.accounts[0].banner)
            return {};
        return dashboard.accounts[0].banner->message;
    }

private Q_SLOTS:
    void initTestCase()
    {
        FakeKWallet::actAsPlasmaSession();
    }

    void fetchesWaitingForTheKeyringRunWhenItAnswers_data()
    {
        QTest::addColumn<bool>("requestsGivenUp");
        QTest::newRow("requests still waiting") << false;
        QTest::newRow("requests given up by D-Bus") << true;
    }
    void fetchesWaitingForTheKeyringRunWhenItAnswers()
    {
        QFETCH(bool, requestsGivenUp);
        FakeKWallet wallet;
        QVERIFY(wallet.isRegistered());
        const auto account = RootHarness::claude();
        const auto other = RootHarness::codex();
        for (const auto &a : {account, other}) {
            wallet.setPassword(Auth::KeychainTokenStore::defaultService(),
                               Auth::CredentialKey::oauthKey(a.id).description(),
                               Auth::KeychainTokenStore::encode(RootHarness::validTokens()));
        }
        wallet.lock();

        RootHarness rig;
        RootHarness::saveAccounts({account, other});
        auto config = rig.configuration();
        config.tokenStore = std::make_shared<Auth::KeychainTokenStore>(
            Auth::KeychainTokenStore::defaultService(), Auth::KeychainTokenStore::defaultTimeout,
            rig.timeline.factory());
        rig.root = std::make_unique<App::CompositionRoot>(config);
        App::CompositionRoot &root = *rig.root;
        root.start();
        QTRY_VERIFY(root.engine()->isRunning());

        // Two ticks while the wallet asks for its password: each fetch waits
        // its 10 s for the keyring and is then left for the next tick.
        for (int tick = 0; tick < 2; ++tick) {
            const double toTick = tick == 0 ? 0 : 290;
            rig.clock->advance(toTick);
            rig.timeline.advance(toTick);
            QTRY_COMPARE(root.engine()->lastFullPass(), std::optional(rig.clock->now()));
            QTRY_VERIFY(wallet.heldOpens() > 0);
            rig.clock->advance(10);
            rig.timeline.advance(10);
            QTRY_VERIFY(!root.engine()->isPassInFlight());
            const auto state = root.store()->states().value(account.id);
            QVERIFY2(!state.isProblem(), qPrintable(state.message));
            QVERIFY(state.message.isEmpty());
            QVERIFY(!root.engine()->backoff(account.id));
            QVERIFY2(!banner(root).contains(QStringLiteral("Couldn't refresh")), qPrintable(banner(root)));
            QCOMPARE(rig.usageRequests(), 0);
            QVERIFY(root.engine()->waitsForKeyring(other.id));
        }

        // The user types the password, long before the next tick: both
        // accounts are fetched within seconds, the clocks standing still,
        // and the next tick stays where it was.
        const double toNextTick = root.engine()->delayUntilNextTick();
        QVERIFY(toNextTick > 200);
        if (requestsGivenUp) {
            // Nothing of ours waits for the wallet's answer any more: each
            // account's read of each tick gets its NoReply (QtKeychain runs
            // its jobs one after another).
            for (int read = 0; read < 4; ++read) {
                QTRY_COMPARE(wallet.heldOpens(), 1);
                wallet.giveUpOnHeldOpens();
            }
            QTest::qWait(300);
            QCOMPARE(wallet.heldOpens(), 0);
        }
        wallet.unlock();
        QTRY_VERIFY2(rig.shownText().contains(QLatin1String("42%")), qPrintable(rig.shownText()));
        QTRY_COMPARE(root.store()->states().value(other.id), AccountState::ok());
        QCOMPARE(root.store()->states().value(account.id), AccountState::ok());
        QCOMPARE(rig.usageRequests(), 1);
        QCOMPARE(rig.usageRequests(FakeProvider::Endpoint::codexUsage), 1);
        QVERIFY(!root.engine()->isWaitingForKeyring());
        QVERIFY(!root.engine()->backoff(account.id));
        QCOMPARE(root.engine()->delayUntilNextTick(), toNextTick);
    }
};

QTEST_MAIN(TestKeyringPromptAtStart)
#include "tst_KeyringPromptAtStart.moc"
