// test-timeout: 120
#include "PanesTestFixture.h"

#include "AppUI/Panes/AutoStartSection.h"
#include "AppUI/Panes/ClaudeCodePane.h"
#include "AppUI/Panes/LauncherRow.h"
#include "AppUI/Panes/LaunchersSection.h"
#include "AppUI/Panes/StatuslineLimitRow.h"
#include "AppUI/Panes/StatuslineOptionsSection.h"
#include "AppUI/Panes/StatuslinePreview.h"
#include "ClaudeCodeIntegration/ClaudeSettingsFile.h"
#include "MenuBarUI/MenuBarLayout.h"
#include "Platform/HomeDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

using namespace PanesTest;
using AppUI::ClaudeCodePane;
using UsageCore::ProviderID;

namespace {

// Asks the integration code for the folder, so the tests write where the model reads. cleanup()
// deletes this folder with everything in it, so the tests need a home directory of their own.
QString claudeFolder()
{
    return ClaudeCodeIntegration::ClaudeSettingsFile::defaultConfigDirectory();
}

// Replaces the whole settings file. The folder is made first, because cleanup() removes it after
// each test. The file is closed when the function returns, so the content is on disk before a pane
// reads it. A failed QVERIFY marks the test as failed but returns only from this helper.
void writeClaudeSettings(const QByteArray &content)
{
    QDir().mkpath(claudeFolder());
    QFile file(claudeFolder() + QStringLiteral("/settings.json"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// The second item starts as a copy of the first, so it needs an id of its own and then a shorter
// list of refs. The metric that both share lets the tests see that a limit shown twice in the menu
// bar is taken over once.
MenuBarUI::MenuBarLayout twoItemLayout()
{
    // Two items; claude.session of account a shows in both.
    MenuBarUI::MenuBarLayout layout;
    layout = layout.addingItem({ref("a", "claude.session"), ref("a", "claude.weekly")}, MenuBarUI::MenuBarStyle::percent);
    MenuBarUI::MenuBarItem second = layout.items.first();
    second.id = QUuid::createUuid();
    second.refs = {ref("a", "claude.session")};
    layout.items.append(second);
    return layout;
}

// Returns the rows in the order in which they appear from top to bottom. They must share one
// parent, since y() is relative to it.
QList<QWidget *> visibleRows(QWidget *root, const char *name)
{
    QList<QWidget *> rows;
    for (QWidget *w : root->findChildren<QWidget *>(QString::fromLatin1(name))) {
        // isHidden() looks at the widget's own flag, so this also works for a pane that was never
        // shown. It leaves out rows that the pane has hidden but that are still among its
        // children.
        if (!w->isHidden())
            rows.append(w);
    }
    std::sort(rows.begin(), rows.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
    return rows;
}

} // namespace

// The tests drive the pane through its widgets and check two things: the state the model now
// holds, and how many changes it reported. The count matters because an edit should report once
// and an edit that changes nothing should not report at all.
class TestClaudeCodePane : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after every test and every data row. Without it a status line installed by one test
    // would be found by the next, which may expect "Not installed".
    void cleanup() { QDir(claudeFolder()).removeRecursively(); }

    // ---- Status line ---------------------------------------------------

    void installAndUninstall()
    {
        Fixture f;
        ClaudeCodePane pane(f.model.get());
        pane.resize(620, 900);
        pane.show();
        auto *title = child<QLabel>(&pane, "statuslineStatusTitle");
        QCOMPARE(title->text(), QStringLiteral("Not installed"));
        // The same button serves a first installation and a replacement. Its text changes to
        // "Replace" when another status line is present, and it is hidden once ours is installed,
        // when the uninstall button takes its place.
        auto *install = child<QPushButton>(&pane, "installStatuslineButton");
        QVERIFY(!install->isHidden());
        QCOMPARE(install->text(), QStringLiteral("Install"));
        QVERIFY(child<QPushButton>(&pane, "uninstallStatuslineButton")->isHidden());
        QVERIFY(child<QLabel>(&pane, "statuslineFooter")->text().contains(QStringLiteral("every 10 seconds")));
        WidgetLook::saveGrab(&pane, QStringLiteral("claudecode-new"));

        // The operation is finished when click() returns, so the title can be checked without
        // waiting for events.
        click(install);
        QCOMPARE(title->text(), QStringLiteral("Installed in ~/.claude"));
        QVERIFY(install->isHidden());
        QVERIFY(child<QLabel>(&pane, "claudeCodeErrorLabel")->isHidden());
        auto *uninstall = child<QPushButton>(&pane, "uninstallStatuslineButton");
        QVERIFY(!uninstall->isHidden());
        click(uninstall);
        QCOMPARE(title->text(), QStringLiteral("Not installed"));
    }

    void anotherStatusLineIsReplacedAndPutBack()
    {
        const QByteArray command = "my-prompt --with a very long list of options that goes on and on and on";
        // The command goes into the JSON as it is. It holds no quotes or backslashes; one that did
        // would have to be escaped here.
        writeClaudeSettings("{\"statusLine\": {\"type\": \"command\", \"command\": \"" + command + "\"}}");
        Fixture f;
        ClaudeCodePane pane(f.model.get());
        pane.resize(620, 900);
        pane.show(); // reads the status afresh
        QCOMPARE(child<QLabel>(&pane, "statuslineStatusTitle")->text(),
                 QStringLiteral("Claude Code already has a status line"));
        QCOMPARE(child<QLabel>(&pane, "statuslineStatusDetail")->text(), QString::fromUtf8(command));
        auto *replace = child<QPushButton>(&pane, "installStatuslineButton");
        QCOMPARE(replace->text(), QStringLiteral("Replace"));
        QCOMPARE(replace->toolTip(), QStringLiteral("Uninstalling later puts this one back."));
        WidgetLook::saveGrab(&pane, QStringLiteral("claudecode-other"));

        click(replace);
        QCOMPARE(child<QLabel>(&pane, "statuslineStatusTitle")->text(), QStringLiteral("Installed in ~/.claude"));
        // Uninstalling puts the earlier command back instead of just removing ours, so the pane
        // ends up with the title it started with.
        click(child<QPushButton>(&pane, "uninstallStatuslineButton"));
        QCOMPARE(child<QLabel>(&pane, "statuslineStatusTitle")->text(),
                 QStringLiteral("Claude Code already has a status line"));
    }

    void aFailureShowsInRedUntilTheNextOperation()
    {
        // This is valid JSON, but an array where the settings need an object, so the installation
        // has to fail and say why.
        writeClaudeSettings("[1, 2]");
        Fixture f;
        ClaudeCodePane pane(f.model.get());
        pane.show();
        click(child<QPushButton>(&pane, "installStatuslineButton"));
        auto *error = child<QLabel>(&pane, "claudeCodeErrorLabel");
        QVERIFY(!error->isHidden());
        QVERIFY(!error->text().isEmpty());
        QCOMPARE(error->textFormat(), Qt::PlainText);
        WidgetLook::saveGrab(&pane, QStringLiteral("claudecode-error"));

        // The file is repaired behind the pane's back. The next click reads it again, succeeds and
        // clears the old error.
        writeClaudeSettings("{}");
        click(child<QPushButton>(&pane, "installStatuslineButton"));
        QVERIFY(error->isHidden());
        QCOMPARE(child<QLabel>(&pane, "statuslineStatusTitle")->text(), QStringLiteral("Installed in ~/.claude"));
    }

    void sectionsInOrderWithoutLeftoverHooks()
    {
        Fixture f;
        ClaudeCodePane pane(f.model.get());
        pane.resize(620, 1400);
        pane.show();
        // There are no leftover hooks in a fresh folder, so their section stays hidden. The four
        // other sections have to be visible, each one further down than the one before.
        QVERIFY(child(&pane, "leftoverHooksSection")->isHidden());
        const QStringList order{"statuslineSection", "statuslineOptionsSection", "launchersSection",
                                "autoStartSection"};
        int y = -1;
        for (const QString &name : order) {
            QWidget *section = child(&pane, name);
            QVERIFY2(section && !section->isHidden(), qPrintable(name));
            QVERIFY(section->y() > y);
            y = section->y();
        }
    }

    // ---- Status line options ---------------------------------------------

    void newStateDefaults()
    {
        // The picker starts on following the menu bar, and in that mode there are no limit rows at
        // all, although the layout has two metrics that could be listed.
        Fixture f({account("a", ProviderID::claude, "a@x")}, twoItemLayout());
        ClaudeCodePane pane(f.model.get());
        QCOMPARE(child<QComboBox>(&pane, "statuslineLimitsPicker")->currentData().toString(),
                 AppUI::StatuslineOptionsSection::sameAsMenuBarTag());
        QVERIFY(!child<QCheckBox>(&pane, "showsModelToggle")->isChecked());
        QVERIFY(!child<QCheckBox>(&pane, "showsEffortToggle")->isChecked());
        QVERIFY(!child<QCheckBox>(&pane, "showsResetTimeToggle")->isChecked());
        QVERIFY(child<QCheckBox>(&pane, "usesColorToggle")->isChecked());
        QVERIFY(pane.findChildren<AppUI::StatuslineLimitRow *>().isEmpty());
    }

    void optionTogglesWriteOneOptionEach_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("model") << "showsModelToggle";
        QTest::newRow("effort") << "showsEffortToggle";
        QTest::newRow("reset") << "showsResetTimeToggle";
        QTest::newRow("colour") << "usesColorToggle";
    }

    void optionTogglesWriteOneOptionEach()
    {
        QFETCH(QString, name);
        Fixture f;
        ClaudeCodePane pane(f.model.get());
        // A copy, not a reference, so it keeps the options as they were before the click.
        const auto before = f.model->claudeCode().statusline;
        click(child<QCheckBox>(&pane, name));
        QCOMPARE(f.claudeCodeChanges, 1);
        auto expected = before;
        // Flips the one expected option and then compares the whole struct, so a toggle that also
        // changes another option fails. The last branch stands for usesColorToggle; a new data row
        // needs a branch of its own.
        if (name == QLatin1String("showsModelToggle"))
            expected.showsModel = !expected.showsModel;
        else if (name == QLatin1String("showsEffortToggle"))
            expected.showsEffort = !expected.showsEffort;
        else if (name == QLatin1String("showsResetTimeToggle"))
            expected.showsResetTime = !expected.showsResetTime;
        else
            expected.usesColor = !expected.usesColor;
        QCOMPARE(f.model->claudeCode().statusline, expected);
    }

    void choosingLimits()
    {
        Fixture f({account("a", ProviderID::claude, "a@x")}, twoItemLayout());
        ClaudeCodePane pane(f.model.get());
        pane.resize(620, 1400);
        pane.show();
        auto *picker = child<QComboBox>(&pane, "statuslineLimitsPicker");
        const int choose = picker->findData(AppUI::StatuslineOptionsSection::chooseTag());
        // activated is the signal for a choice made by the user. Setting the current index from
        // code does not send it, so the test emits it itself.
        Q_EMIT picker->activated(choose);
        QCOMPARE(f.claudeCodeChanges, 1);
        // The chosen list starts with what the menu bar shows. The layout has session and weekly
        // in the first item and session again in the second, which gives two refs, session and
        // weekly, and not three.
        QCOMPARE(f.model->claudeCode().statusline.refs,
                 std::optional(QList<UsageCore::MetricRef>{ref("a", "claude.session"), ref("a", "claude.weekly")}));
        QCOMPARE(picker->currentData().toString(), AppUI::StatuslineOptionsSection::chooseTag());

        const auto rows = pane.findChildren<AppUI::StatuslineLimitRow *>();
        QCOMPARE(rows.size(), 2); // the default metrics of a Claude account without a snapshot
        for (auto *row : rows)
            QVERIFY(row->toggle()->isChecked());

        // Choosing "Choose…" again keeps the chosen list and reports nothing.
        click(findRow(pane, ref("a", "claude.session"))->toggle());
        QCOMPARE(f.model->claudeCode().statusline.refs,
                 std::optional(QList<UsageCore::MetricRef>{ref("a", "claude.weekly")}));
        Q_EMIT picker->activated(choose);
        // One change came from the first choice and one from the toggle. Choosing again adds none,
        // and it does not refill the list from the menu bar, which would bring session back.
        QCOMPARE(f.claudeCodeChanges, 2);
        QCOMPARE(f.model->claudeCode().statusline.refs,
                 std::optional(QList<UsageCore::MetricRef>{ref("a", "claude.weekly")}));

        // Turning a limit on again puts it last.
        click(findRow(pane, ref("a", "claude.session"))->toggle());
        QCOMPARE(f.model->claudeCode().statusline.refs,
                 std::optional(QList<UsageCore::MetricRef>{ref("a", "claude.weekly"), ref("a", "claude.session")}));
        WidgetLook::saveGrab(&pane, QStringLiteral("claudecode-limits"));

        // Going back to the menu bar's limits stores no list at all. That is different from an
        // empty list, which would be a choice of no limits.
        Q_EMIT picker->activated(picker->findData(AppUI::StatuslineOptionsSection::sameAsMenuBarTag()));
        QCOMPARE(f.model->claudeCode().statusline.refs, std::nullopt);
        // Gives posted events a turn before the rows are counted.
        QCoreApplication::processEvents();
        QCOMPARE(visibleRows(&pane, "statuslineLimitRow").size(), 0);
    }

    void limitRowsKeepTheirWidgetsAcrossRedraws()
    {
        Fixture f({account("a", ProviderID::claude, "a@x")}, twoItemLayout());
        ClaudeCodePane pane(f.model.get());
        auto *picker = child<QComboBox>(&pane, "statuslineLimitsPicker");
        Q_EMIT picker->activated(picker->findData(AppUI::StatuslineOptionsSection::chooseTag()));
        AppUI::StatuslineLimitRow *row = findRow(pane, ref("a", "claude.weekly"));
        QVERIFY(row);
        // Changes an option that has nothing to do with the limits, which makes the pane redraw.
        // The row must be the same object afterwards, since a new one would lose focus and
        // whatever the user was doing in it.
        f.model->updateStatusline([](ClaudeCodeIntegration::StatuslineOptions &o) { o.showsModel = true; });
        QCOMPARE(findRow(pane, ref("a", "claude.weekly")), row);
    }

    // The effort goes in brackets after the model if both are shown, and gets the word "Effort" in
    // front if it stands alone. The separator dot appears only when there is a prefix to separate.
    void previewShowsTheSamplePrefix_data()
    {
        QTest::addColumn<bool>("model");
        QTest::addColumn<bool>("effort");
        QTest::addColumn<QString>("text");
        QTest::newRow("both") << true << true << QStringLiteral("Opus (high) \u00B7 No data yet");
        QTest::newRow("model") << true << false << QStringLiteral("Opus \u00B7 No data yet");
        QTest::newRow("effort") << false << true << QStringLiteral("Effort high \u00B7 No data yet");
        QTest::newRow("neither") << false << false << QStringLiteral("No data yet");
    }

    void previewShowsTheSamplePrefix()
    {
        QFETCH(bool, model);
        QFETCH(bool, effort);
        QFETCH(QString, text);
        // There are no accounts and so no readings, which leaves "No data yet" as the fixed part
        // after the prefix.
        Fixture f;
        ClaudeCodePane pane(f.model.get());
        f.model->updateStatusline([&](ClaudeCodeIntegration::StatuslineOptions &o) {
            o.showsModel = model;
            o.showsEffort = effort;
        });
        QCOMPARE(child<QLineEdit>(&pane, "statuslinePreview")->text(), text);
    }

    void previewFollowsReadingsWithoutColourCodes()
    {
        const auto a = account("a", ProviderID::claude, "a@x");
        Fixture f({a}, twoItemLayout());
        ClaudeCodePane pane(f.model.get());
        // Recorded after the pane was built, so the preview has to follow the store while it
        // exists.
        f.store->record(snapshot(a, {reading("claude.session", 42), reading("claude.weekly", 7)}));
        const QString text = child<QLineEdit>(&pane, "statuslinePreview")->text();
        QVERIFY2(text.contains(QStringLiteral("42%")), qPrintable(text));
        // 0x1B is the escape character that starts a terminal colour code. Colour is on by
        // default, so the codes have to be kept out of the preview, where a text field could not
        // interpret them.
        QVERIFY(!text.contains(QChar(0x1B)));
    }

    // Three Claude accounts with long names: the preview says whose limits
    // are whose and, where the line is too long for the pane at the window's
    // smallest size, ends in "…" rather than being cut.
    void previewNamesTheAccountsAndElides()
    {
        // Account a has no nickname, so its label is the name in the preview; b and c are shown by
        // their nicknames.
        const auto a = account("a", ProviderID::claude, "research.and.development@example.com");
        const auto b = account("b", ProviderID::claude, "b@example.com", QStringLiteral("Marketing and Communications"));
        const auto c = account("c", ProviderID::claude, "c@example.com", QStringLiteral("Home"));
        MenuBarUI::MenuBarLayout layout;
        layout = layout.addingItem({ref("a", "claude.session"), ref("a", "claude.weekly"), ref("b", "claude.session"),
                                    ref("b", "claude.weekly"), ref("c", "claude.session"), ref("c", "claude.weekly")},
                                   MenuBarUI::MenuBarStyle::percent);
        Fixture f({a, b, c}, layout);
        f.store->record(snapshot(a, {reading("claude.session", 42), reading("claude.weekly", 17)}));
        f.store->record(snapshot(b, {reading("claude.session", 42), reading("claude.weekly", 17)}));
        f.store->record(snapshot(c, {reading("claude.session", 42), reading("claude.weekly", 17)}));
        ClaudeCodePane pane(f.model.get());
        // The pane's width in the settings window at its minimum size.
        pane.resize(480, 900);
        pane.show();
        // The layout has to be finished before the text is checked, because where the line is
        // shortened depends on the field's real width.
        WidgetLook::settle();
        auto *preview = child<AppUI::StatuslinePreview>(&pane, "statuslinePreviewRow");
        // text() is the full line, before it is fitted to the field. A name longer than 20
        // characters is cut to 19 and an ellipsis: "research.and.develo" and "Marketing and Commu"
        // have 19 each. "Home" is short enough to stay whole.
        QCOMPARE(preview->text(),
                 QStringLiteral("Claude (research.and.develo\u2026) 5h 42% \u00B7 Wk 17% \u00B7 Claude (Marketing and "
                                "Commu\u2026) 5h 42% \u00B7 Wk 17% \u00B7 Claude (Home) 5h 42% \u00B7 Wk 17%"));
        auto *line = child<QLineEdit>(&pane, "statuslinePreview");
        const QString shown = line->text();
        QVERIFY2(shown.endsWith(QStringLiteral("\u2026")), qPrintable(shown));
        // Without its ellipsis the shown text must be an exact beginning of the full line, so
        // shortening takes characters off the end and nowhere else.
        QVERIFY(preview->text().startsWith(shown.chopped(1)));
        QVERIFY(line->fontMetrics().horizontalAdvance(shown) < line->width());
        WidgetLook::saveGrab(&pane, QStringLiteral("claude-code-preview-three-accounts"));
    }

    // ---- Launchers -------------------------------------------------------

    void withoutClaudeAccountsOnlyTheHint()
    {
        // A Codex account alone counts as none here: there is no row for adding a launcher and
        // nothing that could be started.
        Fixture f({account("c", ProviderID::codex, "c@x")});
        ClaudeCodePane pane(f.model.get());
        pane.show();
        QVERIFY(!child(&pane, "launchersHint")->isHidden());
        QVERIFY(child(&pane, "claudeAutoControls")->isHidden());
        QCOMPARE(visibleRows(&pane, "addLauncherRow").size(), 0);
        QVERIFY(child<QLabel>(&pane, "launchersFooter")->text().startsWith(QStringLiteral("Commands in ~/.local/bin ")));
        QVERIFY(!child<QPushButton>(&pane, "startNowButton")->isEnabled());
    }

    void addingRenamingAndRemovingLaunchers()
    {
        Fixture f({account("a", ProviderID::claude, "alice@x"), account("b", ProviderID::claude, "bob@x")});
        ClaudeCodePane pane(f.model.get());
        pane.resize(620, 1400);
        pane.show();
        auto plain = visibleRows(&pane, "addLauncherRow");
        QCOMPARE(plain.size(), 2);
        click(plain.first()->findChild<QPushButton *>("addLauncherButton"));
        QCOMPARE(f.claudeCodeChanges, 1);
        // Rows are exchanged after a click, so events get a turn before the new ones are counted
        // and measured.
        QCoreApplication::processEvents();

        auto launchers = visibleRows(&pane, "launcherRow");
        QCOMPARE(launchers.size(), 1);
        // The cast is not checked at run time. It relies on the object name "launcherRow" being
        // given only to LauncherRow widgets.
        auto *row = static_cast<AppUI::LauncherRow *>(launchers.first());
        QCOMPARE(row->property("account").toString(), QStringLiteral("a"));
        const QString alice = f.model->launcher(UsageCore::AccountID("a"))->command;
        QVERIFY(alice.contains(QStringLiteral("alice")));
        QCOMPARE(row->commandField()->text(), alice);
        QVERIFY(!row->findChild<QLabel *>("activeBadge")->isHidden());
        // The first launcher takes the default folder and becomes the active one without being
        // asked to.
        QCOMPARE(row->findChild<QLabel *>("launcherFolderLabel")->text(), QStringLiteral("uses ~/.claude"));
        auto *picker = child<QComboBox>(&pane, "claudeAutoPicker");
        QCOMPARE(picker->currentData().toString(), QStringLiteral("a"));
        QCOMPARE(picker->currentText(), QStringLiteral("alice@x"));
        // Switching automatically needs a second launcher to switch to, so the toggle stays
        // disabled until bob's has been added.
        QVERIFY(!child<QCheckBox>(&pane, "autoSwitchToggle")->isEnabled());

        // A refused name stays typed, and the error shows.
        row->commandField()->setText(QStringLiteral("bad name"));
        QTest::keyClick(row->commandField(), Qt::Key_Return);
        // The name with a space is refused, so the model keeps the old command while the field
        // keeps what was typed, ready to be corrected.
        QCOMPARE(f.model->launcher(UsageCore::AccountID("a"))->command, alice);
        QCOMPARE(row->commandField()->text(), QStringLiteral("bad name"));
        QVERIFY(!child<QLabel>(&pane, "claudeCodeErrorLabel")->isHidden());

        // The second account's launcher goes into its own folder.
        click(visibleRows(&pane, "addLauncherRow").first()->findChild<QPushButton *>("addLauncherButton"));
        QCoreApplication::processEvents();
        launchers = visibleRows(&pane, "launcherRow");
        QCOMPARE(launchers.size(), 2);
        auto *second = static_cast<AppUI::LauncherRow *>(launchers.at(1));
        // Copied, because the test goes on using bob's command and folder after the launchers have
        // been changed.
        const auto bob = *f.model->launcher(UsageCore::AccountID("b"));
        QVERIFY(bob.configDirectory.startsWith(Platform::homeDir() + QStringLiteral("/.")));
        // Cuts the home directory off the front and puts "~" in its place, which is how the label
        // shortens the path.
        QCOMPARE(second->findChild<QLabel *>("launcherFolderLabel")->text(),
                 QStringLiteral("uses ~") + bob.configDirectory.mid(Platform::homeDir().size()));
        QVERIFY(second->findChild<QLabel *>("activeBadge")->isHidden());
        QVERIFY(child<QCheckBox>(&pane, "autoSwitchToggle")->isEnabled());
        // The first row is the same widget, with its typed text.
        QCOMPARE(launchers.first(), row);
        // Adding the second launcher redraws the list, and the refused text must not be
        // overwritten by the stored command.
        QCOMPARE(row->commandField()->text(), QStringLiteral("bad name"));

        // Another launcher's name is refused.
        row->commandField()->setText(bob.command);
        QTest::keyClick(row->commandField(), Qt::Key_Return);
        QCOMPARE(child<QLabel>(&pane, "claudeCodeErrorLabel")->text(),
                 QStringLiteral("Another launcher is already called %1.").arg(bob.command));

        // A valid name is taken, and the field follows it.
        row->commandField()->setText(QStringLiteral("work"));
        QTest::keyClick(row->commandField(), Qt::Key_Return);
        QCOMPARE(f.model->launcher(UsageCore::AccountID("a"))->command, QStringLiteral("work"));
        // A rename that succeeds also clears the error left by the two refused ones.
        QVERIFY(child<QLabel>(&pane, "claudeCodeErrorLabel")->isHidden());
        WidgetLook::saveGrab(&pane, QStringLiteral("claudecode-launchers"));

        // Switching the active launcher and the automatic switch.
        const int changes = f.claudeCodeChanges;
        Q_EMIT picker->activated(picker->findData(QStringLiteral("b")));
        // Counted from the value taken just before, so the test does not depend on how many
        // changes the steps above have reported.
        QCOMPARE(f.claudeCodeChanges, changes + 1);
        QCOMPARE(f.model->claudeCode().launchers.activeAccount, std::optional(UsageCore::AccountID("b")));
        QVERIFY(row->findChild<QLabel *>("activeBadge")->isHidden());
        QVERIFY(!second->findChild<QLabel *>("activeBadge")->isHidden());
        click(child<QCheckBox>(&pane, "autoSwitchToggle"));
        QVERIFY(f.model->claudeCode().launchers.autoSwitch);

        // Removing the active launcher makes the first remaining one active.
        click(second->findChild<QPushButton *>("removeLauncherButton"));
        QCoreApplication::processEvents();
        // Bob's launcher was active when it was removed. The active account must not point at a
        // launcher that no longer exists, so it moves to a, and bob's account is offered for
        // adding again.
        QCOMPARE(f.model->claudeCode().launchers.activeAccount, std::optional(UsageCore::AccountID("a")));
        QCOMPARE(visibleRows(&pane, "launcherRow").size(), 1);
        QCOMPARE(visibleRows(&pane, "addLauncherRow").size(), 1);
    }

    void aLeftOverLauncherIsNamedByItsCommand()
    {
        Fixture f({account("a", ProviderID::claude, "alice@x")});
        f.model->addLauncher(f.store->accounts().first());
        // Takes the account away but leaves its launcher in the model's state. The pane then has
        // to show the hint for having no Claude accounts and the launcher controls at the same
        // time.
        f.store->setAccounts({});
        ClaudeCodePane pane(f.model.get());
        pane.show();
        QVERIFY(!child(&pane, "launchersHint")->isHidden());
        QVERIFY(!child(&pane, "claudeAutoControls")->isHidden());
        // There is no account left to supply a label, so the picker falls back to the launcher's
        // command.
        QCOMPARE(child<QComboBox>(&pane, "claudeAutoPicker")->currentText(),
                 f.model->claudeCode().launchers.launchers.first().command);
    }

    // ---- Auto-start --------------------------------------------------------

    void addingTimes()
    {
        Fixture f({account("a", ProviderID::claude, "a@x")});
        ClaudeCodePane pane(f.model.get());
        pane.resize(620, 1400);
        pane.show();
        // A new state has one time, and the last remaining time cannot be removed, so its row has
        // no remove button.
        QCOMPARE(visibleRows(&pane, "autoStartTimeRow").size(), 1);
        QVERIFY(pane.findChildren<QToolButton *>("removeAutoStartTimeButton").isEmpty());
        auto *add = child<QPushButton>(&pane, "addAutoStartTimeButton");
        for (int i = 0; i < 3; ++i) {
            click(add);
            QCoreApplication::processEvents();
        }
        // Times are minutes since midnight. Each click adds one 300 minutes after the latest: 420
        // (7:00), then 720, 1020 and 1320 (22:00).
        QCOMPARE(f.model->claudeCode().autoStart.times, (QList<int>{420, 720, 1020, 1320}));
        QCOMPARE(f.claudeCodeChanges, 3);
        // Four times are the limit, so the button is disabled after the third click.
        QVERIFY(!add->isEnabled());
        const auto rows = visibleRows(&pane, "autoStartTimeRow");
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.at(1)->findChild<QTimeEdit *>()->time(), QTime(12, 0));
        QCOMPARE(rows.at(1)->findChildren<QToolButton *>("removeAutoStartTimeButton").size(), 1);
        // The first edit stores the first Claude account.
        QCOMPARE(f.model->claudeCode().autoStart.account, std::optional(UsageCore::AccountID("a")));
        WidgetLook::saveGrab(&pane, QStringLiteral("claudecode-autostart"));

        // Index 2 is 1020. The other times keep their values and their order.
        click(rows.at(2)->findChild<QToolButton *>("removeAutoStartTimeButton"));
        QCoreApplication::processEvents();
        QCOMPARE(f.model->claudeCode().autoStart.times, (QList<int>{420, 720, 1320}));
        QCOMPARE(visibleRows(&pane, "autoStartTimeRow").size(), 3);
    }

    // The next time is the largest one plus 300, but at most 1380 (23:00). So 1080 gives exactly
    // 1380, 1079 gives 1379, and 1380 stays at 1380, which makes a duplicate. For 600 and 60 the
    // largest counts, not the last, giving 900. An empty list gives 720, the same as for 420.
    void nextTimeRule_data()
    {
        QTest::addColumn<QList<int>>("times");
        QTest::addColumn<int>("next");
        QTest::newRow("empty") << QList<int>{} << 720;
        QTest::newRow("default") << QList<int>{420} << 720;
        QTest::newRow("18:00") << QList<int>{1080} << 1380;
        QTest::newRow("23:00 again") << QList<int>{1380} << 1380;
        QTest::newRow("17:59") << QList<int>{1079} << 1379;
        QTest::newRow("largest counts") << QList<int>{600, 60} << 900;
    }

    void nextTimeRule()
    {
        QFETCH(QList<int>, times);
        QFETCH(int, next);
        QCOMPARE(AppUI::AutoStartSection::nextTime(times), next);
    }

    void changingTheSecondOfTwoEqualTimes()
    {
        Fixture f({account("a", ProviderID::claude, "a@x")});
        // Two equal times force the row to know its position. Looking the old value up in the list
        // would find the first 600 and change the wrong entry.
        f.model->updateAutoStart([](ClaudeCodeIntegration::AutoStartSettings &s) { s.times = {600, 600}; });
        // Taken after the setup, so that a change counted for it does not disturb the checks
        // below.
        const int before = f.claudeCodeChanges;
        ClaudeCodePane pane(f.model.get());
        pane.resize(620, 1400);
        pane.show();
        const auto rows = visibleRows(&pane, "autoStartTimeRow");
        auto *edit = rows.at(1)->findChild<QTimeEdit *>();
        QCOMPARE(edit->displayFormat(), QStringLiteral("HH:mm"));
        // Leaving the field without a change writes nothing.
        Q_EMIT edit->editingFinished();
        QCOMPARE(f.claudeCodeChanges, before);
        edit->setTime(QTime(6, 45));
        // Setting the time does not store it; the value is written when editing ends, so the test
        // sends that signal itself.
        Q_EMIT edit->editingFinished();
        QCOMPARE(f.claudeCodeChanges, before + 1);
        // 6:45 is 6 * 60 + 45 = 405. It stays in second place although it is earlier than 600, so
        // an edit does not sort the list.
        QCOMPARE(f.model->claudeCode().autoStart.times, (QList<int>{600, 405}));
    }

    void minutesAndDates()
    {
        QCOMPARE(AppUI::AutoStartSection::date(420).time(), QTime(7, 0));
        QCOMPARE(AppUI::AutoStartSection::date(1439).time(), QTime(23, 59));
        // The minutes come from the clock reading, 6 * 60 + 45 = 405. In a time zone where the
        // clocks go forward an hour on this date, counting the time passed since midnight would
        // give 345.
        QCOMPARE(AppUI::AutoStartSection::minutes(QDateTime(QDate(2025, 3, 30), QTime(6, 45))), 405);
        QCOMPARE(AppUI::AutoStartSection::date(420).date(), QDate::currentDate());
    }

    // A stored time outside one day (an edited file): the field shows the
    // start of today plus the minutes, and leaving it keeps the stored value.
    void aTimeOutsideOneDay_data()
    {
        // A day has 1440 minutes. 1500 is 1440 + 60, so 1:00 tomorrow, and 1440 itself is midnight
        // tomorrow. -30 is 23:30 yesterday, and 3 * 1440 + 75 is 1:15 three days from now.
        QTest::addColumn<int>("stored");
        QTest::addColumn<QTime>("shown");
        QTest::addColumn<int>("dayOffset");
        QTest::newRow("25:00") << 1500 << QTime(1, 0) << 1;
        QTest::newRow("24:00") << 1440 << QTime(0, 0) << 1;
        QTest::newRow("-0:30") << -30 << QTime(23, 30) << -1;
        QTest::newRow("three days on") << 3 * 1440 + 75 << QTime(1, 15) << 3;
    }
    void aTimeOutsideOneDay()
    {
        QFETCH(int, stored);
        QFETCH(QTime, shown);
        QFETCH(int, dayOffset);
        QCOMPARE(AppUI::AutoStartSection::date(stored), QDateTime(QDate::currentDate().addDays(dayOffset), shown));

        Fixture f({account("a", ProviderID::claude, "a@x")});
        f.model->updateAutoStart([stored](ClaudeCodeIntegration::AutoStartSettings &s) { s.times = {420, stored}; });
        const int before = f.claudeCodeChanges;
        ClaudeCodePane pane(f.model.get());
        pane.resize(620, 1400);
        pane.show();
        pane.activateWindow();
        // A widget gets keyboard focus only in an active window, so the focus checks below would
        // fail without this wait.
        QVERIFY(QTest::qWaitForWindowActive(&pane));
        auto *edit = visibleRows(&pane, "autoStartTimeRow").at(1)->findChild<QTimeEdit *>();
        QCOMPARE(edit->time(), shown);

        // Into the field and out again, as a user tabbing through.
        edit->setFocus(Qt::TabFocusReason);
        QVERIFY(edit->hasFocus());
        // Moving the focus to the first row ends editing in the second, which is the moment at
        // which a value would be written. The field shows 1:00 for a stored 1500, so writing back
        // what it shows would turn 1500 into 60.
        visibleRows(&pane, "autoStartTimeRow").at(0)->findChild<QTimeEdit *>()->setFocus(Qt::TabFocusReason);
        QVERIFY(!edit->hasFocus());
        QCOMPARE(f.claudeCodeChanges, before);
        QCOMPARE(f.model->claudeCode().autoStart.times, (QList<int>{420, stored}));

        // A time the user picks is saved as its hour and minute.
        edit = visibleRows(&pane, "autoStartTimeRow").at(1)->findChild<QTimeEdit *>();
        edit->setTime(shown.addSecs(3600));
        Q_EMIT edit->editingFinished();
        // The new value lies within one day. For 1500 the field shows 1:00, so an hour later gives
        // 120. For -30 it shows 23:30, and since QTime wraps at midnight an hour later is 0:30,
        // stored as 30.
        QCOMPARE(f.model->claudeCode().autoStart.times.at(1), shown.addSecs(3600).msecsSinceStartOfDay() / 60000);
    }

    void accountPickerAndNotice()
    {
        const auto a = account("a", ProviderID::claude, "a@x");
        const auto b = account("b", ProviderID::claude, "b@x");
        Fixture f({a});
        ClaudeCodePane pane(f.model.get());
        pane.show();
        // With a single Claude account there is nothing to choose, so the picker row stays hidden
        // until the second one arrives.
        QVERIFY(child(&pane, "autoStartAccountRow")->isHidden());
        QVERIFY(child(&pane, "noSessionWindowNotice")->isHidden()); // no snapshot yet
        // The notice needs evidence: a snapshot that came without a session window. Having no
        // snapshot at all is not enough, and a later snapshot that has the window removes the
        // notice.
        f.store->record(snapshot(a, {reading("claude.weekly", 10)}));
        QVERIFY(!child(&pane, "noSessionWindowNotice")->isHidden());
        f.store->record(snapshot(a, {reading("claude.session", 10)}));
        QVERIFY(child(&pane, "noSessionWindowNotice")->isHidden());

        f.store->setAccounts({a, b});
        QVERIFY(!child(&pane, "autoStartAccountRow")->isHidden());
        auto *picker = child<QComboBox>(&pane, "autoStartAccountPicker");
        // No account is stored yet, so the picker shows the first Claude account.
        QCOMPARE(picker->currentData().toString(), QStringLiteral("a"));
        Q_EMIT picker->activated(picker->findData(QStringLiteral("b")));
        QCOMPARE(f.model->claudeCode().autoStart.account, std::optional(UsageCore::AccountID("b")));
        QCOMPARE(picker->currentData().toString(), QStringLiteral("b"));

        // An account that left shows no choice.
        f.store->setAccounts({a, account("c", ProviderID::claude, "c@x")});
        // The stored account b is gone. The picker is left empty and does not show a, which would
        // suggest a choice nobody made.
        QCOMPARE(picker->currentIndex(), -1);
    }

    void startNowAndTheRunState()
    {
        Fixture f({account("a", ProviderID::claude, "a@x")});
        int runs = 0;
        // The fixture sets no handler for this callback, so the test installs its own and counts
        // the calls.
        f.model->onRunAutoStart = [&runs] { ++runs; };
        ClaudeCodePane pane(f.model.get());
        pane.show();
        auto *start = child<QPushButton>(&pane, "startNowButton");
        QVERIFY(start->isEnabled());
        click(start);
        QCOMPARE(runs, 1);
        // Starting now is an action and not a setting, so no change to the stored state may be
        // reported.
        QCOMPARE(f.claudeCodeChanges, 0);

        f.model->setAutoStarting(true);
        QVERIFY(!start->isEnabled());
        QVERIFY(!child(&pane, "autoStartRunningRow")->isHidden());
        // The status arrives during the run and waits: the running row has the place until the run
        // ends, and then the status appears. The tags in it must be shown as typed, which is why
        // the format is checked below.
        f.model->setAutoStartStatus(QStringLiteral("Started <b>at 7:00</b>."));
        QVERIFY(child(&pane, "autoStartStatusLabel")->isHidden());
        f.model->setAutoStarting(false);
        auto *status = child<QLabel>(&pane, "autoStartStatusLabel");
        QVERIFY(!status->isHidden());
        QCOMPARE(status->text(), QStringLiteral("Started <b>at 7:00</b>."));
        QCOMPARE(status->textFormat(), Qt::PlainText);
        QVERIFY(child(&pane, "autoStartRunningRow")->isHidden());
        QVERIFY(start->isEnabled());
    }

    void switchingAutoStartOffKeepsTheSchedule()
    {
        Fixture f({account("a", ProviderID::claude, "a@x")});
        ClaudeCodePane pane(f.model.get());
        // Three clicks, on, weekdays, off, make three changes. Switching off clears just the
        // enabled flag, so the weekday option and the default time of 420 are still there when it
        // is switched on again.
        click(child<QCheckBox>(&pane, "autoStartToggle"));
        click(child<QCheckBox>(&pane, "weekdaysOnlyToggle"));
        QVERIFY(f.model->claudeCode().autoStart.isEnabled);
        click(child<QCheckBox>(&pane, "autoStartToggle"));
        const auto &s = f.model->claudeCode().autoStart;
        QVERIFY(!s.isEnabled);
        QVERIFY(s.weekdaysOnly);
        QCOMPARE(s.times, QList<int>{420});
        QCOMPARE(f.claudeCodeChanges, 3);
    }

private:
    // Passes over hidden rows, so a row that has been taken out but is still a child of the pane
    // is not mistaken for the current one. Returns null if no visible row shows the metric.
    static AppUI::StatuslineLimitRow *findRow(QWidget &pane, const UsageCore::MetricRef &r)
    {
        for (auto *row : pane.findChildren<AppUI::StatuslineLimitRow *>()) {
            if (row->ref() == r && !row->isHidden())
                return row;
        }
        return nullptr;
    }
};

QTEST_MAIN(TestClaudeCodePane)
#include "tst_ClaudeCodePane.moc"
