// The status line: the text built from readings, its colours, the cache
// file, the generated script (byte for byte, and run by /bin/sh), and the
// tests that recognise our "statusLine" setting.
#include "ClaudeCodeIntegration/Statusline.h"
#include "ClaudeCodeTestSupport.h"
#include "UsageCore/Decimal.h"
#include "UsageCore/MetricReading.h"
#include "UsageCore/UsageSnapshot.h"
#include "UsageEngine/UsageStore.h"

#include <QDateTime>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace ClaudeCodeIntegration;
using namespace UsageCore;

namespace {

// A fixed time that is passed into line and cacheContents, so reset times and stamps come out the
// same on each run. The tests that run the script need the real clock instead.
const Timestamp now = 1740837900; // 2025-03-01T14:05:00Z
const QString esc = QString(QChar(0x1b));

// Builds the expected form of a coloured piece: the code, the text, then the reset sequence. For
// "32" and "50%" that is ESC[32m50%ESC[0m, so the colour can't run on into the next piece.
QString colored(const QString &code, const QString &text)
{
    return esc + u'[' + code + u'm' + text + esc + QStringLiteral("[0m");
}

// The reading is dated one minute before now. Whether it is stale is a flag of its own and isn't
// worked out from that age.
MetricReading window(const char *metric, double percent, std::optional<Timestamp> resetsAt = std::nullopt,
                     std::optional<QString> displayName = std::nullopt, bool stale = false)
{
    UsageWindow w;
    w.usedPercent = percent;
    w.resetsAt = resetsAt;
    return MetricReading {MetricID(metric), MetricValue(w), displayName, SourceID("test"), now - 60, stale};
}

// The amount comes as text and goes straight to Decimal, so it isn't rounded through a double. A
// missing amount means unknown, not zero, and a missing "enabled" is different from false.
MetricReading money(const char *metric, std::optional<QString> used, const QString &currency,
                    std::optional<bool> enabled = std::nullopt)
{
    MoneyAmount m;
    if (used)
        m.used = Decimal::fromString(*used);
    m.currency = currency;
    m.isEnabled = enabled;
    return MetricReading {MetricID(metric), MetricValue(m), std::nullopt, SourceID("test"), now - 60, false};
}

using Readings = QHash<QString, QList<MetricReading>>; // account → readings
using RefList = QList<MetricRef>;

MetricRef ref(const char *account, const char *metric)
{
    return MetricRef {AccountID(account), MetricID(metric)};
}

StatuslineOptions options(bool color, bool reset = false)
{
    StatuslineOptions o;
    o.usesColor = color;
    o.showsResetTime = reset;
    return o;
}

// Turns the short table of a test into one snapshot per account and hands them to the store in a
// single call.
void fill(UsageEngine::UsageStore &store, const Readings &readings)
{
    UsageEngine::SnapshotMap snapshots;
    for (auto it = readings.constBegin(); it != readings.constEnd(); ++it) {
        // The provider comes from the first reading's metric, so "codex.session" makes a Codex
        // snapshot. An account without readings, or with a metric that names no provider, counts
        // as Claude.
        const auto provider = MetricID(it.value().isEmpty() ? QString() : it.value().first().metric.rawValue).provider();
        snapshots.insert(AccountID(it.key()), UsageSnapshot(AccountID(it.key()), provider.value_or(ProviderID::claude),
                                                            std::nullopt, it.value(), now - 60));
    }
    store.setSnapshots(snapshots);
}

// Starts the script through /bin/sh, so the file needs no execute bit. Failures come back as text
// in angle brackets, which no row expects, so the comparison shows what went wrong.
QString runScript(const QString &scriptPath, const QByteArray &input)
{
    QProcess process;
    process.start(QStringLiteral("/bin/sh"), {scriptPath});
    process.write(input);
    // Ends the script's input. Without this a script that reads up to the end of its input would
    // wait until the time limit.
    process.closeWriteChannel();
    if (!process.waitForFinished(10000))
        return QStringLiteral("<timeout>");
    // The exit code has a meaning only once the process has finished, so this check must follow
    // the wait.
    if (process.exitCode() != 0)
        return QStringLiteral("<status %1>").arg(process.exitCode());
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

// The _data slots hold the cases and the slots they belong to do the comparing. Most of the cases
// need no files; those that run or check a script use a temporary folder.
class TestStatusline : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void text_data();
    void text();
    void colorCodes_data();
    void colorCodes();
    void plainRemovesColors();
    void accountsOfOneProviderAreNamed();
    void goldenLineAndCache();
    void cacheContents_data();
    void cacheContents();
    void scriptGolden();
    void scriptRuns_data();
    void scriptRuns();
    void setting();
    void isOurs_data();
    void isOurs();
    void isCurrent_data();
    void isCurrent();
};

// Each row gives the readings, the limits to show in their order, the options and the exact line.
// The readings are a hash, so the order in the text can come only from the list of refs.
void TestStatusline::text_data()
{
    QTest::addColumn<Readings>("readings");
    QTest::addColumn<RefList>("refs");
    QTest::addColumn<StatuslineOptions>("opts");
    QTest::addColumn<QString>("expected");

    const Readings claude {{"a", {window("claude.session", 42), window("claude.weekly", 10)}}};
    QTest::newRow("no refs") << claude << RefList() << options(false) << QString();
    QTest::newRow("no readings") << Readings() << RefList {ref("a", "claude.session")} << options(false) << QString();
    QTest::newRow("provider named once")
        << claude << RefList {ref("a", "claude.session"), ref("a", "claude.weekly")} << options(false)
        << QStringLiteral("Claude 5h 42% · Wk 10%");
    const Readings two {{"a", {window("claude.session", 42), window("claude.weekly", 10)}},
                        {"b", {window("codex.session", 7)}}};
    // The provider's name is printed when it differs from that of the piece before. Claude, Codex,
    // Claude changes twice, so all three pieces carry a name, although the first and last belong
    // to the same account.
    QTest::newRow("other provider named again")
        << two << RefList {ref("a", "claude.session"), ref("b", "codex.session"), ref("a", "claude.weekly")}
        << options(false) << QStringLiteral("Claude 5h 42% · Codex 5h 7% · Claude Wk 10%");
    // A ref without a reading is skipped entirely. The provider remembered from the session piece
    // is still Claude, so the weekly piece needs no name.
    QTest::newRow("missing reading between refs keeps the provider")
        << claude << RefList {ref("a", "claude.session"), ref("a", "claude.opus"), ref("a", "claude.weekly")}
        << options(false) << QStringLiteral("Claude 5h 42% · Wk 10%");
    const Readings withMoney {{"a", {window("claude.session", 42), money("claude.extra", std::nullopt, "USD"),
                                     window("claude.weekly", 10)}},
                              {"b", {money("codex.credits", QStringLiteral("1234"), "credits")}},
                              {"c", {money("console.spend", std::nullopt, "USD", false)}}};
    // The extra reading exists but has no amount, so it prints nothing, yet it sets the remembered
    // provider to Claude. The weekly piece that follows Codex therefore appears without a name. A
    // reading that is absent would not have this effect.
    QTest::newRow("money without used amount still counts as provider")
        << withMoney << RefList {ref("b", "codex.credits"), ref("a", "claude.extra"), ref("a", "claude.weekly")}
        << options(false) << QStringLiteral("Codex $ 1,234cr · Wk 10%");
    // The word "off" doesn't need an amount, and it stays uncoloured although colours are on.
    QTest::newRow("money switched off") << withMoney << RefList {ref("c", "console.spend")} << options(true)
                                        << QStringLiteral("Claude API Spend off");
    // 49.6 is shown as 50%, but the colour is chosen from 49.6, which is still below the limit of
    // 50, so the code is 32 and not 33.
    QTest::newRow("colour follows the unrounded value")
        << Readings {{"a", {window("claude.session", 49.6)}}} << RefList {ref("a", "claude.session")} << options(true)
        << QStringLiteral("Claude 5h ") + colored("32", "50%");
    // The flag changes neither the text nor the colour here. Age is marked later by the script,
    // which judges the whole cache file by its stamp.
    QTest::newRow("stale shown like fresh")
        << Readings {{"a", {window("claude.session", 80, std::nullopt, std::nullopt, true)}}}
        << RefList {ref("a", "claude.session")} << options(true)
        << QStringLiteral("Claude 5h ") + colored("38;5;208", "80%");
    // The reset is 3 hours, 5 minutes and 30 seconds away; the seconds are dropped, not rounded up
    // to a sixth minute.
    QTest::newRow("reset time")
        << Readings {{"a", {window("claude.session", 42, now + 3 * 3600 + 5 * 60 + 30)}}}
        << RefList {ref("a", "claude.session")} << options(false, true) << QStringLiteral("Claude 5h 42% (3h 5m)");
    // A reset that has already passed is shown as "now", so no negative time can appear.
    QTest::newRow("reset in the past")
        << Readings {{"a", {window("claude.session", 42, now - 100)}}} << RefList {ref("a", "claude.session")}
        << options(false, true) << QStringLiteral("Claude 5h 42% (now)");
    QTest::newRow("no reset time, no parentheses")
        << Readings {{"a", {window("claude.session", 42)}}} << RefList {ref("a", "claude.session")}
        << options(false, true) << QStringLiteral("Claude 5h 42%");
    // The escape character vanishes and leaves harmless text behind, the line feed becomes a
    // blank, and the control character at the end leaves nothing. A name can so neither colour the
    // terminal nor break the line.
    QTest::newRow("control characters of provider names removed")
        << Readings {{"a", {window("claude.limit:x", 5, std::nullopt, QStringLiteral("Bad\x1b[31mName\nTwo\u0085"))}}}
        << RefList {ref("a", "claude.limit:x")} << options(false)
        << QStringLiteral("Claude Bad[31mName Two 5%");
}

void TestStatusline::text()
{
    QFETCH(Readings, readings);
    QFETCH(RefList, refs);
    QFETCH(StatuslineOptions, opts);
    QFETCH(QString, expected);
    UsageEngine::UsageStore store;
    fill(store, readings);
    // The locale is given explicitly because the grouping in "1,234" depends on it; with the
    // machine's own locale the expected text could differ.
    const QString line = Statusline::line(store, refs, opts, now, QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(line, expected);
    // In the cache file the line has one row to itself and the flags follow by position, so a line
    // feed in it would push them out of place.
    QVERIFY(!line.contains(u'\n'));
}

// With several accounts of one provider each account's run of limits starts
// with the provider and the account's name (cut with "…" when long); a
// provider with one account stays as it was.
void TestStatusline::accountsOfOneProviderAreNamed()
{
    UsageEngine::UsageStore store;
    // A helper for the few members that matter here: the label, which is an e-mail address, and
    // the nickname, which may be missing.
    const auto account = [](const char *id, ProviderID provider, const char *label, std::optional<QString> nickname) {
        return UsageEngine::Account(AccountID(id), provider, QString::fromUtf8(label), nickname, false,
                                    Auth::CredentialOrigin::app, std::nullopt, now);
    };
    // Account a has a nickname, which is used instead of its label; b has none, so its label is
    // shown. Codex has a single account, so its name isn't printed.
    store.setAccounts({account("a", ProviderID::claude, "alice@example.com", QStringLiteral("Work")),
                       account("b", ProviderID::claude, "research.and.development@example.com", std::nullopt),
                       account("c", ProviderID::codex, "c@example.com", std::nullopt)});
    fill(store, {{"a", {window("claude.session", 42), window("claude.weekly", 17)}},
                 {"b", {window("claude.session", 5), window("claude.weekly", 1)}},
                 {"c", {window("codex.session", 7)}}});
    const RefList refs {ref("a", "claude.session"), ref("a", "claude.weekly"), ref("b", "claude.session"),
                        ref("b", "claude.weekly"), ref("c", "codex.session")};
    // The long label is cut to 19 characters plus the ellipsis, 20 in all. Moving from a to b
    // prints the provider again although it is the same one, because the account has changed.
    QCOMPARE(Statusline::line(store, refs, options(false), now),
             QStringLiteral("Claude (Work) 5h 42% \u00B7 Wk 17% \u00B7 Claude (research.and.develo\u2026) 5h 5% \u00B7 Wk 1% "
                            "\u00B7 Codex 5h 7%"));
}

// The limits are 50, 75 and 90, and a value equal to a limit already gets the higher colour.
// Values below 0 and above 100 take the first and the last colour.
void TestStatusline::colorCodes_data()
{
    QTest::addColumn<double>("percent");
    QTest::addColumn<QString>("code");
    QTest::newRow("-5") << -5.0 << "32";
    QTest::newRow("0") << 0.0 << "32";
    QTest::newRow("49.9") << 49.9 << "32";
    QTest::newRow("50") << 50.0 << "33";
    QTest::newRow("74.9") << 74.9 << "33";
    QTest::newRow("75") << 75.0 << "38;5;208";
    QTest::newRow("89.9") << 89.9 << "38;5;208";
    QTest::newRow("90") << 90.0 << "31";
    QTest::newRow("150") << 150.0 << "31";
    // NaN is not less than any limit, so it ends up with the last colour and draws attention
    // instead of looking like low usage.
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "31";
}

void TestStatusline::colorCodes()
{
    QFETCH(double, percent);
    QFETCH(QString, code);
    QCOMPARE(Statusline::colorCode(percent), code);
}

// The same readings are rendered with and without colour, and plain must turn the first into the
// second exactly. So colour can add escape sequences but can't alter the text.
void TestStatusline::plainRemovesColors()
{
    UsageEngine::UsageStore store;
    fill(store, {{"a", {window("claude.session", 95), window("claude.weekly", 60)}}});
    const RefList refs {ref("a", "claude.session"), ref("a", "claude.weekly")};
    const QString withColor = Statusline::line(store, refs, options(true), now);
    const QString without = Statusline::line(store, refs, options(false), now);
    QVERIFY(withColor.contains(esc));
    QVERIFY(!without.contains(esc));
    QCOMPARE(Statusline::plain(withColor), without);
    // Only a complete sequence is removed: escape, bracket, digits and semicolons, then "m". The
    // second one has an "x" where digits belong, so it stays as it is.
    QCOMPARE(Statusline::plain(QStringLiteral("a\x1b[1;2mb\x1b[xm")), QStringLiteral("ab\x1b[xm"));
}

// Takes one line all the way into the cache format and compares the bytes. The values 42, 91 and
// 76 fall into three different colours, and the last one has no reset time, so it must appear
// without parentheses.
void TestStatusline::goldenLineAndCache()
{
    UsageEngine::UsageStore store;
    fill(store, {{"a", {window("claude.session", 42, now + 3600), window("claude.weekly", 91, now + 86400 * 2)}},
                 {"b", {window("codex.session", 76)}}});
    const RefList refs {ref("a", "claude.session"), ref("a", "claude.weekly"), ref("b", "codex.session")};
    const QString line = Statusline::line(store, refs, options(true, true), now);
    const QByteArray cache = Statusline::cacheContents(line, true, false, now).toUtf8();
    QCOMPARE(cache, ClaudeCodeTest::golden(QStringLiteral("statusline.txt"), cache));
}

// The cache has four rows: the time in whole seconds, the line, the model flag and the effort
// flag. A flag that is off leaves its row empty instead of removing it, because the script tells
// the rows apart by position.
void TestStatusline::cacheContents_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("model");
    QTest::addColumn<bool>("effort");
    QTest::addColumn<double>("time");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty, no flags") << QString() << false << false << now << QStringLiteral("1740837900\n\n\n\n");
    // The fraction is cut off: 0.9 seconds more still gives 1740837900. Rounding would put the
    // stamp into the future.
    QTest::newRow("both flags, fraction cut") << QStringLiteral("x") << true << true << now + 0.9
                                              << QStringLiteral("1740837900\nx\nmodel\neffort\n");
    QTest::newRow("effort only") << QStringLiteral("x") << false << true << now
                                 << QStringLiteral("1740837900\nx\n\neffort\n");
}

void TestStatusline::cacheContents()
{
    QFETCH(QString, line);
    QFETCH(bool, model);
    QFETCH(bool, effort);
    QFETCH(double, time);
    QFETCH(QString, expected);
    QCOMPARE(Statusline::cacheContents(line, model, effort, time), expected);
}

// Compares the generated script byte for byte, once with a plain path and once with a quote in it.
void TestStatusline::scriptGolden()
{
    const QByteArray plain = Statusline::script("/home/u/.local/share/Tallybird/statusline.txt").toUtf8();
    QCOMPARE(plain, ClaudeCodeTest::golden(QStringLiteral("tallybird-statusline.sh"), plain));
    const QByteArray quoted = Statusline::script("/home/o'neil/data/statusline.txt").toUtf8();
    QCOMPARE(quoted, ClaudeCodeTest::golden(QStringLiteral("tallybird-statusline-quote.sh"), quoted));
    // The quote in the path is written as '\'' so that the shell reads the assignment as one
    // string. The scripts for launchers use the same form.
    QVERIFY(quoted.contains("CACHE='/home/o'\\''neil/data/statusline.txt'\n"));
}

void TestStatusline::scriptRuns_data()
{
    QTest::addColumn<QByteArray>("cache"); // "<now>" is replaced by the current time
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("expected");
    // What the script gets on its standard input. It takes the model's display name and the effort
    // level from it, and only if the flags in the cache ask for them.
    const QByteArray input = R"({"model":{"id":"m","display_name":"Opus"},"effort":{"level":"high"}})";
    QTest::newRow("fresh line") << QByteArray("<now>\nClaude 5h 42%\n\n\n") << input << QStringLiteral("Claude 5h 42%");
    QTest::newRow("model and effort") << QByteArray("<now>\nClaude 5h 42%\nmodel\neffort\n") << input
                                      << QStringLiteral("Opus (high) · Claude 5h 42%");
    QTest::newRow("model only") << QByteArray("<now>\nL\nmodel\n\n") << input << QStringLiteral("Opus · L");
    // Alone, the level gets the word "Effort" in front; behind a model name it stands in
    // parentheses, as in the row with both flags.
    QTest::newRow("effort only") << QByteArray("<now>\nL\n\neffort\n") << input << QStringLiteral("Effort high · L");
    // The cached line is empty and fresh, so the separator is left out as well.
    QTest::newRow("prefix alone") << QByteArray("<now>\n\nmodel\n\n") << input << QStringLiteral("Opus");
    // Both flags are on but the input has neither member. The script then shows the cached line
    // alone, with no empty prefix or separator.
    QTest::newRow("members missing") << QByteArray("<now>\nL\nmodel\neffort\n") << QByteArray("{}")
                                     << QStringLiteral("L");
    // A stamp of 1000 seconds lies decades back, so the line is still shown but marked as stale.
    QTest::newRow("old stamp is stale") << QByteArray("1000\nL\n\n\n") << input << QStringLiteral("L (stale)");
    // A stamp with a letter in it is no number and counts as stale. The mark then follows the
    // empty line, so the separator is printed and two blanks stand before the parenthesis.
    QTest::newRow("bad stamp and empty line") << QByteArray("12a\n\nmodel\n\n") << input
                                              << QStringLiteral("Opus ·  (stale)");
    // Empty bytes mean that the file isn't written at all. The script must still end with status 0
    // and print nothing, or runScript would return a status text.
    QTest::newRow("no cache file") << QByteArray() << input << QString();
}

void TestStatusline::scriptRuns()
{
    QFETCH(QByteArray, cache);
    QFETCH(QByteArray, input);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    // The blank and the quote in the file name check with a real shell that the path in the script
    // is quoted correctly.
    const QString cachePath = dir.filePath("it's cache.txt");
    const QString scriptPath = dir.filePath(Statusline::scriptName());
    QVERIFY(ClaudeCodeTest::writeFile(scriptPath, Statusline::script(cachePath).toUtf8()));
    if (!cache.isEmpty()) {
        // The script compares the stamp with the system clock, so the fixed time used elsewhere
        // would be stale. Filling it in here, just before the run, keeps the stamp only moments
        // old.
        cache.replace("<now>", QByteArray::number(QDateTime::currentSecsSinceEpoch()));
        QVERIFY(ClaudeCodeTest::writeFile(cachePath, cache));
    }
    QCOMPARE(runScript(scriptPath, input), expected);
}

// Checks the object for the settings file and how the path is written in its command. JSON objects
// compare by their members, so the order in the text doesn't matter.
void TestStatusline::setting()
{
    const QJsonObject setting = Statusline::statusLineSetting("/h/.claude/tallybird-statusline.sh");
    QCOMPARE(setting, json(R"({"type":"command","command":"/h/.claude/tallybird-statusline.sh","padding":0,)"
                           R"("refreshInterval":10})")
                          .toObject());
    QCOMPARE(Statusline::commandForScript("/h/a b/tallybird-statusline.sh"),
             QStringLiteral("'/h/a b/tallybird-statusline.sh'"));
    // These characters have no special meaning to the shell where they stand in this path, so it
    // stays unquoted and readable.
    QCOMPARE(Statusline::commandForScript("/h/@x%y+z=1:2,~-_.sh"), QStringLiteral("/h/@x%y+z=1:2,~-_.sh"));
    // Without quotes the shell would replace $x by the value of a variable and look for another
    // path.
    QCOMPARE(Statusline::commandForScript("/h/$x/s.sh"), QStringLiteral("'/h/$x/s.sh'"));
}

// The test looks at the end of the command: a slash, the script's name and perhaps a closing
// quote. That is why the quoted form and the one behind "bash" count as ours, while arguments
// after the path don't.
void TestStatusline::isOurs_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("ours");
    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("plain string") << QByteArray(R"("/h/tallybird-statusline.sh")") << false;
    QTest::newRow("no command") << QByteArray(R"({"type":"command"})") << false;
    QTest::newRow("command not a string") << QByteArray(R"({"command":3})") << false;
    QTest::newRow("ours") << QByteArray(R"({"command":"/h/.claude/tallybird-statusline.sh"})") << true;
    QTest::newRow("quoted form") << QByteArray(R"({"command":"'/h/a b/tallybird-statusline.sh'"})") << true;
    QTest::newRow("through an interpreter") << QByteArray(R"({"command":"bash /h/tallybird-statusline.sh"})") << true;
    // A script under the earlier name is still recognised, so such a setting is treated as ours
    // and not as the user's own.
    QTest::newRow("former name") << QByteArray(R"({"command":"/h/countwren-statusline.sh"})") << true;
    QTest::newRow("arguments after the path") << QByteArray(R"({"command":"/h/tallybird-statusline.sh -x"})") << false;
    // Without a slash the name isn't a path to our script; the shell would search for it in PATH.
    QTest::newRow("bare name") << QByteArray(R"({"command":"tallybird-statusline.sh"})") << false;
    QTest::newRow("someone else's") << QByteArray(R"({"command":"~/bin/status.sh"})") << false;
}

void TestStatusline::isOurs()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, ours);
    // Empty bytes stand for a setting that is absent, which is passed as nullopt and not as a JSON
    // null.
    const std::optional<QJsonValue> v = value.isEmpty() ? std::nullopt : std::optional(json(value.constData()));
    QCOMPARE(Statusline::isOurs(v), ours);
}

// Being current asks more than being ours: the command must name this very script, the interval
// must be the number 10, and the file on disk must hold the expected text.
void TestStatusline::isCurrent_data()
{
    QTest::addColumn<QByteArray>("value"); // "<script>" stands for the script's path
    QTest::addColumn<QByteArray>("fileChange");
    QTest::addColumn<bool>("current");
    QTest::newRow("exact") << QByteArray(R"({"command":"<script>","refreshInterval":10})") << QByteArray() << true;
    // JSON has one kind of number, so 10.0 equals 10. The text "10" a few rows below is another
    // type and doesn't count.
    QTest::newRow("interval 10.0") << QByteArray(R"({"command":"<script>","refreshInterval":10.0})") << QByteArray()
                                   << true;
    QTest::newRow("interval missing") << QByteArray(R"({"command":"<script>"})") << QByteArray() << false;
    QTest::newRow("interval 5") << QByteArray(R"({"command":"<script>","refreshInterval":5})") << QByteArray() << false;
    QTest::newRow("interval as text") << QByteArray(R"({"command":"<script>","refreshInterval":"10"})") << QByteArray()
                                      << false;
    QTest::newRow("other folder") << QByteArray(R"({"command":"/x/tallybird-statusline.sh","refreshInterval":10})")
                                  << QByteArray() << false;
    // isOurs accepts this name, but the setting isn't current, which is how an old one can be told
    // from an up-to-date one.
    QTest::newRow("former name") << QByteArray(R"({"command":"/x/countwren-statusline.sh","refreshInterval":10})")
                                 << QByteArray() << false;
    QTest::newRow("one byte differs") << QByteArray(R"({"command":"<script>","refreshInterval":10})")
                                      << QByteArray("change") << false;
    QTest::newRow("script missing") << QByteArray(R"({"command":"<script>","refreshInterval":10})")
                                    << QByteArray("delete") << false;
}

// Writes the real script first and then makes one thing wrong, either in the setting or in the
// file, so each false result has a single cause.
void TestStatusline::isCurrent()
{
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, fileChange);
    QFETCH(bool, current);
    QTemporaryDir dir;
    const QString cachePath = dir.filePath("statusline.txt");
    const QString scriptPath = dir.filePath(Statusline::scriptName());
    QByteArray text = Statusline::script(cachePath).toUtf8();
    // Overwrites one byte and keeps the length, so comparing the file sizes alone wouldn't notice
    // the change.
    if (fileChange == "change")
        text[text.size() - 2] = 'X';
    if (fileChange != "delete")
        QVERIFY(ClaudeCodeTest::writeFile(scriptPath, text));
    // The path goes into the JSON text before it is parsed, because the temporary folder isn't
    // known when the rows are built.
    value.replace("<script>", scriptPath.toUtf8());
    QCOMPARE(Statusline::isCurrent(json(value.constData()), scriptPath, cachePath), current);
}

// A QCoreApplication is enough here, since QProcess and the file checks need no windows.
QTEST_GUILESS_MAIN(TestStatusline)
#include "tst_Statusline.moc"
