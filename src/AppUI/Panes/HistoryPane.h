#pragma once

#include "AppUI/Panes/HistoryRange.h"
#include "UsageCore/MetricRef.h"
#include "UsageEngine/UsageSample.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <optional>

class QButtonGroup;
class QComboBox;
class QLabel;
class QMenu;
class QToolButton;

namespace AppUI {

class HistoryChart;
class HistoryLimitPicker;
class HistoryWindowsSection;
class PaneSection;
class SettingsModel;

// The History pane: one series (a limit of an account) over a chosen span
// as a chart with its recent windows, and the CSV and JSON exports.
class HistoryPane : public QWidget {
    Q_OBJECT
public:
    explicit HistoryPane(SettingsModel *model, QWidget *parent = nullptr);

    void render();
    void commitPendingEdits() {}

    const QList<UsageCore::MetricRef> &series() const { return m_series; }
    const std::optional<UsageCore::MetricRef> &selection() const { return m_selection; }
    HistoryRange range() const { return m_range; }
    const QList<UsageEngine::UsageSample> &samples() const { return m_samples; }
    bool isLoading() const { return m_loading; }

    // Rebuilds the "Export…" menu as it is about to open.
    void buildExportMenu();

Q_SIGNALS:
    // A series or samples load has been applied (for tests).
    void seriesLoaded();
    void samplesLoaded();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QCoro::Task<> loadSeries();
    QCoro::Task<> loadSamples();
    void select(const std::optional<UsageCore::MetricRef> &selection);
    void setRange(HistoryRange range);

    QPointer<SettingsModel> m_model;
    QList<UsageCore::MetricRef> m_series;
    std::optional<UsageCore::MetricRef> m_selection;
    HistoryRange m_range = HistoryRange::week;
    QList<UsageEngine::UsageSample> m_samples;
    // The range and the time the samples were asked for: the chart's span.
    HistoryRange m_samplesRange = HistoryRange::week;
    UsageCore::Timestamp m_samplesNow = 0;
    bool m_loading = true;
    quint64 m_seriesGeneration = 0;
    quint64 m_samplesGeneration = 0;

    QLabel *m_status;
    QWidget *m_showing;
    HistoryLimitPicker *m_limit;
    QButtonGroup *m_ranges;
    HistoryChart *m_chart;
    HistoryWindowsSection *m_windows;
    QToolButton *m_export;
    QMenu *m_exportMenu;
};

} // namespace AppUI
