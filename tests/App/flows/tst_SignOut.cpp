// test-env: keyring
// test-timeout: 240
// Sign-out: the keyring item first, then the account's history lines,
// alert bookkeeping, account entry and menu-bar references, and nothing of
// any other account.
#include "AccountFlowHarness.h"

#include <QSignalSpy>
#include <QTest>

using UsageCore::AccountID;
using UsageCore::MetricID;
using UsageCore::ProviderID;
using UsageEngine::Account;
using UsageEngine::AlertState;

namespace {

// Counts references and not items: an item that refers to both accounts adds one to the count of
// each.
int refsOf(const MenuBarUI::MenuBarLayout &layout, const AccountID &account)
{
    int count = 0;
    for (const auto &item : layout.items) {
        for (const auto &ref : item.refs)
            count += ref.account == account ? 1 : 0;
    }
    return count;
}

// Blocks until the history store has answered, so the count can be compared straight away.
int samplesOf(UsageEngine::HistoryStore &history, const AccountID &account)
{
    return int(history.samples(account, std::nullopt, 0).result().size());
}

// Two signed-in accounts, each with history lines, alert entries and
// menu-bar references.
struct TwoAccounts {
    AccountFlowHarness h;
    AccountID claude;
    AccountID codex;

    // Signs in to Claude first and Codex second; the ids are read by position, so this order
    // decides which is which.
    explicit TwoAccounts(const QString &name) : h(name)
    {
        QVERIFY(h.signInAndWait(ProviderID::claude));
        QVERIFY(h.signInAndWait(ProviderID::codex));
        QCOMPARE(h.store->accounts().size(), 2);
        claude = h.store->accounts()[0].id;
        codex = h.store->accounts()[1].id;
        // Each snapshot is recorded and waited for, so the sample counts a test takes at its start
        // are settled.
        for (const auto &snapshot : h.store->snapshots())
            h.history->record(snapshot).waitForFinished();
        for (const auto &id : {claude, codex}) {
            // Both accounts get an entry for the same metric, Codex too. The key also holds the
            // account id, so the two entries stay apart and a sign-out has to pick the right one.
            h.alertState.entries.insert(AlertState::key(id, MetricID::claudeSession()),
                                        AlertState::Entry{80, std::nullopt, {75}});
            h.alertState.reauthNotified.append(id.rawValue);
        }
    }
};

} // namespace

// Every test builds its own harness under its own name, so unlike an application shared between
// tests, none depends on what another left behind.
class TestSignOut : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { HTTP::URLSessionHTTPClient::setLoopbackOnly(true); }

    void removesEverythingOfThatAccountAndNothingElse()
    {
        TwoAccounts t(QStringLiteral("removes"));
        auto &h = t.h;
        QVERIFY(samplesOf(*h.history, t.claude) > 0);
        QVERIFY(samplesOf(*h.history, t.codex) > 0);
        QVERIFY(refsOf(h.layout, t.claude) > 0);
        const int codexRefs = refsOf(h.layout, t.codex);
        QVERIFY(codexRefs > 0);
        // The other account's tokens, entry, snapshot and counts are taken before the sign-out, to
        // be compared with the same reads afterwards.
        const auto codexTokens = h.keyringItem(t.codex);
        const Account codexAccount = h.store->accounts()[1];
        const auto codexSnapshot = h.store->snapshots().value(t.codex);
        const int codexSamples = samplesOf(*h.history, t.codex);

        QSignalSpy ended(h.signOut.get(), &App::SignOutCoordinator::ended);
        h.signOut->signOut(t.claude);
        QVERIFY(ended.size() == 1 || ended.wait(10000));
        // The signal's second argument tells whether the sign-out succeeded.
        QCOMPARE(ended[0][1].toBool(), true);
        QVERIFY(h.alerts.shown.isEmpty());

        // Gone: the secret, the history lines, the alert entries, the
        // account entry and the menu-bar references.
        QVERIFY(!h.keyringItem(t.claude));
        QCOMPARE(samplesOf(*h.history, t.claude), 0);
        QCOMPARE(h.alertState.entries.keys(), QStringList{AlertState::key(t.codex, MetricID::claudeSession())});
        QCOMPARE(h.alertState.reauthNotified, QStringList{t.codex.rawValue});
        // The fixture filled the alert state directly, without a commit, so this single commit is
        // the sign-out's and covers both the entries and the reauthNotified list.
        QCOMPARE(h.alertCommits, 1);
        QCOMPARE(h.store->accounts(), QList<Account>{codexAccount});
        // The list in memory was checked above; this reads the saved one, which has to agree with
        // it.
        QCOMPARE(h.savedAccounts(), QList<Account>{codexAccount});
        QCOMPARE(refsOf(h.layout, t.claude), 0);
        QVERIFY(!h.broker->status(t.claude));

        // Kept whole: the other account.
        QCOMPARE(h.keyringItem(t.codex), codexTokens);
        QCOMPARE(samplesOf(*h.history, t.codex), codexSamples);
        QCOMPARE(refsOf(h.layout, t.codex), codexRefs);
        QCOMPARE(h.store->snapshots().value(t.codex), codexSnapshot);
        QVERIFY(h.broker->status(t.codex));
    }

    void signingOutTheOnlyAccountLeavesAnEmptyList()
    {
        AccountFlowHarness h(QStringLiteral("only"));
        QVERIFY(h.signInAndWait(ProviderID::claude));
        const AccountID id = h.store->accounts()[0].id;
        QSignalSpy ended(h.signOut.get(), &App::SignOutCoordinator::ended);
        h.signOut->signOut(id);
        QVERIFY(ended.size() == 1 || ended.wait(10000));
        QVERIFY(h.store->accounts().isEmpty());
        QVERIFY(h.savedAccounts().isEmpty());
        // The accounts file stays, holding an empty list; signing out of the last account does not
        // delete it.
        QVERIFY(QFile::exists(h.accountsFile.path()));
        // An item left without references is dropped from the layout, so no empty item remains.
        QVERIFY(h.layout.items.isEmpty());
        // The alert state did not mention it: it is not written again.
        QCOMPARE(h.alertCommits, 0);
    }

    // The keyring is asked first, so its refusal must stop the sign-out before any other step.
    // Everything is copied beforehand and compared as a whole afterwards.
    void aKeyringRefusalChangesNothing()
    {
        TwoAccounts t(QStringLiteral("refused"));
        auto &h = t.h;
        const auto accounts = h.store->accounts();
        const auto layout = h.layout;
        const auto alertState = h.alertState;
        const int samples = samplesOf(*h.history, t.claude);
        const int layoutSaves = h.layoutSaves;

        // Makes the token store's next removal fail with this error, whose text must reach the
        // alert.
        h.tokens->removeError = Auth::TokenStoreError::keychain(7, QStringLiteral("The keyring is locked"));
        QSignalSpy ended(h.signOut.get(), &App::SignOutCoordinator::ended);
        h.signOut->signOut(t.claude);
        QVERIFY(ended.size() == 1 || ended.wait(10000));
        QCOMPARE(ended[0][1].toBool(), false);

        QCOMPARE(h.alerts.shown.size(), 1);
        QCOMPARE(h.alerts.shown[0].message, QStringLiteral("Sign-out failed"));
        QVERIFY(h.alerts.shown[0].informativeText.contains(QStringLiteral("The keyring is locked")));
        QVERIFY(h.keyringItem(t.claude));
        QCOMPARE(h.store->accounts(), accounts);
        QCOMPARE(h.savedAccounts(), accounts);
        QCOMPARE(h.layout, layout);
        // An equal layout could still have been written again; the unchanged count shows that no
        // save took place.
        QCOMPARE(h.layoutSaves, layoutSaves);
        QCOMPARE(h.alertState, alertState);
        QCOMPARE(h.alertCommits, 0);
        QCOMPARE(samplesOf(*h.history, t.claude), samples);
        // The account still works: the broker knows it again and reads its
        // tokens back from the keyring.
        QVERIFY(h.broker->status(t.claude));
        const auto tokens = EngineTest::wait(h.broker->validTokens(t.claude));
        QCOMPARE(std::optional<Auth::TokenSet>(tokens), h.keyringItem(t.claude));
    }

    // The secret is already gone when the save fails, so the account cannot be kept: the user sees
    // an alert, yet the entry and its references are removed.
    void aFailedSaveIsShownAndTheAccountStillGoes()
    {
        TwoAccounts t(QStringLiteral("unsaved"));
        auto &h = t.h;
        // A directory now stands at the file's path, so writing the accounts file fails whatever
        // the user's permissions are.
        QVERIFY(QFile::remove(h.accountsFile.path()));
        QVERIFY(QDir().mkpath(h.accountsFile.path()));
        QSignalSpy ended(h.signOut.get(), &App::SignOutCoordinator::ended);
        h.signOut->signOut(t.claude);
        QVERIFY(ended.size() == 1 || ended.wait(10000));
        QCOMPARE(h.alerts.shown.size(), 1);
        QCOMPARE(h.alerts.shown[0].message, QStringLiteral("Sign-out failed"));
        QVERIFY(!h.keyringItem(t.claude));
        QCOMPARE(h.store->accounts().size(), 1);
        QCOMPARE(refsOf(h.layout, t.claude), 0);
    }

    // Two sign-outs under way at once must each work from the current account list. If both
    // started from [claude, codex] and saved that list less their own account, the later save
    // would bring the other one back.
    void overlappingSignOutsBringNothingBack()
    {
        TwoAccounts t(QStringLiteral("overlap"));
        auto &h = t.h;
        h.tokens->holdRemoves = true;
        QSignalSpy held(h.tokens.get(), &ControlledTokenStore::removeHeld);
        QSignalSpy ended(h.signOut.get(), &App::SignOutCoordinator::ended);
        h.signOut->signOut(t.claude);
        h.signOut->signOut(t.codex);
        // Both removals must be held before either is released; otherwise the first sign-out could
        // finish before the second begins and nothing would overlap.
        QTRY_COMPARE_WITH_TIMEOUT(held.size(), 2, 5000);
        QCOMPARE(h.signOut->running().size(), 2);
        h.tokens->release();
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 2, 10000);
        QVERIFY(h.store->accounts().isEmpty());
        QVERIFY(h.savedAccounts().isEmpty());
        QVERIFY(h.layout.items.isEmpty());
        QVERIFY(h.alertState.entries.isEmpty());
        // A finished sign-out also has to leave the list of running ones, which held 2 while the
        // removals were held.
        QVERIFY(h.signOut->running().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSignOut)
#include "tst_SignOut.moc"
