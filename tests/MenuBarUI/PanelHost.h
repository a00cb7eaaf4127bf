#pragma once

// A real panel under the test's Xvfb and private session bus, set up from a
// configuration file written here, with one tray plugin: xfce4-panel's
// "sntray" (draws the items' labels) or "systray" (icons only), or
// lxqt-panel's "statusnotifier" (icons only). Also the account fixture the
// panel tests show and the checks they make on screenshots.

#include "MenuBarUI/MenuBarLayout.h"
#include "MenuBarUI/SquareIcon.h"
#include "TestEnvironment.h"
#include "UsageCore/MetricReading.h"
#include "UsageCore/UsageWindow.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QUuid>

#include <algorithm>
#include <limits>
#include <optional>

#include <signal.h>
#include <sys/types.h>

namespace PanelHost {

inline const UsageCore::AccountID claudeAccount(QUuid(QStringLiteral("c1c1c1c1-1111-2222-3333-444444444444")));
inline const UsageCore::AccountID codexAccount(QUuid(QStringLiteral("c2c2c2c2-1111-2222-3333-444444444444")));
inline const QUuid claudeItem(QStringLiteral("0e0e0e0e-0000-4000-8000-00000000000e"));
inline const QUuid codexItem(QStringLiteral("0f0f0f0f-0000-4000-8000-00000000000f"));

// One Claude item (session 42 %, week 17 %) and one Codex item (session
// 8 %, week 3 %), both without labels: the panel reads "42% · 17%" and
// "8% · 3%" beside icons showing 42 and 8.
inline MenuBarUI::MenuBarLayout layout()
{
    MenuBarUI::MenuBarItem claude;
    claude.id = claudeItem;
    claude.refs = {{claudeAccount, UsageCore::MetricID::claudeSession()},
                   {claudeAccount, UsageCore::MetricID::claudeWeekly()}};
    claude.label = MenuBarUI::LabelMode::none();
    MenuBarUI::MenuBarItem codex;
    codex.id = codexItem;
    codex.refs = {{codexAccount, UsageCore::MetricID::codexSession()},
                  {codexAccount, UsageCore::MetricID::codexWeekly()}};
    codex.label = MenuBarUI::LabelMode::none();
    return MenuBarUI::MenuBarLayout({claude, codex}, MenuBarUI::MenuBarAppearance());
}

inline std::optional<UsageCore::MetricReading> reading(const UsageCore::MetricRef &ref)
{
    UsageCore::MetricReading r;
    r.metric = ref.metric;
    UsageCore::UsageWindow w;
    if (ref.metric == UsageCore::MetricID::claudeSession())
        w.usedPercent = 42;
    else if (ref.metric == UsageCore::MetricID::claudeWeekly())
        w.usedPercent = 17;
    else if (ref.metric == UsageCore::MetricID::codexSession())
        w.usedPercent = 8;
    else
        w.usedPercent = 3;
    r.value = w;
    return r;
}

inline MenuBarUI::SquareIconContent iconShowing(int number)
{
    MenuBarUI::SquareIconContent content;
    content.kind = MenuBarUI::SquareIconContent::Kind::number;
    content.number = number;
    content.level = UsageCore::UsageLevel::forUsedPercent(number);
    return content;
}

inline QString outputFolder()
{
    return TestEnvironment::outputFolder();
}

// Which panel a test runs against.
enum class Host {
    xfceLabels, // xfce4-panel with the StatusNotifier plugin: icons and labels
    xfceIcons,  // xfce4-panel's own system tray: icons only
    lxqt,       // lxqt-panel's StatusNotifier plugin: icons only
};

class Panel {
public:
    // `atRightEnd`: lxqt-panel only, a short panel at the screen's top right
    // corner, so menus open against the right edge.
    explicit Panel(Host host, bool atRightEnd = false) : m_host(host), m_atRightEnd(atRightEnd) {}
    // Ends the panel with its plugin processes: xfce4-panel runs external
    // plugins (sntray, systray) in wrapper processes that can outlive it and
    // keep the tray's bus names, so the next panel's tray would not get them.
    ~Panel()
    {
        const QList<pid_t> plugins = childrenOf(pid_t(m_panel.processId()));
        for (QProcess *process : {&m_panel, &m_windowManager, &m_settings}) {
            if (process->state() == QProcess::NotRunning)
                continue;
            process->terminate();
            if (!process->waitForFinished(3000))
                process->kill();
            process->waitForFinished(1000);
        }
        for (const pid_t plugin : plugins)
            ::kill(plugin, SIGTERM);
        QElapsedTimer timer;
        timer.start();
        const auto alive = [&] {
            return std::any_of(plugins.begin(), plugins.end(), [](pid_t pid) { return ::kill(pid, 0) == 0; });
        };
        while (alive() && timer.elapsed() < 3000)
            QTest::qWait(50);
        for (const pid_t plugin : plugins)
            ::kill(plugin, SIGKILL);
        waitForBusName(QStringLiteral("org.kde.StatusNotifierWatcher"), 5000, false);
    }

    // Writes the configuration, starts the window manager and the panel and
    // waits until the panel's tray holds the watcher name.
    bool start()
    {
        const QString program = m_host == Host::lxqt ? QStringLiteral("lxqt-panel") : QStringLiteral("xfce4-panel");
        for (const QString &needed : {program, QStringLiteral("xfwm4")}) {
            if (QStandardPaths::findExecutable(needed).isEmpty()) {
                qWarning("%s is missing (scripts/setup.sh installs it)", qPrintable(needed));
                return false;
            }
        }
        if (!writeConfiguration())
            return false;
        if (m_host != Host::lxqt && !startSettingsDaemon())
            return false;
        m_windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_windowManager.start(QStringLiteral("xfwm4"), {QStringLiteral("--compositor=off")});
        if (!m_windowManager.waitForStarted(5000))
            return false;
        m_panel.setStandardOutputFile(QProcess::nullDevice());
        m_panel.setStandardErrorFile(QProcess::nullDevice());
        QStringList arguments;
        if (m_host != Host::lxqt)
            arguments << QStringLiteral("--disable-wm-check");
        m_panel.start(program, arguments);
        return m_panel.waitForStarted(5000) && waitForBusName(QStringLiteral("org.kde.StatusNotifierWatcher"), 30000);
    }

    // The panel's height as configured.
    int height() const { return m_host == Host::lxqt ? 32 : 30; }

    // The panel's strip along the top of the screen.
    QImage strip() const
    {
        QScreen *screen = QGuiApplication::primaryScreen();
        return screen->grabWindow(0, 0, 0, screen->geometry().width(), height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

private:
    // The panel reads its configuration through xfconfd, which the test bus
    // does not start on demand: start the one the machine's own service file
    // names and wait for its name.
    bool startSettingsDaemon()
    {
        const QString service = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                       QStringLiteral("dbus-1/services/org.xfce.Xfconf.service"));
        QFile file(service);
        if (service.isEmpty() || !file.open(QIODevice::ReadOnly)) {
            qWarning("xfconfd's service file is missing (scripts/setup.sh installs it)");
            return false;
        }
        QString program;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.startsWith("Exec="))
                program = QString::fromUtf8(line.mid(5).trimmed());
        }
        if (program.isEmpty())
            return false;
        m_settings.setStandardOutputFile(QProcess::nullDevice());
        m_settings.setStandardErrorFile(QProcess::nullDevice());
        m_settings.start(program, {});
        if (m_settings.waitForStarted(5000) && waitForBusName(QStringLiteral("org.xfce.Xfconf"), 10000))
            return true;
        qWarning("xfconfd did not take its bus name");
        return false;
    }

    // Whether `name` has an owner on the session bus (or, with `owned`
    // false, has none) within `ms`.
    static bool waitForBusName(const QString &name, int ms, bool owned = true)
    {
        QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            if (bus->isServiceRegistered(name).value() == owned)
                return true;
            QTest::qWait(50);
        }
        return false;
    }

    // The processes whose parent is `parent` (none for 0).
    static QList<pid_t> childrenOf(pid_t parent)
    {
        QList<pid_t> children;
        if (parent <= 0)
            return children;
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &entry : entries) {
            bool number = false;
            const pid_t pid = entry.toInt(&number);
            if (!number)
                continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            // pid (name) state ppid …; the name may hold spaces and brackets.
            const QByteArray line = stat.readAll();
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1 && fields.at(1).toInt() == parent)
                children.append(pid);
        }
        return children;
    }

    bool writeConfiguration() const
    {
        const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + (m_host == Host::lxqt ? QStringLiteral("/lxqt/panel.conf")
                                    : QStringLiteral("/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml"));
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        const QString text = m_host == Host::lxqt ? lxqtConfiguration() : xfceConfiguration();
        return file.write(text.toUtf8()) == text.toUtf8().size();
    }

    // One panel along the top (or 60 pixels at its right end) holding the
    // StatusNotifier plugin.
    QString lxqtConfiguration() const
    {
        return QStringLiteral(R"([General]
__userfile__=true

[panel1]
plugins=statusnotifier
position=Top
panelSize=%1
iconSize=22
lineCount=1
desktop=0
alignment=%2
width=%3
width-percent=%4

[statusnotifier]
type=statusnotifier
)")
            .arg(height())
            .arg(m_atRightEnd ? 1 : -1)
            .arg(m_atRightEnd ? 60 : 100)
            .arg(m_atRightEnd ? QStringLiteral("false") : QStringLiteral("true"));
    }

    // One panel along the top holding the tray plugin. The sntray plugin
    // reads its own keys below a doubled path.
    QString xfceConfiguration() const
    {
        return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="%2"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="%1">
      <property name="plugins" type="empty">
        <property name="plugin-1" type="empty">
          <property name="show-ayatana-labels" type="bool" value="true"/>
          <property name="show-application-status" type="bool" value="true"/>
          <property name="show-communications" type="bool" value="true"/>
          <property name="show-system" type="bool" value="true"/>
          <property name="show-hardware" type="bool" value="true"/>
          <property name="show-other" type="bool" value="true"/>
          <property name="show-passive" type="bool" value="true"/>
          <property name="symbolic-icons" type="bool" value="false"/>
          <property name="indicator-size" type="int" value="22"/>
        </property>
      </property>
    </property>
  </property>
</channel>
)")
            .arg(m_host == Host::xfceLabels ? QStringLiteral("sntray") : QStringLiteral("systray"))
            .arg(height());
    }

    Host m_host;
    bool m_atRightEnd = false;
    QProcess m_settings;
    QProcess m_windowManager;
    QProcess m_panel;
};

// `icon` (drawn with transparency) over the panel's own colour in `shot`.
inline QImage onPanelGround(const QImage &shot, const QImage &icon)
{
    QImage expected(icon.size(), QImage::Format_RGB32);
    expected.fill(shot.pixelColor(shot.width() / 2, 2));
    QPainter painter(&expected);
    painter.drawImage(0, 0, icon);
    painter.end();
    return expected;
}

// The mean channel difference between `expected` and `shot` at `at`.
inline double differenceAt(const QImage &shot, const QImage &expected, const QPoint &at)
{
    qint64 total = 0;
    for (int j = 0; j < expected.height(); ++j) {
        const auto *a = reinterpret_cast<const QRgb *>(shot.constScanLine(at.y() + j)) + at.x();
        const auto *b = reinterpret_cast<const QRgb *>(expected.constScanLine(j));
        for (int i = 0; i < expected.width(); ++i)
            total += std::abs(qRed(a[i]) - qRed(b[i])) + std::abs(qGreen(a[i]) - qGreen(b[i]))
                + std::abs(qBlue(a[i]) - qBlue(b[i]));
    }
    return double(total) / (3.0 * expected.width() * expected.height());
}

// Where `icon` (drawn with transparency) shows in `shot` over the panel's
// own colour, and how far the best place is from it (mean channel
// difference, 0 = the same pixels).
struct Match {
    QPoint at;
    double difference = std::numeric_limits<double>::infinity();
};

inline Match findIcon(const QImage &shot, const QImage &icon)
{
    const QImage expected = onPanelGround(shot, icon);
    Match best;
    for (int y = 0; y + expected.height() <= shot.height(); ++y) {
        for (int x = 0; x + expected.width() <= shot.width(); ++x) {
            const double difference = differenceAt(shot, expected, QPoint(x, y));
            if (difference < best.difference)
                best = {QPoint(x, y), difference};
        }
    }
    return best;
}

// What the icon found at `at` reads: the figure from 0 to 100 whose drawn
// 22-pixel icon fits there best (a pixel either way allowed), or -1 when
// two figures fit equally well.
inline int figureAt(const QImage &shot, const QPoint &at, Platform::Appearance panel)
{
    int figure = -1;
    double best = std::numeric_limits<double>::infinity();
    for (int number = 0; number <= 100; ++number) {
        const QImage expected = onPanelGround(
            shot, MenuBarUI::SquareIcon::render(iconShowing(number), MenuBarUI::ColorMode::usageLevel(), 22, panel));
        double fit = std::numeric_limits<double>::infinity();
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const QPoint place = at + QPoint(dx, dy);
                if (place.x() >= 0 && place.y() >= 0 && place.x() + expected.width() <= shot.width()
                    && place.y() + expected.height() <= shot.height())
                    fit = std::min(fit, differenceAt(shot, expected, place));
            }
        }
        if (fit < best) {
            best = fit;
            figure = number;
        } else if (fit == best) {
            figure = -1;
        }
    }
    return figure;
}

// Waits until both icons show in the panel's strip; the last shot and the
// places found are kept.
inline bool waitForIcons(const Panel &panel, const QImage &first, const QImage &second, QImage &shot, Match &a,
                         Match &b)
{
    for (int attempt = 0; attempt < 60; ++attempt) {
        QTest::qWait(250);
        shot = panel.strip();
        a = findIcon(shot, first);
        b = findIcon(shot, second);
        if (a.difference < 10 && b.difference < 10)
            return true;
    }
    return false;
}

// A left click at `at` on the screen, as the pointer makes it.
inline bool click(const QPoint &at)
{
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()),
                                                         QString::number(at.y()), QStringLiteral("click"),
                                                         QStringLiteral("1")})
        == 0;
}

// Moves the pointer off the panel, so that no icon is drawn hovered.
inline bool parkPointer()
{
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("640"),
                                                         QStringLiteral("400")})
        == 0;
}

// The panel text right of an icon found at `icon`, up to `next` (the icon
// after it, if any) or 100 pixels.
inline QRect labelBeside(const Match &icon, const Match &other, int stripWidth)
{
    const int left = icon.at.x() + 23;
    int right = std::min(left + 100, stripWidth);
    if (other.at.x() > icon.at.x())
        right = std::min(right, other.at.x() - 1);
    return QRect(left, 0, std::max(1, right - left), 30);
}

// The figures tesseract reads in `region` of the shot (enlarged first:
// panel text is small), or an empty text without tesseract.
inline QString readText(const QImage &shot, const QRect &region)
{
    const QString image = outputFolder() + QStringLiteral("/ocr-input.png");
    shot.copy(region).scaled(region.size() * 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_Grayscale8).save(image);
    QProcess ocr;
    // One thread: under load its thread pool is many times slower.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    ocr.setProcessEnvironment(environment);
    // Figures only: "8" must not read as "B".
    ocr.start(QStringLiteral("tesseract"), {image, QStringLiteral("stdout"), QStringLiteral("--psm"), QStringLiteral("7"),
                                            QStringLiteral("-c"),
                                            QStringLiteral("tessedit_char_whitelist=0123456789%.-\u00B7 ")});
    if (!ocr.waitForFinished(30000)) {
        ocr.kill();
        ocr.waitForFinished(1000);
        return {};
    }
    return QString::fromUtf8(ocr.readAllStandardOutput()).trimmed();
}

} // namespace PanelHost
