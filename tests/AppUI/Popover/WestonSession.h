#pragma once

// A real Wayland compositor for a test: weston with its X11 backend inside
// the test's Xvfb (so the test can type and click into it with xdotool and
// take screenshots of the Xvfb screen), with XWayland for X11 clients.
// Started and stopped by the test; the desktop shell draws its panel at
// the top.

#include "TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <optional>

class WestonSession {
public:
    static constexpr int width = 1024;
    static constexpr int height = 700;

    ~WestonSession() { stop(); }

    // Whether everything this needs is installed.
    static bool available()
    {
        for (const char *tool : {"weston", "Xwayland", "xdotool", "import"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                return false;
        }
        return true;
    }

    // Starts weston on the Xvfb of $DISPLAY; false when it did not come up.
    bool start()
    {
        m_hostDisplay = qEnvironmentVariable("DISPLAY");
        m_log = QDir(TestEnvironment::root()).filePath(QStringLiteral("weston.log"));
        // No animations: a screenshot shows windows as they are, not fading.
        const QString config = QDir(TestEnvironment::root()).filePath(QStringLiteral("weston.ini"));
        QFile ini(config);
        if (!ini.open(QIODevice::WriteOnly)
            || ini.write("[core]\nidle-time=0\n[shell]\nanimation=none\nclose-animation=none\n"
                         "startup-animation=none\nfocus-animation=none\n") < 0)
            return false;
        ini.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        m_weston.setProcessEnvironment(env);
        m_weston.setProcessChannelMode(QProcess::MergedChannels);
        m_weston.setStandardOutputFile(m_log);
        m_weston.start(QStringLiteral("weston"),
                       {QStringLiteral("--backend=x11-backend.so"), QStringLiteral("--xwayland"),
                        QStringLiteral("--config=") + config, QStringLiteral("--socket=") + socket(),
                        QStringLiteral("--width=%1").arg(width), QStringLiteral("--height=%1").arg(height),
                        QStringLiteral("--idle-time=0")});
        if (!m_weston.waitForStarted(5000))
            return false;
        QElapsedTimer clock;
        clock.start();
        const QString socketPath = QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).filePath(socket());
        while (clock.elapsed() < 15000 && m_weston.state() == QProcess::Running) {
            QFile log(m_log);
            if (QFile::exists(socketPath) && log.open(QIODevice::ReadOnly)) {
                const auto match = QRegularExpression(QStringLiteral("xserver listening on display (:\\d+)"))
                                       .match(QString::fromUtf8(log.readAll()));
                // The desktop shell is up once its panel is drawn; give it a moment.
                if (match.hasMatch()) {
                    m_xwaylandDisplay = match.captured(1);
                    QTest::qWait(1000);
                    // The compositor follows the pointer once it entered its
                    // window; Xvfb starts with the pointer already inside.
                    return movePointer(width + 10, height + 10) && (QTest::qWait(200), movePointer(width / 2, height / 2));
                }
            }
            QTest::qWait(100);
        }
        return false;
    }

    void stop()
    {
        if (m_weston.state() == QProcess::NotRunning)
            return;
        m_weston.terminate();
        if (!m_weston.waitForFinished(5000)) {
            m_weston.kill();
            m_weston.waitForFinished(2000);
        }
    }

    static QString socket() { return QStringLiteral("tallybird-test"); }
    QString xwaylandDisplay() const { return m_xwaylandDisplay; }
    QString log() const
    {
        QFile file(m_log);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // The environment of a client: native Wayland, or X11 through XWayland;
    // either way inside a Wayland session.
    QProcessEnvironment clientEnvironment(bool native) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), socket());
        env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), native ? QStringLiteral("wayland") : QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), m_xwaylandDisplay);
        return env;
    }

    // Input into the compositor through its window on the Xvfb screen,
    // whose pixels are the compositor's output one for one.
    bool key(const QString &keys) const { return xdotool({QStringLiteral("key"), keys}); }
    bool click(int x, int y) const
    {
        // The compositor takes the pointer's place from the motion, which it
        // must have seen before the press.
        const bool moved = movePointer(x, y);
        QTest::qWait(300);
        return moved && xdotool({QStringLiteral("click"), QStringLiteral("1")});
    }
    bool movePointer(int x, int y) const
    {
        return xdotool({QStringLiteral("mousemove"), QString::number(x), QString::number(y)});
    }
    // A picture of the compositor's output, kept in the test output folder,
    // once windows had a moment to draw.
    QString screenshot(const QString &name) const
    {
        QTest::qWait(1500);
        const QString path = TestEnvironment::outputFolder() + u'/' + name + QStringLiteral(".png");
        QProcess import;
        import.start(QStringLiteral("import"),
                     {QStringLiteral("-display"), m_hostDisplay, QStringLiteral("-window"), QStringLiteral("root"), path});
        return import.waitForFinished(10000) && import.exitCode() == 0 ? path : QString();
    }

private:
    bool xdotool(const QStringList &arguments) const
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_hostDisplay);
        process.setProcessEnvironment(env);
        process.start(QStringLiteral("xdotool"), arguments);
        return process.waitForFinished(5000) && process.exitCode() == 0;
    }

    QProcess m_weston;
    QString m_log;
    QString m_hostDisplay;
    QString m_xwaylandDisplay;
};
