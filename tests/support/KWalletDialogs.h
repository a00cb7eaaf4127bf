#pragma once

#include "TestEnvironment.h"

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>

// The dialogs of KDE's real wallet daemon (kwalletd5) on the test's X
// display, found with xwininfo and answered with xdotool as a user would.
namespace KWalletDialogs {

// What `program` prints for `arguments` (nothing when it takes over 10 s).
inline QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A shown window of the wallet daemon other than `other`, if any.
inline QString walletWindow(const QString &other = {})
{
    static const QRegularExpression line(QStringLiteral("^\\s*(0x[0-9a-f]+) \"KDE Wallet Service\".* (\\d+)x(\\d+)\\+"));
    const QStringList lines = run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")})
                                  .split(u'\n');
    for (const QString &text : lines) {
        const auto match = line.match(text);
        if (!match.hasMatch() || match.captured(1) == other || match.captured(2).toInt() < 100)
            continue;
        if (run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), match.captured(1)}).contains(u"IsViewable"))
            return match.captured(1);
    }
    return {};
}

inline QString waitForWalletWindow(int ms, const QString &other = {})
{
    QString window;
    if (!QTest::qWaitFor([&] { return !(window = walletWindow(other)).isEmpty(); }, ms))
        return {};
    return window;
}

// A picture of the screen in the test output folder.
inline void saveScreen(const QString &name)
{
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                 TestEnvironment::outputFolder() + u'/' + name + u".png"});
}

// A click at a point of the window (its own coordinates).
inline void click(const QString &window, int x, int y)
{
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                                                  QString::number(x), QString::number(y), QStringLiteral("click"),
                                                  QStringLiteral("1")});
    QTest::qWait(400);
}

inline void type(const QString &text)
{
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

inline void key(const QString &name)
{
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), name});
}

// In the create-a-wallet wizard shown for Tallybird's keyring items: the
// classic wallet type (its place is fixed by the wizard's text, which names
// the application), then the new wallet's password, where the dialog puts
// the focus, twice; Return is left to the caller. The password dialog, or
// nothing (and a picture of the screen) when it did not show.
inline QString typeNewWalletPassword(const QString &wizard, const QString &password)
{
    click(wizard, 108, 182);
    click(wizard, 362, 336);
    const QString dialog = waitForWalletWindow(10000, wizard);
    if (dialog.isEmpty()) {
        saveScreen(QStringLiteral("kwallet-wizard-stuck"));
        return {};
    }
    click(dialog, 5, 5);
    type(password);
    key(QStringLiteral("Tab"));
    type(password);
    return dialog;
}

} // namespace KWalletDialogs
