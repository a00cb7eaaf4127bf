// test-env: x11 dbus
// test-timeout: 90
// test-lock: panel
// A real xfce4-panel with the StatusNotifier plugin, labels on: each item
// shows its square icon and, beside it, its figures as panel text, which
// follows a change of the readings.
#include "MenuBarUI/MenuBarFonts.h"
#include "MenuBarUI/StatusItemController.h"
#include "Platform/Gui/TrayStatusBar.h"
#include "PanelHost.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTest>

using namespace MenuBarUI;

namespace {

double g_session = 42;

std::optional<UsageCore::MetricReading> reading(const UsageCore::MetricRef &ref)
{
    auto r = PanelHost::reading(ref);
    if (ref.metric == UsageCore::MetricID::claudeSession())
        r->value = [] {
            UsageCore::UsageWindow w;
            w.usedPercent = g_session;
            return w;
        }();
    return r;
}

} // namespace

class TestPanelLabels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void labelsAndIconsReadInThePanel()
    {
        MenuBarFonts::setFamilyOverride(QStringLiteral("DejaVu Sans"));
        PanelHost::Panel panel(PanelHost::Host::xfceLabels);
        QVERIFY(panel.start());

        UsageCore::SystemClock clock;
        Platform::TrayStatusBar bar;
        QVERIFY(bar.hasWatcher());
        StatusItemController controller(&bar, &clock);
        controller.apply(PanelHost::layout(), clock.now(), reading);

        const QImage icon42 = SquareIcon::render(PanelHost::iconShowing(42), ColorMode::usageLevel(), 22, bar.appearance());
        const QImage icon8 = SquareIcon::render(PanelHost::iconShowing(8), ColorMode::usageLevel(), 22, bar.appearance());
        QImage shot;
        PanelHost::Match claude, codex;
        const bool found = PanelHost::waitForIcons(panel, icon42, icon8, shot, claude, codex);
        shot.save(PanelHost::outputFolder() + QStringLiteral("/panel-sntray.png"));
        QVERIFY2(found, qPrintable(QStringLiteral("icon differences %1, %2").arg(claude.difference).arg(codex.difference)));
        // The figures read: no other figure's icon fits either place as well.
        QCOMPARE(PanelHost::figureAt(shot, claude.at, bar.appearance()), 42);
        QCOMPARE(PanelHost::figureAt(shot, codex.at, bar.appearance()), 8);

        // The labels stand beside the icons as panel text.
        const QString claudeText = PanelHost::readText(shot, PanelHost::labelBeside(claude, codex, shot.width()));
        QVERIFY2(claudeText.contains(QRegularExpression(QStringLiteral("^42%\\W{0,4}17%"))), qPrintable(claudeText));
        const QString codexText = PanelHost::readText(shot, PanelHost::labelBeside(codex, claude, shot.width()));
        QVERIFY2(codexText.contains(QRegularExpression(QStringLiteral("^8%\\W{0,4}3%"))), qPrintable(codexText));

        // A new reading reaches the label (and the icon) without a restart.
        g_session = 64;
        controller.redraw();
        const QImage icon64 = SquareIcon::render(PanelHost::iconShowing(64), ColorMode::usageLevel(), 22, bar.appearance());
        QVERIFY(PanelHost::waitForIcons(panel, icon64, icon8, shot, claude, codex));
        shot.save(PanelHost::outputFolder() + QStringLiteral("/panel-sntray-64.png"));
        QString later;
        for (int attempt = 0; attempt < 20; ++attempt) {
            shot = panel.strip();
            claude = PanelHost::findIcon(shot, icon64);
            later = PanelHost::readText(shot, PanelHost::labelBeside(claude, codex, shot.width()));
            if (later.contains(QRegularExpression(QStringLiteral("64%\\W{0,4}17%"))))
                break;
            QTest::qWait(250);
        }
        QVERIFY2(later.contains(QRegularExpression(QStringLiteral("64%\\W{0,4}17%"))), qPrintable(later));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    TestPanelLabels test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_PanelLabels.moc"
