// test-env: keyring
// test-timeout: 240
// test-lock: codex-redirect-ports
// Interactive sign-in end to end: the fake provider's authorize page and
// token endpoint, the test browser following the redirect, the tokens in
// gnome-keyring, the account list on disk.
#include "AccountFlowHarness.h"

#include "UsageCore/MetricRef.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using UsageCore::AccountID;
using UsageCore::ProviderID;
using UsageEngine::Account;

namespace {

// Tells whether any item of the menu bar layout refers to the account, stopping at the first
// match.
bool showsAccount(const MenuBarUI::MenuBarLayout &layout, const AccountID &account)
{
    for (const auto &item : layout.items) {
        for (const auto &ref : item.refs) {
            if (ref.account == account)
                return true;
        }
    }
    return false;
}

// An OpenAI token answer whose tokens name no ChatGPT account.
QByteArray openAIBodyWithoutAccount(const QString &access)
{
    // The id token carries only an email, so an account made from this answer gets a label but no
    // external id.
    const QJsonObject body{
        {QStringLiteral("access_token"), access},
        {QStringLiteral("refresh_token"), QStringLiteral("openai-refresh-2")},
        {QStringLiteral("id_token"), FakeProvider::jwt(QJsonObject{{QStringLiteral("email"), QStringLiteral("bo@example.com")}})},
        {QStringLiteral("expires_in"), 3600},
    };
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

QByteArray claudeBody(const QString &access, const QString &org)
{
    // Both %1 places take the access token, so each answer has its own refresh token as well:
    // "claude-access-2" gives "r-claude-access-2". The account uuid is fixed, and only `org`
    // decides whether two answers name the same account.
    return QStringLiteral(R"({"access_token":"%1","refresh_token":"r-%1","expires_in":3600,)"
                          R"("account":{"uuid":"acc-1","email_address":"ada@example.com"},)"
                          R"("organization":{"uuid":"%2","name":"Ada Org"}})")
        .arg(access, org)
        .toUtf8();
}

} // namespace

class TestSignIn : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A static switch, set once before the first test: HTTP stays on the local machine, where the
    // fake provider answers.
    void initTestCase() { HTTP::URLSessionHTTPClient::setLoopbackOnly(true); }

    void signInAddsTheAccount_data()
    {
        QTest::addColumn<int>("provider");
        QTest::addColumn<QString>("authorizePath");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("externalID");
        // The expected external id joins the account and organisation uuids with a slash.
        // Providers travel through the test tables as int and are turned back with
        // ProviderID::Value.
        QTest::newRow("claude") << int(ProviderID::claude) << FakeProvider::path(FakeProvider::Endpoint::claudeAuthorize)
                                << "ada@example.com" << "acc-1/org-1";
        QTest::newRow("codex") << int(ProviderID::codex) << FakeProvider::path(FakeProvider::Endpoint::openAIAuthorize)
                               << "ada@example.com" << "acct-123";
    }
    void signInAddsTheAccount()
    {
        QFETCH(int, provider);
        QFETCH(QString, authorizePath);
        QFETCH(QString, label);
        QFETCH(QString, externalID);
        AccountFlowHarness h(QStringLiteral("adds-%1").arg(provider));
        // Created before the sign-in starts, so the change to running is counted as well as the
        // change back: two signals in all.
        QSignalSpy running(h.signIn.get(), &App::SignInCoordinator::runningChanged);
        QVERIFY(h.signInAndWait(ProviderID::Value(provider)));
        QCOMPARE(running.size(), 2);
        QVERIFY(!h.signIn->isSigningIn());
        QVERIFY(h.alerts.shown.isEmpty());

        // The opener was handed the provider's authorization page.
        QCOMPARE(h.openedURLs.size(), 1);
        QCOMPARE(h.openedURLs[0].path(), authorizePath);

        // One new account, in the store and on disk.
        QCOMPARE(h.store->accounts().size(), 1);
        const Account account = h.store->accounts()[0];
        QCOMPARE(int(account.provider.value()), provider);
        QCOMPARE(account.label, label);
        QCOMPARE(account.externalID, std::optional<QString>(externalID));
        QCOMPARE(account.origin, Auth::CredentialOrigin::app);
        QVERIFY(!account.isPaused);
        QVERIFY(!account.nickname);
        QCOMPARE(account.id.rawValue, account.id.rawValue.toLower());
        // The list read back from disk must equal the one in memory, field for field.
        QCOMPARE(h.savedAccounts(), h.store->accounts());

        // The tokens are in the keyring and in no file.
        const auto stored = h.keyringItem(account.id);
        // Must come first, as the token checks below dereference the item.
        QVERIFY(stored);
        QVERIFY(!stored->accessToken.isEmpty());
        QCOMPARE(filesContaining(stored->accessToken.toUtf8()), QStringList());
        QCOMPARE(filesContaining(stored->refreshToken.value_or(QString()).toUtf8()), QStringList());

        // The sign-in pass fetched it, and its readings joined the menu bar.
        QVERIFY(h.store->snapshots().contains(account.id));
        QCOMPARE(h.store->states().value(account.id).kind, UsageEngine::AccountState::Kind::ok);
        QVERIFY(showsAccount(h.layout, account.id));
        // The new readings reach the menu bar in one save of the layout, not one for each reading.
        QCOMPARE(h.layoutSaves, 1);
    }

    void signingInAgainRenewsTheSameAccount_data()
    {
        QTest::addColumn<int>("provider");
        QTest::newRow("claude") << int(ProviderID::claude);
        QTest::newRow("codex") << int(ProviderID::codex);
    }
    void signingInAgainRenewsTheSameAccount()
    {
        QFETCH(int, provider);
        const ProviderID id = ProviderID::Value(provider);
        AccountFlowHarness h(QStringLiteral("again-%1").arg(provider));
        QVERIFY(h.signInAndWait(id));
        QCOMPARE(h.store->accounts().size(), 1);
        Account first = h.store->accounts()[0];
        const auto firstTokens = h.keyringItem(first.id);
        QVERIFY(firstTokens);

        // The user gave it a nickname and paused it meanwhile.
        first.nickname = QStringLiteral("Work");
        first.isPaused = true;
        // Puts the edited copy back in the store. `first` is from here on the exact value that the
        // second sign-in has to preserve.
        h.store->setAccounts({first});
        // Gives the account a state that a plain renewal of the tokens wouldn't clear, so the
        // final check for `ok` means something.
        h.store->setState(UsageEngine::AccountState::needsReauth(QStringLiteral("expired")), first.id);

        // The provider answers with new tokens for the same account.
        if (id == ProviderID::claude) {
            // The same account and organisation as before, acc-1 and org-1, with new tokens.
            h.provider.enqueue(FakeProvider::Endpoint::claudeToken,
                               FakeProvider::answer(200, claudeBody(QStringLiteral("claude-access-2"), QStringLiteral("org-1"))));
        } else {
            // Only the refresh token is replaced. The identity in the default answer stays the
            // same, and the new refresh token is enough to make the stored tokens differ.
            QJsonObject body = QJsonDocument::fromJson(FakeProvider::openAITokenBody()).object();
            body[QStringLiteral("refresh_token")] = QStringLiteral("openai-refresh-2");
            h.provider.enqueue(FakeProvider::Endpoint::openAIToken,
                               FakeProvider::answer(200, QJsonDocument(body).toJson(QJsonDocument::Compact)));
        }
        // No account is named here; the match has to come from the identity in the answer.
        QVERIFY(h.signInAndWait(id));
        QVERIFY(h.alerts.shown.isEmpty());
        QCOMPARE(h.store->accounts().size(), 1);
        const Account renewed = h.store->accounts()[0];
        QCOMPARE(renewed, first); // id, label, nickname, pause, origin, creation time
        // The copy on disk must keep the nickname and the pause too.
        QCOMPARE(h.savedAccounts(), QList<Account>{first});
        const auto tokens = h.keyringItem(first.id);
        QVERIFY(tokens);
        QVERIFY(!(*tokens == *firstTokens));
        // Its backoff and sign-in state were cleared and it was fetched at once, paused or not.
        QCOMPARE(h.store->states().value(first.id).kind, UsageEngine::AccountState::Kind::ok);
    }

    void anotherOrganisationIsAnotherAccount()
    {
        AccountFlowHarness h(QStringLiteral("org"));
        QVERIFY(h.signInAndWait(ProviderID::claude));
        // The same person, acc-1, in a second organisation. The external id becomes acc-1/org-2,
        // which doesn't match acc-1/org-1, so a second account is added.
        h.provider.enqueue(FakeProvider::Endpoint::claudeToken,
                           FakeProvider::answer(200, claudeBody(QStringLiteral("claude-access-3"), QStringLiteral("org-2"))));
        QVERIFY(h.signInAndWait(ProviderID::claude));
        QCOMPARE(h.store->accounts().size(), 2);
        QCOMPARE(h.store->accounts()[1].externalID, std::optional<QString>(QStringLiteral("acc-1/org-2")));
    }

    void signInAgainRenewsItsOwnAccountWithoutAnId()
    {
        AccountFlowHarness h(QStringLiteral("renew"));
        h.provider.set(FakeProvider::Endpoint::openAIToken,
                       FakeProvider::answer(200, openAIBodyWithoutAccount(QStringLiteral("plain-1"))));
        QVERIFY(h.signInAndWait(ProviderID::codex));
        QCOMPARE(h.store->accounts().size(), 1);
        const Account first = h.store->accounts()[0];
        QCOMPARE(first.label, QStringLiteral("bo@example.com"));
        // Without an external id, a later answer can't be matched to this account by identity.
        QVERIFY(!first.externalID);

        // "Sign In Again" for this account: renewed, not doubled.
        h.provider.set(FakeProvider::Endpoint::openAIToken,
                       FakeProvider::answer(200, openAIBodyWithoutAccount(QStringLiteral("plain-2"))));
        // Naming the account takes the place of the missing identity, so the new tokens go to the
        // existing entry.
        QVERIFY(h.signInAndWait(ProviderID::codex, first.id));
        QCOMPARE(h.store->accounts(), QList<Account>{first});
        // Shows that the keyring item was really overwritten; the account list alone looks the
        // same before and after.
        QCOMPARE(h.keyringItem(first.id)->accessToken, QStringLiteral("plain-2"));

        // A plain "Sign In with ChatGPT…" without an id adds one.
        QVERIFY(h.signInAndWait(ProviderID::codex));
        // The answer has the same email as the first account, so this also shows that an equal
        // label isn't taken for the same account.
        QCOMPARE(h.store->accounts().size(), 2);
    }

    void failuresShowTheAlertAndAddNothing_data()
    {
        QTest::addColumn<int>("provider");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("title");
        QTest::newRow("claude token refused") << int(ProviderID::claude) << 400 << "Claude sign-in failed";
        QTest::newRow("codex token refused") << int(ProviderID::codex) << 500 << "ChatGPT sign-in failed";
        // Status 0 means that no answer is prepared: this sign-in has to fail without one.
        QTest::newRow("claude api") << int(ProviderID::console) << 0 << "Claude API sign-in failed";
    }
    void failuresShowTheAlertAndAddNothing()
    {
        QFETCH(int, provider);
        QFETCH(int, status);
        QFETCH(QString, title);
        AccountFlowHarness h(QStringLiteral("fails-%1").arg(provider));
        const auto endpoint = provider == ProviderID::claude ? FakeProvider::Endpoint::claudeToken
                                                             : FakeProvider::Endpoint::openAIToken;
        if (status)
            h.provider.set(endpoint, FakeProvider::answer(status, R"({"error":"server_error"})"));
        // True here although the sign-in fails: the result doesn't say whether an account was
        // added. The alert and the empty store below show the failure.
        QVERIFY(h.signInAndWait(ProviderID::Value(provider)));
        QCOMPARE(h.alerts.shown.size(), 1);
        QCOMPARE(h.alerts.shown[0].message, title);
        QVERIFY(!h.alerts.shown[0].informativeText.isEmpty());
        QVERIFY(h.store->accounts().isEmpty());
        QVERIFY(!QFile::exists(h.accountsFile.path()));
        // The failure comes before any token is saved, so there is nothing to clean up in the
        // keyring.
        QVERIFY(h.tokens->savedKeys.isEmpty());
        QVERIFY(!h.signIn->isSigningIn());
    }

    void cancellingShowsNothingAndAddsNothing()
    {
        AccountFlowHarness h(QStringLiteral("cancel"));
        // The browser doesn't follow the authorization page, so the sign-in stays pending until it
        // is cancelled.
        h.browserIdle = true;
        QSignalSpy ended(h.signIn.get(), &App::SignInCoordinator::ended);
        QVERIFY(h.signIn->start(ProviderID::claude));
        // Cancelling waits until the page was opened. By then the sign-in is waiting for its
        // redirect, and the address needed further down is known.
        QTRY_COMPARE_WITH_TIMEOUT(h.openedURLs.size(), 1, 10000);
        // A second request while one runs is ignored, whatever it names.
        QVERIFY(!h.signIn->start(ProviderID::codex));
        QCOMPARE(h.signIn->signingInProvider(), std::optional<ProviderID>(ProviderID::claude));
        h.signIn->cancel();
        // The signal may already have come during cancel(). wait() only sees later ones, so the
        // count is checked first.
        QVERIFY(ended.size() == 1 || ended.wait(10000));
        QVERIFY(h.alerts.shown.isEmpty());
        QVERIFY(h.store->accounts().isEmpty());
        QVERIFY(!h.signIn->isSigningIn());
        QVERIFY(h.tokens->savedKeys.isEmpty());
        // The listener is gone: the redirect address no longer answers.
        const QUrl redirect(QUrlQuery(h.openedURLs[0]).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
        const auto page = EngineTest::wait(h.browser.get(redirect));
        QVERIFY(page.failed);
        // Cancelling with nothing running does nothing; a new sign-in starts at once.
        h.signIn->cancel();
        h.browserIdle = false;
        // Succeeds only if the cancelled attempt left nothing behind that blocks the next one.
        QVERIFY(h.signInAndWait(ProviderID::claude));
        QCOMPARE(h.store->accounts().size(), 1);
    }

    void keyringRefusalAddsNoAccount()
    {
        AccountFlowHarness h(QStringLiteral("keyring-refuses"));
        // The provider answers normally and only the keyring save fails, so the account must not
        // be listed without its tokens.
        h.tokens->saveError = Auth::TokenStoreError::keychain(7, QStringLiteral("No keyring"));
        QVERIFY(h.signInAndWait(ProviderID::claude));
        QCOMPARE(h.alerts.shown.size(), 1);
        QCOMPARE(h.alerts.shown[0].message, QStringLiteral("Claude sign-in failed"));
        QVERIFY(h.store->accounts().isEmpty());
        QVERIFY(!QFile::exists(h.accountsFile.path()));
    }

    void unsavedAccountLeavesNoSecret()
    {
        AccountFlowHarness h(QStringLiteral("unsaved"));
        // accounts.json cannot be written: a folder stands in its place.
        QVERIFY(QDir().mkpath(h.accountsFile.path()));
        QVERIFY(h.signInAndWait(ProviderID::codex));
        QCOMPARE(h.alerts.shown.size(), 1);
        QCOMPARE(h.alerts.shown[0].message, QStringLiteral("ChatGPT sign-in failed"));
        QVERIFY(h.store->accounts().isEmpty());
        // The tokens had been saved before the list failed to save. The next two checks show that
        // this save was undone: no orphaned secret remains and the broker has no status for the
        // key.
        QCOMPARE(h.tokens->savedKeys.size(), 1);
        QCOMPARE(h.orphanedSecrets(), QStringList());
        QVERIFY(!h.broker->status(h.tokens->savedKeys[0].account));
    }

    void aSignInEndingDuringASignOutIsKept()
    {
        AccountFlowHarness h(QStringLiteral("overlap"));
        QVERIFY(h.signInAndWait(ProviderID::claude));
        const AccountID leaving = h.store->accounts()[0].id;

        // The sign-out waits on the keyring while a Codex sign-in completes.
        h.tokens->holdRemoves = true;
        // Both spies are connected before signOut() runs, as its signals could be sent before it
        // returns.
        QSignalSpy held(h.tokens.get(), &ControlledTokenStore::removeHeld);
        QSignalSpy signedOut(h.signOut.get(), &App::SignOutCoordinator::ended);
        h.signOut->signOut(leaving);
        QVERIFY(held.size() == 1 || held.wait(5000));
        QVERIFY(h.signInAndWait(ProviderID::codex));
        // The leaving account is still listed while its removal is held, and the new one is added
        // behind it, at index 1.
        QCOMPARE(h.store->accounts().size(), 2);
        const AccountID arrived = h.store->accounts()[1].id;

        h.tokens->release();
        QVERIFY(signedOut.size() == 1 || signedOut.wait(10000));
        // The sign-out has to remove its own account from the list as it is now. Writing back a
        // list copied when it began would lose the account that arrived meanwhile.
        QCOMPARE(h.store->accounts().size(), 1);
        QCOMPARE(h.store->accounts()[0].id, arrived);
        // The overlap must not leave an older list on disk either.
        QCOMPARE(h.savedAccounts(), h.store->accounts());
        QVERIFY(h.keyringItem(arrived));
        QVERIFY(!h.keyringItem(leaving));
        QVERIFY(showsAccount(h.layout, arrived));
        QVERIFY(!showsAccount(h.layout, leaving));
    }

    void identitiesAndTitles_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("externalID");
        QTest::newRow("email and both ids") << FakeProvider::claudeTokenBody() << "ada@example.com" << "acc-1/org-1";
        // Without an email the organisation's name becomes the label, with its & unchanged.
        // Without an organisation uuid the external id is the account uuid alone, with no slash.
        QTest::newRow("organisation name only")
            << QByteArray(R"({"account":{"uuid":"a"},"organization":{"name":"Org & Co"}})") << "Org & Co" << "a";
        QTest::newRow("nothing") << QByteArray("{}") << "Claude account" << QString();
        // Text that can't be parsed is treated like an empty object: a general label, no id and no
        // error.
        QTest::newRow("not json") << QByteArray("<html>") << "Claude account" << QString();
    }
    void identitiesAndTitles()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, label);
        QFETCH(QString, externalID);
        // Called on the type itself, so this test needs neither a harness nor a running sign-in.
        const auto identity = App::SignInCoordinator::claudeIdentity(body);
        QCOMPARE(identity.label, label);
        // A missing id is compared as an empty string, because the table column holds plain
        // strings.
        QCOMPARE(identity.externalID.value_or(QString()), externalID);
    }
};

QTEST_GUILESS_MAIN(TestSignIn)
#include "tst_SignIn.moc"
