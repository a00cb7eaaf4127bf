/*
 * Builds the status menu from callbacks that report the current state and callbacks that carry out
 * clicks. makeModel fills a model and gives it a hook that runs build again before it is shown, so
 * the entries follow the accounts, settings and sign-in state of that moment. build collects the
 * entries in order, leaves out those that do not apply and calls the submenu builders. The entries
 * share one immutable set of actions. Settings are changed by reading the current ones, altering
 * one field and handing them back. The store must be present; the other sources may be missing.
 */
#include "menu/StatusMenu.h"

#include "Tr.h"
#include "UsageCore/ClockStyle.h"
#include "UsageCore/Log.h"
#include "UsageCore/UsageFormat.h"
#include "UsageEngine/UsageStore.h"

#include <QCoreApplication>

#include <algorithm>
#include <climits>
#include <cmath>

namespace App {

using Platform::MenuItem;
using Platform::MenuModel;
using UsageCore::AccountID;
using UsageCore::ProviderID;
using UsageEngine::AppSettings;

namespace {

// Used for lines that only inform. The identity matters where the text differs between builds, as
// in the refresh line with its running times.
MenuItem disabled(const QString &title, const QString &identity = QString())
{
    MenuItem item;
    item.title = title;
    item.identity = identity;
    item.enabled = false;
    return item;
}

// An entry that stands for `identity` whatever its title reads.
MenuItem identified(MenuItem item, const QString &identity)
{
    item.identity = identity;
    return item;
}

MenuItem submenu(const QString &title, std::shared_ptr<MenuModel> menu)
{
    MenuItem item;
    item.title = title;
    item.submenu = std::move(menu);
    return item;
}

MenuItem checked(const QString &title, bool on, std::function<void()> action)
{
    MenuItem item = MenuItem::withAction(title, QKeySequence(), std::move(action));
    item.checkable = true;
    item.check = on ? MenuItem::Check::on : MenuItem::Check::off;
    return item;
}

// Runs the action when it was installed.
template <typename F, typename... Args>
void call(const F &function, Args &&...args)
{
    if (function)
        function(std::forward<Args>(args)...);
}

// Takes the getter and the actions rather than a StatusMenu, so that interval entries can call it
// with their own captured copies after the menu object is gone.
void applyInterval(const std::function<AppSettings()> &settings, const std::shared_ptr<const StatusMenu::Actions> &actions,
                   double seconds)
{
    // std::max below would let NaN through, since comparisons with it are false, and infinity as
    // well, so both are refused here.
    if (!settings || !actions->applySettings || !std::isfinite(seconds))
        return;
    // Reads the settings anew, so that other fields changed since the menu was built are kept.
    AppSettings next = settings();
    next.setRefreshInterval(std::max(seconds, AppSettings::minimumRefreshInterval));
    actions->applySettings(next);
    // Reads the settings back, so the log shows the interval in force after the change, cut to
    // whole seconds, and not the one asked for.
    qCInfo(UsageCore::lcApp).noquote()
        << QStringLiteral("Refresh interval set to %1 s").arg(qint64(settings().refreshInterval()));
}

} // namespace

// The actions move into one shared const object. Copies of this menu and the lambdas of its
// entries hold on to it, so it lives as long as the last of them. m_actions is never null after
// this, though single callbacks inside may be empty, which is why call tests them.
StatusMenu::StatusMenu(Sources sources, Actions actions)
    : m_sources(std::move(sources)), m_actions(std::make_shared<const Actions>(std::move(actions)))
{
    // Checked in debug builds only; build and the submenu builders use the store without testing
    // it.
    Q_ASSERT(m_sources.store);
}

// Whole minutes from 60 seconds up are given in minutes, the rest in seconds: 300 gives 5 minutes,
// 90 gives 90 seconds. One minute has its own text, and other counts go through the translation's
// plural form.
QString StatusMenu::describeInterval(UsageCore::Duration seconds)
{
    if (seconds >= 60 && std::fmod(seconds, 60.0) == 0) {
        const qint64 minutes = qint64(seconds / 60);
        if (minutes == 1)
            return Tr::tr("1 minute");
        return Tr::tr("%n minutes", nullptr, int(std::min<qint64>(minutes, INT_MAX)));
    }
    // Converting NaN, infinity or a huge double to an integer is undefined, so the value is made
    // finite and bounded first; NaN and infinity become 0. Infinity gets this far because its fmod
    // is NaN. The second clamp fits the number into the int that the plural form takes.
    const double whole = std::isfinite(seconds) ? std::trunc(std::clamp(seconds, -9.0e15, 9.0e15)) : 0;
    return Tr::tr("%n seconds", nullptr, int(std::clamp<qint64>(qint64(whole), INT_MIN, INT_MAX)));
}

// A last refresh later than now, as after the clock was set back, also counts as one second old.
// Unless nextIn is positive, the second half of the line is left out.
QString StatusMenu::refreshLine(UsageCore::Timestamp lastRefresh, UsageCore::Timestamp now, UsageCore::Duration nextIn)
{
    // An age is never under a second, so it reads "<1m", never "now".
    const UsageCore::Duration age = std::max(1.0, now - lastRefresh);
    QString line = Tr::tr("Updated %1 ago").arg(UsageCore::UsageFormat::countdown(age));
    if (nextIn > 0)
        line += Tr::tr(" · next in %1").arg(UsageCore::UsageFormat::countdown(nextIn));
    return line;
}

// An interval outside the standard choices is added in its sorted place, so that the menu has an
// entry to check. If the choices were 60 and 300, a current 120 would give 60, 120, 300.
QList<UsageCore::Duration> StatusMenu::intervalChoices(UsageCore::Duration current)
{
    QList<UsageCore::Duration> values = AppSettings::refreshChoices();
    if (!values.contains(current)) {
        values.append(current);
        std::stable_sort(values.begin(), values.end());
    }
    return values;
}

// Takes the same path as the menu entries, so the same lower bound applies.
void StatusMenu::setRefreshInterval(double seconds) const
{
    applyInterval(m_sources.settings, m_actions, seconds);
}

// The hook captures a copy of this object, not this, so the model can outlive the StatusMenu. It
// receives the model as an argument and holds no shared pointer to it, which would form a cycle.
// The direct call to build fills the model for readers that come before the first showing.
std::shared_ptr<MenuModel> StatusMenu::makeModel() const
{
    auto model = std::make_shared<MenuModel>();
    const StatusMenu copy = *this;
    model->onAboutToShow = [copy](MenuModel &menu) { copy.build(menu); };
    build(*model);
    return model;
}

void StatusMenu::build(MenuModel &menu) const
{
    const auto actions = m_actions;
    const auto &accounts = m_sources.store->accounts();
    const auto &states = m_sources.store->states();
    const bool hasAccounts = !accounts.isEmpty();
    const bool signingIn = m_sources.isSigningIn && m_sources.isSigningIn();
    // Read once for this build, so the check marks of both settings submenus come from the same
    // state.
    const AppSettings settings = m_sources.settings ? m_sources.settings() : AppSettings();
    const UsageCore::Timestamp now = m_sources.now ? m_sources.now() : 0;

    // Entries gather in a local list that is assigned at the end, so a repeated build replaces the
    // old entries instead of adding to them.
    QList<MenuItem> items;
    if (!hasAccounts) {
        items.append(disabled(Tr::tr("No accounts yet. Sign in to see your usage.")));
        items.append(MenuItem::withAction(Tr::tr("Set Up Tallybird…"), QKeySequence(),
                                          [actions] { call(actions->showSetup); }));
    }
    for (const auto &account : accounts) {
        // An account without a recorded state is skipped, the same as one whose sign-in still
        // holds.
        const auto state = states.constFind(account.id);
        if (state == states.constEnd() || state->kind != UsageEngine::AccountState::Kind::needsReauth)
            continue;
        const ProviderID provider = account.provider;
        const AccountID id = account.id;
        // Both names go into one arg call, which fills the markers in a single pass, so a name
        // that contains %2 is left as it is. The action passes the account id along, so the
        // sign-in is tied to this account.
        items.append(identified(
            MenuItem::withAction(Tr::tr("Sign In Again to %1 (%2)…").arg(provider.displayName(), account.displayName()),
                                 QKeySequence(),
                                 [actions, provider, id] { call(actions->signIn, provider, std::optional<AccountID>(id)); }),
            QStringLiteral("signInAgain:") + id.rawValue));
    }
    if (hasAccounts) {
        if (m_sources.editorMenu) {
            // The editor menu is made anew for each build; a null result leaves the entry out.
            if (auto editor = m_sources.editorMenu())
                items.append(submenu(Tr::tr("Menu Bar"), std::move(editor)));
        }
        items.append(MenuItem::withAction(Tr::tr("Refresh Now"), QKeySequence(Qt::CTRL | Qt::Key_R),
                                          [actions] { call(actions->refreshNow); }));
        items.append(submenu(Tr::tr("Refresh Every"), refreshIntervalMenu(settings)));
        items.append(submenu(Tr::tr("Reset Times"), resetTimesMenu(settings)));
        if (const auto last = m_sources.store->lastRefresh()) {
            // Without a source the delay is 0, which makes refreshLine drop its second half.
            const UsageCore::Duration next = m_sources.delayUntilNextTick ? m_sources.delayUntilNextTick() : 0;
            items.append(disabled(refreshLine(*last, now, next), QStringLiteral("refreshLine")));
        }
        items.append(MenuItem::separator());
    }
    // While a sign-in runs, a waiting line and "Cancel Sign-In" stand in place of the two provider
    // entries. The keyring state only selects the wording, so it is asked for only here.
    if (signingIn) {
        const bool keyring = m_sources.isWaitingForKeyring && m_sources.isWaitingForKeyring();
        items.append(disabled(keyring ? Tr::tr("Waiting for the keyring to save the sign-in…")
                                      : Tr::tr("Waiting for sign-in in your browser…"),
                              QStringLiteral("signInWaiting")));
        items.append(MenuItem::withAction(Tr::tr("Cancel Sign-In"), QKeySequence(),
                                          [actions] { call(actions->cancelSignIn); }));
    } else {
        items.append(MenuItem::withAction(Tr::tr("Sign In with Claude…"), QKeySequence(), [actions] {
            // The empty account id sets this apart from the entries above that sign in again to a
            // known account.
            call(actions->signIn, ProviderID(ProviderID::claude), std::optional<AccountID>());
        }));
        items.append(MenuItem::withAction(Tr::tr("Sign In with ChatGPT…"), QKeySequence(), [actions] {
            call(actions->signIn, ProviderID(ProviderID::codex), std::optional<AccountID>());
        }));
    }
    if (hasAccounts)
        items.append(submenu(Tr::tr("Sign Out"), signOutMenu()));
    items.append(MenuItem::separator());

    if (m_sources.launchers) {
        const auto launchers = m_sources.launchers();
        // With fewer than two launchers there is nothing to choose between.
        if (launchers.launchers.size() >= 2)
            items.append(submenu(Tr::tr("claude-auto Account"), launcherMenu(launchers)));
    }
    if (hasAccounts) {
        items.append(MenuItem::withAction(Tr::tr("History…"), QKeySequence(), [actions] { call(actions->showHistory); }));
    }
    items.append(MenuItem::withAction(Tr::tr("About Tallybird"), QKeySequence(), [actions] { call(actions->showAbout); }));
    if (m_sources.updater) {
        // Copied so that the entry's action keeps its own callbacks, independent of this object.
        const Updater updater = *m_sources.updater;
        const std::optional<QString> version = updater.availableVersion ? updater.availableVersion() : std::nullopt;
        // A known version changes the title only; the action is the same check in both cases, and
        // the fixed identity keeps it one entry.
        MenuItem item = MenuItem::withAction(version ? Tr::tr("Install Update %1…").arg(*version) : Tr::tr("Check for Updates…"),
                                             QKeySequence(), [updater] { call(updater.check); });
        // A missing canCheck callback counts as no, so the entry is then disabled.
        item.enabled = updater.canCheck && updater.canCheck();
        items.append(identified(item, QStringLiteral("update")));
    }
    items.append(MenuItem::withAction(Tr::tr("Settings…"), QKeySequence(Qt::CTRL | Qt::Key_Comma),
                                      [actions] { call(actions->showSettings); }));
    items.append(MenuItem::withAction(Tr::tr("Quit Tallybird"), QKeySequence(Qt::CTRL | Qt::Key_Q),
                                      [actions] { call(actions->quit); }));
    menu.items = items;
}

std::shared_ptr<MenuModel> StatusMenu::refreshIntervalMenu(const AppSettings &settings) const
{
    auto menu = std::make_shared<MenuModel>();
    const auto actions = m_actions;
    const auto getter = m_sources.settings;
    const double current = settings.refreshInterval();
    // Comparing doubles with == works here, because intervalChoices puts current itself into the
    // list when it is not there already.
    for (const double value : intervalChoices(current)) {
        menu->items.append(identified(checked(describeInterval(value), value == current,
                                              [getter, actions, value] { applyInterval(getter, actions, value); }),
                                      QStringLiteral("interval:%1").arg(value)));
    }
    return menu;
}

std::shared_ptr<MenuModel> StatusMenu::resetTimesMenu(const AppSettings &settings) const
{
    auto menu = std::make_shared<MenuModel>();
    const auto actions = m_actions;
    const auto getter = m_sources.settings;
    for (const auto style : UsageCore::allClockStyles()) {
        menu->items.append(identified(
            checked(UsageCore::displayName(style), style == settings.clockStyle,
                    [getter, actions, style] {
                        if (!getter || !actions->applySettings)
                            return;
                        // Starts from the settings at the click, not those the menu was built
                        // with, so only the clock style changes.
                        AppSettings next = getter();
                        next.clockStyle = style;
                        actions->applySettings(next);
                    }),
            QStringLiteral("clockStyle:") + UsageCore::rawValue(style)));
    }
    return menu;
}

std::shared_ptr<MenuModel> StatusMenu::signOutMenu() const
{
    auto menu = std::make_shared<MenuModel>();
    const auto actions = m_actions;
    for (const auto &account : m_sources.store->accounts()) {
        const AccountID id = account.id;
        // Signs out at once, without a question.
        menu->items.append(identified(MenuItem::withAction(account.provider.displayName() + QStringLiteral(" · ")
                                                               + account.displayName(),
                                                           QKeySequence(), [actions, id] { call(actions->signOut, id); }),
                                      QStringLiteral("signOut:") + id.rawValue));
    }
    return menu;
}

std::shared_ptr<MenuModel> StatusMenu::launcherMenu(const ClaudeCodeIntegration::LauncherSettings &launchers) const
{
    auto menu = std::make_shared<MenuModel>();
    const auto actions = m_actions;
    for (const auto &launcher : launchers.launchers) {
        const auto account = m_sources.store->account(launcher.account);
        // A launcher can name an account that the store does not have; its command then stands in
        // for the display name.
        const QString name = account ? account->displayName() : launcher.command;
        const AccountID id = launcher.account;
        // Without an active account no launcher is checked.
        const bool active = launchers.activeAccount && *launchers.activeAccount == launcher.account;
        // The identity joins account and command, so two launchers of one account remain distinct
        // entries.
        menu->items.append(identified(checked(name + QStringLiteral(" (") + launcher.command + QStringLiteral(")"), active,
                                              [actions, id] { call(actions->setActiveLauncher, id); }),
                                      QStringLiteral("launcher:") + id.rawValue + QLatin1Char(':') + launcher.command));
    }
    return menu;
}

} // namespace App
