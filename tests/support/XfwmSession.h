#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

// A real window manager on the test's X display: xfwm4 (compositing off),
// with the xfconfd it reads its settings from started on the test's own
// bus (which starts nothing on demand). Needs test-env x11 and dbus.
class XfwmSession {
public:
    XfwmSession() = default;
    ~XfwmSession()
    {
        for (QProcess *process : {&m_windowManager, &m_settings}) {
            process->terminate();
            if (!process->waitForFinished(5000)) {
                process->kill();
                process->waitForFinished();
            }
        }
    }
    XfwmSession(const XfwmSession &) = delete;
    XfwmSession &operator=(const XfwmSession &) = delete;

    // Starts both and waits until the window manager lists the windows it
    // manages; false, with a warning, when something is missing.
    bool start()
    {
        const QString service = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                       QStringLiteral("dbus-1/services/org.xfce.Xfconf.service"));
        QFile file(service);
        if (service.isEmpty() || !file.open(QIODevice::ReadOnly)
            || QStandardPaths::findExecutable(QStringLiteral("xfwm4")).isEmpty()) {
            qWarning("xfwm4 or xfconfd is missing (scripts/setup.sh installs them)");
            return false;
        }
        QString program;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.startsWith("Exec="))
                program = QString::fromUtf8(line.mid(5).trimmed());
        }
        m_settings.setStandardOutputFile(QProcess::nullDevice());
        m_settings.setStandardErrorFile(QProcess::nullDevice());
        m_settings.start(program, {});
        if (!m_settings.waitForStarted(5000) || !waitForBusName(QStringLiteral("org.xfce.Xfconf"), 10000)) {
            qWarning("xfconfd did not take its bus name");
            return false;
        }
        m_windowManager.setStandardOutputFile(QProcess::nullDevice());
        m_windowManager.setStandardErrorFile(QProcess::nullDevice());
        m_windowManager.start(QStringLiteral("xfwm4"), {QStringLiteral("--compositor=off")});
        if (!m_windowManager.waitForStarted(5000))
            return false;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 15000) {
            if (tool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                    .contains(QStringLiteral("window id")))
                return true;
            QTest::qWait(100);
        }
        qWarning("xfwm4 did not take over the screen");
        return false;
    }

    // The top-level windows (the window manager's frames), bottom to top,
    // each with the X windows inside it.
    static QList<QList<quint64>> stacking()
    {
        // xwininfo lists the root's children (indented by five blanks) top
        // first, each followed by the windows inside it.
        QList<QList<quint64>> frames;
        const QStringList lines =
            tool(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")}).split(u'\n');
        for (const QString &line : lines) {
            const QString id = line.trimmed().section(u' ', 0, 0);
            if (!id.startsWith(QLatin1String("0x")))
                continue;
            const quint64 window = id.toULongLong(nullptr, 16);
            if (line.startsWith(QLatin1String("     0x")))
                frames.prepend(QList<quint64>{window});
            else if (!frames.isEmpty())
                frames.first().append(window);
        }
        return frames;
    }

    // Where the frame holding `window` stands (higher is more on top), or -1.
    static qsizetype positionOf(const QList<QList<quint64>> &frames, quint64 window)
    {
        for (qsizetype i = 0; i < frames.size(); ++i) {
            if (frames.at(i).contains(window))
                return i;
        }
        return -1;
    }

    // What `program` prints for `arguments`.
    static QString tool(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        process.start(program, arguments);
        process.waitForFinished(10000);
        return QString::fromLatin1(process.readAllStandardOutput());
    }

private:
    static bool waitForBusName(const QString &name, int ms)
    {
        QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            if (bus && bus->isServiceRegistered(name).value())
                return true;
            QTest::qWait(50);
        }
        return false;
    }

    QProcess m_settings;
    QProcess m_windowManager;
};
