// The hot-key center over the fake desktop backend: ids, refusals, the
// log line, handlers after unregisterAll(), and the null backend.
#include "Platform/Gui/FakeGlobalHotKeys.h"
#include "Platform/Gui/NullGlobalHotKeys.h"
#include "Shortcuts/HotKeyCenter.h"

#include <QTest>

using namespace Shortcuts;
using Platform::FakeGlobalHotKeys;
using Platform::HotKey;

namespace {

// Registers key combos with a hot-key center whose fake backend records grabs and releases and
// lets a test press keys. The center translates a combo to a desktop key, spends one id on the
// attempt and asks the backend for the grab; a press is then routed by id to its handler. A
// refusal writes an info line, which a test announces before the call. makeCenter() gives a test
// its own center, so ids start at 1 again. The constants form pairs: a combo and the key the
// backend should see for it.
const KeyCombo ctrlAltK{40, KeyCombo::controlKey | KeyCombo::optionKey};
const KeyCombo superR{15, KeyCombo::cmdKey};
// The same K key is 40 in a combo and 37 at the backend; for R the numbers are 15 and 19, and
// cmdKey turns into Qt's Meta modifier.
const HotKey ctrlAltKKey{37, Qt::ControlModifier | Qt::AltModifier};
const HotKey superRKey{19, Qt::MetaModifier};

// Only center owns anything. The fake pointer refers to the backend inside it and is valid no
// longer than the center.
struct Center {
    FakeGlobalHotKeys *fake;
    std::unique_ptr<HotKeyCenter> center;
};

// The raw pointer is taken before the move, since the unique_ptr is null afterwards.
Center makeCenter()
{
    auto backend = std::make_unique<FakeGlobalHotKeys>();
    FakeGlobalHotKeys *fake = backend.get();
    return {fake, std::make_unique<HotKeyCenter>(std::move(backend))};
}

} // namespace

class TestHotKeyCenter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void registersAndRunsTheHandler()
    {
        auto [fake, center] = makeCenter();
        int toggles = 0, refreshes = 0;
        QVERIFY(center->registerHotKey(ctrlAltK, [&] { ++toggles; }));
        QVERIFY(center->registerHotKey(superR, [&] { ++refreshes; }));
        QCOMPARE(fake->grabCalls.size(), 2);
        // Ids follow the order of registration, starting at 1.
        QCOMPARE(fake->grabCalls[0].first, 1u);
        QCOMPARE(fake->grabCalls[0].second, ctrlAltKKey);
        QCOMPARE(fake->grabCalls[1].first, 2u);
        QCOMPARE(fake->grabCalls[1].second, superRKey);

        QVERIFY(fake->press(ctrlAltKKey));
        QCOMPARE(toggles, 1);
        QCOMPARE(refreshes, 0);
        QVERIFY(fake->press(superRKey));
        QCOMPARE(refreshes, 1);
    }

    void refusalsUseUpAnId_data()
    {
        QTest::addColumn<KeyCombo>("refused");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("reachesBackend");
        QTest::newRow("not valid") << KeyCombo{0, KeyCombo::shiftKey} << 0 << false;
        // This combo is valid, as Control is held, but code 71 has no desktop key. Like the
        // invalid combo above, it is refused with status 0 before the backend is asked.
        QTest::newRow("no desktop key") << KeyCombo{71, KeyCombo::controlKey} << 0 << false;
        QTest::newRow("held elsewhere") << KeyCombo{40, KeyCombo::controlKey} << 10 << true;
        QTest::newRow("other X error") << KeyCombo{40, KeyCombo::controlKey} << 2 << true;
    }
    void refusalsUseUpAnId()
    {
        QFETCH(KeyCombo, refused);
        QFETCH(int, status);
        QFETCH(bool, reachesBackend);
        auto [fake, center] = makeCenter();
        // The dereference relies on this condition: a combo without a desktop key has an empty
        // hotKey(). The refusal must be in place before the registration is tried.
        if (reachesBackend)
            fake->refuse(*refused.hotKey(), status);
        QTest::ignoreMessage(QtInfoMsg, qPrintable(QStringLiteral("Hotkey %1 not registered (status %2)")
                                                       .arg(refused.displayString())
                                                       .arg(status)));
        QVERIFY(!center->registerHotKey(refused, [] {}));
        QCOMPARE(fake->grabCalls.size(), reachesBackend ? 1 : 0);
        QVERIFY(fake->held().isEmpty());
        // The refused attempt used up id 1 even where no grab was made, so the next registration
        // gets 2.
        QCOMPARE(center->nextId(), 2u);

        QVERIFY(center->registerHotKey(superR, [] {}));
        QCOMPARE(fake->grabCalls.last().first, 2u);
    }

    void theSecondOfTwoIdenticalCombosIsRefused()
    {
        auto [fake, center] = makeCenter();
        int first = 0, second = 0;
        QVERIFY(center->registerHotKey(ctrlAltK, [&] { ++first; }));
        // The fake refuses a key it already holds with status 10. The first registration stays in
        // force and keeps its handler.
        QTest::ignoreMessage(QtInfoMsg, "Hotkey Ctrl+Alt+K not registered (status 10)");
        QVERIFY(!center->registerHotKey(ctrlAltK, [&] { ++second; }));
        QCOMPARE(fake->held().size(), 1);
        fake->press(ctrlAltKKey);
        QCOMPARE(first, 1);
        QCOMPARE(second, 0);
    }

    void idsAreNeverReused()
    {
        auto [fake, center] = makeCenter();
        int oldCalls = 0, newCalls = 0;
        QVERIFY(center->registerHotKey(ctrlAltK, [&] { ++oldCalls; }));
        center->unregisterAll();
        // Keys are released by id, not by key.
        QCOMPARE(fake->ungrabCalls, QList<quint32>{1});
        QVERIFY(fake->held().isEmpty());
        QVERIFY(!fake->press(ctrlAltKKey));
        QCOMPARE(oldCalls, 0);

        // The same combo gets the new id 2, so a press still under way for id 1 cannot run the new
        // handler.
        QVERIFY(center->registerHotKey(ctrlAltK, [&] { ++newCalls; }));
        QCOMPARE(fake->grabCalls.last().first, 2u);
        // A late press for the old id reaches nobody.
        Q_EMIT fake->pressed(1);
        QCOMPARE(oldCalls, 0);
        fake->press(ctrlAltKKey);
        QCOMPARE(newCalls, 1);
        QCOMPARE(oldCalls, 0);
    }

    void handlerMayUnregisterEverything()
    {
        auto [fake, center] = makeCenter();
        int calls = 0;
        HotKeyCenter *raw = center.get();
        QVERIFY(center->registerHotKey(ctrlAltK, [&calls, raw] {
            ++calls;
            // Removes the entry of the handler that is running at this moment, so the center must
            // not depend on that entry once the handler has been called.
            raw->unregisterAll();
        }));
        fake->press(ctrlAltKKey);
        QCOMPARE(calls, 1);
        QVERIFY(fake->held().isEmpty());
    }

    void unregisterAllReleasesEveryKey()
    {
        auto [fake, center] = makeCenter();
        QVERIFY(center->registerHotKey(ctrlAltK, [] {}));
        QVERIFY(center->registerHotKey(superR, [] {}));
        center->unregisterAll();
        QCOMPARE(fake->ungrabCalls.size(), 2);
    }

    void nullBackendRefusesEverything()
    {
        HotKeyCenter center(std::make_unique<Platform::NullGlobalHotKeys>());
        QTest::ignoreMessage(QtInfoMsg, "Hotkey Ctrl+Alt+K not registered (status 0)");
        QVERIFY(!center.registerHotKey(ctrlAltK, [] {}));
        QTest::ignoreMessage(QtInfoMsg, "Hotkey F5 not registered (status 0)");
        // F5 needs no modifier, so this refusal comes from the backend and not from the validity
        // check. It is the second attempt, which brings nextId() to 3.
        QVERIFY(!center.registerHotKey(KeyCombo{96, 0}, [] {}));
        QCOMPARE(center.nextId(), 3u);
    }

    void aWaylandSessionSaysWhyItRefuses()
    {
        // With true the backend reports that it needs an X11 session, and the log line then gives
        // this reason in place of a status number. The attempt still uses up an id.
        HotKeyCenter center(std::make_unique<Platform::NullGlobalHotKeys>(true));
        QVERIFY(center.backend().needsX11Session());
        QTest::ignoreMessage(QtInfoMsg, "Hotkey Ctrl+Alt+K not registered: global shortcuts need an X11 session");
        QVERIFY(!center.registerHotKey(ctrlAltK, [] {}));
        QCOMPARE(center.nextId(), 2u);
    }

    void offscreenGetsTheNullBackend()
    {
        // Tests run on the offscreen platform: no X connection.
        auto backend = Platform::GlobalHotKeys::make();
        QVERIFY(dynamic_cast<Platform::NullGlobalHotKeys *>(backend.get()));
    }
};

// Starts a GUI application, because the last test depends on the name of the running platform
// plugin.
QTEST_MAIN(TestHotKeyCenter)
#include "tst_HotKeyCenter.moc"
