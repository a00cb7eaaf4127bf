// test-libs: PlatformGui
// The kind of session from Qt's platform and the session's variables: X11
// under XWayland counts as a Wayland session; and the platform asked of Qt
// before it starts, which prefers native Wayland on a Wayland session only
// when nobody chose one and the plugin is there.
#include "Platform/Gui/DisplaySession.h"

#include <QTest>

using Platform::DisplaySession;
using Kind = DisplaySession::Kind;

class TestDisplaySession : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void kind_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QByteArray>("waylandDisplay");
        QTest::addColumn<QByteArray>("sessionType");
        QTest::addColumn<int>("expected");
        // Kinds travel as int because the expected column is declared as int; kind() casts its
        // result the same way.
        QTest::newRow("X server") << "xcb" << QByteArray() << QByteArray("x11") << int(Kind::x11);
        QTest::newRow("X server, no session type") << "xcb" << QByteArray() << QByteArray() << int(Kind::x11);
        // With xcb either hint is enough: here the socket name is set and the session type is
        // empty, and the next row has it the other way round.
        QTest::newRow("XWayland: a compositor's socket")
            << "xcb" << QByteArray("wayland-0") << QByteArray() << int(Kind::xwayland);
        QTest::newRow("XWayland: the session type alone")
            << "xcb" << QByteArray() << QByteArray("wayland") << int(Kind::xwayland);
        QTest::newRow("native Wayland") << "wayland" << QByteArray("wayland-0") << QByteArray("wayland")
                                        << int(Kind::wayland);
        // The platform name is not simply compared with "wayland": this variant has to give the
        // same kind.
        QTest::newRow("native Wayland with EGL") << "wayland-egl" << QByteArray("wayland-0") << QByteArray()
                                                 << int(Kind::wayland);
        QTest::newRow("offscreen") << "offscreen" << QByteArray() << QByteArray() << int(Kind::other);
        // Both session variables point to Wayland here, yet a platform that is neither xcb nor a
        // Wayland one stays other.
        QTest::newRow("offscreen in a Wayland session")
            << "offscreen" << QByteArray("wayland-0") << QByteArray("wayland") << int(Kind::other);
    }
    void kind()
    {
        QFETCH(QString, platform);
        QFETCH(QByteArray, waylandDisplay);
        QFETCH(QByteArray, sessionType);
        QTEST(int(DisplaySession::kind(platform, waylandDisplay, sessionType)), "expected");
    }

    void preferredPlatform_data()
    {
        QTest::addColumn<QByteArray>("qpa");
        QTest::addColumn<QByteArray>("waylandDisplay");
        QTest::addColumn<QByteArray>("sessionType");
        QTest::addColumn<bool>("platformArgument");
        QTest::addColumn<bool>("wayland");
        QTest::newRow("Wayland session") << QByteArray() << QByteArray("wayland-0") << QByteArray("wayland") << false
                                         << true;
        QTest::newRow("a platform chosen by variable")
            << QByteArray("xcb") << QByteArray("wayland-0") << QByteArray("wayland") << false << false;
        QTest::newRow("a platform chosen by argument")
            << QByteArray() << QByteArray("wayland-0") << QByteArray("wayland") << true << false;
        QTest::newRow("X11 session") << QByteArray() << QByteArray() << QByteArray("x11") << false << false;
        // Unlike in kind(), the session type alone does not count: without a socket name no
        // platform is preferred.
        QTest::newRow("no compositor socket") << QByteArray() << QByteArray() << QByteArray("wayland") << false
                                              << false;
    }
    void preferredPlatform()
    {
        QFETCH(QByteArray, qpa);
        QFETCH(QByteArray, waylandDisplay);
        QFETCH(QByteArray, sessionType);
        QFETCH(bool, platformArgument);
        QFETCH(bool, wayland);
        const QByteArray savedQpa = qgetenv("QT_QPA_PLATFORM");
        // A row without a platform sets the variable to an empty value instead of removing it, so
        // the first row also requires that empty counts as not chosen.
        qputenv("QT_QPA_PLATFORM", qpa);
        qputenv("WAYLAND_DISPLAY", waylandDisplay);
        qputenv("XDG_SESSION_TYPE", sessionType);
        // argv needs pointers to writable char, which string literals do not convert to, hence the
        // local arrays. The closing nullptr is not counted, so the calls pass 3 and 1.
        char program[] = "tallybird";
        char option[] = "-platform";
        char value[] = "xcb";
        char *withArgument[] = {program, option, value, nullptr};
        char *plain[] = {program, nullptr};
        const auto preferred = platformArgument ? DisplaySession::preferredPlatform(3, withArgument)
                                                : DisplaySession::preferredPlatform(1, plain);
        // The environment is put back before the checks, because a failing QCOMPARE returns at
        // once and would leave this row's values to whatever runs next.
        qputenv("QT_QPA_PLATFORM", savedQpa);
        qunsetenv("WAYLAND_DISPLAY");
        qunsetenv("XDG_SESSION_TYPE");
        // Without the Wayland plugin even the first row expects no preference. With it, Qt is
        // given a list to try in order, xcb being the fallback.
        if (wayland && DisplaySession::hasWaylandPlugin())
            QCOMPARE(preferred, std::optional<QByteArray>("wayland;xcb"));
        else
            QCOMPARE(preferred, std::nullopt);
    }
};

// The platform is passed in as a plain string, so a QCoreApplication is enough and the test needs
// no display.
QTEST_GUILESS_MAIN(TestDisplaySession)
#include "tst_DisplaySession.moc"
