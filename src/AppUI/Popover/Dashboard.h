#pragma once

#include "UsageCore/AccountID.h"
#include "UsageCore/ClockStyle.h"
#include "UsageCore/MetricID.h"
#include "UsageCore/MetricReading.h"
#include "UsageCore/Pace.h"
#include "UsageCore/ProviderID.h"
#include "UsageCore/SourceID.h"
#include "UsageCore/Timestamp.h"
#include "UsageCore/UsageLevel.h"
#include "UsageCore/UsageWindow.h"
#include "UsageEngine/ServiceStatus.h"
#include "UsageEngine/StatusPage.h"

#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <functional>
#include <optional>

namespace UsageEngine {
struct Account;
class UsageStore;
} // namespace UsageEngine

namespace AppUI {

class DashboardRowMemo;

// The popover's plain view model, made from the usage store: one section per
// account, one line per status page in use and a refresh footer. Every text
// is ready to show. Nothing here keeps state.
struct Dashboard {
    // One reading, ready to draw as a list row or a card.
    struct Row {
        UsageCore::MetricID id;
        QString title;
        QString value;
        // Gauge fill, 0…1.
        std::optional<double> fraction;
        std::optional<UsageCore::UsageLevel> level;
        // Where an even use of the window would stand now, 0…1.
        std::optional<double> timeMarker;
        std::optional<UsageCore::Pace::Status> pace;
        std::optional<QString> resetLine;
        std::optional<QString> paceLine;
        bool isStale = false;
        // The title without the provider's name, for card captions.
        QString shortTitle;
        std::optional<QString> remainingText;
        std::optional<QString> resetShort;
        std::optional<QString> paceShort;
        bool isMoney = false;

        friend bool operator==(const Row &, const Row &) = default;
    };

    struct Banner {
        enum class Kind { signInAgain, failed, stale, paused };
        Kind kind = Kind::stale;
        QString message;

        friend bool operator==(const Banner &, const Banner &) = default;
    };

    struct AccountSection {
        UsageCore::AccountID id;
        UsageCore::ProviderID provider;
        // "Claude", "ChatGPT · Codex", "Claude API".
        QString title;
        // The subtitle's parts: the label, or the display name and the label
        // when they differ.
        QStringList subtitleParts;
        // The label, or "<display name> · <label>".
        QString subtitle() const { return subtitleParts.join(subtitleSeparator()); }
        std::optional<QString> plan;
        std::optional<Banner> banner;
        QList<Row> rows;
        bool isRefreshing = false;
        // "via <source>" when the readings did not come from the primary source.
        std::optional<QString> sourceNote;
        QString tabLabel;
        // The banner reports a failure or asks for a new sign-in.
        bool needsAttention = false;
        // Only what the account's tab shows: the ids, titles and labels and
        // the two flags; no readings, banner, plan or source note.
        bool isSummary = false;

        friend bool operator==(const AccountSection &, const AccountSection &) = default;
    };

    struct StatusLine {
        UsageEngine::StatusPage page;
        // "Claude: All Systems Operational" (never translated).
        QString text;
        UsageEngine::ServiceStatus::Indicator indicator = UsageEngine::ServiceStatus::Indicator::unknown;

        friend bool operator==(const StatusLine &, const StatusLine &) = default;
    };

    // A provider's primary usage source.
    struct SourceInfo {
        UsageCore::SourceID id;
        QString name;
    };
    using PrimarySource = std::function<std::optional<SourceInfo>(UsageCore::ProviderID)>;
    using SourceName = std::function<std::optional<QString>(UsageCore::ProviderID, const UsageCore::SourceID &)>;

    QList<AccountSection> accounts;
    QList<StatusLine> statuses;
    // "Updated 5m ago · next in 1m"; none before the first snapshot.
    std::optional<QString> footer;

    friend bool operator==(const Dashboard &, const Dashboard &) = default;

    // Builds the dashboard at `now`, its rows through `memo` when given. The two lookups are used only during
    // the call; empty ones count as answering none. Ages are at least one
    // second, so a snapshot from "now" reads "<1m ago". With `detailedOnly`,
    // only that account's section is complete; the others hold what their
    // tab shows (see AccountSection::isSummary). GUI thread (reads the
    // store).
    static Dashboard make(const UsageEngine::UsageStore &store,
                          const QHash<UsageEngine::StatusPage, UsageEngine::ServiceStatus> &statuses,
                          UsageCore::ClockStyle clock, UsageCore::Timestamp now,
                          std::optional<UsageCore::Duration> nextRefresh, const PrimarySource &primarySource,
                          const SourceName &sourceName, const QTimeZone &zone = QTimeZone::systemTimeZone(),
                          const QLocale &locale = QLocale(), DashboardRowMemo *memo = nullptr,
                          const std::optional<UsageCore::AccountID> &detailedOnly = std::nullopt);

    // The dashboard make() gave, brought to `now` when only the time has
    // moved since: its complete sections and its footer are made again, its
    // summaries and status lines kept. False, and nothing changed, when the
    // store's accounts are no longer those of the dashboard.
    bool renewTimes(const UsageEngine::UsageStore &store, UsageCore::ClockStyle clock, UsageCore::Timestamp now,
                    std::optional<UsageCore::Duration> nextRefresh, const PrimarySource &primarySource,
                    const SourceName &sourceName, const QTimeZone &zone, const QLocale &locale,
                    DashboardRowMemo *memo = nullptr);

    // The tab label of one of several accounts of a provider: an e-mail
    // address gives its local part.
    static QString shortAccountName(const QString &displayName);
    // What joins the parts of a subtitle: " · ".
    static QString subtitleSeparator() { return QStringLiteral(" \u00B7 "); }

    // One reading as a row.
    static Row row(const UsageCore::MetricReading &reading, UsageCore::Timestamp now, UsageCore::ClockStyle clock,
                   const QTimeZone &zone = QTimeZone::systemTimeZone(), const QLocale &locale = QLocale());
    // The clock time of a reset as the reset line ends ("Tue 3:00 PM").
    using ResetClock = std::function<QString(UsageCore::Timestamp reset)>;
    // row() with the reset's clock time from `resetClock`.
    static Row row(const UsageCore::MetricReading &reading, UsageCore::Timestamp now, const QLocale &locale,
                   const ResetClock &resetClock);
    // The part of a reading's row that is the same at any time: all of a
    // money row; a window's row but for fillTimes().
    static Row timelessRow(const UsageCore::MetricReading &reading, const QLocale &locale);
    // What a window's row shows of the time: the pace and its marker, the
    // reset line and the pace line.
    static void fillTimes(Row &row, const UsageCore::UsageWindow &window, UsageCore::Timestamp now,
                          const ResetClock &resetClock);
    // One account's section at `now` (a summary: what its tab shows).
    static AccountSection section(const UsageEngine::UsageStore &store, const UsageEngine::Account &account,
                                  bool severalOfProvider, bool summary, UsageCore::ClockStyle clock,
                                  UsageCore::Timestamp now, const PrimarySource &primarySource,
                                  const SourceName &sourceName, const QTimeZone &zone, const QLocale &locale,
                                  DashboardRowMemo *memo);
    // "Updated 5m ago · next in 1m"; none before the first refresh.
    static std::optional<QString> footerText(std::optional<UsageCore::Timestamp> lastRefresh,
                                             UsageCore::Timestamp now,
                                             std::optional<UsageCore::Duration> nextRefresh);
    // "Under pace · about 80% at reset", "Ahead of pace · runs out in 2h"…
    static std::optional<QString> paceLine(const UsageCore::Pace &pace, double usedPercent);
    // "Under pace", "On pace", "Ahead of pace", "Limit reached".
    static std::optional<QString> paceShort(const UsageCore::Pace &pace, double usedPercent);
    // "Claude extra usage" → "Extra usage" for Claude; other titles unchanged.
    static QString shortTitle(const QString &title, std::optional<UsageCore::ProviderID> provider);
    // The text of an age: countdown of at least one second ("<1m", "5m").
    static QString ageText(UsageCore::Timestamp since, UsageCore::Timestamp now);
    // The age that text shows: at least one second.
    static UsageCore::Duration age(UsageCore::Timestamp since, UsageCore::Timestamp now);
};

} // namespace AppUI
