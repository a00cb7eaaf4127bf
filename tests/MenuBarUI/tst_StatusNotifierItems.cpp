// test-env: x11 dbus
// test-timeout: 60
// Each status item is a StatusNotifierItem of our own on a private bus: a
// watcher there sees it register (again after a restart), reads every
// property as a panel does, and works its menu over com.canonical.dbusmenu.
#include "MenuBarUI/MenuBarFonts.h"
#include "MenuBarUI/SquareIcon.h"
#include "MenuBarUI/StatusItemController.h"
#include "Platform/Gui/DBusMenuTypes.h"
#include "QtDBusWarnings.h"
#include "Platform/Gui/StatusNotifierItem.h"
#include "Platform/Gui/StatusNotifierTypes.h"
#include "Platform/Gui/TrayStatusBar.h"
#include "Platform/Gui/TrayStatusItem.h"
#include "SquareIconLook.h"
#include "TrayTestData.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QMutex>
#include <QSystemTrayIcon>
#include <QTest>
#include <QThread>

using namespace MenuBarUI;
using Platform::DBusMenuLayoutItem;
using Platform::MenuItem;
using Platform::MenuModel;
using Platform::StatusNotifierPixmap;
using Platform::StatusNotifierPixmapList;
using Platform::StatusNotifierToolTip;
using UsageCore::MetricID;
using UsageCore::MetricReading;
using UsageCore::MetricRef;
using namespace TrayTestData;
using SquareIconLook::figureHeight;

// A minimal watcher, served from its own thread and bus connection.
class TestWatcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
public:
    // Constant, because RegisterStatusNotifierHost below keeps nothing: an item side that asks is
    // told a host is present from the start.
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    // Runs on the watcher's thread for a D-Bus property read and on the main thread when a test
    // polls it. The copy is made under the lock, so a caller can walk it while new items register.
    QStringList items() const
    {
        QMutexLocker lock(&mutex);
        return registered;
    }
    void clear()
    {
        QMutexLocker lock(&mutex);
        registered.clear();
    }
    // Guards registered, which the slot fills on the watcher's thread while tests read it from
    // theirs. Mutable so that the const items() can lock it.
    mutable QMutex mutex;
    QStringList registered;

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString &service)
    {
        // An item may register by object path or by bus name. A path "/Foo" is joined to the
        // caller's unique name, giving ":1.7/Foo"; a name "org.x" gets the default path, giving
        // "org.x/StatusNotifierItem". message() is valid here because the slot is being run by a
        // D-Bus call.
        const QString entry = service.startsWith(QLatin1Char('/'))
                                  ? message().service() + service
                                  : service + QStringLiteral("/StatusNotifierItem");
        QMutexLocker lock(&mutex);
        // Registering the same entry twice leaves one, so a list of size 2 stands for two
        // different items.
        if (!registered.contains(entry))
            registered.append(entry);
    }
    // Accepts the call without an error and stores nothing.
    void RegisterStatusNotifierHost(const QString &) {}
};

// Records the signals a host listens to.
class SignalRecorder : public QObject {
    Q_OBJECT
public:
    // Signal names in order of arrival, repeats included. Tests ask whether a name is present, not
    // how often it came.
    QStringList seen;
    QString lastLabel;
    // Replaced by each PropertiesChanged, so it holds the properties of the latest signal and does
    // not add them up.
    QVariantMap lastChanged;
    uint lastRevision = 0;
public Q_SLOTS:
    // The signal carries label and guide. Both must be in the slot's signature for the connection
    // to match, though the guide is not kept.
    void newLabel(const QString &label, const QString &) { seen.append(QStringLiteral("XAyatanaNewLabel")); lastLabel = label; }
    void newTitle() { seen.append(QStringLiteral("NewTitle")); }
    void newIcon() { seen.append(QStringLiteral("NewIcon")); }
    void propertiesChanged(const QString &, const QVariantMap &changed, const QStringList &)
    {
        seen.append(QStringLiteral("PropertiesChanged"));
        lastChanged = changed;
    }
    // The second argument is the id of the parent whose layout changed. Tests read the whole tree
    // again, so it is dropped.
    void layoutUpdated(uint revision, int) { seen.append(QStringLiteral("LayoutUpdated")); lastRevision = revision; }
};

// A host that reads the item at once on NewIcon, from its own thread.
class IconReader : public QObject {
    Q_OBJECT
public:
    explicit IconReader(QString service) : m_service(std::move(service)) {}
    // What one NewIcon led to: three properties fetched one after the other, in the order of the
    // fields.
    struct Read {
        QString description;
        QString label;
        StatusNotifierPixmapList pixmaps;
    };
    // Returns a copy under the lock, since the test polls from the main thread while newIcon()
    // appends on the watcher's thread.
    QList<Read> reads() const
    {
        QMutexLocker lock(&m_mutex);
        return m_reads;
    }
public Q_SLOTS:
    // Makes three blocking calls to an item that answers on the main thread, so this object has to
    // live on another thread. The mutex is taken after the last answer, which keeps reads() from
    // waiting on the bus.
    void newIcon()
    {
        Read read;
        read.description = get(QStringLiteral("IconAccessibleDesc")).toString();
        read.label = get(QStringLiteral("XAyatanaLabel")).toString();
        // The property arrives still marshalled and qdbus_cast unpacks it. If get() returned its
        // error text instead, the cast gives an empty list and the test's size check fails.
        read.pixmaps = qdbus_cast<StatusNotifierPixmapList>(get(QStringLiteral("IconPixmap")));
        QMutexLocker lock(&m_mutex);
        m_reads.append(read);
    }

private:
    QVariant get(const QString &property) const
    {
        QDBusMessage call = QDBusMessage::createMethodCall(m_service, QStringLiteral("/StatusNotifierItem"),
                                                           QStringLiteral("org.freedesktop.DBus.Properties"),
                                                           QStringLiteral("Get"));
        call << QStringLiteral("org.kde.StatusNotifierItem") << property;
        // QDBus::Block runs no event loop. Called on the item's own thread it would wait for an
        // answer that thread could not give, until the 5000 ms were over.
        const QDBusMessage reply = QDBusConnection(QStringLiteral("watcher")).call(call, QDBus::Block, 5000);
        // The error name is returned as text, so a failed read shows up in the message of the
        // check that compares it.
        if (reply.type() != QDBusMessage::ReplyMessage)
            return QVariant(QStringLiteral("error: ") + reply.errorName());
        // Properties.Get wraps its result in a D-Bus variant; this takes the wrapping off so
        // callers get the plain value.
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }

    QString m_service;
    mutable QMutex m_mutex;
    QList<Read> m_reads;
};

namespace {

const UsageCore::AccountID codexAccount(QUuid(QStringLiteral("bbbbbbbb-1111-2222-3333-444444444444")));
const QUuid idClaude(QStringLiteral("0c0c0c0c-0000-4000-8000-00000000000c"));
const QUuid idCodex(QStringLiteral("0d0d0d0d-0000-4000-8000-00000000000d"));

// The one reading that tests vary. A new value reaches the items on the next controller->redraw(),
// and a test that changes it sets it back to 42 and redraws, because later tests expect 42.
double g_session = 42;

// Looks at the metric and ignores the account, and has a value for whatever it is asked. The Codex
// session falls to the last branch, which is where the 30 in "Cx 30%" comes from.
std::optional<MetricReading> readingOf(const MetricRef &ref)
{
    MetricReading r;
    r.metric = ref.metric;
    UsageCore::UsageWindow w;
    if (ref.metric == MetricID::claudeSession())
        w.usedPercent = g_session;
    else if (ref.metric == MetricID::claudeWeekly())
        w.usedPercent = 17;
    else
        w.usedPercent = 30;
    r.value = w;
    return r;
}

// One Claude item without labels (session and week), one Codex item with
// slot labels.
MenuBarLayout panelLayout()
{
    MenuBarItem claude;
    claude.id = idClaude;
    claude.refs = {MetricRef{account, MetricID::claudeSession()}, MetricRef{account, MetricID::claudeWeekly()}};
    claude.style = MenuBarStyle::percent;
    claude.label = LabelMode::none();
    MenuBarItem codex;
    codex.id = idCodex;
    codex.refs = {MetricRef{codexAccount, MetricID::codexSession()}};
    codex.style = MenuBarStyle::concentric;
    // Slot labels are keyed by the ref itself, so the key must equal an entry of refs.
    codex.slotLabels.insert(codex.refs.first(), QStringLiteral("Cx"));
    return MenuBarLayout({claude, codex}, MenuBarAppearance());
}

// Looks up by name the connection that initTestCase() opened, so it is of use only after that has
// run. Copies share the one connection.
QDBusConnection testBus()
{
    return QDBusConnection(QStringLiteral("watcher"));
}

// Asks over the test's own connection without blocking the item's thread.
QDBusMessage ask(const QDBusMessage &call)
{
    // The items live in this process on the main thread. A blocking call from here would stop them
    // from answering, so the call is sent asynchronously and the loop below keeps events running.
    QDBusPendingCall pending = testBus().asyncCall(call, 10000);
    QElapsedTimer timer;
    timer.start();
    while (!pending.isFinished() && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // If the time ran out first, this is an invalid message rather than a reply, so callers that
    // check for ReplyMessage see a failure.
    return pending.reply();
}

// Fetches the item's properties in one call. A failed call gives an empty map, and the comparison
// on the missing value then fails in the calling test.
QVariantMap allProperties(const QString &service)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/StatusNotifierItem"),
                                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("GetAll"));
    call << QStringLiteral("org.kde.StatusNotifierItem");
    const QDBusMessage reply = ask(call);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return {};
    return qdbus_cast<QVariantMap>(reply.arguments().value(0));
}

QDBusMessage menuCall(const QString &service, const QString &method)
{
    return QDBusMessage::createMethodCall(service, QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"),
                                          method);
}

// Reads the whole menu tree. On failure the result is a root without children, in which
// findLabel() finds nothing.
DBusMenuLayoutItem layoutOf(const QString &service)
{
    QDBusMessage call = menuCall(service, QStringLiteral("GetLayout"));
    // Parent 0 is the root, depth -1 means no limit, and the empty list asks for all properties,
    // so submenus and their contents come in the same reply.
    call << 0 << -1 << QStringList();
    const QDBusMessage reply = ask(call);
    DBusMenuLayoutItem root;
    // The reply holds the revision and then the layout. The layout is a nested structure, streamed
    // out of the raw argument by the registered operator.
    if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 2)
        reply.arguments().at(1).value<QDBusArgument>() >> root;
    return root;
}

// Searches depth first and returns null when nothing matches. The pointer leads into the tree
// passed in, so that tree must outlive it. The label is compared as sent over the bus, for example
// "Claude__Work" with its underscore doubled.
const DBusMenuLayoutItem *findLabel(const DBusMenuLayoutItem &item, const QString &label)
{
    // Starts with the children: the root's own label is not looked at.
    for (const DBusMenuLayoutItem &child : item.children) {
        if (child.properties.value(QStringLiteral("label")).toString() == label)
            return &child;
        if (const DBusMenuLayoutItem *inner = findLabel(child, label))
            return inner;
    }
    return nullptr;
}

} // namespace

// The test functions run in the order they are declared and share one bar, controller and menu.
// Some lean on earlier ones: showUsageAnchorsAtItsOwnItem() needs the click made in
// activateAnchorsAtThePointer(), and aRemovedItemLeavesTheBus() empties the controller, so it must
// stay last.
class TestStatusNotifierItems : public QObject {
    Q_OBJECT
    QThread watcherThread;
    // Has no parent, because an object with a parent cannot be moved to another thread.
    // cleanupTestCase() deletes it.
    TestWatcher *watcher = nullptr;
    // Stays null until the restart test makes it. Deleting null does nothing, so cleanup also
    // works if that test did not run.
    TestWatcher *secondWatcher = nullptr;
    UsageCore::SystemClock clock;
    Platform::TrayStatusBar *bar = nullptr;
    StatusItemController *controller = nullptr;
    std::shared_ptr<MenuModel> menu;
    // Counts runs of onAboutToShow. Reading the layout may add to it too, so tests compare it with
    // a value taken just before.
    int rebuilds = 0;
    int refreshes = 0;
    // Read when the menu is next rebuilt: true adds "Quit" at the end, which is how a test makes
    // the layout differ.
    bool extraEntry = false;
    // Gains one entry per primary click and is not cleared between tests, so the sizes that tests
    // expect add up across them.
    QList<std::optional<QRect>> primaryAnchors;
    int showRequests = 0;
    // Anchor of the item whose "Show Usage" was chosen, one entry per request.
    QList<std::optional<QRect>> showAnchors;

    // Bus name under which the item can be called, or an empty string if there is no such item or
    // it has no notifier. The cast relies on the controller having been given a TrayStatusBar. Ask
    // again after items change, since the name belongs to the item.
    QString serviceFor(const QUuid &id) const
    {
        auto *item = static_cast<Platform::TrayStatusItem *>(controller->statusItem(id));
        return item && item->notifierItem() ? item->notifierItem()->serviceName() : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Qt Test calls init() before the test functions but not before this one, so the call is
        // made here as well.
        QtDBusWarnings::failOnAny();
        MenuBarFonts::setFamilyOverride(QStringLiteral("DejaVu Sans"));
        // Both registrations come before the first D-Bus traffic, which needs the custom types to
        // be known for packing and unpacking.
        Platform::registerDBusMenuTypes();
        Platform::registerStatusNotifierTypes();
        // A separate named connection, not the process's shared session bus, so calls from the
        // tests to the items travel over the real bus as a panel's would.
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("watcher"));
        QVERIFY(bus.isConnected());
        watcherThread.start();
        watcher = new TestWatcher;
        // Moved before it is registered, so its slots run on the watcher's thread and it can
        // answer even while the main thread is blocked in a call.
        watcher->moveToThread(&watcherThread);
        QVERIFY(bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), watcher,
                                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
        // The name is claimed after the object is in place. A client that reacts to the name
        // appearing can then call the object at once.
        QVERIFY(bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));

        menu = std::make_shared<MenuModel>();
        // Refills the model from scratch at each opening. Without the clear, a second run would
        // list the entries twice. The same content gives the same layout unless extraEntry changed
        // in between.
        menu->onAboutToShow = [this](MenuModel &model) {
            ++rebuilds;
            model.items.clear();
            // The underscore is there on purpose: in a dbusmenu label a single one marks an access
            // key, so it has to arrive doubled.
            model.items.append(MenuItem::header(QStringLiteral("Claude_Work")));
            model.items.append(MenuItem::withAction(QStringLiteral("Refresh Now"), QKeySequence(QStringLiteral("Ctrl+R")),
                                                    [this] { ++refreshes; }));
            model.items.append(MenuItem::separator());
            MenuItem launch = MenuItem::withAction(QStringLiteral("Launch at Login"), {}, [] {});
            launch.checkable = true;
            launch.check = MenuItem::Check::on;
            model.items.append(launch);
            MenuItem colour = MenuItem::withAction(QStringLiteral("Green"), {}, [] {});
            colour.image = QImage(12, 12, QImage::Format_ARGB32);
            colour.image.fill(Qt::green);
            auto sub = std::make_shared<MenuModel>();
            MenuItem mixed = MenuItem::withAction(QStringLiteral("Some"), {}, [] {});
            mixed.check = MenuItem::Check::mixed;
            sub->items = {colour, mixed};
            // Inside this lambda the name hides the member bar, the status bar.
            MenuItem bar;
            bar.title = QStringLiteral("Menu Bar");
            bar.submenu = sub;
            model.items.append(bar);
            if (extraEntry)
                model.items.append(MenuItem::withAction(QStringLiteral("Quit"), {}, [] {}));
        };

        // Built once the watcher owns its name, so the two checks below hold straight away without
        // waiting.
        bar = new Platform::TrayStatusBar(this);
        QVERIFY(bar->hasWatcher());
        QVERIFY(bar->hasHost());
        controller = new StatusItemController(bar, &clock, this);
        controller->setMenu(menu);
        controller->setSecondaryMenu(menu);
        // The anchor is copied at the moment of the click, so a later click on another item does
        // not alter what was recorded.
        controller->setOnPrimaryClick([this](Platform::StatusItem *item) { primaryAnchors.append(item->anchor()); });
        controller->setOnShowRequest([this](Platform::StatusItem *item) {
            ++showRequests;
            showAnchors.append(item->anchor());
        });
        controller->apply(panelLayout(), clock.now(), readingOf);
        // Registration goes over the bus and takes a while. The tests that follow count on both
        // items being listed.
        QTRY_COMPARE_WITH_TIMEOUT(watcher->items().size(), 2, 10000);
    }

    void init() { QtDBusWarnings::failOnAny(); }

    void cleanupTestCase()
    {
        // The controller goes first, while the watcher's thread still runs and can answer. The bar
        // is a child of this object and is left to it.
        delete controller;
        watcherThread.quit();
        // Both watchers live on that thread. Deleting them before it has ended could destroy one
        // in the middle of a D-Bus call.
        watcherThread.wait();
        delete watcher;
        delete secondWatcher;
    }

    void everyPropertyReadsAsDesigned()
    {
        // The items stand on the bus alone: no Qt tray icon beside them.
        auto *item = static_cast<Platform::TrayStatusItem *>(controller->statusItem(idClaude));
        QCOMPARE(item->trayIcon(), nullptr);
        const QString service = serviceFor(idClaude);
        // The name is the fixed prefix, the process id and a further part that differs per item,
        // such as "org.kde.StatusNotifierItem-4711-1".
        QVERIFY(service.startsWith(QStringLiteral("org.kde.StatusNotifierItem-%1-").arg(QCoreApplication::applicationPid())));
        QVERIFY(watcher->items().contains(service + QStringLiteral("/StatusNotifierItem")));

        const QVariantMap props = allProperties(service);
        QCOMPARE(props.value(QStringLiteral("Category")).toString(), QStringLiteral("ApplicationStatus"));
        QCOMPARE(props.value(QStringLiteral("Id")).toString(), StatusItemController::autosaveName(idClaude));
        // Two items: each one's title names what it shows.
        QCOMPARE(props.value(QStringLiteral("Title")).toString(), QStringLiteral("Tallybird \u00B7 Claude 5h, Wk"));
        QCOMPARE(props.value(QStringLiteral("IconAccessibleDesc")).toString(), item->accessibilityLabel());
        QVERIFY(item->accessibilityLabel().contains(QStringLiteral("42%")));
        QCOMPARE(props.value(QStringLiteral("AttentionAccessibleDesc")).toString(), item->accessibilityLabel());
        QCOMPARE(props.value(QStringLiteral("Status")).toString(), QStringLiteral("Active"));
        QCOMPARE(props.value(QStringLiteral("ItemIsMenu")).toBool(), false);
        QCOMPARE(qdbus_cast<QDBusObjectPath>(props.value(QStringLiteral("Menu"))).path(), QStringLiteral("/MenuBar"));
        QCOMPARE(props.value(QStringLiteral("XAyatanaLabel")).toString(), QStringLiteral("42% \u00B7 17%"));
        // The guide has the label's shape with 88 for both figures, so a host can reserve a steady
        // width while the numbers change.
        QCOMPARE(props.value(QStringLiteral("XAyatanaLabelGuide")).toString(), QStringLiteral("88% \u00B7 88%"));
        const auto tip = qdbus_cast<StatusNotifierToolTip>(props.value(QStringLiteral("ToolTip")));
        QCOMPARE(tip.title, QStringLiteral("Tallybird \u00B7 Claude 5h, Wk"));
        QCOMPARE(tip.text, item->toolTip());
        // A line break shows that the tip has more than one line and that it survives the trip
        // over the bus.
        QVERIFY(tip.text.contains(QLatin1Char('\n')));

        const QVariantMap codex = allProperties(serviceFor(idCodex));
        // The slot label stands before the figure; the Claude item has labels turned off and shows
        // bare figures.
        QCOMPARE(codex.value(QStringLiteral("XAyatanaLabel")).toString(), QStringLiteral("Cx 30%"));
        QCOMPARE(codex.value(QStringLiteral("Id")).toString(), StatusItemController::autosaveName(idCodex));
        QCOMPARE(codex.value(QStringLiteral("Title")).toString(), QStringLiteral("Tallybird \u00B7 Codex 5h"));
    }

    // Hosts render the tool tip as markup: outside text reads as written.
    void toolTipTextIsEscaped()
    {
        const QString service = serviceFor(idClaude);
        // Set directly on the item, past the controller, to put markup characters into the text.
        // The angle brackets and the ampersand must arrive as entities, while the line break stays
        // as it is.
        controller->statusItem(idClaude)->setToolTip(QStringLiteral("<b>x</b> & y\nZ: 5%"));
        QTRY_COMPARE(qdbus_cast<StatusNotifierToolTip>(allProperties(service).value(QStringLiteral("ToolTip"))).text,
                     QStringLiteral("&lt;b&gt;x&lt;/b&gt; &amp; y\nZ: 5%"));
        // A redraw writes the controller's own tool tip over the one set here. Waiting for the
        // escaped ampersand to go leaves the item as later tests expect it.
        controller->redraw();
        QTRY_VERIFY(!qdbus_cast<StatusNotifierToolTip>(allProperties(service).value(QStringLiteral("ToolTip")))
                         .text.contains(QLatin1String("&amp;")));
    }

    // A host that reads the icon, its description and the label the moment
    // NewIcon arrives reads them all as they are after the change.
    void newIconFindsEveryPropertyChanged()
    {
        const QString service = serviceFor(idClaude);
        // Lives on the watcher's thread, which is free to wait for answers.
        auto *reader = new IconReader(service);
        // newIcon() blocks on calls back to the item, which the main thread answers while the QTRY
        // below runs its events.
        reader->moveToThread(&watcherThread);
        QVERIFY(testBus().connect(service, QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.kde.StatusNotifierItem"),
                                  QStringLiteral("NewIcon"), reader, SLOT(newIcon())));
        g_session = 77;
        controller->redraw();
        QTRY_VERIFY_WITH_TIMEOUT(!reader->reads().isEmpty(), 10000);
        // The first read is the one that counts. A later NewIcon could find the right values even
        // if the first had come too early.
        const IconReader::Read first = reader->reads().first();
        QVERIFY2(first.description.contains(QStringLiteral("77%")), qPrintable(first.description));
        QCOMPARE(first.label, QStringLiteral("77% \u00B7 17%"));
        // The icon is drawn anew for 77 and compared pixel by pixel, so a host that got the old
        // picture with the new label would be caught.
        SquareIconContent expected;
        expected.kind = SquareIconContent::Kind::number;
        expected.number = 77;
        expected.level = UsageCore::UsageLevel::forUsedPercent(77);
        QVERIFY(first.pixmaps.size() > 1);
        QCOMPARE(first.pixmaps.at(1).toImage(),
                 SquareIcon::render(expected, ColorMode::usageLevel(), 22, bar->appearance()).convertToFormat(QImage::Format_ARGB32));
        testBus().disconnect(service, QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.kde.StatusNotifierItem"),
                             QStringLiteral("NewIcon"), reader, SLOT(newIcon()));
        // The reader belongs to another thread, so it is deleted by that thread's event loop,
        // after the disconnect above.
        reader->deleteLater();
        g_session = 42;
        controller->redraw();
    }

    void iconPixmapsAreSquareWithFullHeightFigures()
    {
        const QVariantMap props = allProperties(serviceFor(idClaude));
        const auto pixmaps = qdbus_cast<StatusNotifierPixmapList>(props.value(QStringLiteral("IconPixmap")));
        QList<int> sizes;
        for (const StatusNotifierPixmap &pixmap : pixmaps) {
            // Square, drawn for its size: never a wide image squeezed in.
            QCOMPARE(pixmap.width, pixmap.height);
            sizes.append(pixmap.width);
            const QImage image = pixmap.toImage();
            // Integer division: at 22 pixels the figure must be at least 11 high.
            QVERIFY2(figureHeight(image) >= pixmap.width / 2,
                     qPrintable(QStringLiteral("%1 px: figure %2 px high").arg(pixmap.width).arg(figureHeight(image))));
        }
        // Compares order as well as content, which is what lets the tests take index 1 as the
        // 22-pixel image.
        QCOMPARE(sizes, Platform::StatusNotifierItem::iconSizes());
        // The 22-pixel one is the square icon of the session's 42 %.
        SquareIconContent expected;
        expected.kind = SquareIconContent::Kind::number;
        expected.number = 42;
        expected.level = UsageCore::UsageLevel::forUsedPercent(42);
        // Comparing QImages takes the format into account, so the drawing is brought to the ARGB32
        // of the pixmap first.
        const QImage drawn = SquareIcon::render(expected, ColorMode::usageLevel(), 22, bar->appearance())
                                 .convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(pixmaps.at(1).toImage(), drawn);
    }

    // The logo item shown while no item is configured draws its square
    // icon for the panel's appearance of the moment, not of its creation.
    void fallbackIconFollowsThePanelAppearance()
    {
        Platform::TrayStatusBar logoBar;
        // Declared after the bar it uses, so it is destroyed before it.
        StatusItemController logoOnly(&logoBar, &clock);
        // A layout with no items makes the controller show its fallback item.
        logoOnly.apply(MenuBarLayout({}, MenuBarAppearance()), clock.now(), readingOf);
        auto *fallback = static_cast<Platform::TrayStatusItem *>(logoOnly.fallbackItem());
        QVERIFY(fallback && fallback->notifierItem());
        const QString service = fallback->notifierItem()->serviceName();
        // Asks over the bus on each call, so nothing is remembered between appearances. A missing
        // pixmap gives a null image, which cannot equal the drawn one.
        const auto shown22 = [&] {
            const auto pixmaps = qdbus_cast<StatusNotifierPixmapList>(
                allProperties(service).value(QStringLiteral("IconPixmap")));
            return pixmaps.size() > 1 ? pixmaps.at(1).toImage() : QImage();
        };
        // Going back to light at the end shows that the icon follows each change, not just the
        // first.
        for (const Platform::Appearance panel : {Platform::Appearance::light, Platform::Appearance::dark,
                                                 Platform::Appearance::light}) {
            // No redraw() follows: the change of appearance alone has to bring the new icon, and
            // the next read must find it without waiting.
            logoBar.setAppearance(panel);
            const QImage drawn = SquareIcon::render(SquareIconContent::logo(), ColorMode::monochrome(), 22, panel)
                                     .convertToFormat(QImage::Format_ARGB32);
            QCOMPARE(shown22(), drawn);
        }
    }

    void menuReadsAndClicksOverDBus()
    {
        const QString service = serviceFor(idClaude);
        const QVariantMap menuProps = [&] {
            QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/MenuBar"),
                                                               QStringLiteral("org.freedesktop.DBus.Properties"),
                                                               QStringLiteral("GetAll"));
            call << QStringLiteral("com.canonical.dbusmenu");
            return qdbus_cast<QVariantMap>(ask(call).arguments().value(0));
        }();
        QCOMPARE(menuProps.value(QStringLiteral("Version")).toUInt(), 4u);

        // The pointers found below lead into this tree, so it is kept for the whole test.
        const DBusMenuLayoutItem root = layoutOf(service);
        QStringList labels;
        for (const DBusMenuLayoutItem &child : root.children)
            labels.append(child.properties.value(QStringLiteral("type")).toString() == QLatin1String("separator")
                              ? QStringLiteral("-")
                              : child.properties.value(QStringLiteral("label")).toString());
        // "Show Usage" and the first separator do not come from onAboutToShow; they are put ahead
        // of the shared model's entries.
        QCOMPARE(labels, (QStringList{"Show Usage", "-", "Claude__Work", "Refresh Now", "-", "Launch at Login", "Menu Bar"}));

        const DBusMenuLayoutItem *header = findLabel(root, QStringLiteral("Claude__Work"));
        QCOMPARE(header->properties.value(QStringLiteral("enabled")), QVariant(false));
        const DBusMenuLayoutItem *refresh = findLabel(root, QStringLiteral("Refresh Now"));
        const auto shortcut = qdbus_cast<QList<QStringList>>(refresh->properties.value(QStringLiteral("shortcut")));
        // dbusmenu spells the modifier "Control", so Ctrl+R becomes one key press made of two
        // strings.
        QCOMPARE(shortcut, (QList<QStringList>{{"Control", "R"}}));
        const DBusMenuLayoutItem *launch = findLabel(root, QStringLiteral("Launch at Login"));
        QCOMPARE(launch->properties.value(QStringLiteral("toggle-type")).toString(), QStringLiteral("checkmark"));
        QCOMPARE(launch->properties.value(QStringLiteral("toggle-state")).toInt(), 1);
        const DBusMenuLayoutItem *sub = findLabel(root, QStringLiteral("Menu Bar"));
        QCOMPARE(sub->properties.value(QStringLiteral("children-display")).toString(), QStringLiteral("submenu"));
        QCOMPARE(sub->children.size(), 2);
        // icon-data holds an encoded image file as bytes; decoding it shows that the bytes are a
        // real picture.
        QVERIFY(!QImage::fromData(findLabel(root, QStringLiteral("Green"))->properties.value(QStringLiteral("icon-data")).toByteArray()).isNull());
        QCOMPARE(findLabel(root, QStringLiteral("Some"))->properties.value(QStringLiteral("toggle-state")).toInt(), 0);

        // GetProperty and GetGroupProperties answer the same.
        QDBusMessage one = menuCall(service, QStringLiteral("GetProperty"));
        // Ids come from the layout just read, since a client has no other way to know them.
        one << refresh->id << QStringLiteral("label");
        QCOMPARE(ask(one).arguments().value(0).value<QDBusVariant>().variant().toString(), QStringLiteral("Refresh Now"));
        QDBusMessage group = menuCall(service, QStringLiteral("GetGroupProperties"));
        // The list is wrapped so that it travels as an array of integers, the type the method
        // takes.
        group << QVariant::fromValue(QList<int>{refresh->id, launch->id}) << QStringList{QStringLiteral("label")};
        const auto groupProps = qdbus_cast<Platform::DBusMenuItemPropertiesList>(ask(group).arguments().value(0));
        QCOMPARE(groupProps.size(), 2);
        QCOMPARE(groupProps.at(1).properties.value(QStringLiteral("label")).toString(), QStringLiteral("Launch at Login"));

        // A click on an entry runs its action.
        QDBusMessage click = menuCall(service, QStringLiteral("Event"));
        // The arguments are id, event name, data as a variant and a timestamp. The u matters: the
        // timestamp is unsigned, and a plain 0 would give the call another signature.
        click << refresh->id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0u;
        QCOMPARE(ask(click).type(), QDBusMessage::ReplyMessage);
        // The reply may arrive before the action has run, so the counter is waited for.
        QTRY_COMPARE(refreshes, 1);
        QDBusMessage show = menuCall(service, QStringLiteral("Event"));
        show << findLabel(root, QStringLiteral("Show Usage"))->id << QStringLiteral("clicked")
             << QVariant::fromValue(QDBusVariant(0)) << 0u;
        ask(show);
        QTRY_COMPARE(showRequests, 1);

        // AboutToShow rebuilds the model and tells whether it changed.
        SignalRecorder recorder;
        // Connected before AboutToShow is called, so the signal cannot slip by in between.
        QVERIFY(testBus().connect(service, QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"),
                                  QStringLiteral("LayoutUpdated"), &recorder, SLOT(layoutUpdated(uint,int))));
        const int before = rebuilds;
        QDBusMessage about = menuCall(service, QStringLiteral("AboutToShow"));
        about << 0;
        // The model is refilled with equal entries, so the answer is false although a rebuild took
        // place, as the next line checks.
        QCOMPARE(ask(about).arguments().value(0).toBool(), false);
        QCOMPARE(rebuilds, before + 1);
        extraEntry = true;
        // The same message is sent again. This time the rebuild adds "Quit", so the layout differs
        // and the answer is true.
        QCOMPARE(ask(about).arguments().value(0).toBool(), true);
        QTRY_VERIFY(recorder.seen.contains(QStringLiteral("LayoutUpdated")));
        QVERIFY(findLabel(layoutOf(service), QStringLiteral("Quit")));
        // The next rebuild drops "Quit" again.
        extraEntry = false;
    }

    void activateAnchorsAtThePointer()
    {
        QDBusMessage call = QDBusMessage::createMethodCall(serviceFor(idCodex), QStringLiteral("/StatusNotifierItem"),
                                                           QStringLiteral("org.kde.StatusNotifierItem"),
                                                           QStringLiteral("Activate"));
        // Activate passes the pointer's position, x then y, in screen coordinates.
        call << 1210 << 12;
        QCOMPARE(ask(call).type(), QDBusMessage::ReplyMessage);
        QTRY_COMPARE(primaryAnchors.size(), 1);
        // The point becomes a rectangle of one pixel at (1210, 12). The Codex item keeps it as its
        // anchor, which the next test uses.
        QCOMPARE(primaryAnchors.first(), std::optional<QRect>(QRect(1210, 12, 1, 1)));
    }

    // "Show Usage" in one item's menu opens where that item was clicked,
    // whichever item was clicked last.
    void showUsageAnchorsAtItsOwnItem()
    {
        QDBusMessage claudeClick = QDBusMessage::createMethodCall(serviceFor(idClaude), QStringLiteral("/StatusNotifierItem"),
                                                                  QStringLiteral("org.kde.StatusNotifierItem"),
                                                                  QStringLiteral("Activate"));
        // Makes Claude the item clicked last, with its anchor at (300, 14), so a single anchor
        // shared by both items would give the wrong place below.
        claudeClick << 300 << 14;
        QCOMPARE(ask(claudeClick).type(), QDBusMessage::ReplyMessage);
        // Two, because the click of the test before is still in the list.
        QTRY_COMPARE(primaryAnchors.size(), 2);
        const QString codex = serviceFor(idCodex);
        const DBusMenuLayoutItem *show = nullptr;
        const DBusMenuLayoutItem root = layoutOf(codex);
        show = findLabel(root, QStringLiteral("Show Usage"));
        QVERIFY(show);
        // Drops the entry left by the "Show Usage" click in menuReadsAndClicksOverDBus().
        showAnchors.clear();
        QDBusMessage event = menuCall(codex, QStringLiteral("Event"));
        event << show->id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0u;
        ask(event);
        QTRY_COMPARE(showAnchors.size(), 1);
        // Codex's own point from the earlier test, not Claude's (300, 14).
        QCOMPARE(showAnchors.first(), std::optional<QRect>(QRect(1210, 12, 1, 1)));
    }

    void labelChangeReachesEveryKindOfHost()
    {
        const QString service = serviceFor(idClaude);
        // Lives on the stack; Qt D-Bus drops the connections to a receiver when it is destroyed,
        // so none are left for later tests.
        SignalRecorder recorder;
        const QString item = QStringLiteral("/StatusNotifierItem");
        const QString iface = QStringLiteral("org.kde.StatusNotifierItem");
        QVERIFY(testBus().connect(service, item, iface, QStringLiteral("XAyatanaNewLabel"), &recorder,
                                  SLOT(newLabel(QString,QString))));
        QVERIFY(testBus().connect(service, item, iface, QStringLiteral("NewTitle"), &recorder, SLOT(newTitle())));
        QVERIFY(testBus().connect(service, item, iface, QStringLiteral("NewIcon"), &recorder, SLOT(newIcon())));
        QVERIFY(testBus().connect(service, item, QStringLiteral("org.freedesktop.DBus.Properties"),
                                  QStringLiteral("PropertiesChanged"), &recorder,
                                  SLOT(propertiesChanged(QString,QVariantMap,QStringList))));
        g_session = 64;
        controller->redraw();
        // Hosts differ in the signals they listen to, so a single change must send all four. They
        // arrive one by one, hence the wait for the whole set before the values are compared.
        QTRY_VERIFY(recorder.seen.contains(QStringLiteral("XAyatanaNewLabel"))
                    && recorder.seen.contains(QStringLiteral("NewTitle"))
                    && recorder.seen.contains(QStringLiteral("NewIcon"))
                    && recorder.seen.contains(QStringLiteral("PropertiesChanged")));
        QCOMPARE(recorder.lastLabel, QStringLiteral("64% \u00B7 17%"));
        QCOMPARE(recorder.lastChanged.value(QStringLiteral("XAyatanaLabel")).toString(), QStringLiteral("64% \u00B7 17%"));
        // A host that reads the property instead of using the signal's content must find the same
        // text.
        QCOMPARE(allProperties(service).value(QStringLiteral("XAyatanaLabel")).toString(), QStringLiteral("64% \u00B7 17%"));
        g_session = 42;
        controller->redraw();
    }

    void watcherRestartRegistersAgainWithinASecond()
    {
        QDBusConnection first = testBus();
        // Gives up the name only. The first connection stays open, and the tests still make their
        // calls over it.
        QVERIFY(first.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher")));
        // Runs events for a moment so that the loss of the name is noticed before a new owner
        // appears.
        QTest::qWait(100);
        // A second connection makes the new watcher a different owner on the bus, as after a real
        // restart.
        QDBusConnection second = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("watcher2"));
        secondWatcher = new TestWatcher;
        secondWatcher->moveToThread(&watcherThread);
        QVERIFY(second.registerObject(QStringLiteral("/StatusNotifierWatcher"), secondWatcher,
                                      QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
        // Started just before the name is claimed, so the time measured covers noticing the new
        // owner and both registrations.
        QElapsedTimer timer;
        timer.start();
        QVERIFY(second.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
        // Waits longer than the limit checked next, so a slow registration fails with its time in
        // the message instead of a bare timeout.
        QTRY_COMPARE_WITH_TIMEOUT(secondWatcher->items().size(), 2, 5000);
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QStringLiteral("%1 ms").arg(timer.elapsed())));
    }

    void aRemovedItemLeavesTheBus()
    {
        // Taken before the removal, because serviceFor() has no item to ask afterwards.
        const QString service = serviceFor(idCodex);
        QVERIFY(testBus().interface()->isServiceRegistered(service).value());
        controller->removeAll();
        // Giving up the name goes through the bus, so it is polled for rather than expected at
        // once.
        QTRY_VERIFY(!testBus().interface()->isServiceRegistered(service).value());
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Keeps the application from quitting should a last window close while tests still need the
    // event loop.
    app.setQuitOnLastWindowClosed(false);
    TestStatusNotifierItems test;
    // Returns the number of failed tests, so the exit code is 0 only when there were none.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_StatusNotifierItems.moc"
