/*
 * Drives the setup wizard through Qt Test, clicking, tabbing and pressing keys as a user would,
 * then checking the step, texts, focus and callbacks that result. Some tests build the wizard
 * directly on a fixture's model without showing it, while those that need focus, key presses or
 * closing go through the window controller. Changes enter through the fixture's model or account
 * store, and widgets are found by object name and dynamic property, so those strings are part of
 * the contract with the wizard. Where an effect may arrive through the event loop, the checks
 * retry or wait before comparing.
 */
#include "SettingsModelTestData.h"
#include "WidgetLook.h"

#include "AppUI/Settings/SetupWindowController.h"
#include "AppUI/Settings/SetupWizard.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

using namespace SettingsModelTestData;
using AppUI::SetupStep;
using AppUI::SetupWizard;
using UsageCore::ProviderID;

namespace {

// Searches the whole child tree by object name, so it works on a bare wizard as well as on the
// controller's window. Callers use the result without a null check, so a renamed button crashes
// the test instead of failing it neatly.
QPushButton *primary(QWidget *wizard)
{
    return wizard->findChild<QPushButton *>("setupPrimaryButton");
}

// Shows the setup window and waits until it is the active one (for focus
// and key presses); null when it never became active.
QWidget *showActive(AppUI::SetupWindowController &controller)
{
    // A failed wait is returned as null instead of being asserted here, because QVERIFY leaves
    // just the function it stands in. Each caller therefore puts QVERIFY on the result, which ends
    // the test itself before the null is used.
    controller.show();
    QWidget *window = controller.window();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window) ? window : nullptr;
}

QPushButton *back(QWidget *wizard)
{
    return wizard->findChild<QPushButton *>("setupBackButton");
}

// The visible toggle of a metric.
QCheckBox *toggle(QWidget *wizard, const QString &metric)
{
    // isVisibleTo asks whether the box would show if the wizard were shown, so this also works for
    // wizards that are never put on screen. With several accounts the same metric occurs more than
    // once and the first match wins, so tests with more accounts must match on the account too.
    for (auto *box : wizard->findChildren<QCheckBox *>("metricToggle")) {
        if (box->property("metric").toString() == metric && box->isVisibleTo(wizard))
            return box;
    }
    return nullptr;
}

QString stepTitle(QWidget *wizard)
{
    // More than one title label may exist in the widget tree, so the one not hidden relative to
    // the wizard is taken. An empty string means no title was visible, which fails the caller's
    // comparison.
    const auto labels = wizard->findChildren<QLabel *>("setupStepTitle");
    for (auto *label : labels) {
        if (label->isVisibleTo(wizard))
            return label->text();
    }
    return {};
}

} // namespace

// Qt Test runs the private slots as test cases, pairing a slot with its "_data" namesake where
// there is one and running it once per row. Tests that need a model create their own fixture, so
// accounts and settings do not leak from one case to the next.
class TestSetupWizard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stepsFromRawValues()
    {
        // Raw values that match no step must give an empty optional. The menu bar step is 2 and
        // one more step follows it, so 4 lies just past the end and -1 just before the start.
        QCOMPARE(AppUI::SetupSteps::fromRawValue(2), std::optional(SetupStep::menuBar));
        QVERIFY(!AppUI::SetupSteps::fromRawValue(4));
        QVERIFY(!AppUI::SetupSteps::fromRawValue(-1));
    }

    void withoutAccountsTheMenuBarStepIsPassedOver()
    {
        // An empty fixture means no accounts, which is the condition for leaving out the menu bar
        // step in both directions.
        Fixture f;
        SetupWizard wizard(f.model.get(), SetupStep::welcome, [] {});
        QVERIFY(back(&wizard)->isHidden());
        QCOMPARE(primary(&wizard)->text(), QStringLiteral("Get Started"));
        primary(&wizard)->click();
        QCOMPARE(wizard.step(), SetupStep::signIn);
        // The dots count all four steps even when one is passed over, so the label jumps from
        // "Step 2 of 4" here to "Step 4 of 4" after the next click.
        QCOMPARE(wizard.findChild<QWidget *>("setupStepDots")->accessibleName(), QStringLiteral("Step 2 of 4"));
        QCOMPARE(primary(&wizard)->text(), QStringLiteral("Skip for Now"));
        // Not being the default button is what keeps Return from skipping the sign-in; on the
        // finish step the same button is the default again.
        QVERIFY(!primary(&wizard)->isDefault());
        primary(&wizard)->click();
        QCOMPARE(wizard.step(), SetupStep::finish);
        QCOMPARE(stepTitle(&wizard), QStringLiteral("Almost done"));
        QCOMPARE(wizard.findChild<QWidget *>("setupStepDots")->accessibleName(), QStringLiteral("Step 4 of 4"));
        QVERIFY(primary(&wizard)->isDefault());
        // The points are searched as a set and the matches are ORed together, so the test does not
        // depend on the order in which they are listed.
        bool signInPoint = false;
        for (auto *point : wizard.findChildren<QWidget *>("setupPoint"))
            signInPoint |= point->property("symbol").toString() == QStringLiteral("person.crop.circle.badge.plus");
        QVERIFY(signInPoint);
        // Going back passes over the menu bar step as well, so one click leads from finish
        // straight to signing in.
        back(&wizard)->click();
        QCOMPARE(wizard.step(), SetupStep::signIn);
        back(&wizard)->click();
        QCOMPARE(wizard.step(), SetupStep::welcome);
    }

    void aConsoleAccountOnly()
    {
        // A console account has no row of its own on the sign-in step, yet it counts as an
        // account: the button says "Continue" and the menu bar step is shown.
        Fixture f({account("k", ProviderID::console, "Key", QStringLiteral("Team"))});
        SetupWizard wizard(f.model.get(), SetupStep::signIn, [] {});
        QVERIFY(wizard.findChild<QWidget *>("providerRow_claude"));
        QVERIFY(wizard.findChild<QWidget *>("providerRow_codex"));
        QVERIFY(!wizard.findChild<QWidget *>("providerRow_console"));
        QCOMPARE(primary(&wizard)->text(), QStringLiteral("Continue"));
        primary(&wizard)->click();
        QCOMPARE(wizard.step(), SetupStep::menuBar);
        // The section may be filled in after the step has changed, so its presence is awaited
        // before the pointer is fetched and used.
        QTRY_VERIFY(wizard.findChild<QGroupBox *>("accountSection"));
        auto *section = wizard.findChild<QGroupBox *>("accountSection");
        // The title joins the provider's display name and the account's "Team" label with a middle
        // dot; the other name, "Key", does not appear.
        QCOMPARE(section->title(), QStringLiteral("Claude API \u00B7 Team"));
        QCOMPARE(section->property("symbol").toString(), QStringLiteral("dollarsign.circle"));
        primary(&wizard)->click();
        QCOMPARE(stepTitle(&wizard), QStringLiteral("You're all set"));
    }

    void accountsLeavingWhileOnTheMenuBarStep()
    {
        Fixture f({account("a", ProviderID::claude, "A")});
        SetupWizard wizard(f.model.get(), SetupStep::menuBar, [] {});
        // Removing the last account while its step is open must empty the step without moving the
        // wizard off it. The checks below then leave that step by Back and, with a second wizard,
        // by the main button.
        f.store->setAccounts({});
        QTest::qWait(0);
        QTRY_VERIFY(!wizard.findChild<QGroupBox *>("accountSection"));
        back(&wizard)->click();
        QCOMPARE(wizard.step(), SetupStep::signIn);
        // A wizard can also be opened directly on the menu bar step with no accounts left, and the
        // main button must still lead on to finish.
        SetupWizard forward(f.model.get(), SetupStep::menuBar, [] {});
        primary(&forward)->click();
        QCOMPARE(forward.step(), SetupStep::finish);
    }

    void signInRows()
    {
        Fixture f({account("a", ProviderID::claude, "alice"), account("b", ProviderID::claude, "bob")});
        QList<ProviderID> signIns;
        int cancels = 0;
        // The callbacks merely record the request and leave the model's signing-in state alone.
        // That lets the test set each stage by hand further down.
        f.model->onSignIn = [&](ProviderID p) { signIns.append(p); };
        f.model->onCancelSignIn = [&] { ++cancels; };
        SetupWizard wizard(f.model.get(), SetupStep::signIn, [] {});
        auto *claudeRow = wizard.findChild<QWidget *>("providerRow_claude");
        QStringList names;
        for (auto *label : claudeRow->findChildren<QLabel *>("accountName"))
            names.append(label->text());
        // Both accounts of one provider share a row, and their names are expected in the order in
        // which the accounts were given.
        QCOMPARE(names, (QStringList{"alice", "bob"}));
        QCOMPARE(claudeRow->findChild<QPushButton *>("signInButton")->text(), QStringLiteral("Add Another…"));
        wizard.findChild<QWidget *>("providerRow_codex")->findChild<QPushButton *>("signInButton")->click();
        QCOMPARE(signIns, QList<ProviderID>{ProviderID::codex});

        // The flag and the provider are set separately, and together they decide which row shows
        // progress. The browser note is awaited as the sign that the step has caught up.
        f.model->setSigningIn(true);
        f.model->setSigningInProvider(ProviderID::claude);
        QTRY_VERIFY(wizard.findChild<QWidget *>("browserNote"));
        // The row is looked up again after the update, so the checks that follow do not rely on
        // the earlier pointer.
        claudeRow = wizard.findChild<QWidget *>("providerRow_claude");
        QVERIFY(claudeRow->findChild<QWidget *>("signInProgress"));
        auto *codexButton = wizard.findChild<QWidget *>("providerRow_codex")->findChild<QPushButton *>("signInButton");
        // While one provider is signing in, the other provider's button stays in place but is
        // disabled, so a second sign-in cannot be started beside the first.
        QVERIFY(!codexButton->isEnabled());
        QCOMPARE(wizard.findChild<QLabel *>("browserNote")->text(),
                 QStringLiteral("Finish signing in in your browser. If it didn't open, cancel and try again."));
        // Past the browser, the keyring may be asking something in a window of its own.
        f.model->setWaitingForKeyring(true);
        QTRY_VERIFY(wizard.findChild<QLabel *>("browserNote")->text().startsWith(
            QStringLiteral("Waiting for the keyring to save the sign-in.")));
        f.model->setWaitingForKeyring(false);
        // Clicking cancel raises the callback once and does not itself end the signing-in state
        // here; the two setters below do that, after which the note goes and the sign-in button is
        // back.
        claudeRow->findChild<QPushButton *>("cancelSignInButton")->click();
        QCOMPARE(cancels, 1);

        f.model->setSigningIn(false);
        f.model->setSigningInProvider(std::nullopt);
        QTRY_VERIFY(!wizard.findChild<QWidget *>("browserNote"));
        QVERIFY(wizard.findChild<QWidget *>("providerRow_claude")->findChild<QPushButton *>("signInButton"));
    }

    void togglingMetricsEditsTheLayout()
    {
        const auto a = account("a", ProviderID::claude, "A");
        Fixture f({a});
        int calls = 0;
        // Counts the layout notifications, so that one click can be shown to cause exactly one
        // change and not a second one when the box is refreshed.
        f.model->onLayoutChange = [&](const MenuBarUI::MenuBarLayout &) { ++calls; };
        SetupWizard wizard(f.model.get(), SetupStep::menuBar, [] {});
        auto toggles = wizard.findChildren<QCheckBox *>("metricToggle");
        // One Claude account yields two toggles, with the session metric first. Neither the order
        // nor the count depends on the layout, which starts empty.
        QCOMPARE(toggles.size(), 2);
        QCOMPARE(toggles[0]->property("metric").toString(), QStringLiteral("claude.session"));
        QVERIFY(!toggles[0]->isChecked());
        toggles[0]->click();
        QCOMPARE(calls, 1);
        QVERIFY(f.model->layout().contains(ref("a", "claude.session")));
        QCOMPARE(f.model->layout().items.size(), 1);
        // value(0) gives null for an empty list, so the && stops before the [0] access if the
        // toggles are missing at the moment of a retry.
        QTRY_VERIFY(wizard.findChildren<QCheckBox *>("metricToggle").value(0)
                    && wizard.findChildren<QCheckBox *>("metricToggle")[0]->isChecked());

        // Switching it off again takes it out.
        QTest::qWait(10);
        // The toggle is fetched anew after the short wait, since the pointers collected earlier
        // might not have outlived the update. The second click brings the layout back to empty and
        // the count to 2.
        toggle(&wizard, "claude.session")->click();
        QCOMPARE(calls, 2);
        QVERIFY(!f.model->layout().contains(ref("a", "claude.session")));
        QVERIFY(f.model->layout().items.isEmpty());
    }

    // Model and store changes update the shown step in place: the control
    // with the focus stays (and keeps it), and so does the scroll position.
    void menuBarStepUpdatesInPlace()
    {
        UsageEngine::AccountList accounts;
        // Six accounts make the content taller than the scroll area, which the wait for a maximum
        // above 0 confirms. Without overflow the scroll position would be 0 throughout and the
        // later comparison would prove nothing.
        for (int i = 0; i < 6; ++i)
            accounts.append(account(QStringLiteral("a%1").arg(i), ProviderID::claude,
                                    QStringLiteral("user%1@example.com").arg(i)));
        Fixture f(accounts);
        AppUI::SetupWindowController controller(f.model.get());
        QWidget *window = showActive(controller);
        QVERIFY(window);
        primary(window)->click(); // sign in
        primary(window)->click(); // menu bar
        QCOMPARE(controller.wizard()->step(), SetupStep::menuBar);
        // Matches on the account as well as the metric, because each of the six sections has a
        // toggle for the same metrics.
        const auto toggleOf = [window](const QString &account, const QString &metric) -> QCheckBox * {
            for (auto *box : window->findChildren<QCheckBox *>("metricToggle")) {
                if (box->property("account").toString() == account && box->property("metric").toString() == metric)
                    return box;
            }
            return nullptr;
        };
        auto *scroll = window->findChild<QScrollArea *>("menuBarScroll");
        QVERIFY(scroll);
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        // The position is read before the focus moves, so the later comparison also covers any
        // scrolling that focusing the box might cause. The box chosen belongs to the last account,
        // which sits at the bottom.
        const int position = scroll->verticalScrollBar()->value();
        // A QPointer turns null when its object is destroyed. If an update rebuilt the step
        // instead of changing it, the later QVERIFY(focused) would fail even if an identical box
        // had taken its place.
        const QPointer<QCheckBox> focused = toggleOf(QStringLiteral("a5"), QStringLiteral("claude.weekly"));
        QVERIFY(focused);
        focused->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), focused.data());
        WidgetLook::saveGrab(window, QStringLiteral("setup-menu-bar-scrolled"));

        // A refresh records readings, a limit is ticked elsewhere, an
        // account is renamed.
        f.store->record(snapshot(accounts[0], {reading("claude.session", 10), reading("claude.weekly", 20)}));
        // The limit is ticked through the model and not through the box, so the box of "a0" has to
        // follow a change it did not cause.
        f.model->updateLayout([](MenuBarUI::MenuBarLayout &layout) {
            layout = layout.toggling(ref("a0", "claude.session"));
        });
        UsageEngine::AccountList renamed = accounts;
        renamed[1].nickname = QStringLiteral("Work");
        f.store->setAccounts(renamed);
        // A fixed wait is needed because the next checks expect nothing to have changed. A
        // retrying check would pass at once, before any pending update had run.
        QTest::qWait(50);

        QVERIFY(focused);
        QCOMPARE(QApplication::focusWidget(), focused.data());
        QCOMPARE(scroll->verticalScrollBar()->value(), position);
        QVERIFY(toggleOf(QStringLiteral("a0"), QStringLiteral("claude.session"))->isChecked());
        QStringList titles;
        for (auto *section : window->findChildren<QGroupBox *>("accountSection"))
            titles.append(section->title());
        // Setting the nickname of "a1" must retitle its section in place; the joined titles are
        // printed if the expected one is absent.
        QVERIFY2(titles.contains(QStringLiteral("Claude \u00B7 Work")), qPrintable(titles.join(u'|')));

        // An account signed out: its section goes, the rest stay.
        renamed.removeAt(2);
        // "a2" is taken out of the middle, so six sections become five while the focused box of
        // "a5" must survive. The scroll position is not compared again, as the content is now
        // shorter.
        f.store->setAccounts(renamed);
        QTRY_COMPARE(window->findChildren<QGroupBox *>("accountSection").size(), 5);
        QVERIFY(focused);
        QCOMPARE(QApplication::focusWidget(), focused.data());
    }

    void signInAndFinishStepsUpdateInPlace()
    {
        Fixture f;
        // Hands each changed settings value back to the model, so that the update() calls below
        // take effect in it.
        f.model->onSettingsChange = [&f](const UsageEngine::AppSettings &settings) { f.model->setSettings(settings); };
        AppUI::SetupWindowController controller(f.model.get());
        QWidget *window = showActive(controller);
        QVERIFY(window);
        primary(window)->click(); // sign in
        // The Codex button is the one watched because the update concerns the Claude row: a change
        // to one provider must not replace or unfocus the other's controls.
        const QPointer<QPushButton> codex =
            window->findChild<QWidget *>("providerRow_codex")->findChild<QPushButton *>("signInButton");
        codex->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), codex.data());

        // A Claude account arrives (another window signed in), settings change.
        f.store->setAccounts({account("a", ProviderID::claude, "alice")});
        f.model->update([](UsageEngine::AppSettings &settings) { settings.alerts.thresholds = {80}; });
        // The text turning from "Skip for Now" to "Continue" shows that the new account has
        // reached the step, so the row can be checked from here on.
        QTRY_COMPARE(primary(window)->text(), QStringLiteral("Continue"));
        auto *claudeRow = window->findChild<QWidget *>("providerRow_claude");
        QCOMPARE(claudeRow->findChild<QLabel *>("accountName")->text(), QStringLiteral("alice"));
        QCOMPARE(claudeRow->findChild<QPushButton *>("signInButton")->text(), QStringLiteral("Add Another…"));
        QVERIFY(codex);
        QCOMPARE(QApplication::focusWidget(), codex.data());

        primary(window)->click(); // menu bar
        primary(window)->click(); // finish
        QCOMPARE(controller.wizard()->step(), SetupStep::finish);
        const QPointer<QCheckBox> launch = window->findChild<QCheckBox *>("launchAtLoginToggle");
        launch->setFocus(Qt::TabFocusReason);
        // Both kinds of change arrive while the check box has the focus. The thresholds 70 and 85
        // must show up as "70% and 85%", and losing the last account must turn the title back to
        // "Almost done".
        f.model->update([](UsageEngine::AppSettings &settings) { settings.alerts.thresholds = {70, 85}; });
        f.store->setAccounts({});
        QTRY_COMPARE(stepTitle(window), QStringLiteral("Almost done"));
        QVERIFY(launch);
        QCOMPARE(QApplication::focusWidget(), launch.data());
        QCOMPARE(window->findChild<QWidget *>("thresholdsPoint")->findChild<QLabel *>("setupPointText")->text(),
                 QStringLiteral("You'll get a notification when a limit passes 70% and 85%. Change that in Settings → "
                                "Notifications."));
        // The point asking for a sign-in has to appear on the step already shown, not just when
        // the step is entered without accounts.
        bool signInPoint = false;
        for (auto *point : window->findChildren<QWidget *>("setupPoint"))
            signInPoint |= point->property("symbol").toString() == QStringLiteral("person.crop.circle.badge.plus");
        QVERIFY(signInPoint);
    }

    // After a sign-in started from the keyboard the focus stays in its
    // row, whether the window stayed active or the browser took over
    // meanwhile: Tab then Space goes on to the other provider's "Sign In…"
    // (not "Back", whose next stop is "Continue").
    void keyboardGoesOnFromTheRowAfterASignIn_data()
    {
        // The flag decides whether another window takes the activation while the sign-in runs,
        // which is the case where the wizard has no active focus when its buttons change.
        QTest::addColumn<bool>("browserMeanwhile");
        QTest::newRow("window stays active") << false;
        QTest::newRow("another window active meanwhile") << true;
    }
    void keyboardGoesOnFromTheRowAfterASignIn()
    {
        QFETCH(bool, browserMeanwhile);
        Fixture f;
        QList<ProviderID> signIns;
        // Imitates the start of a sign-in: besides recording the provider it sets the signing-in
        // state, which makes the row swap its button for a cancel button.
        f.model->onSignIn = [&](ProviderID provider) {
            signIns.append(provider);
            f.model->setSigningIn(true);
            f.model->setSigningInProvider(provider);
        };
        AppUI::SetupWindowController controller(f.model.get());
        QWidget *window = showActive(controller);
        QVERIFY(window);
        // Keys are sent to the native window, not to a chosen widget, so Qt routes them by the
        // real focus. The handle is taken after the window has been shown.
        QWindow *keys = window->windowHandle();
        primary(window)->click(); // welcome → sign in
        auto *claudeRow = window->findChild<QWidget *>("providerRow_claude");
        const QPointer<QPushButton> claudeSignIn = claudeRow->findChild<QPushButton *>("signInButton");
        // Tabs until the Claude button has the focus, with a limit of 8 so that an unreachable
        // button ends in a failed comparison and not in an endless loop.
        for (int i = 0; i < 8 && QApplication::focusWidget() != claudeSignIn.data(); ++i)
            QTest::keyClick(keys, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), claudeSignIn.data());
        QTest::keyClick(keys, Qt::Key_Space);
        QCOMPARE(signIns, QList<ProviderID>{ProviderID::claude});
        QTRY_VERIFY(claudeRow->findChild<QPushButton *>("cancelSignInButton"));

        // A plain top-level widget plays the browser; it is shown in just one of the two rows.
        QWidget browser;
        if (browserMeanwhile) {
            browser.show();
            browser.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&browser));
        }
        // The account is added before the signing-in state is cleared, so the row has its new
        // account by the time the sign-in button returns.
        f.store->setAccounts({account("a", ProviderID::claude, "alice")});
        f.model->setSigningIn(false);
        f.model->setSigningInProvider(std::nullopt);
        QTRY_COMPARE(primary(window)->text(), QStringLiteral("Continue"));
        // The row pointer from before the sign-in is used again, so the row itself has to stay
        // alive and change its contents in place.
        QVERIFY(claudeRow->findChild<QPushButton *>("signInButton"));
        if (browserMeanwhile) {
            browser.hide();
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window));
        }
        // One Tab has to be enough to reach the Codex button, which works only if the focus
        // remained in the Claude row. The second entry in signIns proves it, and the unchanged
        // step shows that neither Back nor Continue was pressed.
        QTest::keyClick(keys, Qt::Key_Tab);
        QTest::keyClick(keys, Qt::Key_Space);
        QCOMPARE(signIns, (QList<ProviderID>{ProviderID::claude, ProviderID::codex}));
        QCOMPARE(controller.wizard()->step(), SetupStep::signIn);
    }

    void thresholdsText_data()
    {
        QTest::addColumn<QList<double>>("thresholds");
        QTest::addColumn<QString>("text");
        // An empty list must give an empty text. Otherwise the values are sorted, so 90 and 75
        // read "75% and 90%", and the last two are joined by "and" while earlier ones take commas.
        QTest::newRow("none") << QList<double>{} << "";
        QTest::newRow("one") << QList<double>{80} << "80%";
        QTest::newRow("two, unsorted") << QList<double>{90, 75} << "75% and 90%";
        QTest::newRow("three") << QList<double>{95, 75, 90} << "75%, 90% and 95%";
    }
    void thresholdsText()
    {
        QFETCH(QList<double>, thresholds);
        QFETCH(QString, text);
        QCOMPARE(SetupWizard::thresholdsText(thresholds), text);
    }

    void finishStepSwitchesLaunchAtLogin()
    {
        Fixture f({account("a", ProviderID::claude, "A")});
        SetupWizard wizard(f.model.get(), SetupStep::finish, [] {});
        auto *toggle = wizard.findChild<QCheckBox *>("launchAtLoginToggle");
        QVERIFY(!toggle->isChecked());
        toggle->click();
        // The fixture's login item records each request, so the list shows a single call with true
        // and no repeat when the check box is refreshed.
        QCOMPARE(f.loginItem->calls, QList<bool>{true});
        QVERIFY(f.model->launchAtLogin());
        QTRY_VERIFY(wizard.findChild<QCheckBox *>("launchAtLoginToggle")
                    && wizard.findChild<QCheckBox *>("launchAtLoginToggle")->isChecked());
        auto *bell = wizard.findChild<QWidget *>("thresholdsPoint")->findChild<QLabel *>("setupPointText");
        // The thresholds are not set in this test, so the text comes from the fixture's settings:
        // 75, 90 and 95.
        QCOMPARE(bell->text(), QStringLiteral("You'll get a notification when a limit passes 75%, 90% and 95%. Change "
                                              "that in Settings → Notifications."));
    }

    // Return on the shown window presses the main button, whichever control
    // has the focus (or none).
    void returnPressesTheMainButton_data()
    {
        // Each row names the object to focus by its object name; an empty string stands for no
        // focus at all.
        QTest::addColumn<QString>("focus");
        QTest::newRow("nothing focused") << QString();
        QTest::newRow("Back focused") << QStringLiteral("setupBackButton");
        QTest::newRow("a check box focused") << QStringLiteral("metricToggle");
    }
    void returnPressesTheMainButton()
    {
        QFETCH(QString, focus);
        Fixture f({account("a", ProviderID::claude, "A")});
        AppUI::SetupWindowController controller(f.model.get());
        QWidget *window = showActive(controller);
        QVERIFY(window);
        primary(window)->click(); // welcome → sign in
        primary(window)->click(); // sign in → menu bar
        QCOMPARE(controller.wizard()->step(), SetupStep::menuBar);
        QTRY_VERIFY(toggle(window, QStringLiteral("claude.session")));
        if (focus.isEmpty()) {
            // Showing the window may already have given some control the focus, so it is cleared
            // explicitly and the absence is verified.
            if (QWidget *focused = QApplication::focusWidget())
                focused->clearFocus();
            QVERIFY(!QApplication::focusWidget());
        } else {
            QWidget *target = back(window);
            if (focus == QLatin1String("metricToggle"))
                target = toggle(window, QStringLiteral("claude.session"));
            target->setFocus();
            QCOMPARE(QApplication::focusWidget(), target);
        }
        // With no focus widget the key goes to the window itself, which must still lead to the
        // main button.
        QWidget *receiver = QApplication::focusWidget() ? QApplication::focusWidget() : window;
        QTest::keyClick(receiver, Qt::Key_Return);
        QCOMPARE(controller.wizard()->step(), SetupStep::finish);
        // Still empty, so Return pressed the main button without also ticking the focused check
        // box.
        QVERIFY(f.model->layout().items.isEmpty());
        // On the last step Return is "Done".
        int finishes = 0;
        controller.onClose = [&finishes] { ++finishes; };
        // The keypad's Enter is a different key code from Return and carries a modifier, so this
        // press covers the second key as well as the last step.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Enter,
                        Qt::KeypadModifier);
        QCOMPARE(finishes, 1);
    }

    // "Skip for Now" is no default button: Return does not skip signing in.
    void returnDoesNotSkipTheSignIn()
    {
        Fixture f;
        AppUI::SetupWindowController controller(f.model.get());
        QWidget *window = showActive(controller);
        QVERIFY(window);
        // The first Return does advance, because the welcome step's button is a default one. The
        // second leaves the step alone, as there is no account and the button offers to skip.
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(controller.wizard()->step(), SetupStep::signIn);
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(controller.wizard()->step(), SetupStep::signIn);
    }

    void everyCloseIsReportedAndTheStepIsKept()
    {
        Fixture f({account("a", ProviderID::claude, "A")});
        AppUI::SetupWindowController controller(f.model.get());
        int closes = 0;
        controller.onClose = [&] { ++closes; };
        QVERIFY(!controller.isShown());
        controller.show();
        QVERIFY(controller.isShown());
        auto *window = controller.window();
        QCOMPARE(window->windowTitle(), QStringLiteral("Set Up Tallybird"));
        QCOMPARE(window->size(), QSize(560, 480));
        primary(window)->click(); // welcome → sign in
        // Closing by the window itself has to report through onClose just as "Done" does further
        // down, which is why the count goes from 1 to 2.
        window->close();
        QCOMPARE(closes, 1);
        QVERIFY(!controller.isShown());
        controller.show();
        // The window is hidden and reused, not built again, and that is how the step reached
        // before closing is kept.
        QCOMPARE(controller.window(), window);
        QCOMPARE(controller.wizard()->step(), SetupStep::signIn);
        primary(window)->click(); // menu bar
        primary(window)->click(); // finish
        QCOMPARE(primary(window)->text(), QStringLiteral("Done"));
        primary(window)->click();
        QCOMPARE(closes, 2);
        QVERIFY(!controller.isShown());
        // Finishing does not rewind the wizard either: it stays on the last step after "Done".
        QCOMPARE(controller.wizard()->step(), SetupStep::finish);
    }
};

// Supplies a main() that creates the QApplication the widgets need and runs the class. The moc
// file is included after it because a Q_OBJECT class defined in a .cpp file needs its generated
// code in the same translation unit.
QTEST_MAIN(TestSetupWizard)
#include "tst_SetupWizard.moc"
