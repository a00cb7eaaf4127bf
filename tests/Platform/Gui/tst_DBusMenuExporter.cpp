// test-libs: PlatformGui
// test-env: dbus
// The exported menu on a private session bus, read through a connection of
// its own as a panel reads it: the object offers the whole dbusmenu
// interface with its exact signatures (checked against the interface's XML),
// and its entries keep their numbers while the menu changes around them.
#include "HostMenu.h"
#include "Platform/Gui/DBusMenuExporter.h"
#include "QtDBusWarnings.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>

using Platform::DBusMenuExporter;
using Platform::MenuItem;
using Platform::MenuModel;

namespace {

const QString menuService = QStringLiteral("org.tallybird.TestMenu");
const QString menuPath = QStringLiteral("/MenuBar");

QDBusConnection hostBus()
{
    return QDBusConnection(QStringLiteral("host"));
}

QDBusMessage ask(const QString &interface, const QString &method, const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(menuService, menuPath, interface, method);
    call.setArguments(arguments);
    QDBusPendingCall pending = hostBus().asyncCall(call, 10000);
    QElapsedTimer timer;
    timer.start();
    while (!pending.isFinished() && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return pending.reply();
}

QDBusMessage askMenu(const QString &method, const QVariantList &arguments)
{
    return ask(QStringLiteral("com.canonical.dbusmenu"), method, arguments);
}

// "method GetLayout", "signal LayoutUpdated", "property Version" with the
// argument types in order ("in i", "out u") or the property's type and access.
QMap<QString, QStringList> members(const QString &xml, const QString &interfaceName)
{
    QMap<QString, QStringList> out;
    QXmlStreamReader reader(xml);
    bool inside = false;
    QString current;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const auto name = reader.name();
            const auto attributes = reader.attributes();
            if (name == QLatin1String("interface"))
                inside = attributes.value(QLatin1String("name")) == interfaceName;
            if (!inside)
                continue;
            if (name == QLatin1String("method") || name == QLatin1String("signal")) {
                current = name.toString() + QLatin1Char(' ') + attributes.value(QLatin1String("name")).toString();
                out.insert(current, {});
            } else if (name == QLatin1String("property")) {
                out.insert(QStringLiteral("property ") + attributes.value(QLatin1String("name")).toString(),
                           {attributes.value(QLatin1String("type")).toString(),
                            attributes.value(QLatin1String("access")).toString()});
            } else if (name == QLatin1String("arg") && !current.isEmpty()) {
                QString direction = attributes.value(QLatin1String("direction")).toString();
                if (direction.isEmpty())
                    direction = current.startsWith(QLatin1String("signal")) ? QStringLiteral("out") : QStringLiteral("in");
                out[current].append(direction + QLatin1Char(' ') + attributes.value(QLatin1String("type")).toString());
            }
        } else if (reader.isEndElement()) {
            if (reader.name() == QLatin1String("method") || reader.name() == QLatin1String("signal")) {
                // The in and out arguments each keep their order; how the
                // two lists interleave in the XML means nothing on the bus.
                QStringList &arguments = out[current];
                std::stable_partition(arguments.begin(), arguments.end(),
                                      [](const QString &argument) { return argument.startsWith(QLatin1String("in ")); });
                current.clear();
            }
            if (reader.name() == QLatin1String("interface"))
                inside = false;
        }
    }
    return out;
}

MenuItem entry(const QString &title, std::function<void()> action, const QString &identity = QString())
{
    MenuItem item = MenuItem::withAction(title, QKeySequence(), std::move(action));
    item.identity = identity;
    return item;
}

MenuItem radio(const QString &title, bool on, const QString &identity)
{
    MenuItem item = entry(title, [] {}, identity);
    item.checkable = true;
    item.check = on ? MenuItem::Check::on : MenuItem::Check::off;
    return item;
}

} // namespace

class TestDBusMenuExporter : public QObject {
    Q_OBJECT
    QDBusConnection m_menuBus{QString()};
    DBusMenuExporter *m_exporter = nullptr;
    std::shared_ptr<MenuModel> m_model;
    QStringList m_ran;
    // What the model shows; the test changes it between refreshes.
    // The account that needs a new sign-in, if any: its entry comes first.
    QString m_extraAccount;
    int m_interval = 300;
    QString m_line = QStringLiteral("Updated 1m ago");

    void build(MenuModel &model)
    {
        model.items.clear();
        if (!m_extraAccount.isEmpty()) {
            const QString account = m_extraAccount;
            model.items.append(entry(QStringLiteral("Sign In Again to Codex (%1)…").arg(account),
                                     [this, account] { m_ran.append(QStringLiteral("signInAgain:") + account); },
                                     QStringLiteral("signInAgain:") + account));
        }
        model.items.append(entry(QStringLiteral("Refresh Now"), [this] { m_ran.append(QStringLiteral("refresh")); }));
        auto every = std::make_shared<MenuModel>();
        for (int seconds : {60, 300}) {
            every->items.append(radio(seconds == 60 ? QStringLiteral("1 minute") : QStringLiteral("5 minutes"),
                                      m_interval == seconds, QStringLiteral("interval:%1").arg(seconds)));
        }
        MenuItem submenu;
        submenu.title = QStringLiteral("Refresh Every");
        submenu.submenu = every;
        model.items.append(submenu);
        MenuItem line;
        line.title = m_line;
        line.identity = QStringLiteral("refreshLine");
        line.enabled = false;
        model.items.append(line);
        model.items.append(MenuItem::separator());
        model.items.append(entry(QStringLiteral("Quit Tallybird"), [this] { m_ran.append(QStringLiteral("quit")); }));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QtDBusWarnings::failOnAny();
        m_menuBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("menu"));
        QVERIFY(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("host")).isConnected());
        m_model = std::make_shared<MenuModel>();
        m_model->onAboutToShow = [this](MenuModel &model) { build(model); };
        m_exporter = new DBusMenuExporter(this);
        m_exporter->setModel(m_model);
        QVERIFY(m_exporter->exportOn(m_menuBus, menuPath));
        QVERIFY(m_menuBus.registerService(menuService));
        m_exporter->refresh(true);
    }

    void init() { QtDBusWarnings::failOnAny(); }

    // Introspection lists every member of the interface with the types the
    // interface gives it; a method or signal QtDBus could not relay would
    // be missing here.
    void introspectionMatchesTheInterface()
    {
        const QString expectedXml = QString::fromUtf8(
            TestEnvironment::readFixture(QStringLiteral("Platform/com.canonical.dbusmenu.xml")));
        const QMap<QString, QStringList> expected = members(expectedXml, QStringLiteral("com.canonical.dbusmenu"));
        QCOMPARE(expected.size(), 14);
        const QDBusMessage reply = ask(QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"), {});
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        const QMap<QString, QStringList> exported =
            members(reply.arguments().value(0).toString(), QStringLiteral("com.canonical.dbusmenu"));
        QStringList problems;
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            if (!exported.contains(it.key()))
                problems.append(QStringLiteral("missing %1").arg(it.key()));
            else if (exported.value(it.key()) != it.value())
                problems.append(QStringLiteral("%1 is (%2), not (%3)")
                                    .arg(it.key(), exported.value(it.key()).join(QStringLiteral(", ")),
                                         it.value().join(QStringLiteral(", "))));
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));

        // The properties read as the interface says.
        const QDBusMessage all = ask(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"),
                                     {QStringLiteral("com.canonical.dbusmenu")});
        const QVariantMap properties = qdbus_cast<QVariantMap>(all.arguments().value(0));
        QCOMPARE(properties.value(QStringLiteral("Version")).toUInt(), 4u);
        QCOMPARE(properties.value(QStringLiteral("TextDirection")).toString(), QStringLiteral("ltr"));
        QCOMPARE(properties.value(QStringLiteral("Status")).toString(), QStringLiteral("normal"));
        QVERIFY(properties.contains(QStringLiteral("IconThemePath")));
    }

    // GetLayout gives the part asked for: from that entry, that deep, with
    // those properties; an unknown entry is an error.
    void getLayoutHonoursItsArguments()
    {
        HostMenu host(hostBus(), menuService, menuPath);
        QVERIFY(host.load());
        QCOMPARE(host.outline(), (QStringList{"Refresh Now", "Refresh Every ▸", "  1 minute [checkmark 0]",
                                              "  5 minutes [checkmark 1]", "Updated 1m ago (disabled)", "-",
                                              "Quit Tallybird"}));
        const int every = host.entries().value(0).children.at(1);

        QHash<int, HostMenu::Entry> part;
        QVERIFY(HostMenu::readTree(hostBus(), menuService, menuPath, every, part));
        QCOMPARE(part.size(), 3);
        QCOMPARE(part.value(every).children, host.entries().value(every).children);

        QDBusMessage shallow = askMenu(QStringLiteral("GetLayout"), {0, 0, QStringList{QStringLiteral("label")}});
        QCOMPARE(shallow.type(), QDBusMessage::ReplyMessage);
        const QDBusMessage oneLevel =
            askMenu(QStringLiteral("GetLayout"), {0, 1, QStringList{QStringLiteral("label")}});
        QHash<int, HostMenu::Entry> levels;
        // Read by hand: children of the submenu are not sent at depth 1.
        {
            const QDBusArgument root = oneLevel.arguments().value(1).value<QDBusArgument>();
            int id = -1;
            QVariantMap props;
            root.beginStructure();
            root >> id >> props;
            QCOMPARE(id, 0);
            root.beginArray();
            int count = 0;
            while (!root.atEnd()) {
                QDBusVariant child;
                root >> child;
                const QDBusArgument inner = child.variant().value<QDBusArgument>();
                int childId = -1;
                QVariantMap childProps;
                inner.beginStructure();
                inner >> childId >> childProps;
                inner.beginArray();
                QVERIFY(inner.atEnd());
                inner.endArray();
                inner.endStructure();
                QVERIFY(childProps.keys() == QStringList{QStringLiteral("label")} || childProps.isEmpty());
                ++count;
            }
            root.endArray();
            root.endStructure();
            QCOMPARE(count, 5);
        }
        const QDBusMessage unknown = askMenu(QStringLiteral("GetLayout"), {987654, -1, QStringList()});
        QCOMPARE(unknown.type(), QDBusMessage::ErrorMessage);
        const QDBusMessage property = askMenu(QStringLiteral("GetProperty"), {every, QStringLiteral("label")});
        QCOMPARE(property.arguments().value(0).value<QDBusVariant>().variant().toString(), QStringLiteral("Refresh Every"));
        QCOMPARE(askMenu(QStringLiteral("GetProperty"), {987654, QStringLiteral("label")}).type(),
                 QDBusMessage::ErrorMessage);
    }

    // Entries keep their numbers through changes of the menu's shape; a
    // number is never handed to another entry, a click on it does nothing
    // while its entry is away, and the entry has it again when it returns.
    // Changes that keep the shape arrive as property patches.
    void numbersStayWithTheirEntries()
    {
        HostMenu host(hostBus(), menuService, menuPath);
        QVERIFY(host.load());
        QHash<QString, int> before;
        for (int id : host.ids())
            before.insert(host.title(id), id);

        // A tick moving and the refresh line's text: properties only.
        m_interval = 60;
        m_line = QStringLiteral("Updated 2m ago · next in 3m");
        const uint revision = m_exporter->revision();
        QVERIFY(m_exporter->refresh(true));
        QVERIFY(host.sync());
        QCOMPARE(host.layoutUpdates(), 0);
        QCOMPARE(host.propertyUpdates(), 1);
        QCOMPARE(m_exporter->revision(), revision);
        QCOMPARE(host.outline(), (QStringList{"Refresh Now", "Refresh Every ▸", "  1 minute [checkmark 1]",
                                              "  5 minutes [checkmark 0]", "Updated 2m ago · next in 3m (disabled)",
                                              "-", "Quit Tallybird"}));
        QCOMPARE(host.entries().value(before.value(QStringLiteral("Updated 1m ago"))).properties.value(QStringLiteral("label")),
                 QVariant(QStringLiteral("Updated 2m ago · next in 3m")));

        // An entry comes first: the others keep their numbers, it gets a
        // new one, the revision rises.
        m_extraAccount = QStringLiteral("Home");
        QVERIFY(m_exporter->refresh(true));
        QVERIFY(host.sync());
        QVERIFY(m_exporter->revision() > revision);
        QCOMPARE(host.layoutUpdates(), 1);
        const QList<int> rootChildren = host.entries().value(0).children;
        const int signInAgain = rootChildren.first();
        QCOMPARE(host.title(signInAgain), QStringLiteral("Sign In Again to Codex (Home)…"));
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (it.key().startsWith(QLatin1String("Updated")))
                continue;
            QCOMPARE(host.title(it.value()), it.key());
            QVERIFY(it.value() != signInAgain);
        }

        // It goes: while it is away its number names nothing, and another
        // entry in its place gets a number of its own.
        m_extraAccount.clear();
        QVERIFY(m_exporter->refresh(true));
        QVERIFY(host.sync());
        QVERIFY(!host.entries().contains(signInAgain));
        QVERIFY(host.click(signInAgain));
        QCOMPARE(host.clickGroup(signInAgain, {}), QList<int>{signInAgain});
        QTest::qWait(50);
        QVERIFY(m_ran.isEmpty());
        m_extraAccount = QStringLiteral("Work");
        QVERIFY(m_exporter->refresh(true));
        QVERIFY(host.sync());
        const int other = host.entries().value(0).children.first();
        QVERIFY(other != signInAgain);
        QVERIFY(!before.values().contains(other));
        QVERIFY(host.click(signInAgain));
        QTest::qWait(50);
        QVERIFY(m_ran.isEmpty());

        // When it comes back it has its number again, so a host that kept
        // it from before clicks the entry it shows.
        m_extraAccount = QStringLiteral("Home");
        QVERIFY(m_exporter->refresh(true));
        QVERIFY(host.click(signInAgain));
        QTRY_COMPARE(m_ran, QStringList{"signInAgain:Home"});
        m_ran.clear();
        QVERIFY(host.sync());
        QCOMPARE(host.entries().value(0).children.first(), signInAgain);
        QVERIFY(!host.entries().contains(other));

        // Clicks through Event and EventGroup run the entry clicked.
        QVERIFY(host.click(before.value(QStringLiteral("Refresh Now"))));
        QCOMPARE(host.clickGroup(signInAgain, {555555}), QList<int>{555555});
        QTRY_COMPARE(m_ran, (QStringList{"refresh", "signInAgain:Home"}));
        m_ran.clear();

        // The host's copy equals a fresh read of the whole menu.
        QHash<int, HostMenu::Entry> fresh;
        QVERIFY(HostMenu::readTree(hostBus(), menuService, menuPath, 0, fresh));
        for (auto it = fresh.cbegin(); it != fresh.cend(); ++it)
            QCOMPARE(host.entries().value(it.key()).children, it->children);
        QCOMPARE(host.entries().size(), fresh.size());
        m_extraAccount.clear();
        QVERIFY(m_exporter->refresh(true));
    }

    // A shortcut reads as each kind of host names keys: Qt's names for Qt
    // hosts, GDK's for GTK hosts, which differ for signs only.
    void shortcutsInEachHostsNames_data()
    {
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<QStringList>("qt");
        QTest::addColumn<QStringList>("gdk");
        QTest::newRow("Ctrl+R") << QKeySequence(Qt::CTRL | Qt::Key_R) << QStringList{"Control", "R"}
                                << QStringList{"Control", "R"};
        QTest::newRow("Ctrl+,") << QKeySequence(Qt::CTRL | Qt::Key_Comma) << QStringList{"Control", ","}
                                << QStringList{"Control", "comma"};
        QTest::newRow("Ctrl+Shift+.") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Period)
                                      << QStringList{"Control", "Shift", "."} << QStringList{"Control", "Shift", "period"};
        QTest::newRow("Alt+F4") << QKeySequence(Qt::ALT | Qt::Key_F4) << QStringList{"Alt", "F4"}
                                << QStringList{"Alt", "F4"};
    }
    void shortcutsInEachHostsNames()
    {
        QFETCH(QKeySequence, key);
        QFETCH(QStringList, qt);
        QFETCH(QStringList, gdk);
        QCOMPARE(DBusMenuExporter::shortcutOf(key, DBusMenuExporter::KeyNames::qt), QList<QStringList>{qt});
        QCOMPARE(DBusMenuExporter::shortcutOf(key, DBusMenuExporter::KeyNames::gdk), QList<QStringList>{gdk});
    }

    // A host is taken for a GTK one when GTK and no Qt is mapped in it.
    void hostKindFromItsMemoryMap_data()
    {
        QTest::addColumn<QByteArray>("map");
        QTest::addColumn<bool>("gdk");
        const QByteArray gtk = "7f00-7f10 r-xp 00000000 08:01 12 /usr/lib/x86_64-linux-gnu/libgtk-3.so.0.2406.32\n";
        const QByteArray qt = "7f20-7f30 r-xp 00000000 08:01 13 /usr/lib/x86_64-linux-gnu/libQt5Core.so.5.15.8\n";
        const QByteArray other = "7f40-7f50 r-xp 00000000 08:01 14 /usr/lib/x86_64-linux-gnu/libglib-2.0.so.0\n";
        QTest::newRow("GTK") << (other + gtk) << true;
        QTest::newRow("Qt") << (other + qt) << false;
        QTest::newRow("both") << (gtk + qt) << false;
        QTest::newRow("neither") << other << false;
        QTest::newRow("unreadable") << QByteArray() << false;
    }
    void hostKindFromItsMemoryMap()
    {
        QFETCH(QByteArray, map);
        QFETCH(bool, gdk);
        QCOMPARE(DBusMenuExporter::keyNamesOf(map) == DBusMenuExporter::KeyNames::gdk, gdk);
    }

    // AboutToShow says true exactly when the host's copy of that submenu
    // went out of date, and the news has been sent by the time it answers;
    // a true answer is followed by one LayoutUpdated for that submenu (a Qt
    // host takes it as the answer's and drops it, and would otherwise drop
    // the next real one), at the revision already read.
    void aboutToShowAnswersHonestly()
    {
        HostMenu host(hostBus(), menuService, menuPath);
        QVERIFY(host.load());
        const int every = host.entries().value(0).children.at(1);
        const int quit = host.entries().value(0).children.last();
        QCOMPARE(askMenu(QStringLiteral("AboutToShow"), {every}).arguments().value(0).toBool(), false);
        QVERIFY(host.sync());
        QCOMPARE(host.layoutUpdates(), 0);

        m_interval = 300;
        const uint revision = m_exporter->revision();
        QSignalSpy announced(m_exporter, &DBusMenuExporter::LayoutUpdated);
        QCOMPARE(askMenu(QStringLiteral("AboutToShow"), {every}).arguments().value(0).toBool(), true);
        QVERIFY(host.sync());
        QCOMPARE(announced.size(), 1);
        QCOMPARE(announced.first(), (QVariantList{revision, every}));
        QCOMPARE(host.layoutUpdates(), 1);
        QCOMPARE(host.outline().mid(2, 2), (QStringList{"  1 minute [checkmark 0]", "  5 minutes [checkmark 1]"}));
        // A change elsewhere leaves this submenu's copy good.
        m_line = QStringLiteral("Updated 4m ago");
        QCOMPARE(askMenu(QStringLiteral("AboutToShow"), {every}).arguments().value(0).toBool(), false);
        // Unknown entries change nothing and are listed as errors.
        QCOMPARE(askMenu(QStringLiteral("AboutToShow"), {424242}).arguments().value(0).toBool(), false);
        const QDBusMessage group =
            askMenu(QStringLiteral("AboutToShowGroup"), {QVariant::fromValue(QList<int>{every, quit, 424242})});
        QCOMPARE(group.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(qdbus_cast<QList<int>>(group.arguments().value(0)), QList<int>());
        QCOMPARE(qdbus_cast<QList<int>>(group.arguments().value(1)), QList<int>{424242});
        m_interval = 60;
        const QDBusMessage stale =
            askMenu(QStringLiteral("AboutToShowGroup"), {QVariant::fromValue(QList<int>{every, quit})});
        QCOMPARE(qdbus_cast<QList<int>>(stale.arguments().value(0)), QList<int>{every});
        QCOMPARE(askMenu(QStringLiteral("AboutToShowGroup"), {QVariant::fromValue(QList<int>{424242})}).type(),
                 QDBusMessage::ErrorMessage);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestDBusMenuExporter test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_DBusMenuExporter.moc"
