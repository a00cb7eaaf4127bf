/*
 * Tests how the credential broker hands out tokens, refreshes them when due, saves the result and
 * reports status changes. A rig joins the broker to a manual clock, a fake refresher and a store
 * that is either plain or able to delay and fail saves. An account is normally registered and its
 * tokens put into the store before the broker is asked. To test overlapping work, a slot sets hold
 * or gated first, starts the call, lets the event loop run, acts in between and then releases.
 * Call and save counts show whether work was shared, repeated or dropped.
 */
#include "Auth/CredentialBroker.h"
#include "Auth/InMemoryTokenStore.h"
#include "Auth/OAuthError.h"
#include "BrokerTestDoubles.h"
#include "EngineWait.h"
#include "HTTP/HTTPError.h"
#include "UsageCore/Clock.h"

#include <QCoroTask>
#include <QTest>

using namespace Auth;
using UsageCore::AccountID;
using UsageCore::ProviderID;
using Status = CredentialBroker::Status;

namespace {

// In these tests alice is the account that gets registered; bob has at most tokens in the store
// and no entry in the broker.
const AccountID alice(QStringLiteral("8f7a2c1e-0000-4000-8000-00000000000a"));
const AccountID bob(QStringLiteral("8f7a2c1e-0000-4000-8000-00000000000b"));
// The time at which the manual clock starts. Expiries are written relative to it, so t0 + 60 means
// 60 s left and is due under the leeway of 300 s.
constexpr double t0 = 1741000000;

// The default refresh token r1 differs from the r2 that the fake refresher answers with, so a test
// can tell which generation was sent.
TokenSet tokens(const QString &access, std::optional<double> expiresAt, const QString &refresh = QStringLiteral("r1"))
{
    TokenSet t;
    t.accessToken = access;
    t.refreshToken = refresh;
    t.expiresAt = expiresAt;
    t.scopes = {QStringLiteral("user:profile")};
    t.obtainedAt = t0 - 3600;
    return t;
}

// A broker over a token store of type `Store`.
template<typename Store>
struct Rig {
    // Declared before the broker and therefore destroyed after it, since the broker reads the time
    // through this object.
    UsageCore::ManualClock clock{t0};
    std::shared_ptr<Store> store = std::make_shared<Store>();
    std::shared_ptr<FakeTokenRefresher> refresher = std::make_shared<FakeTokenRefresher>();
    std::unique_ptr<CredentialBroker> broker;
    // The status changes the broker announced, in order. Tests check its size to prove that
    // nothing was announced twice.
    QList<std::pair<AccountID, Status>> reported;

    Rig()
    {
        CredentialBroker::Refreshers refreshers;
        // Only Claude gets a refresher. A Codex account therefore cannot be refreshed, which one
        // of the tests relies on.
        refreshers.insert(ProviderID::claude, refresher);
        // 300 is the leeway in seconds. This callback and the status handler both capture the
        // rig's address, so a rig has to stay where it was built.
        broker = std::make_unique<CredentialBroker>(store, refreshers, 300, [this] { return clock.now(); });
        broker->setStatusHandler([this](const AccountID &a, const Status &s) { reported.append({a, s}); });
        // The answer is valid for 3600 s, well beyond the leeway, so a refreshed set is not due
        // again on the next call.
        refresher->next = tokens(QStringLiteral("fresh"), t0 + 3600, QStringLiteral("r2"));
    }

    // Writes straight to the store, past the broker. It counts as a save, so tests either include
    // it in the total or take a baseline after it. With a closed gate it would wait, hence gates
    // are closed only after set-up.
    void put(const AccountID &account, const TokenSet &set)
    {
        EngineTest::wait(store->save(set, CredentialKey::oauthKey(account)));
    }

    std::shared_ptr<TokenOutcome> valid(const AccountID &account, std::optional<QString> rejected = std::nullopt)
    {
        // Polls for about one second at most (200 times 5 ms) and returns the outcome even if the
        // call has not finished; done tells which. Waiting through qWait keeps the event loop
        // running, which the suspended calls need in order to continue.
        auto out = startValidTokens(broker.get(), account, std::move(rejected));
        for (int i = 0; i < 200 && !out->done; ++i)
            QTest::qWait(5);
        return out;
    }
};

using Fixture = Rig<InMemoryTokenStore>;

// Alice signed in, her tokens due for a refresh, in a store whose saves the
// test holds or fails.
struct GatedFixture : Rig<GatedTokenStore> {
    GatedFixture()
    {
        broker->registerAccount(alice, ProviderID::claude, CredentialOrigin::app);
        // 60 s left is inside the leeway of 300 s, so the first valid() of each gated test
        // triggers a refresh.
        put(alice, tokens(QStringLiteral("old"), t0 + 60));
        // Forgets the save made during set-up, so asked counts only what the broker writes.
        store->asked.clear();
    }

    // What really landed in the inner store, as opposed to asked, which also lists saves that
    // still wait or have failed.
    std::optional<TokenSet> stored() const { return store->stored.item(CredentialKey::oauthKey(alice)); }
};

} // namespace

class TestCredentialBroker : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void registerKeepsTheFirstEntry()
    {
        Fixture f;
        f.broker->registerAccount(alice, ProviderID::claude, CredentialOrigin::app);
        // Had this call replaced the entry, alice would be an imported Codex account and the
        // request below would be refused instead of refreshed.
        f.broker->registerAccount(alice, ProviderID::codex, CredentialOrigin::imported);
        f.put(alice, tokens(QStringLiteral("old"), t0 + 10));
        // Still a Claude app account: it refreshes through the Claude refresher.
        auto out = f.valid(alice);
        QVERIFY(out->tokens);
        QCOMPARE(out->tokens->accessToken, QStringLiteral("fresh"));
        QCOMPARE(f.refresher->calls, 1);
        QVERIFY(f.reported.isEmpty() == false);
    }

    void unknownAccountIsRefusedWithoutAnEntry()
    {
        Fixture f;
        auto out = f.valid(alice);
        QVERIFY(out->oauth);
        QCOMPARE(out->oauth->kind(), OAuthError::Kind::invalidGrant);
        QCOMPARE(f.broker->status(alice), std::nullopt);
        // The refusal comes before the store is touched, and asking does not create an entry.
        QCOMPARE(f.store->loadCount(), 0);
    }

    void nothingStoredNeedsSignIn()
    {
        Fixture f;
        f.broker->registerAccount(alice, ProviderID::claude, CredentialOrigin::app);
        auto first = f.valid(alice);
        QCOMPARE(first->oauth->kind(), OAuthError::Kind::invalidGrant);
        QCOMPARE(f.broker->status(alice), Status::needsReauth(QStringLiteral("Not signed in")));
        QCOMPARE(f.reported.size(), 1);
        // The first call reads the store once, finds nothing and reports the need to sign in. The
        // second is answered from that status: no further read and no further report.
        QCOMPARE(f.store->loadCount(), 1);
        auto second = f.valid(alice);
        QCOMPARE(second->oauth->kind(), OAuthError::Kind::invalidGrant);
        QCOMPARE(f.store->loadCount(), 1);
        QCOMPARE(f.reported.size(), 1);
    }

    void refreshDependsOnTheLeeway_data()
    {
        QTest::addColumn<std::optional<double>>("expiresIn");
        QTest::addColumn<bool>("refreshes");
        QTest::newRow("no expiry") << std::optional<double>() << false;
        QTest::newRow("301 s ahead") << std::optional<double>(301) << false;
        // The limit counts as due, as in TokenSet::needsRefresh: 300 s left refreshes, 301 s does
        // not.
        QTest::newRow("exactly 300 s ahead") << std::optional<double>(300) << true;
        QTest::newRow("expired") << std::optional<double>(-50) << true;
    }
    void refreshDependsOnTheLeeway()
    {
        QFETCH(std::optional<double>, expiresIn);
        QFETCH(bool, refreshes);
        Fixture f;
        f.broker->registerAccount(alice, ProviderID::claude, CredentialOrigin::app);
        const auto held = tokens(QStringLiteral("held"), expiresIn ? std::optional<double>(t0 + *expiresIn) : std::nullopt);
        f.put(alice, held);
        auto out = f.valid(alice);
        QVERIFY(out->tokens);
        QCOMPARE(out->tokens->accessToken, refreshes ? QStringLiteral("fresh") : QStringLiteral("held"));
        QCOMPARE(f.refresher->calls, refreshes ? 1 : 0);
        // One save is the set-up by put(); a refresh adds exactly one more.
        QCOMPARE(f.store->saveCount(), refreshes ? 2 : 1);
    }

    void rejectedTokenRefreshesOnlyWhenStillHeld()
    {
        Fixture f;
        f.broker->registerAccount(alice, ProviderID::claude, CredentialOrigin::app);
        // A day of validity rules out a refresh by age, so only the rejected token can cause one.
        f.put(alice, tokens(QStringLiteral("held"), t0 + 86400));
        // A rejected token that differs from the held one means that the caller used an outdated
        // set. The held one is returned, since a refresh would replace tokens nobody has refused.
        auto other = f.valid(alice, QStringLiteral("something else"));
        QCOMPARE(other->tokens->accessToken, QStringLiteral("held"));
        QCOMPARE(f.refresher->calls, 0);
        auto same = f.valid(alice, QStringLiteral("held"));
        QCOMPARE(same->tokens->accessToken, QStringLiteral("fresh"));
        QCOMPARE(f.refresher->calls, 1);
        // The stale rejected token no longer matches: the new set comes back.
        auto late = f.valid(alice, QStringLiteral("held"));
        QCOMPARE(late->tokens->accessToken, QStringLiteral("fresh"));
        QCOMPARE(f.refresher->calls, 1);
    }

    void fiveConcurrentCallersShareOneRefresh()
    {
        Fixture f;
        f.broker->registerAccount(alice, ProviderID::claude, CredentialOrigin::app);
        f.put(alice, tokens(QStringLiteral("old"), t0 + 60));
        const int savesBefore = f.store->saveCount();
        // Set before the calls start, so the first refresh is still open when the other four
        // callers arrive.
        f.refresher->hold = true;
        QList<std::shared_ptr<TokenOutcome>> outs;
        for (int i = 0; i < 5; ++i)
            outs << startValidTokens(f.broker.get(), alice);
        // Gives the event loop time to bring all five calls to the point where they wait; only
        // then do the count and the status say anything.
        QTest::qWait(20);
        QCOMPARE(f.refresher->calls, 1);
        QCOMPARE(f.broker->status(alice), Status::refreshing());
        for (const auto &o : outs)
            QVERIFY(!o->done);
        f.refresher->release();
        for (const auto &o : outs) {
            QTRY_VERIFY(o->done);
            QVERIFY(o->tokens);
            QCOMPARE(o->tokens->accessToken, f.refresher->next.accessToken);
            QCOMPARE(*o->tokens, f.refresher->next);
        }
        QCOMPARE(f.refresher->calls, 1);
        // The refresh, its save and the two reports happen once for the whole group and not once
        // per caller.
        QCOMPARE(f.store->saveCount() - savesBefore, 1);
        QCOMPARE(f.store->item(CredentialKey::oauthKey(alice)), std::optional<TokenSet>(f.refresher->next));
        QCOMPARE(f.reported.size(), 2);
        QCOMPARE(f.reported[0].second, Status::refreshing());
        QCOMPARE(f.reported[1].second, Status::valid());
    }

    void invalidGrantNeedsSignInUntilSignedIn()
    {
        Fixture f;
        f.broker->registerAccount(alice, ProviderID::claude, CredentialOrigin::app);
        f.put(alice, tokens(QStringLiteral("old"), t0 + 60));
        f.refresher->hold = true;
        f.refresher->error = std::make_exception_ptr(OAuthError::invalidGrant());
        auto a = startValidTokens(f.broker.get(), alice);
        // The second caller joins the refresh that the first one started, so a single refusal has
        // to reach both of them.
        auto b = startValidTokens(f.broker.get(), alice);
        QTest::qWait(10);
        f.refresher->release();
        QTRY_VERIFY(a->done && b->done);
        QCOMPARE(a->oauth->kind(), OAuthError::Kind::invalidGrant);
        QCOMPARE(b->oauth->kind(), OAuthError::Kind::invalidGrant);
        QCOMPARE(f.broker->status(alice),
                 Status::needsReauth(QStringLiteral("Your sign-in has expired. Please sign in again.")));
        // Without this a wrongly started second refresh would hang until valid() gives up. Now it
        // would finish and show up in the call count.
        f.refresher->hold = false;
        auto later = f.valid(alice);
        QCOMPARE(later->oauth->kind(), OAuthError::Kind::invalidGrant);
        QCOMPARE(f.refresher->calls, 1);

        // A new sign-in is the way out of the blocked state. Its tokens are valid for two hours,
        // so the next call returns them without asking the refresher.
        EngineTest::wait(f.broker->signedIn(alice, ProviderID::claude, tokens(QStringLiteral("new"), t0 + 7200),
                                          CredentialOrigin::app));
        auto after = f.valid(alice);
        QCOMPARE(after->tokens->accessToken, QStringLiteral("new"));
        QCOMPARE(f.broker->status(alice), Status::valid());
    }

    void transportFailureReturnsToValid()
    {
        Fixture f;
        f.broker->registerAccount(alice, ProviderID::claude, CredentialOrigin::app);
        f.put(alice, tokens(QStringLiteral("old"), t0 + 60));
        // A network failure says nothing about the refresh token, unlike the refusal in the test
        // before. The caller gets the error, but the account goes back to valid and may try again.
        f.refresher->error = std::make_exception_ptr(
            OAuthError::tokenEndpoint(HTTP::HTTPError::transport(QStringLiteral("The request timed out."), -1001)));
        auto first = f.valid(alice);
        QCOMPARE(first->oauth->kind(), OAuthError::Kind::tokenEndpoint);
        QCOMPARE(f.broker->status(alice), Status::valid());
        f.refresher->error = nullptr;
        auto second = f.valid(alice);
        QCOMPARE(second->tokens->accessToken, QStringLiteral("fresh"));
        QCOMPARE(f.refresher->calls, 2);
        // The old tokens stayed until the successful refresh.
        QCOMPARE(f.refresher->received[1].accessToken, QStringLiteral("old"));
    }

    void importedOrUnrefreshableAccountsAreNotRefreshed_data()
    {
        QTest::addColumn<int>("provider");
        QTest::addColumn<bool>("imported");
        QTest::newRow("imported") << int(ProviderID::claude) << true;
        QTest::newRow("no refresher") << int(ProviderID::codex) << false;
    }
    void importedOrUnrefreshableAccountsAreNotRefreshed()
    {
        QFETCH(int, provider);
        QFETCH(bool, imported);
        Fixture f;
        // The two rows reach the refusal in different ways: an imported account whose provider has
        // a refresher, and an app account whose provider has none.
        f.broker->registerAccount(alice, ProviderID(ProviderID::Value(provider)),
                                  imported ? CredentialOrigin::imported : CredentialOrigin::app);
        f.put(alice, tokens(QStringLiteral("old"), t0 + 60));
        // Asks twice to show that a refusal leaves the account unchanged. The tokens still have 60
        // s left, but they are due and may not be renewed, so the caller gets an error and not the
        // old set.
        for (int i = 0; i < 2; ++i) {
            auto out = f.valid(alice);
            QCOMPARE(out->oauth->kind(), OAuthError::Kind::refreshNotAllowed);
        }
        QCOMPARE(f.refresher->calls, 0);
        QVERIFY(f.reported.isEmpty());
        QCOMPARE(f.broker->status(alice), Status::valid());
    }

    void signOutDuringRefreshNeverBringsTokensBack()
    {
        Fixture f;
        f.broker->registerAccount(alice, ProviderID::claude, CredentialOrigin::app);
        f.put(alice, tokens(QStringLiteral("old"), t0 + 60));
        f.refresher->hold = true; // answers even after the cancel
        auto waiting = startValidTokens(f.broker.get(), alice);
        QTest::qWait(10);
        QCOMPARE(f.refresher->calls, 1);
        // Finishes while the refresh is still held, so signing out does not wait for the provider.
        // The stored tokens are gone at once.
        EngineTest::wait(f.broker->remove(alice));
        QCOMPARE(f.store->item(CredentialKey::oauthKey(alice)), std::nullopt);
        // The baseline for the late answer released next: if the broker wrote it, this count would
        // rise and the deleted account would have tokens again.
        const int saves = f.store->saveCount();
        f.refresher->release();
        QTRY_VERIFY(waiting->done);
        // Proves that the sign-out fired the cancel token of the running request. The refresher
        // answered all the same, and the broker still turned that answer into a cancellation.
        QVERIFY(f.refresher->sawCancel);
        QVERIFY(!waiting->tokens);
        QCOMPARE(waiting->oauth->kind(), OAuthError::Kind::cancelled);
        // A stray save could follow after the caller has its outcome, so the loop runs a little
        // longer before the store is checked.
        QTest::qWait(20);
        QCOMPARE(f.store->saveCount(), saves);
        QCOMPARE(f.store->item(CredentialKey::oauthKey(alice)), std::nullopt);
        QCOMPARE(f.broker->status(alice), std::nullopt);
    }

    void signOutCancelsTheRequest()
    {
        Fixture f;
        f.broker->registerAccount(alice, ProviderID::claude, CredentialOrigin::app);
        f.put(alice, tokens(QStringLiteral("old"), t0 + 60));
        f.refresher->hold = true;
        // Here the refresher itself throws on the cancel, where the test before lets it answer.
        // The caller sees the same result either way.
        f.refresher->honourCancel = true;
        auto waiting = startValidTokens(f.broker.get(), alice);
        QTest::qWait(10);
        EngineTest::wait(f.broker->remove(alice));
        f.refresher->release();
        QTRY_VERIFY(waiting->done);
        QCOMPARE(waiting->oauth->kind(), OAuthError::Kind::cancelled);
        QCOMPARE(f.store->items().size(), 0);
    }

    void signInDuringRefreshKeepsTheNewTokens()
    {
        Fixture f;
        f.broker->registerAccount(alice, ProviderID::claude, CredentialOrigin::app);
        f.put(alice, tokens(QStringLiteral("old"), t0 + 60));
        f.refresher->hold = true;
        auto waiting = startValidTokens(f.broker.get(), alice);
        QTest::qWait(10);
        const auto signedInSet = tokens(QStringLiteral("signed-in"), t0 + 7200);
        // The sign-in writes its own set while the older refresh is still open. The answer
        // released next belongs to the former tokens and must not overwrite it.
        EngineTest::wait(f.broker->signedIn(alice, ProviderID::claude, signedInSet, CredentialOrigin::app));
        f.refresher->release();
        QTRY_VERIFY(waiting->done);
        QCOMPARE(f.store->item(CredentialKey::oauthKey(alice)), std::optional<TokenSet>(signedInSet));
        // Checks the broker's own view after the store: later callers get the signed-in set as
        // well, not the late answer.
        auto now = f.valid(alice);
        QCOMPARE(now->tokens, std::optional<TokenSet>(signedInSet));
    }

    // The provider retired the former refresh token when it answered: the
    // new set is handed out while the keyring still takes it.
    void refreshedTokensAreUsedWhileTheirSaveWaits()
    {
        GatedFixture f;
        f.store->gated = true;
        // This returns although the gate is shut: the caller waits for the refresh but not for the
        // save.
        auto first = f.valid(alice);
        QVERIFY(first->done);
        QCOMPARE(first->tokens, std::optional<TokenSet>(f.refresher->next));
        QCOMPARE(f.store->waiting, 1);
        // At this point the broker and the store differ: the new set is in use, while the store
        // still has the old one.
        QCOMPARE(f.stored()->accessToken, QStringLiteral("old"));
        QCOMPARE(f.broker->status(alice), Status::valid());
        // Used as it is from now on, without writing it twice.
        auto again = f.valid(alice);
        QCOMPARE(again->tokens, std::optional<TokenSet>(f.refresher->next));
        QCOMPARE(f.refresher->calls, 1);
        // The second call finds a save already under way for this set and does not start another.
        QCOMPARE(f.store->asked.size(), 1);
        f.store->open();
        QTRY_COMPARE(f.stored(), std::optional<TokenSet>(f.refresher->next));
        QCOMPARE(f.store->asked.size(), 1);
    }

    void failedSaveIsTriedAgainWithoutASecondRefresh_data()
    {
        QTest::addColumn<bool>("timedOut");
        QTest::newRow("time-out") << true;
        QTest::newRow("refused") << false;
    }
    void failedSaveIsTriedAgainWithoutASecondRefresh()
    {
        QFETCH(bool, timedOut);
        GatedFixture f;
        // Both kinds of failure are expected to be handled alike: the refreshed tokens are handed
        // out and the account stays valid.
        f.store->saveError =
            timedOut ? TokenStoreError::timedOut() : TokenStoreError::keychain(7, QStringLiteral("No keyring"));
        auto first = f.valid(alice);
        QCOMPARE(first->tokens, std::optional<TokenSet>(f.refresher->next));
        QCOMPARE(f.broker->status(alice), Status::valid());
        QCOMPARE(f.stored()->accessToken, QStringLiteral("old"));
        f.store->saveError.reset();
        // This call has nothing to refresh, but it makes the broker write the unsaved set again.
        // That is why two saves were asked for after a single refresh.
        auto second = f.valid(alice);
        QCOMPARE(second->tokens, std::optional<TokenSet>(f.refresher->next));
        QCOMPARE(f.refresher->calls, 1);
        // Polled because the save runs beside the call and may land after its result has been
        // returned.
        QTRY_COMPARE(f.stored(), std::optional<TokenSet>(f.refresher->next));
        QCOMPARE(f.store->asked.size(), 2);
        // Saved: later calls write nothing more.
        f.valid(alice);
        QCOMPARE(f.store->asked.size(), 2);
        // One change to refreshing and one back to valid. The failed save and its repeat are not
        // reported as status changes.
        QCOMPARE(f.reported.size(), 2);
    }

    // One write per account at a time; a set renewed meanwhile is written
    // after it, so the newest lands last.
    void newerSetIsWrittenAfterTheWriteInFlight()
    {
        GatedFixture f;
        f.store->gated = true;
        auto first = f.valid(alice);
        QCOMPARE(first->tokens->accessToken, QStringLiteral("fresh"));
        f.refresher->next = tokens(QStringLiteral("fresher"), t0 + 7200, QStringLiteral("r3"));
        // The set in use is good for an hour, so it is named as rejected to force a second refresh
        // while its save is still waiting.
        auto second = f.valid(alice, QStringLiteral("fresh"));
        QCOMPARE(second->tokens->accessToken, QStringLiteral("fresher"));
        // The second refresh sends r2 from the set not yet saved. Going by the store would have
        // sent r1, which the first refresh had already used up.
        QCOMPARE(f.refresher->received.at(1).refreshToken, std::optional<QString>(QStringLiteral("r2")));
        // The newer set is held back while the first write is open. Two open writes could land in
        // either order and leave the older tokens in the store.
        QCOMPARE(f.store->asked.size(), 1);
        // Opening also clears gated, so the follow-up save for the newer set goes straight
        // through.
        f.store->open();
        QTRY_COMPARE(f.store->asked.size(), 2);
        QCOMPARE(f.store->asked.at(0).accessToken, QStringLiteral("fresh"));
        QCOMPARE(f.store->asked.at(1).accessToken, QStringLiteral("fresher"));
        QTRY_COMPARE(f.stored(), std::optional<TokenSet>(f.refresher->next));
    }

    // Renewed tokens that could not be written yet belong to their entry:
    // after a sign-out or a new sign-in they are never written.
    void unsavedTokensOfAFormerEntryAreNeverWritten_data()
    {
        QTest::addColumn<bool>("signsInAgain");
        QTest::newRow("signed out") << false;
        QTest::newRow("signed in anew") << true;
    }
    void unsavedTokensOfAFormerEntryAreNeverWritten()
    {
        QFETCH(bool, signsInAgain);
        GatedFixture f;
        f.store->saveError = TokenStoreError::keychain(7, QStringLiteral("No keyring"));
        QCOMPARE(f.valid(alice)->tokens->accessToken, QStringLiteral("fresh"));
        // Cleared before the account changes, so the new sign-in can be saved, and so a wrong
        // write of the leftover tokens would succeed and be noticed.
        f.store->saveError.reset();
        const auto signedInSet = tokens(QStringLiteral("signed-in"), t0 + 7200);
        if (signsInAgain)
            EngineTest::wait(f.broker->signedIn(alice, ProviderID::claude, signedInSet, CredentialOrigin::app));
        else
            EngineTest::wait(f.broker->remove(alice));
        // Counted after the sign-out or sign-in, whose own writes are allowed. From here on the
        // count must not change.
        const qsizetype asked = f.store->asked.size();
        // A call like this is what makes the broker repeat a failed save, as an earlier test
        // shows, so it would bring out leftovers. After a sign-out it yields no tokens at all.
        auto later = f.valid(alice);
        QCOMPARE(later->tokens, signsInAgain ? std::optional<TokenSet>(signedInSet) : std::nullopt);
        QTest::qWait(20);
        QCOMPARE(f.store->asked.size(), asked);
        QCOMPARE(f.stored(), signsInAgain ? std::optional<TokenSet>(signedInSet) : std::nullopt);
    }

    void failedSignInSaveChangesNothing()
    {
        Fixture f;
        f.broker->registerAccount(alice, ProviderID::claude, CredentialOrigin::app);
        f.put(alice, tokens(QStringLiteral("old"), t0 + 86400));
        // A failed save is passed on to the caller here, unlike after a refresh. The previous
        // tokens are still usable, so keeping them loses nothing.
        f.store->failSaves(TokenStoreError::keychain(7, QStringLiteral("No keyring")));
        // The flag is needed because the slot would otherwise pass when no exception came and the
        // catch block was skipped.
        bool threw = false;
        try {
            EngineTest::wait(f.broker->signedIn(alice, ProviderID::claude, tokens(QStringLiteral("new"), t0 + 7200),
                                              CredentialOrigin::app));
        } catch (const TokenStoreError &e) {
            threw = true;
            QCOMPARE(e.description(), QStringLiteral("Keyring: No keyring (7)"));
        }
        QVERIFY(threw);
        auto out = f.valid(alice);
        QCOMPARE(out->tokens->accessToken, QStringLiteral("old"));
    }

    void storeLoadErrorIsThrownAndEntryKept()
    {
        Fixture f;
        f.broker->registerAccount(alice, ProviderID::claude, CredentialOrigin::app);
        f.store->failLoads(TokenStoreError::corrupt());
        auto out = f.valid(alice);
        // The store's error arrives as it is and is not turned into a missing sign-in. The account
        // stays valid, so an unreadable store does not ask the user to sign in again.
        QCOMPARE(out->error, QStringLiteral("Stored credentials could not be read."));
        QCOMPARE(f.broker->status(alice), Status::valid());
    }

    void removeWithoutEntryStillDeletesAndFailuresAreThrown()
    {
        Fixture f;
        f.put(bob, tokens(QStringLiteral("b"), std::nullopt));
        // Tokens can be in the store without an entry in the broker, and removing such an account
        // still has to delete them.
        EngineTest::wait(f.broker->remove(bob));
        QCOMPARE(f.store->items().size(), 0);

        f.broker->registerAccount(alice, ProviderID::claude, CredentialOrigin::app);
        f.store->failRemoves(TokenStoreError::keychain(7, QStringLiteral("gone")));
        bool threw = false;
        try {
            EngineTest::wait(f.broker->remove(alice));
        } catch (const TokenStoreError &) {
            threw = true;
        }
        QVERIFY(threw);
        // The entry is dropped even though the deletion failed. The caller learns of the failure,
        // but the broker no longer serves the account.
        QCOMPARE(f.broker->status(alice), std::nullopt);
    }

    void peekReadsWithoutCreatingAnEntry()
    {
        Fixture f;
        // Expired 10 s ago, so validTokens would treat the set as due. peek() returns it as it is,
        // without a refresh.
        f.put(bob, tokens(QStringLiteral("b"), t0 - 10));
        const auto peeked = EngineTest::wait(f.broker->peek(bob));
        QCOMPARE(peeked->accessToken, QStringLiteral("b"));
        QCOMPARE(f.broker->status(bob), std::nullopt);
        QCOMPARE(f.refresher->calls, 0);
    }

    void handlerHearsOnlyRealChanges()
    {
        Fixture f;
        f.broker->registerAccount(alice, ProviderID::claude, CredentialOrigin::app);
        // With 60 s left the set is already due when it is stored. The sign-in itself does not
        // refresh it; the next request does.
        EngineTest::wait(f.broker->signedIn(alice, ProviderID::claude, tokens(QStringLiteral("a"), t0 + 60),
                                          CredentialOrigin::app));
        QVERIFY(f.reported.isEmpty()); // valid over valid: no change
        auto out = f.valid(alice);
        QVERIFY(out->tokens);
        // The refresh adds two real changes, to refreshing and back to valid, so the count also
        // shows that the handler was working during the silent sign-in.
        QCOMPARE(f.reported.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestCredentialBroker)
#include "tst_CredentialBroker.moc"
