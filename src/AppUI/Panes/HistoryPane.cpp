/*
 * Shows the recorded usage of one selected series as a chart and a list of windows, and offers
 * exports. Two coroutines fetch the data: loadSeries() gets the list and settles the selection,
 * loadSamples() gets the samples for that selection and range. Each stores its result in members
 * and calls render(), which alone brings the widgets up to date from them. Either load takes a
 * generation number when it starts and drops its result if a later load, or hiding the pane, has
 * raised the counter since. Showing the pane starts both again.
 */
#include "AppUI/Panes/HistoryPane.h"

#include "AppUI/Panes/HistoryChart.h"
#include "AppUI/Panes/HistoryLimitPicker.h"
#include "AppUI/Panes/HistoryWindowsSection.h"
#include "AppUI/Panes/PaneSection.h"
#include "AppUI/Panes/SaveProblemLabel.h"
#include "AppUI/Settings/SettingsModel.h"
#include "UsageCore/Log.h"
#include "AppUI/Widgets/MenuButton.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QMenu>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace AppUI {

namespace {

// Gives the strings in this file the translation context AppUI, where the widget's own tr() would
// use the class name.
struct Tr {
    Q_DECLARE_TR_FUNCTIONS(AppUI)
};

// An export runs to its end even when the pane goes away.
QCoro::Task<> runExport(QPointer<SettingsModel> model, SettingsModel::ExportFormat format,
                        std::optional<UsageCore::MetricRef> ref)
{
    // The model may be gone by the time a menu action fires; the export then ends without doing
    // anything.
    if (!model)
        co_return;
    // The menu action discards the task, so no caller could catch an exception. It is logged here
    // instead.
    try {
        co_await model->exportHistory(format, ref);
    } catch (const std::exception &error) {
        qCWarning(UsageCore::lcHistory()).noquote()
            << QStringLiteral("Export failed: %1").arg(QString::fromUtf8(error.what()));
    }
}

} // namespace

HistoryPane::HistoryPane(SettingsModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("historyPane"));
    auto *form = paneForm(this);
    form->addWidget(new SaveProblemLabel(model, {SettingsModel::SavedDocument::history}, form->parentWidget()));
    auto *content = form->parentWidget();

    // 1. Series, range and chart.
    auto *seriesSection = new PaneSection({}, content);
    seriesSection->setObjectName(QStringLiteral("historySeriesSection"));
    m_status = PaneText::label(Tr::tr("Loading…"), seriesSection->box());
    m_status->setObjectName(QStringLiteral("historyStatusLabel"));
    m_status->setWordWrap(true);
    PaneText::setColor(m_status, Palette::Color::secondary);
    seriesSection->rows()->addWidget(m_status);

    m_showing = new QWidget(seriesSection->box());
    m_showing->setObjectName(QStringLiteral("historyShowing"));
    auto *showing = new QVBoxLayout(m_showing);
    showing->setContentsMargins(0, 0, 0, 0);
    showing->setSpacing(8);
    {
        auto *row = new QHBoxLayout;
        QLabel *label = PaneText::label(Tr::tr("Limit"), m_showing);
        m_limit = new HistoryLimitPicker(m_showing);
        m_limit->setObjectName(QStringLiteral("historyLimitPicker"));
        label->setBuddy(m_limit);
        row->addWidget(label);
        row->addWidget(m_limit, 1);
        showing->addLayout(row);
    }
    {
        auto *row = new QHBoxLayout;
        QLabel *label = PaneText::label(Tr::tr("Range"), m_showing);
        row->addWidget(label);
        row->addStretch(1);
        m_ranges = new QButtonGroup(this);
        m_ranges->setExclusive(true);
        auto *segments = new QHBoxLayout;
        segments->setSpacing(0);
        // Ids count up in the order of allCases(), so an id is also an index into that list. The
        // click handler and render() both rely on this.
        int id = 0;
        for (HistoryRange range : HistoryRanges::allCases()) {
            auto *segment = new QToolButton(m_showing);
            const QString raw = HistoryRanges::rawValue(range);
            segment->setObjectName(QStringLiteral("historyRange_") + raw);
            segment->setText(HistoryRanges::title(range));
            segment->setCheckable(true);
            segment->setProperty("range", raw);
            m_ranges->addButton(segment, id++);
            segments->addWidget(segment);
        }
        row->addLayout(segments);
        showing->addLayout(row);
    }
    m_chart = new HistoryChart(m_showing);
    showing->addWidget(m_chart);
    seriesSection->rows()->addWidget(m_showing);
    form->addWidget(seriesSection);

    // 2. Windows.
    m_windows = new HistoryWindowsSection(content);
    form->addWidget(m_windows);

    // 3. Export.
    auto *exportSection = new PaneSection({}, content);
    exportSection->setObjectName(QStringLiteral("historyExportSection"));
    {
        auto *row = new QHBoxLayout;
        m_export = new MenuButton(exportSection->box());
        m_export->setObjectName(QStringLiteral("exportButton"));
        m_export->setText(PaneText::escapeMnemonic(Tr::tr("Export…")));
        m_exportMenu = new QMenu(m_export);
        m_exportMenu->setObjectName(QStringLiteral("exportMenu"));
        m_export->setMenu(m_exportMenu);
        row->addWidget(m_export);
        row->addStretch(1);
        exportSection->rows()->addLayout(row);
    }
    exportSection->setFooter(Tr::tr("History stays on this computer for 90 days: percentages and reset times only. "
                                "Signing out of an account deletes its history."));
    exportSection->footerLabel()->setObjectName(QStringLiteral("historyFooter"));
    form->addWidget(exportSection);
    form->addStretch(1);

    // The menu is filled each time it is about to open, so its entries match the selection at that
    // moment.
    connect(m_exportMenu, &QMenu::aboutToShow, this, &HistoryPane::buildExportMenu);
    // The picker's rows are added in the order of m_series, so a row number indexes that list
    // directly. The bounds check also covers -1.
    connect(m_limit, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < m_series.size())
            select(m_series.at(index));
    });
    connect(m_ranges, &QButtonGroup::idClicked, this, [this](int id) {
        const QList<HistoryRange> ranges = HistoryRanges::allCases();
        if (id >= 0 && id < ranges.size())
            setRange(ranges.at(id));
    });

    if (m_model) {
        // The thresholds drawn follow the alert settings at once.
        connect(m_model, &SettingsModel::settingsChanged, this, &HistoryPane::render);
        if (auto *store = m_model->store())
            connect(store, &UsageEngine::UsageStore::accountsChanged, this, &HistoryPane::render);
    }
    render();
}

// Brings the widgets in line with the members and starts no load, so it can follow any change of
// state. Without series, only the status text and the disabled export button remain of the upper
// and lower sections.
void HistoryPane::render()
{
    const bool hasSeries = !m_series.isEmpty();
    m_status->setText(m_loading ? Tr::tr("Loading…") : Tr::tr("No history yet. It builds up as usage refreshes."));
    m_status->setVisible(!hasSeries);
    m_showing->setVisible(hasSeries);
    m_export->setEnabled(hasSeries);

    {
        // Clearing and refilling the picker moves its current index, and none of that is a choice
        // by the user.
        const QSignalBlocker block(m_limit);
        m_limit->clear();
        for (const UsageCore::MetricRef &ref : m_series) {
            // Without a model there are no names to show, but blank entries still keep the rows
            // matched to m_series.
            if (m_model)
                m_limit->addSeries(m_model->seriesName(ref), m_model->descriptor(ref).title,
                                   m_model->seriesAccountName(ref));
            else
                m_limit->addSeries({}, {}, {});
        }
        // With no selection, or one that is not in the list, the index is -1 and the picker shows
        // no entry.
        m_limit->setCurrentIndex(m_selection ? int(m_series.indexOf(*m_selection)) : -1);
    }
    {
        const QSignalBlocker block(m_ranges);
        const int id = int(HistoryRanges::allCases().indexOf(m_range));
        if (QAbstractButton *segment = m_ranges->button(id))
            segment->setChecked(true);
    }

    const UsageEngine::AppSettings settings = m_model ? m_model->settings() : UsageEngine::AppSettings{};
    // The chart gets the range and time its samples were loaded with, not m_range. After a change
    // of range the button switches at once, while the chart keeps its old samples on their old
    // axis until the new ones arrive.
    if (hasSeries)
        m_chart->display(m_samples, settings.alerts, HistoryChart::Span{m_samplesRange, m_samplesNow, settings.clockStyle});
    // Without series the windows list is emptied, even if samples of an earlier selection are
    // still held.
    m_windows->display(hasSeries ? m_samples : QList<UsageEngine::UsageSample>{}, m_model ? m_model->now() : 0);
}

void HistoryPane::buildExportMenu()
{
    m_exportMenu->clear();
    const std::optional<UsageCore::MetricRef> selected = m_selection;
    auto addItem = [this](const QString &title, const QString &name, SettingsModel::ExportFormat format,
                          std::optional<UsageCore::MetricRef> ref) {
        QAction *action = m_exportMenu->addAction(PaneText::escapeMnemonic(title));
        action->setObjectName(name);
        // Captured as a guarded pointer, so an action triggered after the model is destroyed finds
        // null rather than a dangling address. Format and series are copied too, so they stay as
        // they were when the menu opened.
        QPointer<SettingsModel> model = m_model;
        connect(action, &QAction::triggered, this, [model, format, ref] { runExport(model, format, ref); });
    };
    // The entries for a single limit need a selection. Those for everything pass nullopt instead
    // of a series.
    if (selected) {
        addItem(Tr::tr("This Limit as CSV…"), QStringLiteral("exportLimitCsv"), SettingsModel::ExportFormat::csv, selected);
        addItem(Tr::tr("This Limit as JSON…"), QStringLiteral("exportLimitJson"), SettingsModel::ExportFormat::json,
                selected);
        m_exportMenu->addSeparator();
    }
    addItem(Tr::tr("Everything as CSV…"), QStringLiteral("exportAllCsv"), SettingsModel::ExportFormat::csv, std::nullopt);
    addItem(Tr::tr("Everything as JSON…"), QStringLiteral("exportAllJson"), SettingsModel::ExportFormat::json,
            std::nullopt);
}

// Renders before loading so the picker shows the choice at once; the samples on screen remain the
// previous ones until the load ends. Choosing the current series again does nothing.
void HistoryPane::select(const std::optional<UsageCore::MetricRef> &selection)
{
    if (selection == m_selection)
        return;
    m_selection = selection;
    render();
    loadSamples();
}

void HistoryPane::setRange(HistoryRange range)
{
    if (range == m_range)
        return;
    m_range = range;
    render();
    loadSamples();
}

void HistoryPane::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    // Samples are requested here as well because loadSeries() reloads them only when the selection
    // changes. On a first showing there is no selection yet, so this call ends at once and
    // loadSeries() starts the real load after picking a series.
    loadSamples();
    loadSeries();
}

void HistoryPane::hideEvent(QHideEvent *event)
{
    // Spontaneous events, such as a minimized window, leave running loads alone. Only hiding by
    // the application raises both counters.
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    // Loads still running belong to the pane's last showing: drop their results.
    ++m_seriesGeneration;
    ++m_samplesGeneration;
}

// Fetches the list of series, keeps the selection if it is still listed and otherwise takes the
// first entry.
QCoro::Task<> HistoryPane::loadSeries()
{
    // The pane can be destroyed while the coroutine is suspended, so it must be checked through
    // this pointer before any member is used again.
    QPointer<HistoryPane> self(this);
    const quint64 generation = ++m_seriesGeneration;
    QPointer<SettingsModel> model = m_model;
    if (!model)
        co_return;
    // Stays empty if the load throws. The code then goes on as with an empty history, so the pane
    // doesn't remain at the loading text.
    QList<UsageCore::MetricRef> series;
    try {
        series = co_await model->historySeries();
    } catch (const std::exception &error) {
        qCWarning(UsageCore::lcHistory()).noquote()
            << QStringLiteral("Loading history series failed: %1").arg(QString::fromUtf8(error.what()));
    }
    // The order matters: reading the counter of a destroyed pane would be invalid. If load 3 is
    // still waiting when load 4 starts, the counter is 4 and the result of load 3 is dropped,
    // whichever finishes first.
    if (!self || generation != m_seriesGeneration)
        co_return;
    m_series = series;
    std::optional<UsageCore::MetricRef> selection = m_selection;
    if (!selection || !m_series.contains(*selection))
        selection = m_series.isEmpty() ? std::nullopt : std::optional<UsageCore::MetricRef>(m_series.first());
    m_loading = false;
    // Compared before m_selection is overwritten. A list that has become empty also counts as a
    // change, and the load that follows then clears the samples.
    const bool changed = selection != m_selection;
    m_selection = selection;
    render();
    Q_EMIT seriesLoaded();
    // A slot connected to seriesLoaded may have deleted the pane, so it is checked again after the
    // signal.
    if (changed && self)
        loadSamples();
}

// Fetches the samples of the selected series from the start of the range up to now. A failed load
// is logged and shown as an empty list.
QCoro::Task<> HistoryPane::loadSamples()
{
    QPointer<HistoryPane> self(this);
    const quint64 generation = ++m_samplesGeneration;
    QPointer<SettingsModel> model = m_model;
    const std::optional<UsageCore::MetricRef> selection = m_selection;
    // With nothing to load, the samples are cleared and the signal is sent without suspending. The
    // counter was already raised above, so an older load can't bring its samples back.
    if (!model || !selection) {
        m_samples.clear();
        render();
        Q_EMIT samplesLoaded();
        co_return;
    }
    // Range and time are fixed before the wait, as m_range may change meanwhile. With now at
    // 1,000,000 and a length of 86,400 seconds, samples are requested from 913,600 on.
    const HistoryRange range = m_range;
    const UsageCore::Timestamp now = model->now();
    const UsageCore::Timestamp since = now - HistoryRanges::length(range);
    QList<UsageEngine::UsageSample> samples;
    try {
        samples = co_await model->samples(*selection, since);
    } catch (const std::exception &error) {
        qCWarning(UsageCore::lcHistory()).noquote()
            << QStringLiteral("Loading history samples failed: %1").arg(QString::fromUtf8(error.what()));
    }
    if (!self || generation != m_samplesGeneration)
        co_return;
    // Samples, range and time are replaced together, so render() never draws samples on an axis
    // they were not loaded for.
    m_samples = samples;
    m_samplesRange = range;
    m_samplesNow = now;
    render();
    Q_EMIT samplesLoaded();
}

} // namespace AppUI
