// test-libs: PlatformGui
// test-env: x11 dbus
// test-timeout: 90
// The application's light or dark state follows the desktop's colour scheme
// as the Settings portal tells it (a stand-in portal on the test's bus, and
// once Debian's own portal reading GNOME's setting): dark takes a dark
// palette app-wide, light gives the former palette back, the status items
// are told each time; without an answer the palette decides as before.

#include "FakeSettingsPortal.h"
#include "TextContrast.h"

#include "Platform/Gui/DesktopAppearance.h"
#include "Platform/Gui/FakeStatusBar.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <csignal>

using Platform::Appearance;
using Platform::DesktopAppearance;

namespace {

bool isDark(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

// A program of the desktop, started on the test's bus and display, ended
// when the test is.
class DesktopProgram {
public:
    DesktopProgram(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
    {
        m_process.setProcessEnvironment(environment);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(program, arguments);
    }
    ~DesktopProgram()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(1000);
    }

    // Started, and holding `name` on the bus within 15 s.
    bool holds(const QString &name)
    {
        if (!m_process.waitForStarted(5000))
            return false;
        QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 15000) {
            if (bus->isServiceRegistered(name).value())
                return true;
            if (m_process.state() == QProcess::NotRunning)
                return false;
            QTest::qWait(50);
        }
        return false;
    }

private:
    QProcess m_process;
};

} // namespace

class TestDesktopAppearance : public QObject {
    Q_OBJECT

private:
    QPalette m_original;

private Q_SLOTS:
    void initTestCase() { m_original = QApplication::palette(); }
    void cleanup() { QApplication::setPalette(m_original); }

    // Dark, then light, then dark again while running: the palette, the
    // state and the status items follow each, and light gives back the
    // very palette there was. (First of all, so that nothing else has made
    // the D-Bus types known before the program subscribes.)
    void followsTheDesktopLive()
    {
        FakeSettingsPortal portal(1);
        QVERIFY(portal.isRegistered());
        Platform::FakeStatusBar bar;
        auto *item = bar.createItem(QStringLiteral("tallybird.item.test"));
        QSignalSpy redraws(item, &Platform::StatusItem::appearanceChanged);
        DesktopAppearance appearance(QDBusConnection::sessionBus(), &bar);
        QSignalSpy changes(&appearance, &DesktopAppearance::appearanceChanged);
        appearance.start();
        QTRY_COMPARE(appearance.appearance(), Appearance::dark);
        QVERIFY(isDark(QApplication::palette()));
        QCOMPARE(bar.appearance(), Appearance::dark);
        QCOMPARE(redraws.count(), 1);

        portal.setColorScheme(2);
        QTRY_COMPARE(appearance.appearance(), Appearance::light);
        QCOMPARE(QApplication::palette(), m_original);
        QCOMPARE(bar.appearance(), Appearance::light);
        QCOMPARE(redraws.count(), 2);

        portal.setColorScheme(1);
        QTRY_COMPARE(appearance.appearance(), Appearance::dark);
        QCOMPARE(QApplication::palette().color(QPalette::Window),
                 DesktopAppearance::darkPalette().color(QPalette::Window));
        QCOMPARE(redraws.count(), 3);
        // One signal per change: light at start, dark, light, dark.
        QCOMPARE(changes.count(), 4);
    }

    // What the portal answers at start decides the state and the palette;
    // the question never blocks (the stand-in portal is served by this
    // very thread, so a blocking call would wait out the bus time-out).
    void portalAnswerAtStart_data()
    {
        QTest::addColumn<int>("answer"); // -1: no portal
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << 1 << true;
        QTest::newRow("light") << 2 << false;
        QTest::newRow("no preference") << 0 << false;
        QTest::newRow("not a known value") << 7 << false;
        QTest::newRow("no portal") << -1 << false;
    }
    void portalAnswerAtStart()
    {
        QFETCH(int, answer);
        QFETCH(bool, dark);
        QVERIFY(!isDark(QApplication::palette()));
        std::optional<FakeSettingsPortal> portal;
        if (answer >= 0) {
            portal.emplace(uint(answer));
            QVERIFY(portal->isRegistered());
        }
        Platform::FakeStatusBar bar;
        DesktopAppearance appearance(QDBusConnection::sessionBus(), &bar);
        QElapsedTimer clock;
        clock.start();
        appearance.start();
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        if (portal)
            QTRY_COMPARE(portal->reads(), 1);
        QTest::qWait(200);
        QCOMPARE(appearance.appearance() == Appearance::dark, dark);
        QCOMPARE(bar.appearance(), appearance.appearance());
        QCOMPARE(isDark(QApplication::palette()), dark);
        if (!dark)
            QCOMPARE(QApplication::palette(), m_original);
    }

    // A palette that is dark already (the desktop's own dark scheme) is
    // kept when the portal says dark.
    void aDarkPaletteIsKept()
    {
        const QPalette own = TextContrast::dark();
        QApplication::setPalette(own);
        FakeSettingsPortal portal(1);
        Platform::FakeStatusBar bar;
        DesktopAppearance appearance(QDBusConnection::sessionBus(), &bar);
        appearance.start();
        QTRY_COMPARE(portal.reads(), 1);
        QTest::qWait(200);
        QCOMPARE(appearance.appearance(), Appearance::dark);
        QCOMPARE(QApplication::palette().color(QPalette::Window), own.color(QPalette::Window));
    }

    // Without the portal's answer, a new application palette decides, and
    // the status items hear of it.
    void withoutAnAnswerThePaletteDecides()
    {
        Platform::FakeStatusBar bar;
        DesktopAppearance appearance(QDBusConnection::sessionBus(), &bar);
        appearance.start();
        QCOMPARE(bar.appearance(), Appearance::light);
        QApplication::setPalette(TextContrast::dark());
        QCOMPARE(appearance.appearance(), Appearance::dark);
        QCOMPARE(bar.appearance(), Appearance::dark);
        QApplication::setPalette(TextContrast::light());
        QCOMPARE(bar.appearance(), Appearance::light);
    }

    // Every text of the dark palette reads on its background at 4.5:1,
    // and a highlight stands out from the window at 3:1.
    void darkPaletteReads_data()
    {
        QTest::addColumn<int>("ink");
        QTest::addColumn<int>("background");
        QTest::addColumn<double>("least");
        QTest::newRow("window text") << int(QPalette::WindowText) << int(QPalette::Window) << 4.5;
        QTest::newRow("text") << int(QPalette::Text) << int(QPalette::Base) << 4.5;
        QTest::newRow("text on alternate rows") << int(QPalette::Text) << int(QPalette::AlternateBase) << 4.5;
        QTest::newRow("button text") << int(QPalette::ButtonText) << int(QPalette::Button) << 4.5;
        QTest::newRow("highlighted text") << int(QPalette::HighlightedText) << int(QPalette::Highlight) << 4.5;
        QTest::newRow("tool tip") << int(QPalette::ToolTipText) << int(QPalette::ToolTipBase) << 4.5;
        QTest::newRow("placeholder") << int(QPalette::PlaceholderText) << int(QPalette::Base) << 4.5;
        QTest::newRow("link") << int(QPalette::Link) << int(QPalette::Window) << 4.5;
        QTest::newRow("visited link") << int(QPalette::LinkVisited) << int(QPalette::Window) << 4.5;
        QTest::newRow("selection") << int(QPalette::Highlight) << int(QPalette::Window) << 3.0;
    }
    void darkPaletteReads()
    {
        QFETCH(int, ink);
        QFETCH(int, background);
        QFETCH(double, least);
        const QPalette palette = DesktopAppearance::darkPalette();
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            const qreal ratio = TextContrast::ratio(palette.color(group, QPalette::ColorRole(ink)),
                                                    palette.color(group, QPalette::ColorRole(background)));
            QVERIFY2(ratio >= least, qPrintable(QString::number(ratio, 'f', 2)));
        }
    }

    // Debian's own portal with its GTK back end, reading GNOME's
    // "color-scheme" through dconf: "prefer-dark" at start makes the
    // application dark, "prefer-light" later makes it light again.
    void gnomeColorSchemeThroughTheRealPortal()
    {
        const QStringList programs{QStringLiteral("/usr/libexec/dconf-service"),
                                   QStringLiteral("/usr/libexec/xdg-desktop-portal-gtk"),
                                   QStringLiteral("/usr/libexec/xdg-desktop-portal")};
        for (const QString &program : programs)
            QVERIFY2(QFileInfo(program).isExecutable(),
                     qPrintable(program + QStringLiteral(" is missing (scripts/setup.sh installs it)")));
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty(), "gsettings is missing");

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
        const auto setScheme = [&environment](const QString &value) {
            QProcess gsettings;
            gsettings.setProcessEnvironment(environment);
            gsettings.start(QStringLiteral("gsettings"), {QStringLiteral("set"),
                                                         QStringLiteral("org.gnome.desktop.interface"),
                                                         QStringLiteral("color-scheme"), value});
            return gsettings.waitForFinished(10000) && gsettings.exitCode() == 0;
        };

        // The portal has the bus start the keyring (Secret Service) as it
        // starts; that one is ended with the test, not left to outlive it.
        const auto endKeyring = qScopeGuard([] {
            QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
            const QString secrets = QStringLiteral("org.freedesktop.secrets");
            if (bus->isServiceRegistered(secrets).value()) {
                if (const uint pid = bus->servicePid(secrets).value(); pid > 1)
                    ::kill(pid_t(pid), SIGTERM);
            }
        });
        DesktopProgram dconf(programs.at(0), {}, environment);
        QVERIFY(dconf.holds(QStringLiteral("ca.desrt.dconf")));
        QVERIFY(setScheme(QStringLiteral("prefer-dark")));
        DesktopProgram gtk(programs.at(1), {QStringLiteral("-r")}, environment);
        QVERIFY(gtk.holds(QStringLiteral("org.freedesktop.impl.portal.desktop.gtk")));
        DesktopProgram portal(programs.at(2), {QStringLiteral("-r")}, environment);
        QVERIFY(portal.holds(Platform::ColorSchemePortal::service));

        Platform::FakeStatusBar bar;
        DesktopAppearance appearance(QDBusConnection::sessionBus(), &bar);
        appearance.start();
        QTRY_COMPARE_WITH_TIMEOUT(appearance.appearance(), Appearance::dark, 10000);
        QVERIFY(isDark(QApplication::palette()));

        QVERIFY(setScheme(QStringLiteral("prefer-light")));
        QTRY_COMPARE_WITH_TIMEOUT(appearance.appearance(), Appearance::light, 10000);
        QCOMPARE(appearance.portal().scheme(), Platform::ColorSchemePortal::Scheme::light);
        QCOMPARE(QApplication::palette(), m_original);
        QCOMPARE(bar.appearance(), Appearance::light);
    }
};

QTEST_MAIN(TestDesktopAppearance)
#include "tst_DesktopAppearance.moc"
