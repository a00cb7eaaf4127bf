/*
 * Checks the settings model's behaviour through Qt Test: what it stores, which callbacks it runs,
 * when it signals, and the labels it builds for metrics and menu bar items. Tests build a Fixture
 * holding the model with a store and a login item, swap in recording callbacks where the outgoing
 * value matters, make a call, then compare. Two outputs are kept apart throughout: the on...
 * callbacks, which carry the requested value out, and the Qt signals, which fire only when the
 * model's state really differs. Account edits leave through a callback and leave the store as it
 * was.
 */
#include "AsyncWait.h"
#include "SettingsModelTestData.h"

#include <QSignalSpy>
#include <QTest>

using namespace SettingsModelTestData;
using AppUI::SettingsModel;
using Platform::LoginItem;
using UsageCore::ProviderID;

namespace {

// A coroutine, so the answer comes wrapped in a task, which is what the onRefreshPermission
// callback has to return.
QCoro::Task<AppUI::Notifier::Permission> answerDenied()
{
    co_return AppUI::Notifier::Permission::denied;
}

// Keeps the list order, so a comparison of the result checks the order of the accounts as well as
// which ones are there.
QStringList ids(const UsageEngine::AccountList &accounts)
{
    QStringList out;
    for (const auto &a : accounts)
        out.append(a.id.rawValue);
    return out;
}

QStringList metricNames(const QList<UsageCore::MetricID> &metrics)
{
    QStringList out;
    for (const auto &m : metrics)
        out.append(m.rawValue);
    return out;
}

// Starts from an empty layout and toggles the refs one by one. The result must be assigned back,
// since toggling returns the changed layout. The refs gather in the first item in the order given,
// which the summary tests rely on when they read items.first().
MenuBarUI::MenuBarLayout layoutWith(const QList<UsageCore::MetricRef> &refs)
{
    MenuBarUI::MenuBarLayout layout;
    for (const auto &r : refs)
        layout = layout.toggling(r);
    return layout;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data supplies the rows
// for the slot of the same name without that ending. Test slots build their own Fixture, once per
// row, so no state passes from one to another.
class TestSettingsModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void newModelHasNothingUnderWay()
    {
        Fixture f;
        auto &m = *f.model;
        QVERIFY(m.rejectedShortcuts().isEmpty());
        QVERIFY(!m.isSigningIn());
        QVERIFY(!m.signingInProvider());
        QCOMPARE(m.notificationPermission(), AppUI::Notifier::Permission::unknown);
        QCOMPARE(m.claudeCode(), ClaudeCodeIntegration::ClaudeCodeState());
        QCOMPARE(m.statuslineStatus(), ClaudeCodeIntegration::StatuslineStatus::notInstalled());
        QVERIFY(!m.claudeCodeError());
        QVERIFY(!m.updater);
        QVERIFY(!m.history);
        QVERIFY(!m.hasLeftoverHooks());
        QVERIFY(!m.isAutoStarting());
        QVERIFY(!m.autoStartStatus());
        // Callbacks that do nothing, and a permission check that answers unknown.
        m.onSettingsChange(m.settings());
        // Nothing is asserted after these calls: returning normally is the check. A new model must
        // be usable before its owner has installed any callback.
        m.onSignIn(ProviderID::claude);
        m.onRunAutoStart();
        QCOMPARE(AsyncWait::result(m.onRefreshPermission()), AppUI::Notifier::Permission::unknown);
    }

    void loginItemStatus_data()
    {
        // The status travels as a plain int and is cast back to LoginItem::Status in the test, so
        // these rows depend on the enumerators' numeric values and must follow them if they are
        // renumbered.
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("needsApproval");
        QTest::newRow("not registered") << 0 << false << false;
        QTest::newRow("enabled") << 1 << true << false;
        // Waiting for approval does not count as enabled: the switch reads off while the separate
        // approval flag is on.
        QTest::newRow("waiting for approval") << 2 << false << true;
        QTest::newRow("not found") << 3 << false << false;
    }
    void loginItemStatus()
    {
        QFETCH(int, status);
        QFETCH(bool, enabled);
        QFETCH(bool, needsApproval);
        Fixture f({}, {}, LoginItem::Status(status));
        QCOMPARE(f.model->launchAtLogin(), enabled);
        QCOMPARE(f.model->launchAtLoginNeedsApproval(), needsApproval);
    }

    void setLaunchAtLoginReadsTheStateBack()
    {
        Fixture f;
        QSignalSpy changed(f.model.get(), &SettingsModel::launchAtLoginChanged);
        f.model->setLaunchAtLogin(true);
        QCOMPARE(f.loginItem->calls, QList<bool>{true});
        QVERIFY(f.model->launchAtLogin());
        QCOMPARE(changed.count(), 1);

        // From here the login item refuses changes. The expected warning must be announced before
        // the call that logs it, and Qt Test fails the test if the message never comes.
        f.loginItem->failure = QStringLiteral("refused");
        QTest::ignoreMessage(QtWarningMsg, "Launch at login: refused");
        f.model->setLaunchAtLogin(false);
        QVERIFY(f.model->launchAtLogin()); // the item is still on, and so is the switch
        // Still one: the refused change left the state as it was, so there was nothing to signal.
        QCOMPARE(changed.count(), 1);

        // Changes the login item directly, without going through the model. The refresh has to
        // notice the difference and signal it, taking the count from 1 to 2.
        f.loginItem->currentStatus = LoginItem::Status::notRegistered;
        f.model->refreshLaunchAtLogin();
        QVERIFY(!f.model->launchAtLogin());
        QCOMPARE(changed.count(), 2);
    }

    void checkNotificationPermissionStoresTheAnswer()
    {
        Fixture f;
        QSignalSpy changed(f.model.get(), &SettingsModel::notificationPermissionChanged);
        f.model->onRefreshPermission = [] { return answerDenied(); };
        AsyncWait::run(f.model->checkNotificationPermission());
        QCOMPARE(f.model->notificationPermission(), AppUI::Notifier::Permission::denied);
        // The second check gives the same answer. Going from unknown to denied signals once, and
        // denied to denied adds nothing, so the count stays at 1.
        AsyncWait::run(f.model->checkNotificationPermission());
        QCOMPARE(changed.count(), 1);
    }

    void addThreshold_data()
    {
        QTest::addColumn<QList<double>>("start");
        QTest::addColumn<double>("added");
        QTest::addColumn<QList<double>>("expected");
        // Added values are rounded to whole numbers and put in order: 80.4 becomes 80 and lands
        // between 75 and 90, while 80.5 in the next row becomes 81.
        QTest::newRow("80.4 rounds down") << QList<double>{75, 90, 95} << 80.4 << QList<double>{75, 80, 90, 95};
        QTest::newRow("80.5 rounds up") << QList<double>{75, 90, 95} << 80.5 << QList<double>{75, 81, 90, 95};
        QTest::newRow("duplicate") << QList<double>{75, 90, 95} << 90.0 << QList<double>{75, 90, 95};
        QTest::newRow("zero") << QList<double>{75, 90, 95} << 0.0 << QList<double>{75, 90, 95};
        // An out-of-range value is dropped, not clamped: the list gains neither 150 nor a highest
        // allowed value. Zero and NaN are dropped in the same way.
        QTest::newRow("150") << QList<double>{75, 90, 95} << 150.0 << QList<double>{75, 90, 95};
        QTest::newRow("not a number") << QList<double>{75} << qQNaN() << QList<double>{75};
        // The whole list is sorted, not just the new value placed: 95, 75 plus 50 gives 50, 75,
        // 95.
        QTest::newRow("out of order gets sorted") << QList<double>{95, 75} << 50.0 << QList<double>{50, 75, 95};
    }
    void addThreshold()
    {
        QFETCH(QList<double>, start);
        QFETCH(double, added);
        QFETCH(QList<double>, expected);
        Fixture f;
        UsageEngine::AppSettings settings;
        settings.alerts.thresholds = start; // kept as given, unsorted
        f.model->setSettings(settings);
        QList<UsageEngine::AppSettings> handed;
        // Installed after the starting settings are in place, so that only what addThreshold hands
        // out is recorded.
        f.model->onSettingsChange = [&](const UsageEngine::AppSettings &s) { handed.append(s); };
        f.model->addThreshold(added);
        QCOMPARE(f.model->settings().alerts.thresholds, expected);
        // Holds for the rows that add nothing too: the callback runs once per call even when the
        // value was a duplicate or was rejected.
        QCOMPARE(handed.size(), 1);
        QCOMPARE(handed.first(), f.model->settings());
    }

    void removeThreshold_data()
    {
        QTest::addColumn<double>("removed");
        QTest::addColumn<QList<double>>("expected");
        QTest::newRow("present") << 90.0 << QList<double>{75, 95};
        // 90.5 does not take out its neighbour 90. The callback still runs once, as the shared
        // check on calls requires.
        QTest::newRow("not exactly present") << 90.5 << QList<double>{75, 90, 95};
    }
    void removeThreshold()
    {
        QFETCH(double, removed);
        QFETCH(QList<double>, expected);
        // No settings are assigned here, so the expected lists rest on the default thresholds
        // being 75, 90 and 95.
        Fixture f;
        int calls = 0;
        f.model->onSettingsChange = [&](const UsageEngine::AppSettings &) { ++calls; };
        f.model->removeThreshold(removed);
        QCOMPARE(f.model->settings().alerts.thresholds, expected);
        QCOMPARE(calls, 1);
    }

    void assigningEqualSettingsSignalsNothing()
    {
        Fixture f;
        QSignalSpy changed(f.model.get(), &SettingsModel::settingsChanged);
        // Default settings equal those a new model holds, so assigning them is no change and must
        // not signal.
        f.model->setSettings(UsageEngine::AppSettings());
        QCOMPARE(changed.count(), 0);
        QSignalSpy layoutChanged(f.model.get(), &SettingsModel::layoutChanged);
        int calls = 0;
        f.model->onLayoutChange = [&](const MenuBarUI::MenuBarLayout &) { ++calls; };
        // An edit that changes nothing separates the two outputs: the callback still runs once,
        // while layoutChanged stays silent.
        f.model->updateLayout([](MenuBarUI::MenuBarLayout &) {});
        QCOMPARE(calls, 1);
        QCOMPARE(layoutChanged.count(), 0);
    }

    void setShortcutClearsOnlyOne()
    {
        Fixture f;
        Shortcuts::ShortcutSettings both;
        // Both shortcuts are set first, so that clearing one would reveal an accidental change to
        // the other.
        both.togglePopover = Shortcuts::KeyCombo{40, Shortcuts::KeyCombo::controlKey};
        both.refreshNow = Shortcuts::KeyCombo{15, Shortcuts::KeyCombo::controlKey};
        f.model->setShortcuts(both);
        QList<Shortcuts::ShortcutSettings> handed;
        f.model->onShortcutsChange = [&](const Shortcuts::ShortcutSettings &s) { handed.append(s); };
        // The member pointer picks the field to change and nullopt clears it. The callback gets
        // the complete shortcut settings, not just the changed field, which is why togglePopover
        // can be checked below.
        f.model->setShortcut(&Shortcuts::ShortcutSettings::refreshNow, std::nullopt);
        QCOMPARE(handed.size(), 1);
        QCOMPARE(handed.first().togglePopover, both.togglePopover);
        QVERIFY(!handed.first().refreshNow);
    }

    void moveAccounts_data()
    {
        QTest::addColumn<QList<int>>("positions");
        QTest::addColumn<int>("destination");
        QTest::addColumn<QStringList>("expected");
        // The destination is a gap in the list as it was before the move, so with three accounts 3
        // means after the last one: taking out a and inserting it there gives b, c, a.
        QTest::newRow("first to end") << QList<int>{0} << 3 << QStringList{"b", "c", "a"};
        QTest::newRow("last to front") << QList<int>{2} << 0 << QStringList{"c", "a", "b"};
        // Moved accounts keep their relative order. Gap 1 lies between a and b, so a and c both
        // end up ahead of b, giving a, c, b.
        QTest::newRow("two before the middle") << QList<int>{0, 2} << 1 << QStringList{"a", "c", "b"};
        QTest::newRow("in place") << QList<int>{1} << 1 << QStringList{"a", "b", "c"};
    }
    void moveAccounts()
    {
        QFETCH(QList<int>, positions);
        QFETCH(int, destination);
        QFETCH(QStringList, expected);
        Fixture f({account("a", ProviderID::claude, "A"), account("b", ProviderID::codex, "B"),
                   account("c", ProviderID::claude, "C")});
        // Starts empty, so even the in-place row passes only if the callback runs.
        QStringList handed;
        f.model->onAccountsChange = [&](const UsageEngine::AccountList &list) { handed = ids(list); };
        f.model->moveAccounts(positions, destination);
        QCOMPARE(handed, expected);
        // The new order goes only to the callback. The store keeps a, b, c, so whoever installs
        // the callback is responsible for applying the move.
        QCOMPARE(ids(f.store->accounts()), (QStringList{"a", "b", "c"}));
    }

    void updateAccountEditsACopy()
    {
        Fixture f({account("a", ProviderID::claude, "A"), account("b", ProviderID::codex, "B")});
        int calls = 0;
        UsageEngine::AccountList handed;
        f.model->onAccountsChange = [&](const UsageEngine::AccountList &list) {
            ++calls;
            handed = list;
        };
        // An unknown id is ignored without running the callback, so no unchanged list is handed
        // out.
        f.model->updateAccount(UsageCore::AccountID("missing"), [](UsageEngine::Account &a) { a.isPaused = true; });
        QCOMPARE(calls, 0);
        f.model->updateAccount(UsageCore::AccountID("b"), [](UsageEngine::Account &a) { a.nickname = "Work"; });
        QCOMPARE(calls, 1);
        QCOMPARE(handed[1].nickname, std::optional<QString>("Work"));
        // The edit was made on a copy: the handed list has the nickname, while the account in the
        // store still has none.
        QVERIFY(!f.store->accounts()[1].nickname);
    }

    // ---- Metric choices and labels ----

    void metricsOfAnAccount()
    {
        const auto claude = account("a", ProviderID::claude, "A");
        const auto other = account("b", ProviderID::claude, "B");
        Fixture f({claude, other});
        // No snapshot: the provider's defaults.
        QCOMPARE(metricNames(f.model->metrics(claude)), (QStringList{"claude.session", "claude.weekly"}));
        // A snapshot without readings: nothing, unless the layout shows some.
        f.store->setSnapshots({{claude.id, snapshot(claude, {})}});
        // A snapshot replaces the defaults even when it has no readings, so an empty result here
        // differs from the no-snapshot case above.
        QVERIFY(f.model->metrics(claude).isEmpty());
        // Layout refs of the account come after the snapshot's metrics, once;
        // refs of another account add nothing.
        f.store->setSnapshots({{claude.id, snapshot(claude, {reading("claude.weekly", 10), reading("claude.session", 5)})}});
        f.model->setLayout(layoutWith({ref("a", "claude.extra"), ref("b", "claude.limit:x"), ref("a", "claude.session")}));
        f.model->updateLayout([](MenuBarUI::MenuBarLayout &layout) {
            // A second item showing the same ref.
            auto item = layout.items.first();
            // The copy brings the first item's id along, so it gets a new one to count as a
            // separate item.
            item.id = QUuid::createUuid();
            layout.items.append(item);
        });
        // Session leads although the snapshot listed weekly first, so the order does not follow
        // the readings. claude.session is in both snapshot and layout, and claude.extra is in two
        // items, yet each appears once. The ref of account b is left out.
        QCOMPARE(metricNames(f.model->metrics(claude)),
                 (QStringList{"claude.session", "claude.weekly", "claude.extra"}));
    }

    void titleNamesTheAccountOnlyWhenNeeded()
    {
        Fixture f({account("a", ProviderID::claude, "alice@example.com", QStringLiteral("Home"))});
        const auto session = ref("a", "claude.session");
        // Taken from the descriptor instead of written out, so a change of wording there does not
        // break this test, which is only about the account suffix.
        const QString plain = UsageCore::MetricDescriptor::describe(session.metric).title;
        QCOMPARE(f.model->title(session), plain);
        // A second account of a different provider does not make the title ambiguous, so no name
        // is added.
        f.store->setAccounts({account("a", ProviderID::claude, "alice@example.com", QStringLiteral("Home")),
                              account("c", ProviderID::codex, "c")});
        QCOMPARE(f.model->title(session), plain);
        f.store->setAccounts({account("a", ProviderID::claude, "alice@example.com", QStringLiteral("Home")),
                              account("b", ProviderID::claude, "bob@example.com")});
        // With two accounts of one provider the title needs a name. Home wins over the address for
        // the first account, and the second, which has no such name, shows its address.
        QCOMPARE(f.model->title(session), plain + QStringLiteral(" (Home)"));
        QCOMPARE(f.model->title(ref("b", "claude.session")), plain + QStringLiteral(" (bob@example.com)"));
        // A ref to an account the store doesn't hold gets the plain title, even though its
        // provider has several accounts.
        QCOMPARE(f.model->title(ref("gone", "claude.session")), plain);
    }

    void summaryOfAnItem()
    {
        Fixture f({account("a", ProviderID::claude, "A")});
        const auto layout = layoutWith({ref("a", "claude.session"), ref("a", "claude.weekly")});
        QCOMPARE(f.model->summary(layout.items.first()), QStringLiteral("Claude 5h + Claude Wk"));
        // An item without refs still needs a visible label, so the summary is a fixed word and not
        // an empty string.
        QCOMPARE(f.model->summary(MenuBarUI::MenuBarItem()), QStringLiteral("Empty"));
        MenuBarUI::MenuBarItem unknown;
        unknown.refs = {ref("a", "other.thing")};
        // A metric that matches no known provider falls back to the descriptor's icon label.
        QCOMPARE(f.model->summary(unknown), UsageCore::MetricDescriptor::describe(unknown.refs[0].metric).iconLabel);
    }

    // Several accounts of one provider: the summary says whose limit each
    // part is, a long name cut with "…".
    void summaryNamesTheAccountsOfAProviderWithSeveral()
    {
        Fixture f({account("a", ProviderID::claude, "alice@example.com", QStringLiteral("Home")),
                   account("b", ProviderID::claude, "research.and.development@example.com"),
                   account("c", ProviderID::codex, "c@example.com")});
        const auto layout = layoutWith({ref("a", "claude.session"), ref("a", "claude.weekly"), ref("b", "claude.session"),
                                        ref("c", "codex.session")});
        // The long address is cut to its first 19 characters plus the ellipsis, 20 in all, while
        // Home fits whole. The last part has no name because its provider has just one account
        // here.
        QCOMPARE(f.model->summary(layout.items.first()),
                 QStringLiteral("Claude 5h (Home) + Claude Wk (Home) + Claude 5h (research.and.develo\u2026) + Codex 5h"));
    }

    void suggestedNameAvoidsTheOthers()
    {
        Fixture f({account("a", ProviderID::claude, "A"), account("b", ProviderID::claude, "B", "Work")});
        // Repeated because a suggestion may differ between calls, and a single one could miss the
        // taken name by chance. The comparison ignores case, so neither Work nor work may be
        // offered while account b uses it.
        for (int i = 0; i < 20; ++i) {
            const QString name = f.model->suggestName(UsageCore::AccountID("a"));
            QVERIFY(!name.isEmpty());
            QVERIFY(name.compare(QStringLiteral("work"), Qt::CaseInsensitive) != 0);
        }
    }
};

// Generates the main function that runs the class. The .moc include below is needed because a
// class with Q_OBJECT is defined in a .cpp file, so its generated code has to be compiled in here.
QTEST_MAIN(TestSettingsModel)
#include "tst_SettingsModel.moc"
