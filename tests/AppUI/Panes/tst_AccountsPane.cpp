// The Accounts pane and its account rows over a settings model whose account
// callback puts the new list into the store, as the shell does.

#include "AccountsMenuBarPaneHarness.h"
#include "AppUI/Panes/AccountRow.h"
#include "AppUI/Panes/AccountsPane.h"
#include "AppUI/Widgets/ConfirmationPrompt.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace PaneHarness;
using UsageCore::AccountID;
using UsageCore::ProviderID;
using UsageEngine::AccountState;

// Every test builds its own pane, works it through the row menus, fields and buttons found by
// object name, and checks what the harness recorded or what the store holds afterwards. The object
// names are therefore part of what the tests depend on.
class TestAccountsPane : public QObject {
    Q_OBJECT

private:
    // The pane is declared last so that it is destroyed first, while the model it was built on
    // still exists. The confirmation is a plain pointer which this struct does not delete; it is
    // there for reading the question and answering it.
    struct Shown {
        std::unique_ptr<Harness> harness;
        AppUI::FakeConfirmation *confirmation = nullptr;
        std::unique_ptr<AppUI::AccountsPane> pane;
    };

    static Shown show(UsageEngine::AccountList accounts)
    {
        Shown shown;
        // The harness lives on the heap because its callbacks hold its address. Returning Shown by
        // value moves the pointer and leaves the harness itself in place.
        shown.harness = std::make_unique<Harness>(std::move(accounts));
        shown.confirmation = new AppUI::FakeConfirmation;
        shown.pane = std::make_unique<AppUI::AccountsPane>(shown.harness->model.get(), shown.confirmation);
        shown.pane->resize(560, 600);
        // isVisible() is true only if the ancestors are shown as well, so without this the
        // visibility checks in the tests would fail for every widget.
        shown.pane->show();
        return shown;
    }

    // Lists the menu as object names, with "-" for a separator, so that one comparison covers
    // which items there are, their order and their grouping.
    static QStringList menuItems(AppUI::AccountRow *row)
    {
        QMenu *menu = row->actionsMenu();
        // Stands in for opening the menu: the row gets the signal on which a menu is brought up to
        // date, and no popup has to appear.
        Q_EMIT menu->aboutToShow();
        QStringList names;
        for (QAction *action : menu->actions())
            names.append(action->isSeparator() ? QStringLiteral("-") : action->objectName());
        return names;
    }

    // Emits aboutToShow on each call, so the text and enabled state of the returned action are
    // those a user opening the menu now would see. The result is null if no action has the name,
    // and callers use it unchecked, so ask only for an action that the row's state offers.
    static QAction *menuAction(AppUI::AccountRow *row, const QString &name)
    {
        Q_EMIT row->actionsMenu()->aboutToShow();
        for (QAction *action : row->actionsMenu()->actions())
            if (action->objectName() == name)
                return action;
        return nullptr;
    }

    // The tests rely on these positions: index 0 is a1, index 1 is b2, the one Codex account, and
    // index 2 is c3. Changing the order changes what their removeAt and index calls mean.
    static UsageEngine::AccountList three()
    {
        return {account(QStringLiteral("a1"), ProviderID::claude, QStringLiteral("a@example.com")),
                account(QStringLiteral("b2"), ProviderID::codex, QStringLiteral("b@example.com")),
                account(QStringLiteral("c3"), ProviderID::claude, QStringLiteral("c@example.com"))};
    }

private Q_SLOTS:
    void emptyListShowsOnlyTheNote()
    {
        Shown shown = show({});
        auto *empty = shown.pane->findChild<QLabel *>(QStringLiteral("noAccountsLabel"));
        QVERIFY(empty && empty->isVisible());
        QCOMPARE(empty->text(), QStringLiteral("No accounts yet."));
        QVERIFY(!shown.pane->findChild<QLabel *>(QStringLiteral("accountsFooter"))->isVisible());
        QVERIFY(shown.pane->findChildren<AppUI::AccountRow *>().isEmpty());
        // Signing in has to stay possible with no accounts, since it is how the first one arrives.
        QVERIFY(shown.pane->findChild<QPushButton *>(QStringLiteral("signInClaudeButton"))->isEnabled());
        WidgetLook::saveGrab(shown.pane.get(), QStringLiteral("accounts-empty"));
    }

    void footerOnlyWithTwoOrMore()
    {
        Shown shown = show({three().first()});
        auto *footer = shown.pane->findChild<QLabel *>(QStringLiteral("accountsFooter"));
        QVERIFY(!footer->isVisible());
        QVERIFY(!shown.pane->findChild<QLabel *>(QStringLiteral("noAccountsLabel"))->isVisible());
        // Written straight to the store, not through the model, so the pane has to notice store
        // changes by itself. Going from one account to three takes it past the limit of two at
        // which the footer appears.
        shown.harness->store.setAccounts(three());
        QVERIFY(footer->isVisible());
        QCOMPARE(footer->text(), QStringLiteral("The order here is the order in the popover and menus."));
        QCOMPARE(shown.pane->rowOrder().size(), 3);
    }

    void signInButtonsCallOnceAndFollowTheRunningSignIn()
    {
        Shown shown = show({});
        auto *claude = shown.pane->findChild<QPushButton *>(QStringLiteral("signInClaudeButton"));
        auto *codex = shown.pane->findChild<QPushButton *>(QStringLiteral("signInCodexButton"));
        QCOMPARE(claude->text(), QStringLiteral("Sign In with Claude\u2026"));
        QCOMPARE(codex->text(), QStringLiteral("Sign In with ChatGPT\u2026"));
        claude->click();
        codex->click();
        QCOMPARE(shown.harness->signIns, (QList<ProviderID>{ProviderID::claude, ProviderID::codex}));

        // One running sign-in blocks both buttons, whichever provider it is for, and both come
        // back when it ends.
        shown.harness->model->setSigningIn(true);
        QVERIFY(!claude->isEnabled());
        QVERIFY(!codex->isEnabled());
        shown.harness->model->setSigningIn(false);
        QVERIFY(claude->isEnabled());
        QVERIFY(codex->isEnabled());
    }

    // The title uses the nickname only if something is left after trimming. A space and a tab
    // count as blank, so that row falls back to the account's label, just as the row with no
    // nickname does.
    void signOutAsksFirst_data()
    {
        QTest::addColumn<std::optional<QString>>("nickname");
        QTest::addColumn<QString>("title");
        QTest::newRow("nickname") << std::optional<QString>(QStringLiteral("Work"))
                                  << QStringLiteral("Sign out of Work?");
        QTest::newRow("blank nickname") << std::optional<QString>(QStringLiteral("  \t"))
                                        << QStringLiteral("Sign out of me@example.com?");
        QTest::newRow("no nickname") << std::optional<QString>() << QStringLiteral("Sign out of me@example.com?");
    }

    void signOutAsksFirst()
    {
        QFETCH(std::optional<QString>, nickname);
        QFETCH(QString, title);
        Shown shown = show({account(QStringLiteral("a1"), ProviderID::claude, QStringLiteral("me@example.com"),
                                    nickname)});
        AppUI::AccountRow *row = shown.pane->row(AccountID(QStringLiteral("a1")));
        QVERIFY(row);
        // Triggering the action only opens the question. The last check in this test makes sure
        // that nothing is reported to the shell before the user has answered.
        menuAction(row, QStringLiteral("signOutAction"))->trigger();
        QVERIFY(shown.confirmation->isOpen());
        QCOMPARE(shown.confirmation->title, title);
        QCOMPARE(shown.confirmation->message,
                 QStringLiteral("Its saved sign-in is removed from your keyring and its limits leave the menu bar."));
        QCOMPARE(shown.confirmation->actionText, QStringLiteral("Sign Out"));
        QVERIFY(shown.harness->signOuts.isEmpty());
    }

    void cancelKeepsTheAccount()
    {
        Shown shown = show(three());
        menuAction(shown.pane->row(AccountID(QStringLiteral("b2"))), QStringLiteral("signOutAction"))->trigger();
        // confirmingSignOut() has a value for as long as the question is open. Either answer has
        // to clear it, or the pane would go on treating the account as one being asked about.
        QVERIFY(shown.pane->confirmingSignOut().has_value());
        shown.confirmation->answer(false);
        QVERIFY(!shown.pane->confirmingSignOut().has_value());
        QVERIFY(shown.harness->signOuts.isEmpty());
        QCOMPARE(shown.pane->rowOrder().size(), 3);
    }

    void signOutCallsOnceAndTheRowGoes()
    {
        Shown shown = show(three());
        menuAction(shown.pane->row(AccountID(QStringLiteral("b2"))), QStringLiteral("signOutAction"))->trigger();
        shown.confirmation->answer(true);
        // The harness records the sign-out and leaves the store alone, so the account is still
        // listed at this point; the row goes when the store is changed below.
        QCOMPARE(shown.harness->signOuts, QList<AccountID>{AccountID(QStringLiteral("b2"))});
        QVERIFY(!shown.pane->confirmingSignOut().has_value());

        // The shell takes it out of the store; the others are renumbered.
        UsageEngine::AccountList rest = three();
        rest.removeAt(1);
        shown.harness->store.setAccounts(rest);
        QCOMPARE(shown.pane->rowOrder(),
                 (QList<AccountID>{AccountID(QStringLiteral("a1")), AccountID(QStringLiteral("c3"))}));
        // With b2 gone, c3 is the second of two rows. It is still last, so it cannot move down,
        // but a1 is above it, so it can move up. Both follow from the new positions and not from
        // those the row was made with.
        AppUI::AccountRow *last = shown.pane->row(AccountID(QStringLiteral("c3")));
        QVERIFY(!menuAction(last, QStringLiteral("moveDownAction"))->isEnabled());
        QVERIFY(menuAction(last, QStringLiteral("moveUpAction"))->isEnabled());

        // Down to one account, the footer has to disappear again, so the limit of two works in
        // both directions.
        shown.harness->store.setAccounts({rest.first()});
        QVERIFY(!shown.pane->findChild<QLabel *>(QStringLiteral("accountsFooter"))->isVisible());
    }

    void questionClosesWhenItsAccountLeaves()
    {
        Shown shown = show(three());
        menuAction(shown.pane->row(AccountID(QStringLiteral("b2"))), QStringLiteral("signOutAction"))->trigger();
        QVERIFY(shown.confirmation->isOpen());

        // Another account leaving changes nothing.
        UsageEngine::AccountList accounts = three();
        // Index 2 is c3, so b2, the account the question is about, stays in the list. The later
        // removeAt(1) then takes b2 itself out.
        accounts.removeAt(2);
        shown.harness->store.setAccounts(accounts);
        QVERIFY(shown.confirmation->isOpen());

        // Signed out from elsewhere: the question goes, nothing is signed out.
        accounts.removeAt(1);
        shown.harness->store.setAccounts(accounts);
        QVERIFY(!shown.confirmation->isOpen());
        QVERIFY(!shown.pane->confirmingSignOut().has_value());
        // A question that closes because its account left must not count as a yes, or the shell
        // would be asked to sign out an account that is already gone.
        QVERIFY(shown.harness->signOuts.isEmpty());
    }

    // The state travels as an int so that -1 can mean that the store has no state for the account.
    // The last two rows show that pausing takes over the status text but not the menu: a paused
    // account that needs a sign-in reads "Paused" and still offers to sign in again.
    void statusAndMenu_data()
    {
        QTest::addColumn<bool>("paused");
        QTest::addColumn<int>("state"); // -1: none
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("menu");
        const QStringList plain{QStringLiteral("pauseAction"), QStringLiteral("-"), QStringLiteral("signOutAction")};
        const QStringList reauth = QStringList{QStringLiteral("signInAgainAction")} + plain;
        QTest::newRow("no state") << false << -1 << QString() << plain;
        QTest::newRow("ok") << false << int(AccountState::Kind::ok) << QString() << plain;
        QTest::newRow("refreshing") << false << int(AccountState::Kind::refreshing) << QString() << plain;
        QTest::newRow("needs sign-in") << false << int(AccountState::Kind::needsReauth)
                                       << QStringLiteral("Sign in again") << reauth;
        QTest::newRow("failed") << false << int(AccountState::Kind::failed) << QStringLiteral("Refresh failing")
                                << plain;
        QTest::newRow("paused") << true << -1 << QStringLiteral("Paused") << plain;
        QTest::newRow("paused, needs sign-in") << true << int(AccountState::Kind::needsReauth)
                                               << QStringLiteral("Paused") << reauth;
    }

    void statusAndMenu()
    {
        QFETCH(bool, paused);
        QFETCH(int, state);
        QFETCH(QString, status);
        QFETCH(QStringList, menu);
        Shown shown = show({account(QStringLiteral("a1"), ProviderID::claude, QStringLiteral("me@example.com"),
                                    std::nullopt, paused)});
        // Skipped for -1, which is no valid Kind. The state is set after the pane is shown, so the
        // row also has to pick it up from the store while it is on screen.
        if (state >= 0)
            shown.harness->store.setState(AccountState{AccountState::Kind(state), QStringLiteral("x"), {}},
                                          AccountID(QStringLiteral("a1")));
        AppUI::AccountRow *row = shown.pane->row(AccountID(QStringLiteral("a1")));
        QCOMPARE(row->statusText(), status);
        QCOMPARE(menuItems(row), menu);
        // The wording depends on the paused flag alone, whatever the refresh state is.
        QCOMPARE(menuAction(row, QStringLiteral("pauseAction"))->text(),
                 paused ? QStringLiteral("Resume Refreshing") : QStringLiteral("Pause Refreshing"));
        if (state == int(AccountState::Kind::needsReauth)) {
            menuAction(row, QStringLiteral("signInAgainAction"))->trigger();
            // It renews this account; it is no plain sign-in.
            QCOMPARE(shown.harness->signInsAgain,
                     (QList<std::pair<ProviderID, AccountID>>{{ProviderID::claude, AccountID(QStringLiteral("a1"))}}));
            QVERIFY(shown.harness->signIns.isEmpty());
        }
    }

    void pauseFlipsTheStoredFlag()
    {
        Shown shown = show({three().first()});
        AppUI::AccountRow *row = shown.pane->row(AccountID(QStringLiteral("a1")));
        // The flag makes the full round: the action changes the list through the model, the
        // harness puts that list into the store, and the row redraws from there. The second
        // trigger then flips the stored value back to false, which only works if the first one
        // reached the store.
        menuAction(row, QStringLiteral("pauseAction"))->trigger();
        QCOMPARE(shown.harness->accountChanges.size(), 1);
        QVERIFY(shown.harness->accountChanges.last().first().isPaused);
        QCOMPARE(row->statusText(), QStringLiteral("Paused"));
        QCOMPARE(menuAction(row, QStringLiteral("pauseAction"))->text(), QStringLiteral("Resume Refreshing"));
        menuAction(row, QStringLiteral("pauseAction"))->trigger();
        QCOMPARE(shown.harness->accountChanges.size(), 2);
        QVERIFY(!shown.harness->accountChanges.last().first().isPaused);
    }

    void moveUpAndDown()
    {
        Shown shown = show(three());
        AppUI::AccountRow *first = shown.pane->row(AccountID(QStringLiteral("a1")));
        QVERIFY(!menuAction(first, QStringLiteral("moveUpAction"))->isEnabled());
        QVERIFY(menuAction(first, QStringLiteral("moveDownAction"))->isEnabled());
        // Left uncommitted on purpose: the text is neither confirmed with Return nor stored, so it
        // can survive the move below only if the row keeps its widget.
        first->findChild<QLineEdit *>(QStringLiteral("nicknameField"))->setText(QStringLiteral("typed"));

        // The order a1, b2, c3 becomes b2, a1, c3. Only one report is expected, so the unfinished
        // nickname must not add one of its own.
        menuAction(first, QStringLiteral("moveDownAction"))->trigger();
        QCOMPARE(shown.harness->accountChanges.size(), 1);
        QCOMPARE(shown.pane->rowOrder(),
                 (QList<AccountID>{AccountID(QStringLiteral("b2")), AccountID(QStringLiteral("a1")),
                                   AccountID(QStringLiteral("c3"))}));
        // The same row, with its text.
        QCOMPARE(shown.pane->row(AccountID(QStringLiteral("a1"))), first);
        QCOMPARE(first->findChild<QLineEdit *>(QStringLiteral("nicknameField"))->text(), QStringLiteral("typed"));

        AppUI::AccountRow *last = shown.pane->row(AccountID(QStringLiteral("c3")));
        QVERIFY(!menuAction(last, QStringLiteral("moveDownAction"))->isEnabled());
        // From b2, a1, c3, moving c3 up gives b2, c3, a1. The move works on the order as it is
        // now, since c3 changes places with a1 and not with b2, its neighbour in the original
        // list.
        menuAction(last, QStringLiteral("moveUpAction"))->trigger();
        QCOMPARE(shown.pane->rowOrder(),
                 (QList<AccountID>{AccountID(QStringLiteral("b2")), AccountID(QStringLiteral("c3")),
                                   AccountID(QStringLiteral("a1"))}));
    }

    void singleAccountHasNoMoveItems()
    {
        // With a single account the move items are left out altogether. This differs from the
        // first and last rows of a longer list, where they are present but disabled.
        Shown shown = show({three().first()});
        QCOMPARE(menuItems(shown.pane->row(AccountID(QStringLiteral("a1")))),
                 (QStringList{QStringLiteral("pauseAction"), QStringLiteral("-"), QStringLiteral("signOutAction")}));
    }

    // The reports column is the number of account changes that pressing Return should cause. A
    // nickname is trimmed before it is stored, and one that ends up empty is stored as no value,
    // never as an empty string.
    void nicknameOnReturn_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("reports");
        QTest::addColumn<std::optional<QString>>("result");
        QTest::addColumn<QString>("fieldAfter");
        using O = std::optional<QString>;
        QTest::newRow("trimmed") << O() << QStringLiteral("  Work\t") << 1 << O(QStringLiteral("Work"))
                                 << QStringLiteral("Work");
        QTest::newRow("cleared") << O(QStringLiteral("Work")) << QString() << 1 << O() << QString();
        QTest::newRow("only spaces") << O(QStringLiteral("Work")) << QStringLiteral("   ") << 1 << O() << QString();
        // The new value is compared with the stored one as it stands. Two stored spaces differ
        // from no value, so Return reports once and cleans the entry up, although nothing was
        // really retyped.
        QTest::newRow("stored blank is removed") << O(QStringLiteral("  ")) << QStringLiteral("  ") << 1 << O()
                                                 << QString();
        QTest::newRow("same") << O(QStringLiteral("Work")) << QStringLiteral("Work") << 0 << O(QStringLiteral("Work"))
                              << QStringLiteral("Work");
        // " Work " trims to "Work", which equals the stored value, so nothing is reported. With
        // nothing stored the field is not rewritten either and keeps its spaces, unlike in the
        // "trimmed" row.
        QTest::newRow("same with spaces") << O(QStringLiteral("Work")) << QStringLiteral(" Work ") << 0
                                          << O(QStringLiteral("Work")) << QStringLiteral(" Work ");
        QTest::newRow("empty stays empty") << O() << QString() << 0 << O() << QString();
    }

    void nicknameOnReturn()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(QString, typed);
        QFETCH(int, reports);
        QFETCH(std::optional<QString>, result);
        QFETCH(QString, fieldAfter);
        Shown shown = show({account(QStringLiteral("a1"), ProviderID::claude, QStringLiteral("me@example.com"),
                                    stored)});
        auto *field = shown.pane->row(AccountID(QStringLiteral("a1")))->findChild<QLineEdit *>(
            QStringLiteral("nicknameField"));
        QCOMPARE(field->text(), stored.value_or(QString()));
        // Selecting the old text makes the first key replace it; otherwise the typed characters
        // would be added to the stored nickname.
        field->selectAll();
        QTest::keyClicks(field, typed);
        // keyClicks sends no keys for an empty string, so the selected text would stay. Clearing
        // the field by hand gives the empty input these rows need.
        if (typed.isEmpty())
            field->clear();
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(shown.harness->accountChanges.size(), reports);
        QCOMPARE(shown.harness->store.accounts().first().nickname, result);
        QCOMPARE(field->text(), fieldAfter);
    }

    void typingAloneStoresNothingUntilThePaneGoes()
    {
        Shown shown = show(three());
        AppUI::AccountRow *row = shown.pane->row(AccountID(QStringLiteral("b2")));
        auto *field = row->findChild<QLineEdit *>(QStringLiteral("nicknameField"));
        QTest::keyClicks(field, QStringLiteral("Home"));
        QVERIFY(shown.harness->accountChanges.isEmpty());

        // A redraw (a new snapshot) keeps the typed text.
        shown.harness->store.record(snapshot(AccountID(QStringLiteral("b2")), ProviderID::codex, std::nullopt,
                                             {UsageCore::MetricID::codexSession()}));
        QCOMPARE(field->text(), QStringLiteral("Home"));
        QVERIFY(shown.harness->accountChanges.isEmpty());

        // Hiding the pane commits what was typed, so a nickname is not lost when the user moves on
        // without pressing Return.
        shown.pane->hide(); // the window selects another pane
        QCOMPARE(shown.harness->accountChanges.size(), 1);
        QCOMPARE(shown.harness->store.accounts().at(1).nickname, std::optional<QString>(QStringLiteral("Home")));
        // A second commit finds the field equal to the stored nickname and reports nothing, so it
        // does no harm to call this more than once.
        shown.pane->commitPendingEdits();
        QCOMPARE(shown.harness->accountChanges.size(), 1);
    }

    void diceSuggestsAndStores()
    {
        Shown shown = show(three());
        AppUI::AccountRow *row = shown.pane->row(AccountID(QStringLiteral("a1")));
        auto *dice = row->findChild<QToolButton *>(QStringLiteral("suggestNameButton"));
        QCOMPARE(dice->toolTip(), QStringLiteral("Suggest a fun name"));
        QCOMPARE(dice->property("symbol").toString(), QStringLiteral("dice"));
        // A suggestion is stored at once, with no Return needed, and each further click reports
        // one more change. The name itself is not fixed, so the test checks that it is not empty
        // and that field and store agree.
        dice->click();
        QCOMPARE(shown.harness->accountChanges.size(), 1);
        const std::optional<QString> first = shown.harness->store.accounts().first().nickname;
        QVERIFY(first.has_value() && !first->isEmpty());
        QCOMPARE(row->findChild<QLineEdit *>(QStringLiteral("nicknameField"))->text(), *first);
        dice->click();
        QCOMPARE(shown.harness->accountChanges.size(), 2);
    }

    void titleLabelAndPlanBadge()
    {
        Shown shown = show({account(QStringLiteral("a1"), ProviderID::codex, QStringLiteral("me@example.com"),
                                    QStringLiteral("Work"))});
        AppUI::AccountRow *row = shown.pane->row(AccountID(QStringLiteral("a1")));
        QCOMPARE(row->findChild<QLabel *>(QStringLiteral("providerTitle"))->text(),
                 QStringLiteral("ChatGPT \u00B7 Codex"));
        QCOMPARE(row->findChild<QLabel *>(QStringLiteral("accountLabel"))->text(), QStringLiteral("me@example.com"));
        QCOMPARE(row->findChild<QWidget *>(QStringLiteral("providerSymbol"))->property("symbol").toString(),
                 QStringLiteral("circle.hexagonpath"));
        auto *badge = row->findChild<QLabel *>(QStringLiteral("planBadge"));
        QVERIFY(!badge->isVisible());

        // This plan has its first value but no second one, and the badge stays hidden: the first
        // value is not shown in its place. The badge appears with the next snapshot, which carries
        // both.
        shown.harness->store.record(snapshot(AccountID(QStringLiteral("a1")), ProviderID::codex,
                                             UsageCore::PlanInfo{QStringLiteral("pro"), std::nullopt}, {}));
        QVERIFY(!badge->isVisible());
        shown.harness->store.record(snapshot(AccountID(QStringLiteral("a1")), ProviderID::codex,
                                             UsageCore::PlanInfo{QStringLiteral("pro"), QStringLiteral("Pro & Co")},
                                             {}));
        QVERIFY(badge->isVisible());
        QCOMPARE(badge->text(), QStringLiteral("Pro & Co"));
        // Plain text makes the label show the plan name literally, so nothing in it can be taken
        // for markup.
        QCOMPARE(badge->textFormat(), Qt::PlainText);
    }

    void picture()
    {
        // Puts three kinds of row into one picture: a1 with a nickname and a plan badge, b2
        // needing a new sign-in, and c3 paused.
        UsageEngine::AccountList accounts = three();
        accounts[0].nickname = QStringLiteral("Work");
        accounts[2].isPaused = true;
        Shown shown = show(accounts);
        shown.harness->store.record(snapshot(AccountID(QStringLiteral("a1")), ProviderID::claude,
                                             UsageCore::PlanInfo{QStringLiteral("max"), QStringLiteral("Max 5x")}, {}));
        shown.harness->store.setState(AccountState::needsReauth(QStringLiteral("expired")),
                                      AccountID(QStringLiteral("b2")));
        const QString path = WidgetLook::saveGrab(shown.pane.get(), QStringLiteral("accounts-pane"));
        // Checks that a picture was written and can be read back. How it looks is not compared
        // with anything.
        QVERIFY(!QImage(path).isNull());
    }
};

// Supplies main() with a QApplication, which widgets need. The include below it brings in the moc
// output, which has to be compiled together with a Q_OBJECT class that is defined in a .cpp file.
QTEST_MAIN(TestAccountsPane)
#include "tst_AccountsPane.moc"
