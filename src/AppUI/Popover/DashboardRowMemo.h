#pragma once

#include "AppUI/Popover/Dashboard.h"
#include "UsageCore/AccountID.h"
#include "UsageCore/ClockStyle.h"
#include "UsageCore/MetricReading.h"
#include "UsageCore/Timestamp.h"

#include <QDate>
#include <QHash>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace AppUI {

// Keeps what the dashboard's rows cost to make (titles, amounts and money
// formatted for the locale, reset clock times) from one dashboard to the
// next, so that a dashboard made again from unchanged readings formats only
// what shows the time anew: a row's timeless part is the same at any time;
// a reset's clock time reads the same while the reset falls on the same
// side of today and of six days ahead; the countdowns and pace lines read
// the same while their minutes, percents and pace do. Every row it
// gives equals Dashboard::row() at the same time. Forgets the readings of
// accounts and metrics a dashboard no longer has. GUI thread only.
class DashboardRowMemo {
public:
    Dashboard::Row row(const UsageCore::AccountID &account, const UsageCore::MetricReading &reading,
                       UsageCore::Timestamp now, UsageCore::ClockStyle clock, const QTimeZone &zone,
                       const QLocale &locale);
    // Dashboard::footerText(), made again only when the minutes it shows
    // change.
    std::optional<QString> footer(std::optional<UsageCore::Timestamp> lastRefresh, UsageCore::Timestamp now,
                                  std::optional<UsageCore::Duration> nextRefresh);
    // Drops what no row() asked for since the last call.
    void forgetUnused();

    // Rows and reset times made afresh, not taken from the memo (for tests).
    int madeCount() const { return m_made; }
    // Rows' countdown and pace texts and footers made afresh (for tests).
    int timeTextsMade() const { return m_timeTextsMade; }

private:
    struct Entry {
        UsageCore::MetricReading reading;
        UsageCore::ClockStyle clock = UsageCore::ClockStyle::system;
        QTimeZone zone;
        QLocale locale;
        // The row but for what it shows of the time.
        std::optional<Dashboard::Row> row;
        // A window's reset: its calendar day, and its clock text with the
        // two facts that chose the text's pattern.
        QDate resetDay;
        QString resetText;
        bool sameDay = false;
        bool withinSixDays = false;
        bool hasResetText = false;
        bool used = true;
        // A window's row with its time texts, and the facts they were made
        // of: the same facts make the same texts.
        struct TimeFacts {
            qint64 resetStep = 0;
            QString resetClock;
            std::optional<UsageCore::Pace::Status> pace;
            std::optional<QString> projected;
            std::optional<qint64> limitStep;

            friend bool operator==(const TimeFacts &, const TimeFacts &) = default;
        };
        std::optional<TimeFacts> facts;
        Dashboard::Row timedRow;
    };

    QString resetClock(Entry &entry, UsageCore::Timestamp reset, UsageCore::Timestamp now);
    QDate today(UsageCore::Timestamp now, const QTimeZone &zone);

    QHash<QString, Entry> m_entries;
    // The calendar day of the last `now` asked about.
    std::optional<std::pair<UsageCore::Timestamp, QTimeZone>> m_todayOf;
    QDate m_today;
    // The last footer and the minutes it shows (of the age, of the time to
    // the next refresh).
    struct FooterFacts {
        std::optional<qint64> ageStep;
        std::optional<qint64> nextStep;

        friend bool operator==(const FooterFacts &, const FooterFacts &) = default;
    };
    std::optional<std::pair<FooterFacts, std::optional<QString>>> m_footer;
    int m_made = 0;
    int m_timeTextsMade = 0;
};

} // namespace AppUI
