// The popover under a real Wayland compositor (weston, started here inside
// the test's Xvfb), once as an X11 client through XWayland and once as a
// native Wayland client: each closes on Escape typed into the compositor;
// through XWayland it opens under its item and a click on another window
// closes it; natively another client's window taking the focus closes it.
// The popover runs in a child process of this program (one per platform),
// which answers the test's questions on its standard output. Screenshots of
// the compositor's output are kept.
// test-env: x11
// test-timeout: 120
#include "PopoverTestData.h"
#include "WestonSession.h"

#include "AppUI/Popover/PopoverController.h"
#include "AppUI/Popover/PopoverModel.h"
#include "AppUI/Popover/PopoverView.h"
#include "UsageCore/Clock.h"
#include "UsageEngine/UsageStore.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QTest>

#include <cstdio>
#include <iostream>

using AppUI::PopoverController;
using UsageCore::AccountID;
using UsageCore::ProviderID;

namespace {

// Where the item is: in weston's panel at the top, towards the right.
const QRect itemAnchor(700, 4, 24, 24);
// The other client's window, where it asks to be.
const QRect otherWindow(80, 380, 300, 200);

const QColor otherColour(0x2e, 0x9e, 0x44);

// The middle of the first run of the other client's colour in a
// screenshot, or none.
std::optional<QPoint> findOtherWindow(const QString &screenshot)
{
    const QImage image(screenshot);
    for (int y = 0; y < image.height(); y += 8) {
        for (int x = 0; x < image.width(); x += 8) {
            if (image.pixelColor(x, y) == otherColour && x + 40 < image.width() && y + 40 < image.height()
                && image.pixelColor(x + 40, y + 40) == otherColour)
                return QPoint(x + 20, y + 20);
        }
    }
    return std::nullopt;
}

// A window of another client: green, frameless, where it asks to be (where
// the compositor lets it be).
int runOtherWindow(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::Dialog | Qt::FramelessWindowHint);
    window.setObjectName(QStringLiteral("otherClient"));
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, otherColour);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.setGeometry(otherWindow);
    window.show();
    std::cout << "ready" << std::endl;
    return QApplication::exec();
}

// The popover over one account, driven by lines on standard input:
// "open" shows it at the item, "state" prints
// "<visible> <active> <kind> <x> <y> <w> <h> <scroll bar>".
int runPopover(int argc, char **argv)
{
    QApplication app(argc, argv);
    UsageEngine::UsageStore store{{PopoverTestData::account("a", ProviderID::claude, "ada@example.com")}};
    store.record(PopoverTestData::snapshotFor(AccountID("a"), ProviderID::claude));
    UsageCore::ManualClock clock(PopoverTestData::fetchedAt() + 300);
    AppUI::PopoverModel model(&store, nullptr);
    model.setClock(&clock);
    PopoverController controller(&model);

    QFile input;
    input.open(stdin, QIODevice::ReadOnly);
    QSocketNotifier notifier(0, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        const QByteArray line = input.readLine().trimmed();
        if (line.isEmpty() && input.atEnd()) {
            QApplication::quit();
            return;
        }
        if (line == "open") {
            controller.show(itemAnchor);
            std::cout << "opened" << std::endl;
        } else if (line == "state") {
            QWidget *popup = controller.popupWindow();
            auto *scroll = popup->findChild<QScrollArea *>(QStringLiteral("accountScrollArea"));
            const QRect g = popup->geometry();
            std::cout << popup->isVisible() << ' ' << popup->isActiveWindow() << ' '
                      << int(controller.windowKind()) << ' ' << g.x() << ' ' << g.y() << ' ' << g.width() << ' '
                      << g.height() << ' ' << (scroll && scroll->verticalScrollBar()->isVisible()) << std::endl;
        }
    });
    std::cout << "ready" << std::endl;
    return QApplication::exec();
}

// One child process of this program.
class Client {
public:
    ~Client()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(2000)) {
                m_process.kill();
                m_process.waitForFinished(2000);
            }
        }
    }

    bool start(const QProcessEnvironment &env, const char *mode)
    {
        m_process.setProcessEnvironment(env);
        m_process.setReadChannel(QProcess::StandardOutput);
        m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--client"), QString::fromLatin1(mode)});
        return m_process.waitForStarted(5000) && line() == QStringLiteral("ready");
    }

    QString ask(const QByteArray &question)
    {
        m_process.write(question + '\n');
        return line();
    }

    struct State {
        bool visible = false;
        bool active = false;
        int kind = -1;
        QRect geometry;
        bool scrollBar = false;
    };
    State state()
    {
        const QStringList parts = ask("state").split(u' ');
        if (parts.size() != 8)
            return {};
        return {parts[0] == u'1', parts[1] == u'1', parts[2].toInt(),
                QRect(parts[3].toInt(), parts[4].toInt(), parts[5].toInt(), parts[6].toInt()), parts[7] == u'1'};
    }
    QString errors() { return QString::fromUtf8(m_process.readAllStandardError()); }

private:
    QString line()
    {
        QElapsedTimer clock;
        clock.start();
        while (!m_process.canReadLine() && clock.elapsed() < 10000 && m_process.state() == QProcess::Running)
            m_process.waitForReadyRead(100);
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

    QProcess m_process;
};

} // namespace

class TestPopoverSessions : public QObject {
    Q_OBJECT

    WestonSession m_weston;

    // The popover of a client shown and holding the focus.
    void openAndFocus(Client &popover)
    {
        QCOMPARE(popover.ask("open"), QStringLiteral("opened"));
        QTRY_VERIFY_WITH_TIMEOUT(popover.state().visible && popover.state().active, 5000);
        // Typing goes to the compositor's window under the pointer.
        QVERIFY(m_weston.movePointer(900, 600));
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!WestonSession::available())
            QSKIP("weston, Xwayland, xdotool or ImageMagick is not installed");
        QVERIFY2(m_weston.start(), qPrintable(m_weston.log()));
    }

    void cleanupTestCase() { m_weston.stop(); }

    void throughXWaylandEscapeCloses()
    {
        Client popover;
        QVERIFY(popover.start(m_weston.clientEnvironment(false), "popover"));
        openAndFocus(popover);
        const Client::State shown = popover.state();
        // Under its item, centred on it.
        QCOMPARE(shown.geometry.topLeft(), QPoint(itemAnchor.center().x() + 1 - 170, itemAnchor.bottom() + 1));
        QVERIFY(!shown.scrollBar);
        QVERIFY(!m_weston.screenshot(QStringLiteral("popover-xwayland-open")).isEmpty());
        QVERIFY(m_weston.key(QStringLiteral("Escape")));
        QTRY_VERIFY_WITH_TIMEOUT(!popover.state().visible, 5000);
        QCOMPARE(shown.kind, int(PopoverController::WindowKind::focusWindow));
        QVERIFY2(popover.errors().contains(QStringLiteral("Popover for a Wayland through XWayland session")),
                 "the popover's kind is logged");
    }

    // A click on another program's window, a native Wayland one, which an
    // X11 popup's pointer grab never sees.
    void throughXWaylandAClickElsewhereCloses()
    {
        Client other;
        QVERIFY(other.start(m_weston.clientEnvironment(true), "window"));
        const QString before = m_weston.screenshot(QStringLiteral("popover-xwayland-other-window"));
        const std::optional<QPoint> target = findOtherWindow(before);
        QVERIFY2(target, "the other client's window is on screen");
        Client popover;
        QVERIFY(popover.start(m_weston.clientEnvironment(false), "popover"));
        openAndFocus(popover);
        QVERIFY(!m_weston.screenshot(QStringLiteral("popover-xwayland-before-click")).isEmpty());
        QVERIFY(m_weston.click(target->x(), target->y()));
        QTRY_VERIFY_WITH_TIMEOUT(!popover.state().visible, 5000);
        QVERIFY(!m_weston.screenshot(QStringLiteral("popover-xwayland-after-click")).isEmpty());
    }

    void nativeEscapeCloses()
    {
        Client popover;
        QVERIFY(popover.start(m_weston.clientEnvironment(true), "popover"));
        openAndFocus(popover);
        const Client::State shown = popover.state();
        QCOMPARE(shown.geometry.width(), 340);
        QVERIFY(!shown.scrollBar);
        QVERIFY(!m_weston.screenshot(QStringLiteral("popover-wayland-open")).isEmpty());
        QVERIFY(m_weston.key(QStringLiteral("Escape")));
        QTRY_VERIFY_WITH_TIMEOUT(!popover.state().visible, 5000);
        QCOMPARE(shown.kind, int(PopoverController::WindowKind::compositorPlaced));
        QVERIFY(popover.errors().contains(QStringLiteral("Popover for a native Wayland session")));
    }

    void nativeAnotherWindowTakingTheFocusCloses()
    {
        Client popover;
        QVERIFY(popover.start(m_weston.clientEnvironment(true), "popover"));
        openAndFocus(popover);
        // The compositor gives a new client's window the focus.
        Client other;
        QVERIFY(other.start(m_weston.clientEnvironment(true), "window"));
        QTRY_VERIFY_WITH_TIMEOUT(!popover.state().visible, 5000);
        QVERIFY(!m_weston.screenshot(QStringLiteral("popover-wayland-after-other-window")).isEmpty());
    }
};

int main(int argc, char **argv)
{
    if (argc > 2 && qstrcmp(argv[1], "--client") == 0)
        return qstrcmp(argv[2], "window") == 0 ? runOtherWindow(argc, argv) : runPopover(argc, argv);
    QApplication app(argc, argv);
    TestPopoverSessions test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_PopoverSessions.moc"
