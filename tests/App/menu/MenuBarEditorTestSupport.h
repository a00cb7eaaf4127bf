#pragma once
// Shared pieces of the menu-bar editor tests: a prompt that answers on its
// own, a fixture holding the store and the layout the editor edits, and a
// one-line-per-entry reading of a menu model.

#include "menu/MenuBarEditor.h"
#include "menu/TextPrompt.h"

#include "MenuBarUI/MenuBarLayout.h"
#include "Platform/Gui/MenuModel.h"
#include "UsageCore/MetricReading.h"
#include "UsageCore/UsageSnapshot.h"
#include "UsageEngine/Account.h"
#include "UsageEngine/UsageStore.h"

#include <QCoroTask>
#include <QList>
#include <QStringList>
#include <QTest>

#include <functional>
#include <memory>

namespace EditorTest {

using MenuBarUI::MenuBarItem;
using MenuBarUI::MenuBarLayout;
using MenuBarUI::MenuBarStyle;
using Platform::MenuItem;
using Platform::MenuModel;
using UsageCore::AccountID;
using UsageCore::MetricID;
using UsageCore::MetricRef;
using UsageCore::ProviderID;

inline constexpr double now = 1741000000;

inline const AccountID claudeId{QStringLiteral("aaaaaaaa-0000-4000-8000-000000000001")};
inline const AccountID codexId{QStringLiteral("aaaaaaaa-0000-4000-8000-000000000002")};
inline const AccountID consoleId{QStringLiteral("aaaaaaaa-0000-4000-8000-000000000003")};
inline const AccountID secondClaudeId{QStringLiteral("aaaaaaaa-0000-4000-8000-000000000004")};

inline UsageEngine::Account account(const AccountID &id, ProviderID provider, const QString &label,
                                    std::optional<QString> nickname = std::nullopt)
{
    return UsageEngine::Account(id, provider, label, std::move(nickname), false, Auth::CredentialOrigin::app,
                                std::nullopt, now);
}

// A reading at 0 %; only its metric and name matter to the editor.
inline UsageCore::MetricReading reading(const MetricID &metric, std::optional<QString> displayName = std::nullopt)
{
    UsageCore::MetricReading reading;
    reading.metric = metric;
    reading.displayName = std::move(displayName);
    reading.source = UsageCore::SourceID(QStringLiteral("test"));
    reading.fetchedAt = now;
    return reading;
}

inline UsageCore::UsageSnapshot snapshot(const AccountID &id, ProviderID provider,
                                         const QList<UsageCore::MetricReading> &readings)
{
    return UsageCore::UsageSnapshot(id, provider, std::nullopt, readings, now);
}

inline MenuBarItem item(const QString &uuid, QList<MetricRef> refs, MenuBarStyle style = MenuBarStyle::percent)
{
    MenuBarItem result;
    result.id = QUuid(uuid);
    result.refs = std::move(refs);
    result.style = style;
    return result;
}

inline const QString firstItemId = QStringLiteral("11111111-1111-4111-8111-111111111111");
inline const QString secondItemId = QStringLiteral("22222222-2222-4222-8222-222222222222");
inline const QString thirdItemId = QStringLiteral("33333333-3333-4333-8333-333333333333");

// Answers every question through `answer` (synchronously: the action has
// finished when the menu entry returns) and keeps the questions asked.
class FakePrompt final : public App::TextPrompt {
public:
    std::function<App::TextPromptAnswer(const App::TextPromptRequest &)> answer;
    QList<App::TextPromptRequest> requests;

    QCoro::Task<App::TextPromptAnswer> ask(App::TextPromptRequest request) override
    {
        requests.append(request);
        co_return answer ? answer(request) : App::TextPromptAnswer{};
    }

    void answerWith(int button, const QString &text)
    {
        answer = [button, text](const App::TextPromptRequest &) { return App::TextPromptAnswer{button, text}; };
    }
};

// The store, the layout and the editor between them; `changes` lists every
// layout handed to the setter.
struct Fixture {
    UsageEngine::UsageStore store;
    MenuBarLayout layout;
    QList<MenuBarLayout> changes;
    std::shared_ptr<FakePrompt> prompt = std::make_shared<FakePrompt>();
    std::unique_ptr<App::MenuBarEditor> editor;

    Fixture()
    {
        editor = std::make_unique<App::MenuBarEditor>(
            &store, [this] { return layout; },
            [this](MenuBarLayout next) {
                changes.append(next);
                layout = next;
            },
            prompt);
    }

    std::shared_ptr<MenuModel> menu() { return editor->makeMenu(); }
};

// The entry titled `title` directly in `menu`; fails the test when missing.
inline const MenuItem *entry(const MenuModel &menu, const QString &title)
{
    for (const MenuItem &item : menu.items) {
        if (!item.isSeparator && item.title == title)
            return &item;
    }
    return nullptr;
}

// The n-th (0-based) entry titled `title` directly in `menu`.
inline const MenuItem *entry(const MenuModel &menu, const QString &title, int occurrence)
{
    int seen = 0;
    for (const MenuItem &item : menu.items) {
        if (!item.isSeparator && item.title == title && seen++ == occurrence)
            return &item;
    }
    return nullptr;
}

// One line per entry: "-" for a separator; otherwise "# " before a header,
// two spaces per indentation level, "[x] ", "[-] " or "[ ] " for a
// checkable entry, the title, " >" for a submenu and " (off)" when
// disabled (headers and separators are never enabled, so not marked).
inline QStringList lines(const MenuModel &menu)
{
    QStringList result;
    for (const MenuItem &item : menu.items) {
        if (item.isSeparator) {
            result.append(QStringLiteral("-"));
            continue;
        }
        QString line(item.indent * 2, QLatin1Char(' '));
        if (item.isHeader)
            line += QStringLiteral("# ");
        if (item.checkable || item.check != MenuItem::Check::off) {
            switch (item.check) {
            case MenuItem::Check::on:
                line += QStringLiteral("[x] ");
                break;
            case MenuItem::Check::mixed:
                line += QStringLiteral("[-] ");
                break;
            case MenuItem::Check::off:
                line += QStringLiteral("[ ] ");
                break;
            }
        }
        line += item.title;
        if (item.submenu)
            line += QStringLiteral(" >");
        if (!item.enabled && !item.isHeader)
            line += QStringLiteral(" (off)");
        result.append(line);
    }
    return result;
}

// The appearance group for the default appearance, as lines.
inline QStringList defaultAppearanceLines()
{
    return {
        QStringLiteral("Colors >"),
        QStringLiteral("[x] Show Percent Used"),
        QStringLiteral("[ ] Show Percent Remaining"),
        QStringLiteral("-"),
        QStringLiteral("[x] Show Time Marker"),
        QStringLiteral("[x] Color by Pace"),
        QStringLiteral("[x] Show Provider Icons"),
    };
}

// Runs an entry's action; fails the test when it has none.
inline bool run(const MenuItem *item)
{
    if (!item || !item->action)
        return false;
    item->action();
    return true;
}

} // namespace EditorTest
