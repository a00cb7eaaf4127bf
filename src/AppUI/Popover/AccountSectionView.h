#pragma once

#include "AppUI/Popover/Dashboard.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <optional>
#include <utility>

class QGridLayout;
class QLabel;
class QVBoxLayout;

namespace AppUI {

class BannerView;
class BusyIndicator;
class PopoverModel;
class SymbolLabel;

// One account's block: provider symbol, title and plan badge, subtitle, the
// notice banner, "Loading…" while there is nothing yet, the readings as
// list rows or as cards (percent cards in a two-column grid, money cards
// full width under it) and the source note. Reading widgets are kept by
// metric and updated in place.
class AccountSectionView : public QWidget {
    Q_OBJECT
public:
    AccountSectionView(PopoverModel *model, QWidget *parent = nullptr);

    const Dashboard::AccountSection &section() const { return m_section; }
    void setSection(const Dashboard::AccountSection &section);
    // The widget showing a metric in the current layout, or null.
    QWidget *readingWidget(const UsageCore::MetricID &metric) const { return m_readings.value(metric); }

private:
    void render();
    void renderReadings();

    // Which reading widgets stand where: the layout, each row's metric and
    // kind, the loading line and the source note. The same arrangement
    // again only refreshes the widgets' contents.
    struct Arrangement {
        bool cards = false;
        QList<std::pair<UsageCore::MetricID, bool>> rows;
        bool loading = false;
        bool sourceNote = false;

        friend bool operator==(const Arrangement &, const Arrangement &) = default;
    };

    PopoverModel *m_model;
    Dashboard::AccountSection m_section;
    bool m_rendered = false;
    SymbolLabel *m_symbol;
    QLabel *m_title;
    QLabel *m_plan;
    QWidget *m_subtitle;
    BannerView *m_banner = nullptr;
    QWidget *m_loading;
    QWidget *m_grid;
    QGridLayout *m_gridLayout;
    QVBoxLayout *m_stack;
    QLabel *m_sourceNote;
    QHash<UsageCore::MetricID, QWidget *> m_readings;
    std::optional<Arrangement> m_arrangement;
};

} // namespace AppUI
