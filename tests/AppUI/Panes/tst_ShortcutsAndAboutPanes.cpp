// test-timeout: 60
#include "PanesTestFixture.h"

#include "AppUI/Panes/AboutPane.h"
#include "AppUI/Panes/AppInfo.h"
#include "AppUI/Panes/ShortcutsPane.h"
#include "Persistence/AppPaths.h"
#include "Shortcuts/ShortcutRecorder.h"
#include "Updates/AppUpdater.h"

#include <QCheckBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>

using namespace PanesTest;

namespace {

// Ctrl+Alt+P in the stored (Carbon) form.
const Shortcuts::KeyCombo ctrlAltP{35, 0x1000 | 0x0800};

// Stands in for the real updater with plain fields that a test sets directly. Setting a field
// tells nobody, so the test must emit the matching signal before the pane can react.
class FakeUpdater final : public Updates::AppUpdater {
public:
    bool canCheckForUpdates() const override { return canCheck; }
    bool automaticallyChecksForUpdates() const override { return automatic; }
    void setAutomaticallyChecksForUpdates(bool on) override
    {
        automatic = on;
        // The setter does emit, so a change made through the pane's checkbox is announced like one
        // from elsewhere.
        Q_EMIT automaticallyChecksForUpdatesChanged();
    }
    std::optional<QString> availableVersion() const override { return available; }
    void checkForUpdates() override { ++checks; }

    bool canCheck = true;
    bool automatic = true;
    std::optional<QString> available;
    int checks = 0;
};

} // namespace

// Each test builds its own Fixture and reaches the pane's widgets by object name, so these names
// and the shown texts are part of what is tested. Rows are driven through the recorder's onChange,
// which stands for a finished recording, except where real key presses are the point.
class TestShortcutsAndAboutPanes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- Shortcuts -------------------------------------------------------

    void noShortcutsSet()
    {
        // The pane works on the fixture's model through a raw pointer, so the fixture is declared
        // first and destroyed last.
        Fixture f;
        AppUI::ShortcutsPane pane(f.model.get());
        pane.resize(560, 300);
        pane.show();
        for (const char *name : {"togglePopoverRecorder", "refreshNowRecorder"})
            QCOMPARE(child<QPushButton>(&pane, name)->text(), QStringLiteral("Record Shortcut"));
        // isHidden() reads the widget's own state, so the answer does not depend on whether the
        // window is already on screen.
        QVERIFY(child(&pane, "togglePopoverWarning")->isHidden());
        QVERIFY(child(&pane, "refreshNowWarning")->isHidden());
        QVERIFY(child<QLabel>(&pane, "shortcutsFooter")->text().contains(QStringLiteral("Super, Ctrl or Alt")));
    }

    // Each title sits level with its recorder (their middles on one line),
    // also while the warning shows under the recorder.
    void titlesLevelWithTheirRecorders()
    {
        Fixture f;
        AppUI::ShortcutsPane pane(f.model.get());
        pane.resize(560, 300);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        // The combo is refused before it is recorded, so the warning appears as soon as the row
        // takes it and the row grows to its taller form.
        f.model->setRejectedShortcuts({ctrlAltP});
        child<Shortcuts::ShortcutRecorder>(&pane, "togglePopoverRecorder")->onChange(ctrlAltP);
        QVERIFY(!child(&pane, "togglePopoverWarning")->isHidden());
        // Showing the warning only schedules a new layout; the event loop has to run before
        // positions are read.
        QTest::qWait(20);
        for (const QString &name : {QStringLiteral("togglePopover"), QStringLiteral("refreshNow")}) {
            QWidget *label = child(&pane, qPrintable(name + QStringLiteral("Label")));
            QWidget *recorder = child(&pane, qPrintable(name + QStringLiteral("Recorder")));
            // Positions are mapped to the pane, since coordinates relative to different parents
            // could not be compared.
            const int labelMiddle = label->mapTo(&pane, label->rect().center()).y();
            const int recorderMiddle = recorder->mapTo(&pane, recorder->rect().center()).y();
            // Middles are whole pixels, so one pixel of difference can be mere rounding:
            // rectangles 20 and 21 high with the same top have their centers at 9 and 10.
            QVERIFY2(qAbs(labelMiddle - recorderMiddle) <= 1,
                     qPrintable(QStringLiteral("%1: title at %2, recorder at %3").arg(name).arg(labelMiddle).arg(recorderMiddle)));
        }
        WidgetLook::saveGrab(&pane, QStringLiteral("shortcuts-aligned"));
    }

    void recordingStoresAndReportsOnce()
    {
        Fixture f;
        AppUI::ShortcutsPane pane(f.model.get());
        pane.show();
        auto *recorder = child<Shortcuts::ShortcutRecorder>(&pane, "togglePopoverRecorder");
        recorder->onChange(ctrlAltP); // what the recorder hands over after a valid combo
        // One report only: putting the stored combo back into the recorder must not count as
        // another change.
        QCOMPARE(f.shortcutsChanges, 1);
        QCOMPARE(f.model->shortcuts().togglePopover, std::optional(ctrlAltP));
        QCOMPARE(recorder->combo(), std::optional(ctrlAltP));
        // The other row's combo must stay empty, as both rows live in one settings value.
        QCOMPARE(f.model->shortcuts().refreshNow, std::nullopt);
    }

    void aKeyPressWhileRecording()
    {
        Fixture f;
        AppUI::ShortcutsPane pane(f.model.get());
        pane.show();
        auto *recorder = child<Shortcuts::ShortcutRecorder>(&pane, "refreshNowRecorder");
        recorder->startRecording();
        // A letter without Ctrl, Alt or Super is refused.
        QTest::keyClick(recorder, Qt::Key_P);
        QCOMPARE(f.shortcutsChanges, 0);
        // There is no second startRecording(), so this also shows that a refused key leaves the
        // recorder recording.
        QTest::keyClick(recorder, Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(f.shortcutsChanges, 1);
        // Checks that a combo was stored, without fixing which key code the press turns into.
        QVERIFY(f.model->shortcuts().refreshNow.has_value());
    }

    void aRefusedComboWarnsOnItsRowOnly()
    {
        Fixture f;
        AppUI::ShortcutsPane pane(f.model.get());
        pane.resize(560, 300);
        pane.show();
        // Replaces the fixture's callback, so it has to count by itself. The refusal is set from
        // inside the report, which means the pane must cope with a changed rejected list while its
        // own change is still being handled.
        f.model->onShortcutsChange = [&](const Shortcuts::ShortcutSettings &) {
            ++f.shortcutsChanges;
            f.model->setRejectedShortcuts({ctrlAltP});
        };
        child<Shortcuts::ShortcutRecorder>(&pane, "togglePopoverRecorder")->onChange(ctrlAltP);
        QVERIFY(!child(&pane, "togglePopoverWarning")->isHidden());
        QVERIFY(child(&pane, "refreshNowWarning")->isHidden());
        QCOMPARE(child<QLabel>(&pane, "togglePopoverWarning")->text(),
                 QStringLiteral("Another app is using this shortcut."));
        WidgetLook::saveGrab(&pane, QStringLiteral("shortcuts-refused"));

        // The same combo on both rows: both stored, both warned, the second
        // as taken by the first.
        child<Shortcuts::ShortcutRecorder>(&pane, "refreshNowRecorder")->onChange(ctrlAltP);
        // A repeated combo is not dropped: the model keeps it on both rows and the pane only
        // warns.
        QCOMPARE(f.model->shortcuts().refreshNow, std::optional(ctrlAltP));
        QVERIFY(!child(&pane, "refreshNowWarning")->isHidden());
        // The combo is in the rejected list as well, so this also fixes which reason wins: on the
        // second row, the clash with the other row comes before the clash with another app.
        QCOMPARE(child<QLabel>(&pane, "refreshNowWarning")->text(),
                 QStringLiteral("Already used by the other Tallybird shortcut."));
        QCOMPARE(child<QLabel>(&pane, "togglePopoverWarning")->text(),
                 QStringLiteral("Another app is using this shortcut."));

        // Clearing hides the warning.
        child<Shortcuts::ShortcutRecorder>(&pane, "togglePopoverRecorder")->onChange(std::nullopt);
        // The rejected list still holds the combo, but an empty row has nothing that could match
        // it.
        QCOMPARE(f.model->shortcuts().togglePopover, std::nullopt);
        QVERIFY(child(&pane, "togglePopoverWarning")->isHidden());
    }

    void aWaylandSessionWarnsThatShortcutsNeedX11()
    {
        Fixture f;
        AppUI::ShortcutsPane pane(f.model.get());
        pane.resize(560, 300);
        pane.show();
        // This picks the wording of the warning. The refusal itself still arrives through the
        // callback, as on X11.
        f.model->setShortcutsNeedX11(true);
        f.model->onShortcutsChange = [&](const Shortcuts::ShortcutSettings &) {
            ++f.shortcutsChanges;
            f.model->setRejectedShortcuts({ctrlAltP});
        };
        child<Shortcuts::ShortcutRecorder>(&pane, "togglePopoverRecorder")->onChange(ctrlAltP);
        QVERIFY(!child(&pane, "togglePopoverWarning")->isHidden());
        QCOMPARE(child<QLabel>(&pane, "togglePopoverWarning")->text(),
                 QStringLiteral("Global shortcuts need an X11 session."));
        WidgetLook::saveGrab(&pane, QStringLiteral("shortcuts-wayland"));
        // The room the pane has in the settings window at its smallest.
        pane.resize(480, 300);
        WidgetLook::saveGrab(&pane, QStringLiteral("shortcuts-wayland-minimum"));
    }

    // Both rows set to one combo that no other program holds: only the
    // second is refused, and it says by what; the first keeps its state.
    void theSecondOfTwoEqualCombosIsRefused_data()
    {
        // The expected result is the same for both data rows; only the order of recording differs.
        QTest::addColumn<bool>("refreshFirst");
        QTest::newRow("popover row set first") << false;
        QTest::newRow("refresh row set first") << true;
    }
    void theSecondOfTwoEqualCombosIsRefused()
    {
        QFETCH(bool, refreshFirst);
        // The fixture's own callback only counts, so nothing is put in the rejected list and a
        // warning can come only from the two rows being equal.
        Fixture f;
        AppUI::ShortcutsPane pane(f.model.get());
        pane.resize(560, 300);
        pane.show();
        auto *toggle = child<Shortcuts::ShortcutRecorder>(&pane, "togglePopoverRecorder");
        auto *refresh = child<Shortcuts::ShortcutRecorder>(&pane, "refreshNowRecorder");
        (refreshFirst ? refresh : toggle)->onChange(ctrlAltP);
        (refreshFirst ? toggle : refresh)->onChange(ctrlAltP);
        QCOMPARE(f.model->shortcuts().togglePopover, std::optional(ctrlAltP));
        QCOMPARE(f.model->shortcuts().refreshNow, std::optional(ctrlAltP));
        // Position decides, not time. With refreshFirst the refresh row had the combo to itself at
        // first, and it still gets the warning once the popover row takes the same one.
        QVERIFY(child(&pane, "togglePopoverWarning")->isHidden());
        QVERIFY(!child(&pane, "refreshNowWarning")->isHidden());
        QCOMPARE(child<QLabel>(&pane, "refreshNowWarning")->text(),
                 QStringLiteral("Already used by the other Tallybird shortcut."));
        WidgetLook::saveGrab(&pane, QStringLiteral("shortcuts-repeated"));
        pane.resize(480, 300);
        WidgetLook::saveGrab(&pane, QStringLiteral("shortcuts-repeated-minimum"));

        // Another combo for the second row: no warning left.
        refresh->onChange(Shortcuts::KeyCombo{31, Shortcuts::KeyCombo::controlKey | Shortcuts::KeyCombo::optionKey});
        QVERIFY(child(&pane, "togglePopoverWarning")->isHidden());
        QVERIFY(child(&pane, "refreshNowWarning")->isHidden());
    }

    // ---- About -----------------------------------------------------------

    void aboutWithoutUpdater()
    {
        Fixture f;
        QStringList shown;
        // These lists catch what the buttons ask for, so no file manager or browser opens. The
        // lambdas hold them by reference, so they must outlive the pane.
        QList<QUrl> opened;
        AppUI::AboutPane::Desktop desktop;
        desktop.showItem = [&](const QString &path) { shown.append(path); };
        desktop.openUrl = [&](const QUrl &url) { opened.append(url); };
        AppUI::AboutPane pane(f.model.get(), desktop);
        pane.resize(560, 520);
        pane.show();
        // child() gives null when there is no such widget, so without an updater the controls are
        // not built at all, rather than hidden.
        QVERIFY(!child(&pane, "updateButton"));
        QVERIFY(!child(&pane, "automaticUpdatesToggle"));
        auto *version = child<QLabel>(&pane, "versionLabel");
        // The project's version and, in a git checkout, the commit built.
        QString expected = QStringLiteral("Version " TALLYBIRD_PROJECT_VERSION);
        QProcess git;
        git.start(QStringLiteral("git"), {QStringLiteral("-C"), QStringLiteral(TALLYBIRD_SOURCE_DIR), QStringLiteral("rev-parse"),
                                          QStringLiteral("--short=8"), QStringLiteral("HEAD")});
        // The commit is expected only if git ran to a normal end with code 0. With no git or no
        // checkout the version stands alone: "Version 1.2.0" instead of "Version 1.2.0
        // (1a2b3c4d)". The exit status is tested first because the code means nothing after a
        // crash.
        if (git.waitForFinished(10000) && git.exitStatus() == QProcess::NormalExit && git.exitCode() == 0)
            expected += QStringLiteral(" (%1)").arg(QString::fromUtf8(git.readAllStandardOutput()).trimmed());
        QCOMPARE(version->text(), expected);
        // Rules out placeholders for an unknown version. A commit hash is hexadecimal and has no
        // v, so it cannot contain "dev" by chance.
        QVERIFY(!version->text().contains(QStringLiteral("dev")) && !version->text().contains(u'?'));
        QVERIFY(version->textInteractionFlags() & Qt::TextSelectableByMouse);
        QCOMPARE(child<QLabel>(&pane, "signInsValue")->text(), QStringLiteral("Login keyring"));

        click(child<QPushButton>(&pane, "showDataFolderButton"));
        QCOMPARE(shown, QStringList{Persistence::AppPaths::supportDirectory()});
        click(child<QPushButton>(&pane, "guideLink"));
        click(child<QPushButton>(&pane, "privacyLink"));
        QCOMPARE(opened.size(), 2);
        // A relative address replaces everything after the last slash of the base: on /a/ it gives
        // /a/guide/, on /a it gives /guide/. The check on the ending below holds for both, so this
        // one pins the full address.
        QCOMPARE(opened.at(0), AppUI::AppInfo::website().resolved(QUrl(QStringLiteral("guide/"))));
        QVERIFY(opened.at(0).toString().endsWith(QStringLiteral("/guide/")));
        QVERIFY(opened.at(1).toString().endsWith(QStringLiteral("/privacy/")));
        QCOMPARE(opened.at(0).scheme(), QStringLiteral("https"));
        WidgetLook::saveGrab(&pane, QStringLiteral("about"));
    }

    void aboutWithUpdater()
    {
        Fixture f;
        FakeUpdater updater;
        // Set before the pane is made, because the pane decides then whether to build the update
        // controls.
        f.model->updater = &updater;
        AppUI::AboutPane pane(f.model.get());
        pane.show();
        auto *button = child<QPushButton>(&pane, "updateButton");
        QCOMPARE(button->text(), QStringLiteral("Check for Updates…"));
        // One button serves both states. Its text changes once a version is available, but each
        // click calls checkForUpdates(), so the counter goes from 1 to 2 below.
        click(button);
        QCOMPARE(updater.checks, 1);

        updater.available = QStringLiteral("1.5.0");
        Q_EMIT updater.availableVersionChanged();
        QCOMPARE(button->text(), QStringLiteral("Install Update 1.5.0…"));
        click(button);
        QCOMPARE(updater.checks, 2);

        updater.canCheck = false;
        Q_EMIT updater.canCheckForUpdatesChanged();
        QVERIFY(!button->isEnabled());

        auto *automatic = child<QCheckBox>(&pane, "automaticUpdatesToggle");
        QVERIFY(automatic->isChecked());
        // Being unable to check right now disables the button only; the automatic setting can
        // still be changed.
        QVERIFY(automatic->isEnabled());
        click(automatic);
        QVERIFY(!updater.automatic);
        // The updater is declared after the fixture and destroyed before it, so the model must not
        // keep the pointer.
        f.model->updater = nullptr;
    }
};

// Widgets need an application object, which this macro creates before the tests run.
QTEST_MAIN(TestShortcutsAndAboutPanes)
#include "tst_ShortcutsAndAboutPanes.moc"
