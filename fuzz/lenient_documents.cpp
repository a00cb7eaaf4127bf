// Feeds arbitrary bytes to every document that is read leniently (settings,
// alert state, shortcuts, menu-bar layout, Claude Code state, accounts) and
// to the status page reader. Whatever decodes must survive its first save:
// the saved bytes decode to a value equal to the one first decoded (less
// only what the design drops on saving, such as labels of limits an item
// does not show), so a field lost on every save fails; and from then on the
// encoding is stable, byte for byte. Only decoding and encoding errors may
// come out; nothing may crash.
// fuzz-libs: UsageEngine Shortcuts MenuBarUI ClaudeCodeIntegration
#include "ClaudeCodeIntegration/ClaudeCodeState.h"
#include "MenuBarUI/MenuBarLayout.h"
#include "Shortcuts/ShortcutSettings.h"
#include "UsageCore/DecodingError.h"
#include "UsageCore/Error.h"
#include "UsageCore/Json.h"
#include "UsageEngine/Account.h"
#include "UsageEngine/AlertState.h"
#include "UsageEngine/AppSettings.h"
#include "UsageEngine/StatusPage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {

// The bytes as the document stores write them.
template <class T>
std::optional<QByteArray> encode(const T &value)
{
    try {
        return UsageCore::Json::pretty(QJsonValue(value.toJson()));
    } catch (const UsageCore::Error &) {
        return std::nullopt; // e.g. a time that has no ISO 8601 form
    }
}

// A document's top level: an object or an array (null for anything else).
QJsonValue topLevel(const QByteArray &bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (document.isArray())
        return document.array();
    if (document.isObject())
        return document.object();
    return QJsonValue();
}

// The value as a save keeps it: what the design drops on saving is gone.
template <class T>
T asSaved(T value)
{
    return value;
}

template <>
MenuBarUI::MenuBarLayout asSaved(MenuBarUI::MenuBarLayout layout)
{
    // An item keeps labels only for the limits it shows.
    for (MenuBarUI::MenuBarItem &item : layout.items) {
        for (auto it = item.slotLabels.begin(); it != item.slotLabels.end();) {
            if (item.refs.contains(it.key()))
                ++it;
            else
                it = item.slotLabels.erase(it);
        }
    }
    return layout;
}

template <class T>
void roundTrip(const QJsonValue &input)
{
    std::optional<T> first;
    try {
        first = T::fromJson(input);
    } catch (const UsageCore::Error &) {
        return;
    }
    const auto bytes = encode(*first);
    if (!bytes)
        return;
    T second;
    T third;
    try {
        second = T::fromJson(topLevel(*bytes));
        // Nothing read is lost by the first save.
        if (!(second == asSaved(*first)))
            std::abort();
        if (encode(second) != bytes)
            std::abort();
        third = T::fromJson(topLevel(*bytes));
    } catch (const UsageCore::Error &) {
        std::abort(); // what we wrote, we must read
    }
    if (!(third == second))
        std::abort();
}

// The account list: an array of accounts; one bad account spoils the list.
struct AccountList {
    QList<UsageEngine::Account> accounts;

    QJsonArray toJson() const
    {
        QJsonArray array;
        for (const auto &account : accounts)
            array.append(account.toJson());
        return array;
    }
    static AccountList fromJson(const QJsonValue &value)
    {
        if (!value.isArray())
            throw UsageCore::DecodingError(QStringLiteral("not an array"));
        AccountList list;
        for (const QJsonValue &element : value.toArray())
            list.accounts.append(UsageEngine::Account::fromJson(element));
        return list;
    }
    bool operator==(const AccountList &) const = default;
};

void statusPage(const QByteArray &bytes)
{
    using UsageEngine::ServiceStatus;
    std::optional<ServiceStatus> first;
    try {
        first = UsageEngine::StatusPage::parse(bytes, 1767000000);
    } catch (const UsageCore::Error &) {
        return;
    }
    const QJsonObject status{{QStringLiteral("indicator"), ServiceStatus::rawValue(first->indicator)},
                             {QStringLiteral("description"), first->description}};
    const QByteArray again = UsageCore::Json::compact(QJsonObject{{QStringLiteral("status"), status}});
    if (!(UsageEngine::StatusPage::parse(again, 1767000000) == *first))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    statusPage(bytes);
    const QJsonValue input = topLevel(bytes);
    if (input.isNull())
        return 0;
    roundTrip<UsageEngine::AppSettings>(input);
    roundTrip<UsageEngine::AlertState>(input);
    roundTrip<Shortcuts::ShortcutSettings>(input);
    roundTrip<MenuBarUI::MenuBarLayout>(input);
    roundTrip<AccountList>(input);
    roundTrip<ClaudeCodeIntegration::ClaudeCodeState>(input);
    return 0;
}
