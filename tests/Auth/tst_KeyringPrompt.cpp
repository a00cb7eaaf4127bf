// test-env: dbus
// A keyring that asks the user something before it answers (KDE's wallet
// daemon while it asks for the wallet's password, or to create a wallet),
// played by a fake wallet daemon on a private bus that holds every request
// to open the wallet until it is unlocked; the keyring's time-outs run on a
// fake continuous clock. A plain save gives up after its 10 s as a time-out
// (which the refresh engine tells apart), and its write still lands when the
// wallet answers; a save someone waits for waits as long as it is allowed,
// gets its answer after a minute and stores the set, and ends when it is
// cancelled. Changes of one item land in the order they were made. D-Bus
// gives up on a request to open the wallet after 25 s while the daemon's
// prompt stays open (played here by the daemon answering NoReply at once): a
// save asks again while its wait lasts, and stops asking when that ends or is
// cancelled. A save the user watches opens the wallet itself first, naming
// the window the user waits at, so that the wallet's prompt belongs to it.
#include "Auth/KeychainTokenStore.h"
#include "Auth/OAuthError.h"
#include "Auth/TokenStoreError.h"
#include "Auth/WalletOpen.h"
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
        WalletOpen::setParentWindow({});
        wallet->giveUpOnOpens(0);
        wallet->unlock();
        wallet->releaseWrites();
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

    // Renewed tokens saved while the wallet asks for its password: the save
    // gives up after its 10 s, but the write goes on and lands when the
    // wallet answers, and stays. A change of the item made meanwhile starts
    // only after it and lands after it; a sign-in's write cancelled before
    // its turn never lands.
    void lateWriteLandsAndLaterChangesFollowIt_data()
    {
        QTest::addColumn<QString>("then");
        QTest::addColumn<QString>("left");
        QTest::newRow("nothing") << QString() << QStringLiteral("late");
        QTest::newRow("a sign-in's write") << QStringLiteral("sign-in") << QStringLiteral("sign-in");
        QTest::newRow("a sign-in's write, cancelled") << QStringLiteral("cancelled") << QStringLiteral("late");
        QTest::newRow("a removal") << QStringLiteral("removal") << QString();
    }
    void lateWriteLandsAndLaterChangesFollowIt()
    {
        QFETCH(QString, then);
        QFETCH(QString, left);
        wallet->lock();
        auto s = store();
        const auto key = KeyringTest::freshKey();
        auto late = begin(s.save(KeyringTest::sampleTokens(QStringLiteral("late")), key));
        settle();
        timeline.advance(10.1);
        QTRY_VERIFY(late->done);
        QVERIFY_THROWS_EXCEPTION(TokenStoreError, std::rethrow_exception(late->error));
        const int opens = wallet->heldOpens();

        HTTP::CancelToken cancel;
        std::shared_ptr<EngineTest::detail::Slot<void>> change;
        if (then == u"removal")
            change = begin(s.remove(key));
        else if (!then.isEmpty())
            change = begin(s.saveWaiting(KeyringTest::sampleTokens(then), key,
                                         KeyringWait{300s, QPointer<HTTP::CancelToken>(&cancel)}));
        settle();
        // It waits for its turn: the keyring is not asked anything more.
        QCOMPARE(wallet->heldOpens(), opens);
        if (then == u"cancelled") {
            cancel.cancel();
            QTRY_VERIFY(change->done);
        }
        wallet->unlock();
        const QString item = key.description();
        const QString expected = left.isEmpty() ? QString() : KeychainTokenStore::encode(KeyringTest::sampleTokens(left));
        if (change)
            QTRY_VERIFY(change->done);
        QTRY_COMPARE(wallet->password(KeychainTokenStore::defaultService(), item), expected);
        // Nothing takes it back afterwards.
        QTest::qWait(300);
        QCOMPARE(wallet->password(KeychainTokenStore::defaultService(), item), expected);
        if (then == u"sign-in" || then == u"removal") {
            if (change->error)
                std::rethrow_exception(change->error);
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

    // A sign-in cancelled while its write is with the wallet: the write
    // lands, and is taken back at once, leaving what the item held before.
    void cancelledSignInWriteThatLandsIsTakenBack_data()
    {
        QTest::addColumn<bool>("hadFormer");
        QTest::newRow("new item") << false;
        QTest::newRow("over a former set") << true;
    }
    void cancelledSignInWriteThatLandsIsTakenBack()
    {
        QFETCH(bool, hadFormer);
        auto s = store();
        const auto key = KeyringTest::freshKey();
        const TokenSet former = KeyringTest::sampleTokens(QStringLiteral("former"));
        if (hadFormer)
            EngineTest::wait(s.save(former, key));
        wallet->holdWrites();
        HTTP::CancelToken cancel;
        auto saving = begin(s.saveWaiting(KeyringTest::sampleTokens(QStringLiteral("cancelled")), key,
                                          KeyringWait{300s, QPointer<HTTP::CancelToken>(&cancel)}));
        QTRY_COMPARE(wallet->heldWrites(), 1);
        cancel.cancel();
        QTRY_VERIFY(saving->done);
        QVERIFY_THROWS_EXCEPTION(OAuthError, std::rethrow_exception(saving->error));
        wallet->releaseWrites();
        const QString item = key.description();
        // It lands, and then what the item held goes back.
        QTest::qWait(500);
        QCOMPARE(wallet->password(KeychainTokenStore::defaultService(), item),
                 hadFormer ? KeychainTokenStore::encode(former) : QString());
    }

    // A sign-in's save while the wallet asks: the first request to open it
    // is ours, naming the window the user waits at and the application id
    // QtKeychain's own requests name; QtKeychain's job starts only once the
    // wallet answered it. Refused, the save ends at once; cancelled, nothing
    // lands. A wait nobody watches, or no window, leaves it to QtKeychain.
    void watchedSaveOpensTheWalletInFrontOfTheUser_data()
    {
        QTest::addColumn<bool>("watched");
        QTest::addColumn<quint64>("window");
        QTest::addColumn<QString>("answer");
        QTest::newRow("opened") << true << quint64(0x4200007) << QStringLiteral("unlock");
        QTest::newRow("refused") << true << quint64(0x4200007) << QStringLiteral("refuse");
        QTest::newRow("cancelled") << true << quint64(0x4200007) << QStringLiteral("cancel");
        QTest::newRow("not watched") << false << quint64(0x4200007) << QStringLiteral("unlock");
        QTest::newRow("no window") << true << quint64(0) << QStringLiteral("unlock");
    }
    void watchedSaveOpensTheWalletInFrontOfTheUser()
    {
        QFETCH(bool, watched);
        QFETCH(quint64, window);
        QFETCH(QString, answer);
        WalletOpen::setParentWindow([window] { return window; });
        wallet->lock();
        auto s = store();
        const auto key = KeyringTest::freshKey();
        const TokenSet tokens = KeyringTest::sampleTokens(QStringLiteral("in-front"));
        HTTP::CancelToken cancel;
        KeyringWait wait{300s, QPointer<HTTP::CancelToken>(&cancel)};
        wait.inFrontOfUser = watched;
        const qsizetype before = wallet->openRequests().size();
        auto saving = begin(s.saveWaiting(tokens, key, wait));
        QTRY_VERIFY(wallet->heldOpens() > 0);
        settle();
        const bool ours = watched && window != 0;
        // One request waits for the prompt's answer: ours, or QtKeychain's.
        QCOMPARE(wallet->heldOpens(), 1);
        const auto first = wallet->openRequests().value(before);
        QCOMPARE(first.window, ours ? qint64(window) : 0);
        QCOMPARE(first.appId, KeychainTokenStore::defaultService());

        if (answer == u"refuse") {
            wallet->refuseHeldOpens();
        } else if (answer == u"cancel") {
            cancel.cancel();
            QTRY_VERIFY(saving->done);
            wallet->unlock();
        } else {
            wallet->unlock();
        }
        QTRY_VERIFY(saving->done);
        const QString stored = wallet->password(KeychainTokenStore::defaultService(), key.description());
        if (answer == u"refuse") {
            try {
                std::rethrow_exception(saving->error);
            } catch (const TokenStoreError &e) {
                QCOMPARE(e.description(), QStringLiteral("Keyring: KDE Wallet was not opened. (4)"));
            }
            QTest::qWait(300);
            QCOMPARE(wallet->openRequests().size(), before + 1);
            QCOMPARE(stored, QString());
        } else if (answer == u"cancel") {
            QVERIFY_THROWS_EXCEPTION(OAuthError, std::rethrow_exception(saving->error));
            QTest::qWait(500);
            QCOMPARE(wallet->password(KeychainTokenStore::defaultService(), key.description()), QString());
        } else {
            if (saving->error)
                std::rethrow_exception(saving->error);
            QCOMPARE(stored, KeychainTokenStore::encode(tokens));
            // QtKeychain's own requests follow, naming no window (each of its
            // jobs after one of ours where the user watches).
            const auto requests = wallet->openRequests().mid(before + 1);
            QVERIFY(!requests.isEmpty());
            QCOMPARE(requests.constFirst().window, 0);
            for (const auto &request : requests) {
                QVERIFY(request.window == 0 || (ours && request.window == qint64(window)));
                QCOMPARE(request.appId, KeychainTokenStore::defaultService());
            }
        }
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
