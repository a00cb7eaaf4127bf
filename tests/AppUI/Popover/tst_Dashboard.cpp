/*
 * Checks the dashboard as plain data, without a window: rows, banners, footers, status lines and
 * tab labels are built from a store or a single reading and compared with exact texts. Time, zone
 * and locale are passed in, so nothing hangs on the clock or the machine. Table-driven slots take
 * their rows from the matching _data function, and the banner table serves three of them. The row
 * memo and renewTimes are held against dashboards or rows made afresh, so the slots with
 * written-out texts are what pins down the fresh results themselves.
 */
#include "AppUI/Popover/Dashboard.h"
#include "AppUI/Popover/DashboardRowMemo.h"
#include "PopoverTestData.h"
#include "UsageCore/UsageFormat.h"
#include "UsageEngine/AccountState.h"
#include "UsageEngine/UsageStore.h"

#include <QTest>

#include <memory>

using AppUI::Dashboard;
using UsageCore::AccountID;
using UsageCore::MetricID;
using UsageCore::ProviderID;
using UsageCore::SourceID;
using UsageCore::UsageLevel;
using UsageEngine::AccountState;
using UsageEngine::ServiceStatus;
using UsageEngine::StatusPage;
using Kind = Dashboard::Banner::Kind;
using PaceStatus = UsageCore::Pace::Status;

namespace {

// An offset of 0 seconds and a named locale go into the calls, so the expected clock times,
// currency signs and digit grouping are the same whatever the settings of the machine that runs
// the tests.
const QTimeZone utc(0);
const QLocale enUS(QLocale::English, QLocale::UnitedStates);

// Fills in the clock style, the zone and the locale, and passes no memo and no shown account, so
// every section comes out whole. Mind the order: here the time and the next refresh come before
// the statuses, while Dashboard::make takes the statuses right after the store.
Dashboard make(const UsageEngine::UsageStore &store, double now,
               std::optional<double> next = std::nullopt,
               const QHash<StatusPage, ServiceStatus> &statuses = {},
               Dashboard::PrimarySource primary = {}, Dashboard::SourceName name = {})
{
    return Dashboard::make(store, statuses, UsageCore::ClockStyle::system, now, next, primary, name, utc, enUS);
}

// The reset is given in seconds from now: 3600 is an hour ahead, -120 two minutes past, and no
// value leaves the window without a reset. The length is optional by itself, so a reset without a
// length can be built too. The reading counts as fetched at the same now.
UsageCore::MetricReading windowReading(double used, std::optional<double> resetsIn, double now,
                                       std::optional<double> duration = UsageCore::UsageWindow::fiveHours)
{
    UsageCore::MetricReading r;
    r.metric = MetricID::claudeSession();
    UsageCore::UsageWindow w;
    w.usedPercent = used;
    if (resetsIn)
        w.resetsAt = now + *resetsIn;
    w.duration = duration;
    r.value = w;
    r.source = SourceID(QStringLiteral("claude.oauthUsage"));
    r.fetchedAt = now;
    return r;
}

// Amounts come as text and are parsed as decimals, so 12.4 does not pass through a double, which
// cannot hold it exactly. An amount not given stays unset, which is not the same as zero: "0" as
// the limit and no limit are separate cases in the money table.
UsageCore::MetricReading moneyReading(std::optional<QString> used, std::optional<QString> limit,
                                      std::optional<QString> remaining, QString currency,
                                      std::optional<bool> enabled = std::nullopt)
{
    UsageCore::MetricReading r;
    r.metric = MetricID::claudeExtra();
    UsageCore::MoneyAmount m;
    if (used)
        m.used = UsageCore::Decimal::fromString(*used);
    if (limit)
        m.limit = UsageCore::Decimal::fromString(*limit);
    if (remaining)
        m.remaining = UsageCore::Decimal::fromString(*remaining);
    m.currency = std::move(currency);
    m.isEnabled = enabled;
    r.value = m;
    r.source = SourceID(QStringLiteral("claude.oauthUsage"));
    return r;
}

QString optText(const std::optional<QString> &text)
{
    return text.value_or(QStringLiteral("<none>"));
}

// The store of one row of the banner table: account "a" as the row has it
// (state, message, retry, paused, one stale reading among fresh ones);
// with `withOther`, a second Claude account "b" that is well.
std::unique_ptr<UsageEngine::UsageStore> bannerRowStore(double now, bool withOther)
{
    // QFETCH reads the current row of the running slot, also from a helper. This function may
    // therefore be called only from slots whose _data function defines these five columns with
    // these very types; the three that do all use the banner table.
    QFETCH(int, state);
    QFETCH(QString, message);
    QFETCH(double, retryIn);
    QFETCH(bool, paused);
    QFETCH(bool, stale);
    const AccountID id("a");
    UsageEngine::AccountList accounts{PopoverTestData::account("a", ProviderID::claude, "ada@example.com", {}, paused)};
    if (withOther)
        accounts.append(PopoverTestData::account("b", ProviderID::claude, "bea@example.com"));
    auto store = std::make_unique<UsageEngine::UsageStore>(accounts);
    UsageCore::UsageSnapshot snapshot = PopoverTestData::snapshotFor(id, ProviderID::claude);
    // Only the weekly reading is marked, so the table's stale rows check that one old reading
    // among fresh ones is enough for the banner.
    if (stale)
        snapshot.readings[MetricID::claudeWeekly()].isStale = true;
    QHash<AccountID, UsageCore::UsageSnapshot> snapshots{{id, snapshot}};
    if (withOther)
        snapshots.insert(AccountID("b"), PopoverTestData::snapshotFor(AccountID("b"), ProviderID::claude));
    store->setSnapshots(snapshots);
    // A state of -1 leaves the store without any state for the account, which is a different case
    // from the idle state. Account "b" gets no state in either case.
    if (state >= 0) {
        // A retryIn of 0 stands for no retry time, so a retry due exactly now cannot be written in
        // the table. Negative values give a time that has passed: -5 is five seconds ago.
        AccountState s;
        s.kind = AccountState::Kind(state);
        s.message = message;
        if (retryIn != 0)
            s.retryAt = now + retryIn;
        store->setStates({{id, s}});
    }
    return store;
}

} // namespace

// The slots share no members: each builds its own stores, readings and memos, so they can run
// alone or in any order.
class TestDashboard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The session row's projection follows from its countdown. With 2h 9m left of five hours,
    // about 171 of 300 minutes are gone; 37% used in that time gives 37 × 300 / 171, about 65% at
    // the reset.
    void fixtureRows_data()
    {
        QTest::addColumn<QString>("metric");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shortTitle");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("remaining");
        QTest::addColumn<QString>("resetLine");
        QTest::addColumn<QString>("resetShort");
        QTest::addColumn<QString>("paceLine");
        QTest::addColumn<QString>("paceShort");
        // Five minutes after the fetch: 11:11:40 UTC on Monday 3 March 2025.
        QTest::newRow("session") << "claude.session" << "Claude 5-hour" << "5-hour" << "37%" << "63% left"
                                 << "Resets in 2h 9m \u00B7 1:20\u202FPM" << "Resets in 2h 9m"
                                 << "Under pace \u00B7 about 65% at reset" << "Under pace";
        // From Monday 11:11:40 to Thursday 15:06 is 3d 3h and some 54 minutes: a countdown that
        // has days shows the hours and drops the minutes. The clock time gets its weekday here,
        // while the session's reset on the same day goes without.
        QTest::newRow("weekly") << "claude.weekly" << "Claude weekly \u00B7 All models" << "Weekly \u00B7 All models" << "52%" << "48% left"
                                << "Resets in 3d 3h \u00B7 Thu 3:06\u202FPM" << "Resets in 3d 3h" << "On pace"
                                << "On pace";
        QTest::newRow("extra") << "claude.extra" << "Claude extra usage" << "Extra usage" << "$12.40 of $50.00"
                               << "<none>" << "<none>" << "<none>" << "<none>" << "<none>";
    }
    void fixtureRows()
    {
        QFETCH(QString, metric);
        const double now = PopoverTestData::fetchedAt() + 300;
        const UsageCore::UsageSnapshot s = PopoverTestData::snapshot(ProviderID::claude);
        // The looked-up reading is dereferenced at once, so the table may only name metrics that
        // the fixture's Claude snapshot holds.
        const Dashboard::Row row =
            Dashboard::row(*s[MetricID(metric)], now, UsageCore::ClockStyle::system, utc, enUS);
        QCOMPARE(row.id, MetricID(metric));
        QTEST(row.title, "title");
        QTEST(row.shortTitle, "shortTitle");
        QTEST(row.value, "value");
        QTEST(optText(row.remainingText), "remaining");
        // ICU may put a narrow no-break space or a space before the day period.
        QFETCH(QString, resetLine);
        QCOMPARE(optText(row.resetLine).replace(u'\u202F', u' '), resetLine.replace(u'\u202F', u' '));
        QTEST(optText(row.resetShort), "resetShort");
        QTEST(optText(row.paceLine), "paceLine");
        QTEST(optText(row.paceShort), "paceShort");
        QCOMPARE(row.isMoney, metric == u"claude.extra");
        QCOMPARE(row.isStale, false);
    }

    // A level starts at its bound: 50 is moderate, 75 high, 90 critical. It is taken from the
    // exact figure, so 49.9 reads "50%" and is still low. 99.6 reads "99%", not "100%", so a full
    // figure is not shown before the limit is reached. The fraction is held between 0 and 1, but
    // the text only from below: -3 reads "0%", while 120 keeps "120%".
    void rowLevels_data()
    {
        QTest::addColumn<double>("used");
        QTest::addColumn<QString>("value");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("remaining");
        QTest::newRow("zero") << 0.0 << "0%" << 0.0 << int(UsageLevel::low) << "100% left";
        QTest::newRow("negative") << -3.0 << "0%" << 0.0 << int(UsageLevel::low) << "100% left";
        QTest::newRow("49.9") << 49.9 << "50%" << 0.499 << int(UsageLevel::low) << "50% left";
        QTest::newRow("50") << 50.0 << "50%" << 0.5 << int(UsageLevel::moderate) << "50% left";
        QTest::newRow("75") << 75.0 << "75%" << 0.75 << int(UsageLevel::high) << "25% left";
        QTest::newRow("90") << 90.0 << "90%" << 0.9 << int(UsageLevel::critical) << "10% left";
        QTest::newRow("99.6") << 99.6 << "99%" << 0.996 << int(UsageLevel::critical) << "0% left";
        QTest::newRow("100") << 100.0 << "100%" << 1.0 << int(UsageLevel::critical) << "0% left";
        QTest::newRow("120") << 120.0 << "120%" << 1.0 << int(UsageLevel::critical) << "0% left";
    }
    void rowLevels()
    {
        QFETCH(double, used);
        const double now = 1741000000;
        const Dashboard::Row row =
            Dashboard::row(windowReading(used, 3600, now), now, UsageCore::ClockStyle::system, utc, enUS);
        QTEST(row.value, "value");
        QFETCH(double, fraction);
        QVERIFY(row.fraction);
        // qFuzzyCompare compares relative to the size of its arguments and is of no use against 0,
        // which two rows of the table expect. Adding 1 to both sides moves the comparison away
        // from zero.
        QVERIFY(qFuzzyCompare(1 + *row.fraction, 1 + fraction));
        QFETCH(int, level);
        QCOMPARE(int(row.level->value()), level);
        QTEST(optText(row.remainingText), "remaining");
    }

    // The window is 18000 seconds long, so a resetsIn of 9000 means half of it is gone. 20% used
    // by then gives 40% at the reset. 80% used in 9000 seconds reaches 100% at 11250, which is
    // 2250 seconds or 37m 30s from now, shown as 37m.
    void paceTexts_data()
    {
        // A 5-hour window; `resetsIn` places now inside it.
        QTest::addColumn<double>("used");
        QTest::addColumn<double>("resetsIn");
        QTest::addColumn<QString>("paceLine");
        QTest::addColumn<QString>("paceShort");
        QTest::addColumn<int>("status");
        // Half the window gone.
        QTest::newRow("under with projection") << 20.0 << 9000.0 << "Under pace \u00B7 about 40% at reset"
                                               << "Under pace" << int(PaceStatus::under);
        QTest::newRow("on pace") << 50.0 << 9000.0 << "On pace" << "On pace" << int(PaceStatus::onTrack);
        // 80 % used after half the time: 100 % after 2h 48m 45s, 45m before the reset.
        QTest::newRow("over, runs out") << 80.0 << 9000.0 << "Ahead of pace \u00B7 runs out in 37m"
                                        << "Ahead of pace" << int(PaceStatus::over);
        // Early in the window (3 % gone): no projection yet.
        QTest::newRow("under, no projection") << 0.5 << 17460.0 << "Under pace" << "Under pace"
                                              << int(PaceStatus::under);
        // Over pace in the window's first minute: no projection, so no time to the limit.
        QTest::newRow("over, no time to limit") << 20.0 << 17950.0 << "Ahead of pace" << "Ahead of pace"
                                                << int(PaceStatus::over);
        QTest::newRow("limit reached, over") << 100.0 << 9000.0 << "Limit reached" << "Limit reached"
                                             << int(PaceStatus::over);
        // With 100 seconds left, 17900 of 18000 are gone, about 99.4%, so a full window is on
        // track by its status. The text still says that the limit is reached: at 100% and above it
        // takes the place of the pace, whatever the status. 120% gets the same status as 100%.
        QTest::newRow("limit reached, under") << 100.0 << 100.0 << "Limit reached" << "Limit reached"
                                              << int(PaceStatus::onTrack);
        QTest::newRow("beyond the limit") << 120.0 << 100.0 << "Limit reached" << "Limit reached"
                                          << int(PaceStatus::onTrack);
        // At zero use the status is still worked out, as under, but both texts are left out.
        QTest::newRow("nothing used") << 0.0 << 9000.0 << "<none>" << "<none>" << int(PaceStatus::under);
    }
    void paceTexts()
    {
        QFETCH(double, used);
        QFETCH(double, resetsIn);
        const double now = 1741000000;
        const Dashboard::Row row =
            Dashboard::row(windowReading(used, resetsIn, now), now, UsageCore::ClockStyle::system, utc, enUS);
        QTEST(optText(row.paceLine), "paceLine");
        QTEST(optText(row.paceShort), "paceShort");
        QFETCH(int, status);
        QVERIFY(row.pace);
        QCOMPARE(int(*row.pace), status);
        QVERIFY(row.timeMarker);
        // The marker is the part of the window that has gone by: 9000 seconds left give 0.5, and
        // 17950 left give 50 / 18000, about 0.003. No row puts it at 0, so a plain qFuzzyCompare
        // will do.
        QVERIFY(qFuzzyCompare(*row.timeMarker, (18000 - resetsIn) / 18000));
    }

    // Without a reset time there is nothing to count down to and no way to tell how much of the
    // window is gone, so the countdown, the marker and the pace are all missing while the used and
    // remaining figures stay.
    void windowWithoutReset()
    {
        const double now = 1741000000;
        const Dashboard::Row row =
            Dashboard::row(windowReading(42, std::nullopt, now), now, UsageCore::ClockStyle::system, utc, enUS);
        QCOMPARE(row.value, QStringLiteral("42%"));
        QCOMPARE(row.remainingText, QStringLiteral("58% left"));
        QCOMPARE(row.resetLine, std::nullopt);
        QCOMPARE(row.resetShort, std::nullopt);
        QCOMPARE(row.pace, std::nullopt);
        QCOMPARE(row.timeMarker, std::nullopt);
        QCOMPARE(row.paceLine, std::nullopt);
        QCOMPARE(row.paceShort, std::nullopt);

        // A reset time without a length: reset texts, no pace.
        const Dashboard::Row noLength = Dashboard::row(windowReading(42, 600, now, std::nullopt), now,
                                                       UsageCore::ClockStyle::system, utc, enUS);
        // The 600 seconds give the countdown without need of the window's length; the pace needs
        // both.
        QCOMPARE(noLength.resetShort, QStringLiteral("Resets in 10m"));
        QCOMPARE(noLength.pace, std::nullopt);
    }

    // A reset two minutes past shows no negative countdown: "now" takes the place of the duration
    // after the same "Resets in". The line still gives the clock time after the dot, of which only
    // the start is compared here.
    void passedResetReadsNow()
    {
        const double now = 1741000000;
        const Dashboard::Row row =
            Dashboard::row(windowReading(42, -120, now), now, UsageCore::ClockStyle::twentyFourHour, utc, enUS);
        QCOMPARE(row.resetShort, QStringLiteral("Resets in now"));
        QVERIFY(row.resetLine->startsWith(QStringLiteral("Resets in now \u00B7 ")));
    }

    // The fraction is used over limit: 12.4 / 50 is 0.248, and 60 / 50 is held at 1. A limit of
    // zero gives no fraction, as there is nothing to divide by, and without a fraction there is no
    // level either. "Off" needs the flag to be false; with the flag unset or true and no amounts,
    // the value is a dash.
    void moneyRows_data()
    {
        QTest::addColumn<UsageCore::MetricReading>("reading");
        QTest::addColumn<QString>("value");
        QTest::addColumn<double>("fraction"); // -1: none
        QTest::addColumn<int>("level");        // -1: none
        QTest::newRow("used of limit") << moneyReading("12.4", "50", {}, "USD") << "$12.40 of $50.00" << 0.248
                                       << int(UsageLevel::low);
        QTest::newRow("limit zero") << moneyReading("3", "0", {}, "USD") << "$3.00 of $0.00" << -1.0 << -1;
        QTest::newRow("over limit") << moneyReading("60", "50", {}, "EUR") << "\u20AC60.00 of \u20AC50.00" << 1.0
                                    << int(UsageLevel::critical);
        QTest::newRow("used only") << moneyReading("7.5", {}, {}, "USD") << "$7.50" << -1.0 << -1;
        // The currency "credits" is no currency code, so the amount is written as a grouped number
        // with the word after it, not with a sign in front.
        QTest::newRow("credits left") << moneyReading({}, {}, "1234.5", "credits") << "1,234.5 credits left" << -1.0
                                      << -1;
        QTest::newRow("off") << moneyReading({}, {}, {}, "USD", false) << "Off" << -1.0 << -1;
        QTest::newRow("nothing") << moneyReading({}, {}, {}, "USD") << "\u2013" << -1.0 << -1;
        QTest::newRow("enabled, nothing") << moneyReading({}, {}, {}, "USD", true) << "\u2013" << -1.0 << -1;
    }
    void moneyRows()
    {
        QFETCH(UsageCore::MetricReading, reading);
        const Dashboard::Row row = Dashboard::row(reading, 1741000000, UsageCore::ClockStyle::system, utc, enUS);
        QTEST(row.value, "value");
        QFETCH(double, fraction);
        QFETCH(int, level);
        if (fraction < 0) {
            QCOMPARE(row.fraction, std::nullopt);
        } else {
            QVERIFY(row.fraction);
            // The fractions that get here are 0.248 and 1, so no 1 is added as in rowLevels. A
            // table row that expects a fraction of 0 would need that form.
            QVERIFY(qFuzzyCompare(*row.fraction, fraction));
        }
        if (level < 0)
            QCOMPARE(row.level, std::nullopt);
        else
            QCOMPARE(int(row.level->value()), level);
        // A money row has its value and, given a limit, its bar; what belongs to a window in time
        // must stay unset for every row of the table, also when the amount is over its limit.
        QVERIFY(row.isMoney);
        QCOMPARE(row.timeMarker, std::nullopt);
        QCOMPARE(row.pace, std::nullopt);
        QCOMPARE(row.resetLine, std::nullopt);
        QCOMPARE(row.paceLine, std::nullopt);
        QCOMPARE(row.remainingText, std::nullopt);
        QCOMPARE(row.resetShort, std::nullopt);
        QCOMPARE(row.paceShort, std::nullopt);
    }

    // Rows kept from earlier dashboards read as rows made afresh, hour by
    // hour as a reset comes nearer over eight days (through midnights and
    // the six-day mark), in zones on both sides of UTC, both clock styles
    // and two locales; money rows too.
    void memoRowsReadAsFreshRows_data()
    {
        // The walk starts on 3 March 2025 and lasts eight days, so the New York row also crosses
        // the change to summer time on 9 March, where a clock text kept from before could go wrong
        // by an hour.
        QTest::addColumn<QTimeZone>("zone");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<UsageCore::ClockStyle>("clock");
        QTest::newRow("UTC, en_US, system") << utc << enUS << UsageCore::ClockStyle::system;
        QTest::newRow("New York, en_US, 24h")
            << QTimeZone("America/New_York") << enUS << UsageCore::ClockStyle::twentyFourHour;
        QTest::newRow("Tokyo, de_DE, 12h") << QTimeZone("Asia/Tokyo") << QLocale(QLocale::German, QLocale::Germany)
                                           << UsageCore::ClockStyle::twelveHour;
    }

    void memoRowsReadAsFreshRows()
    {
        QFETCH(QTimeZone, zone);
        QFETCH(QLocale, locale);
        QFETCH(UsageCore::ClockStyle, clock);
        const double start = PopoverTestData::fetchedAt();
        // The reset is 692434 seconds away and the window is 40 times five hours, 720000 seconds,
        // long. The start therefore lies inside the window, with some 27566 seconds already gone,
        // and pace texts can be compared as well.
        const UsageCore::MetricReading window =
            windowReading(40, 8 * 86400 + 1234, start, UsageCore::UsageWindow::fiveHours * 40);
        const UsageCore::MetricReading money = moneyReading(QStringLiteral("12.5"), QStringLiteral("50"),
                                                            std::nullopt, QStringLiteral("USD"));
        const AccountID account(QStringLiteral("a"));
        AppUI::DashboardRowMemo memo;
        // A step of 3599 seconds moves the time within the hour back by one second each round, so
        // the samples do not all fall at the same second. The loop makes 194 rounds, and the last
        // one, at 694607 seconds, is past the reset.
        for (double now = start; now < start + 8 * 86400 + 3600; now += 3599) {
            QCOMPARE(memo.row(account, window, now, clock, zone, locale),
                     Dashboard::row(window, now, clock, zone, locale));
            QCOMPARE(memo.row(account, money, now, clock, zone, locale),
                     Dashboard::row(money, now, clock, zone, locale));
            // Ends a round as a finished dashboard would. Both rows were asked for in the round
            // and must outlive this call: if they were dropped, the two would be made anew in each
            // of the 194 rounds, far above the bound of 30.
            memo.forgetUnused();
        }
        // The money row and the reset's texts were made once each time they
        // could read differently, not once per dashboard.
        QVERIFY2(memo.madeCount() < 30, qPrintable(QString::number(memo.madeCount())));
    }

    // Seconds apart, the memo's rows still read as fresh rows, their marks
    // where the time stands; their countdown and pace texts are made again
    // only when the minutes or the pace they show change.
    void memoTimeTextsFollowTheMinutes_data()
    {
        // The walk lasts 900 seconds with the usage standing still, so time alone changes the
        // texts. In the second row 90% in 14400 seconds reaches 100% at 16000, 1600 seconds from
        // the start, so the time to the limit moves as well. In the third the reset comes after
        // 300 seconds and the walk goes on beyond it.
        QTest::addColumn<double>("used");
        QTest::addColumn<double>("resetsIn");
        QTest::newRow("under pace") << 10.0 << 3600.0;
        QTest::newRow("ahead of pace, runs out") << 90.0 << 3600.0;
        QTest::newRow("reset comes") << 50.0 << 300.0;
        QTest::newRow("limit reached") << 100.0 << 1800.0;
    }

    void memoTimeTextsFollowTheMinutes()
    {
        QFETCH(double, used);
        QFETCH(double, resetsIn);
        const double start = PopoverTestData::fetchedAt();
        const UsageCore::MetricReading window = windowReading(used, resetsIn, start);
        const AccountID account(QStringLiteral("a"));
        AppUI::DashboardRowMemo memo;
        QSet<QStringList> texts;
        // 7.25 does not divide a minute evenly, so the samples fall at shifting places in it and
        // come close to both sides of its turn. Each row is compared whole, so the marker has to
        // move at every step even when the memo keeps the texts.
        for (double now = start; now < start + 900; now += 7.25) {
            const Dashboard::Row row = memo.row(account, window, now, UsageCore::ClockStyle::system, utc, enUS);
            QCOMPARE(row, Dashboard::row(window, now, UsageCore::ClockStyle::system, utc, enUS));
            texts.insert({row.resetLine.value_or(QString()), row.resetShort.value_or(QString()),
                          row.paceLine.value_or(QString()), row.paceShort.value_or(QString())});
            memo.forgetUnused();
        }
        // Guards the two bounds that follow: if the texts stood still during the walk, a memo that
        // never renewed them would pass unnoticed.
        QVERIFY(texts.size() > 1);
        // Made again for every new text and at most once more per minute
        // (a pace or projection that moves and comes back).
        QVERIFY2(memo.timeTextsMade() <= 2 * 16, qPrintable(QString::number(memo.timeTextsMade())));
        // Each distinct set of texts has to be made at least once, so a lower count would mean
        // that the counter misses some. The upper bound of 32 is two for each of the 16 clock
        // minutes that 900 seconds can touch.
        QVERIFY(memo.timeTextsMade() >= texts.size());
    }

    // The memo's footer reads as a fresh one at every moment, also before
    // the first refresh, with no next refresh or one that is due; it is
    // made again only when its minutes change.
    void memoFootersReadAsFreshFooters()
    {
        const double last = PopoverTestData::fetchedAt();
        AppUI::DashboardRowMemo memo;
        QSet<QString> texts;
        // Starts 30 seconds before the refresh, so the age is negative at first. The third choice
        // of next runs down from 430 seconds and reaches zero 400 seconds after the refresh, so it
        // turns from a time ahead into one that is due during the walk.
        for (double now = last - 30; now < last + 600; now += 4.5) {
            for (const std::optional<double> next : {std::optional<double>(), std::optional(0.0),
                                                     std::optional(last + 400 - now)}) {
                // Six pairs of inputs go through one memo at every moment. What it kept for the
                // pair before must not come back for the next, so the memo has to look at the
                // inputs and not just at the time.
                for (const std::optional<double> lastRefresh : {std::optional<double>(), std::optional(last)}) {
                    const std::optional<QString> footer = memo.footer(lastRefresh, now, next);
                    QCOMPARE(footer, Dashboard::footerText(lastRefresh, now, next));
                    texts.insert(footer.value_or(QString()));
                }
            }
        }
        QVERIFY(texts.size() > 10);

        // A second memo gets one steady course of inputs, so the count can be exact. The age only
        // rises and the time to the next refresh only falls, so a footer that has gone does not
        // return, and each distinct text must be made exactly once.
        AppUI::DashboardRowMemo steady;
        texts.clear();
        for (double now = last; now < last + 600; now += 4.5)
            texts.insert(*steady.footer(last, now, last + 400 - now));
        QCOMPARE(steady.timeTextsMade(), texts.size());
    }

    // The provider's name is cut off only with a space or a dot separator after it, and only when
    // something is left: "Claude " and "Claudeweekly" stay as they are. For the console provider
    // the name to cut is "Claude API", which leaves "Credits". The rest gets a capital first
    // letter by whole code point; the last row has one that takes two UTF-16 units, so raising a
    // single unit would not do.
    void shortTitles_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("provider"); // -1: none
        QTest::addColumn<QString>("expected");
        QTest::newRow("claude extra") << "Claude extra usage" << int(ProviderID::claude) << "Extra usage";
        QTest::newRow("codex weekly") << "Codex weekly" << int(ProviderID::codex) << "Weekly";
        QTest::newRow("api") << "Claude API credits" << int(ProviderID::console) << "Credits";
        QTest::newRow("other provider's name") << "Claude weekly" << int(ProviderID::codex) << "Claude weekly";
        QTest::newRow("name and space alone") << "Claude " << int(ProviderID::claude) << "Claude ";
        QTest::newRow("no space") << "Claudeweekly" << int(ProviderID::claude) << "Claudeweekly";
        QTest::newRow("no provider") << "Claude weekly" << -1 << "Claude weekly";
        QTest::newRow("rest of first letter") << "Claude \u00E9t\u00E9" << int(ProviderID::claude)
                                              << "\u00C9t\u00E9";
        QTest::newRow("codex named limit") << "Codex \u00B7 GPT-5.1-Codex-Mini" << int(ProviderID::codex)
                                           << "GPT-5.1-Codex-Mini";
        QTest::newRow("claude named limit") << "Claude \u00B7 research preview" << int(ProviderID::claude)
                                            << "Research preview";
        QTest::newRow("name and separator alone") << "Codex \u00B7 " << int(ProviderID::codex) << "Codex \u00B7 ";
        QTest::newRow("astral first letter") << "Claude \U00010428x" << int(ProviderID::claude) << "\U00010400x";
    }
    void shortTitles()
    {
        QFETCH(QString, title);
        QFETCH(int, provider);
        // An enum value cannot say "none", so the table uses -1, and the sign must be looked at
        // before the cast.
        const std::optional<ProviderID> p =
            provider < 0 ? std::nullopt : std::optional(ProviderID(ProviderID::Value(provider)));
        QTEST(Dashboard::shortTitle(title, p), "expected");
    }

    // The expected name is the first part between at signs that is not empty: "@handle" gives
    // "handle" and "a@@b" gives "a". When no such part exists, as in "@@", the name is kept whole,
    // so a label does not turn out blank.
    void shortAccountNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("e-mail") << "ada@example.com" << "ada";
        QTest::newRow("plain") << "Work" << "Work";
        QTest::newRow("leading at") << "@handle" << "handle";
        QTest::newRow("at signs only") << "@@" << "@@";
        QTest::newRow("double at") << "a@@b" << "a";
    }
    void shortAccountNames()
    {
        QFETCH(QString, name);
        QTEST(Dashboard::shortAccountName(name), "expected");
    }

    // The expected order is not that of the ids as text, where "claude.extra" would come before
    // "claude.session". Sorting the readings by id, or taking them as a container happens to hold
    // them, would fail here.
    void orderFollowsDisplayOrder()
    {
        UsageEngine::UsageStore store({PopoverTestData::account("a", ProviderID::claude, "ada@example.com")});
        store.setSnapshots({{AccountID("a"), PopoverTestData::snapshotFor(AccountID("a"), ProviderID::claude)}});
        const Dashboard d = make(store, PopoverTestData::fetchedAt() + 300);
        QStringList ids;
        for (const Dashboard::Row &row : d.accounts.first().rows)
            ids << row.id.rawValue;
        QCOMPARE(ids, (QStringList{"claude.session", "claude.weekly", "claude.weekly.model:opus",
                                   "claude.weekly.model:sonnet", "claude.extra"}));
        QCOMPARE(d.accounts.first().plan, QStringLiteral("Max 5x"));
        QCOMPARE(d.accounts.first().banner, std::nullopt);
    }

    void noAccounts()
    {
        UsageEngine::UsageStore store;
        const QHash<StatusPage, ServiceStatus> statuses{
            {StatusPage::claude, ServiceStatus{ServiceStatus::Indicator::none, "All Systems Operational", 0}}};
        // A next refresh in 90 seconds makes no footer by itself; the footer needs a last refresh
        // to start from. The status is left out because no account uses its page.
        Dashboard d = make(store, 1741000000, 90, statuses);
        QVERIFY(d.accounts.isEmpty());
        QVERIFY(d.statuses.isEmpty());
        QCOMPARE(d.footer, std::nullopt);
        store.setLastRefresh(1741000000 - 300);
        d = make(store, 1741000000, 90, statuses);
        // 90 seconds read as 1m: minutes are cut, not rounded.
        QCOMPARE(d.footer, QStringLiteral("Updated 5m ago \u00B7 next in 1m"));
    }

    // Both accounts look to the same status page, which gives one line and not two, and the OpenAI
    // status is passed over as no account uses that page. With one account per provider, the
    // provider's title is enough to label a tab.
    void claudeAndConsole()
    {
        UsageEngine::UsageStore store({PopoverTestData::account("c", ProviderID::claude, "ada@example.com"),
                                       PopoverTestData::account("k", ProviderID::console, "Org key")});
        const QHash<StatusPage, ServiceStatus> statuses{
            {StatusPage::claude, ServiceStatus{ServiceStatus::Indicator::minor, "Partially Degraded Service", 0}},
            {StatusPage::openAI, ServiceStatus{ServiceStatus::Indicator::none, "All Systems Operational", 0}}};
        const Dashboard d = make(store, 1741000000, std::nullopt, statuses);
        QCOMPARE(d.accounts.size(), 2);
        QCOMPARE(d.accounts[0].title, QStringLiteral("Claude"));
        QCOMPARE(d.accounts[1].title, QStringLiteral("Claude API"));
        QCOMPARE(d.accounts[0].tabLabel, QStringLiteral("Claude"));
        QCOMPARE(d.accounts[1].tabLabel, QStringLiteral("Claude API"));
        QCOMPARE(d.statuses.size(), 1);
        QCOMPARE(d.statuses[0].page, StatusPage(StatusPage::claude));
        QCOMPARE(d.statuses[0].text, QStringLiteral("Claude: Partially Degraded Service"));
        QCOMPARE(d.statuses[0].indicator, ServiceStatus::Indicator::minor);
        // Without snapshots: no rows, no banner, no plan.
        QVERIFY(d.accounts[0].rows.isEmpty());
        QCOMPARE(d.accounts[0].banner, std::nullopt);
        QCOMPARE(d.accounts[0].plan, std::nullopt);
    }

    // Two accounts of one provider would have the same label, so their tabs take the short account
    // names, while the lone Claude account keeps its title. The titles themselves do not change,
    // and the sections stay in the store's order, with the Claude account between the other two.
    void twoCodexAccountsAndClaude()
    {
        UsageEngine::UsageStore store({PopoverTestData::account("x1", ProviderID::codex, "ada@example.com"),
                                       PopoverTestData::account("c", ProviderID::claude, "team@example.com"),
                                       PopoverTestData::account("x2", ProviderID::codex, "bob@example.org")});
        const Dashboard d = make(store, 1741000000);
        QStringList tabs;
        QStringList titles;
        for (const auto &s : d.accounts) {
            tabs << s.tabLabel;
            titles << s.title;
        }
        QCOMPARE(tabs, (QStringList{"ada", "Claude", "bob"}));
        QCOMPARE(titles, (QStringList{"ChatGPT \u00B7 Codex", "Claude", "ChatGPT \u00B7 Codex"}));
        QCOMPARE(d.accounts[0].id, AccountID("x1"));
        QCOMPARE(d.accounts[0].provider, ProviderID(ProviderID::codex));
    }

    // When several reasons apply, one banner wins. A failure or a needed sign-in comes before the
    // pause, shown by the rows with paused and stale both true, and the pause comes before stale
    // readings. Attention is set for the failure and the sign-in only, and refreshing goes its own
    // way beside the banner. The columns are also read by bannerRowStore and serve two more slots,
    // so a change here reaches all of them.
    void banners_data()
    {
        QTest::addColumn<int>("state"); // -1: none
        QTest::addColumn<QString>("message");
        QTest::addColumn<double>("retryIn"); // 0: none
        QTest::addColumn<bool>("paused");
        QTest::addColumn<bool>("stale");
        QTest::addColumn<int>("kind"); // -1: no banner
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("attention");
        QTest::addColumn<bool>("refreshing");
        using K = AccountState::Kind;
        // The retry 90 seconds ahead reads as "1m". With a time that has passed, or none, the
        // sentence about retrying is left out, as the next two rows show.
        QTest::newRow("failed, retry later") << int(K::failed) << "HTTP 500: oops" << 90.0 << false << false
                                             << int(Kind::failed) << "Couldn't refresh: HTTP 500: oops Retrying in 1m."
                                             << true << false;
        QTest::newRow("failed, retry passed") << int(K::failed) << "Timed out" << -5.0 << false << false
                                              << int(Kind::failed) << "Couldn't refresh: Timed out" << true << false;
        QTest::newRow("failed, no retry") << int(K::failed) << "Timed out" << 0.0 << true << true << int(Kind::failed)
                                          << "Couldn't refresh: Timed out" << true << false;
        QTest::newRow("needs sign-in and paused")
            << int(K::needsReauth) << "Sign in again to keep tracking usage." << 0.0 << true << true
            << int(Kind::signInAgain) << "Sign in again to keep tracking usage." << true << false;
        QTest::newRow("paused with stale readings") << int(K::ok) << "" << 0.0 << true << true << int(Kind::paused)
                                                    << "Refreshing is paused for this account." << false << false;
        QTest::newRow("refreshing, fresh") << int(K::refreshing) << "" << 0.0 << false << false << -1 << ""
                                           << false << true;
        // The slots look five minutes after the fetch, hence "5m ago". Refreshing does not hide
        // the banner: old readings stay marked as old while new ones are on their way.
        QTest::newRow("refreshing, stale") << int(K::refreshing) << "" << 0.0 << false << true << int(Kind::stale)
                                           << "Showing data from 5m ago." << false << true;
        QTest::newRow("ok, one stale") << int(K::ok) << "" << 0.0 << false << true << int(Kind::stale)
                                       << "Showing data from 5m ago." << false << false;
        QTest::newRow("no state, fresh") << -1 << "" << 0.0 << false << false << -1 << "" << false << false;
        QTest::newRow("idle, paused") << int(K::idle) << "" << 0.0 << true << false << int(Kind::paused)
                                      << "Refreshing is paused for this account." << false << false;
    }
    void banners()
    {
        const double now = PopoverTestData::fetchedAt() + 300;
        const std::unique_ptr<UsageEngine::UsageStore> owned = bannerRowStore(now, false);
        const UsageEngine::UsageStore &store = *owned;
        // The dashboard is a temporary that ends with this statement, so the section has to be
        // copied out of it; a reference to it would be left dangling.
        const Dashboard::AccountSection section = make(store, now).accounts.first();
        QFETCH(int, kind);
        if (kind < 0) {
            QCOMPARE(section.banner, std::nullopt);
        } else {
            QVERIFY(section.banner);
            QCOMPARE(int(section.banner->kind), kind);
            QTEST(section.banner->message, "text");
        }
        QTEST(section.needsAttention, "attention");
        QTEST(section.isRefreshing, "refreshing");
    }

    // Built for another account's sake, a section holds what its tab shows,
    // exactly as the whole section has it, and nothing more.
    void summarySectionsShowWhatTheirTabsShow_data() { banners_data(); }
    // The row's state sits on account "a" while "b" is the one shown, so "a" is the section cut
    // down to a summary. Every banner case thus checks that attention and refreshing survive the
    // cut even though the banner they come with is gone.
    void summarySectionsShowWhatTheirTabsShow()
    {
        const double now = PopoverTestData::fetchedAt() + 300;
        const std::unique_ptr<UsageEngine::UsageStore> owned = bannerRowStore(now, true);
        const UsageEngine::UsageStore &store = *owned;
        const Dashboard whole = make(store, now);
        // The last two arguments are the memo, left out here, and the shown account. The short
        // helper passes neither, which is how the whole dashboard above comes to have both
        // sections in full.
        const Dashboard forB = Dashboard::make(store, {}, UsageCore::ClockStyle::system, now, std::nullopt, {}, {},
                                               utc, enUS, nullptr, AccountID("b"));
        QCOMPARE(forB.accounts.size(), 2);
        // The shown account's section is the whole one.
        QCOMPARE(forB.accounts[1], whole.accounts[1]);
        QVERIFY(!forB.accounts[1].isSummary);

        const Dashboard::AccountSection &full = whole.accounts[0];
        const Dashboard::AccountSection &summary = forB.accounts[0];
        QVERIFY(summary.isSummary);
        QCOMPARE(summary.id, full.id);
        QCOMPARE(summary.provider, full.provider);
        QCOMPARE(summary.title, full.title);
        QCOMPARE(summary.subtitle(), full.subtitle());
        QCOMPARE(summary.tabLabel, full.tabLabel);
        QCOMPARE(summary.needsAttention, full.needsAttention);
        QCOMPARE(summary.isRefreshing, full.isRefreshing);
        // Compares with the table as well as with the whole section, so the two cannot agree on a
        // wrong value.
        QTEST(summary.needsAttention, "attention");
        // What the tab does not show has to be empty, even where the whole section has rows or a
        // banner. A reader of a section must look at isSummary before taking empty rows to mean
        // that there are no readings.
        QVERIFY(summary.rows.isEmpty());
        QCOMPARE(summary.banner, std::nullopt);
        QCOMPARE(summary.plan, std::nullopt);
        QCOMPARE(summary.sourceNote, std::nullopt);
        // The statuses and the footer do not depend on which account is shown.
        QCOMPARE(forB.statuses, whole.statuses);
        QCOMPARE(forB.footer, whole.footer);
    }

    // Brought to a later time, a dashboard is the one made afresh at that
    // time, with or without the row memo, whatever the banner.
    void renewedTimesAreThoseMadeAfresh_data() { banners_data(); }
    // Each banner case runs four times: without and with a memo, and with either account shown.
    // When "a" is shown its banner has to be brought up to date; when "b" is shown "a" is a
    // summary and has none.
    void renewedTimesAreThoseMadeAfresh()
    {
        const double now = PopoverTestData::fetchedAt() + 300;
        const std::unique_ptr<UsageEngine::UsageStore> owned = bannerRowStore(now, true);
        const UsageEngine::UsageStore &store = *owned;
        const QHash<StatusPage, ServiceStatus> statuses{
            {StatusPage::claude, ServiceStatus{ServiceStatus::Indicator::none, QStringLiteral("All Systems Operational"), now}}};
        for (const bool withMemo : {false, true}) {
            AppUI::DashboardRowMemo memo;
            AppUI::DashboardRowMemo *kept = withMemo ? &memo : nullptr;
            for (const AccountID &shown : {AccountID("a"), AccountID("b")}) {
                // The dashboard to compare with uses the same memo as the renewed one. In the
                // memo's pass both could thus share a kept text; the pass without a memo is the
                // one that compares with rows made wholly afresh.
                const auto at = [&](double t, double next) {
                    return Dashboard::make(store, statuses, UsageCore::ClockStyle::system, t, next, {}, {}, utc, enUS,
                                           kept, shown);
                };
                Dashboard dashboard = at(now, 90);
                // Each time starts from the dashboard renewed at the one before, so a mistake
                // would carry on to the next. 59 and 60 seconds lie on both sides of a full
                // minute. By 3600 the retry and the next refresh, both 90 seconds ahead at first,
                // have passed, and by seven days both windows have reached their resets.
                for (const double later : {1.0, 59.0, 60.0, 3600.0, 86400.0, 7 * 86400.0}) {
                    QVERIFY(dashboard.renewTimes(store, UsageCore::ClockStyle::system, now + later, 90 - later, {},
                                                 {}, utc, enUS, kept));
                    QCOMPARE(dashboard, at(now + later, 90 - later));
                }
            }
        }
    }

    // A dashboard of other accounts than the store's is not brought to
    // another time: it is made afresh.
    void renewingTimesNeedsTheSameAccounts()
    {
        const double now = PopoverTestData::fetchedAt() + 300;
        UsageEngine::UsageStore store{{PopoverTestData::account("a", ProviderID::claude, "ada@example.com"),
                                       PopoverTestData::account("b", ProviderID::codex, "bea@example.com")}};
        Dashboard dashboard = make(store, now);
        // A full copy taken before the first try, because a refusal halfway through would
        // otherwise leave sections with mixed times that the return value does not show.
        const Dashboard before = dashboard;
        UsageEngine::AccountList accounts = store.accounts();
        std::swap(accounts[0], accounts[1]);
        store.setAccounts(accounts);
        QVERIFY(!dashboard.renewTimes(store, UsageCore::ClockStyle::system, now + 60, std::nullopt, {}, {}, utc, enUS));
        QCOMPARE(dashboard, before);
        accounts.removeLast();
        store.setAccounts(accounts);
        QVERIFY(!dashboard.renewTimes(store, UsageCore::ClockStyle::system, now + 60, std::nullopt, {}, {}, utc, enUS));
        QCOMPARE(dashboard, before);
    }

    // NaN stands for no next refresh because 0 and negative numbers are cases of their own: a
    // refresh that is due and one that is overdue, which both drop the second half. An age of
    // -3600 is a refresh time ahead of the clock and reads as under a minute. An even hour is
    // written "1h", without zero minutes.
    void footer_data()
    {
        QTest::addColumn<double>("age");
        QTest::addColumn<double>("next"); // NaN: none
        QTest::addColumn<QString>("footer");
        const double none = std::nan("");
        QTest::newRow("five minutes, next in 90 s") << 300.0 << 90.0 << "Updated 5m ago \u00B7 next in 1m";
        QTest::newRow("next at 0") << 300.0 << 0.0 << "Updated 5m ago";
        QTest::newRow("next negative") << 300.0 << -4.0 << "Updated 5m ago";
        QTest::newRow("no next") << 300.0 << none << "Updated 5m ago";
        QTest::newRow("just now") << 0.0 << none << "Updated <1m ago";
        QTest::newRow("clock behind the snapshot") << -3600.0 << none << "Updated <1m ago";
        QTest::newRow("hours") << 3.0 * 3600 + 120 << 3600.0 << "Updated 3h 2m ago \u00B7 next in 1h";
    }
    void footer()
    {
        QFETCH(double, age);
        QFETCH(double, next);
        UsageEngine::UsageStore store;
        const double now = 1741000000;
        store.setLastRefresh(now - age);
        // NaN is not equal even to itself, so isnan has to find it; a comparison with == would let
        // it through as a real time.
        const Dashboard d = make(store, now, std::isnan(next) ? std::nullopt : std::optional(next));
        QTEST(d.footer.value_or(QString()), "footer");
    }

    // The Codex account comes first in the store, yet the Claude line comes first here: the lines
    // keep an order of their own, not that of the accounts or of the hash. Two of the three
    // accounts share the Claude page, which still gives one line, and a page without trouble gets
    // its line too.
    void statusLines()
    {
        UsageEngine::UsageStore store({PopoverTestData::account("x", ProviderID::codex, "x"),
                                       PopoverTestData::account("c", ProviderID::claude, "c"),
                                       PopoverTestData::account("k", ProviderID::console, "k")});
        QHash<StatusPage, ServiceStatus> statuses{
            {StatusPage::openAI, ServiceStatus{ServiceStatus::Indicator::major, "Major Outage", 0}},
            {StatusPage::claude, ServiceStatus{ServiceStatus::Indicator::none, "All Systems Operational", 0}}};
        Dashboard d = make(store, 1741000000, std::nullopt, statuses);
        QCOMPARE(d.statuses.size(), 2);
        QCOMPARE(d.statuses[0].text, QStringLiteral("Claude: All Systems Operational"));
        QCOMPARE(d.statuses[1].text, QStringLiteral("OpenAI: Major Outage"));
        QCOMPARE(d.statuses[1].indicator, ServiceStatus::Indicator::major);

        // A page in use without a status gives no line; the others stay.
        statuses.remove(StatusPage::claude);
        d = make(store, 1741000000, std::nullopt, statuses);
        QCOMPARE(d.statuses.size(), 1);
        QCOMPARE(d.statuses[0].page, StatusPage(StatusPage::openAI));

        // A status of a page not in use is ignored.
        UsageEngine::UsageStore claudeOnly({PopoverTestData::account("c", ProviderID::claude, "c")});
        // The statuses now hold nothing but the OpenAI page, which a store with a lone Claude
        // account does not use, so no line is left.
        d = make(claudeOnly, 1741000000, std::nullopt, statuses);
        QVERIFY(d.statuses.isEmpty());
    }

    // The first source belongs to the session reading, which is the first row shown, and the later
    // one to all other readings. The note goes by the first row alone: "claude.cli" further down
    // gives none. It also needs a primary source to differ from and a name to show, so without
    // either it is left out.
    void sourceNotes_data()
    {
        QTest::addColumn<QString>("firstSource");
        QTest::addColumn<QString>("laterSource");
        QTest::addColumn<bool>("hasPrimary");
        QTest::addColumn<bool>("knowsName");
        QTest::addColumn<QString>("note");
        QTest::newRow("other source") << "claude.cli" << "claude.cli" << true << true << "via Claude Code";
        QTest::newRow("primary first, other later") << "claude.oauth" << "claude.cli" << true << true << "<none>";
        QTest::newRow("same source") << "claude.oauth" << "claude.oauth" << true << true << "<none>";
        QTest::newRow("no primary") << "claude.cli" << "claude.cli" << false << true << "<none>";
        QTest::newRow("no name") << "claude.cli" << "claude.cli" << true << false << "<none>";
    }
    void sourceNotes()
    {
        QFETCH(QString, firstSource);
        QFETCH(QString, laterSource);
        QFETCH(bool, hasPrimary);
        QFETCH(bool, knowsName);
        const AccountID id("a");
        UsageEngine::UsageStore store({PopoverTestData::account("a", ProviderID::claude, "ada")});
        UsageCore::UsageSnapshot s = PopoverTestData::snapshotFor(id, ProviderID::claude);
        // Writes the sources into the snapshot before the store gets it. The session reading is
        // picked by its key, so the order in which the container is walked does not matter.
        for (auto it = s.readings.begin(); it != s.readings.end(); ++it)
            it->source = SourceID(it.key() == MetricID::claudeSession() ? firstSource : laterSource);
        store.setSnapshots({{id, s}});
        int primaryCalls = 0;
        const Dashboard::PrimarySource primary = [&](ProviderID p) -> std::optional<Dashboard::SourceInfo> {
            // Counts the calls, since the primary source is to be asked for once per section and
            // not once per row. That holds for the table row without a primary source too.
            ++primaryCalls;
            if (!hasPrimary || p != ProviderID::claude)
                return std::nullopt;
            return Dashboard::SourceInfo{SourceID(QStringLiteral("claude.oauth")), QStringLiteral("Claude OAuth")};
        };
        const Dashboard::SourceName name = [&](ProviderID, const SourceID &source) -> std::optional<QString> {
            if (knowsName && source.rawValue == u"claude.cli")
                return QStringLiteral("Claude Code");
            return std::nullopt;
        };
        const Dashboard d = make(store, PopoverTestData::fetchedAt(), std::nullopt, {}, primary, name);
        QTEST(optText(d.accounts.first().sourceNote), "note");
        QCOMPARE(primaryCalls, 1);
    }

    void subtitles_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("nickname"); // "-": none
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<QString>("tab");
        QTest::newRow("label only") << "ada@example.com" << "-" << "ada@example.com" << QStringList{"ada@example.com"}
                                    << "ada";
        QTest::newRow("nickname") << "ada@example.com" << " Work " << "Work \u00B7 ada@example.com"
                                  << QStringList{"Work", "ada@example.com"} << "Work";
        QTest::newRow("blank nickname") << "ada@example.com" << " \t " << "ada@example.com"
                                        << QStringList{"ada@example.com"} << "ada";
        QTest::newRow("nickname equal to label") << "ada" << "ada" << "ada" << QStringList{"ada"} << "ada";
    }
    void subtitles()
    {
        QFETCH(QString, label);
        QFETCH(QString, nickname);
        // The second Codex account is there for the tab's sake: with one account of the provider,
        // the tab would show the provider's title and the nickname could not be checked.
        UsageEngine::UsageStore store(
            {PopoverTestData::account("a", ProviderID::codex, label,
                                      nickname == u"-" ? std::nullopt : std::optional(nickname)),
             PopoverTestData::account("b", ProviderID::codex, "other")});
        const Dashboard d = make(store, 1741000000);
        QTEST(d.accounts.first().subtitle(), "subtitle");
        QTEST(d.accounts.first().subtitleParts, "parts");
        QTEST(d.accounts.first().tabLabel, "tab");
    }

    void planAndLoading()
    {
        const AccountID id("k");
        UsageEngine::UsageStore store({PopoverTestData::account("k", ProviderID::console, "Org")});
        UsageCore::UsageSnapshot s = PopoverTestData::snapshotFor(id, ProviderID::console);
        store.setSnapshots({{id, s}});
        // The console snapshot brings no plan, and its two money readings show both kinds of text:
        // an amount that is left and an extra that is turned off.
        Dashboard d = make(store, PopoverTestData::fetchedAt());
        QCOMPARE(d.accounts.first().plan, std::nullopt);
        QCOMPARE(d.accounts.first().rows.size(), 2);
        QCOMPARE(d.accounts.first().rows[0].value, QStringLiteral("1,234.5 credits left"));
        QCOMPARE(d.accounts.first().rows[1].value, QStringLiteral("Off"));

        // A plan without a display name shows nothing (the identifier is not shown).
        s.plan = UsageCore::PlanInfo{QStringLiteral("build"), std::nullopt};
        store.setSnapshots({{id, s}});
        d = make(store, PopoverTestData::fetchedAt());
        QCOMPARE(d.accounts.first().plan, std::nullopt);
    }
};

// Runs with a QCoreApplication, so no display is needed. Slots that create widgets cannot go in
// this class; those need QTEST_MAIN, as in the tab strip's test.
QTEST_GUILESS_MAIN(TestDashboard)
#include "tst_Dashboard.moc"
