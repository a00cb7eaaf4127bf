/*
 * Builds the status line text and what carries it to the terminal. line() renders the store's
 * readings into one string, cacheContents() puts it between a time stamp and two mode words, and
 * the shell script from script() reads these four lines back by position, so writer and script
 * have to change together. The other functions form the settings entry that runs the script and
 * recognise it later, isCurrent() by comparing the file on disk with freshly generated text.
 */
#include "ClaudeCodeIntegration/Statusline.h"

#include "ClaudeCodeIntegration/FolderPath.h"
#include "Persistence/AppPaths.h"
#include "UsageCore/MetricDescriptor.h"
#include "UsageCore/UsageFormat.h"
#include "UsageEngine/AccountNaming.h"
#include "UsageEngine/UsageStore.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace ClaudeCodeIntegration::Statusline {

QString scriptName()
{
    return QStringLiteral("tallybird-statusline.sh");
}

QStringList legacyScriptNames()
{
    return {QStringLiteral("countwren-statusline.sh")};
}

QString defaultCacheURL()
{
    return QDir(Persistence::AppPaths::supportDirectory()).filePath(QStringLiteral("statusline.txt"));
}

namespace {

// Provider texts may hold anything: no control character of theirs reaches
// the terminal or the one-line cache entry.
QString withoutControlCharacters(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Line breaks and tabs turn into blanks so that the words around them stay apart. The
        // other control characters are dropped, including the range 0x80 to 0x9f, where 0x9b alone
        // can stand for ESC [ on some terminals.
        if (u == u'\r' || u == u'\n' || u == u'\t')
            result.append(u' ');
        else if (u < 0x20 || u == 0x7f || (u >= 0x80 && u <= 0x9f))
            continue;
        else
            result.append(c);
    }
    return result;
}

const QString escape = QString(QChar(0x1b));

} // namespace

QString colorCode(double usedPercent)
{
    // NaN fails every comparison and would fall through to green, so it is tested by name and
    // shown red. Each bound belongs to the higher step: 74.9 gives "33", 75 gives "38;5;208" and
    // 90 gives "31".
    if (std::isnan(usedPercent) || usedPercent >= 90)
        return QStringLiteral("31");
    if (usedPercent >= 75)
        return QStringLiteral("38;5;208");
    if (usedPercent >= 50)
        return QStringLiteral("33");
    return QStringLiteral("32");
}

QString line(const UsageEngine::UsageStore &store, const QList<UsageCore::MetricRef> &refs,
             const StatuslineOptions &options, UsageCore::Timestamp now, const QLocale &locale)
{
    QStringList parts;
    // These describe the last ref that had a reading; a ref without one is skipped and does not
    // break a run.
    std::optional<UsageCore::ProviderID> previous;
    std::optional<UsageCore::AccountID> previousAccount;
    for (const auto &ref : refs) {
        const auto reading = store.reading(ref);
        if (!reading)
            continue;
        const auto descriptor = UsageCore::MetricDescriptor::describe(reading->metric, reading->displayName);
        QString label = descriptor.iconLabel;
        const auto provider = ref.metric.provider();
        // Several accounts of one provider: each account's run of limits
        // starts with the provider and the account's name.
        const auto named = provider ? UsageEngine::AccountNaming::toName(store.accounts(), ref.account) : std::nullopt;
        // A named account gets the prefix whenever provider or account changes: refs of accounts
        // A, A, B at one provider put it on the first and the third. An unnamed one gets the
        // provider alone, when the provider changes or the ref before it carried an account name.
        if (named && (!previous || *previous != *provider || !previousAccount || !(*previousAccount == ref.account)))
            label = provider->displayName() + QStringLiteral(" (") + UsageEngine::AccountNaming::shortName(*named)
                + QStringLiteral(") ") + label;
        else if (!named && provider && (!previous || *previous != *provider || previousAccount))
            label = provider->displayName() + u' ' + label;
        previous = provider;
        previousAccount = named ? std::optional(ref.account) : std::nullopt;
        // This has to happen before the colour codes are added, since the filter would drop their
        // ESC as well.
        label = withoutControlCharacters(label);

        if (const auto *money = reading->value.moneyIf()) {
            if (money->isOffWithoutAmounts()) {
                parts.append(label + QStringLiteral(" off"));
            } else if (money->used) {
                const QString amount = UsageCore::UsageFormat::compactMoney(*money->used, money->currency, locale);
                parts.append(label + u' ' + withoutControlCharacters(amount));
            }
            continue;
        }
        const UsageCore::UsageWindow window = reading->value.window().value_or(UsageCore::UsageWindow());
        QString amount = UsageCore::UsageFormat::percent(window.usedPercent);
        if (options.usesColor)
            amount = escape + u'[' + colorCode(window.usedPercent) + u'm' + amount + escape + QStringLiteral("[0m");
        QString part = label + u' ' + amount;
        if (options.showsResetTime && window.resetsAt) {
            // A reset time already in the past counts down from 0 instead of going negative.
            const double seconds = std::max(0.0, *window.resetsAt - now);
            part += QStringLiteral(" (") + UsageCore::UsageFormat::countdown(seconds) + u')';
        }
        parts.append(part);
    }
    return parts.join(QStringLiteral(" \u00b7 "));
}

QString plain(const QString &text)
{
    // Covers what line() emits, such as ESC[38;5;208m and ESC[0m; escape sequences that do not end
    // in "m" stay in the text.
    static const QRegularExpression sgr(QStringLiteral("\\x{1b}\\[[0-9;]*m"),
                                        QRegularExpression::UseUnicodePropertiesOption);
    QString result = text;
    result.remove(sgr);
    return result;
}

QString cacheContents(const QString &line, bool showsModel, bool showsEffort, UsageCore::Timestamp now)
{
    // The clamp keeps the value within what qint64 can hold, as converting a double outside that
    // range is undefined. 1700000000.9 is written as 1700000000; a NaN or infinite time is written
    // as 0, which the script takes for a stale stamp.
    constexpr double limit = 9007199254740992.0; // 2^53
    qint64 seconds = 0;
    if (std::isfinite(now))
        seconds = qint64(std::trunc(std::clamp(now, -limit, limit)));
    QString text = QString::number(seconds);
    text += u'\n';
    // `line` must not contain a line feed, or the mode words would move down and the script would
    // read the wrong lines.
    text += line;
    text += u'\n';
    if (showsModel)
        text += QStringLiteral("model");
    // The line feed is written even when the mode is off, so "effort" stays on the fourth line,
    // where the script looks for it.
    text += u'\n';
    if (showsEffort)
        text += QStringLiteral("effort");
    text += u'\n';
    return text;
}

QString script(const QString &cachePath)
{
    // The installer and isCurrent() compare files with this text as a whole, so any change, even
    // in a shell comment, makes installed scripts count as outdated. The second line must also
    // keep the beginning that the installer uses as a marker to tell its own scripts.
    QString text;
    text += QStringLiteral("#!/bin/sh\n");
    text += QStringLiteral("# Tallybird status line for Claude Code (version %1). Generated by Tallybird; change it "
                           "from its Settings.\n")
                .arg(scriptVersion);
    text += QStringLiteral("# Reads a small cache the app writes. It contains no credentials and makes no network "
                           "calls.\n");
    text += QStringLiteral("CACHE=") + FolderPath::shellQuoted(cachePath) + u'\n';
    // The JSON on standard input is taken in first; an unreadable cache then ends the script with
    // status 0 and no output. A stamp that is empty or holds a non-digit, a minus sign included,
    // becomes 0, which keeps the arithmetic valid and marks the line as stale. An age of 1800
    // seconds still passes, 1801 adds " (stale)". Model M with effort "high" gives the prefix "M
    // (high)", effort alone gives "Effort high".
    text += QString::fromUtf8(R"SH(INPUT=$(cat)
[ -r "$CACHE" ] || exit 0
STAMP=$(sed -n '1p' "$CACHE")
LINE=$(sed -n '2p' "$CACHE")
MODE=$(sed -n '3p' "$CACHE")
EFFORT_MODE=$(sed -n '4p' "$CACHE")
NOW=$(date +%s)
case "$STAMP" in ''|*[!0-9]*) STAMP=0 ;; esac
if [ $((NOW - STAMP)) -gt 1800 ]; then LINE="$LINE (stale)"; fi
MODEL=''
EFFORT=''
if [ "$MODE" = "model" ]; then
  MODEL=$(printf '%s' "$INPUT" | sed -n 's/.*"display_name"[[:space:]]*:[[:space:]]*"\([^"]*\)".*/\1/p' | head -n 1)
fi
if [ "$EFFORT_MODE" = "effort" ]; then
  EFFORT=$(printf '%s' "$INPUT" | sed -n 's/.*"effort"[[:space:]]*:[[:space:]]*{[^}]*"level"[[:space:]]*:[[:space:]]*"\([^"]*\)".*/\1/p' | head -n 1)
fi
if [ -n "$MODEL" ] && [ -n "$EFFORT" ]; then
  PREFIX="$MODEL ($EFFORT)"
elif [ -n "$MODEL" ]; then
  PREFIX="$MODEL"
elif [ -n "$EFFORT" ]; then
  PREFIX="Effort $EFFORT"
else
  PREFIX=''
fi
if [ -n "$PREFIX" ] && [ -n "$LINE" ]; then LINE="$PREFIX · $LINE"; elif [ -n "$PREFIX" ]; then LINE="$PREFIX"; fi
printf '%s' "$LINE"
)SH");
    return text;
}

QString commandForScript(const QString &scriptPath)
{
    static const QString allowed = QStringLiteral("_./@%+=:,~-");
    // The explicit ASCII ranges send a letter such as "é" to the quoted form. The empty path needs
    // its own test, because all_of is true for an empty range.
    const bool bare = !scriptPath.isEmpty() && std::all_of(scriptPath.begin(), scriptPath.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')
            || allowed.contains(c);
    });
    return bare ? scriptPath : FolderPath::shellQuoted(scriptPath);
}

QJsonObject statusLineSetting(const QString &scriptPath)
{
    QJsonObject setting;
    setting.insert(QStringLiteral("type"), QStringLiteral("command"));
    setting.insert(QStringLiteral("command"), commandForScript(scriptPath));
    setting.insert(QStringLiteral("padding"), 0);
    setting.insert(QStringLiteral("refreshInterval"), refreshInterval);
    return setting;
}

bool isOurs(const std::optional<QJsonValue> &value)
{
    if (!value || !value->isObject())
        return false;
    const QJsonValue command = value->toObject().value(u"command");
    if (!command.isString())
        return false;
    const QString text = command.toString();
    // Only the end of the command is compared, so a script in another folder counts as ours too;
    // isCurrent() checks the full path.
    QStringList names = legacyScriptNames();
    names.prepend(scriptName());
    for (const QString &name : names) {
        const QString tail = u'/' + name;
        if (text.endsWith(tail) || text.endsWith(tail + u'\''))
            return true;
    }
    return false;
}

bool isCurrent(const std::optional<QJsonValue> &value, const QString &scriptPath, const QString &cachePath)
{
    // Passing this test guarantees an object with a string "command", which the lines below rely
    // on.
    if (!isOurs(value))
        return false;
    const QJsonObject object = value->toObject();
    const QString command = object.value(u"command").toString();
    // Both spellings are accepted whichever one commandForScript() would pick, so a path quoted
    // without need does not count as outdated.
    if (command != scriptPath && command != FolderPath::shellQuoted(scriptPath))
        return false;
    const QJsonValue interval = object.value(u"refreshInterval");
    // The fraction is cut off before comparing: 10.5 passes as 10, while the string "10" fails.
    if (!interval.isDouble() || std::trunc(interval.toDouble()) != refreshInterval)
        return false;
    const auto text = FolderPath::readText(scriptPath);
    return text && *text == script(cachePath);
}

} // namespace ClaudeCodeIntegration::Statusline
