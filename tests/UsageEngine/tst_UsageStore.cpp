/*
 * Checks how accounts are read from and written to JSON, how their display name is chosen, and how
 * UsageStore keeps accounts, snapshots and states in step. Small builders make accounts and
 * snapshots with fixed values, and each store test creates its own store, so no state passes
 * between tests. The store reports through two routes, Qt signals and plain callbacks, and the
 * tests pin down when each one fires. Recording a snapshot also sets the account's state, and
 * removing an account drops both.
 */
#include "UsageCore/Iso8601.h"
#include "UsageCore/MetricRef.h"
#include "UsageCore/DecodingError.h"
#include "UsageEngine/Account.h"
#include "UsageEngine/AccountState.h"
#include "UsageEngine/UsageStore.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace UsageEngine;
using UsageCore::AccountID;
using UsageCore::MetricID;

namespace {

// The id also serves as the label, and the creation time is fixed, so two calls with the same
// arguments describe the same account.
Account account(const QString &id, UsageCore::ProviderID provider = UsageCore::ProviderID::claude)
{
    return Account(AccountID(id), provider, id, std::nullopt, false, Auth::CredentialOrigin::app, std::nullopt, 1741000000);
}

// Builds one reading per metric. `at` becomes the fetch time of the readings and of the snapshot
// itself, which lets tests predict lastRefresh. The provider is always Claude, whatever account
// the id belongs to.
UsageCore::UsageSnapshot snapshot(const QString &id, double at, QList<MetricID> metrics = {MetricID::claudeSession()})
{
    QList<UsageCore::MetricReading> readings;
    for (const auto &m : metrics) {
        UsageCore::MetricReading r;
        r.metric = m;
        r.value = UsageCore::UsageWindow{10, std::nullopt, std::nullopt};
        r.source = UsageCore::SourceID(QStringLiteral("claude.oauthUsage"));
        r.fetchedAt = at;
        readings << r;
    }
    return UsageCore::UsageSnapshot(AccountID(id), UsageCore::ProviderID::claude, std::nullopt, readings, at);
}

// Text that is not a JSON object gives an empty object here and not an error, so a typo in a
// test's JSON shows up later as missing keys.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

class TestUsageStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void minimalRecordTakesDefaults()
    {
        const Account a = Account::fromJson(parse(R"({"id":"x","provider":"codex"})"));
        // With no label in the record, the provider's display name takes its place.
        QCOMPARE(a.label, QStringLiteral("Codex"));
        QCOMPARE(a.nickname, std::nullopt);
        QCOMPARE(a.isPaused, false);
        QCOMPARE(a.origin, Auth::CredentialOrigin::app);
        QCOMPARE(a.externalID, std::nullopt);
        // A missing creation time becomes a fixed early date and not the current time, so reading
        // the same record twice gives equal accounts.
        QCOMPARE(a.createdAt, UsageCore::Iso8601::distantPast);
        const QJsonObject back = a.toJson();
        // Nickname and external ID have no value here and are left out, not written as null.
        // QJsonObject returns its keys sorted, hence the alphabetical list.
        QCOMPARE(back.keys(), (QStringList{"createdAt", "id", "isPaused", "label", "origin", "provider"}));
        QCOMPARE(back.value(QStringLiteral("createdAt")).toString(), QStringLiteral("0000-12-30T00:00:00Z"));
        // Writing out the defaults and reading them back must give an equal account, even with the
        // year 0000 date.
        QCOMPARE(Account::fromJson(back), a);
    }

    void lenientKeys_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<bool>("imported");
        // Optional keys never fail the record: an unknown origin or a value of the wrong type
        // falls back to the default.
        QTest::newRow("unknown origin") << QByteArray(R"({"id":"x","provider":"claude","origin":"elsewhere"})") << "Claude" << false << false;
        QTest::newRow("paused as string") << QByteArray(R"({"id":"x","provider":"claude","isPaused":"yes"})") << "Claude" << false << false;
        QTest::newRow("label number") << QByteArray(R"({"id":"x","provider":"console","label":5})") << "Claude API" << false << false;
        // The default label stands in for a missing or non-string label only; an empty string is a
        // valid label and is kept.
        QTest::newRow("empty label stays") << QByteArray(R"({"id":"x","provider":"claude","label":""})") << "" << false << false;
        // Valid values replace the defaults, and a key the reader does not know is ignored.
        QTest::newRow("full") << QByteArray(R"({"id":"x","provider":"claude","label":"Work","isPaused":true,"origin":"imported","createdAt":"2025-03-01T14:05:00Z","unknown":1})") << "Work" << true << true;
    }
    void lenientKeys()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, label);
        QFETCH(bool, paused);
        QFETCH(bool, imported);
        const Account a = Account::fromJson(QJsonDocument::fromJson(json).object());
        QCOMPARE(a.label, label);
        QCOMPARE(a.isPaused, paused);
        QCOMPARE(a.origin, imported ? Auth::CredentialOrigin::imported : Auth::CredentialOrigin::app);
    }

    // Id and provider have no default. If either is missing, or holds a value that cannot be used,
    // the whole record is refused with a DecodingError.
    void badIdOrProviderFails_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("no id") << QByteArray(R"({"provider":"claude"})");
        QTest::newRow("id number") << QByteArray(R"({"id":1,"provider":"claude"})");
        QTest::newRow("no provider") << QByteArray(R"({"id":"x"})");
        QTest::newRow("unknown provider") << QByteArray(R"({"id":"x","provider":"gemini"})");
    }
    void badIdOrProviderFails()
    {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(UsageCore::DecodingError, Account::fromJson(QJsonDocument::fromJson(json).object()));
    }

    void displayName_data()
    {
        QTest::addColumn<std::optional<QString>>("nickname");
        QTest::addColumn<QString>("shown");
        QTest::newRow("none") << std::optional<QString>() << "Label";
        // The nickname is trimmed before the emptiness test, so one made of spaces falls back to
        // the label.
        QTest::newRow("three spaces") << std::optional<QString>(QStringLiteral("   ")) << "Label";
        // Trimming covers tabs and the no-break space as well as plain spaces.
        QTest::newRow("padded word") << std::optional<QString>(QStringLiteral(" \tWork\u00a0")) << "Work";
        // A line break is not trimmed, so this nickname counts as non-empty and is shown as it is.
        QTest::newRow("line break") << std::optional<QString>(QStringLiteral("\n")) << "\n";
    }
    void displayName()
    {
        QFETCH(std::optional<QString>, nickname);
        QFETCH(QString, shown);
        Account a = account(QStringLiteral("a"));
        a.label = QStringLiteral("Label");
        a.nickname = nickname;
        QCOMPARE(a.displayName(), shown);
    }

    // Only failed and needsReauth are problems; an account that has not been fetched yet or is
    // being refreshed is not.
    void stateIsProblem()
    {
        QVERIFY(AccountState::failed(QStringLiteral("x"), 5).isProblem());
        QVERIFY(AccountState::needsReauth(QStringLiteral("x")).isProblem());
        QVERIFY(!AccountState::ok().isProblem());
        QVERIFY(!AccountState::idle().isProblem());
        QVERIFY(!AccountState::refreshing().isProblem());
    }

    void setStateCallsBackOnRealChangesOnly()
    {
        UsageStore store({account(QStringLiteral("a"))});
        QList<AccountState> seen;
        store.onStateChange = [&](const AccountID &, const AccountState &s) { seen << s; };
        QSignalSpy statesSpy(&store, &UsageStore::statesChanged);
        const AccountID a(QStringLiteral("a"));
        store.setState(AccountState::idle(), a); // first state: always
        store.setState(AccountState::failed(QStringLiteral("m"), 100), a);
        // An equal state: the callback stays silent, but the signal still fires, which explains
        // the counts of 3 and 4 below.
        store.setState(AccountState::failed(QStringLiteral("m"), 100), a);
        // The message is the same but the number differs, and that is enough to make it a real
        // change.
        store.setState(AccountState::failed(QStringLiteral("m"), 200), a);
        QCOMPARE(seen.size(), 3);
        QCOMPARE(statesSpy.count(), 4); // keyed writes always notify
    }

    void recordSetsOkWithoutStateCallback()
    {
        UsageStore store({account(QStringLiteral("a"))});
        QStringList order;
        store.onStateChange = [&](const AccountID &, const AccountState &) { order << QStringLiteral("state"); };
        // A failed comparison inside a lambda leaves only the lambda. "record" would then be
        // missing from `order`, so the check after the call fails too.
        store.onRecord = [&](const UsageCore::UsageSnapshot &s) {
            // The callback sees the store already updated.
            QCOMPARE(store.states().value(s.account), AccountState::ok());
            order << QStringLiteral("record");
        };
        store.record(snapshot(QStringLiteral("a"), 1000));
        // Recording moves the account to ok without calling onStateChange, so code that must learn
        // of a success has to listen to onRecord.
        QCOMPARE(order, QStringList{QStringLiteral("record")});
        // The value is the snapshot's own time, not the moment of the call.
        QCOMPARE(store.lastRefresh(), std::optional<double>(1000));
        store.record(snapshot(QStringLiteral("a"), 700)); // earlier fetch moves it back
        QCOMPARE(store.lastRefresh(), std::optional<double>(700));
    }

    void markStaleAndReading()
    {
        UsageStore store({account(QStringLiteral("a"))});
        QSignalSpy spy(&store, &UsageStore::snapshotsChanged);
        store.markStale(AccountID(QStringLiteral("a"))); // no snapshot: nothing
        QCOMPARE(spy.count(), 0);
        // Two readings, so the loop below shows that the stale mark reaches each of them and not
        // just the first.
        store.record(snapshot(QStringLiteral("a"), 1000, {MetricID::claudeSession(), MetricID::claudeWeekly()}));
        store.markStale(AccountID(QStringLiteral("a")));
        for (const auto &r : store.snapshots().value(AccountID(QStringLiteral("a"))).readings)
            QVERIFY(r.isStale);
        // Going stale marks the readings only; the account's state stays ok.
        QCOMPARE(store.states().value(AccountID(QStringLiteral("a"))), AccountState::ok());
        // A newer snapshot without the weekly reading: the lookup finds none.
        store.record(snapshot(QStringLiteral("a"), 2000));
        // A new snapshot replaces the old one and is not merged with it, so a metric absent from
        // the newest fetch is gone even if it was known before.
        QVERIFY(store.reading({AccountID(QStringLiteral("a")), MetricID::claudeSession()}));
        QVERIFY(!store.reading({AccountID(QStringLiteral("a")), MetricID::claudeWeekly()}));
    }

    void setAccountsForgetsRemovedAccounts()
    {
        UsageStore store({account(QStringLiteral("a")), account(QStringLiteral("b"))});
        store.record(snapshot(QStringLiteral("a"), 1));
        store.record(snapshot(QStringLiteral("b"), 1));
        QSignalSpy accountsSpy(&store, &UsageStore::accountsChanged);
        store.setAccounts(store.accounts()); // equal: silent
        QCOMPARE(accountsSpy.count(), 0);
        // Leaving an account out of the new list is how it is removed. Its snapshot and state go
        // with it, while those of the remaining account are kept.
        store.setAccounts({account(QStringLiteral("b"))});
        QCOMPARE(accountsSpy.count(), 1);
        QVERIFY(!store.account(AccountID(QStringLiteral("a"))));
        QVERIFY(!store.snapshots().contains(AccountID(QStringLiteral("a"))));
        QVERIFY(!store.states().contains(AccountID(QStringLiteral("a"))));
        QVERIFY(store.snapshots().contains(AccountID(QStringLiteral("b"))));
    }
};

// No GUI classes are used, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestUsageStore)
#include "tst_UsageStore.moc"
