// test-env: tray dbus
// test-timeout: 300
// test-lock: heavy-soak
// Refresh passes, sped up on an in-process clock, through the whole
// application on the real tray (XEmbed icons, their QMenus, the
// StatusNotifierItems on a session bus): what a pass leaves behind must not
// grow with the number of passes.
#include "RootHarness.h"

#include <QAction>
#include <QApplication>
#include <QLoggingCategory>
#include <QMenu>
#include <QSystemTrayIcon>

#include <malloc.h>

namespace {

constexpr int accountCount = 10;
constexpr double interval = 30;

UsageEngine::Account account(int index)
{
    return RootHarness::account(index % 2 == 0 ? UsageCore::ProviderID::claude : UsageCore::ProviderID::codex,
                                QStringLiteral("6f1c2a3b-0000-4000-8000-%1").arg(index + 1, 12, 10, QLatin1Char('0')),
                                QStringLiteral("person%1@example.com").arg(index + 1));
}

// Bytes the heap holds in use, after free memory went back.
qint64 heldHeap()
{
    ::malloc_trim(0);
    return qint64(::mallinfo2().uordblks);
}

// What lives that a pass could leave behind: widgets and actions.
struct Census {
    qsizetype widgets = 0;
    qsizetype actions = 0;
    bool operator==(const Census &) const = default;
};

Census census()
{
    Census counted;
    const QWidgetList widgets = QApplication::allWidgets();
    counted.widgets = widgets.size();
    for (QWidget *widget : widgets)
        counted.actions += widget->findChildren<QAction *>(Qt::FindDirectChildrenOnly).size();
    return counted;
}

// The application with ten accounts, polling the fake provider every 30 s.
class Soak {
public:
    Soak()
    {
        UsageEngine::AccountList accounts;
        for (int i = 0; i < accountCount; ++i)
            accounts.append(account(i));
        QDir().mkpath(RootHarness::dataFolder());
        rig.seed(accounts);
        auto config = rig.configuration(20); // a redraw tick every pass
        config.statusBar = nullptr;          // the system tray
        rig.root = std::make_unique<App::CompositionRoot>(config);
        UsageEngine::AppSettings settings = rig.root->settings();
        settings.setRefreshInterval(interval);
        rig.root->applySettings(settings);
        rig.root->start();
    }

    bool idle() const
    {
        return rig.root->engine()->isRunning() && !rig.root->engine()->isPassInFlight()
               && rig.timeline.activeCount() == 1;
    }

    // One pass: the clocks move on by the interval, the pass runs, the
    // redraw timer ticks and deferred deletions happen.
    bool pass()
    {
        if (m_passes > 0) {
            rig.clock->advance(interval);
            rig.timeline.advance(interval);
        }
        ++m_passes;
        if (!QTest::qWaitFor([this] { return idle(); }, 15000))
            return false;
        const int renders = rig.root->renderCount();
        if (!QTest::qWaitFor([&] { return rig.root->renderCount() > renders; }, 5000))
            return false;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The fake provider's log of requests is the test's, not the app's.
        rig.provider.clearRequests();
        return true;
    }
    int passes() const { return m_passes; }

    RootHarness rig;

private:
    int m_passes = 0;
};

} // namespace

class HeldHeapTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("com.brackenfold.*=false"));
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
    }

    // A pass leaves no widget, menu or action behind, and the heap held
    // over a few dozen passes stays where it was: anything kept per pass
    // (a reading, a menu's connections, a picture) shows here.
    void passesLeaveNothingBehind()
    {
        Soak soak;
        // Caches fill over the first passes (fonts, pictures, the history's
        // first samples); from then on nothing more may stay.
        while (soak.passes() < 40)
            QVERIFY2(soak.pass(), qPrintable(QString::number(soak.passes())));
        const Census before = census();
        const qint64 heapBefore = heldHeap();
        while (soak.passes() < 100)
            QVERIFY2(soak.pass(), qPrintable(QString::number(soak.passes())));
        const Census after = census();
        const qint64 perPass = (heldHeap() - heapBefore) / 60;
        qInfo("held heap: %lld bytes a pass over passes 40 to 100", perPass);
        QCOMPARE(after.widgets, before.widgets);
        QCOMPARE(after.actions, before.actions);
        // The history keeps a sample per series every half hour in memory
        // and the heap's own bookkeeping moves a little: a few hundred bytes
        // a pass at most, where one reading or one menu kept per account
        // and pass is kilobytes.
        QVERIFY2(perPass < 1024, qPrintable(QStringLiteral("%1 bytes a pass").arg(perPass)));
    }

    // Four hundred passes: the heap held after the last is close to that
    // after the fortieth.
    void heldHeapStaysFlatOverFourHundredPasses()
    {
        Soak soak;
        qint64 at40 = 0;
        while (soak.passes() < 400) {
            QVERIFY2(soak.pass(), qPrintable(QString::number(soak.passes())));
            if (soak.passes() == 40)
                at40 = heldHeap();
        }
        const qint64 at400 = heldHeap();
        qInfo("held heap: pass 40 %lld bytes, pass 400 %lld bytes (%+lld)", at40, at400, at400 - at40);
        // The history keeps its samples in memory (one per series every half
        // hour, about ten kilobytes over these passes with its vector's
        // growth); the rest of the heap moves by some tens of kilobytes.
        QVERIFY2(at400 - at40 <= 128 * 1024, qPrintable(QStringLiteral("%1 bytes more").arg(at400 - at40)));
    }
};

QTEST_MAIN(HeldHeapTest)
#include "tst_HeldHeap.moc"
