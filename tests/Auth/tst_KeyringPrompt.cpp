// test-env: dbus
// A keyring that asks the user something before it answers (KDE's wallet
// daemon while it asks for the wallet's password, or to create a wallet),
// played by a fake wallet daemon on a private bus that holds every request
// to open the wallet until it is unlocked; the keyring's time-outs run on a
// fake continuous clock. A plain save gives up after its 10 s as a time-out
// (which the refresh engine tells apart); a save someone waits for waits as
// long as it is allowed, gets its answer after a minute and stores the set,
// and ends when it is cancelled. D-Bus gives up on a request to open the
// wallet after 25 s while the daemon's prompt stays open (played here by
// the daemon answering NoReply at once): a save asks again while its wait
// lasts, and stops asking when that ends or is cancelled.
#include "Auth/KeychainTokenStore.h"
#include "Auth/OAuthError.h"
#include "Auth/TokenStoreError.h"
#include "Auth/WalletPromptJob.h"
#include "EngineWait.h"
#include "FakeKWallet.h"
#include "KeyringTestSupport.h"
#include "Platform/FakeContinuousTimeline.h"

#include <QTest>

using namespace Auth;
using namespace std::chrono_literals;

namespace {

// Runs a task in the background; the test moves the clock meanwhile.
template<typename T>
std::shared_ptr<EngineTest::detail::Slot<T>> begin(QCoro::Task<T> task)
{
    auto slot = std::make_shared<EngineTest::detail::Slot<T>>();
    EngineTest::detail::drive(std::move(task), slot);
    return slot;
}

} // namespace

class TestKeyringPrompt : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeKWallet> wallet;
    Platform::FakeContinuousTimeline timeline;

    KeychainTokenStore store()
    {
        return KeychainTokenStore(KeychainTokenStore::defaultService(), KeychainTokenStore::defaultTimeout,
                                  timeline.factory());
    }

    // Lets the keyring's requests reach the wallet daemon.
    void settle() { QTest::qWait(200); }

private Q_SLOTS:
    void initTestCase()
    {
        // Where QtKeychain looks for KDE's wallet.
        FakeKWallet::actAsPlasmaSession();
        wallet = std::make_unique<FakeKWallet>();
        QVERIFY(wallet->isRegistered());
        // The keyring works while the wallet is open.
        const auto key = KeyringTest::freshKey();
        auto s = store();
        EngineTest::wait(s.save(KeyringTest::sampleTokens(QStringLiteral("open")), key));
        QCOMPARE(EngineTest::wait(s.load(key)), std::optional(KeyringTest::sampleTokens(QStringLiteral("open"))));
    }

    void cleanup()
    {
        wallet->giveUpOnOpens(0);
        wallet->unlock();
    }

    void plainSaveGivesUpAfterItsTimeOut()
    {
        wallet->lock();
        auto s = store();
        auto saving = begin(s.save(KeyringTest::sampleTokens(), KeyringTest::freshKey()));
        settle();
        QVERIFY(wallet->heldOpens() > 0);
        timeline.advance(9.9);
        settle();
        QVERIFY(!saving->done);
        timeline.advance(0.2);
        QTRY_VERIFY(saving->done);
        try {
            std::rethrow_exception(saving->error);
        } catch (const TokenStoreError &e) {
            QVERIFY(e.isTimeout());
            QCOMPARE(e.description(), QStringLiteral("Keyring: The keyring did not answer in time. (7)"));
        }
    }

    void waitingSaveOutlastsAMinuteLongPrompt()
    {
        wallet->lock();
        auto s = store();
        const auto key = KeyringTest::freshKey();
        const TokenSet tokens = KeyringTest::sampleTokens(QStringLiteral("prompted"));
        auto saving = begin(s.saveWaiting(tokens, key, KeyringWait{300s, {}}));
        settle();
        QVERIFY(wallet->heldOpens() > 0);
        // The user takes a minute to answer the wallet's questions.
        timeline.advance(60);
        settle();
        QVERIFY(!saving->done);
        wallet->unlock();
        QTRY_VERIFY(saving->done);
        if (saving->error)
            std::rethrow_exception(saving->error);
        QCOMPARE(EngineTest::wait(s.load(key)), std::optional(tokens));
        QVERIFY(!wallet->password(KeychainTokenStore::defaultService(), key.description()).isEmpty());
    }

    void waitingSaveAsksAgainWhereTheBusGaveUp_data()
    {
        QTest::addColumn<int>("giveUps");
        QTest::addColumn<bool>("thenLocked");
        QTest::newRow("once") << 1 << false;
        QTest::newRow("three times") << 3 << false;
        QTest::newRow("then still asking") << 2 << true;
    }
    void waitingSaveAsksAgainWhereTheBusGaveUp()
    {
        QFETCH(int, giveUps);
        QFETCH(bool, thenLocked);
        auto s = store();
        const auto key = KeyringTest::freshKey();
        const TokenSet tokens = KeyringTest::sampleTokens(QStringLiteral("asked-again"));
        const int opensBefore = wallet->opens();
        wallet->giveUpOnOpens(giveUps);
        if (thenLocked)
            wallet->lock();
        auto saving = begin(s.saveWaiting(tokens, key, KeyringWait{300s, {}}));
        if (thenLocked) {
            QTRY_VERIFY(wallet->heldOpens() > 0);
            QCOMPARE(wallet->opens() - opensBefore, giveUps + 1);
            QVERIFY(!saving->done);
            wallet->unlock();
        }
        QTRY_VERIFY_WITH_TIMEOUT(saving->done, 10000);
        if (saving->error)
            std::rethrow_exception(saving->error);
        QCOMPARE(EngineTest::wait(s.load(key)), std::optional(tokens));
        // Read and write each opened the wallet once it answered.
        QVERIFY(wallet->opens() - opensBefore >= giveUps + 2);
    }

    // The wait's end, or a cancellation, stops the asking; the save ends as
    // any wait for the keyring does.
    void askingStopsWithTheWait_data()
    {
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("limit") << false;
        QTest::newRow("cancelled") << true;
    }
    void askingStopsWithTheWait()
    {
        QFETCH(bool, cancelled);
        auto s = store();
        HTTP::CancelToken cancel;
        wallet->giveUpOnOpens(1000);
        const int opensBefore = wallet->opens();
        auto saving = begin(s.saveWaiting(KeyringTest::sampleTokens(QStringLiteral("stopped")), KeyringTest::freshKey(),
                                          KeyringWait{300s, QPointer<HTTP::CancelToken>(&cancel)}));
        QTRY_VERIFY(wallet->opens() - opensBefore >= 2);
        if (cancelled) {
            cancel.cancel();
        } else {
            timeline.advance(301);
        }
        QTRY_VERIFY(saving->done);
        if (cancelled) {
            QVERIFY_THROWS_EXCEPTION(OAuthError, std::rethrow_exception(saving->error));
        } else {
            try {
                std::rethrow_exception(saving->error);
            } catch (const TokenStoreError &e) {
                QVERIFY(e.isTimeout());
            }
        }
        // No more requests after the one under way; an answer that gives up
        // at once is asked again only a second later.
        QTest::qWait(WalletPromptJob::minimumAttemptMs / 2);
        const int opensAtEnd = wallet->opens();
        QTest::qWait(WalletPromptJob::minimumAttemptMs * 2);
        QCOMPARE(wallet->opens(), opensAtEnd);
        QVERIFY(opensAtEnd - opensBefore <= 4);
    }

    void waitingSaveEndsWhenCancelled()
    {
        wallet->lock();
        auto s = store();
        const auto key = KeyringTest::freshKey();
        HTTP::CancelToken cancel;
        auto saving = begin(s.saveWaiting(KeyringTest::sampleTokens(QStringLiteral("cancelled")), key,
                                          KeyringWait{300s, QPointer<HTTP::CancelToken>(&cancel)}));
        settle();
        timeline.advance(30);
        cancel.cancel();
        QTRY_VERIFY(saving->done);
        QVERIFY_THROWS_EXCEPTION(OAuthError, std::rethrow_exception(saving->error));
        // What the wallet does once it answers is undone: nothing is left.
        wallet->unlock();
        QTest::qWait(500);
        QCOMPARE(wallet->password(KeychainTokenStore::defaultService(), key.description()), QString());
    }
};

QTEST_GUILESS_MAIN(TestKeyringPrompt)
#include "tst_KeyringPrompt.moc"
