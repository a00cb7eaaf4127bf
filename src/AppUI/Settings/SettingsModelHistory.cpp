// History series and export of the settings model.
#include "AppUI/Settings/SettingsModel.h"

#include "AppUI/Settings/HistoryExportPanel.h"
#include "AppUI/Settings/SettingsModelSupport.h"
#include "AppUI/Tr.h"
#include "Persistence/AtomicWrite.h"
#include "UsageCore/Iso8601.h"
#include "UsageCore/Log.h"
#include "UsageEngine/HistoryAnalysis.h"
#include "UsageEngine/HistoryStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <QCoroFuture>
#include <algorithm>

namespace AppUI {

using UsageCore::MetricRef;

QString SettingsModel::seriesName(const MetricRef &ref) const
{
    // The title needs no account: descriptor() falls back to the metric alone when no snapshot has
    // a reading, so a removed account's series still gets a full name.
    return seriesAccountName(ref) + QStringLiteral(" \u00B7 ") + descriptor(ref).title;
}

QString SettingsModel::seriesAccountName(const MetricRef &ref) const
{
    const auto account = m_store->account(ref.account);
    return account ? account->displayName() : Tr::tr("Removed account");
}

QCoro::Task<QList<MetricRef>> SettingsModel::historySeries()
{
    // The model may be destroyed while the coroutine waits for the history; the guard turns null
    // then, and no member may be touched before it is checked again.
    QPointer<SettingsModel> self(this);
    UsageEngine::HistoryStore *history = this->history;
    if (!history)
        co_return {};
    QFuture<QList<MetricRef>> pending = history->series();
    const QList<MetricRef> all = co_await pending;
    if (!self)
        co_return {};
    // Read after the wait, so accounts added or removed meanwhile count. Nothing suspends from
    // here on, so the lambda can hold the reference.
    const auto &accounts = m_store->accounts();
    auto position = [&accounts](const UsageCore::AccountID &id) -> qsizetype {
        for (qsizetype i = 0; i < accounts.size(); ++i) {
            if (accounts[i].id == id)
                return i;
        }
        return -1;
    };
    QList<MetricRef> kept;
    // Series of accounts no longer in the store are left out, so the sort below never meets a
    // position of -1.
    for (const MetricRef &ref : all) {
        if (position(ref.account) >= 0)
            kept.append(ref);
    }
    // Accounts in the store's order, then metrics by raw value. With accounts A, B and the series
    // B/x, A/z, A/y the result is A/y, A/z, B/x.
    std::stable_sort(kept.begin(), kept.end(), [&](const MetricRef &a, const MetricRef &b) {
        const qsizetype pa = position(a.account);
        const qsizetype pb = position(b.account);
        if (pa != pb)
            return pa < pb;
        return a.metric.rawValue < b.metric.rawValue;
    });
    co_return kept;
}

// The parameters are taken by value because a coroutine's reference parameters could dangle once
// it suspends. No guard on the model is needed: nothing of it is used after the wait.
QCoro::Task<QList<UsageEngine::UsageSample>> SettingsModel::samples(MetricRef ref, UsageCore::Timestamp since)
{
    UsageEngine::HistoryStore *history = this->history;
    if (!history)
        co_return {};
    QFuture<QList<UsageEngine::UsageSample>> pending = history->samples(ref.account, ref.metric, since);
    co_return co_await pending;
}

QString SettingsModel::proposedExportName(ExportFormat format, UsageCore::Timestamp now)
{
    // Seconds become whole milliseconds, rounded down: 1.9996 gives 1999, so the last fraction
    // before midnight stays on its day. The local date can differ from the UTC one.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(qint64(std::floor(now * 1000.0)), Qt::LocalTime);
    //: The file name offered for a history export; %1 is the date (2026-12-17). No extension.
    return Tr::tr("Tallybird history %1").arg(local.date().toString(Qt::ISODate)) + u'.' + rawValue(format);
}

// Unlike seriesAccountName(), an unknown account yields its raw identifier, so that two removed
// accounts stay distinguishable in the exported file.
QString SettingsModel::exportAccountName(const UsageCore::AccountID &id) const
{
    const auto account = m_store->account(id);
    return account ? account->displayName() : id.rawValue;
}

HistoryExportPanel &SettingsModel::exportPanel()
{
    if (!m_exportPanel)
        m_exportPanel = std::make_shared<FileDialogExportPanel>();
    return *m_exportPanel;
}

// Runs in three stages: read the samples, ask for a location, then build and write the file. The
// model can disappear during either wait, so the guard is checked after both. Without a history
// store it ends before any panel appears.
QCoro::Task<> SettingsModel::exportHistory(ExportFormat format, std::optional<MetricRef> ref)
{
    QPointer<SettingsModel> self(this);
    try {
        UsageEngine::HistoryStore *history = this->history;
        if (!history)
            co_return;
        // Plain locals: GCC 12 miscompiles conditional temporaries inside a
        // co_await expression.
        std::optional<UsageCore::AccountID> account;
        std::optional<UsageCore::MetricID> metric;
        // Both stay empty when no series was given, which asks the store for the samples of every
        // account and metric.
        if (ref) {
            account = ref->account;
            metric = ref->metric;
        }
        // The start lies in the distant past, so the export covers the whole stored history and
        // not just the range a chart shows.
        QFuture<QList<UsageEngine::UsageSample>> pending =
            history->samples(account, metric, UsageCore::Iso8601::distantPast);
        const QList<UsageEngine::UsageSample> samples = co_await pending;
        if (!self)
            co_return;
        // A shared copy of its own keeps the panel alive while it is open, even if the model is
        // destroyed meanwhile. exportPanel() is called only to create the default one on first
        // use.
        std::shared_ptr<HistoryExportPanel> panel = m_exportPanel;
        if (!panel) {
            exportPanel();
            panel = m_exportPanel;
        }
        const QString proposedName = proposedExportName(format, now());
        const QString suffix = rawValue(format);
        QCoro::Task<std::optional<QString>> choosing = panel->chooseLocation(proposedName, suffix);
        const std::optional<QString> location = co_await std::move(choosing);
        // A cancelled panel or an empty path ends the export quietly: nothing is written, logged
        // or shown.
        if (!self || !location || location->isEmpty())
            co_return;

        // Captures the bare model pointer, which holds only because the guard was just checked and
        // nothing suspends before the last use of the namer.
        const UsageEngine::HistoryAnalysis::Namer names = [this](const MetricRef &sampleRef) {
            return UsageEngine::HistoryAnalysis::SeriesNames{exportAccountName(sampleRef.account),
                                                              descriptor(sampleRef).title};
        };
        // From here the user has chosen a file and expects a result, so a failure is both logged
        // and shown. Earlier failures reach the outer handler, which only logs.
        try {
            const QByteArray contents = format == ExportFormat::json
                                            ? UsageEngine::HistoryAnalysis::json(samples, names)
                                            : UsageEngine::HistoryAnalysis::csv(samples, names).toUtf8();
            // The contents are complete before the file is touched, so a failure while formatting
            // leaves an existing file as it was.
            Persistence::writeFileAtomically(*location, contents);
        } catch (...) {
            const QString text = SettingsModelSupport::errorText(std::current_exception());
            qCWarning(UsageCore::lcSettings()).noquote() << QStringLiteral("Export failed: %1").arg(text);
            panel->showFailure(text);
        }
    } catch (const std::exception &error) {
        qCWarning(UsageCore::lcSettings()).noquote()
            << QStringLiteral("Export failed: %1").arg(QString::fromStdString(error.what()));
    }
}

} // namespace AppUI
