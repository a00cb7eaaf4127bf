// test-timeout: 120
// "Sign In Again…" inside the whole application, from the popover banner and
// from the Accounts pane: the browser sign-in against the fake provider
// renews the account it was chosen for, also when the provider names no id
// for the identity; no second account appears.
#include "RootHarness.h"
#include "flows/SignInCoordinator.h"

#include "AppUI/Panes/AccountRow.h"
#include "AppUI/Panes/AccountsPane.h"
#include "AppUI/Popover/PopoverController.h"
#include "AppUI/Popover/PopoverView.h"
#include "AppUI/Settings/SettingsPane.h"
#include "AppUI/Settings/SettingsWindow.h"
#include "AppUI/Settings/SettingsWindowController.h"
#include "TestBrowser.h"
#include "UsageEngine/AccountState.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>

using UsageCore::AccountID;

namespace {

// A Claude token answer without the account and organization: the identity
// has no id the application could recognise it by.
QByteArray claudeBodyWithoutIdentity(const QString &access)
{
    // Both %1 markers are filled by the one arg(), so the refresh token follows from the access
    // token: "renewed-access" gives "r-renewed-access".
    return QStringLiteral(R"({"access_token":"%1","refresh_token":"r-%1","expires_in":3600})").arg(access).toUtf8();
}

} // namespace

class SignInAgainEntriesTest : public QObject {
    Q_OBJECT
private:
    // A plain enum, so its values turn into the int column of the data table and back without
    // registering a type.
    enum Entry { popoverBanner, accountsPane };

    // Goes the way a user would, up to choosing the entry. A failing QVERIFY leaves just this
    // helper, so the caller has to ask afterwards whether the test has failed.
    static void chooseSignInAgain(RootHarness &rig, Entry entry, const AccountID &account)
    {
        App::CompositionRoot *root = rig.root.get();
        if (entry == popoverBanner) {
            const auto items = rig.bar.items();
            QVERIFY(!items.isEmpty());
            items.first()->click();
            AppUI::PopoverController *popover = root->popover();
            QVERIFY(popover->isShown());
            QWidget *section =
                popover->popupView()->findChild<QWidget *>(QStringLiteral("accountSection_") + account.rawValue);
            QVERIFY(section);
            QAbstractButton *again = nullptr;
            // The search is part of the condition and is repeated until the banner has been drawn.
            // A button that exists but is still hidden does not count.
            QTRY_VERIFY((again = section->findChild<QAbstractButton *>(QStringLiteral("signInAgainButton")))
                        && again->isVisible());
            again->click();
            // The popover makes way for the browser.
            QVERIFY(!popover->isShown());
        } else {
            root->settingsWindow()->show(AppUI::SettingsPane::accounts);
            AppUI::AccountsPane *pane = nullptr;
            QTRY_VERIFY((pane = root->settingsWindow()->window()->findChild<AppUI::AccountsPane *>()));
            AppUI::AccountRow *row = pane->row(account);
            QVERIFY(row);
            auto *menu = row->findChild<QMenu *>();
            QVERIFY(menu);
            // The menu is never really opened here. Sending the signal by hand gives the row its
            // chance to prepare the menu before the action is looked up.
            Q_EMIT menu->aboutToShow();
            QAction *again = menu->findChild<QAction *>(QStringLiteral("signInAgainAction"));
            QVERIFY(again);
            again->trigger();
        }
    }

private Q_SLOTS:
    void init() { QDir(RootHarness::dataFolder()).removeRecursively(); }
    void cleanup()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            widget->hide();
    }

    void renewsItsOwnAccount_data()
    {
        QTest::addColumn<int>("entry");
        QTest::newRow("popover banner") << int(popoverBanner);
        QTest::newRow("accounts pane") << int(accountsPane);
    }
    // Runs once for each entry point. The stored account has no external id and the provider's
    // answer names none, so the account can be matched only by the choice that began the sign-in.
    void renewsItsOwnAccount()
    {
        QFETCH(int, entry);
        RootHarness rig;
        const UsageEngine::Account account = RootHarness::claude();
        QVERIFY(!account.externalID);
        rig.seed({account});
        TestBrowser browser;
        auto config = rig.configuration();
        // Takes the place of the desktop's browser: the address goes to the test browser and true
        // reports it as opened. The root gets its configuration when it is constructed, so this
        // must be set before then, which is why the root is built by hand here.
        config.openUrl = [&browser](const QUrl &url) {
            browser.open(url); // runs on by itself
            return true;
        };
        rig.root = std::make_unique<App::CompositionRoot>(config);
        App::CompositionRoot *root = rig.root.get();
        rig.startAndRunFirstPass();
        rig.waitIdle();
        firstItemAnchored(rig);

        // Its sign-in ran out.
        root->store()->setState(UsageEngine::AccountState::needsReauth(QStringLiteral("Your sign-in expired.")),
                                account.id);
        // The token answer has to be waiting before the sign-in begins, because the test browser
        // may get through it quickly.
        rig.provider.enqueue(FakeProvider::Endpoint::claudeToken,
                             FakeProvider::answer(200, claudeBodyWithoutIdentity(QStringLiteral("renewed-access"))));

        // Both spies are set up before the entry is chosen, so a sign-in that ends quickly is not
        // missed.
        QSignalSpy ended(root->signIn(), &App::SignInCoordinator::ended);
        QSignalSpy signedIn(root->signIn(), &App::SignInCoordinator::signedIn);
        chooseSignInAgain(rig, Entry(entry), account.id);
        if (QTest::currentTestFailed())
            return;
        // Either it is still running or it has already ended; both are fine. wait() looks for a
        // further signal, so it is called only when none has arrived yet.
        QVERIFY(root->signIn()->isSigningIn() || ended.size() == 1);
        QVERIFY(ended.size() == 1 || ended.wait(30000));
        QCOMPARE(signedIn.size(), 1);
        QCOMPARE(signedIn.first().first().value<AccountID>(), account.id);

        // The same single account, with the new tokens.
        QCOMPARE(root->store()->accounts().size(), 1);
        QCOMPARE(root->store()->accounts().first().id, account.id);
        QCOMPARE(root->store()->accounts().first().label, account.label);
        // A missing key gives empty tokens here, so the comparison below fails rather than passing
        // by accident.
        const auto tokens = rig.tokens->items().value(Auth::CredentialKey::oauthKey(account.id));
        QCOMPARE(tokens.accessToken, QStringLiteral("renewed-access"));
        // One entry in all: the new tokens are kept under the old account's key and nothing was
        // stored for a second one.
        QCOMPARE(rig.tokens->items().size(), 1);
    }

private:
    // Gives the first status item a rectangle on the screen for the popover to open at. Without
    // items it does nothing, and the popover row then fails at its own check for items.
    static void firstItemAnchored(RootHarness &rig)
    {
        const auto items = rig.bar.items();
        if (!items.isEmpty())
            items.first()->setAnchor(QRect(600, 0, 40, 24));
    }
};

QTEST_MAIN(SignInAgainEntriesTest)
#include "tst_SignInAgainEntries.moc"
