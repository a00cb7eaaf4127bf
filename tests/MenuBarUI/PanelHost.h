#pragma once

// A real xfce4-panel under the test's Xvfb and private session bus, set up
// from a configuration file written here, with one tray plugin: "sntray"
// (draws the items' labels) or "systray" (icons only). Also the account
// fixture the panel tests show and the checks they make on screenshots.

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
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QUuid>

#include <limits>
#include <optional>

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

class Panel {
public:
    explicit Panel(const QString &plugin) : m_plugin(plugin) {}
    ~Panel()
    {
        for (QProcess *process : {&m_panel, &m_windowManager, &m_settings}) {
            if (process->state() == QProcess::NotRunning)
                continue;
            process->terminate();
            if (!process->waitForFinished(3000))
                process->kill();
            process->waitForFinished(1000);
        }
    }

    // Writes the configuration, starts the window manager and the panel and
    // waits until the panel's tray holds the watcher name.
    bool start()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xfce4-panel")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("xfwm4")).isEmpty()) {
            qWarning("xfce4-panel or xfwm4 is missing (scripts/setup.sh installs them)");
            return false;
        }
        if (!writeConfiguration() || !startSettingsDaemon())
            return false;
        m_windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_windowManager.start(QStringLiteral("xfwm4"), {QStringLiteral("--compositor=off")});
        if (!m_windowManager.waitForStarted(5000))
            return false;
        m_panel.setStandardOutputFile(QProcess::nullDevice());
        m_panel.setStandardErrorFile(QProcess::nullDevice());
        m_panel.start(QStringLiteral("xfce4-panel"), {QStringLiteral("--disable-wm-check")});
        return m_panel.waitForStarted(5000) && waitForBusName(QStringLiteral("org.kde.StatusNotifierWatcher"), 30000);
    }

    // The panel's strip along the top of the screen.
    static QImage strip()
    {
        QScreen *screen = QGuiApplication::primaryScreen();
        return screen->grabWindow(0, 0, 0, screen->geometry().width(), 30).toImage().convertToFormat(QImage::Format_RGB32);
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

    // Whether `name` has an owner on the session bus within `ms`.
    static bool waitForBusName(const QString &name, int ms)
    {
        QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            if (bus->isServiceRegistered(name).value())
                return true;
            QTest::qWait(50);
        }
        return false;
    }

    bool writeConfiguration() const
    {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/xfce4/xfconf/xfce-perchannel-xml");
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/xfce4-panel.xml"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        // The sntray plugin reads its own keys below a doubled path.
        const QString text = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="30"/>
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
                                 .arg(m_plugin);
        return file.write(text.toUtf8()) > 0;
    }

    QString m_plugin;
    QProcess m_settings;
    QProcess m_windowManager;
    QProcess m_panel;
};

// Where `icon` (drawn with transparency) shows in `shot` over the panel's
// own colour, and how far the best place is from it (mean channel
// difference, 0 = the same pixels).
struct Match {
    QPoint at;
    double difference = std::numeric_limits<double>::infinity();
};

inline Match findIcon(const QImage &shot, const QImage &icon)
{
    const QColor ground = shot.pixelColor(shot.width() / 2, 2);
    QImage expected(icon.size(), QImage::Format_RGB32);
    expected.fill(ground);
    QPainter painter(&expected);
    painter.drawImage(0, 0, icon);
    painter.end();
    Match best;
    for (int y = 0; y + expected.height() <= shot.height(); ++y) {
        for (int x = 0; x + expected.width() <= shot.width(); ++x) {
            qint64 total = 0;
            for (int j = 0; j < expected.height(); ++j) {
                const auto *a = reinterpret_cast<const QRgb *>(shot.constScanLine(y + j)) + x;
                const auto *b = reinterpret_cast<const QRgb *>(expected.constScanLine(j));
                for (int i = 0; i < expected.width(); ++i)
                    total += std::abs(qRed(a[i]) - qRed(b[i])) + std::abs(qGreen(a[i]) - qGreen(b[i]))
                        + std::abs(qBlue(a[i]) - qBlue(b[i]));
            }
            const double mean = double(total) / (3.0 * expected.width() * expected.height());
            if (mean < best.difference)
                best = {QPoint(x, y), mean};
        }
    }
    return best;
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
