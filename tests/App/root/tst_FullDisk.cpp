// test-timeout: 120
// A data folder on a real full disk (a small tmpfs): changes made while it
// is full wait, the user is told, and they land once there is room again.
#include "RootHarness.h"
#include "ShortWrite.h"

#include "CountingAlerts.h"
#include "flows/AlertPresenter.h"
#include "AppUI/Popover/PopoverModel.h"
#include "AppUI/Settings/SettingsModel.h"
#include "Auth/CredentialBroker.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QJsonObject documentData(const QString &name)
{
    QFile file(RootHarness::file(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("data")).toObject();
}

int historyLines()
{
    QFile file(RootHarness::file(QStringLiteral("history.jsonl")));
    return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : -1;
}

const QString noSpace = QStringLiteral("No space left on device");

} // namespace

class FullDiskTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ShortWrite::SmallDisk> m_disk;

    // Builds a root over the seeded account whose redraw tick (and so every
    // retry) comes every 50 ms.
    static App::CompositionRoot *build(RootHarness &rig, std::shared_ptr<CountingAlerts> alerts)
    {
        auto config = rig.configuration(50);
        config.alerts = std::move(alerts);
        rig.root = std::make_unique<App::CompositionRoot>(config);
        return rig.root.get();
    }

private Q_SLOTS:
    void init()
    {
        m_disk = std::make_unique<ShortWrite::SmallDisk>(512 << 10);
        if (!m_disk->isValid())
            QSKIP(qPrintable(QStringLiteral("no tmpfs can be mounted here (%1)").arg(m_disk->error())));
        // The data folder on the small disk.
        qputenv("XDG_DATA_HOME", m_disk->path().toUtf8());
    }
    void cleanup()
    {
        m_disk.reset();
    }

    void settingsLayoutAndHistoryLandOnceThereIsRoom()
    {
        RootHarness rig;
        rig.seed({RootHarness::claude()});
        auto alerts = std::make_shared<CountingAlerts>();
        auto *root = build(rig, alerts);
        rig.startAndRunFirstPass();
        rig.waitIdle();
        QTRY_VERIFY(historyLines() > 0);
        const int linesBefore = historyLines();

        QVERIFY(m_disk->fill(QStringLiteral("filler")) > 0);
        // "Refresh Every" 10 minutes, a layout change and new samples (the
        // heartbeat records every window again).
        UsageEngine::AppSettings settings = root->settings();
        settings.setRefreshInterval(600);
        root->applySettings(settings);
        MenuBarUI::MenuBarLayout layout = root->layout();
        layout.appearance.showsTimeMarker = !layout.appearance.showsTimeMarker;
        root->setLayout(layout);
        // The history file's last page may still take a few lines: refresh
        // until the samples no longer fit.
        const QString historyProblem = QStringLiteral("Couldn't save the usage history: ") + noSpace;
        for (int round = 0; round < 40 && !root->popoverModel()->saveProblems().contains(historyProblem); ++round) {
            rig.clock->advance(UsageEngine::HistoryStore::heartbeat + 1);
            root->refreshNow();
            rig.waitIdle();
            QTest::qWait(20);
        }
        const int linesWhenFull = historyLines();

        const QStringList expected{QStringLiteral("Couldn't save settings: ") + noSpace,
                                   QStringLiteral("Couldn't save the menu bar layout: ") + noSpace,
                                   QStringLiteral("Couldn't save the usage history: ") + noSpace};
        QTRY_COMPARE(root->popoverModel()->saveProblems(), expected);
        using Saved = AppUI::SettingsModel::SavedDocument;
        QCOMPARE(root->settingsModel()->saveProblem(Saved::settings), expected.at(0));
        QCOMPARE(root->settingsModel()->saveProblem(Saved::layout), expected.at(1));
        QCOMPARE(root->settingsModel()->saveProblem(Saved::history), expected.at(2));
        QCOMPARE(documentData(QStringLiteral("settings.json")).value(QStringLiteral("refreshInterval")).toDouble(), 0.0);
        QVERIFY(linesWhenFull >= linesBefore);
        QTest::qWait(200); // a few failing retries change nothing
        QCOMPARE(root->popoverModel()->saveProblems(), expected);

        // Room again: the next ticks write everything that waited.
        QVERIFY(QFile::remove(QDir(m_disk->path()).filePath(QStringLiteral("filler"))));
        QTRY_VERIFY(root->popoverModel()->saveProblems().isEmpty());
        QCOMPARE(root->settingsModel()->saveProblem(Saved::settings), std::nullopt);
        QCOMPARE(documentData(QStringLiteral("settings.json")).value(QStringLiteral("refreshInterval")).toDouble(), 600.0);
        QCOMPARE(MenuBarUI::MenuBarLayout::fromJson(documentData(QStringLiteral("menubar-layout.json"))), layout);
        QTRY_VERIFY(historyLines() > linesWhenFull);
        const int linesAfter = historyLines();
        QVERIFY(alerts->shown.isEmpty());

        // What the next start sees.
        rig.root.reset();
        RootHarness again;
        again.tokens = rig.tokens;
        auto *next = build(again, alerts);
        QCOMPARE(next->settings().refreshInterval(), 600.0);
        QCOMPARE(next->layout(), layout);
        QCOMPARE(historyLines(), linesAfter);
    }

    // A sign-out on a full disk removes the keyring item and the account
    // for good: the list waits and is written once there is room, and the
    // account does not come back.
    void signOutOnAFullDiskStaysDone()
    {
        RootHarness rig;
        // Two accounts: the history kept for the other one still needs the
        // room that removing the first one's lines would free.
        rig.seed({RootHarness::claude(), RootHarness::codex()});
        auto alerts = std::make_shared<CountingAlerts>();
        auto *root = build(rig, alerts);
        rig.startAndRunFirstPass();
        rig.waitIdle();

        QVERIFY(m_disk->fill(QStringLiteral("filler")) > 0);
        root->settingsModel()->onSignOut(RootHarness::claude().id);
        QTRY_COMPARE(root->store()->accounts().size(), 1);
        QTRY_VERIFY(root->popoverModel()->saveProblems().contains(
            QStringLiteral("Couldn't save the account list: ") + noSpace));
        QVERIFY(alerts->shown.isEmpty());
        QCOMPARE(rig.tokens->items().size(), 1);

        QVERIFY(QFile::remove(QDir(m_disk->path()).filePath(QStringLiteral("filler"))));
        QTRY_VERIFY(root->popoverModel()->saveProblems().isEmpty());

        rig.root.reset();
        RootHarness again;
        again.tokens = rig.tokens;
        auto *next = build(again, alerts);
        QCOMPARE(next->store()->accounts().size(), 1);
        QCOMPARE(next->store()->accounts().first().id, RootHarness::codex().id);
    }
};

QTEST_MAIN(FullDiskTest)
#include "tst_FullDisk.moc"
