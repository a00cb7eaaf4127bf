// test-env: x11 dbus
// test-timeout: 120
// Our set-up and settings windows under a real window manager (xfwm4) while
// a sign-in waits for the keyring: a prompt that another program opens (a
// stand-in: xmessage) comes above them, and nothing of ours raises them
// over it again while the wait goes on.
#include "SettingsModelTestData.h"
#include "XfwmSession.h"

#include "AppUI/Settings/SettingsWindow.h"
#include "AppUI/Settings/SettingsWindowController.h"
#include "AppUI/Settings/SetupWindowController.h"

#include <QLabel>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace SettingsModelTestData;

namespace {

// The X window of the visible window named `name`, or 0.
quint64 windowNamed(const QString &name)
{
    return XfwmSession::tool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                        QStringLiteral("--name"), QLatin1Char('^') + name + u'$'})
        .split(u'\n')
        .first()
        .trimmed()
        .toULongLong();
}

// Whether the frame of `upper` stands above the frame of `lower`.
bool isAbove(quint64 upper, quint64 lower)
{
    const auto frames = XfwmSession::stacking();
    const qsizetype at = XfwmSession::positionOf(frames, upper);
    return at >= 0 && at > XfwmSession::positionOf(frames, lower);
}

} // namespace

class TestWindowStacking : public QObject {
    Q_OBJECT

    XfwmSession m_session;
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        for (const QString &needed : {QStringLiteral("xmessage"), QStringLiteral("xprop"), QStringLiteral("xdotool")}) {
            if (QStandardPaths::findExecutable(needed).isEmpty())
                QFAIL(qPrintable(needed + QStringLiteral(" is missing (scripts/setup.sh installs it)")));
        }
        QVERIFY(m_session.start());
    }

    void keyringPromptComesAboveOurWindow_data()
    {
        QTest::addColumn<bool>("setup");
        QTest::newRow("Set Up Tallybird") << true;
        QTest::newRow("Tallybird Settings") << false;
    }
    void keyringPromptComesAboveOurWindow()
    {
        QFETCH(bool, setup);
        Fixture f;
        AppUI::SetupWindowController setupWindow(f.model.get());
        AppUI::SettingsWindowController settingsWindow(
            f.model.get(),
            [](AppUI::SettingsPane, AppUI::SettingsModel *) { return AppUI::SettingsPaneView{new QLabel, {}}; },
            std::make_shared<QSettings>(m_dir.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat));
        QWidget *window = nullptr;
        if (setup) {
            setupWindow.show();
            window = setupWindow.window();
        } else {
            settingsWindow.show();
            window = settingsWindow.window();
        }
        QVERIFY(QTest::qWaitForWindowActive(window));
        const quint64 ours = window->winId();
        QTRY_VERIFY(XfwmSession::positionOf(XfwmSession::stacking(), ours) >= 0);

        // The sign-in waits for the keyring, which opens a prompt of its own.
        f.model->setSigningIn(true);
        f.model->setSigningInProvider(UsageCore::ProviderID::claude);
        f.model->setWaitingForKeyring(true);
        QProcess prompt;
        prompt.start(QStringLiteral("xmessage"), {QStringLiteral("-title"), QStringLiteral("Keyring prompt"),
                                                  QStringLiteral("Unlock the keyring")});
        QVERIFY(prompt.waitForStarted(5000));
        quint64 stand = 0;
        QTRY_VERIFY_WITH_TIMEOUT((stand = windowNamed(QStringLiteral("Keyring prompt"))) != 0, 10000);
        QTRY_VERIFY(isAbove(stand, ours));

        // The user goes back to our window, then the prompt presents itself
        // again, as prompts do: it comes above once more.
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"),
                                   {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(ours),
                                    QStringLiteral("20"), QStringLiteral("20"), QStringLiteral("click"),
                                    QStringLiteral("1")}),
                 0);
        QTRY_VERIFY(isAbove(ours, stand));
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"),
                                   {QStringLiteral("windowactivate"), QString::number(stand)}),
                 0);
        QTRY_VERIFY(isAbove(stand, ours));

        // The wait goes on (its text changes, the window updates): nothing
        // of ours raises our window over the prompt again.
        f.model->setWaitingForKeyring(false);
        f.model->setWaitingForKeyring(true);
        QTest::qWait(500);
        QVERIFY(isAbove(stand, ours));
        prompt.kill();
        prompt.waitForFinished();
    }
};

QTEST_MAIN(TestWindowStacking)
#include "tst_WindowStacking.moc"
