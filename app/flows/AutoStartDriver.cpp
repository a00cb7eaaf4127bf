/*
 * Runs claude when a scheduled time has come or the user asks for it, and reports how that went.
 * checkSchedule() decides whether a due time leads to a run; run() finds the folder and hands over
 * to the coroutine perform(), which ends in finished(). m_running ties them together: run() raises
 * it, finished() lowers it, and checkSchedule() does nothing while it is above zero. All state is
 * reached through the Services functions, of which store, clock, claudeCode and changeClaudeCode
 * must be set, since they are used without a check.
 */
#include "flows/AutoStartDriver.h"

#include "ClaudeCodeIntegration/Launcher.h"
#include "Tr.h"
#include "UsageCore/Log.h"
#include "UsageCore/MetricID.h"
#include "UsageEngine/UsageStore.h"

#include <QCoreApplication>
#include <QTimer>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/simpletz.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>

namespace App {

namespace AutoStart = ClaudeCodeIntegration::AutoStart;
using UsageCore::AccountID;

AutoStartDriver::AutoStartDriver(Services services, QObject *parent) : QObject(parent), m_services(std::move(services))
{
    // perform() calls run without a check, so an empty one is replaced here once and for all.
    if (!m_services.run) {
        m_services.run = [](std::optional<QString> folder, UsageCore::Duration timeout) {
            return AutoStart::run(std::move(folder), timeout);
        };
    }
}

QString AutoStartDriver::shortTime(UsageCore::Timestamp at, const QTimeZone &zone, const QLocale &locale)
{
    // Qt names its C locale "C"; ICU is given its own name for the plain POSIX one instead.
    const QString name = locale.language() == QLocale::C ? QStringLiteral("en_US_POSIX") : locale.name();
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, icu::Locale(name.toLatin1().constData())));
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(qint64(std::floor(at)) * 1000, zone);
    if (!format)
        return local.toString(QStringLiteral("HH:mm"));
    // ICU gets the offset in force at this very moment, daylight saving included, as a fixed zone,
    // so it needn't know the Qt zone by name. Two hours ahead of UTC is 7200 s, passed as 7200000
    // ms.
    const int offset = local.offsetFromUtc();
    // The format takes ownership of the zone, so it isn't deleted here.
    format->adoptTimeZone(new icu::SimpleTimeZone(offset * 1000, icu::UnicodeString(u"Local")));
    icu::UnicodeString text;
    format->format(std::floor(at) * 1000.0, text);
    // Both strings are UTF-16, so the buffer can be read as QChar; the QString copies it before
    // text goes away.
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

QList<UsageEngine::Account> AutoStartDriver::claudeAccounts() const
{
    QList<UsageEngine::Account> accounts;
    for (const auto &account : m_services.store->accounts()) {
        if (account.provider == UsageCore::ProviderID::claude)
            accounts.append(account);
    }
    return accounts;
}

std::optional<AccountID> AutoStartDriver::chooseAccount(const std::optional<AccountID> &configured) const
{
    const auto accounts = claudeAccounts();
    // An account that is no longer signed in counts as none.
    if (configured && std::any_of(accounts.begin(), accounts.end(),
                                  [&](const UsageEngine::Account &account) { return account.id == *configured; }))
        return configured;
    if (accounts.isEmpty())
        return std::nullopt;
    // The first in the store's order, so the choice changes if that order does.
    return accounts.first().id;
}

void AutoStartDriver::setStatus(const QString &status)
{
    if (m_services.setStatus)
        m_services.setStatus(status);
}

void AutoStartDriver::checkSchedule()
{
    const ClaudeCodeIntegration::ClaudeCodeState state = m_services.claudeCode();
    const UsageCore::Timestamp at = now();
    // A run under way: the time is looked at again on a later tick.
    if (isRunning())
        return;
    if (!AutoStart::due(state.autoStart, at, m_services.zone, m_services.locale))
        return;
    const std::optional<AccountID> account = chooseAccount(state.autoStart.account);

    // The time is used up before anything else happens.
    ClaudeCodeIntegration::ClaudeCodeState next = state;
    // Stored even when no account is found or the run is skipped below, so later ticks don't act
    // on the same time again. The copy keeps the rest of the state, which is handed over as a
    // whole.
    next.autoStart.lastRun = at;
    m_services.changeClaudeCode(next);
    if (!account)
        return;

    // Stays empty when the account has no snapshot yet or its snapshot lacks this metric.
    std::optional<UsageCore::UsageWindow> window;
    const auto &snapshots = m_services.store->snapshots();
    const auto found = snapshots.constFind(*account);
    if (found != snapshots.constEnd()) {
        if (const auto reading = (*found)[UsageCore::MetricID::claudeSession()])
            window = reading->value.window();
    }
    // Three answers: none when it can't be told, false while a window runs, true when idle. Only
    // the last starts a run, so test idle itself before its value.
    const std::optional<bool> idle = AutoStart::windowIsIdle(window, at);
    const QString time = shortTime(at, m_services.zone, m_services.locale);
    if (!idle) {
        setStatus(Tr::tr("Skipped at %1: this plan reports no 5-hour window.").arg(time));
    } else if (!*idle) {
        setStatus(Tr::tr("Skipped at %1: the 5-hour window was already running.").arg(time));
    } else {
        run(account, true);
    }
}

void AutoStartDriver::run(std::optional<AccountID> account, bool scheduled)
{
    const ClaudeCodeIntegration::ClaudeCodeState state = m_services.claudeCode();
    const std::optional<AccountID> chosen = chooseAccount(account);
    std::optional<QString> folder;
    if (chosen) {
        // The first launcher of the account wins. With none, folder stays empty: a single Claude
        // account still runs that way, while with two the check below stops it.
        for (const auto &launcher : state.launchers.launchers) {
            if (launcher.account == *chosen) {
                folder = launcher.configDirectory;
                break;
            }
        }
        // Without its own launcher only the one Claude account may use
        // Claude Code's default folder; another account would start the
        // wrong account's window.
        if (!folder && claudeAccounts().size() > 1) {
            // This return comes before the count goes up, so no finished() is owed for it.
            const QString message = Tr::tr("This account has no launcher.");
            setStatus(Tr::tr("Didn't start: %1").arg(message));
            qCWarning(UsageCore::lcApp).noquote() << QStringLiteral("Auto-start failed: %1").arg(message);
            return;
        }
    }
    // A count and not a flag, because a manual start isn't held back by a run under way. It goes
    // up before perform(), which can reach finished() before run() returns if nothing suspends.
    ++m_running;
    if (m_services.setAutoStarting)
        m_services.setAutoStarting(true);
    qCInfo(UsageCore::lcApp).noquote() << QStringLiteral("Auto-start: running claude (%1)")
                                              .arg(scheduled ? QStringLiteral("scheduled") : QStringLiteral("manual"));
    // The returned task isn't kept; the coroutine goes on by itself after this call.
    perform(QPointer<AutoStartDriver>(this), m_services.run, folder);
}

// Static, with its arguments by value, so that nothing in it depends on the driver, which may be
// deleted during the wait. The QPointer is then null and the outcome is dropped.
QCoro::Task<void> AutoStartDriver::perform(QPointer<AutoStartDriver> self, Run run, std::optional<QString> folder)
{
    AutoStart::Outcome outcome = AutoStart::Outcome::started();
    try {
        outcome = co_await run(std::move(folder), runTimeout);
    } catch (const std::exception &error) {
        // An exception becomes a failed outcome, so finished() is still reached and the count
        // comes down again.
        outcome = AutoStart::Outcome::failed(QString::fromUtf8(error.what()));
    }
    if (self)
        self->finished(outcome);
}

void AutoStartDriver::finished(const AutoStart::Outcome &outcome)
{
    // Still starting while any other run is under way.
    m_running = std::max(0, m_running - 1);
    // With two runs under way, the first to end takes the count from 2 to 1 and the pane still
    // shows a start in progress.
    if (m_services.setAutoStarting)
        m_services.setAutoStarting(m_running > 0);
    if (!outcome.isStarted()) {
        setStatus(Tr::tr("Didn't start: %1").arg(outcome.message));
        qCWarning(UsageCore::lcApp).noquote() << QStringLiteral("Auto-start failed: %1").arg(outcome.message);
        return;
    }
    // The time shown is when the run ended, not when it was asked for.
    setStatus(Tr::tr("Started at %1.")
                  .arg(shortTime(now(), m_services.zone, m_services.locale)));
    qCInfo(UsageCore::lcApp).noquote() << QStringLiteral("Auto-start: done");
    // The new window shows once the provider has seen the run.
    QTimer::singleShot(std::max(0, m_services.refreshDelayMs), this, [this] {
        // The timer has the driver as its context, so this isn't called if the driver is deleted
        // during the pause.
        if (m_services.refresh)
            m_services.refresh();
    });
}

} // namespace App
