// The Claude Code state document: lenient reading key by key, what is
// written, and the store that keeps a partly unreadable file before the
// first save overwrites it.
#include "ClaudeCodeIntegration/ClaudeCodeState.h"
#include "ClaudeCodeIntegration/ClaudeCodeStateStore.h"
#include "ClaudeCodeTestSupport.h"
#include "UsageCore/DecodingError.h"
#include "UsageCore/Json.h"

#include <QDir>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace ClaudeCodeIntegration;
using UsageCore::AccountID;
using UsageCore::MetricID;
using UsageCore::MetricRef;

// Needed for a whole state to be a column of the test table.
Q_DECLARE_METATYPE(ClaudeCodeIntegration::ClaudeCodeState)

class TestClaudeCodeState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lenientReading_data();
    void lenientReading();
    void nonObjectFails();
    void defaultStateWritesNoNulls();
    void roundTrip();
    void usesDefaultDirectory();
    void storeMissingFile();
    void storeKeepsPartlyUnreadableFileBeforeFirstSave();
    void storeKeepsUnreadableFileBeforeFirstSave();
    void storeReadableFileIsNotKept();
};

void TestClaudeCodeState::lenientReading_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<ClaudeCodeState>("expected");
    QTest::addColumn<bool>("lossy");

    const ClaudeCodeState defaults;
    QTest::newRow("empty object") << QByteArray("{}") << defaults << false;
    // A null counts as a missing key: the default stays and nothing is reported as lost.
    QTest::newRow("nulls keep defaults")
        << QByteArray(R"({"statusline":null,"launchers":null,"autoStart":null,"hookInstalls":null})") << defaults
        << false;
    // Unknown keys don't mark the reading as lossy, even though the state has no place for them.
    QTest::newRow("unknown keys ignored") << QByteArray(R"({"future":1})") << defaults << false;

    // A section of the wrong type falls back to its defaults and sets the lossy flag, which later
    // makes the store keep the raw file.
    QTest::newRow("number under statusline") << QByteArray(R"({"statusline":3})") << defaults << true;
    {
        QTest::newRow("usesColor null") << QByteArray(R"({"statusline":{"usesColor":null}})") << defaults << false;
        QTest::newRow("usesColor string") << QByteArray(R"({"statusline":{"usesColor":"no"}})") << defaults << true;
        ClaudeCodeState off;
        off.statusline.usesColor = false;
        QTest::newRow("usesColor false") << QByteArray(R"({"statusline":{"usesColor":false}})") << off << false;
    }
    {
        ClaudeCodeState state;
        // refs is optional, and an empty list is not the same as none: it is kept as the user's
        // choice of no metrics.
        state.statusline.refs = QList<MetricRef>();
        QTest::newRow("refs empty list stays") << QByteArray(R"({"statusline":{"refs":[]}})") << state << false;
        // One incomplete ref discards the whole list and leaves refs unset, not empty.
        QTest::newRow("ref without metric: follows menu bar")
            << QByteArray(R"({"statusline":{"refs":[{"account":"a"}]}})") << defaults << true;
        ClaudeCodeState two;
        two.statusline.refs = QList<MetricRef> {{AccountID("a"), MetricID("claude.session")}};
        two.statusline.showsResetTime = true;
        two.statusline.showsModel = true;
        two.statusline.showsEffort = true;
        // usesColor is true in the JSON but not set in the expected state, so this row also relies
        // on true being its default.
        QTest::newRow("all options")
            << QByteArray(R"({"statusline":{"refs":[{"account":"a","metric":"claude.session"}],"showsResetTime":true,)"
                          R"("usesColor":true,"showsModel":true,"showsEffort":true}})")
            << two << false;
    }
    {
        ClaudeCodeState state;
        state.launchers.binDirectory = QString();
        QTest::newRow("empty binDirectory stays") << QByteArray(R"({"launchers":{"binDirectory":""}})") << state << false;
        QTest::newRow("launchers empty object") << QByteArray(R"({"launchers":{}})") << defaults << false;
        QTest::newRow("binDirectory number") << QByteArray(R"({"launchers":{"binDirectory":5}})") << defaults << true;
        ClaudeCodeState autoSwitch;
        autoSwitch.launchers.autoSwitch = true;
        // The launcher without configDirectory costs the whole list, but autoSwitch beside it
        // survives: fields of a section are read independently.
        QTest::newRow("launcher without folder empties the list")
            << QByteArray(R"({"launchers":{"autoSwitch":true,"launchers":[{"account":"a","command":"claude-a"}]}})")
            << autoSwitch << true;
        ClaudeCodeState full;
        full.launchers.launchers = {{AccountID("a"), "claude-a", "/h/.claude"}, {AccountID("b"), "claude-b", "/h/.b"}};
        full.launchers.activeAccount = AccountID("b");
        full.launchers.binDirectory = "/h/bin";
        QTest::newRow("launchers read")
            << QByteArray(R"({"launchers":{"activeAccount":"b","binDirectory":"/h/bin","launchers":[)"
                          R"({"account":"a","command":"claude-a","configDirectory":"/h/.claude"},)"
                          R"({"account":"b","command":"claude-b","configDirectory":"/h/.b"}]}})")
            << full << false;
    }
    {
        ClaudeCodeState state;
        // Times are minutes of a day, so 1500 (past 1440) and -5 are dropped without counting as a
        // loss. The repeated 60 stays.
        state.autoStart.times = {60, 60};
        QTest::newRow("times out of range dropped")
            << QByteArray(R"({"autoStart":{"times":[1500,-5,60,60]}})") << state << false;
        ClaudeCodeState empty;
        empty.autoStart.times = {};
        QTest::newRow("times empty stays empty") << QByteArray(R"({"autoStart":{"times":[]}})") << empty << false;
        // A wrong element type is treated more strictly than a number out of range: the whole list
        // goes back to its default, the valid 60 included, and the reading is lossy. The same
        // holds for a fraction such as 60.5.
        QTest::newRow("times with a string") << QByteArray(R"({"autoStart":{"times":[60,"7"]}})") << defaults << true;
        QTest::newRow("times with a fraction") << QByteArray(R"({"autoStart":{"times":[60.5]}})") << defaults << true;
        QTest::newRow("times missing") << QByteArray(R"({"autoStart":{"isEnabled":false}})") << defaults << false;
        QTest::newRow("lastRun other form") << QByteArray(R"({"autoStart":{"lastRun":"yesterday"}})") << defaults << true;
        ClaudeCodeState run;
        run.autoStart.isEnabled = true;
        run.autoStart.account = AccountID("a");
        run.autoStart.weekdaysOnly = true;
        // 2025-03-01T14:05:00Z in seconds: midnight is 1740787200, plus 14 * 3600 + 300.
        run.autoStart.lastRun = 1740837900;
        QTest::newRow("auto-start read")
            << QByteArray(R"({"autoStart":{"isEnabled":true,"account":"a","weekdaysOnly":true,)"
                          R"("lastRun":"2025-03-01T14:05:00Z"}})")
            << run << false;
    }
    {
        // The second entry lacks its required folder, so the valid "/a" is given up too instead of
        // keeping half a list.
        QTest::newRow("second install lacks its folder")
            << QByteArray(R"({"statuslineInstalls":[{"configDirectory":"/a"},{"previousStatusLine":"x"}]})") << defaults
            << true;
        QTest::newRow("previousStatusLine number")
            << QByteArray(R"({"statuslineInstalls":[{"configDirectory":"/a","previousStatusLine":3}]})") << defaults
            << true;
        ClaudeCodeState state;
        // A null previousStatusLine is valid and becomes nullopt. A present one is JSON text held
        // as a plain string, which is why its quotes are escaped in the data.
        state.statuslineInstalls = {{"/a", std::nullopt}, {"/b", QStringLiteral("{\"command\":\"x\"}")}};
        QTest::newRow("installs read")
            << QByteArray(R"({"statuslineInstalls":[{"configDirectory":"/a","previousStatusLine":null},)"
                          R"({"configDirectory":"/b","previousStatusLine":"{\"command\":\"x\"}"}]})")
            << state << false;
    }
    {
        QTest::newRow("hook folder list with a number")
            << QByteArray(R"({"hookInstalls":["/a",3]})") << defaults << true;
        ClaudeCodeState state;
        // Repeated folders are neither merged nor reported as a loss.
        state.hookInstalls = {"/a", "/a"};
        QTest::newRow("hook folders keep repeats") << QByteArray(R"({"hookInstalls":["/a","/a"]})") << state << false;
    }
}

void TestClaudeCodeState::lenientReading()
{
    QFETCH(QByteArray, data);
    QFETCH(ClaudeCodeState, expected);
    QFETCH(bool, lossy);
    bool wasLossy = false;
    const ClaudeCodeState state = ClaudeCodeState::fromJson(json(data.constData()), &wasLossy);
    // Single parts are compared first so that a failing row names the part. The comparison of
    // whole states after them also covers what isn't listed, such as the switches and lastRun.
    QCOMPARE(state.statusline, expected.statusline);
    QCOMPARE(state.statuslineInstalls, expected.statuslineInstalls);
    QCOMPARE(state.launchers.launchers, expected.launchers.launchers);
    QCOMPARE(state.launchers.binDirectory, expected.launchers.binDirectory);
    QCOMPARE(state.autoStart.times, expected.autoStart.times);
    QVERIFY(state == expected);
    QCOMPARE(wasLossy, lossy);
}

void TestClaudeCodeState::nonObjectFails()
{
    // Leniency starts inside the root object; any other root throws. The flag pointer may be left
    // out, as here.
    QVERIFY_THROWS_EXCEPTION(UsageCore::DecodingError, ClaudeCodeState::fromJson(json("[]")));
    QVERIFY_THROWS_EXCEPTION(UsageCore::DecodingError, ClaudeCodeState::fromJson(json("\"x\"")));
}

void TestClaudeCodeState::defaultStateWritesNoNulls()
{
    // The bin folder is the running user's: compare with it replaced.
    QByteArray written = UsageCore::Json::pretty(ClaudeCodeState().toJson());
    // Optional values that are unset must be left out altogether, not written as null.
    QVERIFY(!written.contains("null"));
    QVERIFY(!written.contains("\"refs\""));
    QVERIFY(!written.contains("\"activeAccount\""));
    QVERIFY(!written.contains("\"account\""));
    QVERIFY(!written.contains("\"lastRun\""));
    // The JSON writer escapes "/" as "\/", so the home path needs the same form. Otherwise the
    // replacement would find nothing and the golden comparison would depend on who runs the test.
    QByteArray escapedHome = ClaudeCodeTest::home().toUtf8().replace("/", "\\/");
    written.replace(escapedHome, "<home>");
    // In update mode golden() writes this text before reading it back, so the home path must
    // already be replaced by now.
    QCOMPARE(written, ClaudeCodeTest::golden(QStringLiteral("claude-code-default.json"), written));
}

void TestClaudeCodeState::roundTrip()
{
    ClaudeCodeState state;
    state.statusline.refs = QList<MetricRef> {{AccountID("a"), MetricID("claude.session")}};
    state.statuslineInstalls = {{"/x/.claude", QStringLiteral("{\"command\":\"y\"}")}};
    state.launchers.launchers = {{AccountID("a"), "claude-a", "/x/.claude"}};
    state.launchers.activeAccount = AccountID("a");
    state.hookInstalls = {"/x/.claude"};
    state.autoStart.account = AccountID("a");
    // The fraction is there to be lost: writing cuts .75 off, and the test sets the whole second
    // before comparing the states.
    state.autoStart.lastRun = 1740837900.75;
    bool lossy = false;
    const ClaudeCodeState back = ClaudeCodeState::fromJson(json(UsageCore::Json::compact(state.toJson())), &lossy);
    QVERIFY(!lossy);
    // Dates come back in whole seconds.
    QCOMPARE(*back.autoStart.lastRun, 1740837900.0);
    state.autoStart.lastRun = 1740837900;
    QVERIFY(back == state);
}

void TestClaudeCodeState::usesDefaultDirectory()
{
    // The comparison is textual, without tidying the path: the added slash alone makes the folder
    // count as a different one.
    Launcher launcher {AccountID("a"), "claude-a", ClaudeCodeTest::home() + "/.claude"};
    QVERIFY(launcher.usesDefaultDirectory());
    launcher.configDirectory += u'/';
    QVERIFY(!launcher.usesDefaultDirectory());
}

void TestClaudeCodeState::storeMissingFile()
{
    QTemporaryDir dir;
    ClaudeCodeStateStore store(Persistence::JSONFileStore(dir.filePath("claude-code.json"), 1));
    QVERIFY(store.load() == ClaudeCodeState());
    // A missing file gives defaults just as an unreadable one does, but there are no bytes worth
    // keeping, so the first save creates only the file itself.
    QVERIFY(!store.keepsRawFileBeforeSaving());
    store.save(ClaudeCodeState(), 1740837900);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList {"claude-code.json"});
}

void TestClaudeCodeState::storeKeepsPartlyUnreadableFileBeforeFirstSave()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("claude-code.json");
    // The 3 among the hook folders makes the reading lossy while autoSwitch is still read. The
    // version matches the 1 given to the store.
    const QByteArray raw = R"({"version":1,"data":{"hookInstalls":["/a",3],"launchers":{"autoSwitch":true}}})";
    QVERIFY(ClaudeCodeTest::writeFile(path, raw));
    ClaudeCodeStateStore store(Persistence::JSONFileStore(path, 1));
    const ClaudeCodeState state = store.load();
    QVERIFY(state.launchers.autoSwitch);
    QVERIFY(state.hookInstalls.isEmpty());
    QVERIFY(store.keepsRawFileBeforeSaving());
    // Loading alone touches nothing.
    QCOMPARE(ClaudeCodeTest::readFile(path), raw);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);

    // The first save after a lossy load has to set the raw bytes aside before it overwrites the
    // file; in the other order they would be gone. The time passed in names the copy: 1740837900
    // becomes 20250301T140500Z.
    store.save(state, 1740837900); // 2025-03-01T14:05:00Z
    const QString kept = path + ".corrupt-20250301T140500Z";
    QCOMPARE(ClaudeCodeTest::readFile(kept), raw);
    // The pretty writer puts a space on both sides of the colon, so the search text needs both.
    QVERIFY(ClaudeCodeTest::readFile(path).contains("\"autoSwitch\" : true"));
    QVERIFY(!store.keepsRawFileBeforeSaving());

    // Later saves keep nothing more.
    store.save(state, 1740837960);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

void TestClaudeCodeState::storeKeepsUnreadableFileBeforeFirstSave()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("claude-code.json");
    QVERIFY(ClaudeCodeTest::writeFile(path, "{not json"));
    ClaudeCodeStateStore store(Persistence::JSONFileStore(path, 1));
    // Text that isn't JSON loads as defaults without an error, and the file stays as it is until
    // the first save.
    QVERIFY(store.load() == ClaudeCodeState());
    QCOMPARE(ClaudeCodeTest::readFile(path), QByteArray("{not json"));
    store.save(ClaudeCodeState(), 1740837900);
    QCOMPARE(ClaudeCodeTest::readFile(path + ".corrupt-20250301T140500Z"), QByteArray("{not json"));
}

void TestClaudeCodeState::storeReadableFileIsNotKept()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("claude-code.json");
    // Everything here can be read, so the load isn't lossy although most keys are missing.
    QVERIFY(ClaudeCodeTest::writeFile(path, R"({"version":1,"data":{"launchers":{"binDirectory":"/b"}}})"));
    ClaudeCodeStateStore store(Persistence::JSONFileStore(path, 1));
    QCOMPARE(store.load().launchers.binDirectory, QStringLiteral("/b"));
    QVERIFY(!store.keepsRawFileBeforeSaving());
    // The save replaces the stored folder with defaults, yet no copy is made: only a lossy load
    // calls for one, not a change of content.
    store.save(ClaudeCodeState(), 1740837900);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList {"claude-code.json"});
}

QTEST_GUILESS_MAIN(TestClaudeCodeState)
#include "tst_ClaudeCodeState.moc"
