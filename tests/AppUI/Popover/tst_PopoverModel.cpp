/*
 * Checks PopoverModel's state, signals and callbacks without building a widget. The tests put a
 * UsageStore on the stack, make a model over it with a null second argument, and follow three
 * paths: setters that announce changes by signal, store changes that come out as dataChanged, and
 * callback members a test fills in to see what the model asks for. Times go into dashboard() as
 * seconds, so the ages in its texts do not depend on the day. One test changes the process's TZ
 * variable and puts it back.
 */
#include "AppUI/Popover/PopoverModel.h"
#include "PopoverTestData.h"
#include "UsageEngine/UsageStore.h"

#include <QSignalSpy>
#include <QTest>

using AppUI::Dashboard;
using AppUI::PopoverModel;
using UsageCore::AccountID;
using UsageCore::ProviderID;

namespace {

// Sections with nothing but an id, in the order given, for shownSection() to choose from. An empty
// list gives an empty result.
QList<Dashboard::AccountSection> sections(const QStringList &ids)
{
    QList<Dashboard::AccountSection> result;
    for (const QString &id : ids) {
        Dashboard::AccountSection s;
        s.id = AccountID(id);
        result.append(s);
    }
    return result;
}

} // namespace

class TestPopoverModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initialState()
    {
        UsageEngine::UsageStore store;
        PopoverModel model(&store, nullptr);
        QCOMPARE(model.clockStyle(), UsageCore::ClockStyle::system);
        QCOMPARE(model.layout(), UsageEngine::PopoverLayout::cards);
        QCOMPARE(model.selectedAccount(), std::nullopt);
        QCOMPARE(model.isDetached(), false);
        // Callbacks not installed yet: the safe callers do nothing.
        model.refresh();
        model.signIn(ProviderID::codex);
        model.detach();
        model.showMenu(QPoint(1, 2));
        QCOMPARE(model.dashboard(1741000000).footer, std::nullopt);
    }

    void shownSection_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("selected"); // empty: none
        QTest::addColumn<QString>("shown");    // empty: none
        // A selection that matches no section falls back to the first one, as in the last row,
        // where "z" is not among a, b and c. Without sections there is nothing to fall back to,
        // even with "b" selected.
        QTest::newRow("no sections") << QStringList{} << "b" << "";
        QTest::newRow("no selection") << QStringList{"a", "b", "c"} << "" << "a";
        QTest::newRow("b selected") << QStringList{"a", "b", "c"} << "b" << "b";
        QTest::newRow("selection gone") << QStringList{"a", "b", "c"} << "z" << "a";
    }
    void shownSection()
    {
        QFETCH(QStringList, ids);
        QFETCH(QString, selected);
        UsageEngine::UsageStore store;
        PopoverModel model(&store, nullptr);
        if (!selected.isEmpty())
            model.setSelectedAccount(AccountID(selected));
        QFETCH(QString, shown);
        if (shown.isEmpty())
            QCOMPARE(model.shownSection(sections(ids)), std::nullopt);
        else
            QCOMPARE(model.shownSection(sections(ids))->id, AccountID(shown));
        // The selection keeps its value.
        QCOMPARE(model.selectedAccount().value_or(AccountID()).rawValue, selected);
    }

    void settersSignalOnlyOnChange()
    {
        UsageEngine::UsageStore store;
        PopoverModel model(&store, nullptr);
        QSignalSpy layout(&model, &PopoverModel::layoutChanged);
        QSignalSpy clock(&model, &PopoverModel::clockStyleChanged);
        QSignalSpy selected(&model, &PopoverModel::selectedAccountChanged);
        QSignalSpy detached(&model, &PopoverModel::detachedChanged);
        // These are the values the model starts with, as initialState() shows, so none of the four
        // calls may signal.
        model.setLayout(UsageEngine::PopoverLayout::cards);
        model.setClockStyle(UsageCore::ClockStyle::system);
        model.setSelectedAccount(std::nullopt);
        model.setDetached(false);
        QCOMPARE(layout.size() + clock.size() + selected.size() + detached.size(), 0);
        model.setLayout(UsageEngine::PopoverLayout::list);
        model.setClockStyle(UsageCore::ClockStyle::twentyFourHour);
        model.setSelectedAccount(AccountID("a"));
        model.setSelectedAccount(AccountID("a"));
        model.setDetached(true);
        model.setDetached(true);
        QCOMPARE(layout.size(), 1);
        QCOMPARE(clock.size(), 1);
        QCOMPARE(selected.size(), 1);
        QCOMPARE(detached.size(), 1);
    }

    void storeChangesReachTheViews()
    {
        UsageEngine::UsageStore store;
        PopoverModel model(&store, nullptr);
        QSignalSpy data(&model, &PopoverModel::dataChanged);
        // Four store changes follow, and at least four signals must arrive; a change that signals
        // more than once passes too. Nothing runs the event loop before the count is read, so a
        // queued signal would come too late.
        store.setAccounts({PopoverTestData::account("a", ProviderID::claude, "ada")});
        store.setLastRefresh(5);
        store.setState(UsageEngine::AccountState::refreshing(), AccountID("a"));
        store.record(PopoverTestData::snapshotFor(AccountID("a"), ProviderID::claude));
        QVERIFY(data.size() >= 4);
    }

    void dashboardUsesCallbacks()
    {
        UsageEngine::UsageStore store({PopoverTestData::account("a", ProviderID::claude, "ada")});
        UsageCore::UsageSnapshot s = PopoverTestData::snapshotFor(AccountID("a"), ProviderID::claude);
        store.record(s);
        PopoverModel model(&store, nullptr);
        const double now = s.fetchedAt + 300;

        // Before the engine reports a delay (or while it reports 0): no next part.
        QCOMPARE(model.dashboard(now).footer, QStringLiteral("Updated 5m ago"));
        int nextCalls = 0;
        double delay = 0;
        // The lambda captures by reference, so setting delay below changes the answer without
        // installing it again. The counter shows that one dashboard asks once.
        model.nextRefresh = [&]() -> std::optional<double> {
            ++nextCalls;
            return delay;
        };
        QCOMPARE(model.dashboard(now).footer, QStringLiteral("Updated 5m ago"));
        QCOMPARE(nextCalls, 1);
        // 150 seconds are two and a half minutes, shown rounded down as 2m.
        delay = 150;
        QCOMPARE(model.dashboard(now).footer, QStringLiteral("Updated 5m ago \u00B7 next in 2m"));
        QCOMPARE(nextCalls, 2);

        int primaryCalls = 0;
        // The primary source is not the one that must be named. A name is known for "sample"
        // alone, so "via Samples" cannot have come from claude.oauth.
        model.primarySource = [&](ProviderID) -> std::optional<Dashboard::SourceInfo> {
            ++primaryCalls;
            return Dashboard::SourceInfo{UsageCore::SourceID(QStringLiteral("claude.oauth")), QStringLiteral("OAuth")};
        };
        model.sourceName = [](ProviderID, const UsageCore::SourceID &id) -> std::optional<QString> {
            return id.rawValue == u"sample" ? std::optional(QStringLiteral("Samples")) : std::nullopt;
        };
        QCOMPARE(model.dashboard(now).accounts.first().sourceNote, QStringLiteral("via Samples"));
        QCOMPARE(primaryCalls, 1);

        model.setClockStyle(UsageCore::ClockStyle::twentyFourHour);
        QVERIFY(model.dashboard(now).accounts.first().rows.first().resetLine->endsWith(QStringLiteral("13:20")));
    }

    // A change of the system's time zone shows in the next dashboard's
    // reset times, for the shown account as for the whole dashboard.
    void zoneChangeShowsInResetTimes()
    {
        // The array is null when TZ is unset, which tells the end of the test whether to remove
        // the variable or write it back.
        const QByteArray before = qgetenv("TZ");
        UsageEngine::UsageStore store({PopoverTestData::account("a", ProviderID::claude, "ada")});
        UsageCore::UsageSnapshot s = PopoverTestData::snapshotFor(AccountID("a"), ProviderID::claude);
        store.record(s);
        PopoverModel model(&store, nullptr);
        model.setClockStyle(UsageCore::ClockStyle::twentyFourHour);
        const double now = s.fetchedAt + 300;
        // Builds a new dashboard at each call, so a zone kept from an earlier call would show up
        // as a wrong time.
        const auto resetLine = [&] { return *model.shownDashboard(now).accounts.first().rows.first().resetLine; };
        qputenv("TZ", "UTC");
        QVERIFY(resetLine().endsWith(QStringLiteral("13:20")));
        // Tokyo is nine hours ahead of UTC, so 13:20 becomes 22:20.
        qputenv("TZ", "Asia/Tokyo");
        QVERIFY2(resetLine().endsWith(QStringLiteral("22:20")), qPrintable(resetLine()));
        QVERIFY(model.dashboard(now).accounts.first().rows.first().resetLine->endsWith(QStringLiteral("22:20")));
        qputenv("TZ", "UTC");
        QVERIFY(resetLine().endsWith(QStringLiteral("13:20")));
        if (before.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", before);
    }

    void requestsReachCallbacks()
    {
        UsageEngine::UsageStore store;
        PopoverModel model(&store, nullptr);
        int refreshes = 0;
        QList<ProviderID> signIns;
        int detaches = 0;
        QList<QPoint> menus;
        model.onRefresh = [&] { ++refreshes; };
        model.onSignIn = [&](ProviderID p) { signIns << p; };
        model.onDetach = [&] { ++detaches; };
        model.onShowMenu = [&](const QPoint &p) { menus << p; };
        model.refresh();
        model.signIn(ProviderID::codex);
        model.signIn(ProviderID::claude);
        model.detach();
        model.showMenu(QPoint(10, 20));
        QCOMPARE(refreshes, 1);
        // The extra parentheses keep the commas of the braced list from being taken as macro
        // arguments. Both requests must arrive, in the order they were made.
        QCOMPARE(signIns, (QList<ProviderID>{ProviderID::codex, ProviderID::claude}));
        QCOMPARE(detaches, 1);
        QCOMPARE(menus, (QList<QPoint>{QPoint(10, 20)}));
    }

    void clockIsReplaceable()
    {
        UsageEngine::UsageStore store;
        PopoverModel model(&store, nullptr);
        // A new model runs on real time. Five seconds of slack cover the whole-second value from
        // QDateTime and a slow machine.
        QVERIFY(std::abs(model.clock().now() - double(QDateTime::currentSecsSinceEpoch())) < 5);
        UsageCore::ManualClock manual(42);
        model.setClock(&manual);
        QCOMPARE(model.clock().now(), 42.0);
        // Null puts the real clock back, and a value above 1e9 rules out the 42 from before. It
        // also ends the use of manual, which is destroyed before the model.
        model.setClock(nullptr);
        QVERIFY(model.clock().now() > 1e9);
    }
};

// No widget is made here, so a QCoreApplication without a display is enough. The .moc include is
// needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestPopoverModel)
#include "tst_PopoverModel.moc"
