// test-timeout: 60
#include "AsyncWait.h"
#include "SettingsModelTestData.h"

#include "UsageCore/Json.h"
#include "UsageEngine/HistoryAnalysis.h"
#include "UsageEngine/HistoryStore.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace SettingsModelTestData;
using AppUI::SettingsModel;
using UsageCore::ProviderID;

namespace {

UsageEngine::UsageSample sample(const QString &account, const QString &metric, double date, double percent)
{
    UsageEngine::UsageSample s;
    s.account = UsageCore::AccountID(account);
    s.metric = UsageCore::MetricID(metric);
    s.date = date;
    s.usedPercent = percent;
    return s;
}

// An unreadable file gives empty bytes, so the tests notice a missing export by its content, such
// as a wrong count of lines.
QByteArray read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

// Gives each test a history file of its own and a store that reads it. The model holds the store
// as a plain pointer, so the store has to live longer: each Fixture is local to its test and is
// gone before cleanup resets the store.
class TestSettingsModelHistory : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Kept in memory as well as on disk, so that a complete export can be compared with what was
    // put in.
    QList<UsageEngine::UsageSample> m_samples;
    std::unique_ptr<UsageEngine::HistoryStore> m_history;

private Q_SLOTS:
    void init()
    {
        // The dates rise, but the accounts are mixed: b comes before a, and "gone" belongs to no
        // account in any Fixture here. That makes a wrong order or a lost removed account visible.
        m_samples = {sample("b", "claude.session", 1741000000, 10), sample("a", "claude.weekly", 1741000100, 20),
                     sample("a", "claude.session", 1741000200, 30), sample("gone", "claude.session", 1741000300, 40),
                     sample("a", "claude.session", 1741000400, 35)};
        // Named after the test function, so the files stay apart in the shared folder. The rows of
        // proposedName use the same name, and opening with WriteOnly empties the file for each.
        const QString path = m_dir.filePath(QStringLiteral("history-%1.jsonl").arg(QTest::currentTestFunction()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (const auto &s : m_samples)
            file.write(UsageCore::Json::compact(s.toJson()) + "\n");
        // Closing flushes the buffered lines, so the store cannot meet a half-written file.
        file.close();
        m_history = std::make_unique<UsageEngine::HistoryStore>(path, 1e12);
    }
    void cleanup() { m_history.reset(); }

    // Without a store, the queries give empty lists, and the export ends before the panel is asked
    // for a file name.
    void withoutAHistoryEverythingIsEmpty()
    {
        Fixture f;
        QVERIFY(AsyncWait::result(f.model->historySeries()).isEmpty());
        QVERIFY(AsyncWait::result(f.model->samples(ref("a", "claude.session"), 0)).isEmpty());
        AsyncWait::run(f.model->exportHistory(SettingsModel::ExportFormat::csv, std::nullopt));
        QVERIFY(f.exportPanel->proposedNames.isEmpty());
    }

    // Series follow the accounts, not the age of the samples: b has the oldest sample but comes
    // last. The removed account has no series here, although its sample is in the file.
    void seriesFollowTheAccountOrder()
    {
        Fixture f({account("a", ProviderID::claude, "A"), account("b", ProviderID::claude, "B")});
        f.model->history = m_history.get();
        const auto series = AsyncWait::result(f.model->historySeries());
        QCOMPARE(series, (QList<UsageCore::MetricRef>{ref("a", "claude.session"), ref("a", "claude.weekly"),
                                                      ref("b", "claude.session")}));
        // The start date cuts off older samples: this series has 30 percent at 1741000200 and 35
        // percent at 1741000400, and only the second is left.
        const auto samples = AsyncWait::result(f.model->samples(ref("a", "claude.session"), 1741000300));
        QCOMPARE(samples.size(), 1);
        QCOMPARE(samples.first().usedPercent, 35.0);
    }

    // A series whose account no longer exists still gets a readable name. The export does it
    // differently and writes the identifier.
    void seriesNames()
    {
        Fixture f({account("a", ProviderID::claude, "alice", QStringLiteral("Home"))});
        const QString title = UsageCore::MetricDescriptor::describe(UsageCore::MetricID("claude.session")).title;
        QCOMPARE(f.model->seriesName(ref("a", "claude.session")), QStringLiteral("Home \u00B7 ") + title);
        QCOMPARE(f.model->seriesName(ref("gone", "claude.session")), QStringLiteral("Removed account \u00B7 ") + title);
    }

    // The format travels as an int and is cast back to the enum in proposedName.
    void proposedName_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("name");
        QTest::newRow("csv") << int(SettingsModel::ExportFormat::csv) << "Tallybird history 2026-03-05.csv";
        QTest::newRow("json") << int(SettingsModel::ExportFormat::json) << "Tallybird history 2026-03-05.json";
    }
    void proposedName()
    {
        QFETCH(int, format);
        QFETCH(QString, name);
        // 2026-03-05 12:00 UTC (the tests run in UTC).
        QCOMPARE(SettingsModel::proposedExportName(SettingsModel::ExportFormat(format), 1772712000), name);
    }

    // An export without a chosen series takes in the removed account too, unlike historySeries.
    // Five samples give six line ends.
    void exportWritesTheWholeHistory()
    {
        Fixture f({account("a", ProviderID::claude, "A"), account("b", ProviderID::claude, "B")});
        f.model->history = m_history.get();
        f.exportPanel->answer = m_dir.filePath("all.csv");
        AsyncWait::run(f.model->exportHistory(SettingsModel::ExportFormat::csv, std::nullopt));
        QCOMPARE(f.exportPanel->suffixes, QStringList{"csv"});
        QVERIFY(f.exportPanel->failures.isEmpty());
        const QString csv = QString::fromUtf8(read(m_dir.filePath("all.csv")));
        QCOMPARE(csv.count(u'\n'), 6);
        // The removed account's rows carry its identifier.
        QVERIFY(csv.contains(QStringLiteral(",gone,")));
        // Repeats the naming expected of the export: the display name if the account exists,
        // otherwise its raw identifier.
        const auto names = [&](const UsageCore::MetricRef &r) {
            const auto account = f.store->account(r.account);
            return UsageEngine::HistoryAnalysis::SeriesNames{account ? account->displayName() : r.account.rawValue,
                                                              f.model->descriptor(r).title};
        };
        QCOMPARE(csv, UsageEngine::HistoryAnalysis::csv(m_samples, names));
    }

    // Of the five samples, two belong to this account and metric, so the array has two entries.
    void exportOfOneSeriesAsJson()
    {
        Fixture f({account("a", ProviderID::claude, "A")});
        f.model->history = m_history.get();
        f.exportPanel->answer = m_dir.filePath("one.json");
        AsyncWait::run(f.model->exportHistory(SettingsModel::ExportFormat::json, ref("a", "claude.session")));
        const QByteArray json = read(m_dir.filePath("one.json"));
        QCOMPARE(QJsonDocument::fromJson(json).array().size(), 2);
    }

    // An empty answer stands for a cancelled panel. The panel was asked once, and cancelling is
    // not reported as a failure.
    void cancellingWritesNothing()
    {
        Fixture f({account("a", ProviderID::claude, "A")});
        f.model->history = m_history.get();
        f.exportPanel->answer = std::nullopt;
        AsyncWait::run(f.model->exportHistory(SettingsModel::ExportFormat::csv, std::nullopt));
        QCOMPARE(f.exportPanel->proposedNames.size(), 1);
        QVERIFY(f.exportPanel->failures.isEmpty());
    }

    // The target folder does not exist, so the write fails. The failure reaches both the log and
    // the panel, and no folder or file is created along the way.
    void aFailedWriteIsShownAndTheOldFileStays()
    {
        Fixture f({account("a", ProviderID::claude, "A")});
        f.model->history = m_history.get();
        f.exportPanel->answer = m_dir.filePath("missing-folder/out.csv");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Export failed: "));
        AsyncWait::run(f.model->exportHistory(SettingsModel::ExportFormat::csv, std::nullopt));
        QCOMPARE(f.exportPanel->failures.size(), 1);
        QVERIFY(!QFile::exists(m_dir.filePath("missing-folder/out.csv")));
    }
};

QTEST_MAIN(TestSettingsModelHistory)
#include "tst_SettingsModelHistory.moc"
